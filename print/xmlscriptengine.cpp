/*
 * Builds an XML document from a script: the script's global write() calls doctype, startElement,
 * attribute and the other functions registered here, and each call is checked so that the output
 * stays well-formed and readable. The text collects in m_document through m_writer, which exists
 * only while write() runs. It is then converted to ISO-8859-15, where missing characters become
 * character references, and an optional SOAP envelope goes in front of it. The result is appended
 * to a file or replaced atomically, and then validated against an optional schema whose messages
 * accumulate as warnings. m_depth, m_elementStack, m_inStartTag, m_rootWritten and
 * m_doctypeWritten track structure within one write().
 */
#include "xmlscriptengine.h"

#include "printmodel.h"
#include "xmlvalidatormessagehandler.h"

#include "core/atomicfile.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QUrl>
#include <QXmlSchemaValidator>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

// write() puts this in front of the document by hand because the writer is never asked for a start
// document; the encoding it names is the one toIso885915() produces.
const char xmlDeclaration[] = "<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?>";
const char soapEnvelopeNamespace[] = "http://schemas.xmlsoap.org/soap/envelope/";
const char xlinkNamespace[] = "http://www.w3.org/1999/xlink";
const char ebxmlNamespace[] = "http://www.oasis-open.org/committees/ebxml-msg/schema/msg-header-2_0.xsd";
const char finvoiceSchemaLocation[] = "http://www.finvoice.info/finvoice.xsd";

const QChar replacementCharacter(0xFFFD);

bool isXmlChar(uint c)
{
    // The Char production of XML 1.0: tab, newline and carriage return are the only control
    // characters allowed, and U+FFFE and U+FFFF are excluded.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
           || (c >= 0x10000 && c <= 0x10FFFF);
}

// Characters that XML cannot carry at all (most control characters, lone
// surrogates) become U+FFFD, which the document then shows as a character
// reference, instead of vanishing as the stream writer would let them.
QString xmlText(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A properly paired surrogate is copied as one character; a high surrogate at the end of
        // the text or before a non-low one falls to the branch below.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            result += c;
            result += text.at(++i);
        } else if (c.isSurrogate() || !isXmlChar(c.unicode())) {
            result += replacementCharacter;
        } else {
            result += c;
        }
    }
    return result;
}

// The ISO-8859-15 byte of a character, or -1 when the encoding lacks it.
// It is ISO-8859-1 with eight characters replaced, the euro sign among them.
int iso885915Byte(uint c)
{
    switch (c) {
    case 0x20AC: return 0xA4;
    case 0x0160: return 0xA6;
    case 0x0161: return 0xA8;
    case 0x017D: return 0xB4;
    case 0x017E: return 0xB8;
    case 0x0152: return 0xBC;
    case 0x0153: return 0xBD;
    case 0x0178: return 0xBE;
    // These Latin-1 code points have lost their bytes to the replacements above, so they too must
    // be written as references.
    case 0xA4: case 0xA6: case 0xA8: case 0xB4: case 0xB8: case 0xBC: case 0xBD: case 0xBE:
        return -1;
    default:
        return c <= 0xFF ? int(c) : -1;
    }
}

bool isEncodable(const QString &text)
{
    for (const QChar c : text) {
        if (iso885915Byte(c.unicode()) < 0)
            return false;
    }
    return true;
}

// Serialised XML in ISO-8859-15. A character the encoding lacks can only
// stand in text, attribute values, comments and processing instructions
// here (names and doctypes are checked before they are written), so it
// becomes a character reference; in a comment that is read as it stands.
QByteArray toIso885915(const QString &xml)
{
    QByteArray bytes;
    bytes.reserve(xml.size());
    for (int i = 0; i < xml.size(); ++i) {
        uint c = xml.at(i).unicode();
        // A surrogate pair is joined first, so a character beyond U+FFFF becomes one reference,
        // such as "&#x1F600;", and not two invalid halves.
        if (QChar::isHighSurrogate(c) && i + 1 < xml.size() && xml.at(i + 1).isLowSurrogate())
            c = QChar::surrogateToUcs4(ushort(c), xml.at(++i).unicode());
        const int byte = iso885915Byte(c);
        if (byte >= 0)
            bytes += char(byte);
        else
            bytes += "&#x" + QByteArray::number(c, 16).toUpper() + ';';
    }
    return bytes;
}

