/*
 * Exercises XmlScriptEngine, which evaluates a script, runs its write() function against a print
 * model and writes an ISO-8859-15 XML document. The document may be preceded by a SOAP envelope,
 * and it may be validated against a schema afterwards. Most slots go through the private write()
 * helper, which uses a fresh engine with the envelope off and returns the file's bytes, or a null
 * array with the error. Envelope tests build their expectation from a template and swap each
 * checked time stamp for a placeholder. init() resets the shared TestPrintModel and the locale
 * before every slot, so a value one slot inserts never leaks into the next. The error texts
 * compared are the engine's own Finnish messages.
 */
#include "print/xmlscriptengine.h"
#include "print/xmlvalidatormessagehandler.h"
#include "support/testprintmodel.h"
#include "core/decimal.h"

#include <QtTest>

namespace {

// A file that cannot be opened reads as a null array, so comparing it with expected content fails
// instead of aborting.
QByteArray readFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

bool writeFile(const QString &fileName, const QByteArray &content)
{
    QFile file(fileName);
    // True only when every byte was written; WriteOnly truncates any existing file first.
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// The first error a non-validating reader finds, or an empty text for a
// well-formed document.
QString wellFormednessError(const QByteArray &document)
{
    QXmlStreamReader reader(document);
    // Namespace processing is off, so only plain XML well-formedness is checked and a prefix
    // without a declaration is not reported.
    reader.setNamespaceProcessing(false);
    while (!reader.atEnd())
        reader.readNext();
    return reader.hasError() ? reader.errorString() : QString();
}

// Every document the engine writes opens with this line. Because of the ISO-8859-15 encoding, the
// expectations in charactersOutsideTheEncoding are single bytes such as \xC4 for Ä.
const QByteArray declaration("<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?>\n");

// %NUMBER% appears twice, as the message id and as the reference's href; %PARTIES% is the spot
// where the From and To blocks go; %TIME% matches what withoutTimestamp leaves.
const QByteArray envelopeTemplate(
    "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
    " xmlns:xlink=\"http://www.w3.org/1999/xlink\""
    " xmlns:eb=\"http://www.oasis-open.org/committees/ebxml-msg/schema/msg-header-2_0.xsd\">\n"
    "<SOAP-ENV:Header>\n"
    "<eb:MessageHeader xmlns:eb=\"http://www.oasis-open.org/committees/ebxml-msg/schema/msg-header-2_0.xsd\""
    " SOAP-ENV:mustUnderstand=\"1\">\n"
    "%PARTIES%"
    "<eb:CPAId>yoursandmycpa</eb:CPAId>\n"
    "<eb:MessageData>\n"
    "<eb:MessageId>%NUMBER%</eb:MessageId>\n"
    "<eb:Timestamp>%TIME%</eb:Timestamp>\n"
    "</eb:MessageData>\n"
    "</eb:MessageHeader>\n"
    "</SOAP-ENV:Header>\n"
    "<SOAP-ENV:Body>\n"
    "<eb:Manifest eb:id=\"Manifest\" eb:version=\"2.0\">\n"
    "<eb:Reference eb:id=\"Finvoice\" xlink:href=\"%NUMBER%\">\n"
    "<eb:Schema eb:location=\"http://www.finvoice.info/finvoice.xsd\" eb:version=\"2.0\"/>\n"
    "</eb:Reference>\n"
    "</eb:Manifest>\n"
    "</SOAP-ENV:Body>\n"
    "</SOAP-ENV:Envelope>\n");

QByteArray envelope(const QByteArray &number, const QByteArray &parties = QByteArray())
{
    // replace() works in place, so the constant is copied first. Every occurrence is replaced, and
    // with no parties the envelope has no From or To blocks at all.
    return QByteArray(envelopeTemplate).replace("%PARTIES%", parties).replace("%NUMBER%", number);
}

// The envelope's time stamp as %TIME%, after checking that it is now.
QByteArray withoutTimestamp(QByteArray content)
{
    // Capture group 1 is the stamp text between the tags.
    const QRegularExpression timestamp(QStringLiteral("<eb:Timestamp>([^<]*)</eb:Timestamp>"));
    // Latin-1 maps each byte to one character and back, so the ISO-8859-15 bytes survive the round
    // trip through QString unchanged.
    QString text = QString::fromLatin1(content);
    QRegularExpressionMatchIterator matches = timestamp.globalMatch(text);
    while (matches.hasNext()) {
        // The stamp has no time zone, so it is read as local time. One that fails to parse or lies
        // more than 60 seconds from now turns the whole result into a marker text that no expected
        // envelope equals, so the comparison fails and shows it.
        const QDateTime time = QDateTime::fromString(matches.next().captured(1), QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
        if (!time.isValid() || qAbs(time.secsTo(QDateTime::currentDateTime())) > 60)
            return QByteArray("bad time stamp");
    }
    // Every stamp is replaced, so a file holding two envelopes compares against two envelope()
    // calls.
    text.replace(timestamp, QStringLiteral("<eb:Timestamp>%TIME%</eb:Timestamp>"));
    return text.toLatin1();
}

// Rows must be integers: a Row holding text breaks it.
const QByteArray testSchema(
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n"
    "  <xs:element name=\"Doc\">\n"
    "    <xs:complexType>\n"
    "      <xs:sequence>\n"
    "        <xs:element name=\"Row\" type=\"xs:integer\" maxOccurs=\"unbounded\"/>\n"
    "      </xs:sequence>\n"
    "    </xs:complexType>\n"
    "  </xs:element>\n"
    "</xs:schema>\n");

} // namespace

// Each slot builds its engines on the shared m_model and writes into m_folder; init() runs before
// every slot, so slots may insert values freely.
class tst_XmlScriptEngine : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void documentLayout();
    void envelopeBeforeEachDocument();
    void envelopeParties_data();
    void envelopeParties();
    void numbers_data();
    void numbers();
    void charactersOutsideTheEncoding();
    void endElement();
    void failedRunWritesNothing_data();
    void failedRunWritesNothing();
    void documentStaysWellFormed_data();
    void documentStaysWellFormed();
    void argumentRules();
    void callsOutsideARunAreIgnored();
    void fileErrors();
    void validation();
    void schemaReadOncePerPath();
    void validatorMessages_data();
    void validatorMessages();

private:
    // Evaluates source in a fresh engine and writes its document without
    // envelope to out.xml: the file's bytes, or a null array with the
    // engine's error in error.
    QByteArray write(const QByteArray &source, QString *error = nullptr);
    // Every file a slot creates lives inside the temporary folder.
    QString path(const QString &name) const { return m_folder.filePath(name); }

    // Its values map, keyed by path texts, is what the scripts read through get(); init() clears
    // it before each slot.
    TestPrintModel m_model;
    QTemporaryDir m_folder;
};

void tst_XmlScriptEngine::initTestCase()
{
    Decimal::registerMetaType();
    QLoggingCategory::setFilterRules(QStringLiteral("norvela.script.warning=false\nnorvela.script.debug=false"));
    // path() is used by every slot, so the folder must exist before any of them runs.
    QVERIFY(m_folder.isValid());
}

void tst_XmlScriptEngine::init()
{
    // A locale with grouping and a decimal point that the engine must not use.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Every slot starts from the single value invoice/number = 1042, which the envelope uses as
    // its message id.
    m_model.values.clear();
    m_model.values.insert(QStringLiteral("invoice/number"), 1042);
}

QByteArray tst_XmlScriptEngine::write(const QByteArray &source, QString *error)
{
    XmlScriptEngine engine;
    engine.setModel(&m_model);
    // With the envelope off, the output starts directly with the declaration, which is what the
    // comparisons assume.
    engine.setSoapEnvEnabled(false);
    const QString fileName = path(QStringLiteral("out.xml"));
    // Removed first, so bytes read back can only come from this run's write.
    QFile::remove(fileName);
    // When evaluate fails, write is not attempted, and its error is reported through lastError
    // just the same.
    if (!engine.evaluate(source) || !engine.write(fileName, false)) {
        if (error)
            *error = engine.lastError();
        return QByteArray();
    }
    return readFile(fileName);
}

void tst_XmlScriptEngine::documentLayout()
{
    QString error;
    const QByteArray document = write(
        "function write() {"
        "  processingInstruction('xml-stylesheet', 'type=\"text/xsl\" href=\"Finvoice.xsl\"');"
        "  startElement('Finvoice');"
        "  attribute('xmlns:xsi', 'http://www.w3.org/2001/XMLSchema-instance');"
        "  attribute('Version', 3.0);"
        "  comment('Rivit');"
        "  startElement('Row');"
        "  textElement('Name', 'A & B <C> \"D\"');"
        "  startElement('Empty'); characters(undefined); endElement('Empty');"
        "  startElement('Blank'); characters(''); endElement('Blank');"
        "  endElement('Row');"
        "  startElement('Open');"
        "  startElement('AlsoOpen');"
        "}",
        &error);
    QCOMPARE(error, QString());
    // Shows the layout rules: a number attribute 3.0 is written as 3; characters(undefined) leaves
    // Empty self-closed while characters('') forces a separate end tag; elements still open at the
    // end are closed, innermost first; each level is indented by four spaces.
    QCOMPARE(document, declaration
             + "<?xml-stylesheet type=\"text/xsl\" href=\"Finvoice.xsl\"?>\n"
               "<Finvoice xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" Version=\"3\">\n"
               "    <!--Rivit-->\n"
               "    <Row>\n"
               "        <Name>A &amp; B &lt;C&gt; &quot;D&quot;</Name>\n"
               "        <Empty/>\n"
               "        <Blank></Blank>\n"
               "    </Row>\n"
               "    <Open>\n"
               "        <AlsoOpen/>\n"
               "    </Open>\n"
               "</Finvoice>\n");
}

void tst_XmlScriptEngine::envelopeBeforeEachDocument()
{
    XmlScriptEngine engine;
    engine.setModel(&m_model);
    // The envelope is on by default.
    QVERIFY(engine.soapEnvEnabled());
    QVERIFY(engine.evaluate("function write() { textElement('Finvoice', get('invoice/number')); }"));
    const QString fileName = path(QStringLiteral("append.xml"));
    // The first write, with false, replaces this content; the second, with true, appends. Each
    // document gets its own envelope, and the second one shows the number changed between the
    // calls.
    QVERIFY(writeFile(fileName, "old content"));
    QVERIFY2(engine.write(fileName, false), qPrintable(engine.lastError()));
    m_model.values.insert(QStringLiteral("invoice/number"), 1043);
    QVERIFY2(engine.write(fileName, true), qPrintable(engine.lastError()));

    QCOMPARE(withoutTimestamp(readFile(fileName)),
             envelope("1042") + declaration + "<Finvoice>1042</Finvoice>\n"
             + envelope("1043") + declaration + "<Finvoice>1043</Finvoice>\n");
    // No schema path was set, so there are no validation warnings.
    QVERIFY(engine.warnings().isEmpty());
}

void tst_XmlScriptEngine::envelopeParties_data()
{
    QTest::addColumn<QString>("senderId");
    QTest::addColumn<QString>("senderIntermediator");
    QTest::addColumn<QVariant>("receiverId");
    QTest::addColumn<QString>("defaultReceiverId");
    QTest::addColumn<QString>("receiverIntermediator");
    QTest::addColumn<QByteArray>("parties");

    // Builds one eb:From or eb:To block with its PartyId and Role, in the engine's line layout.
    auto party = [](const char *element, const char *id, const char *role) {
        return QByteArray("<") + element + ">\n<eb:PartyId>" + id + "</eb:PartyId>\n<eb:Role>" + role
               + "</eb:Role>\n</" + element + ">\n";
    };
    // With nothing set, no party blocks appear at all, only the fixed envelope.
    QTest::newRow("none") << QString() << QString() << QVariant(QString()) << QString() << QString() << QByteArray();
    // The customer's receiver id wins over the default receiver id, which therefore is absent from
    // the expected From and To blocks.
    QTest::newRow("all") << "003712345671" << "HELSFIHH" << QVariant(QStringLiteral("FI7944052020036082"))
                         << "003799999999" << "NDEAFIHH"
                         << party("eb:From", "003712345671", "Sender") + party("eb:From", "HELSFIHH", "Intermediator")
                                + party("eb:To", "FI7944052020036082", "Receiver")
                                + party("eb:To", "NDEAFIHH", "Intermediator");
    // An empty customer receiver id falls back to the settings default; the next row shows that a
    // missing customer does too.
    QTest::newRow("default receiver") << QString() << QString() << QVariant(QString()) << "003799999999"
                                      << QString() << party("eb:To", "003799999999", "Receiver");
    QTest::newRow("no customer") << QString() << QString() << QVariant() << "003799999999" << QString()
                                 << party("eb:To", "003799999999", "Receiver");
    // The sender id's ampersand and angle brackets must be escaped as entities inside PartyId.
    QTest::newRow("escaped") << "A&B <x>" << QString() << QVariant(QString()) << QString() << QString()
                             << party("eb:From", "A&amp;B &lt;x&gt;", "Sender");
}

void tst_XmlScriptEngine::envelopeParties()
{
    QFETCH(QString, senderId);
    QFETCH(QString, senderIntermediator);
    QFETCH(QVariant, receiverId);
    QFETCH(QString, defaultReceiverId);
    QFETCH(QString, receiverIntermediator);
    QFETCH(QByteArray, parties);

    // Settings keys are undefined when unset; the customer's are empty texts.
    auto setOrUnset = [this](const char *key, const QString &value) {
        // An empty value means the key is left out, so the script sees undefined, as it does for
        // unset settings.
        if (!value.isEmpty())
            m_model.values.insert(QLatin1String(key), value);
    };
    setOrUnset("settings/senderId", senderId);
    setOrUnset("settings/intermediatorId", senderIntermediator);
    setOrUnset("settings/defaultReceiverId", defaultReceiverId);
    m_model.values.insert(QStringLiteral("invoice/customer/receiverId"), receiverId);
    // The customer intermediator follows the receiver id: both are invalid when there is no
    // customer, otherwise it is a text, possibly empty.
    m_model.values.insert(QStringLiteral("invoice/customer/intermediatorId"),
                          receiverId.isValid() ? QVariant(receiverIntermediator) : QVariant());

    XmlScriptEngine engine;
    engine.setModel(&m_model);
    QBuffer buffer;
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    // writeSoapEnv writes only the envelope to any open device, so a buffer is enough and no
    // document is needed.
    engine.writeSoapEnv(&buffer);
    QCOMPARE(withoutTimestamp(buffer.data()), envelope("1042", parties));
    // Besides matching the expected text, the envelope must parse on its own.
    QCOMPARE(wellFormednessError(buffer.data()), QString());
}

void tst_XmlScriptEngine::numbers_data()
{
    QTest::addColumn<QByteArray>("expression");
    QTest::addColumn<QString>("expected");

    // Decimal(123456750, 2) is 1234567,50. Output uses a decimal comma and no grouping even though
    // init() set the US locale.
    QTest::newRow("amount") << QByteArray("getCurrency('total')") << "1234567,50";
    QTest::newRow("negative amount") << QByteArray("getCurrency('credit')") << "-12,50";
    // setLocale('fi') plus the second argument turns on grouping with no-break spaces: 1 234
    // 567,50.
    QTest::newRow("amount grouped") << QByteArray("(setLocale('fi'), getCurrency('total', true))")
                                    << QString::fromUtf8("1\u00A0234\u00A0567,50");
    // 25,50 comes out as 25,5 and −1,5000 as −1,5, so getNumber drops trailing zeros.
    QTest::newRow("percentage") << QByteArray("getNumber('vat')") << "25,5";
    QTest::newRow("negative quantity") << QByteArray("getNumber('quantity')") << "-1,5";
    QTest::newRow("integer") << QByteArray("getNumber('number', 0, false)") << "1042";
    // formatCurrency takes cents: −1250 becomes −12,50.
    QTest::newRow("formatCurrency") << QByteArray("formatCurrency(-1250)") << "-12,50";
    QTest::newRow("formatNumber") << QByteArray("formatNumber(-123456, 4, 2)") << "-12,3456";
    QTest::newRow("Finnish locale") << QByteArray("(setLocale('fi'), getCurrency('credit'))") << "-12,50";
    // Only the C locale switches to a decimal point.
    QTest::newRow("C locale") << QByteArray("(setLocale('C'), getCurrency('credit'))") << "-12.50";
}

void tst_XmlScriptEngine::numbers()
{
    QFETCH(QByteArray, expression);
    QFETCH(QString, expected);
    // Inserted in every data row, because init() clears the values before each one.
    m_model.values.insert(QStringLiteral("total"), Decimal(123456750, 2).toVariant());
    m_model.values.insert(QStringLiteral("credit"), Decimal(-1250, 2).toVariant());
    m_model.values.insert(QStringLiteral("vat"), Decimal(2550, 2).toVariant());
    m_model.values.insert(QStringLiteral("quantity"), Decimal(-15000, 4).toVariant());
    m_model.values.insert(QStringLiteral("number"), 1042);

    QString error;
    const QByteArray document = write("function write() { textElement('N', " + expression + "); }", &error);
    QCOMPARE(error, QString());
    // toLatin1 keeps the no-break space of the grouped row as byte 0xA0, which is also the
    // no-break space in ISO-8859-15.
    QCOMPARE(document, declaration + "<N>" + expected.toLatin1() + "</N>\n");
}

void tst_XmlScriptEngine::charactersOutsideTheEncoding()
{
    // Each of these characters has a single byte in ISO-8859-15, so all are written as bytes, for
    // example € as 0xA4.
    m_model.values.insert(QStringLiteral("name"), QString::fromUtf8("Åke Öberg € Šž Œ Ÿ"));
    // These characters lack an ISO-8859-15 byte and become character references. The emoji is one
    // reference, not two surrogates. The control character \x01 becomes &#xFFFD;, while ó keeps
    // its byte 0xF3.
    m_model.values.insert(QStringLiteral("other"), QString::fromUtf8("Łódź ¤ ½ \U0001F600 \x01 x"));
    QString error;
    const QByteArray document = write(
        "function write() {"
        "  startElement('Ä');"
        "  attribute('nimi', get('other'));"
        "  textElement('Name', get('name'));"
        "  textElement('Other', get('other'));"
        "  comment(get('other'));"
        "  processingInstruction('pi', get('other'));"
        "  textElement('Lone', '\\ud800!');"
        "}",
        &error);
    QCOMPARE(error, QString());
    // The same text expected in the attribute, text, comment and processing instruction.
    const QByteArray other("&#x141;\xF3" "d&#x17A; &#xA4; &#xBD; &#x1F600; &#xFFFD; x");
    QCOMPARE(document, declaration
             + "<\xC4 nimi=\"" + other + "\">\n"
               "    <Name>\xC5ke \xD6" "berg \xA4 \xA6\xB8 \xBC \xBE</Name>\n"
               "    <Other>" + other + "</Other>\n"
               "    <!--" + other + "-->\n"
               "    <?pi " + other + "?>\n"
               "    <Lone>&#xFFFD;!</Lone>\n"
               "</\xC4>\n");

    // Names cannot hold references: a name the encoding lacks is refused.
    QVERIFY(write("function write() { startElement('Ł'); }", &error).isNull());
    QVERIFY2(error.contains(QString::fromUtf8("Virheellinen XML-nimi: Ł")), qPrintable(error));
}

void tst_XmlScriptEngine::endElement()
{
    QString error;
    // An endElement with nothing open is ignored, and so is one after textElement has already
    // closed A; neither is an error.
    QCOMPARE(write("function write() { endElement('Nothing'); textElement('A', 1); endElement('A'); }", &error),
             declaration + "<A>1</A>\n");
    QCOMPARE(error, QString());

    // A mismatched end tag throws a TypeError inside the script, so the whole run fails and
    // write() returns null.
    QVERIFY(write("function write() { startElement('Row'); startElement('Item'); endElement('Row'); }", &error)
                .isNull());
    QVERIFY2(error.startsWith(QLatin1String("TypeError: Mismatched tag: Row != Item")), qPrintable(error));

    // The mismatched name leaves the stack; the writer still closes it.
    QCOMPARE(write("function write() {"
                   "  startElement('Row'); startElement('Item');"
                   "  try { endElement('Row'); } catch (e) {}"
                   "  endElement('Row');"
                   "  textElement('After', 'x');"
                   "}",
                   &error),
             declaration + "<Row>\n    <Item/>\n    <After>x</After>\n</Row>\n");
}

void tst_XmlScriptEngine::failedRunWritesNothing_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QString>("error");

