/*
 * Checks the CSV export of InvoicePrintModel against exact file text, built from three stored
 * invoices: a two-rate invoice with a text row, a credit note whose customer has been removed from
 * the registry, and a delivery note with a four-decimal price. initTestCase stores this data once.
 * Each test then builds its own model on the shared registry and only reads from it. Each export
 * goes to a new numbered file in a temporary folder and is read back as text. The expected file
 * has an invoice block, a blank line and an item block, each with its own heading row, CRLF line
 * ends and Finnish number and date formatting.
 */
#include "print/invoiceprintmodel.h"

#include "core/customer.h"
#include "core/decimal.h"
#include "core/invoice.h"
#include "core/invoicecriteria.h"
#include "core/invoiceitem.h"
#include "support/invoicefixture.h"

#include <QFile>
#include <QLocale>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <memory>

namespace {

// Returns a marker text instead of failing, so a comparison against the expected output shows the
// problem in its difference.
QString readFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("(cannot open)");
    // The export writes through a stream in the default encoding; read it
    // back the same way.
    QTextStream stream(&file);
    return stream.readAll();
}

// Quantity and amount are in ten-thousandths and the VAT rate in hundredths of a percent: quantity
// 15000 prints as 1,5, amount 1000000 appears as the unit price 100,00, and rate 2550 as 25,5. A
// null unit is stored as an empty, non-null string.
InvoiceItem vatExcludedItem(const QString &number, const QString &name, long long quantity, const QString &unit,
                            long long amount, int vatRate)
{
    InvoiceItem item = InvoiceFixture::item(number, name, quantity, 0, vatRate);
    item.unitCode = unit.isNull() ? QString(QLatin1String("")) : unit;
    item.setAmountVatExcluded(amount);
    return item;
}

// The quoted "Avoin saldo" matches the expected rows, where fields holding a space or a decimal
// comma are quoted when the delimiter is a comma.
const QString invoiceHeadings = QStringLiteral(
    "Numero,Asiakasnumero,Nimi,Lähiosoite,Postinumero,Postitoimipaikka,Tyyppi,Päivämäärä,Eräpäivä,Maksuehdot,"
    "Toimitus,Viitteenne,Viitteemme,Viivästyskorko,Viitenumero,Veroton,ALV,Verollinen,\"Avoin saldo\"\r\n");
// Each item row repeats its invoice number in the first column, so items can be matched to
// invoices from the upper block.
const QString itemHeadings =
    QStringLiteral("Numero,Tuotenumero,Nimi,Selite,Määrä,Yksikkö,à-hinta,Veroton,ALV-%,ALV,Verollinen\r\n");

} // namespace

class tst_InvoiceCSVExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void wholeFile();
    void printTypeNamesEveryInvoice_data();
    void printTypeNamesEveryInvoice();
    void semicolonDelimiter();
    void emptyModel();
    void unwritableFile();

private:
    QString exportText(InvoicePrintModel &model, const QString &delimiter = QStringLiteral(","));

    std::unique_ptr<InvoiceFixture> m_fixture;
    QTemporaryDir m_folder;
    // Incremented on every export so that each export writes a file of its own and never reads
    // back an earlier one.
    int m_fileCount = 0;
};

