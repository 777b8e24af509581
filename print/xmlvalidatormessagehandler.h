#ifndef NORVELA_XMLVALIDATORMESSAGEHANDLER_H
#define NORVELA_XMLVALIDATORMESSAGEHANDLER_H

#include <QAbstractMessageHandler>
#include <QString>
#include <QStringList>

// Collects what the schema validator finds in a written document, one line
// "file, rivi N: text" per message, each also logged as a warning.
class XmlValidatorMessageHandler : public QAbstractMessageHandler
{
    Q_OBJECT
public:
    explicit XmlValidatorMessageHandler(QObject *parent = nullptr);

    QStringList messages() const;

protected:
    void handleMessage(QtMsgType type, const QString &description, const QUrl &identifier,
                       const QSourceLocation &sourceLocation) override;

private:
    QString m_format;
    QStringList m_messages;
};

#endif