    // Each row fails at write time, after evaluate has succeeded. The expected error is only a
    // prefix of lastError.
    QTest::newRow("no write()") << QByteArray("function print() {}") << "function write does not exist";
    QTest::newRow("mismatched tag")
        << QByteArray("function write() { startElement('Invoice'); startElement('Item'); endElement('Row'); }")
        << "TypeError: Mismatched tag: Row != Item";
    QTest::newRow("too few arguments") << QByteArray("function write() { textElement('A'); }")
                                       << QString::fromUtf8("TypeError: vähintään 2 parametria");
    QTest::newRow("thrown") << QByteArray("function write() { startElement('A'); throw new Error('rikki'); }")
                            << "Error: rikki";
    QTest::newRow("no element") << QByteArray("function write() { comment('tyhjä'); }")
                                << QString::fromUtf8("XML-skripti ei kirjoittanut yhtään elementtiä");
}

void tst_XmlScriptEngine::failedRunWritesNothing()
{
    QFETCH(QByteArray, source);
    QFETCH(QString, error);

    XmlScriptEngine engine;
    engine.setModel(&m_model);
    QVERIFY(engine.soapEnvEnabled());
    // Evaluating succeeds for every row; the fault only shows when write() runs the script.
    QVERIFY(engine.evaluate(source));
    const QString fileName = path(QStringLiteral("failed.xml"));
    const QByteArray earlier = envelope("1041") + declaration + "<Finvoice>1041</Finvoice>\n";
    QVERIFY(writeFile(fileName, earlier));

    // Neither the envelope nor any part of the document is left behind.
    QVERIFY(!engine.write(fileName, true));
    QVERIFY2(engine.lastError().startsWith(error), qPrintable(engine.lastError()));
    QCOMPARE(readFile(fileName), earlier);
    // Nor does a failed new file empty an existing one of that name.
    QVERIFY(!engine.write(fileName, false));
    QCOMPARE(readFile(fileName), earlier);
    const QString fresh = path(QStringLiteral("fresh.xml"));
    // A failed write to a new name must not create the file.
    QVERIFY(!engine.write(fresh, false));
    QVERIFY(!QFileInfo::exists(fresh));
}

