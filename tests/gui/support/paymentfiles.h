#ifndef NORVELA_PAYMENTFILES_H
#define NORVELA_PAYMENTFILES_H

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class IRPDialog;
class IRPTableModel;
class QPushButton;
class QWidget;
class Query;

// The bank files that the payment import tests give the import dialog, the
// invoices they pay, and what the dialog shows of them.
namespace PaymentFiles {

// The company's account, FI21 1234 5600 0007 85, as the domestic number that
// the incoming reference payments file names.
extern const char companyBban[];
// The note of a row whose payment was saved before.
extern const char savedBeforeNote[];
// The key of the settings record that lists the keys of the payments saved.
extern const char importedPaymentsKey[];

// One reference payment of 15 January 2020 to the account, with the bank's
// archive ID as given; an empty one leaves the filing code blank.
QString irpPayment(const QString &reference, int cents, const QString &archiveId,
                   const QString &account = QLatin1String(companyBban));
// A download of the bank's reference payments file, its batch created on
// the given day of January 2020 at the given time: each download has a
// creation time of its own.
QByteArray irpFile(const QStringList &payments, int batchDay = 16,
                   const QString &creationTime = QStringLiteral("0530"));
// An OP account event of 15 January 2020 to the company's account; an empty
// archive ID leaves that column empty.
QByteArray opLine(const QByteArray &amount, const QByteArray &reference, const QByteArray &payer,
                  const QByteArray &archiveId = QByteArray());
// The OP account events export: its header line, then the events.
QByteArray opFile(const QList<QByteArray> &events);

// Writes the content into the folder under the name and returns the file's
// path; a warning when it cannot be written.
QString writeFile(const QString &folder, const QString &name, const QByteArray &content);
// Stores the customer's invoice of 2 January 2020, due 16 January, of the
// reference and with the amount open; its id, or -1.
int addInvoice(Query *query, int number, int customerId, const QString &reference, int balance);

// The rows' check marks: "x" checked, "-" not.
QString checkMarks(const IRPTableModel *model);
// Each row's note.
QStringList notes(const IRPTableModel *model);
// The import dialog's Tallenna button, null when there is none.
QPushButton *saveButton(QWidget *dialog);
// Shows the dialog and chooses the row's first invoice in its box as the
// user does: F2 on the invoice cell, Down and Return. False (with a
// warning) when the box does not open or the row does not take the choice.
bool chooseFirstInvoice(IRPDialog *dialog, int row);

} // namespace PaymentFiles

#endif
