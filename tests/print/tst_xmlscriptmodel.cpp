/*
 * Tests the model that Finvoice export scripts read. initTestCase builds a shared fixture with two
 * invoices, an InvoicePrintModel over both and an XmlScriptModel holding the second one. The key
 * tests query that model by slash-separated paths and compare each answer through describe. The
 * export tests instead open a fixture of their own for each backend and version row, run
 * finvoice.js through an XmlScriptEngine, and check the written file both by its text and by
 * running xmllint against the version's schema. Every row writes into one shared temporary folder
 * and overwrites the same file names.
 */
#include "print/finvoiceschema.h"
#include "print/invoiceprintmodel.h"
#include "print/xmlscriptengine.h"
#include "print/xmlscriptmodel.h"

#include "core/customer.h"
#include "core/decimal.h"
#include "core/invoice.h"
#include "core/invoiceitem.h"
#include "core/settings.h"
#include "db/registry.h"
#include "support/invoicefixture.h"
#include "tests/support/testenvironment.h"

#include <QtTest>

#include <memory>

namespace {

// Returns an empty array when the file cannot be opened, so a failed export shows up as a failed
// content check rather than an error here.
QByteArray readFile(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// False if the file cannot be opened or fewer bytes were written than the content holds.
bool writeFile(const QString &fileName, const QByteArray &content)
{
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// Turns a model value into one comparable string: an invalid QVariant gives "invalid", a Decimal
// gives "Decimal" and its toLongLong value, and anything else gives its type name, a space and its
// text. For example, int 2 becomes "int 2", and an empty QString becomes "QString " with the
// trailing space, as the data rows expect.
QString describe(const QVariant &value)
{
    if (!value.isValid())
        return QStringLiteral("invalid");
    if (value.userType() == qMetaTypeId<Decimal>())
        return QStringLiteral("Decimal %1").arg(value.value<Decimal>().toLongLong());
    return QString::fromLatin1(value.typeName()) + QLatin1Char(' ') + value.toString();
}

// Each Finvoice document of an exported file, without the envelopes.
QList<QByteArray> documents(const QByteArray &file)
{
    QList<QByteArray> result;
    // Each document begins at an XML declaration and ends where the next envelope begins, or at
    // the end of the file for the last one; a file without any declaration gives an empty list.
    int start = file.indexOf("<?xml ");
    while (start >= 0) {
        const int envelope = file.indexOf("<SOAP-ENV:Envelope", start);
        // A length of -1 makes mid take the rest of the array, so the last document keeps
        // everything up to the end of the file.
        result.append(file.mid(start, envelope < 0 ? -1 : envelope - start));
        // Searching from start + 1 skips the declaration just taken.
        start = file.indexOf("<?xml ", start + 1);
    }
    return result;
}

// One row per backend and Finvoice version.
void addBackendAndVersionRows(std::initializer_list<const char *> versions)
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("version");
    // The rows are the cross product of backend and version, so {"2.01", "3.0"} gives four rows
    // named "sqlite 2.01", "sqlite 3.0", "postgresql 2.01" and "postgresql 3.0".
    for (const char *backend : {"sqlite", "postgresql"}) {
        for (const char *version : versions)
            QTest::addRow("%s %s", backend, version) << QString::fromLatin1(backend) << QString::fromLatin1(version);
    }
}

// xmllint's exit code for the document against the published schema of
// the name, -1 when it did not run to its end; its findings in *findings.
int xmllint(const QString &schemaName, const QString &fileName, QString *findings)
{
    QProcess process;
    process.start(QStringLiteral("xmllint"),
                  {QStringLiteral("--noout"), QStringLiteral("--schema"),
                   QStringLiteral(NORVELA_SOURCE_DIR "/resources/xsd/") + schemaName + QStringLiteral(".xsd"),
                   fileName});
    // Waits at most sixty seconds. If xmllint cannot start, times out or crashes, the result is
    // -1, so callers that expect 0 or a positive code fail instead of hanging.
    const bool finished = process.waitForFinished(60000);
    *findings = QString::fromUtf8(process.readAllStandardError());
    return finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace

// Test class whose key tests share one fixture and one model across every slot, while the export
// tests build their own per data row.
class tst_XmlScriptModel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void keys_data();
    void keys();
    void versionKeys_data();
    void versionKeys();
    void customerIdentifiers_data();
    void customerIdentifiers();
    void withoutInvoice();

    void exportFile_data();
    void exportFile();
    void withoutFinvoiceSettings_data();
    void withoutFinvoiceSettings();

private:
    // Owns the shared database and registry; the two models below read through its registry, so it
    // must outlive them.
    std::unique_ptr<InvoiceFixture> m_fixture;
    // Search over both fixture invoices; the model copies from it by index.
    std::unique_ptr<InvoicePrintModel> m_search;
    // Holds only the invoice at index 1 (number 2), with schema version 2.01.
    std::unique_ptr<XmlScriptModel> m_model;
    // Receives export.xml and the part and settings-free files; each data row overwrites them.
    QTemporaryDir m_folder;
};

void tst_XmlScriptModel::initTestCase()
{
    // Makes the ":/scripts/finvoice.js" resource available to the export tests.
    Q_INIT_RESOURCE(scripts);
    Decimal::registerMetaType();
    QLoggingCategory::setFilterRules(QStringLiteral("norvela.*.debug=false"));
    // Fixes the default locale so that locale-dependent text does not vary with the machine
    // running the test.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The folder is created here once; the export tests only take file paths from it.
    QVERIFY(m_folder.isValid());

    m_fixture = std::make_unique<InvoiceFixture>();
    QString error;
    QVERIFY2(m_fixture->open(&error), qPrintable(error));
    Invoice first = m_fixture->exampleInvoice(1);
    QVERIFY2(m_fixture->addInvoice(&first, InvoiceFixture::exampleItems(), &error), qPrintable(error));
    Invoice second = m_fixture->exampleInvoice(2);
    QVERIFY2(m_fixture->addInvoice(&second, InvoiceFixture::exampleItems(), &error), qPrintable(error));
    m_search = std::make_unique<InvoicePrintModel>(m_fixture->registry());
    QVERIFY2(m_search->run(), qPrintable(m_search->lastError()));
    // Both invoices must be found, since the model below copies the one at index 1.
    QCOMPARE(m_search->invoiceCount(), 2);

    // The second invoice only, as an export puts it in.
    m_model = std::make_unique<XmlScriptModel>(m_fixture->registry());
    // Index 1 is the second invoice, which the keys rows expect as invoice number 2.
    m_model->copyInvoice(m_search.get(), 1);
    m_model->setXmlSchemaVersion(QStringLiteral("2.01"));
    // The export test opens databases of its own; the registry keeps its
    // records.
    m_fixture->closeDatabase();
}

void tst_XmlScriptModel::cleanupTestCase()
{
    // Destroys the models before the fixture whose registry they were built on.
    m_model.reset();
    m_search.reset();
    m_fixture.reset();
}

void tst_XmlScriptModel::keys_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    // The total below is the same example items' amount that appears as 4883,15 in the exported
    // document.
    QTest::newRow("invoice") << "invoice/number" << "int 2";
    QTest::newRow("invoice total") << "invoice/totalAmount" << "Decimal 488315";
    QTest::newRow("invoice rows") << "invoice/items/length" << "int 2";
    QTest::newRow("customer") << "invoice/customer/name" << "QString Asiakas Oy";
    // The customer has no receiver ID, so an empty string is returned rather than an invalid
    // value.
    QTest::newRow("receiver id") << "invoice/customer/receiverId" << "QString ";
    QTest::newRow("seller") << "seller/name" << "QString Norvela Testi Oy";
    QTest::newRow("seller account") << "seller/bankAccounts/0/ibanRaw" << "QString FI7944052020036082";
    QTest::newRow("settings") << "settings/invoiceItemOptions" << "int 0";
    // "invoices/N" is the InvoicePrintModel's list form; this model exposes a single invoice, so
    // both list and index paths are invalid.
    QTest::newRow("no invoice list") << "invoices/0/number" << "invalid";
    QTest::newRow("no invoice index") << "invoice/0/number" << "invalid";
    // Keys are matched case-sensitively.
    QTest::newRow("capital") << "Invoice/number" << "invalid";
    QTest::newRow("empty") << "" << "invalid";
    QTest::newRow("unknown") << "other" << "invalid";
}

void tst_XmlScriptModel::keys()
{
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QCOMPARE(describe(m_model->value(key)), expected);
    // The model is never given a title, and reading keys must not set one.
    QCOMPARE(m_model->title(), QString());
}

void tst_XmlScriptModel::versionKeys_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    QTest::newRow("2.01") << "2.01" << "xmlSchemaVersion" << "QString 2.01";
    QTest::newRow("2.01 major") << "2.01" << "xmlSchemaVersion/major" << "QString 2";
    // The minor part keeps its leading zero because it is returned as text, not as a number.
    QTest::newRow("2.01 minor") << "2.01" << "xmlSchemaVersion/minor" << "QString 01";
    QTest::newRow("2.01 patch") << "2.01" << "xmlSchemaVersion/patch" << "invalid";
    QTest::newRow("2.01 major/x") << "2.01" << "xmlSchemaVersion/major/x" << "invalid";
    QTest::newRow("3.0 major") << "3.0" << "xmlSchemaVersion/major" << "QString 3";
    // With three parts, minor is still the second one and the third is not reachable as minor.
    QTest::newRow("1.3.5 minor") << "1.3.5" << "xmlSchemaVersion/minor" << "QString 3";
    QTest::newRow("3 major") << "3" << "xmlSchemaVersion/major" << "QString 3";
    // A version without a dot has an empty minor rather than an invalid one, while an unknown
    // sub-key such as patch is invalid.
    QTest::newRow("3 minor") << "3" << "xmlSchemaVersion/minor" << "QString ";
    QTest::newRow("none") << "" << "xmlSchemaVersion" << "QString ";
    QTest::newRow("none major") << "" << "xmlSchemaVersion/major" << "QString ";
    QTest::newRow("none minor") << "" << "xmlSchemaVersion/minor" << "QString ";
}