void tst_InvoiceCSVExport::initTestCase()
{
    Decimal::registerMetaType();
    QLoggingCategory::setFilterRules(QStringLiteral("norvela.*.debug=false"));
    // The expected texts assume the decimal commas and d.M.yyyy dates of this default locale.
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));

    m_fixture = std::make_unique<InvoiceFixture>();
    QString error;
    QVERIFY2(m_fixture->open(&error), qPrintable(error));

    // 1: an invoice with rows at 24 % and 25,5 % and a text row.
    Invoice invoice = m_fixture->exampleInvoice(1);
    // The totals match the item sums. Without VAT, 200,00 + 18,75 = 218,75. For VAT, 48,00 + 4,78
    // = 52,78, since 18,75 × 25,5 % = 4,78125 rounds to 4,78. That gives 271,53, which is 27153 in
    // cents.
    invoice.totalAmount = 27153;
    invoice.balance = 27153;
    InvoiceItem textRow = vatExcludedItem(QString(), QString(), 0, QString(), 0, 2400);
    textRow.text = QStringLiteral("Toimitus viikolla 23");
    QVERIFY2(m_fixture->addInvoice(&invoice,
                                   {vatExcludedItem("P-100", "Konsultointi", 20000, "h", 1000000, 2400),
                                    vatExcludedItem("K-7", "Kirja", 15000, "kpl", 125000, 2550), textRow},
                                   &error),
             qPrintable(error));

    // 2: a credit note of a second customer, who then leaves the registry.
    Customer other;
    other.number = 1002;
    other.name = QStringLiteral("Poistuva Oy");
    QVERIFY(m_fixture->query()->saveCustomer(&other));
    Invoice credit = m_fixture->exampleInvoice(2);
    // Under the stored print type, type 2 exports as hyvityslasku and type 3 as lähete.
    credit.type = 2;
    credit.customerId = other.id;
    credit.interestOnArrears = 0;
    credit.referenceNumber = QStringLiteral("1232");
    // −1 × 100,00 plus 24 % VAT gives −124,00, so −12400 cents.
    credit.totalAmount = -12400;
    credit.balance = -12400;
    QVERIFY2(m_fixture->addInvoice(&credit, {vatExcludedItem("P-100", "Konsultointi", -10000, "h", 1000000, 2400)},
                                   &error),
             qPrintable(error));

    // 3: a stored delivery note with a four-decimal price and no VAT.
    Invoice delivery = m_fixture->exampleInvoice(3);
    delivery.type = 3;
    delivery.interestOnArrears = 750;
    delivery.totalAmount = 123;
    delivery.balance = 123;
    // 1 × 1,2345 rounds to 1,23 in the amount columns, while the unit price keeps four decimals;
    // interest 750 prints as 7,5.
    QVERIFY2(m_fixture->addInvoice(&delivery, {vatExcludedItem("T-1", "Tarvike", 10000, "kpl", 12345, 0)}, &error),
             qPrintable(error));

    // Reloads the registry from storage, so the customer list copied next includes the customer
    // saved above.
    QVERIFY2(m_fixture->refresh(&error), qPrintable(error));
    QList<Customer *> customers;
    QList<Customer *> deleted;
    m_fixture->registry()->copyCustomersTo(&customers, &deleted);
    // Walks backwards so that takeAt does not shift entries not yet visited. The credit note keeps
    // its customerId, so its row exports with blank customer fields.
    for (int i = customers.size() - 1; i >= 0; --i) {
        if (customers.at(i)->id == other.id)
            delete customers.takeAt(i);
    }
    m_fixture->registry()->copyCustomersFrom(&customers, &deleted);
}

void tst_InvoiceCSVExport::cleanupTestCase()
{
    // Destroys the fixture at the end of the run instead of leaving it to the test object's
    // destruction.
    m_fixture.reset();
}

QString tst_InvoiceCSVExport::exportText(InvoicePrintModel &model, const QString &delimiter)
{
    const QString fileName = m_folder.filePath(QStringLiteral("laskut-%1.csv").arg(++m_fileCount));
    // On failure, the model's error text becomes the returned content, so the calling QCOMPARE
    // prints it.
    if (!model.exportToCSV(fileName, delimiter))
        return QStringLiteral("(export failed: %1)").arg(model.lastError());
    return readFile(fileName);
}

void tst_InvoiceCSVExport::wholeFile()
{
    InvoicePrintModel model(m_fixture->registry());
    // run() loads the invoices; without it the export holds only the headings, as emptyModel
    // checks.
    QVERIFY2(model.run(), qPrintable(model.lastError()));

    // "~" stands for the minus sign U+2212, which negative numbers carry.
    QString expected =
        invoiceHeadings
        + QStringLiteral("1,1001,\"Asiakas Oy\",\"Ostajantie 2\",02100,Espoo,lasku,29.5.2010,12.6.2010,"
                         "\"14 päivää netto\",Nouto,\"Tilaus 77\",MM,8,868516259619897,"
                         "\"218,75\",\"52,78\",\"271,53\",\"271,53\"\r\n")
        + QStringLiteral("2,,,,,,hyvityslasku,29.5.2010,12.6.2010,\"14 päivää netto\",Nouto,\"Tilaus 77\",MM,0,1232,"
                         "\"~100,00\",\"~24,00\",\"~124,00\",\"~124,00\"\r\n")
        + QStringLiteral("3,1001,\"Asiakas Oy\",\"Ostajantie 2\",02100,Espoo,lähete,29.5.2010,12.6.2010,"
                         "\"14 päivää netto\",Nouto,\"Tilaus 77\",MM,\"7,5\",868516259619897,"
                         "\"1,23\",\"0,00\",\"1,23\",\"1,23\"\r\n")
        + QStringLiteral("\r\n") + itemHeadings
        + QStringLiteral("1,P-100,Konsultointi,,2,h,\"100,00\",\"200,00\",24,\"48,00\",\"248,00\"\r\n")
        + QStringLiteral("1,K-7,Kirja,,\"1,5\",kpl,\"12,50\",\"18,75\",\"25,5\",\"4,78\",\"23,53\"\r\n")
        + QStringLiteral("1,,,\"Toimitus viikolla 23\",0,,\"0,00\",\"0,00\",24,\"0,00\",\"0,00\"\r\n")
        + QStringLiteral("2,P-100,Konsultointi,,~1,h,\"100,00\",\"~100,00\",24,\"~24,00\",\"~124,00\"\r\n")
        + QStringLiteral("3,T-1,Tarvike,,1,kpl,\"1,2345\",\"1,23\",0,\"0,00\",\"1,23\"\r\n");
    expected.replace(QLatin1Char('~'), QChar(0x2212));
    const QString actual = exportText(model);
    // Line by line first, for a readable difference; then whole, for the
    // line ends.
    QCOMPARE(actual.split(QStringLiteral("\r\n")), expected.split(QStringLiteral("\r\n")));
    QCOMPARE(actual, expected);
}

