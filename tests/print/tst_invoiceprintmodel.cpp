/*
 * Exercises InvoicePrintModel, which fetches invoices with their rows and answers slash-separated
 * key paths for invoices, rows, VAT breakdown, customer, seller, bank accounts and form settings.
 * initTestCase builds one shared fixture with two invoices, runs one model on it and then closes
 * the database, so most tests read that model from memory and runWithoutDatabase relies on the
 * closed state. Tests that need their own data or a given backend build a fresh InvoiceFixture.
 * describe() turns each returned QVariant into text with its type, so data rows compare type and
 * value as one string.
 */
#include "print/invoiceprintmodel.h"

#include "core/bankaccount.h"
#include "core/customer.h"
#include "core/decimal.h"
#include "core/invoice.h"
#include "core/invoicecriteria.h"
#include "core/invoiceitem.h"
#include "core/settings.h"
#include "support/invoicefixture.h"
#include "tests/support/testenvironment.h"

#include <QBuffer>
#include <QImage>
#include <QLocale>
#include <QLoggingCategory>
#include <QTest>

#include <memory>

namespace {

// One comparable text for any value a print model gives, so that a table
// row states type and value together ("Decimal 407124/2", "int 2").
QString describe(const QVariant &value)
{
    // An invalid QVariant, what a path that does not resolve returns, reads "invalid".
    if (!value.isValid())
        return QStringLiteral("invalid");
    // Decimal is a user type, so it is checked before the switch on built-in types; it prints as
    // raw value and scale, "Decimal 407124/2" meaning 4071,24.
    if (value.userType() == qMetaTypeId<Decimal>()) {
        const Decimal decimal = value.value<Decimal>();
        return QStringLiteral("Decimal %1/%2").arg(decimal.toLongLong()).arg(decimal.scale());
    }
    switch (value.type()) {
    case QVariant::Bool:
        return value.toBool() ? QStringLiteral("bool true") : QStringLiteral("bool false");
    case QVariant::Int:
        return QStringLiteral("int %1").arg(value.toInt());
    case QVariant::Double:
        return QStringLiteral("double %1").arg(value.toDouble());
    case QVariant::Date:
        // A null QDate still has type Date, so it prints "date invalid" rather than "invalid",
        // which tells an absent delivery date from an unknown key.
        return value.toDate().isValid() ? QStringLiteral("date ") + value.toDate().toString(Qt::ISODate)
                                        : QStringLiteral("date invalid");
    case QVariant::String:
        return QStringLiteral("text ") + value.toString();
    default:
        // Any other type prints only its name, so an unexpected type fails visibly.
        return QStringLiteral("other ") + QString::fromLatin1(value.typeName());
    }
}

// One data row per backend, for tests that take only the backend column.
void addBackendRows()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}

// Declares a QString named error in the caller's scope so that later fixture calls can take
// &error; using it twice in one scope would declare it twice.
#define OPEN_FIXTURE(fixture)                                                                                          \
    QString error;                                                                                                     \
    QVERIFY2(fixture.open(&error), qPrintable(error))

// Reads the backend column, sends postgresql rows through REQUIRE_POSTGRESQL first, then builds
// and opens a fixture for that backend, which brings OPEN_FIXTURE's error variable along.
#define FETCH_BACKEND_FIXTURE(fixture)                                                                                 \
    QFETCH(QString, backend);                                                                                          \
    if (backend == QLatin1String("postgresql"))                                                                        \
        REQUIRE_POSTGRESQL();                                                                                          \
    InvoiceFixture fixture(backend);                                                                                   \
    OPEN_FIXTURE(fixture)

} // namespace

class tst_InvoicePrintModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void runFetchesInvoicesInNumberOrder_data() { addBackendRows(); }
    void runFetchesInvoicesInNumberOrder();
    void runReportsAFailedFetch_data() { addBackendRows(); }
    void runReportsAFailedFetch();
    void runWithoutDatabase();

    void keys_data();
    void keys();
    void documentType_data();
    void documentType();
    void settingsKeys_data();
    void settingsKeys();
    void settingsStoredAndReadBack();
    void removeProtocol_data();
    void removeProtocol();
    void logo();
    void copyInvoiceAndClear();
    void noVisibleBankAccount();

private:
    // Built in initTestCase and reset in cleanupTestCase, the model before the fixture, since the
    // model was built from the fixture's registry.
    std::unique_ptr<InvoiceFixture> m_fixture;
    std::unique_ptr<InvoicePrintModel> m_model;
};