void tst_XmlScriptModel::versionKeys()
{
    QFETCH(QString, version);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    // A fresh model per row, so the version set here does not leak into the shared model the other
    // tests read.
    XmlScriptModel model(m_fixture->registry());
    QCOMPARE(model.xmlSchemaVersion(), QString());
    // The "none" rows never call the setter and so test the default, which must match the empty
    // expected version.
    if (!version.isEmpty())
        model.setXmlSchemaVersion(version);
    QCOMPARE(model.xmlSchemaVersion(), version);
    QCOMPARE(describe(model.value(key)), expected);
}

void tst_XmlScriptModel::customerIdentifiers_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("businessId");
    QTest::addColumn<QString>("vatNumber");
    QTest::addColumn<bool>("hasVatNumber");

    QTest::newRow("business ID") << "1234567-1" << "1234567-1" << "FI12345671" << true;
    // A Finnish VAT number and a business ID map to each other in both directions, so the stored
    // value "FI12345671" still yields "1234567-1" as the business ID.
    QTest::newRow("Finnish VAT number") << "FI12345671" << "1234567-1" << "FI12345671" << true;
    // A six-digit old ID is padded with a leading zero in the VAT number, giving FI02345678.
    QTest::newRow("old business ID") << "234567-8" << "234567-8" << "FI02345678" << true;
    // A foreign VAT number has no business ID form, but it is still reported as a VAT number.
    QTest::newRow("foreign VAT number") << "SE556677889901" << "" << "SE556677889901" << true;
    // A stored value the model does not accept empties both identifiers and makes hasVatNumber
    // false.
    QTest::newRow("invalid") << "1234567-2" << "" << "" << false;
    QTest::newRow("empty") << "" << "" << "" << false;
}

