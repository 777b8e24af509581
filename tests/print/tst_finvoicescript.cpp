/*
 * Runs the Finvoice script, loaded from the test's Qt resource, through XmlScriptEngine against a
 * TestPrintModel, and checks the XML it writes. init() resets the model before every test to one
 * complete, partly paid invoice. Each test then overrides, empties or removes a few keys, and
 * write() evaluates the script into a file in a temporary folder and reads the bytes back.
 * flatten() turns those bytes into "path=text" lines, and withPrefix() cuts out one branch, so
 * tests compare ordered slices instead of raw XML. Schema checks come from the engine's warnings
 * and, for whole documents, from an external xmllint run.
 */
#include "print/finvoiceschema.h"
#include "print/xmlscriptengine.h"
#include "support/testprintmodel.h"
#include "core/decimal.h"

#include <QtTest>

namespace {

// The integer counts hundredths: cents(850) is 8.50, which the script writes as "8,5", and
// cents(123450) is written "1234,50".
QVariant cents(long long value)
{
    return Decimal(value, 2).toVariant();
}

// The integer counts ten-thousandths: tenThousandths(25000) is 2.5 and tenThousandths(548667) is
// written "54,8667".
QVariant tenThousandths(long long value)
{
    return Decimal(value, 4).toVariant();
}

// A file that cannot be opened gives an empty array, which the tests see as an empty document.
QByteArray readFile(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The document as lines: "path=text" for each element without children
// and "path/@name=value" for each attribute, in document order.
QStringList flatten(const QByteArray &document)
{
    QXmlStreamReader reader(document);
    // With namespace processing off, prefixes stay in the qualified names and the xmlns
    // declaration is reported as an ordinary attribute. That is why the first flattened line is
    // "Finvoice/@xmlns:xsi=...".
    reader.setNamespaceProcessing(false);
    QStringList lines;
    QStringList path;
    QString text;
    bool leaf = false;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            // Attribute lines are emitted at the start tag, so they come before the element's own
            // "path=text" line.
            path.append(reader.qualifiedName().toString());
            for (const QXmlStreamAttribute &attribute : reader.attributes())
                lines.append(path.join(QLatin1Char('/')) + QStringLiteral("/@") + attribute.qualifiedName()
                             + QLatin1Char('=') + attribute.value());
            // Text is collected afresh for each element. Any text a parent holds between its
            // children is dropped with the next child's start.
            text.clear();
            // leaf stays true only if no child starts before this element ends. A child's end tag
            // sets it false, so a parent's end tag emits no line.
            leaf = true;
            break;
        case QXmlStreamReader::Characters:
            text += reader.text();
            break;
        case QXmlStreamReader::EndElement:
            if (leaf)
                lines.append(path.join(QLatin1Char('/')) + QLatin1Char('=') + text);
            path.removeLast();
            leaf = false;
            break;
        default:
            break;
        }
    }
    // A parse error is added as one more line, so comparisons fail with the reader's message
    // visible.
    if (reader.hasError())
        lines.append(QStringLiteral("ERROR ") + reader.errorString());
    return lines;
}

// Keeps, in order, the lines that begin with prefix and strips the prefix. A prefix ending in "="
// therefore leaves bare values.
QStringList withPrefix(const QStringList &lines, const QString &prefix)
{
    QStringList result;
    for (const QString &line : lines) {
        if (line.startsWith(prefix))
            result.append(line.mid(prefix.size()));
    }
    return result;
}

// Prefix that every flattened line carries, because the root element is Finvoice.
const QString root = QStringLiteral("Finvoice/");

} // namespace

// The compiled-in Finvoice script on a model that answers fixed key paths:
// which elements it writes, in which order and format, for each version.
class tst_FinvoiceScript : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void validatesAgainstItsSchema_data();
    void validatesAgainstItsSchema();
    void versionDifferences_data();
    void versionDifferences();
    void wholeInvoice();
    void alwaysElementsWithoutValue_data();
    void alwaysElementsWithoutValue();
    void receiverFallsBackToDefault();
    void invoiceTypes_data();
    void invoiceTypes();
    void paymentStatus_data();
    void paymentStatus();
    void rows_data();
    void rows();
    void noticeText();
    void delivery_data();
    void delivery();
    void encodedAsIso885915();
    void schemaFindingsAreWarnings();
    void findingsNameTheField_data();
    void findingsNameTheField();

private:
    // Runs the script on the model; the document's bytes.
    QByteArray write(const QString &schemaName = QString(), QStringList *warnings = nullptr);
    // The document as flattened lines. A failed write gives an empty list.
    QStringList document() { return flatten(write()); }
    // Inserts or overwrites one key in the model's value table.
    void set(const char *key, const QVariant &value) { m_model.values.insert(QLatin1String(key), value); }
    // Sets both the full version and its major part, which the script reads separately.
    void setVersion(const QString &version);

    // Reset in init() before each test, so overrides never leak from one test into the next.
    TestPrintModel m_model;
    // Script source, read once in initTestCase() and evaluated anew by each write().
    QByteArray m_script;
    // Every write() uses the same finvoice.xml here and overwrites the previous document.
    QTemporaryDir m_folder;
};

void tst_FinvoiceScript::initTestCase()
{
    // Registers the resource file that holds the scripts, so ":/scripts/finvoice.js" can be
    // opened.
    Q_INIT_RESOURCE(scripts);
    Decimal::registerMetaType();
    // Switches off both debug and warning output of the script category, keeping the log to test
    // results.
    QLoggingCategory::setFilterRules(QStringLiteral("norvela.script.debug=false\nnorvela.script.warning=false"));
    QFile script(QStringLiteral(":/scripts/finvoice.js"));
    QVERIFY(script.open(QIODevice::ReadOnly));
    m_script = script.readAll();
    QVERIFY(m_folder.isValid());
    // validatesAgainstItsSchema runs xmllint, so a missing executable fails the whole test case at
    // the start.
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty(), "xmllint: tools/test.sh installs it");
}