void tst_InvoicePrintModel::initTestCase()
{
    Decimal::registerMetaType();
    QLoggingCategory::setFilterRules(QStringLiteral("norvela.*.debug=false"));
    // Set before anything is built, so every fixture and model in the run sees the same default
    // locale.
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));

    // Invoice 1: the barcode example, partly paid, with a notice text, a
    // free attribute and a delivery date. Invoice 2: a stored delivery note
    // of a customer the registry does not have, with a text row, a
    // discounted row and a further row, all at 0 %.
    m_fixture = std::make_unique<InvoiceFixture>();
    OPEN_FIXTURE((*m_fixture));

    Invoice first = m_fixture->exampleInvoice(1);
    // 100000 is 1000,00 still open, read back as invoices/0/balance.
    first.balance = 100000;
    first.deliveryDate = QDate(2010, 5, 28);
    // Property "t1" surfaces as noticeText1 and the attributes/ property as
    // attributes/InvoiceFreeText.
    first.setProperty(QStringLiteral("t1"), QStringLiteral("Huomautus"));
    first.setProperty(QStringLiteral("attributes/InvoiceFreeText"), QStringLiteral("Vapaa teksti"));
    QVERIFY2(m_fixture->addInvoice(&first, InvoiceFixture::exampleItems(), &error), qPrintable(error));

    Invoice second = m_fixture->exampleInvoice(2);
    // Stored type 3 comes back as type 5, as the documentType rows show.
    second.type = 3;
    // No customer 9999 exists, so every customer key of this invoice is invalid.
    second.customerId = 9999;
    InvoiceItem textRow = InvoiceFixture::item(QString(), QString(), 0, 0, 0);
    textRow.text = QStringLiteral("Toimitus viikolla 23");
    InvoiceItem discounted = InvoiceFixture::item(QStringLiteral("T-1"), QStringLiteral("Tarvike"), 20000, 500000, 0);
    // discount 1000 is 10,00 %: the row comes to 90,00 after a 10,00 discount, and with the
    // further row's 1,00 the invoice is 91,00 without VAT, all at 0 %.
    discounted.discount = 1000;
    InvoiceItem further = InvoiceFixture::item(QStringLiteral("T-2"), QStringLiteral("Toinen"), 10000, 10000, 0);
    QVERIFY2(m_fixture->addInvoice(&second, {textRow, discounted, further}, &error), qPrintable(error));

    m_model = std::make_unique<InvoicePrintModel>(m_fixture->registry());
    // The shared model runs once here; every later read of m_model sees this result.
    QVERIFY2(m_model->run(), qPrintable(m_model->lastError()));
    // The model keeps what it fetched after the database closes.
    m_fixture->closeDatabase();
}

void tst_InvoicePrintModel::cleanupTestCase()
{
    m_model.reset();
    m_fixture.reset();
}

void tst_InvoicePrintModel::runFetchesInvoicesInNumberOrder()
{
    FETCH_BACKEND_FIXTURE(fixture);
    // Saved out of number order, so that the order comes from the query.
    for (int number : {4, 1, 10, 7, 2, 9, 3, 8, 6, 5}) {
        Invoice invoice = fixture.exampleInvoice(number);
        QList<InvoiceItem> items = {InvoiceFixture::item(QStringLiteral("N%1").arg(number), QStringLiteral("Rivi"),
                                                         10000, number * 10000LL, 2400)};
        if (number == 9)
            items.append(InvoiceFixture::item(QStringLiteral("N9b"), QStringLiteral("Toinen"), 10000, 10000, 2400));
        QVERIFY2(fixture.addInvoice(&invoice, items, &error), qPrintable(error));
    }

    InvoicePrintModel all(fixture.registry());
    QVERIFY2(all.run(), qPrintable(all.lastError()));
    QCOMPARE(all.invoiceCount(), 10);
    for (int i = 0; i < 10; ++i)
        QCOMPARE(all.invoice(i)->number, i + 1);

    InvoicePrintModel last(fixture.registry());
    // limit 3 with descending picks the three highest numbers, yet they are listed ascending: 8,
    // 9, 10.
    last.criteria()->limit = 3;
    last.criteria()->descending = true;
    QVERIFY2(last.run(), qPrintable(last.lastError()));
    QCOMPARE(describe(last.value(QStringLiteral("invoices/length"))), QStringLiteral("int 3"));
    QCOMPARE(describe(last.value(QStringLiteral("invoices/0/number"))), QStringLiteral("int 8"));
    QCOMPARE(describe(last.value(QStringLiteral("invoices/1/number"))), QStringLiteral("int 9"));
    QCOMPARE(describe(last.value(QStringLiteral("invoices/2/number"))), QStringLiteral("int 10"));

    // Each invoice sees only its own rows, counted from its first one.
    QCOMPARE(describe(last.value(QStringLiteral("invoices/1/items/length"))), QStringLiteral("int 2"));
    QCOMPARE(describe(last.value(QStringLiteral("invoices/1/items/0/productNumber"))), QStringLiteral("text N9"));
    QCOMPARE(describe(last.value(QStringLiteral("invoices/1/items/1/productNumber"))), QStringLiteral("text N9b"));
    QCOMPARE(describe(last.value(QStringLiteral("invoices/1/items/2/productNumber"))), QStringLiteral("invalid"));
    QCOMPARE(describe(last.value(QStringLiteral("invoices/2/items/0/productNumber"))), QStringLiteral("text N10"));
    QCOMPARE(describe(last.value(QStringLiteral("invoices/0/items/length"))), QStringLiteral("int 1"));
}