void tst_XmlScriptEngine::documentStaysWellFormed_data()
{
    QTest::addColumn<QByteArray>("calls");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QString>("error");

    // An empty error means the row must succeed and produce the given expected text.
    auto row = [](const char *name, const char *calls, const char *expected, const char *error = "") {
        QTest::newRow(name) << QByteArray(calls) << QByteArray(expected) << QString::fromUtf8(error);
    };
    // A run of dashes gets spaces inserted, so "--" never appears inside a comment and a trailing
    // "-" never meets the closing "-->".
    row("comment dashes", "comment('a--b---'); textElement('A', 1);", "<!--a- -b- - - -->\n<A>1</A>\n");
    row("comment end", "startElement('A'); comment('-'); comment('-->');", "<A>\n    <!--- -->\n    <!--- ->-->\n</A>\n");
    // Each "?>" in the data is split as "? >", so the instruction cannot end early.
    row("instruction end", "processingInstruction('pi', 'a ?> b?\?>'); textElement('A', 1);",
        "<?pi a ? > b?? >?>\n<A>1</A>\n");
    // The target "xml" is refused in any mix of cases, and a target containing a space is refused
    // too.
    row("instruction xml", "processingInstruction('XmL', 'version=\"1.0\"'); textElement('A', 1);", "",
        "Virheellinen käsittelyohjeen kohde: XmL");
    row("instruction target", "processingInstruction('a b', ''); textElement('A', 1);", "",
        "Virheellinen käsittelyohjeen kohde: a b");
    // A comment may come before the doctype; what matters is that the doctype comes before the
    // root element.
    row("doctype", "comment('c'); doctype('<!DOCTYPE A [<!ELEMENT A (#PCDATA)>]>'); textElement('A', 1);",
        "<!--c-->\n<!DOCTYPE A [<!ELEMENT A (#PCDATA)>]>\n<A>1</A>\n");
    row("doctype system", "doctype('<!DOCTYPE A SYSTEM \"a.dtd\">'); textElement('A', 1);",
        "<!DOCTYPE A SYSTEM \"a.dtd\">\n<A>1</A>\n");
    row("doctype not a declaration", "doctype('A SYSTEM \"a.dtd\"'); textElement('A', 1);", "",
        "Virheellinen dokumenttityypin määrittely: A SYSTEM \"a.dtd\"");
    // The text must be exactly one declaration; anything after its closing ">" is refused.
    row("doctype with more", "doctype('<!DOCTYPE A><B/>'); textElement('A', 1);", "",
        "Virheellinen dokumenttityypin määrittely");
    // Names the declaration's structure leaves to the writer to check.
    row("doctype name", "doctype('<!DOCTYPE @>'); textElement('A', 1);", "",
        "Virheellinen dokumenttityypin määrittely: <!DOCTYPE @>");
    row("doctype element name", "doctype('<!DOCTYPE A [<!ELEMENT A (B|@)>]>'); textElement('A', 1);", "",
        "Virheellinen dokumenttityypin määrittely");
    row("doctype attribute name", "doctype('<!DOCTYPE A [<!ATTLIST A @ CDATA #IMPLIED>]>'); textElement('A', 1);", "",
        "Virheellinen dokumenttityypin määrittely");
    row("doctype enumeration", "doctype('<!DOCTYPE A [<!ATTLIST A b (x|@) #IMPLIED>]>'); textElement('A', 1);", "",
        "Virheellinen dokumenttityypin määrittely");
    row("doctype notation enumeration",
        "doctype('<!DOCTYPE A [<!ATTLIST A b NOTATION (1x) #IMPLIED>]>'); textElement('A', 1);", "",
        "Virheellinen dokumenttityypin määrittely");
    row("doctype entity reference", "doctype('<!DOCTYPE A [<!ENTITY e \"&@;\">]>'); textElement('A', 1);", "",
        "Virheellinen dokumenttityypin määrittely");
    // Character and entity references are accepted in entity values, and name tokens in
    // enumerations may start with a digit or a dash.
    row("doctype names",
        "doctype('<!DOCTYPE A [<!ENTITY e \"&#64;&lt;\"><!ATTLIST A b (1x|-y) \"1x\">]>'); "
        "textElement('A', 1);",
        "<!DOCTYPE A [<!ENTITY e \"&#64;&lt;\"><!ATTLIST A b (1x|-y) \"1x\">]>\n<A>1</A>\n");
    row("doctype twice", "doctype('<!DOCTYPE A>'); doctype('<!DOCTYPE A>'); textElement('A', 1);", "",
        "Dokumenttityyppi on jo määritelty");
    row("doctype after root", "startElement('A'); doctype('<!DOCTYPE A>');", "",
        "Dokumenttityypin määrittely kuuluu ennen juurielementtiä");
    row("element name", "startElement('1A');", "", "Virheellinen XML-nimi: 1A");
    row("element name with space", "textElement('A B', 1);", "", "Virheellinen XML-nimi: A B");
    row("two colons", "startElement('a:b:c');", "", "Virheellinen XML-nimi: a:b:c");
    // Names a namespace-aware reader refuses, though the newest XML edition's
    // character classes alone would let them pass.
    row("local part starts with a digit", "startElement('a:1');", "", "Virheellinen XML-nimi: a:1");
    row("euro sign", "textElement('\\u20ac', 1);", "", "Virheellinen XML-nimi: \u20ac");
    // The xmlns prefix is only allowed for declarations, as the namespace declaration row shows.
    row("element in the xmlns prefix", "startElement('xmlns:x');", "", "Virheellinen XML-nimi: xmlns:x");
    row("namespace declaration", "startElement('a:A'); attribute('xmlns:a', 'urn:a'); endElement('a:A');",
        "<a:A xmlns:a=\"urn:a\"/>\n");
    row("attribute name", "startElement('A'); attribute('x=\"1\" y', 2);", "", "Virheellinen XML-nimi: x=\"1\" y");
    // A document has one root element, and text may not stand outside it.
    row("second root", "textElement('A', 1); textElement('B', 2);", "",
        "XML-dokumentissa voi olla vain yksi juurielementti");
    row("text outside root", "characters('x'); textElement('A', 1);", "",
        "Tekstiä ei voi kirjoittaa juurielementin ulkopuolelle");
    // Attributes are accepted only right after startElement, before any text or child element.
    row("attribute after content", "startElement('A'); characters('x'); attribute('b', 1);", "",
        "Attribuutti b ei ole heti avatun elementin alussa");
    row("attribute after child", "startElement('A'); textElement('B', 1); attribute('b', 1);", "",
        "Attribuutti b ei ole heti avatun elementin alussa");
    row("attribute twice", "startElement('A'); attribute('b', 1); attribute('b', 2);", "",
        "Attribuutti b on jo kirjoitettu");
    row("attribute at top", "attribute('b', 1); textElement('A', 1);", "",
        "Attribuutti b ei ole heti avatun elementin alussa");
    // Each newly opened element takes its own attributes, so the same name b is allowed once per
    // element.
    row("attributes of each element", "startElement('A'); attribute('b', 1); startElement('C'); attribute('b', 2);",
        "<A b=\"1\">\n    <C b=\"2\"/>\n</A>\n");
    // U+0001, U+000B and U+FFFE are not XML characters; each one becomes the reference &#xFFFD;.
    row("control characters", "textElement('A', 'a\\u0001\\u000bb\\ufffec');", "<A>a&#xFFFD;&#xFFFD;b&#xFFFD;c</A>\n");
}