void tst_XmlScriptModel::customerIdentifiers()
{
    QFETCH(QString, stored);
    QFETCH(QString, businessId);
    QFETCH(QString, vatNumber);
    QFETCH(bool, hasVatNumber);

    bool found = false;
    // Edits the registry's own customer record in place, which the shared model reads when asked
    // for customer keys.
    Customer *customer = m_fixture->registry()->customerById(m_fixture->customerId, found);
    QVERIFY(found);
    const QString original = customer->vatNumber;
    customer->vatNumber = stored;
    const QString readBusinessId = m_model->value(QStringLiteral("invoice/customer/businessId")).toString();
    const QString readVatNumber = m_model->value(QStringLiteral("invoice/customer/vatNumber")).toString();
    const QVariant readHasVatNumber = m_model->value(QStringLiteral("invoice/customer/hasVatNumber"));
    // The invoice model gives the stored field for both.
    const QString plainBusinessId = m_search->value(QStringLiteral("invoices/0/customer/businessId")).toString();
    // Restored before any comparison, because a failing QCOMPARE returns from the slot and would
    // otherwise leave the changed value for later tests.
    customer->vatNumber = original;

    QCOMPARE(readBusinessId, businessId);
    QCOMPARE(readVatNumber, vatNumber);
    QCOMPARE(readHasVatNumber, QVariant(hasVatNumber));
    // Only XmlScriptModel derives identifiers; the print model passes the stored text through
    // unchanged.
    QCOMPARE(plainBusinessId, stored);
}