void tst_InvoicePrintModel::runReportsAFailedFetch()
{
    FETCH_BACKEND_FIXTURE(fixture);
    Invoice invoice = fixture.exampleInvoice(1);
    QVERIFY2(fixture.addInvoice(&invoice, InvoiceFixture::exampleItems(), &error), qPrintable(error));
    // Dropping invoice_item makes the row fetch fail after the invoices have been read.
    QVERIFY2(fixture.database().execRaw(QStringLiteral("DROP TABLE invoice_item"), &error), qPrintable(error));
    fixture.database().closeRaw();

    InvoicePrintModel model(fixture.registry());
    QVERIFY(!model.run());
    QVERIFY(!model.lastError().isEmpty());
    // The invoices read before the failure stay, rowless.
    QCOMPARE(model.invoiceCount(), 1);
    QCOMPARE(describe(model.value(QStringLiteral("invoices/0/items/length"))), QStringLiteral("int 0"));
    QCOMPARE(describe(model.value(QStringLiteral("invoices/0/vat/length"))), QStringLiteral("int 0"));
    // Totals fall back to a zero Decimal at scale 2 rather than an invalid value.
    QCOMPARE(describe(model.value(QStringLiteral("invoices/0/totalVatAmount"))), QStringLiteral("Decimal 0/2"));
}

void tst_InvoicePrintModel::runWithoutDatabase()
{
    // The shared fixture's database is closed once its model has run.
    InvoicePrintModel model(m_fixture->registry());
    QVERIFY(!model.run());
    QCOMPARE(model.lastError(), QStringLiteral("Tietokantaa ei ole avattu"));
    // invoiceCount() stays 0 when run() fails before fetching anything.
    QCOMPARE(model.invoiceCount(), 0);
}

