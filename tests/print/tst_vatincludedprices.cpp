/*
 * Builds one invoice with two VAT-included rows in a company that has no stored rounding mode,
 * then checks that three outputs agree on its totals: the print model's values, the CSV export and
 * a Finvoice document written by the bundled script. initTestCase prepares the shared fixture
 * once, and it must finish before any slot runs. It removes the setting, saves, reloads and only
 * then adds the invoice. Each slot then opens its own InvoicePrintModel on the same registry and
 * runs it, so no slot depends on another's model.
 */
#include "core/decimal.h"
#include "core/invoice.h"
#include "core/invoiceitem.h"
#include "core/settings.h"
#include "print/invoiceprintmodel.h"
#include "print/xmlscriptengine.h"
#include "print/xmlscriptmodel.h"
#include "support/invoicefixture.h"
#include "tests/support/testenvironment.h"

#include <QFile>
#include <QLocale>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <memory>

// Rows priced with VAT included, in a company that never chose a VAT
// rounding mode: every output rounds VAT once per rate, so two rows of
// 10,00 including 24 % VAT come to 16,13 net and 3,87 VAT (rounding each row
// would give 16,12 and 3,88).
class tst_VatIncludedPrices : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void printModel_data();
    void printModel();
    void csvExport();
    void finvoice();

private:
    // Owns the database fixture for the whole test case; every slot reads the same single invoice
    // through its registry, and cleanupTestCase releases it.
    std::unique_ptr<InvoiceFixture> m_fixture;
    // Holds the exported CSV and XML files; the directory and its contents go when the test object
    // is destroyed.
    QTemporaryDir m_folder;
};

void tst_VatIncludedPrices::initTestCase()
{
    // Makes the bundled scripts resource available, needed later when finvoice() opens
    // :/scripts/finvoice.js.
    Q_INIT_RESOURCE(scripts);
    Decimal::registerMetaType();
    QLoggingCategory::setFilterRules(QStringLiteral("norvela.*.debug=false"));
    // Set before any model runs; the expected texts below such as "16,13" use the Finnish decimal
    // comma.
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));

    m_fixture = std::make_unique<InvoiceFixture>();
    QString error;
    QVERIFY2(m_fixture->open(&error), qPrintable(error));
    // Removing alone is not enough: the settings are saved and the fixture refreshed, and the
    // check after them proves that the reloaded company really has no rounding mode, the case this
    // test is about.
    m_fixture->registry()->settings()->removeProperty(QStringLiteral("invoiceForm/roundingMode"));
    QVERIFY(m_fixture->saveSettings());
    QVERIFY2(m_fixture->refresh(&error), qPrintable(error));
    QVERIFY(!m_fixture->registry()->settings()->property(QStringLiteral("invoiceForm/roundingMode")).isValid());

    Invoice invoice = m_fixture->exampleInvoice(1);
    // Amounts here are cents: 2000 is 20,00, the gross sum of the two rows of 10,00 each.
    invoice.totalAmount = 2000;
    invoice.balance = 2000;
    const InvoiceItem row = InvoiceFixture::item(QStringLiteral("P-1"), QStringLiteral("Palvelu"), 10000, 100000, 2400);
    // Precondition: the fixture's row must carry VAT-included prices, otherwise the per-rate
    // rounding asserted below would not apply.
    QVERIFY(!row.vatExcluded);
    // The same row is added twice, so both rows share one VAT rate and their VAT is rounded
    // together.
    QVERIFY2(m_fixture->addInvoice(&invoice, {row, row}, &error), qPrintable(error));
}

void tst_VatIncludedPrices::cleanupTestCase()
{
    m_fixture.reset();
}

void tst_VatIncludedPrices::printModel_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<qlonglong>("cents");

    // Worked numbers: gross 20,00 / 1,24 = 16,129… which rounds to 16,13 net; VAT is 20,00 − 16,13
    // = 3,87, and net plus VAT gives back the gross 20,00.
    QTest::newRow("net") << "invoices/0/totalAmountVatExcluded" << 1613LL;
    QTest::newRow("VAT") << "invoices/0/totalVatAmount" << 387LL;
    QTest::newRow("gross") << "invoices/0/totalAmount" << 2000LL;
}