// A partly paid invoice of two bank accounts, a product row with discount
// and a text row.
void tst_FinvoiceScript::init()
{
    // A fixed default locale keeps results the same on every machine. Amounts still come out with
    // a decimal comma, such as "1234,50", so the script formats them itself.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    m_model.values.clear();
    // Version 3.0 is the default, which writes transmission details with SchemeID attributes.
    setVersion(QStringLiteral("3.0"));
    set("settings/senderId", QStringLiteral("003712345671"));
    set("settings/intermediatorId", QStringLiteral("HELSFIHH"));
    set("settings/defaultReceiverId", QStringLiteral("003799999999"));
    set("settings/epiPaymentInstructionId", QStringLiteral("PI-7"));
    set("settings/invoiceItemOptions", 0);
    set("seller/businessId", QStringLiteral("1234567-1"));
    set("seller/name", QStringLiteral("Norvela Testi Oy"));
    set("seller/vatNumber", QStringLiteral("FI12345671"));
    set("seller/streetName", QStringLiteral("Laskukatu 5"));
    set("seller/townName", QStringLiteral("Helsinki"));
    set("seller/postCode", QStringLiteral("00100"));
    set("seller/country", QStringLiteral("Suomi"));
    set("seller/phoneNumber", QStringLiteral("09 555 1234"));
    set("seller/webAddressShort", QStringLiteral("www.example.fi"));
    set("seller/bankAccounts/length", 2);
    set("seller/bankAccounts/0/ibanRaw", QStringLiteral("FI7944052020036082"));
    set("seller/bankAccounts/0/bic", QStringLiteral("HELSFIHH"));
    set("seller/bankAccounts/1/ibanRaw", QStringLiteral("FI2112345600000785"));
    set("seller/bankAccounts/1/bic", QStringLiteral("NDEAFIHH"));
    set("invoice/customer/number", 7);
    set("invoice/customer/name", QStringLiteral("Asiakas Oy"));
    set("invoice/customer/businessId", QStringLiteral("7654321-0"));
    set("invoice/customer/vatNumber", QStringLiteral("FI76543210"));
    set("invoice/customer/streetName", QStringLiteral("Tie 2"));
    set("invoice/customer/townName", QStringLiteral("Espoo"));
    set("invoice/customer/postCode", QStringLiteral("02100"));
    set("invoice/customer/country", QStringLiteral("Suomi"));
    set("invoice/customer/receiverId", QStringLiteral("003776543210"));
    set("invoice/customer/intermediatorId", QStringLiteral("NDEAFIHH"));
    set("invoice/customer/edi", QStringLiteral(""));
    // Every delivery and order attribute exists as an empty string. The "none" delivery row shows
    // that empty values produce no elements, and tests fill only the ones they need.
    for (const char *name : {"DeliveryPartyIdentifier", "DeliveryOrganisationName", "DeliveryStreetName",
                             "DeliveryTownName", "DeliveryPostCodeIdentifier", "CountryCode", "CountryName",
                             "DeliveryPostofficeBoxIdentifier", "DeliveryTermsText", "DeliveryTermsCode",
                             "OriginalInvoiceNumber", "OrderIdentifier", "OrderDate", "OrdererName",
                             "SalesPersonName", "AgreementIdentifier", "InvoiceFreeText", "InvoiceVatFreeText"}) {
        m_model.values.insert(QStringLiteral("invoice/attributes/") + QLatin1String(name), QStringLiteral(""));
    }
    set("invoice/number", 1042);
    set("invoice/type", 0);
    set("invoice/date", QDate(2024, 3, 5));
    set("invoice/dueDate", QDate(2024, 3, 19));
    set("invoice/hasDeliveryDate", false);
    set("invoice/deliveryDate", QDate());
    set("invoice/delivery", QStringLiteral(""));
    set("invoice/sellerRef", QStringLiteral(""));
    set("invoice/buyerRef", QStringLiteral("Tilaus 55"));
    set("invoice/paymentTerms", QStringLiteral("14 päivää netto"));
    set("invoice/interestOnArrears", cents(850));
    set("invoice/totalAmountVatExcluded", cents(123450));
    set("invoice/totalVatAmount", cents(29628));
    set("invoice/totalAmount", cents(153078));
    set("invoice/balance", cents(53078));
    set("invoice/vat/length", 1);
    set("invoice/vat/0/amountVatExcluded", cents(123450));
    set("invoice/vat/0/percent", cents(2400));
    set("invoice/vat/0/vatAmount", cents(29628));
    set("invoice/barcode", QStringLiteral("479440520200360820048831500000000868516259619897100612"));
    set("invoice/referenceNumberRaw", QStringLiteral("13"));
    set("invoice/referenceNumberSpy", QStringLiteral("00000000000000000013"));
    set("invoice/noticeText1", QStringLiteral(""));
    set("invoice/items/length", 2);
    set("invoice/items/0/productNumber", QStringLiteral("P-1"));
    set("invoice/items/0/productName", QStringLiteral("Työ"));
    set("invoice/items/0/text", QStringLiteral("Asennus"));
    set("invoice/items/0/quantity", tenThousandths(25000));
    set("invoice/items/0/unitCode", QStringLiteral("h"));
    set("invoice/items/0/amountVatExcluded", tenThousandths(548667));
    set("invoice/items/0/discountPercent", cents(1000));
    set("invoice/items/0/discountAmount", cents(13717));
    set("invoice/items/0/vatRate", cents(2400));
    set("invoice/items/0/totalAmountVatExcluded", cents(123450));
    set("invoice/items/0/totalAmount", cents(153078));
    set("invoice/items/1/productNumber", QStringLiteral(""));
    set("invoice/items/1/productName", QStringLiteral(""));
    set("invoice/items/1/text", QStringLiteral("Kiitos tilauksesta"));
    set("invoice/items/1/quantity", tenThousandths(0));
}

// The major part is the text before the first dot: "2.01" gives "2", "1.3" gives "1", and "" gives
// "".
void tst_FinvoiceScript::setVersion(const QString &version)
{
    set("xmlSchemaVersion", version);
    set("xmlSchemaVersion/major", version.section(QLatin1Char('.'), 0, 0));
}