// Every row reads m_model from initTestCase; the row name is the path itself, so a failure names
// the key.
void tst_InvoicePrintModel::keys_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");

    const auto row = [](const char *path, const char *expected) {
        QTest::newRow(path) << QString::fromUtf8(path) << QString::fromUtf8(expected);
    };

    // The key language itself.
    row("", "invalid");
    // An empty path or a lone slash resolves to nothing; segments after a leaf such as length are
    // ignored; keys are case-sensitive; an index must be a non-negative integer below the count; a
    // node such as invoices/0 is not a value.
    row("/", "invalid");
    row("invoices/length", "int 2");
    row("invoices/length/x", "int 2");
    row("Invoices/length", "invalid");
    row("invoices/-1/number", "invalid");
    row("invoices/1.0/number", "invalid");
    row("invoices/x/number", "invalid");
    row("invoices/2/number", "invalid");
    row("invoices/0", "invalid");
    row("invoices/0/nothing", "invalid");

    // Invoice fields.
    row("invoices/0/number", "int 1");
    row("invoices/0/type", "int 0");
    row("invoices/1/type", "int 5");
    row("invoices/0/date", "date 2010-05-29");
    // The due date lies 14 days after the invoice date.
    row("invoices/0/dueDate", "date 2010-06-12");
    row("invoices/0/deliveryDate", "date 2010-05-28");
    row("invoices/0/hasDeliveryDate", "bool true");
    // Without a delivery date the key still gives a null QDate rather than nothing;
    // hasDeliveryDate is the flag to test.
    row("invoices/1/deliveryDate", "date invalid");
    row("invoices/1/hasDeliveryDate", "bool false");
    row("invoices/0/paymentTerms", "text 14 päivää netto");
    row("invoices/0/delivery", "text Nouto");
    row("invoices/0/buyerRef", "text Tilaus 77");
    row("invoices/0/sellerRef", "text MM");
    row("invoices/0/interestOnArrears", "Decimal 800/2");
    row("invoices/0/periodForComplaints", "text 7 päivää");
    // 3000,00 at 24 % and 1883,15 at 14 %: 2419,35 + 1651,89 without VAT.
    row("invoices/0/totalAmountVatExcluded", "Decimal 407124/2");
    // VAT 580,65 + 231,26 = 811,91, and the total is 3000,00 + 1883,15 = 4883,15.
    row("invoices/0/totalVatAmount", "Decimal 81191/2");
    row("invoices/0/totalAmount", "Decimal 488315/2");
    row("invoices/0/balance", "Decimal 100000/2");
    row("invoices/1/totalAmountVatExcluded", "Decimal 9100/2");
    row("invoices/1/totalVatAmount", "Decimal 0/2");
    // The same reference number in several print formats, each pinned as a whole string.
    row("invoices/0/referenceNumber", "text 86851 62596 19897");
    row("invoices/0/referenceNumberRaw", "text 868516259619897");
    row("invoices/0/referenceNumberSpy", "text 00000868516259619897");
    row("invoices/0/referenceNumberRf", "text RF09 8685 1625 9619 897");
    row("invoices/0/referenceNumberRfRaw", "text RF09868516259619897");
    // barcode and barcode4 give the same text and barcode5 another; the balanceBarcode variants
    // differ from these, as invoice 1 is partly paid.
    row("invoices/0/barcode", "text 479440520200360820048831500000000868516259619897100612");
    row("invoices/0/barcode4", "text 479440520200360820048831500000000868516259619897100612");
    row("invoices/0/barcode5", "text 579440520200360820048831509000000868516259619897100612");
    row("invoices/0/balanceBarcode", "text 479440520200360820010000000000000868516259619897100612");
    row("invoices/0/balanceBarcode4", "text 479440520200360820010000000000000868516259619897100612");
    row("invoices/0/balanceBarcode5", "text 579440520200360820010000009000000868516259619897100612");
    // A missing notice text or attribute reads as empty text, while attributes without a name is
    // invalid.
    row("invoices/0/noticeText1", "text Huomautus");
    row("invoices/0/noticeText2", "text ");
    row("invoices/0/attributes/InvoiceFreeText", "text Vapaa teksti");
    row("invoices/0/attributes/Other", "text ");
    row("invoices/0/attributes", "invalid");

    // Rows: each invoice counts its own from 0.
    row("invoices/0/items/length", "int 2");
    row("invoices/1/items/length", "int 3");
    row("invoices/0/items/2/productNumber", "invalid");
    row("invoices/1/items/3/productNumber", "invalid");
    row("invoices/1/items/0/text", "text Toimitus viikolla 23");
    // A text row still has a quantity, 0 at scale 4.
    row("invoices/1/items/0/quantity", "Decimal 0/4");
    row("invoices/0/items/0/productNumber", "text P-100");
    row("invoices/0/items/0/productName", "text Konsultointi");
    row("invoices/0/items/0/unitCode", "text kpl");
    // Row amounts keep scale 4, 30000000/4 being 3000,0000, while row totals are at scale 2:
    // 3000,00 splits into 2419,35 plus 580,65 VAT.
    row("invoices/0/items/0/amount", "Decimal 30000000/4");
    row("invoices/0/items/0/amountVatExcluded", "Decimal 24193500/4");
    row("invoices/0/items/0/vatAmount", "Decimal 5806500/4");
    row("invoices/0/items/0/quantity", "Decimal 10000/4");
    row("invoices/0/items/0/vatRate", "Decimal 2400/2");
    row("invoices/0/items/0/totalAmount", "Decimal 300000/2");
    row("invoices/0/items/0/totalAmountVatExcluded", "Decimal 241935/2");
    row("invoices/0/items/0/totalVatAmount", "Decimal 58065/2");
    row("invoices/0/items/0/discountPercent", "Decimal 0/2");
    // The discounted row: 10,00 % off gives 90,00 and a discount amount of 10,00.
    row("invoices/1/items/1/discountPercent", "Decimal 1000/2");
    row("invoices/1/items/1/totalAmount", "Decimal 9000/2");
    row("invoices/1/items/1/discountAmount", "Decimal 1000/2");
    row("invoices/1/items/1/nothing", "invalid");

    // VAT breakdown, rates ascending.
    row("invoices/0/vat/length", "int 2");
    // 14 % sorts before 24 %; index 2 is past the two rates.
    row("invoices/0/vat/0/percent", "Decimal 1400/2");
    row("invoices/0/vat/1/percent", "Decimal 2400/2");
    row("invoices/0/vat/1/amount", "Decimal 300000/2");
    row("invoices/0/vat/1/amountVatExcluded", "Decimal 241935/2");
    row("invoices/0/vat/1/vatAmount", "Decimal 58065/2");
    row("invoices/0/vat/2/percent", "invalid");
    // Invoice 2 has only 0 % rows, so one breakdown entry at 0.
    row("invoices/1/vat/length", "int 1");
    row("invoices/1/vat/0/percent", "Decimal 0/2");

    // Customer; the second invoice's customer is unknown.
    row("invoices/0/customer/number", "int 1001");
    row("invoices/0/customer/name", "text Asiakas Oy");
    row("invoices/0/customer/contact", "text Maija Meikäläinen");
    row("invoices/0/customer/vatNumber", "text 7654321-2");
    row("invoices/0/customer/businessId", "text 7654321-2");
    row("invoices/0/customer/hasBusinessId", "bool true");
    // The flags do not simply follow the text keys: vatNumber has text while hasVatNumber is
    // false.
    row("invoices/0/customer/hasVatNumber", "bool false");
    // Unset fields of a known customer are empty text; every key of the unknown customer is
    // invalid.
    row("invoices/0/customer/language", "text ");
    row("invoices/0/customer/custom1", "text ");
    row("invoices/0/customer/receiverId", "text ");
    row("invoices/0/customer", "invalid");
    row("invoices/1/customer/name", "invalid");
    row("invoices/1/customer/language", "invalid");

    // Seller and bank accounts: only the visible one is in bankAccounts.
    row("seller/name", "text Norvela Testi Oy");
    row("seller/postCode", "text 00100");
    row("seller/businessId", "text 1234567-1");
    row("seller/phoneNumber", "text 09 555 1234");
    row("seller/emailAddress", "text laskutus@example.fi");
    row("seller/webAddress", "text https://www.example.fi/");
    // webAddressShort is webAddress with the protocol and the lone trailing slash removed, as the
    // removeProtocol rows show.
    row("seller/webAddressShort", "text www.example.fi");
    row("seller/vatNumber", "text FI12345671");
    row("seller/edi", "invalid");
    // The shared fixture has no decodable logo, so hasLogo is false.
    row("seller/hasLogo", "bool false");
    row("seller/bankAccounts/length", "int 1");
    row("seller/bankAccountsAll/length", "int 2");
    row("seller/bankAccounts/0/name", "text Aktia");
    row("seller/bankAccounts/0/iban", "text FI79 4405 2020 0360 82");
    row("seller/bankAccounts/0/ibanRaw", "text FI7944052020036082");
    row("seller/bankAccounts/0/bban", "text 440520-236082");
    row("seller/bankAccounts/0/bbanRaw", "text 44052020036082");
    row("seller/bankAccounts/0/bic", "text HELSFIHH");
    row("seller/bankAccounts/0/visible", "bool true");
    // bankAccounts/1 is invalid because only one account is visible; bankAccountsAll keeps the
    // hidden one at index 1.
    row("seller/bankAccounts/1/name", "invalid");
    row("seller/bankAccountsAll/1/name", "text Nordea");
    row("seller/bankAccountsAll/1/visible", "bool false");
}