void tst_VatIncludedPrices::printModel()
{
    QFETCH(QString, key);
    QFETCH(qlonglong, cents);

    // A fresh model per data row; run() must succeed before value() can be read.
    InvoicePrintModel model(m_fixture->registry());
    QVERIFY2(model.run(), qPrintable(model.lastError()));
    const QVariant value = model.value(key);
    QVERIFY2(value.canConvert<Decimal>(), qPrintable(key));
    const Decimal amount = value.value<Decimal>();
    // Amounts are handed out in any scale: bring them to cents.
    long long scaled = amount.toLongLong();
    // Example: 16,1300 with scale 4 is 161300, and two divisions by ten give 1613. Only scales
    // above 2 are reduced, and the integer division truncates instead of rounding.
    for (int digits = amount.scale(); digits > 2; --digits)
        scaled /= 10;
    QCOMPARE(qlonglong(scaled), cents);
}

void tst_VatIncludedPrices::csvExport()
{
    InvoicePrintModel model(m_fixture->registry());
    QVERIFY2(model.run(), qPrintable(model.lastError()));
    const QString fileName = m_folder.filePath(QStringLiteral("laskut.csv"));
    // The semicolon separator keeps the decimal commas of the Finnish amounts inside their fields.
    QVERIFY2(model.exportToCSV(fileName, QStringLiteral(";")), qPrintable(model.lastError()));
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QTextStream stream(&file);
    const QStringList lines = stream.readAll().split(QStringLiteral("\r\n"));

    // The invoice: net, VAT and gross are the last four columns but one.
    const QStringList invoice = lines.at(1).split(QLatin1Char(';'));
    // mid(size − 4, 3) takes the three fields that come just before the last one.
    QCOMPARE(invoice.mid(invoice.size() - 4, 3),
             (QStringList{QStringLiteral("16,13"), QStringLiteral("3,87"), QStringLiteral("20,00")}));

    // Each row: the unit price column holds the net unit price, 10,00 / 1,24
    // as precise as the price entered, though the row was priced with VAT.
    const int itemHeading = lines.indexOf(QString()) + 1;
    // indexOf returns −1 when there is no blank line, which would make this 0. Requiring more than
    // 1 proves that a blank line follows at least the heading.
    QVERIFY(itemHeading > 1);
    // The two data lines right after the row heading, one for each added row.
    for (int i = itemHeading + 1; i <= itemHeading + 2; ++i) {
        const QStringList item = lines.at(i).split(QLatin1Char(';'));
        // 10,00 / 1,24 = 8,0645…, shown as 8,06 even though the row was entered VAT-included;
        // field 10 must keep the entered 10,00.
        QCOMPARE(item.at(6), QStringLiteral("8,06"));
        QCOMPARE(item.at(10), QStringLiteral("10,00"));
    }
}

void tst_VatIncludedPrices::finvoice()
{
    InvoicePrintModel search(m_fixture->registry());
    QVERIFY2(search.run(), qPrintable(search.lastError()));
    // Exactly one invoice must be found, so index 0 passed to copyInvoice is that invoice.
    QCOMPARE(search.invoiceCount(), 1);
    XmlScriptModel model(m_fixture->registry());
    model.setXmlSchemaVersion(QStringLiteral("3.0"));
    model.copyInvoice(&search, 0);
    XmlScriptEngine engine;
    QFile script(QStringLiteral(":/scripts/finvoice.js"));
    QVERIFY(script.open(QIODevice::ReadOnly));
    // The script is evaluated before the model is attached; its functions run only when write() is
    // called.
    QVERIFY2(engine.evaluate(script.readAll()), qPrintable(engine.lastError()));
    engine.setModel(&model);
    const QString fileName = m_folder.filePath(QStringLiteral("lasku.xml"));
    // The false argument starts the file afresh instead of appending to it.
    QVERIFY2(engine.write(fileName, false), qPrintable(engine.lastError()));
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray document = file.readAll();
    // Each pattern ends with "<", so the amount must be the whole element text: "16,13" would not
    // match inside a longer number such as "16,130".
    for (const char *element : {"<InvoiceTotalVatExcludedAmount AmountCurrencyIdentifier=\"EUR\">16,13<",
                                "<InvoiceTotalVatAmount AmountCurrencyIdentifier=\"EUR\">3,87<",
                                "<InvoiceTotalVatIncludedAmount AmountCurrencyIdentifier=\"EUR\">20,00<"}) {
        QVERIFY2(document.contains(element), element);
    }
}

// Creates the application object the fixture and models need, and runs every private slot in
// order.
QTEST_MAIN(tst_VatIncludedPrices)
#include "tst_vatincludedprices.moc"
