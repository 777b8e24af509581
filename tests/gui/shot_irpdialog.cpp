/*
 * Seeds a company with three invoices, writes a reference-payment file whose payments partly match
 * them, stores that file's path in the app settings and saves a screenshot of the import dialog
 * built on it. Rows are written through a query that is released before the model refreshes, and
 * the file and setting must both exist before IRPDialog is constructed.
 */
#include "core/invoice.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/main/mainmodel.h"
#include "gui/main/qttranslation.h"
#include "gui/workflow/irpdialog.h"
#include "tests/core/support/bankrecords.h"
#include "tests/gui/support/shotcompany.h"

#include <QDir>
#include <QFile>
#include <QScreen>
#include <QSettings>
#include <QTranslator>
#include <QtTest>

using namespace BankRecords;

// The payment import dialog with a matched bank file on a real X server
// (run under xvfb-run), saved as a build artefact for a person to look at.
class ShotIRPDialog : public QObject
{
    Q_OBJECT

private slots:
    void matchedFile();
};

void ShotIRPDialog::matchedFile()
{
    ShotCompany shot;
    QVERIFY(shot.open());
    TestCompany &company = shot.company;
    Registry &registry = shot.registry;
    {
        std::unique_ptr<Query> query(registry.database()->query());
        const QStringList names{"Kahvila Aamukaste", "Rakennus Oy Virtanen", "Tmi Laaksonen"};
        // The first and third invoices share reference 12345, so the payment with that reference
        // matches two invoices.
        const QStringList references{"12345", "1232", "12345"};
        for (int i = 0; i < names.size(); ++i) {
            const int customer = TestCompany::addCustomer(query.get(), names.at(i));
            const int id = TestCompany::addInvoice(query.get(), 101 + i, customer, QDate(2026, 11, 2 + i),
                                                   QDate(2026, 11, 16 + i), 24800, 24800);
            Invoice invoice;
            QVERIFY(query->fetchInvoiceDetails(id) && query->nextInvoice());
            query->invoiceDetails(&invoice);
            // addInvoice sets no reference, so the invoice is read back, given its reference and
            // saved again.
            invoice.referenceNumber = references.at(i);
            QVERIFY(query->saveInvoice(&invoice));
        }
        QVERIFY(TestCompany::addBankAccount(query.get(), QStringLiteral("Aktia")) > 0);
    }
    // Refreshes the model only after the query block has written every row.
    QVERIFY(shot.model.fetchData());

    QStringList records{IrpBatch().line()};
    // Reference and ten-digit amount pairs: 24800 equals the invoice totals, 12000 is less than
    // the 1232 invoice's 24800, and 55555 belongs to no invoice.
    const QList<QPair<QString, QString>> payments{{"12345", "0000024800"}, {"1232", "0000012000"},
                                                  {"55555", "0000003150"}};
    for (const auto &payment : payments) {
        IrpTransaction t;
        t.accountNumber = QStringLiteral("12345600000785");
        // Pads to twenty digits with leading zeros, so 1232 becomes sixteen zeros followed by
        // 1232.
        t.referenceNumber = payment.first.rightJustified(20, QLatin1Char('0'));
        t.amount = payment.second;
        records << t.line();
    }
    // The sum-up line carries the payment count and the total: 24800 + 12000 + 3150 = 39950.
    records << irpSumUp(payments.size(), 39950);
    const QString fileName = company.folder() + QStringLiteral("/viitemaksut.txt");
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(lines(records));
    file.close();
    registry.appSettings()->setValue(QStringLiteral("incomingReferencePayments/filename"), fileName);

    IRPDialog dialog(&registry);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::qWait(400);
    QVERIFY(ShotCompany::save(&dialog, QStringLiteral("irpdialog.png")));
    // Closes the dialog without accepting anything.
    dialog.reject();
}

QTEST_MAIN(ShotIRPDialog)
#include "shot_irpdialog.moc"
