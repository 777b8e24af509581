#include "filelogger.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QThread>

#include <cstdio>

namespace {

QLatin1String levelWord(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return QLatin1String("DEBUG");
    case QtInfoMsg:
        return QLatin1String("INFO");
    case QtWarningMsg:
        return QLatin1String("WARNING");
    case QtCriticalMsg:
        return QLatin1String("CRITICAL");
    case QtFatalMsg:
        return QLatin1String("FATAL");
    }
    return QLatin1String("DEBUG");
}

} // namespace

FileLogger::FileLogger(QObject *parent)
    : QObject(parent)
    , m_errorStream(stderr, QIODevice::WriteOnly)
{
    // Log files are read on other machines and in editors whatever the
    // locale of the process that wrote them.
    m_fileStream.setCodec("UTF-8");
    m_errorStream.setCodec("UTF-8");
}

FileLogger *FileLogger::getInstance()
{
    // Never deleted: messages can still arrive while static objects are
    // being destroyed at exit.
    static FileLogger *instance = [] {
        auto *logger = new FileLogger;
        // Lines are written on the event-loop thread even when the first
        // message came from a worker thread that may end before the line
        // would be delivered.
        if (QCoreApplication *application = QCoreApplication::instance()) {
            if (logger->thread() != application->thread())
                logger->moveToThread(application->thread());
        }
        return logger;
    }();
    return instance;
}

void FileLogger::setEnabled(bool enabled)
{
    m_enabled = enabled;
}

bool FileLogger::isEnabled() const
{
    return m_enabled;
}

void FileLogger::setDebugEnabled(bool enabled)
{
    m_debugEnabled = enabled;
    QLoggingCategory::setFilterRules(QStringLiteral("norvela.*.debug=%1\nnorvela.ws.debug=true")
                                         .arg(enabled ? QStringLiteral("true") : QStringLiteral("false")));
}

bool FileLogger::isDebugEnabled() const
{
    return m_debugEnabled;
}

void FileLogger::setOutputFileName(const QString &fileName)
{
    if (fileName == QLatin1String("-")) {
        m_standardError = true;
        if (m_file.isOpen()) {
            m_fileStream.flush();
            m_file.close();
        }
        return;
    }

    m_standardError = false;
    if (m_file.isOpen()) {
        m_fileStream.flush();
        m_file.close();
    }
    m_fileStream.setDevice(nullptr);
    m_file.setFileName(fileName);
    if (m_file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        m_fileStream.setDevice(&m_file);
    } else {
        m_errorStream << m_file.errorString() << '\n';
        m_errorStream.flush();
    }
}

QString FileLogger::outputFileName() const
{
    return m_file.fileName();
}

QString FileLogger::formatLine(const QDateTime &time, QtMsgType type, const char *category,
                               const QString &message)
{
    QString line = time.toString(Qt::ISODate);
    line += QLatin1Char(' ');
    line += levelWord(type);
    line += QLatin1Char(' ');
    if (category && *category) {
        line += QLatin1Char('[');
        line += QString::fromUtf8(category);
        line += QLatin1String("] ");
    }
    line += message;
    return line;
}

void FileLogger::messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const QString line = formatLine(QDateTime::currentDateTime(), type, context.category, message);
    // Automatic connection: a direct call on the logger's own thread, a
    // queued one from any other, so the streams are never shared.
    QMetaObject::invokeMethod(this, "addToLog", Qt::AutoConnection, Q_ARG(QString, line));
}

void FileLogger::addToLog(const QString &line)
{
    if (!m_enabled)
        return;
    if (m_file.isOpen()) {
        m_fileStream << line << '\n';
        m_fileStream.flush();
    }
    if (m_standardError) {
        m_errorStream << line << '\n';
        m_errorStream.flush();
    }
}

void fileLoggerMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    FileLogger::getInstance()->messageHandler(type, context, message);
}

void installFileLogger()
{
    qInstallMessageHandler(fileLoggerMessageHandler);
}