bool isNameStartChar(uint c)
{
    // The NameStartChar ranges of XML 1.0, fifth edition.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || (c >= 0xC0 && c <= 0xD6)
           || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D)
           || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F)
           || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF)
           || (c >= 0xFDF0 && c <= 0xFFFD);
}

bool isNameChar(uint c)
{
    return isNameStartChar(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7
           || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// An XML name that a namespace-aware reader also accepts (at most one colon,
// inside the name) and that ISO-8859-15 can carry: a name cannot hold a
// character reference.
bool isXmlName(const QString &name)
{
    // The encodability check comes first because a reference cannot stand in a name, so a name
    // with U+2013 is refused outright.
    if (name.isEmpty() || !isNameStartChar(name.at(0).unicode()) || !isEncodable(name))
        return false;
    for (const QChar c : name) {
        if (!isNameChar(c.unicode()))
            return false;
    }
    const int colon = name.indexOf(QLatin1Char(':'));
    // Examples: ":a", "a:" and "a:b:c" are refused, while "eb:PartyId" passes.
    if (colon >= 0 && (colon == 0 || colon == name.size() - 1 || name.indexOf(QLatin1Char(':'), colon + 1) >= 0))
        return false;
    // The readers of the output (Qt's, libxml2) know fewer name characters
    // than the newest XML edition: each part must also be a name to Qt's
    // reader, so that what is written can always be read back. Names repeat
    // from invoice to invoice, so the accepted ones are remembered.
    static QSet<QString> accepted;
    if (accepted.contains(name))
        return true;
    const QStringList parts = name.split(QLatin1Char(':'));
    for (const QString &part : parts) {
        // Each part is parsed as an empty element, "<part/>", so Qt's own reader decides whether
        // it is a name.
        QXmlStreamReader reader(QLatin1Char('<') + part + QStringLiteral("/>"));
        reader.setNamespaceProcessing(false);
        while (!reader.atEnd())
            reader.readNext();
        if (reader.hasError())
            return false;
    }
    // The cache is capped at 4096 names; once full, new names are still checked, just not
    // remembered.
    if (accepted.size() < 4096)
        accepted.insert(name);
    return true;
}

// The prefix "xmlns" only declares namespaces; no element can carry it.
bool isReservedElementName(const QString &name)
{
    return name.startsWith(QLatin1String("xmlns:"));
}

bool isXmlWhitespace(const QString &text)
{
    for (const QChar c : text) {
        // Only the four XML whitespace characters count; a no-break space is text.
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            return false;
    }
    return true;
}

// A comment may hold neither "--" nor end with "-": a space goes between.
QString safeComment(const QString &text)
{
    QString result;
    result.reserve(text.size() + 1);
    for (const QChar c : xmlText(text)) {
        // Example: "a--b-" becomes "a- -b- ": a space goes before each hyphen that follows
        // another, and one goes after a final hyphen.
        if (c == QLatin1Char('-') && result.endsWith(QLatin1Char('-')))
            result += QLatin1Char(' ');
        result += c;
    }
    if (result.endsWith(QLatin1Char('-')))
        result += QLatin1Char(' ');
    return result;
}

// "?>" would end the processing instruction early: a space goes between.
QString safeProcessingInstructionData(const QString &data)
{
    QString result;
    result.reserve(data.size() + 1);
    for (const QChar c : xmlText(data)) {
        // Example: "a?>b" becomes "a? >b", so the writer's closing "?>" is the only one.
        if (c == QLatin1Char('>') && result.endsWith(QLatin1Char('?')))
            result += QLatin1Char(' ');
        result += c;
    }
    return result;
}

bool isDtdDelimiter(QChar c)
{
    // These characters end a word in hasXmlNames(); everything between them is checked as a name.
    switch (c.unicode()) {
    case ' ': case '\t': case '\n': case '\r':
    case '<': case '>': case '!': case '[': case ']': case '(': case ')':
    case '|': case ',': case '*': case '?': case '+': case '%': case ';':
    case '"': case '\'': case '#':
        return true;
    default:
        return false;
    }
}

// Qt's reader checks the structure of a document type declaration but takes
// any word in it for a name, where libxml2 and other readers refuse the whole
// document. So each name is checked here: the words outside literals (a word
// in an attribute's enumeration need only be a name token) and the entity
// references inside them. Comments and processing instructions have been
// refused before.
bool hasXmlNames(const QString &dtd)
{
    const int size = dtd.size();
    QString declaration;          // ELEMENT, ATTLIST, ... while inside one
    QString previousWord;
    bool nameTokenGroup = false;  // inside an attribute's enumeration
    const auto wordEnd = [&dtd, size](int from) {
        while (from < size && !isDtdDelimiter(dtd.at(from)))
            ++from;
        return from;
    };
    int i = 0;
    while (i < size) {
        const QChar c = dtd.at(i);
        // The word after "<!" (ELEMENT, ATTLIST, ENTITY, DOCTYPE...) becomes the current
        // declaration; it is a keyword, so it is not checked as a name.
        if (dtd.midRef(i).startsWith(QLatin1String("<!"))) {
            const int end = wordEnd(i + 2);
            declaration = dtd.mid(i + 2, end - i - 2);
            previousWord.clear();
            i = end;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // An unterminated literal runs to the end. Character references ("&#...") are skipped;
            // an entity reference must end with ';' inside the literal and be a name, so "&amp;"
            // passes but "&x" or "&1x;" fails the whole declaration.
            int end = dtd.indexOf(c, i + 1);
            if (end < 0)
                end = size;
            for (int reference = dtd.indexOf(QLatin1Char('&'), i + 1); reference >= 0 && reference < end;
                 reference = dtd.indexOf(QLatin1Char('&'), reference + 1)) {
                if (reference + 1 < end && dtd.at(reference + 1) == QLatin1Char('#'))
                    continue;
                const int semicolon = dtd.indexOf(QLatin1Char(';'), reference + 1);
                if (semicolon < 0 || semicolon > end || !isXmlName(dtd.mid(reference + 1, semicolon - reference - 1)))
                    return false;
            }
            i = end + 1;
        } else if (c == QLatin1Char('#')) {
            // #PCDATA, #IMPLIED and the like: keywords Qt's reader knows.
            i = wordEnd(i + 1);
        } else if (c == QLatin1Char('(')) {
            // In "<!ATTLIST a t (x|y) #IMPLIED>" the group holds name tokens, but after NOTATION
            // the group holds notation names, which must be real names.
            nameTokenGroup = declaration == QLatin1String("ATTLIST") && previousWord != QLatin1String("NOTATION");
            ++i;
        } else if (c == QLatin1Char(')')) {
            nameTokenGroup = false;
            ++i;
        } else if (c == QLatin1Char('>')) {
            declaration.clear();
            ++i;
        } else if (isDtdDelimiter(c)) {
            ++i;
        } else {
            const int end = wordEnd(i);
            previousWord = dtd.mid(i, end - i);
            // A name token is a name that may start with any name character.
            if (!isXmlName(nameTokenGroup ? QLatin1Char('a') + previousWord : previousWord))
                return false;
            i = end;
        }
    }
    return true;
}

// The text is one whole document type declaration and nothing else.
bool isDoctypeDeclaration(const QString &dtd)
{
    // Text that xmlText() would alter holds characters XML cannot carry, so it is refused before
    // parsing.
    if (!isEncodable(dtd) || xmlText(dtd) != dtd)
        return false;
    // The declaration is framed by a prolog and a root <x/>, so anything besides one DTD and that
    // root, such as a second element or a comment, ends the loop with false.
    QXmlStreamReader reader(QStringLiteral("<?xml version=\"1.0\"?>") + dtd + QStringLiteral("<x/>"));
    reader.setNamespaceProcessing(false);
    int declarations = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartDocument:
        case QXmlStreamReader::EndElement:
        case QXmlStreamReader::EndDocument:
        case QXmlStreamReader::Invalid:
            break;
        case QXmlStreamReader::DTD:
            ++declarations;
            break;
        case QXmlStreamReader::StartElement:
            if (reader.name() != QLatin1String("x"))
                return false;
            break;
        case QXmlStreamReader::Characters:
            if (!reader.isWhitespace())
                return false;
            break;
        default:
            return false;
        }
    }
    // Exactly one DTD is required; Qt's structural check is then followed by the name check that
    // other readers apply.
    return !reader.hasError() && declarations == 1 && hasXmlNames(dtd);
}

