#ifndef NORVELA_DATABASEERRORBOX_H
#define NORVELA_DATABASEERRORBOX_H

#include <QMessageBox>
#include <QString>

class DatabaseError;
class QWidget;

// The message box of a failed database operation: the message with the
// Finnish reason of the error (DatabaseError) in place of %1, and the
// database's own text, when it differs, behind the box's details button.
class DatabaseErrorBox
{
public:
    // A critical box; message has %1 for the reason of errorText.
    static void critical(QWidget *parent, const QString &title, const QString &message, const QString &errorText);
    // A box of the finished text, with the error's detail.
    static QMessageBox::StandardButton show(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                            const QString &text, const DatabaseError &error,
                                            QMessageBox::StandardButtons buttons);
};

#endif