void tst_XmlScriptModel::withoutInvoice()
{
    XmlScriptModel model(m_fixture->registry());
    QCOMPARE(describe(model.value(QStringLiteral("invoice/number"))), QStringLiteral("invalid"));
    // Seller data comes from the registry and is available before any invoice is copied.
    QCOMPARE(describe(model.value(QStringLiteral("seller/name"))), QStringLiteral("QString Norvela Testi Oy"));
    model.copyInvoice(m_search.get(), 0);
    QCOMPARE(describe(model.value(QStringLiteral("invoice/number"))), QStringLiteral("int 1"));
    // clear drops the copied invoice, so invoice keys are invalid again.
    model.clear();
    QCOMPARE(describe(model.value(QStringLiteral("invoice/number"))), QStringLiteral("invalid"));
}

void tst_XmlScriptModel::exportFile_data()
{
    addBackendAndVersionRows({"1.3", "2.01", "3.0"});
}

// The export of an invoice and a credit note into one file, as the export
// dialog writes it: envelope on, validated against the version's schema.
void tst_XmlScriptModel::exportFile()
{
    QFETCH(QString, backend);
    QFETCH(QString, version);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();

    // A separate fixture per row, so the settings and customer changes below never reach the
    // shared fixture.
    InvoiceFixture fixture(backend);
    QString error;
    QVERIFY2(fixture.open(&error), qPrintable(error));
    Settings *settings = fixture.registry()->settings();
    settings->setProperty(QStringLiteral("finvoice/senderId"), QStringLiteral("003712345671"));
    settings->setProperty(QStringLiteral("finvoice/intermediatorId"), QStringLiteral("HELSFIHH"));
    settings->setProperty(QStringLiteral("finvoice/defaultReceiverId"), QStringLiteral("003799999999"));
    // The Finvoice settings must be saved before export, because the envelope and the routing
    // elements are built from them.
    QVERIFY(fixture.saveSettings());
    bool found = false;
    Customer customer;
    // Edits a copy and saves it through the query layer, then refreshes so the registry serves the
    // saved customer when the invoices are read.
    fixture.registry()->customerById(fixture.customerId, found)->copy(&customer);
    customer.name = QString::fromUtf8("Åke Öberg €");
    // The customer's e2 property is the address that must appear as the envelope's receiver party.
    customer.setProperty(QStringLiteral("e2"), QStringLiteral("FI4819503000000010"));
    customer.setProperty(QStringLiteral("e1"), QStringLiteral("NDEAFIHH"));
    QVERIFY(fixture.query()->saveCustomer(&customer));
    QVERIFY2(fixture.refresh(&error), qPrintable(error));

    Invoice invoice = fixture.exampleInvoice(1);
    invoice.deliveryDate = QDate(2010, 5, 28);
    invoice.setProperty(QStringLiteral("t1"), QStringLiteral("Kiitos kaupoista"));
    QVERIFY2(fixture.addInvoice(&invoice, InvoiceFixture::exampleItems(), &error), qPrintable(error));
    Invoice credit = fixture.exampleInvoice(2);
    // A credit note with negative totals, which the document must carry as INV02 with the credit
    // text and the original invoice number.
    credit.type = 2;
    credit.totalAmount = -1250;
    credit.balance = -1250;
    credit.setProperty(QStringLiteral("attributes/OriginalInvoiceNumber"), QStringLiteral("1"));
    // This item appears in the document as quantity -1 and row amount -12,50.
    InvoiceItem returned = InvoiceFixture::item(QStringLiteral("K-7"), QStringLiteral("Kirja"), -10000, 125000, 0);
    QVERIFY2(fixture.addInvoice(&credit, {returned}, &error), qPrintable(error));

    InvoicePrintModel search(fixture.registry());
    QVERIFY2(search.run(), qPrintable(search.lastError()));
    QCOMPARE(search.invoiceCount(), 2);

    XmlScriptModel model(fixture.registry());
    model.setXmlSchemaVersion(version);
    XmlScriptEngine engine;
    QFile script(QStringLiteral(":/scripts/finvoice.js"));
    QVERIFY(script.open(QIODevice::ReadOnly));
    QVERIFY2(engine.evaluate(script.readAll()), qPrintable(engine.lastError()));
    const QString schemaName = QStringLiteral("Finvoice") + version;
    engine.setXmlSchemaPath(FinvoiceSchema::resourcePath(schemaName));
    const QString fileName = m_folder.filePath(QStringLiteral("export.xml"));
    for (int i = 0; i < search.invoiceCount(); ++i) {
        // The model is cleared before each copy, so no data from the previous invoice carries over
        // into the next document.
        model.clear();
        model.copyInvoice(&search, i);
        engine.setModel(&model);
        // The second argument is false only for the first invoice, and the file is checked below
        // for two envelopes, so the later write adds to the file instead of replacing it.
        QVERIFY2(engine.write(fileName, i > 0), qPrintable(engine.lastError()));
    }
    // Any warning the script emits while writing fails the test, even when the write itself
    // succeeded.
    QCOMPARE(engine.warnings(), QStringList());

    const QByteArray content = readFile(fileName);
    QVERIFY(content.startsWith("<SOAP-ENV:Envelope "));
    QCOMPARE(content.count("<SOAP-ENV:Envelope "), 2);
    // The receiver party is the customer's e2 property set above, not the company's default
    // receiver setting.
    QVERIFY(content.contains("<eb:To>\n<eb:PartyId>FI4819503000000010</eb:PartyId>\n<eb:Role>Receiver</eb:Role>\n</eb:To>"));
    const QList<QByteArray> parts = documents(content);
    // Each document is validated alone, because the envelopes around them are not part of the
    // Finvoice schema.
    QCOMPARE(parts.size(), 2);
    for (int i = 0; i < parts.size(); ++i) {
        const QString part = m_folder.filePath(QStringLiteral("part%1.xml").arg(i));
        QVERIFY(writeFile(part, parts.at(i)));
        QString findings;
        // Exit code 0 means the document is valid; -1 means xmllint did not run to its end.
        QVERIFY2(xmllint(schemaName, part, &findings) == 0, qPrintable(findings));
    }

    const QByteArray &first = parts.at(0);
    QVERIFY(first.contains("<BuyerOrganisationName>\xC5ke \xD6" "berg \xA4</BuyerOrganisationName>"));
    QVERIFY(first.contains("<BuyerPartyIdentifier>7654321-2</BuyerPartyIdentifier>"));
    QVERIFY(first.contains("<BuyerOrganisationTaxCode>FI76543212</BuyerOrganisationTaxCode>"));
    QVERIFY(first.contains("<InvoiceTypeCode>INV01</InvoiceTypeCode>"));
    QVERIFY(first.contains("<InvoiceDate Format=\"CCYYMMDD\">20100529</InvoiceDate>"));
    QVERIFY(first.contains("<InvoiceTotalVatIncludedAmount AmountCurrencyIdentifier=\"EUR\">4883,15</InvoiceTotalVatIncludedAmount>"));
    QVERIFY(first.contains("<RowFreeText>Kiitos kaupoista</RowFreeText>"));
    // Version 1.3 documents omit this element; 2.01 and 3.0 include it.
    QCOMPARE(first.contains("<MessageTransmissionDetails>"), version != QLatin1String("1.3"));
    // Only version 3.0 repeats the receiver address as a ToIdentifier with a scheme.
    QCOMPARE(first.contains("<ToIdentifier SchemeID=\"0037\">FI4819503000000010</ToIdentifier>"),
             version == QLatin1String("3.0"));

    const QByteArray &second = parts.at(1);
    QVERIFY(second.contains("<InvoiceTypeCode>INV02</InvoiceTypeCode>\n        <InvoiceTypeText>HYVITYSLASKU</InvoiceTypeText>"));
    QVERIFY(second.contains("<OriginalInvoiceNumber>1</OriginalInvoiceNumber>"));
    QVERIFY(second.contains("<InvoicedQuantity QuantityUnitCode=\"kpl\">-1</InvoicedQuantity>"));
    QVERIFY(second.contains("<RowAmount AmountCurrencyIdentifier=\"EUR\">-12,50</RowAmount>"));
    QVERIFY(second.contains("<EpiInstructedAmount AmountCurrencyIdentifier=\"EUR\">-12,50</EpiInstructedAmount>"));
    // The credit note's balance is nonzero, so it is still reported as not paid.
    QVERIFY(second.contains("<PaymentStatusCode>NOTPAID</PaymentStatusCode>"));
}