void tst_XmlScriptEngine::documentStaysWellFormed()
{
    QFETCH(QByteArray, calls);
    QFETCH(QByteArray, expected);
    QFETCH(QString, error);

    QString lastError;
    const QByteArray document = write("function write() { " + calls + " }", &lastError);
    // Successful rows are also reparsed, so well-formedness is checked and not just byte equality.
    if (error.isEmpty()) {
        QCOMPARE(lastError, QString());
        QCOMPARE(document, declaration + expected);
        QCOMPARE(wellFormednessError(document), QString());
    } else {
        QVERIFY(document.isNull());
        // Document errors are thrown as TypeError, so the message starts with that prefix.
        QVERIFY2(lastError.startsWith(QLatin1String("TypeError: ") + error), qPrintable(lastError));
    }
}

void tst_XmlScriptEngine::argumentRules()
{
    QString error;
    // A number stands for its text; any other type makes the call do nothing.
    QCOMPARE(write("function write() {"
                   "  startElement('A');"
                   "  attribute('b', null); attribute(true, 'x'); attribute('c', {});"
                   "  textElement('T', undefined); textElement(undefined, 'x');"
                   "  startElement(null); endElement(false);"
                   "  characters(null); comment(undefined); processingInstruction('p', null); doctype(1 > 0);"
                   "  textElement('N', 1234567);"
                   "}",
                   &error),
             declaration + "<A>\n    <N>1.23457e+06</N>\n</A>\n");
    QVERIFY2(error.isEmpty(), qPrintable(error));

    // Wrong types are ignored, but too few arguments still throw.
    QVERIFY(write("function write() { startElement(); }", &error).isNull());
    QVERIFY2(error.startsWith(QString::fromUtf8("TypeError: vähintään 1 parametri")), qPrintable(error));
    QVERIFY(write("function write() { textElement('A', 1); processingInstruction('p'); }", &error).isNull());
    QVERIFY2(error.startsWith(QString::fromUtf8("TypeError: vähintään 2 parametria")), qPrintable(error));
}

