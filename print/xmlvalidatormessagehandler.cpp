#include "xmlvalidatormessagehandler.h"

#include "core/loggingcategories.h"

#include <QCoreApplication>
#include <QSourceLocation>
#include <QUrl>
#include <QXmlStreamReader>

namespace {

// The validator describes a finding as a small XHTML fragment; users read
// its text.
QString plainText(const QString &description)
{
    QXmlStreamReader reader(description);
    QString text;
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::Characters)
            text += reader.text();
    }
    if (reader.hasError() && text.isEmpty())
        return description;
    return text;
}

} // namespace

XmlValidatorMessageHandler::XmlValidatorMessageHandler(QObject *parent)
    : QAbstractMessageHandler(parent)
    , m_format(QCoreApplication::translate("XmlScriptEngine", "%1, rivi %2: %3"))
{
}

QStringList XmlValidatorMessageHandler::messages() const
{
    return m_messages;
}

void XmlValidatorMessageHandler::handleMessage(QtMsgType type, const QString &description, const QUrl &identifier,
                                               const QSourceLocation &sourceLocation)
{
    Q_UNUSED(type)
    Q_UNUSED(identifier)
    QString text = plainText(description);
    if (text.endsWith(QLatin1String("..")))
        text.chop(1);
    const QString line = m_format.arg(sourceLocation.uri().path(), QString::number(sourceLocation.line()), text);
    qCWarning(logScript).noquote() << "Validointivirhe:" << line;
    m_messages.append(line);
}
