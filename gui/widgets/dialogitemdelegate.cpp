/*
 * The delegate's event filter on its line-edit editors turns a typed apostrophe into a request for
 * a picker dialog.
 */
#include "dialogitemdelegate.h"

#include <QKeyEvent>
#include <QLineEdit>

DialogItemDelegate::DialogItemDelegate(QObject *parent) : QItemDelegate(parent)
{
}

bool DialogItemDelegate::eventFilter(QObject *object, QEvent *event)
{
    auto *lineEdit = qobject_cast<QLineEdit *>(object);
    if (lineEdit && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->text() == QLatin1String("'")) {
        // Read the phrase first: closing may delete the editor later on.
        const QString phrase = lineEdit->text();
        // NoHint closes without committing, so the partial text never reaches the model, and
        // returning true keeps the apostrophe out of the editor.
        emit closeEditor(lineEdit, QAbstractItemDelegate::NoHint);
        emit dialogRequested(phrase);
        return true;
    }
    return QItemDelegate::eventFilter(object, event);
}