QByteArray tst_FinvoiceScript::write(const QString &schemaName, QStringList *warnings)
{
    XmlScriptEngine engine;
    engine.setModel(&m_model);
    // With the SOAP envelope off, Finvoice is the root element, which root and flatten() rely on.
    engine.setSoapEnvEnabled(false);
    // A schema is set only when one is named. Only then can schema findings appear in warnings().
    if (!schemaName.isEmpty())
        engine.setXmlSchemaPath(FinvoiceSchema::resourcePath(schemaName));
    const QString fileName = m_folder.filePath(QStringLiteral("finvoice.xml"));
    // On failure the engine's error is logged and empty bytes are returned. Flattening them gives
    // no lines, so the comparison that follows fails.
    if (!engine.evaluate(m_script) || !engine.write(fileName, false)) {
        qWarning("%s", qPrintable(engine.lastError()));
        return QByteArray();
    }
    // Warnings are copied only after a successful write. On failure the caller's list stays as it
    // was.
    if (warnings)
        *warnings = engine.warnings();
    return readFile(fileName);
}

void tst_FinvoiceScript::validatesAgainstItsSchema_data()
{
    QTest::addColumn<QString>("version");
    QTest::newRow("1.3") << "1.3";
    QTest::newRow("2.01") << "2.01";
    QTest::newRow("3.0") << "3.0";
}

void tst_FinvoiceScript::validatesAgainstItsSchema()
{
    QFETCH(QString, version);
    // Besides the version, optional parts are filled in (delivery date, order date, free text,
    // notice text) so that more of the schema is exercised.
    setVersion(version);
    set("invoice/hasDeliveryDate", true);
    set("invoice/deliveryDate", QDate(2024, 3, 1));
    set("invoice/attributes/OrderDate", QStringLiteral("20240301"));
    set("invoice/attributes/InvoiceFreeText", QStringLiteral("Vapaa teksti"));
    set("invoice/noticeText1", QStringLiteral("Huomautus"));

    const QString schemaName = QStringLiteral("Finvoice") + version;
    QStringList warnings;
    const QByteArray document = write(schemaName, &warnings);
    QVERIFY(!document.isEmpty());
    // The engine's own validation must find nothing before xmllint checks the same file
    // independently.
    QCOMPARE(warnings, QStringList());

    const QString fileName = m_folder.filePath(QStringLiteral("finvoice.xml"));
    QProcess xmllint;
    // Validated against the .xsd file in the source tree, not the compiled-in resource that
    // write() used.
    xmllint.start(QStringLiteral("xmllint"),
                  {QStringLiteral("--noout"), QStringLiteral("--schema"),
                   QStringLiteral(NORVELA_SOURCE_DIR "/resources/xsd/") + schemaName + QStringLiteral(".xsd"), fileName});
    QVERIFY(xmllint.waitForFinished(60000));
    // xmllint exits with 0 only for a valid document; otherwise its stderr becomes the failure
    // message.
    QVERIFY2(xmllint.exitCode() == 0, xmllint.readAllStandardError().constData());
}

void tst_FinvoiceScript::versionDifferences_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("transmission");
    QTest::addColumn<bool>("version3");

    QTest::newRow("1.3") << "1.3" << false << false;
    // An empty version behaves like 1.3: no transmission details are written.
    QTest::newRow("none") << "" << false << false;
    QTest::newRow("2.01") << "2.01" << true << false;
    QTest::newRow("3.0") << "3.0" << true << true;
}

void tst_FinvoiceScript::versionDifferences()
{
    QFETCH(QString, version);
    QFETCH(bool, transmission);
    QFETCH(bool, version3);
    setVersion(version);

    const QStringList lines = document();
    // The first three lines are always the root attributes. Version echoes the model's value
    // exactly, even when it is empty.
    QCOMPARE(lines.mid(0, 3), QStringList({QStringLiteral("Finvoice/@xmlns:xsi=http://www.w3.org/2001/XMLSchema-instance"),
                                           QStringLiteral("Finvoice/@xsi:noNamespaceSchemaLocation=Finvoice.xsd"),
                                           QStringLiteral("Finvoice/@Version=") + version}));
    const QStringList details = withPrefix(lines, root + QStringLiteral("MessageTransmissionDetails/"));
    if (!transmission) {
        QCOMPARE(details, QStringList());
    } else {
        QStringList expected;
        // Only 3.0 puts a SchemeID attribute of 0037 before each party identifier. Its attribute
        // line precedes the value line, as flatten() orders them.
        if (version3)
            expected.append(QStringLiteral("MessageSenderDetails/FromIdentifier/@SchemeID=0037"));
        expected += QStringList{QStringLiteral("MessageSenderDetails/FromIdentifier=003712345671"),
                                QStringLiteral("MessageSenderDetails/FromIntermediator=HELSFIHH")};
        if (version3)
            expected.append(QStringLiteral("MessageReceiverDetails/ToIdentifier/@SchemeID=0037"));
        expected += QStringList{QStringLiteral("MessageReceiverDetails/ToIdentifier=003776543210"),
                                QStringLiteral("MessageReceiverDetails/ToIntermediator=NDEAFIHH"),
                                QStringLiteral("MessageDetails/MessageIdentifier=lasku1042")};
        QCOMPARE(details.mid(0, expected.size()), expected);
        // The timestamp comes right after the fixed lines. Its value changes on every run, so it
        // is parsed as local time and must be within 60 seconds of now.
        const QString stamp = details.value(expected.size());
        QVERIFY2(stamp.startsWith(QLatin1String("MessageDetails/MessageTimeStamp=")), qPrintable(stamp));
        const QDateTime time = QDateTime::fromString(stamp.section(QLatin1Char('='), 1), QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
        QVERIFY(qAbs(time.secsTo(QDateTime::currentDateTime())) < 60);
        // After the timestamp, 3.0 adds only the specification identifier, and 2.01 adds nothing.
        QCOMPARE(details.mid(expected.size() + 1),
                 version3 ? QStringList{QStringLiteral("MessageDetails/SpecificationIdentifier=EN16931")} : QStringList());
    }

    // Filtering on "Total" keeps both the amount lines and their currency attribute lines. 3.0
    // also writes a rows total ahead of the invoice totals.
    const QStringList amounts = withPrefix(lines, root + QStringLiteral("InvoiceDetails/")).filter(QStringLiteral("Total"));
    QStringList expected{QStringLiteral("InvoiceTotalVatExcludedAmount/@AmountCurrencyIdentifier=EUR"),
                         QStringLiteral("InvoiceTotalVatExcludedAmount=1234,50"),
                         QStringLiteral("InvoiceTotalVatAmount/@AmountCurrencyIdentifier=EUR"),
                         QStringLiteral("InvoiceTotalVatAmount=296,28"),
                         QStringLiteral("InvoiceTotalVatIncludedAmount/@AmountCurrencyIdentifier=EUR"),
                         QStringLiteral("InvoiceTotalVatIncludedAmount=1530,78")};
    if (version3) {
        // prepend() in reverse order, so the attribute line ends up first, as flatten() emits it.
        expected.prepend(QStringLiteral("RowsTotalVatExcludedAmount=1234,50"));
        expected.prepend(QStringLiteral("RowsTotalVatExcludedAmount/@AmountCurrencyIdentifier=EUR"));
    }
    QCOMPARE(amounts, expected);
}

void tst_FinvoiceScript::alwaysElementsWithoutValue_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("element");

    const QString transmission = root + QStringLiteral("MessageTransmissionDetails/");
    QTest::newRow("sender") << "settings/senderId"
                            << transmission + QStringLiteral("MessageSenderDetails/FromIdentifier");
    QTest::newRow("sender's intermediator")
        << "settings/intermediatorId" << transmission + QStringLiteral("MessageSenderDetails/FromIntermediator");
    QTest::newRow("receiver's intermediator")
        << "invoice/customer/intermediatorId"
        << transmission + QStringLiteral("MessageReceiverDetails/ToIntermediator");
    QTest::newRow("seller") << "seller/name" << root + QStringLiteral("SellerPartyDetails/SellerOrganisationName");
    QTest::newRow("buyer") << "invoice/customer/name"
                           << root + QStringLiteral("BuyerPartyDetails/BuyerOrganisationName");
    QTest::newRow("payment terms") << "invoice/paymentTerms"
                                   << root + QStringLiteral("InvoiceDetails/PaymentTermsDetails/PaymentTermsFreeText");
    QTest::newRow("interest") << "invoice/interestOnArrears"
                              << root + QStringLiteral("InvoiceDetails/PaymentTermsDetails/PaymentOverDueFineDetails/"
                                                       "PaymentOverDueFinePercent");
    QTest::newRow("barcode") << "invoice/barcode" << root + QStringLiteral("VirtualBankBarcode");
    QTest::newRow("text row") << "invoice/items/1/text" << root + QStringLiteral("InvoiceRow/RowFreeText");
    QTest::newRow("reference") << "invoice/referenceNumberRaw"
                               << root + QStringLiteral("EpiDetails/EpiIdentificationDetails/EpiReference");
    QTest::newRow("beneficiary") << "seller/name"
                                 << root + QStringLiteral("EpiDetails/EpiPartyDetails/EpiBeneficiaryPartyDetails/"
                                                          "EpiNameAddressDetails");
    QTest::newRow("account") << "seller/bankAccounts/0/ibanRaw"
                             << root + QStringLiteral("EpiDetails/EpiPartyDetails/EpiBeneficiaryPartyDetails/"
                                                      "EpiAccountID");
}

