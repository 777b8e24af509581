#ifndef NORVELA_FILELOGGER_H
#define NORVELA_FILELOGGER_H

#include <QFile>
#include <QObject>
#include <QString>
#include <QTextStream>

class QDateTime;

// The single process-wide log writer. Messages may arrive on any thread; each
// line is written on the logger's own thread (the event-loop thread), so the
// file and standard error streams are only touched there.
class FileLogger : public QObject
{
    Q_OBJECT
public:
    static FileLogger *getInstance();

    void setEnabled(bool enabled);
    bool isEnabled() const;

    // Sets Qt's logging filter rules: debug output of every "norvela.*"
    // category follows the flag, that of "norvela.ws" stays on.
    void setDebugEnabled(bool enabled);
    bool isDebugEnabled() const;

    // "-" writes to standard error; any other name is opened for appending.
    void setOutputFileName(const QString &fileName);
    QString outputFileName() const;

    void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);

    // One log line without its line end, e.g.
    // "2024-03-05T14:07:09 WARNING [norvela.database] Tietokantavirhe: x".
    static QString formatLine(const QDateTime &time, QtMsgType type, const char *category,
                              const QString &message);

public slots:
    void addToLog(const QString &line);

private:
    explicit FileLogger(QObject *parent = nullptr);

    bool m_enabled = true;
    bool m_debugEnabled = false;
    QFile m_file;
    QTextStream m_fileStream;
    QTextStream m_errorStream;
    bool m_standardError = true;
};

// The message handler that passes every message to FileLogger::getInstance().
void fileLoggerMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);

// Installs fileLoggerMessageHandler as the process-wide message handler.
void installFileLogger();

#endif
