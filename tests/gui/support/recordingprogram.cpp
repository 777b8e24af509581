#include "recordingprogram.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

bool RecordingProgram::create(const QString &path, const QString &output)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QStringLiteral("#!/bin/sh\nprintf '%s\\0' \"$0\" \"$@\" > '%1.tmp'\nmv '%1.tmp' '%1'\n")
                   .arg(output)
                   .toUtf8());
    file.close();
    return file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QStringList RecordingProgram::arguments(const QString &output, int timeoutMs, QString *program)
{
    // The program is started detached: its run ends in its own time.
    QElapsedTimer timer;
    timer.start();
    while (!QFile::exists(output)) {
        if (timer.elapsed() > timeoutMs)
            return {QStringLiteral("(not started)")};
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
    }
    QFile file(output);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> parts = file.readAll().split('\0');
    parts.removeLast(); // after the last NUL
    QStringList arguments;
    for (const QByteArray &part : qAsConst(parts))
        arguments << QString::fromUtf8(part.constData(), part.size());
    if (!arguments.isEmpty()) {
        const QString started = arguments.takeFirst();
        if (program)
            *program = started;
    }
    return arguments;
}