// An element written always is there, empty, when the model has no value
// for it at all (undefined in the script), as when the setting was never made.
void tst_FinvoiceScript::alwaysElementsWithoutValue()
{
    QFETCH(QString, key);
    QFETCH(QString, element);
    // 2.01 writes transmission details, so the sender and intermediator rows have an element to
    // look for.
    setVersion(QStringLiteral("2.01"));
    // Exactly one removal is required, so a misspelt key fails the test instead of passing against
    // an unchanged model.
    QVERIFY(m_model.values.remove(key) == 1);
    // The line "element=" comes only from an empty leaf, so this proves the element exists and is
    // empty.
    QVERIFY2(document().contains(element + QLatin1Char('=')), qPrintable(element));
}

// Every part in order, for one partly paid invoice.
void tst_FinvoiceScript::wholeInvoice()
{
    // 1.3 writes no transmission details, so the document starts with the seller.
    setVersion(QStringLiteral("1.3"));
    set("seller/edi", QStringLiteral("003712345671"));
    set("invoice/customer/edi", QStringLiteral("OVT-9"));
    set("invoice/sellerRef", QStringLiteral("Viite A"));
    set("invoice/attributes/OrderDate", QStringLiteral("20240301"));
    set("invoice/attributes/SalesPersonName", QStringLiteral("Myyjä"));

    const QStringList lines = document();
    // Worked values: cents(850) is written "8,5" and cents(2400) "24"; tenThousandths(25000)
    // becomes quantity "2,5". Both bank accounts appear under the seller, but EpiDetails uses only
    // the first. The instructed amount 530,78 is the balance, while the total is 1530,78. The item
    // with zero quantity gives only RowFreeText. Empty attributes are left out, and the edi values
    // become the two OrganisationUnitNumber elements.
    QCOMPARE(lines, QStringList({
        "Finvoice/@xmlns:xsi=http://www.w3.org/2001/XMLSchema-instance",
        "Finvoice/@xsi:noNamespaceSchemaLocation=Finvoice.xsd",
        "Finvoice/@Version=1.3",
        "Finvoice/SellerPartyDetails/SellerPartyIdentifier=1234567-1",
        "Finvoice/SellerPartyDetails/SellerOrganisationName=Norvela Testi Oy",
        "Finvoice/SellerPartyDetails/SellerOrganisationTaxCode=FI12345671",
        "Finvoice/SellerPartyDetails/SellerPostalAddressDetails/SellerStreetName=Laskukatu 5",
        "Finvoice/SellerPartyDetails/SellerPostalAddressDetails/SellerTownName=Helsinki",
        "Finvoice/SellerPartyDetails/SellerPostalAddressDetails/SellerPostCodeIdentifier=00100",
        "Finvoice/SellerPartyDetails/SellerPostalAddressDetails/CountryName=Suomi",
        "Finvoice/SellerOrganisationUnitNumber=003712345671",
        "Finvoice/SellerInformationDetails/SellerPhoneNumber=09 555 1234",
        "Finvoice/SellerInformationDetails/SellerWebaddressIdentifier=www.example.fi",
        "Finvoice/SellerInformationDetails/SellerAccountDetails/SellerAccountID/@IdentificationSchemeName=IBAN",
        "Finvoice/SellerInformationDetails/SellerAccountDetails/SellerAccountID=FI7944052020036082",
        "Finvoice/SellerInformationDetails/SellerAccountDetails/SellerBic/@IdentificationSchemeName=BIC",
        "Finvoice/SellerInformationDetails/SellerAccountDetails/SellerBic=HELSFIHH",
        "Finvoice/SellerInformationDetails/SellerAccountDetails/SellerAccountID/@IdentificationSchemeName=IBAN",
        "Finvoice/SellerInformationDetails/SellerAccountDetails/SellerAccountID=FI2112345600000785",
        "Finvoice/SellerInformationDetails/SellerAccountDetails/SellerBic/@IdentificationSchemeName=BIC",
        "Finvoice/SellerInformationDetails/SellerAccountDetails/SellerBic=NDEAFIHH",
        "Finvoice/BuyerPartyDetails/BuyerPartyIdentifier=7654321-0",
        "Finvoice/BuyerPartyDetails/BuyerOrganisationName=Asiakas Oy",
        "Finvoice/BuyerPartyDetails/BuyerOrganisationTaxCode=FI76543210",
        "Finvoice/BuyerPartyDetails/BuyerPostalAddressDetails/BuyerStreetName=Tie 2",
        "Finvoice/BuyerPartyDetails/BuyerPostalAddressDetails/BuyerTownName=Espoo",
        "Finvoice/BuyerPartyDetails/BuyerPostalAddressDetails/BuyerPostCodeIdentifier=02100",
        "Finvoice/BuyerPartyDetails/BuyerPostalAddressDetails/CountryName=Suomi",
        "Finvoice/BuyerOrganisationUnitNumber=OVT-9",
        "Finvoice/InvoiceDetails/InvoiceTypeCode=INV01",
        "Finvoice/InvoiceDetails/InvoiceTypeText=LASKU",
        "Finvoice/InvoiceDetails/OriginCode=Original",
        "Finvoice/InvoiceDetails/InvoiceNumber=1042",
        "Finvoice/InvoiceDetails/InvoiceDate/@Format=CCYYMMDD",
        "Finvoice/InvoiceDetails/InvoiceDate=20240305",
        "Finvoice/InvoiceDetails/SellerReferenceIdentifier=Viite A",
        "Finvoice/InvoiceDetails/SellersBuyerIdentifier=7",
        "Finvoice/InvoiceDetails/OrderDate/@Format=CCYYMMDD",
        "Finvoice/InvoiceDetails/OrderDate=20240301",
        "Finvoice/InvoiceDetails/SalesPersonName=Myyjä",
        "Finvoice/InvoiceDetails/BuyerReferenceIdentifier=Tilaus 55",
        "Finvoice/InvoiceDetails/InvoiceTotalVatExcludedAmount/@AmountCurrencyIdentifier=EUR",
        "Finvoice/InvoiceDetails/InvoiceTotalVatExcludedAmount=1234,50",
        "Finvoice/InvoiceDetails/InvoiceTotalVatAmount/@AmountCurrencyIdentifier=EUR",
        "Finvoice/InvoiceDetails/InvoiceTotalVatAmount=296,28",
        "Finvoice/InvoiceDetails/InvoiceTotalVatIncludedAmount/@AmountCurrencyIdentifier=EUR",
        "Finvoice/InvoiceDetails/InvoiceTotalVatIncludedAmount=1530,78",
        "Finvoice/InvoiceDetails/VatSpecificationDetails/VatBaseAmount/@AmountCurrencyIdentifier=EUR",
        "Finvoice/InvoiceDetails/VatSpecificationDetails/VatBaseAmount=1234,50",
        "Finvoice/InvoiceDetails/VatSpecificationDetails/VatRatePercent=24",
        "Finvoice/InvoiceDetails/VatSpecificationDetails/VatRateAmount/@AmountCurrencyIdentifier=EUR",
        "Finvoice/InvoiceDetails/VatSpecificationDetails/VatRateAmount=296,28",
        "Finvoice/InvoiceDetails/PaymentTermsDetails/PaymentTermsFreeText=14 päivää netto",
        "Finvoice/InvoiceDetails/PaymentTermsDetails/InvoiceDueDate/@Format=CCYYMMDD",
        "Finvoice/InvoiceDetails/PaymentTermsDetails/InvoiceDueDate=20240319",
        "Finvoice/InvoiceDetails/PaymentTermsDetails/PaymentOverDueFineDetails/PaymentOverDueFinePercent=8,5",
        "Finvoice/PaymentStatusDetails/PaymentStatusCode=PARTLYPAID",
        "Finvoice/VirtualBankBarcode=479440520200360820048831500000000868516259619897100612",
        "Finvoice/InvoiceRow/ArticleIdentifier=P-1",
        "Finvoice/InvoiceRow/ArticleName=Työ",
        "Finvoice/InvoiceRow/DeliveredQuantity/@QuantityUnitCode=h",
        "Finvoice/InvoiceRow/DeliveredQuantity=2,5",
        "Finvoice/InvoiceRow/InvoicedQuantity/@QuantityUnitCode=h",
        "Finvoice/InvoiceRow/InvoicedQuantity=2,5",
        "Finvoice/InvoiceRow/UnitPriceAmount/@AmountCurrencyIdentifier=EUR",
        "Finvoice/InvoiceRow/UnitPriceAmount=54,8667",
        "Finvoice/InvoiceRow/RowDiscountPercent=10",
        "Finvoice/InvoiceRow/RowDiscountAmount/@AmountCurrencyIdentifier=EUR",
        "Finvoice/InvoiceRow/RowDiscountAmount=137,17",
        "Finvoice/InvoiceRow/RowVatRatePercent=24",
        "Finvoice/InvoiceRow/RowVatExcludedAmount/@AmountCurrencyIdentifier=EUR",
        "Finvoice/InvoiceRow/RowVatExcludedAmount=1234,50",
        "Finvoice/InvoiceRow/RowAmount/@AmountCurrencyIdentifier=EUR",
        "Finvoice/InvoiceRow/RowAmount=1530,78",
        "Finvoice/InvoiceRow/RowFreeText=Kiitos tilauksesta",
        "Finvoice/EpiDetails/EpiIdentificationDetails/EpiDate/@Format=CCYYMMDD",
        "Finvoice/EpiDetails/EpiIdentificationDetails/EpiDate=20240305",
        "Finvoice/EpiDetails/EpiIdentificationDetails/EpiReference=13",
        "Finvoice/EpiDetails/EpiPartyDetails/EpiBfiPartyDetails/EpiBfiIdentifier/@IdentificationSchemeName=BIC",
        "Finvoice/EpiDetails/EpiPartyDetails/EpiBfiPartyDetails/EpiBfiIdentifier=HELSFIHH",
        "Finvoice/EpiDetails/EpiPartyDetails/EpiBeneficiaryPartyDetails/EpiNameAddressDetails=Norvela Testi Oy",
        "Finvoice/EpiDetails/EpiPartyDetails/EpiBeneficiaryPartyDetails/EpiAccountID/@IdentificationSchemeName=IBAN",
        "Finvoice/EpiDetails/EpiPartyDetails/EpiBeneficiaryPartyDetails/EpiAccountID=FI7944052020036082",
        "Finvoice/EpiDetails/EpiPaymentInstructionDetails/EpiPaymentInstructionId=PI-7",
        "Finvoice/EpiDetails/EpiPaymentInstructionDetails/EpiRemittanceInfoIdentifier/@IdentificationSchemeName=SPY",
        "Finvoice/EpiDetails/EpiPaymentInstructionDetails/EpiRemittanceInfoIdentifier=00000000000000000013",
        "Finvoice/EpiDetails/EpiPaymentInstructionDetails/EpiInstructedAmount/@AmountCurrencyIdentifier=EUR",
        "Finvoice/EpiDetails/EpiPaymentInstructionDetails/EpiInstructedAmount=530,78",
        "Finvoice/EpiDetails/EpiPaymentInstructionDetails/EpiCharge/@ChargeOption=SHA",
        "Finvoice/EpiDetails/EpiPaymentInstructionDetails/EpiCharge=SHA",
        "Finvoice/EpiDetails/EpiPaymentInstructionDetails/EpiDateOptionDate/@Format=CCYYMMDD",
        "Finvoice/EpiDetails/EpiPaymentInstructionDetails/EpiDateOptionDate=20240319",
    }));

    // The stylesheet instruction comes first.
    QVERIFY(write().contains("?>\n<?xml-stylesheet type=\"text/xsl\" href=\"Finvoice.xsl\"?>\n<Finvoice "));
}

