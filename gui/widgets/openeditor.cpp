/*
 * Commits or drops the editor a view has open on its current cell by emitting the signals of that
 * cell's delegate, which the view handles as it does for its own editors.
 */
#include "gui/widgets/openeditor.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>

namespace {

QWidget *openEditor(QAbstractItemView *view)
{
    const QModelIndex current = view->currentIndex();
    // Without a current cell there is no editor; otherwise indexWidget gives the widget open on
    // that cell, or null.
    return current.isValid() ? view->indexWidget(current) : nullptr;
}

} // namespace

void commitOpenEditor(QAbstractItemView *view)
{
    if (QWidget *editor = openEditor(view))
        emit view->itemDelegate(view->currentIndex())->commitData(editor);
}

void closeOpenEditor(QAbstractItemView *view)
{
    if (QWidget *editor = openEditor(view))
        emit view->itemDelegate(view->currentIndex())->closeEditor(editor, QAbstractItemDelegate::NoHint);
}