void writeParty(QXmlStreamWriter &writer, const char *element, const QString &partyId, const char *role)
{
    // An empty party id leaves out the whole party element.
    if (partyId.isEmpty())
        return;
    writer.writeStartElement(QLatin1String(element));
    writer.writeTextElement(QStringLiteral("eb:PartyId"), partyId);
    writer.writeTextElement(QStringLiteral("eb:Role"), QLatin1String(role));
    writer.writeEndElement();
}

} // namespace

XmlScriptEngine::XmlScriptEngine(QObject *parent)
    : PrintScriptEngineBase(parent)
{
    // Numbers in XML use no digit grouping and an ASCII hyphen as the minus sign.
    setDefaultGrouping(false);
    setAsciiMinusSign(true);
}

XmlScriptEngine::~XmlScriptEngine() = default;

bool XmlScriptEngine::soapEnvEnabled() const
{
    return m_soapEnvEnabled;
}

void XmlScriptEngine::setSoapEnvEnabled(bool enabled)
{
    m_soapEnvEnabled = enabled;
}

QString XmlScriptEngine::xmlSchemaPath() const
{
    return m_xmlSchemaPath;
}

void XmlScriptEngine::setXmlSchemaPath(const QString &path)
{
    m_xmlSchemaPath = path;
    // A new path makes the next write() load the schema again.
    m_schemaLoaded = false;
}