void tst_FinvoiceScript::receiverFallsBackToDefault()
{
    set("invoice/customer/receiverId", QStringLiteral(""));
    // An empty receiverId falls back to settings/defaultReceiverId, while the intermediator still
    // comes from the customer.
    QCOMPARE(withPrefix(document(), root + QStringLiteral("MessageTransmissionDetails/MessageReceiverDetails/")),
             QStringList({QStringLiteral("ToIdentifier/@SchemeID=0037"), QStringLiteral("ToIdentifier=003799999999"),
                          QStringLiteral("ToIntermediator=NDEAFIHH")}));
}

void tst_FinvoiceScript::invoiceTypes_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("text");

    QTest::newRow("invoice") << 0 << "INV01" << "LASKU";
    QTest::newRow("interest") << 1 << "INV03" << "KORKOLASKU";
    QTest::newRow("credit note") << 2 << "INV02" << "HYVITYSLASKU";
    // Types 3 and 5 get the same code and text as a plain invoice.
    QTest::newRow("reminder") << 3 << "INV01" << "LASKU";
    QTest::newRow("delivery note") << 5 << "INV01" << "LASKU";
}

void tst_FinvoiceScript::invoiceTypes()
{
    QFETCH(int, type);
    QFETCH(QString, code);
    QFETCH(QString, text);
    set("invoice/type", type);
    const QStringList details = withPrefix(document(), root + QStringLiteral("InvoiceDetails/"));
    // The type code and type text must be the first two lines under InvoiceDetails.
    QCOMPARE(details.mid(0, 2), QStringList({QStringLiteral("InvoiceTypeCode=") + code,
                                             QStringLiteral("InvoiceTypeText=") + text}));
}

