/*
 * Shows message boxes for failed database operations: critical() turns the raw error text into a
 * DatabaseError, fills its reason into the message and hands it to show(), which runs the modal
 * box with the detail attached.
 */
#include "databaseerrorbox.h"

#include "db/databaseerror.h"

#include <QWidget>

void DatabaseErrorBox::critical(QWidget *parent, const QString &title, const QString &message,
                                const QString &errorText)
{
    const DatabaseError error(errorText);
    // arg() fills the lowest-numbered placeholder, %1. The button that show() returns is dropped,
    // since this box offers only Ok.
    show(parent, QMessageBox::Critical, title, message.arg(error.reason()), error, QMessageBox::Ok);
}

QMessageBox::StandardButton DatabaseErrorBox::show(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                                   const QString &text, const DatabaseError &error,
                                                   QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, title, text, buttons, parent);
    box.setDetailedText(error.detail());
    return static_cast<QMessageBox::StandardButton>(box.exec());
}