void tst_XmlScriptEngine::callsOutsideARunAreIgnored()
{
    XmlScriptEngine engine;
    engine.setModel(&m_model);
    engine.setSoapEnvEnabled(false);
    // Top-level calls made during evaluate are outside a run, so Top and Early are never written.
    QVERIFY(engine.evaluate("startElement('Top'); textElement('Early', 1);"
                            "var later = function() { textElement('Late', 1); };"
                            "function write() { textElement('A', 1); }"));
    const QString fileName = path(QStringLiteral("outside.xml"));
    QVERIFY(engine.write(fileName, false));
    // Calls after write() has finished are ignored too, whether they come from a script or from
    // C++, where startElement returns false.
    QVERIFY(engine.evaluate("later(); startElement('B');"));
    QVERIFY(!engine.startElement(QStringLiteral("C")));
    QCOMPARE(readFile(fileName), declaration + "<A>1</A>\n");
}

void tst_XmlScriptEngine::fileErrors()
{
    XmlScriptEngine engine;
    engine.setModel(&m_model);
    // Writing before any script is evaluated fails without creating the file.
    QVERIFY(!engine.write(path(QStringLiteral("never.xml")), false));
    QCOMPARE(engine.lastError(), QString::fromUtf8("XML-skriptiä ei ole ladattu"));
    QVERIFY(!QFile::exists(path(QStringLiteral("never.xml"))));

    QVERIFY(engine.evaluate("function write() { textElement('A', 1); }"));
    // The missing directory makes opening the output fail.
    QVERIFY(!engine.write(path(QStringLiteral("missing/out.xml")), false));
    QVERIFY(!engine.lastError().isEmpty());

    // A schema that cannot be read fails the write after the document is out.
    engine.setXmlSchemaPath(path(QStringLiteral("missing.xsd")));
    const QString fileName = path(QStringLiteral("noschema.xml"));
    QVERIFY(!engine.write(fileName, false));
    QVERIFY(!engine.lastError().isEmpty());
    // The document is already complete on disk when the schema failure is reported.
    QVERIFY(readFile(fileName).endsWith("<A>1</A>\n"));
}