void tst_InvoiceCSVExport::printTypeNamesEveryInvoice_data()
{
    QTest::addColumn<int>("printType");
    QTest::addColumn<QStringList>("words");

    // Print type 0 keeps each invoice's stored type name; the other types give every invoice the
    // same name.
    QTest::newRow("stored types") << 0 << QStringList{"lasku", "hyvityslasku", "lähete"};
    QTest::newRow("reminder") << 3 << QStringList{"maksumuistutus", "maksumuistutus", "maksumuistutus"};
    QTest::newRow("receipt") << 4 << QStringList{"kuitti", "kuitti", "kuitti"};
    QTest::newRow("interest invoice") << 1 << QStringList{"korkolasku", "korkolasku", "korkolasku"};
}

void tst_InvoiceCSVExport::printTypeNamesEveryInvoice()
{
    QFETCH(int, printType);
    QFETCH(QStringList, words);

    InvoicePrintModel model(m_fixture->registry());
    model.setPrintType(printType);
    QVERIFY2(model.run(), qPrintable(model.lastError()));
    const QStringList lines = exportText(model).split(QStringLiteral("\r\n"));
    QStringList actual;
    for (int i = 1; i <= 3; ++i)
        actual.append(lines.value(i).section(QLatin1Char(','), 6, 6));
    QCOMPARE(actual, words);
}

void tst_InvoiceCSVExport::semicolonDelimiter()
{
    InvoicePrintModel model(m_fixture->registry());
    model.criteria()->number = 1;
    QVERIFY2(model.run(), qPrintable(model.lastError()));
    const QStringList lines = exportText(model, PrintModel::csvFormatToDelimiter(1)).split(QStringLiteral("\r\n"));
    // trimmed drops the heading's trailing CRLF, which split has already removed from the actual
    // line.
    QCOMPARE(lines.value(0), QString(invoiceHeadings).replace(QLatin1Char(','), QLatin1Char(';')).trimmed());
    // A decimal comma needs no quotes once it is not the delimiter.
    QCOMPARE(lines.value(1).section(QLatin1Char(';'), 15), QStringLiteral("218,75;52,78;271,53;271,53"));
}

void tst_InvoiceCSVExport::emptyModel()
{
    InvoicePrintModel model(m_fixture->registry());
    // Even with no invoices loaded, the file carries both heading blocks and the blank line
    // between them.
    QCOMPARE(exportText(model), invoiceHeadings + QStringLiteral("\r\n") + itemHeadings);
}

void tst_InvoiceCSVExport::unwritableFile()
{
    InvoicePrintModel model(m_fixture->registry());
    // The subfolder does not exist in the temporary folder, so the file cannot be opened for
    // writing.
    const QString fileName = m_folder.filePath(QStringLiteral("puuttuva/laskut.csv"));
    QVERIFY(!model.exportToCSV(fileName, QStringLiteral(",")));
    QVERIFY(!model.lastError().isEmpty());
    // The failed export leaves no file behind and does not create the missing folder.
    QVERIFY(!QFile::exists(fileName));
}

// Runs the tests under a core application, with no GUI.
QTEST_GUILESS_MAIN(tst_InvoiceCSVExport)
#include "tst_invoicecsvexport.moc"