void tst_InvoicePrintModel::keys()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(describe(m_model->value(path)), expected);
}

// Stored type, the print type set on the model, and the type mapInvoiceType() should return.
void tst_InvoicePrintModel::documentType_data()
{
    QTest::addColumn<int>("storedType");
    QTest::addColumn<int>("printType");
    QTest::addColumn<int>("expected");

    // Print type 0 or -1 keeps the stored type, except that stored 3 maps to 5; every other print
    // type in these rows replaces the stored one.
    QTest::newRow("invoice") << 0 << 0 << 0;
    QTest::newRow("interest invoice") << 1 << 0 << 1;
    QTest::newRow("credit note") << 2 << 0 << 2;
    QTest::newRow("delivery note") << 3 << 0 << 5;
    QTest::newRow("delivery note, print type -1") << 3 << -1 << 5;
    QTest::newRow("invoice as reminder") << 0 << 3 << 3;
    QTest::newRow("delivery note as reminder") << 3 << 3 << 3;
    QTest::newRow("credit note as receipt") << 2 << 4 << 4;
    QTest::newRow("invoice as delivery note") << 0 << 5 << 5;
}

void tst_InvoicePrintModel::documentType()
{
    QFETCH(int, storedType);
    QFETCH(int, printType);
    QFETCH(int, expected);

    Invoice invoice;
    invoice.type = storedType;
    InvoicePrintModel model(m_fixture->registry());
    model.setPrintType(printType);
    // mapInvoiceType works on an Invoice that was never saved, so no run() is needed.
    QCOMPARE(model.mapInvoiceType(&invoice), expected);
}

