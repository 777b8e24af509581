// The XML writer behind the Finvoice scripts, driven the way scripts drive it:
// the input becomes a script of writer calls with arbitrary names and texts.
// Whatever the calls, the file holds a well-formed document (or nothing), as
// Qt's reader and libxml2 read it.
#include "fuzzsupport.h"
#include "print/xmlscriptengine.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <libxml/parser.h>

namespace {

QTemporaryDir *folder = nullptr;

// A string literal of the script language holding exactly the text.
QByteArray literal(const QString &text)
{
    QByteArray result("\"");
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u >= 0x20 && u < 0x7F && u != '"' && u != '\\')
            result += char(u);
        else
            result += "\\u" + QByteArray::number(u, 16).rightJustified(4, '0');
    }
    return result + '"';
}

void silent(void *, const char *, ...) {}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication *application = new QCoreApplication(*argc, *argv);
    Q_UNUSED(application);
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    // A file per input, in a folder removed when the run ends.
    folder = Fuzz::temporaryFolder();
    xmlSetGenericErrorFunc(nullptr, silent);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::Reader input(data, size);
    QByteArray script("function write() {\n");
    QStringList open;
    while (!input.atEnd()) {
        const int operation = input.byte() % 9;
        const QByteArray first = literal(input.piece());
        switch (operation) {
        case 0:
            script += "startElement(" + first + ");\n";
            break;
        case 1:
            script += "endElement(" + first + ");\n";
            break;
        case 2:
            script += "textElement(" + first + ", " + literal(input.piece()) + ");\n";
            break;
        case 3:
            script += "attribute(" + first + ", " + literal(input.piece()) + ");\n";
            break;
        case 4:
            script += "characters(" + first + ");\n";
            break;
        case 5:
            script += "comment(" + first + ");\n";
            break;
        case 6:
            script += "processingInstruction(" + first + ", " + literal(input.piece()) + ");\n";
            break;
        case 7:
            script += "doctype(" + first + ");\n";
            break;
        default:
            script += "startElement(\"A\");\n";
            break;
        }
    }
    script += "}\n";

    XmlScriptEngine engine;
    engine.setSoapEnvEnabled(false);
    Fuzz::check(engine.evaluate(script), "script of writer calls", QString::fromUtf8(script.left(200)));
    const QString fileName = folder->filePath(QStringLiteral("out.xml"));
    QFile::remove(fileName);
    if (!engine.write(fileName, false))
        return 0;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray document = file.readAll();
    if (document.isEmpty())
        return 0;

    QXmlStreamReader reader(document);
    reader.setNamespaceProcessing(false);
    bool rootSeen = false;
    while (!reader.atEnd())
        rootSeen |= reader.readNext() == QXmlStreamReader::StartElement;
    // Writing no element at all is the script's choice; anything else must
    // read as a whole document.
    if (!rootSeen && reader.error() == QXmlStreamReader::PrematureEndOfDocumentError)
        return 0;
    Fuzz::check(!reader.hasError(), "Qt reads the document",
                reader.errorString() + QLatin1Char('\n') + QString::fromLatin1(document.left(300)));

    {
        xmlParserCtxtPtr context = xmlNewParserCtxt();
        xmlDocPtr doc = xmlCtxtReadMemory(context, document.constData(), document.size(), "out.xml", nullptr,
                                          XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        const bool wellFormed = doc && context->wellFormed;
        xmlFreeDoc(doc);
        xmlFreeParserCtxt(context);
        Fuzz::check(wellFormed, "libxml2 reads the document", QString::fromLatin1(document.left(300)));
    }
    return 0;
}