QStringList XmlScriptEngine::warnings() const
{
    return m_warnings;
}

void XmlScriptEngine::clear()
{
    m_warnings.clear();
    m_schemaLoaded = false;
}

QString XmlScriptEngine::xmlError() const
{
    return m_xmlError;
}

void XmlScriptEngine::initialize()
{
    PrintScriptEngineBase::initialize();
    if (!context())
        return;
    registerFunc("doctype", this, "envDoctype()");
    registerFunc("startElement", this, "envStartElement()");
    registerFunc("endElement", this, "envEndElement()");
    registerFunc("textElement", this, "envTextElement()");
    registerFunc("attribute", this, "envAttribute()");
    registerFunc("characters", this, "envCharacters()");
    registerFunc("comment", this, "envComment()");
    registerFunc("processingInstruction", this, "envProcessingInstruction()");
    // The decimal comma is set after the base setup; a script's setLocale() call replaces it.
    setDecimalPoint(QStringLiteral(","));
}

bool XmlScriptEngine::write(const QString &fileName, bool append)
{
    // A script must have been evaluated before its write() can be called.
    if (!isEvaluated()) {
        setError(tr("XML-skriptiä ei ole ladattu"));
        return false;
    }
    // The script runs before the file is touched: a failed script leaves no
    // empty file and an existing one as it was.

    // Envelope and document reach the file together, after the script has
    // succeeded: a failed invoice leaves no envelope without its document.
    QByteArray output;
    // The envelope goes into output first and is stored with the document only after the script
    // succeeds.
    if (m_soapEnvEnabled) {
        QBuffer buffer(&output);
        buffer.open(QIODevice::WriteOnly);
        writeSoapEnv(&buffer);
    }

    // Every per-document flag is reset, so state left by an earlier, failed write() cannot refuse
    // or permit calls in this one.
    m_elementStack.clear();
    clearError();
    m_document.clear();
    // While m_writer exists, isWriting() is true; the script functions only work during this call.
    m_writer = std::make_unique<QXmlStreamWriter>(&m_document);
    m_writer->setAutoFormatting(true);
    m_xmlError.clear();
    m_inStartTag = false;
    m_startTagAttributes.clear();
    m_depth = 0;
    m_rootWritten = false;
    m_doctypeWritten = false;

    const CallResult result = callGlobalFunction("write");
    // writeEndDocument() closes any elements the script left open, so the text is complete even
    // then.
    m_writer->writeEndDocument();
    m_writer.reset();
    const QString document = QLatin1String(xmlDeclaration) + m_document;
    m_document.clear();

    // For Failed, the error has already been set by the call; Missing needs its own message.
    if (result == CallResult::Missing) {
        setError(QStringLiteral("function write does not exist"));
        return false;
    }
    if (result == CallResult::Failed)
        return false;
    // Without a root element the output would not be a document, so nothing is written.
    if (!m_rootWritten) {
        setError(tr("XML-skripti ei kirjoittanut yhtään elementtiä"));
        return false;
    }

    // Only the document bytes are validated, never the envelope in front of them.
    const QByteArray documentBytes = toIso885915(document);
    output += documentBytes;
    if (!writeOutput(fileName, output, append))
        return false;

    if (m_xmlSchemaPath.isEmpty())
        return true;
    // The schema is loaded once per path, until setXmlSchemaPath() or clear() resets the flag.
    if (!m_schemaLoaded) {
        QFile schemaFile(m_xmlSchemaPath);
        if (!schemaFile.open(QIODevice::ReadOnly)) {
            setError(schemaFile.errorString());
            return false;
        }
        m_schema.load(&schemaFile);
        m_schemaLoaded = true;
    }
    // Validation runs after the file is written; its findings become warnings and write() still
    // returns true.
    validate(documentBytes, fileName);
    return true;
}