void tst_InvoicePrintModel::settingsKeys_data()
{
    // property is the settings name, stored the value to put there (an invalid QVariant removes
    // it), key the path under settings/, and expected describe()'s text.
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    const QString barcode = QStringLiteral("invoiceForm/barcodeVisible");
    const QString logoHeight = QStringLiteral("invoiceForm/logoHeight");
    const QVariant unset;

    // barcodeVisible defaults to true; the texts "FALSE", "0" and the empty string read false,
    // while "yes" reads true.
    QTest::newRow("barcode unset") << barcode << unset << "barcodeVisible" << "bool true";
    QTest::newRow("barcode false in memory") << barcode << QVariant(false) << "barcodeVisible" << "bool false";
    QTest::newRow("barcode FALSE") << barcode << QVariant(QStringLiteral("FALSE")) << "barcodeVisible" << "bool false";
    QTest::newRow("barcode 0") << barcode << QVariant(QStringLiteral("0")) << "barcodeVisible" << "bool false";
    QTest::newRow("barcode empty") << barcode << QVariant(QStringLiteral("")) << "barcodeVisible" << "bool false";
    QTest::newRow("barcode yes") << barcode << QVariant(QStringLiteral("yes")) << "barcodeVisible" << "bool true";
    // logoHeight defaults to 17 and is parsed from text; a non-number gives 0, not the default.
    QTest::newRow("logo height unset") << logoHeight << unset << "logoHeight" << "double 17";
    QTest::newRow("logo height text") << logoHeight << QVariant(QStringLiteral("22.5")) << "logoHeight" << "double 22.5";
    QTest::newRow("logo height no number") << logoHeight << QVariant(QStringLiteral("korkea")) << "logoHeight"
                                           << "double 0";
    // roundingMode and invoiceItemOptions read text as int, with default 0.
    QTest::newRow("rounding unset") << "invoiceForm/roundingMode" << unset << "roundingMode" << "int 0";
    QTest::newRow("rounding 2") << "invoiceForm/roundingMode" << QVariant(QStringLiteral("2")) << "roundingMode"
                                << "int 2";
    QTest::newRow("item options unset") << "invoiceForm/invoiceItemOptions" << unset << "invoiceItemOptions"
                                        << "int 0";
    QTest::newRow("item options 3") << "invoiceForm/invoiceItemOptions" << QVariant(QStringLiteral("3"))
                                    << "invoiceItemOptions" << "int 3";
    // Text settings without a default are invalid when unset.
    QTest::newRow("reminder unset") << "invoiceForm/reminderText" << unset << "reminderText" << "invalid";
    QTest::newRow("reminder") << "invoiceForm/reminderText" << QVariant(QStringLiteral("Muistutus"))
                              << "reminderText" << "text Muistutus";
    QTest::newRow("language unset") << "invoiceForm/language" << unset << "language" << "invalid";
    QTest::newRow("language") << "invoiceForm/language" << QVariant(QStringLiteral("sv")) << "language" << "text sv";
    QTest::newRow("footer 1") << "invoiceForm/footer/text1" << QVariant(QStringLiteral("Kiitos")) << "footerText1"
                              << "text Kiitos";
    QTest::newRow("footer 3 unset") << "invoiceForm/footer/text3" << unset << "footerText3" << "invalid";
    // The finvoice/ keys appear under settings/ with names of their own: epiInstructionId becomes
    // epiPaymentInstructionId.
    QTest::newRow("EPI instruction") << "finvoice/epiInstructionId" << QVariant(QStringLiteral("SEPA"))
                                     << "epiPaymentInstructionId" << "text SEPA";
    QTest::newRow("sender") << "finvoice/senderId" << QVariant(QStringLiteral("003712345671")) << "senderId"
                            << "text 003712345671";
    QTest::newRow("default receiver unset") << "finvoice/defaultReceiverId" << unset << "defaultReceiverId"
                                            << "invalid";
    QTest::newRow("intermediator") << "finvoice/intermediatorId" << QVariant(QStringLiteral("NDEAFIHH"))
                                   << "intermediatorId" << "text NDEAFIHH";
    // A property the model does not list is invalid even when set.
    QTest::newRow("unknown") << "invoiceForm/other" << QVariant(QStringLiteral("x")) << "other" << "invalid";
}