void tst_XmlScriptEngine::validation()
{
    const QString schemaFile = path(QStringLiteral("test.xsd"));
    QVERIFY(writeFile(schemaFile, testSchema));

    XmlScriptEngine engine;
    engine.setModel(&m_model);
    engine.setXmlSchemaPath(schemaFile);
    QCOMPARE(engine.xmlSchemaPath(), schemaFile);
    QVERIFY(engine.evaluate("function write() {"
                            "  startElement('Doc');"
                            "  textElement('Row', get('invoice/number'));"
                            "  textElement('Row', get('row'));"
                            "  endElement('Doc');"
                            "}"));
    const QString fileName = path(QStringLiteral("valid.xml"));
    // Row 7 is a valid integer, so this write gives no warnings.
    m_model.values.insert(QStringLiteral("row"), 7);
    QVERIFY2(engine.write(fileName, false), qPrintable(engine.lastError()));
    QCOMPARE(engine.warnings(), QStringList());

    // The envelope and the earlier invoice come before it in the file, but
    // the line counts the document alone: Row is its fourth line.
    m_model.values.insert(QStringLiteral("row"), QStringLiteral("seitsemän"));
    // An invalid document still makes write() succeed; the failure is reported only as a warning.
    QVERIFY2(engine.write(fileName, true), qPrintable(engine.lastError()));
    const QByteArray content = readFile(fileName);
    QVERIFY(content.endsWith("    <Row>seitsem\xE4n</Row>\n</Doc>\n"));
    QCOMPARE(content.count("<SOAP-ENV:Envelope"), 2);
    QCOMPARE(engine.warnings().size(), 1);
    const QString warning = engine.warnings().at(0);
    // Warning format: the file path, ", rivi", the line number, then the message. Markup is
    // stripped and a double dot is not left at the end.
    QVERIFY2(warning.startsWith(fileName + QStringLiteral(", rivi 4: ")), qPrintable(warning));
    QVERIFY2(warning.contains(QLatin1String("seitsem")), qPrintable(warning));
    QVERIFY2(!warning.contains(QLatin1Char('<')) && !warning.endsWith(QLatin1String("..")), qPrintable(warning));

    // Warnings gather until clear().
    QVERIFY(engine.write(fileName, false));
    // Row still holds the text, so a second warning is added to the first.
    QCOMPARE(engine.warnings().size(), 2);
    engine.clear();
    QCOMPARE(engine.warnings(), QStringList());
    m_model.values.insert(QStringLiteral("row"), 8);
    QVERIFY(engine.write(fileName, false));
    QCOMPARE(engine.warnings(), QStringList());
}