void tst_FinvoiceScript::paymentStatus_data()
{
    QTest::addColumn<int>("balance");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("instructed");

    // Balances are in cents. Zero gives PAID; a balance equal to the total of 153078 gives
    // NOTPAID; 1 and -1250 both give PARTLYPAID. The instructed amount is the balance itself, sign
    // included.
    QTest::newRow("paid") << 0 << "PAID" << "0,00";
    QTest::newRow("not paid") << 153078 << "NOTPAID" << "1530,78";
    QTest::newRow("partly paid") << 1 << "PARTLYPAID" << "0,01";
    QTest::newRow("overpaid") << -1250 << "PARTLYPAID" << "-12,50";
}

void tst_FinvoiceScript::paymentStatus()
{
    QFETCH(int, balance);
    QFETCH(QString, status);
    QFETCH(QString, instructed);
    set("invoice/balance", cents(balance));
    const QStringList lines = document();
    QCOMPARE(withPrefix(lines, root + QStringLiteral("PaymentStatusDetails/")),
             QStringList{QStringLiteral("PaymentStatusCode=") + status});
    QCOMPARE(withPrefix(lines, root + QStringLiteral("EpiDetails/EpiPaymentInstructionDetails/EpiInstructedAmount=")),
             QStringList{instructed});
}