void tst_InvoicePrintModel::settingsKeys()
{
    QFETCH(QString, property);
    QFETCH(QVariant, stored);
    QFETCH(QString, key);
    QFETCH(QString, expected);

    Settings *settings = m_fixture->registry()->settings();
    // The previous value is saved and put back around the read, so rows do not leak into each
    // other or into later tests on the shared fixture.
    const QVariant before = settings->property(property);
    if (stored.isValid())
        settings->setProperty(property, stored);
    else
        settings->removeProperty(property);
    // The shared model was built in initTestCase yet sees this change, so settings keys read the
    // registry's settings at value() time.
    const QString actual = describe(m_model->value(QStringLiteral("settings/") + key));
    if (before.isValid())
        settings->setProperty(property, before);
    else
        settings->removeProperty(property);
    // The compare comes after the restore because a failing QCOMPARE returns from the slot at
    // once.
    QCOMPARE(actual, expected);
}

void tst_InvoicePrintModel::settingsStoredAndReadBack()
{
    InvoiceFixture fixture;
    OPEN_FIXTURE(fixture);
    fixture.registry()->settings()->setProperty(QStringLiteral("invoiceForm/barcodeVisible"), false);
    fixture.registry()->settings()->setProperty(QStringLiteral("invoiceForm/logoHeight"), 25.5);
    // Values saved and read back after refresh() keep their types, a bool and a double, not text.
    QVERIFY(fixture.saveSettings());
    QVERIFY2(fixture.refresh(&error), qPrintable(error));

    InvoicePrintModel model(fixture.registry());
    QCOMPARE(describe(model.value(QStringLiteral("settings/barcodeVisible"))), QStringLiteral("bool false"));
    QCOMPARE(describe(model.value(QStringLiteral("settings/logoHeight"))), QStringLiteral("double 25.5"));
}

void tst_InvoicePrintModel::removeProtocol_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("expected");

    QTest::newRow("https host") << "https://www.example.fi/" << "www.example.fi";
    QTest::newRow("http host") << "http://example.fi" << "example.fi";
    QTest::newRow("capital prefix") << "HTTPS://example.fi/" << "HTTPS://example.fi/";
    QTest::newRow("capital prefix, no slash") << "HTTP:example.fi/" << "HTTP:example.fi";
    QTest::newRow("further path") << "https://example.fi/laskut/" << "example.fi/laskut/";
    QTest::newRow("no protocol") << "example.fi/" << "example.fi";
    QTest::newRow("empty") << "" << "";
}

void tst_InvoicePrintModel::removeProtocol()
{
    QFETCH(QString, address);
    QFETCH(QString, expected);
    QCOMPARE(InvoicePrintModel::removeProtocol(address), expected);
}