void tst_XmlScriptEngine::schemaReadOncePerPath()
{
    const QString schemaFile = path(QStringLiteral("once.xsd"));
    QVERIFY(writeFile(schemaFile, testSchema));
    XmlScriptEngine engine;
    engine.setModel(&m_model);
    engine.setSoapEnvEnabled(false);
    engine.setXmlSchemaPath(schemaFile);
    QVERIFY(engine.evaluate("function write() { startElement('Doc'); textElement('Row', 1); }"));
    const QString fileName = path(QStringLiteral("once.xml"));
    QVERIFY(engine.write(fileName, false));

    // Kept for the run even when the file goes; loaded again after clear()
    // or a new path.
    QVERIFY(QFile::remove(schemaFile));
    QVERIFY(engine.write(fileName, false));
    engine.clear();
    // clear() drops the loaded schema, and reloading from the missing file fails.
    QVERIFY(!engine.write(fileName, false));
    QVERIFY(writeFile(schemaFile, testSchema));
    QVERIFY(engine.write(fileName, false));
    QVERIFY(QFile::remove(schemaFile));
    engine.setXmlSchemaPath(schemaFile);
    // Setting the path again, even to the same path, forces a reload, which fails because the file
    // is gone.
    QVERIFY(!engine.write(fileName, false));
    // The script heap outlives clear().
    engine.setXmlSchemaPath(QString());
    QVERIFY(engine.write(fileName, false));
    // Doc, left open by the script, is closed at the end of the run.
    QCOMPARE(readFile(fileName), declaration + "<Doc>\n    <Row>1</Row>\n</Doc>\n");
}