void tst_FinvoiceScript::rows_data()
{
    QTest::addColumn<int>("options");
    QTest::addColumn<QString>("unitCode");
    QTest::addColumn<int>("discount");
    QTest::addColumn<QStringList>("row");

    // The unit price is copied from the model unchanged, and no option alters it.
    const QStringList amounts{"UnitPriceAmount/@AmountCurrencyIdentifier=EUR", "UnitPriceAmount=54,8667"};
    // The percent follows the discount column, 1250 giving "12,5", while the amount stays at the
    // model's 137,17; the script does not recompute it.
    const QStringList discount{"RowDiscountPercent=12,5", "RowDiscountAmount/@AmountCurrencyIdentifier=EUR",
                               "RowDiscountAmount=137,17"};
    const QStringList totals{"RowVatRatePercent=24", "RowVatExcludedAmount/@AmountCurrencyIdentifier=EUR",
                             "RowVatExcludedAmount=1234,50", "RowAmount/@AmountCurrencyIdentifier=EUR",
                             "RowAmount=1530,78"};
    const QStringList quantities{"DeliveredQuantity/@QuantityUnitCode=h", "DeliveredQuantity=2,5",
                                 "InvoicedQuantity/@QuantityUnitCode=h", "InvoicedQuantity=2,5"};

    QTest::newRow("product") << 0 << "h" << 1250
                             << QStringList{"ArticleIdentifier=P-1", "ArticleName=Työ"} + quantities + amounts
                                    + discount + totals;
    // Option 2 writes the item's text as ArticleName and drops the product number.
    QTest::newRow("text only") << 2 << "h" << 1250
                               << QStringList{"ArticleName=Asennus"} + quantities + amounts + discount + totals;
    // Option 3 keeps the product and adds the text as RowFreeText between the unit price and the
    // discount.
    QTest::newRow("product and text") << 3 << "h" << 1250
                                      << QStringList{"ArticleIdentifier=P-1", "ArticleName=Työ"} + quantities
                                             + amounts + QStringList{"RowFreeText=Asennus"} + discount + totals;
    // An empty unit code drops the QuantityUnitCode attributes, and a zero discount drops all
    // three discount lines.
    QTest::newRow("no discount, no unit") << 0 << "" << 0
                                          << QStringList{"ArticleIdentifier=P-1", "ArticleName=Työ",
                                                         "DeliveredQuantity=2,5", "InvoicedQuantity=2,5"}
                                                 + amounts + totals;
}

void tst_FinvoiceScript::rows()
{
    QFETCH(int, options);
    QFETCH(QString, unitCode);
    QFETCH(int, discount);
    QFETCH(QStringList, row);
    set("settings/invoiceItemOptions", options);
    set("invoice/items/0/unitCode", unitCode);
    set("invoice/items/0/discountPercent", cents(discount));
    // Options never change a row without quantity: only its text.
    QCOMPARE(withPrefix(document(), root + QStringLiteral("InvoiceRow/")),
             row + QStringList{QStringLiteral("RowFreeText=Kiitos tilauksesta")});
}

void tst_FinvoiceScript::noticeText()
{
    set("invoice/items/length", 0);
    set("invoice/noticeText1", QStringLiteral("Ensimmäinen\n\nKolmas"));
    const QByteArray written = write();
    // All the notice text goes into one InvoiceRow, with one RowFreeText per line, including an
    // empty element for the blank middle line.
    QCOMPARE(written.count("<InvoiceRow>"), 1);
    QCOMPARE(withPrefix(flatten(written), root + QStringLiteral("InvoiceRow/")),
             QStringList({QStringLiteral("RowFreeText=Ensimmäinen"), QStringLiteral("RowFreeText="),
                          QStringLiteral("RowFreeText=Kolmas")}));
}

void tst_FinvoiceScript::delivery_data()
{
    QTest::addColumn<QStringList>("attributes");
    QTest::addColumn<bool>("hasDeliveryDate");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("none") << QStringList() << false << "" << QStringList();
    // A post office box alone still brings in the DeliveryPostalAddressDetails branch.
    QTest::newRow("post office box") << QStringList{"DeliveryPostofficeBoxIdentifier=PL 12"} << false << ""
                                     << QStringList{"DeliveryPartyDetails/DeliveryPostalAddressDetails/"
                                                    "DeliveryPostofficeBoxIdentifier=PL 12"};
    // A name without any address gives no postal address branch.
    QTest::newRow("party without address")
        << QStringList{"DeliveryOrganisationName=Varasto Oy"} << false << ""
        << QStringList{"DeliveryPartyDetails/DeliveryOrganisationName=Varasto Oy"};
    // Full element order: party identifiers, then address, then DeliveryDetails with date, method
    // text and terms.
    QTest::newRow("everything")
        << QStringList{"DeliveryPartyIdentifier=1111111-1", "DeliveryOrganisationName=Varasto Oy",
                       "DeliveryStreetName=Varastotie 1", "DeliveryTownName=Vantaa",
                       "DeliveryPostCodeIdentifier=01510", "CountryCode=FI", "CountryName=Suomi",
                       "DeliveryPostofficeBoxIdentifier=PL 12", "DeliveryTermsText=Vapaasti varastossa",
                       "DeliveryTermsCode=EXW"}
        << true << "Nouto"
        << QStringList{"DeliveryPartyDetails/DeliveryPartyIdentifier=1111111-1",
                       "DeliveryPartyDetails/DeliveryOrganisationName=Varasto Oy",
                       "DeliveryPartyDetails/DeliveryPostalAddressDetails/DeliveryStreetName=Varastotie 1",
                       "DeliveryPartyDetails/DeliveryPostalAddressDetails/DeliveryTownName=Vantaa",
                       "DeliveryPartyDetails/DeliveryPostalAddressDetails/DeliveryPostCodeIdentifier=01510",
                       "DeliveryPartyDetails/DeliveryPostalAddressDetails/CountryCode=FI",
                       "DeliveryPartyDetails/DeliveryPostalAddressDetails/CountryName=Suomi",
                       "DeliveryPartyDetails/DeliveryPostalAddressDetails/DeliveryPostofficeBoxIdentifier=PL 12",
                       "DeliveryDetails/DeliveryDate/@Format=CCYYMMDD",
                       "DeliveryDetails/DeliveryDate=20240301",
                       "DeliveryDetails/DeliveryMethodText=Nouto",
                       "DeliveryDetails/DeliveryTermsText=Vapaasti varastossa",
                       "DeliveryDetails/DeliveryTermsCode=EXW"};
    QTest::newRow("method only") << QStringList() << false << "Posti"
                                 << QStringList{"DeliveryDetails/DeliveryMethodText=Posti"};
    QTest::newRow("date only") << QStringList() << true << ""
                               << QStringList{"DeliveryDetails/DeliveryDate/@Format=CCYYMMDD",
                                              "DeliveryDetails/DeliveryDate=20240301"};
}