bool XmlScriptEngine::writeOutput(const QString &fileName, const QByteArray &output, bool append)
{
    if (append) {
        QFile file(fileName);
        // Unbuffered: a write that fails part-way leaves nothing behind in a
        // buffer that would stop the cut below, or reach the file later.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
            setError(file.errorString());
            return false;
        }
        // What a failed write added is cut off again.
        const qint64 size = file.size();
        if (file.write(output) != output.size() || !file.flush()) {
            setError(file.errorString());
            file.resize(size);
            return false;
        }
        return true;
    }
    // A new file appears only when whole; a full disk leaves no cut one.
    AtomicFile file(fileName);
    if (file.open()) {
        // A failed write leaves its error on the device, which commit() reports.
        file.device()->write(output);
        if (file.commit())
            return true;
    }
    setError(file.errorString());
    return false;
}

void XmlScriptEngine::validate(const QByteArray &document, const QString &fileName)
{
    XmlValidatorMessageHandler handler;
    QXmlSchemaValidator validator(m_schema);
    validator.setMessageHandler(&handler);
    validator.validate(document, QUrl::fromLocalFile(fileName));
    // Warnings add up across writes until clear() empties them.
    m_warnings += handler.messages();
}

QString XmlScriptEngine::modelText(const QString &key)
{
    PrintModel *printModel = model();
    if (!printModel)
        return QString();
    const QVariant value = printModel->value(key);
    // An absent value gives empty text, so writeParty() leaves that party out.
    return value.isValid() ? xmlText(value.toString()) : QString();
}

