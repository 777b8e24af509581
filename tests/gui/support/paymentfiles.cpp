/*
 * Builds bank payment files for import tests and steers the payment import dialog. irpPayment and
 * irpFile put together the fixed-width file from BankRecords lines, with the batch line first and
 * the sum-up line last. opLine and opFile put together the semicolon-separated file with CRLF
 * endings, and writeFile writes either one to disk. addInvoice stores an invoice with a given
 * reference for the payments to match. checkMarks, notes, saveButton and chooseFirstInvoice read
 * or drive the dialog once it holds a file.
 */
#include "paymentfiles.h"

#include "core/invoice.h"
#include "db/query.h"
#include "gui/workflow/irpdialog.h"
#include "gui/workflow/irptablemodel.h"
#include "tests/core/support/bankrecords.h"
#include "tests/gui/support/storedinvoices.h"
#include "tests/gui/support/testcompany.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

namespace PaymentFiles {

const char companyBban[] = "12345600000785";
const char savedBeforeNote[] = "Maksu on jo tallennettu aiemmin";
const char importedPaymentsKey[] = "irp/importedPayments";

QString irpPayment(const QString &reference, int cents, const QString &archiveId, const QString &account)
{
    BankRecords::IrpTransaction t;
    t.accountNumber = account;
    // The reference is zero-padded on the left to 20 characters, and the amount in cents to 10
    // digits: 1250 cents becomes 0000001250.
    t.referenceNumber = reference.rightJustified(20, QLatin1Char('0'));
    t.amount = QString::number(cents).rightJustified(10, QLatin1Char('0'));
    t.filingCode = archiveId;
    return t.line();
}

QByteArray irpFile(const QStringList &payments, int batchDay, const QString &creationTime)
{
    BankRecords::IrpBatch batch;
    // The day is appended unpadded after the text 2001, so batchDay 15 gives 200115 and batchDay 5
    // gives the shorter 20015.
    batch.creationDate = QStringLiteral("2001%1").arg(batchDay);
    batch.creationTime = creationTime;
    return BankRecords::lines(QStringList{batch.line()} + payments
                              + QStringList{BankRecords::irpSumUp(payments.size(), 0)});
}

QByteArray opLine(const QByteArray &amount, const QByteArray &reference, const QByteArray &payer,
                  const QByteArray &archiveId)
{
    // Booking and value dates are fixed, and an empty field lies between the reference and the
    // archive id. The line carries its own CRLF, which opFile relies on because it adds no
    // separators.
    return "15.01.2020;15.01.2020;" + amount + ";106;TILISIIRTO;" + payer + ";FI12 3456 7890 1234 56 OKOYFIHH;"
        + reference + ";;" + archiveId + "\r\n";
}

QByteArray opFile(const QList<QByteArray> &events)
{
    // The header row is raw bytes ending in CRLF; the events follow it unchanged and in the given
    // order.
    QByteArray file("Kirjausp\xE4iv\xE4;Arvop\xE4iv\xE4;M\xE4\xE4r\xE4 EUROA;Laji;Selitys;Saaja/Maksaja;"
                    "Saajan tilinumero ja pankin BIC;Viite;Viesti;Arkistointitunnus\r\n");
    for (const QByteArray &event : events)
        file += event;
    return file;
}

QString writeFile(const QString &folder, const QString &name, const QByteArray &content)
{
    const QString fileName = QDir(folder).filePath(name);
    QFile file(fileName);
    // A failed open or a short write only warns: the name is returned either way, so the import
    // that follows meets a missing or partial file.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qWarning("cannot write %s", qPrintable(fileName));
    return fileName;
}

int addInvoice(Query *query, int number, int customerId, const QString &reference, int balance)
{
    // The balance is passed for both amounts, with fixed dates. The stored invoice is then fetched
    // back, given the reference and saved again, and any failed step gives -1.
    const int id = TestCompany::addInvoice(query, number, customerId, QDate(2020, 1, 2), QDate(2020, 1, 16),
                                           balance, balance);
    Invoice invoice;
    if (id < 0 || !StoredInvoices::fetch(query, id, &invoice))
        return -1;
    invoice.referenceNumber = reference;
    return query->saveInvoice(&invoice) ? id : -1;
}

QString checkMarks(const IRPTableModel *model)
{
    QString marks;
    // One character per row, x when checked and - otherwise: three rows with only the second
    // checked give -x-.
    for (int row = 0; row < model->rowCount(); ++row)
        marks += model->data(model->index(row, 0), Qt::CheckStateRole).toInt() == Qt::Checked ? QLatin1Char('x')
                                                                                              : QLatin1Char('-');
    return marks;
}

QStringList notes(const IRPTableModel *model)
{
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row)
        texts << model->data(model->index(row, 4)).toString();
    return texts;
}

QPushButton *saveButton(QWidget *dialog)
{
    auto *box = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    // Null when the dialog has no button box named buttonBox, or when that box has no Save button.
    return box ? box->button(QDialogButtonBox::Save) : nullptr;
}

bool chooseFirstInvoice(IRPDialog *dialog, int row)
{
    dialog->show();
    // The keys below go to the focus widget, so the dialog must be active first; otherwise this
    // warns and returns false.
    if (!QTest::qWaitForWindowActive(dialog)) {
        qWarning("the import dialog did not become active");
        return false;
    }
    auto *view = dialog->findChild<QTableView *>(QStringLiteral("tableView"));
    view->setFocus();
    // Column 2 of the row is made current for F2 to edit; any editor other than a combo box fails
    // with a warning.
    view->setCurrentIndex(dialog->model()->index(row, 2));
    QTest::keyClick(view, Qt::Key_F2);
    QWidget *editor = QApplication::focusWidget();
    if (!qobject_cast<QComboBox *>(editor)) {
        qWarning("F2 opened no invoice box");
        return false;
    }
    // Down moves the box to its next item and Return commits that choice.
    QTest::keyClick(editor, Qt::Key_Down);
    QTest::keyClick(editor, Qt::Key_Return);
    // The view takes the choice once the event loop runs.
    if (!QTest::qWaitFor([dialog, row]() { return dialog->model()->chosenInvoice(row) != nullptr; })) {
        qWarning("the row took no invoice");
        return false;
    }
    return true;
}

} // namespace PaymentFiles