void tst_InvoicePrintModel::logo()
{
    Settings *settings = m_fixture->registry()->settings();
    // A 40 × 40 red image encoded as PNG in memory gives logo bytes of known size.
    QImage square(40, 40, QImage::Format_RGB32);
    square.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(square.save(&buffer, "PNG"));

    settings->sellerLogo = png;
    // The logo is taken when a model is built: withLogo keeps the PNG after the setting changes,
    // and undecodable holds bytes that are not an image.
    InvoicePrintModel withLogo(m_fixture->registry());
    settings->sellerLogo = QByteArray("ei kuva");
    InvoicePrintModel undecodable(m_fixture->registry());
    // Emptied again so the shared fixture has no logo in other tests.
    settings->sellerLogo = QByteArray("");

    QCOMPARE(describe(withLogo.value(QStringLiteral("seller/hasLogo"))), QStringLiteral("bool true"));
    QCOMPARE(withLogo.image(QStringLiteral("seller/logo")).size(), QSize(40, 40));
    // image() answers only seller/logo; other paths, the parent node among them, give a null
    // image.
    QVERIFY(withLogo.image(QStringLiteral("seller")).isNull());
    QVERIFY(withLogo.image(QStringLiteral("seller/logoHeight")).isNull());
    QVERIFY(withLogo.image(QStringLiteral("invoices/0/logo")).isNull());
    // Bytes that do not decode count as no logo.
    QCOMPARE(describe(undecodable.value(QStringLiteral("seller/hasLogo"))), QStringLiteral("bool false"));
    QVERIFY(undecodable.image(QStringLiteral("seller/logo")).isNull());
}

void tst_InvoicePrintModel::copyInvoiceAndClear()
{
    InvoicePrintModel copy(m_fixture->registry());
    // Copies are appended in call order, so index 0 of copy is the source's invoice 2 and index 1
    // its invoice 1, each with its rows and totals.
    copy.copyInvoice(m_model.get(), 1);
    copy.copyInvoice(m_model.get(), 0);
    QCOMPARE(copy.invoiceCount(), 2);
    QCOMPARE(describe(copy.value(QStringLiteral("invoices/0/number"))), QStringLiteral("int 2"));
    QCOMPARE(describe(copy.value(QStringLiteral("invoices/0/items/length"))), QStringLiteral("int 3"));
    QCOMPARE(describe(copy.value(QStringLiteral("invoices/1/items/length"))), QStringLiteral("int 2"));
    QCOMPARE(describe(copy.value(QStringLiteral("invoices/1/totalVatAmount"))), QStringLiteral("Decimal 81191/2"));
    // A copy, not the source's record.
    QVERIFY(copy.invoice(1) != m_model->invoice(0));

    // clear() empties the invoice list but keeps the seller's bank accounts; the next copy lands
    // at index 0 again.
    copy.clear();
    QCOMPARE(describe(copy.value(QStringLiteral("invoices/length"))), QStringLiteral("int 0"));
    QCOMPARE(describe(copy.value(QStringLiteral("seller/bankAccounts/length"))), QStringLiteral("int 1"));
    copy.copyInvoice(m_model.get(), 0);
    QCOMPARE(describe(copy.value(QStringLiteral("invoices/0/items/1/productName"))), QStringLiteral("text Kirja"));
}

void tst_InvoicePrintModel::noVisibleBankAccount()
{
    InvoiceFixture fixture;
    OPEN_FIXTURE(fixture);
    Invoice invoice = fixture.exampleInvoice(1);
    QVERIFY2(fixture.addInvoice(&invoice, InvoiceFixture::exampleItems(), &error), qPrintable(error));
    Registry *registry = fixture.registry();
    // Every account is hidden in the registry before the model is built.
    for (int i = 0; i < registry->bankAccountCount(); ++i)
        registry->bankAccount(i)->visible = false;

    InvoicePrintModel model(registry);
    QVERIFY2(model.run(), qPrintable(model.lastError()));
    QCOMPARE(describe(model.value(QStringLiteral("seller/bankAccounts/length"))), QStringLiteral("int 0"));
    // Without a visible account the barcodes are empty text, not invalid.
    QCOMPARE(describe(model.value(QStringLiteral("invoices/0/balanceBarcode"))), QStringLiteral("text "));
    QCOMPARE(describe(model.value(QStringLiteral("invoices/0/barcode5"))), QStringLiteral("text "));

    // The accounts were copied at construction; later changes in the
    // registry do not reach the model.
    registry->bankAccount(0)->visible = true;
    QCOMPARE(describe(model.value(QStringLiteral("seller/bankAccounts/length"))), QStringLiteral("int 0"));
}

QTEST_GUILESS_MAIN(tst_InvoicePrintModel)
#include "tst_invoiceprintmodel.moc"