void tst_XmlScriptModel::withoutFinvoiceSettings_data()
{
    // Version 1.3 is left out, since it has no MessageTransmissionDetails and therefore no routing
    // identifiers to check.
    addBackendAndVersionRows({"2.01", "3.0"});
}

// A company that has not set its sender, intermediator or default receiver
// and a customer without an e-invoice address: the document still holds
// every element the schema requires, so the schema finds fault only with
// the length of the empty identifiers.
void tst_XmlScriptModel::withoutFinvoiceSettings()
{
    QFETCH(QString, backend);
    QFETCH(QString, version);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();

    InvoiceFixture fixture(backend);
    QString error;
    QVERIFY2(fixture.open(&error), qPrintable(error));
    Invoice invoice = fixture.exampleInvoice(1);
    QVERIFY2(fixture.addInvoice(&invoice, InvoiceFixture::exampleItems(), &error), qPrintable(error));
    InvoicePrintModel search(fixture.registry());
    QVERIFY2(search.run(), qPrintable(search.lastError()));
    QCOMPARE(search.invoiceCount(), 1);

    XmlScriptModel model(fixture.registry());
    model.setXmlSchemaVersion(version);
    model.copyInvoice(&search, 0);
    XmlScriptEngine engine;
    // Without the envelope, the file is a single document that xmllint can read directly, with no
    // splitting.
    engine.setSoapEnvEnabled(false);
    QFile script(QStringLiteral(":/scripts/finvoice.js"));
    QVERIFY(script.open(QIODevice::ReadOnly));
    QVERIFY2(engine.evaluate(script.readAll()), qPrintable(engine.lastError()));
    engine.setModel(&model);
    const QString fileName = m_folder.filePath(QStringLiteral("ilman-asetuksia.xml"));
    QVERIFY2(engine.write(fileName, false), qPrintable(engine.lastError()));

    const QByteArray content = readFile(fileName);
    for (const char *element : {"FromIdentifier", "FromIntermediator", "ToIdentifier", "ToIntermediator"}) {
        // An empty element may be self-closing or an empty pair, with or without the scheme
        // attribute; the pattern accepts all four forms.
        const QRegularExpression empty(QStringLiteral("<%1( SchemeID=\"0037\")?(/>|></%1>)").arg(QLatin1String(element)));
        QVERIFY2(empty.match(QString::fromLatin1(content)).hasMatch(), element);
    }

    const QString schemaName = QStringLiteral("Finvoice") + version;
    QString findings;
    const int exitCode = xmllint(schemaName, fileName, &findings);
    // A positive code shows that xmllint ran and rejected the document; the findings below must
    // then explain why.
    QVERIFY2(exitCode > 0, qPrintable(findings));

    // Each finding names an element and is either its length facet or the
    // type check that the facet failed; no element is missing or misplaced.
    static const QRegularExpression finding(QStringLiteral("Element '(\\w+)'(?:, attribute '\\w+')?: (.*)$"));
    QSet<QString> tooShort;
    QStringList typeFailures;
    for (const QString &line : findings.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // The closing summary line carries no element name and is skipped.
        if (line.endsWith(QLatin1String("fails to validate")))
            continue;
        const QRegularExpressionMatch match = finding.match(line);
        // Any line that does not name an element fails the test, so an error of another kind
        // cannot go unnoticed.
        QVERIFY2(match.hasMatch(), qPrintable(line));
        const QString message = match.captured(2);
        if (message.startsWith(QLatin1String("[facet 'minLength']")) || message.startsWith(QLatin1String("[facet 'length']")))
            tooShort.insert(match.captured(1));
        else if (message.contains(QLatin1String("is not a valid value of the")))
            typeFailures.append(match.captured(1));
        else
            QFAIL(qPrintable(line));
    }
    // A type failure is allowed only for an element that also failed its length facet.
    for (const QString &element : qAsConst(typeFailures))
        QVERIFY2(tooShort.contains(element), qPrintable(findings));
    // Exactly the four routing identifiers may be too short; nothing more and nothing less.
    QCOMPARE(tooShort, (QSet<QString>{QStringLiteral("FromIdentifier"), QStringLiteral("FromIntermediator"),
                                      QStringLiteral("ToIdentifier"), QStringLiteral("ToIntermediator")}));
}

// Runs the tests without a GUI application object; the moc include below is needed because the
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(tst_XmlScriptModel)
#include "tst_xmlscriptmodel.moc"