void tst_FinvoiceScript::delivery()
{
    QFETCH(QStringList, attributes);
    QFETCH(bool, hasDeliveryDate);
    QFETCH(QString, method);
    QFETCH(QStringList, expected);
    // Each entry is split at its first "="; the text before it names the attribute key and the
    // rest is its value.
    for (const QString &attribute : attributes) {
        m_model.values.insert(QStringLiteral("invoice/attributes/") + attribute.section(QLatin1Char('='), 0, 0),
                              attribute.section(QLatin1Char('='), 1));
    }
    set("invoice/hasDeliveryDate", hasDeliveryDate);
    set("invoice/deliveryDate", hasDeliveryDate ? QDate(2024, 3, 1) : QDate());
    set("invoice/delivery", method);

    QStringList delivery;
    // Keeps both DeliveryPartyDetails and DeliveryDetails lines, because both begin with
    // "Delivery" right under the root.
    for (const QString &line : document()) {
        if (line.startsWith(root + QStringLiteral("Delivery")))
            delivery.append(line.mid(root.size()));
    }
    QCOMPARE(delivery, expected);
}

void tst_FinvoiceScript::encodedAsIso885915()
{
    set("invoice/customer/name", QString::fromUtf8("Åke Öberg €"));
    const QByteArray written = write();
    // The declared encoding must match the bytes that follow.
    QVERIFY(written.startsWith("<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?>\n"));
    // The literal is split after \xD6 because a hex escape would otherwise also consume the hex
    // digits "be" of "berg". The euro sign must become the single byte 0xA4 of ISO-8859-15.
    QVERIFY(written.contains("<BuyerOrganisationName>\xC5ke \xD6" "berg \xA4</BuyerOrganisationName>"));
    QVERIFY(written.contains("<PaymentTermsFreeText>14 p\xE4iv\xE4\xE4 netto</PaymentTermsFreeText>"));
}

void tst_FinvoiceScript::schemaFindingsAreWarnings()
{
    // The schema allows at most 20 characters.
    set("invoice/attributes/OriginalInvoiceNumber", QStringLiteral("123456789012345678901"));
    QStringList warnings;
    const QByteArray written = write(QStringLiteral("Finvoice3.0"), &warnings);
    // A schema finding does not stop writing: the document is still complete.
    QVERIFY(written.endsWith("</Finvoice>\n"));
    QCOMPARE(warnings.size(), 1);
    const int line = written.left(written.indexOf("<OriginalInvoiceNumber>")).count('\n') + 1;
    // Each warning begins with the file path and ", rivi N: ", where N is the line of the
    // offending element.
    const QString prefix = m_folder.filePath(QStringLiteral("finvoice.xml")) + QStringLiteral(", rivi %1: ").arg(line);
    QVERIFY2(warnings.at(0).startsWith(prefix), qPrintable(warnings.at(0)));
    QVERIFY2(warnings.at(0).contains(QLatin1String("OriginalInvoiceNumber")), qPrintable(warnings.at(0)));
}

void tst_FinvoiceScript::findingsNameTheField_data()
{
    QTest::addColumn<QStringList>("emptied");
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("guide");
    QTest::newRow("own e-invoice address") << QStringList{"settings/senderId"} << "FromIdentifier"
        << "Oma verkkolaskuosoite puuttuu tai on virheellinen. Kirjoita se Laskujen vienti -ikkunan "
           "Finvoice-asetusten kenttään Oma verkkolaskuosoite.";
    QTest::newRow("own intermediator") << QStringList{"settings/intermediatorId"} << "FromIntermediator"
        << "Välittäjän tunnus puuttuu tai on virheellinen. Kirjoita se Laskujen vienti -ikkunan "
           "Finvoice-asetusten kenttään Välittäjän tunnus.";
    QTest::newRow("customer's address, no default")
        << QStringList{"invoice/customer/receiverId", "settings/defaultReceiverId"} << "ToIdentifier"
        << "Asiakkaan verkkolaskuosoite puuttuu tai on virheellinen. Kirjoita se asiakkaan tietojen kenttään "
           "Verkkolaskuosoite (Muokkaa > Asiakkaat) tai Laskujen vienti -ikkunan kenttään Vastaanottajan "
           "oletusosoite.";
    QTest::newRow("customer's intermediator") << QStringList{"invoice/customer/intermediatorId"} << "ToIntermediator"
        << "Asiakkaan verkkolaskuvälittäjä puuttuu tai on virheellinen. Kirjoita se asiakkaan tietojen kenttään "
           "Verkkolaskuvälittäjä (Muokkaa > Asiakkaat).";
}

void tst_FinvoiceScript::findingsNameTheField()
{
    QFETCH(QStringList, emptied);
    QFETCH(QString, element);
    QFETCH(QString, guide);
    // The keys are set to empty strings, not removed, so the script writes empty values and the
    // schema flags them. In the address row both the customer's address and the default are
    // emptied, so the fallback is empty too.
    for (const QString &key : emptied)
        m_model.values.insert(key, QString());
    QStringList warnings;
    const QByteArray written = write(QStringLiteral("Finvoice3.0"), &warnings);
    // Locates the line of the element that was left empty, so the warning's line number can be
    // checked.
    const int line = written.left(written.indexOf("<" + element.toLatin1())).count('\n') + 1;
    const QString prefix = m_folder.filePath(QStringLiteral("finvoice.xml")) + QStringLiteral(", rivi %1: ").arg(line);
    // The Finnish guide first; the schema's own words, which name the
    // element, follow for whoever needs the rule.
    QCOMPARE(warnings.size(), 1);
    // The warning is the prefix, then the Finnish guide, then the schema's message inside "
    // (Tarkistus: ...)".
    QVERIFY2(warnings.at(0).startsWith(prefix + guide + QStringLiteral(" (Tarkistus: ")), qPrintable(warnings.at(0)));
    QVERIFY2(warnings.at(0).endsWith(QLatin1Char(')')), qPrintable(warnings.at(0)));
    // The element's name must appear in the part after the guide, which is the schema's message.
    QVERIFY2(warnings.at(0).mid(prefix.size() + guide.size()).contains(element), qPrintable(warnings.at(0)));
}

QTEST_GUILESS_MAIN(tst_FinvoiceScript)
#include "tst_finvoicescript.moc"
