#ifndef NORVELA_XMLSCRIPTENGINE_H
#define NORVELA_XMLSCRIPTENGINE_H

#include "printscriptenginebase.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QXmlSchema>

#include <memory>

class QIODevice;
class QXmlStreamWriter;

// Runs an XML script's write() on a print model and stores what it writes as
// one ISO-8859-15 document in a file, optionally after the SOAP 1.1 envelope
// with the ebXML message header and manifest that Finvoice e-invoices travel
// in. With a schema set, the document is then validated; findings become
// warnings() and never fail the write.
//
// Whatever a script writes, the document stays well-formed: names are
// checked, comments and processing instructions made safe, elements left
// open closed at the end, and a character that ISO-8859-15 lacks is written
// as a character reference. A run that fails writes nothing to the file,
// neither the document nor its envelope.
//
// Numbers from the script functions carry a decimal comma, no grouping
// unless the script asks for it, and an ASCII hyphen-minus.
class XmlScriptEngine : public PrintScriptEngineBase
{
    Q_OBJECT
public:
    explicit XmlScriptEngine(QObject *parent = nullptr);
    ~XmlScriptEngine() override;

    // Whether write() puts the envelope before each document; on at first.
    bool soapEnvEnabled() const;
    void setSoapEnvEnabled(bool enabled);

    // The XML Schema file to validate against (for example ":/xsd/%1.xsd"
    // with the schema name); empty, the default, means no validation.
    QString xmlSchemaPath() const;
    void setXmlSchemaPath(const QString &path);

    // Runs the evaluated script's write() and puts the envelope (when on)
    // and the document into the file, after what it holds with append,
    // else in place of it. False with lastError() when the file cannot be
    // written, the script fails or the schema file cannot be read; a
    // document the schema refuses still gives true.
    bool write(const QString &fileName, bool append);

    // The validator's findings of every write() since construction or the
    // last clear(), oldest first, each as "file, rivi N: text".
    QStringList warnings() const;
    // Empties the warnings and loads the schema again at the next write().
    // The script heap and the last error stay.
    void clear();

    // The envelope of the model's invoice, ISO-8859-15 without an XML
    // declaration, ending with a line feed.
    void writeSoapEnv(QIODevice *device);

    // The writer behind the script functions. Outside write() there is no
    // document and they do nothing. False when the call would break the
    // document (an invalid name, a misplaced attribute or doctype, a second
    // root element, an end tag that does not match), with the reason in
    // xmlError(); nothing is written then.
    bool doctype(const QString &dtd);
    bool startElement(const QString &name);
    bool endElement(const QString &name);
    bool textElement(const QString &name, const QString &text);
    bool attribute(const QString &name, const QString &value);
    bool characters(const QString &text);
    bool comment(const QString &text);
    bool processingInstruction(const QString &target, const QString &data);
    QString xmlError() const;

protected:
    void initialize() override;

private:
    Q_INVOKABLE int envDoctype();
    Q_INVOKABLE int envStartElement();
    Q_INVOKABLE int envEndElement();
    Q_INVOKABLE int envTextElement();
    Q_INVOKABLE int envAttribute();
    Q_INVOKABLE int envCharacters();
    Q_INVOKABLE int envComment();
    Q_INVOKABLE int envProcessingInstruction();

    // Runs one XML function of the script: reads its text arguments (a
    // non-text argument makes it do nothing) and raises a TypeError when the
    // writer refuses the call.
    template <typename Operation>
    int runXmlFunction(int argumentCount, Operation operation);

    bool isWriting() const;
    bool refuse(const QString &reason);
    enum NameKind { ElementName, AttributeName };
    bool checkName(const QString &name, NameKind kind);
    // Before an element at the top level: the document has one root.
    bool checkRootElement();
    QString modelText(const QString &key);
    void validate(const QByteArray &document, const QString &fileName);
    bool writeOutput(const QString &fileName, const QByteArray &output, bool append);

    std::unique_ptr<QXmlStreamWriter> m_writer;
    QString m_document;
    QStringList m_elementStack;
    QString m_xmlSchemaPath;
    bool m_soapEnvEnabled = true;
    QXmlSchema m_schema;
    bool m_schemaLoaded = false;
    QStringList m_warnings;

    // Where the writer stands, so that no call breaks the document.
    QString m_xmlError;
    bool m_inStartTag = false;
    QSet<QString> m_startTagAttributes;
    int m_depth = 0;
    bool m_rootWritten = false;
    bool m_doctypeWritten = false;
};

#endif