void tst_XmlScriptEngine::validatorMessages_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("line");

    // Markup is reduced to its text, so spans and bold tags leave only their words.
    QTest::newRow("markup") << "<html xmlns='http://www.w3.org/1999/xhtml/'><body><p>Element <span class='XQuery-keyword'>"
                               "Row</span> is not <b>valid</b>.</p></body></html>"
                            << "/tmp/a.xml, rivi 14: Element Row is not valid.";
    // A message ending in two dots keeps just one.
    QTest::newRow("two dots") << "<html><body><p>Loppuu kahteen..</p></body></html>"
                              << "/tmp/a.xml, rivi 14: Loppuu kahteen.";
    // Text without markup passes through unchanged, including its "<".
    QTest::newRow("plain text") << "Ei merkintää: 5 % < 6" << QString::fromUtf8("/tmp/a.xml, rivi 14: Ei merkintää: 5 % < 6");
    // An identifier the user enters: where, in Finnish, before the rule.
    QTest::newRow("identifier") << "<html xmlns='http://www.w3.org/1999/xhtml/'><body><p>Content of element <span "
                                   "class='XQuery-keyword'>FromIdentifier</span> does not match its type definition: "
                                   "String content is shorter than minLength facet.</p></body></html>"
                                << QString::fromUtf8("/tmp/a.xml, rivi 14: Oma verkkolaskuosoite puuttuu tai on "
                                                     "virheellinen. Kirjoita se Laskujen vienti -ikkunan "
                                                     "Finvoice-asetusten kenttään Oma verkkolaskuosoite. (Tarkistus: "
                                                     "Content of element FromIdentifier does not match its type "
                                                     "definition: String content is shorter than minLength facet.)");
    // When several known names appear, the first one mentioned picks the instruction:
    // ToIntermediator, not FromIdentifier.
    QTest::newRow("first identifier named") << "Element ToIntermediator follows FromIdentifier."
                                            << QString::fromUtf8("/tmp/a.xml, rivi 14: Asiakkaan verkkolaskuvälittäjä "
                                                                 "puuttuu tai on virheellinen. Kirjoita se asiakkaan "
                                                                 "tietojen kenttään Verkkolaskuvälittäjä (Muokkaa > "
                                                                 "Asiakkaat). (Tarkistus: Element ToIntermediator "
                                                                 "follows FromIdentifier.)");
    // A name that merely contains a known one, such as XFromIdentifier, gets no instruction.
    QTest::newRow("only part of a name") << "Element XFromIdentifier is not valid."
                                         << "/tmp/a.xml, rivi 14: Element XFromIdentifier is not valid.";
}

void tst_XmlScriptEngine::validatorMessages()
{
    QFETCH(QString, description);
    QFETCH(QString, line);
    XmlValidatorMessageHandler handler;
    handler.message(QtWarningMsg, description, QUrl(), QSourceLocation(QUrl::fromLocalFile(QStringLiteral("/tmp/a.xml")), 14, 3));
    handler.message(QtFatalMsg, description, QUrl(), QSourceLocation(QUrl::fromLocalFile(QStringLiteral("/tmp/a.xml")), 14, 3));
    QCOMPARE(handler.messages(), QStringList({line, line}));
}

// No GUI is needed; a core application is enough for the engine and the validator.
QTEST_GUILESS_MAIN(tst_XmlScriptEngine)
#include "tst_xmlscriptengine.moc"