void XmlScriptEngine::writeSoapEnv(QIODevice *device)
{
    QString envelope;
    QXmlStreamWriter writer(&envelope);
    writer.writeStartElement(QStringLiteral("SOAP-ENV:Envelope"));
    writer.writeAttribute(QStringLiteral("xmlns:SOAP-ENV"), QLatin1String(soapEnvelopeNamespace));
    writer.writeAttribute(QStringLiteral("xmlns:xlink"), QLatin1String(xlinkNamespace));
    writer.writeAttribute(QStringLiteral("xmlns:eb"), QLatin1String(ebxmlNamespace));
    writer.setAutoFormatting(true);
    // Indent 0 keeps each element on its own line without leading spaces.
    writer.setAutoFormattingIndent(0);

    writer.writeStartElement(QStringLiteral("SOAP-ENV:Header"));
    writer.writeStartElement(QStringLiteral("eb:MessageHeader"));
    writer.writeAttribute(QStringLiteral("xmlns:eb"), QLatin1String(ebxmlNamespace));
    writer.writeAttribute(QStringLiteral("SOAP-ENV:mustUnderstand"), QStringLiteral("1"));
    writeParty(writer, "eb:From", modelText(QStringLiteral("settings/senderId")), "Sender");
    writeParty(writer, "eb:From", modelText(QStringLiteral("settings/intermediatorId")), "Intermediator");
    QString receiverId = modelText(QStringLiteral("invoice/customer/receiverId"));
    if (receiverId.isEmpty())
        receiverId = modelText(QStringLiteral("settings/defaultReceiverId"));
    writeParty(writer, "eb:To", receiverId, "Receiver");
    writeParty(writer, "eb:To", modelText(QStringLiteral("invoice/customer/intermediatorId")), "Intermediator");
    writer.writeTextElement(QStringLiteral("eb:CPAId"), QStringLiteral("yoursandmycpa"));
    // The invoice number serves as both the message id and the reference link to the document.
    const QString messageId = modelText(QStringLiteral("invoice/number"));
    writer.writeStartElement(QStringLiteral("eb:MessageData"));
    writer.writeTextElement(QStringLiteral("eb:MessageId"), messageId);
    writer.writeTextElement(QStringLiteral("eb:Timestamp"),
                            QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")));
    writer.writeEndElement(); // eb:MessageData
    writer.writeEndElement(); // eb:MessageHeader
    writer.writeEndElement(); // SOAP-ENV:Header

    writer.writeStartElement(QStringLiteral("SOAP-ENV:Body"));
    writer.writeStartElement(QStringLiteral("eb:Manifest"));
    writer.writeAttribute(QStringLiteral("eb:id"), QStringLiteral("Manifest"));
    writer.writeAttribute(QStringLiteral("eb:version"), QStringLiteral("2.0"));
    writer.writeStartElement(QStringLiteral("eb:Reference"));
    writer.writeAttribute(QStringLiteral("eb:id"), QStringLiteral("Finvoice"));
    writer.writeAttribute(QStringLiteral("xlink:href"), messageId);
    writer.writeEmptyElement(QStringLiteral("eb:Schema"));
    writer.writeAttribute(QStringLiteral("eb:location"), QLatin1String(finvoiceSchemaLocation));
    writer.writeAttribute(QStringLiteral("eb:version"), QStringLiteral("2.0"));
    writer.writeEndElement(); // eb:Reference
    writer.writeEndElement(); // eb:Manifest
    writer.writeEndElement(); // SOAP-ENV:Body
    writer.writeEndElement(); // SOAP-ENV:Envelope
    // The newline puts the document that follows on a line of its own, after the closed envelope.
    envelope += QLatin1Char('\n');
    device->write(toIso885915(envelope));
}

bool XmlScriptEngine::isWriting() const
{
    return m_writer != nullptr;
}

bool XmlScriptEngine::refuse(const QString &reason)
{
    // The reason waits in m_xmlError until runXmlFunction() raises it as a script runtime error.
    m_xmlError = reason;
    return false;
}

bool XmlScriptEngine::checkName(const QString &name, NameKind kind)
{
    // Attributes may use "xmlns:" names to declare namespaces; elements may not.
    if (!isXmlName(name) || (kind == ElementName && isReservedElementName(name)))
        return refuse(tr("Virheellinen XML-nimi: %1").arg(name));
    return true;
}

bool XmlScriptEngine::checkRootElement()
{
    // At depth 0 a new element would be a root. Example: after startElement("a") and
    // endElement("a"), startElement("b") is refused.
    if (m_depth > 0)
        return true;
    if (m_rootWritten)
        return refuse(tr("XML-dokumentissa voi olla vain yksi juurielementti"));
    m_rootWritten = true;
    return true;
}

bool XmlScriptEngine::doctype(const QString &dtd)
{
    if (!isWriting())
        return refuse(tr("XML-dokumenttia ei kirjoiteta"));
    if (m_doctypeWritten)
        return refuse(tr("Dokumenttityyppi on jo määritelty"));
    // XML puts the document type before the root, so it is refused once an element exists.
    if (m_rootWritten)
        return refuse(tr("Dokumenttityypin määrittely kuuluu ennen juurielementtiä"));
    if (!isDoctypeDeclaration(dtd))
        return refuse(tr("Virheellinen dokumenttityypin määrittely: %1").arg(dtd));
    m_writer->writeDTD(dtd);
    m_doctypeWritten = true;
    return true;
}

bool XmlScriptEngine::startElement(const QString &name)
{
    if (!isWriting())
        return refuse(tr("XML-dokumenttia ei kirjoiteta"));
    if (!checkName(name, ElementName) || !checkRootElement())
        return false;
    m_writer->writeStartElement(name);
    m_elementStack.append(name);
    ++m_depth;
    // Attributes are allowed only until the next content call; each new element starts with an
    // empty set of names.
    m_inStartTag = true;
    m_startTagAttributes.clear();
    return true;
}

bool XmlScriptEngine::endElement(const QString &name)
{
    if (!isWriting())
        return refuse(tr("XML-dokumenttia ei kirjoiteta"));
    if (m_elementStack.isEmpty())
        return true;
    const QString open = m_elementStack.takeLast();
    if (open != name)
        return refuse(tr("Mismatched tag: %1 != %2").arg(name, open));
    // The writer closes its innermost element, which the stack check above has matched to name.
    m_writer->writeEndElement();
    --m_depth;
    m_inStartTag = false;
    return true;
}

bool XmlScriptEngine::textElement(const QString &name, const QString &text)
{
    if (!isWriting())
        return refuse(tr("XML-dokumenttia ei kirjoiteta"));
    if (!checkName(name, ElementName) || !checkRootElement())
        return false;
    // A text element is opened and closed in one call, so the depth stays the same; at depth 0 it
    // becomes the root.
    m_writer->writeTextElement(name, xmlText(text));
    // The previous start tag is now closed, so an attribute call after this is refused.
    m_inStartTag = false;
    return true;
}

bool XmlScriptEngine::attribute(const QString &name, const QString &value)
{
    if (!isWriting())
        return refuse(tr("XML-dokumenttia ei kirjoiteta"));
    if (!checkName(name, AttributeName))
        return false;
    if (!m_inStartTag)
        return refuse(tr("Attribuutti %1 ei ole heti avatun elementin alussa").arg(name));
    // A repeated attribute name would make the document ill-formed.
    if (m_startTagAttributes.contains(name))
        return refuse(tr("Attribuutti %1 on jo kirjoitettu").arg(name));
    m_writer->writeAttribute(name, xmlText(value));
    m_startTagAttributes.insert(name);
    return true;
}

bool XmlScriptEngine::characters(const QString &text)
{
    if (!isWriting())
        return refuse(tr("XML-dokumenttia ei kirjoiteta"));
    const QString content = xmlText(text);
    // Outside the root only whitespace may stand; the check runs on the cleaned text that is
    // actually written.
    if (m_depth == 0 && !isXmlWhitespace(content))
        return refuse(tr("Tekstiä ei voi kirjoittaa juurielementin ulkopuolelle"));
    m_writer->writeCharacters(content);
    m_inStartTag = false;
    return true;
}

bool XmlScriptEngine::comment(const QString &text)
{
    if (!isWriting())
        return refuse(tr("XML-dokumenttia ei kirjoiteta"));
    m_writer->writeComment(safeComment(text));
    m_inStartTag = false;
    return true;
}

bool XmlScriptEngine::processingInstruction(const QString &target, const QString &data)
{
    if (!isWriting())
        return refuse(tr("XML-dokumenttia ei kirjoiteta"));
    if (!isXmlName(target) || target.contains(QLatin1Char(':'))
        || target.compare(QLatin1String("xml"), Qt::CaseInsensitive) == 0) {
        return refuse(tr("Virheellinen käsittelyohjeen kohde: %1").arg(target));
    }
    m_writer->writeProcessingInstruction(target, safeProcessingInstructionData(data));
    m_inStartTag = false;
    return true;
}

template <typename Operation>
int XmlScriptEngine::runXmlFunction(int argumentCount, Operation operation)
{
    // Every argument must be a string; one that is not ends the call with undefined, as does a
    // call made outside write().
    if (checkArgCount(argumentCount) < 0)
        return ScriptError;
    QStringList arguments;
    for (int i = 0; i < argumentCount; ++i) {
        const QString argument = stringArg(i);
        if (argument.isNull())
            return 0;
        arguments.append(argument);
    }
    if (!isWriting())
        return 0;
    // A refused operation becomes a script runtime error carrying m_xmlError, which stops the
    // script; a successful one yields undefined.
    if (!operation(arguments))
        return runtimeError(m_xmlError);
    return 0;
}

int XmlScriptEngine::envDoctype()
{
    return runXmlFunction(1, [this](const QStringList &arguments) { return doctype(arguments.at(0)); });
}

int XmlScriptEngine::envStartElement()
{
    return runXmlFunction(1, [this](const QStringList &arguments) { return startElement(arguments.at(0)); });
}

int XmlScriptEngine::envEndElement()
{
    return runXmlFunction(1, [this](const QStringList &arguments) { return endElement(arguments.at(0)); });
}

int XmlScriptEngine::envTextElement()
{
    return runXmlFunction(2, [this](const QStringList &arguments) {
        return textElement(arguments.at(0), arguments.at(1));
    });
}

int XmlScriptEngine::envAttribute()
{
    return runXmlFunction(2, [this](const QStringList &arguments) {
        return attribute(arguments.at(0), arguments.at(1));
    });
}

int XmlScriptEngine::envCharacters()
{
    return runXmlFunction(1, [this](const QStringList &arguments) { return characters(arguments.at(0)); });
}

int XmlScriptEngine::envComment()
{
    return runXmlFunction(1, [this](const QStringList &arguments) { return comment(arguments.at(0)); });
}

int XmlScriptEngine::envProcessingInstruction()
{
    return runXmlFunction(2, [this](const QStringList &arguments) {
        return processingInstruction(arguments.at(0), arguments.at(1));
    });
}
