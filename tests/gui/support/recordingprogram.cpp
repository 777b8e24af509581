/*
 * Writes shell scripts that record how they were started, and reads that record back. create() or
 * createShared() puts the script in place, the code under test starts it, and arguments() waits
 * for the output file and splits it into the started path and the arguments. Each script writes a
 * .tmp file and then moves it, so the output file exists only once it is whole, and that is the
 * moment arguments() waits for.
 */
#include "recordingprogram.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryFile>
#include <QThread>

#include <cstdio>

bool RecordingProgram::create(const QString &path, const QString &output)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // printf reuses its format for $0 and for each argument, so every one of them ends in a NUL.
    // The output path is put inside single quotes.
    file.write(QStringLiteral("#!/bin/sh\nprintf '%s\\0' \"$0\" \"$@\" > '%1.tmp'\nmv '%1.tmp' '%1'\n")
                   .arg(output)
                   .toUtf8());
    file.close();
    // Only the owner may read, write and run the script.
    return file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

bool RecordingProgram::createShared(const QString &path, const char *outputVariable)
{
    // Written beside the path under a name of this run's own and closed
    // before it is moved there: a file still open for writing cannot be
    // started.
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    if (!file.open())
        return false;
    // output is the shell text "$NAME" for the given variable, so the script expands it each time
    // it runs.
    const QByteArray output = QByteArrayLiteral("\"$") + outputVariable + QByteArrayLiteral("\"");
    // When the variable is empty or unset, the -n test fails and the script exits with status 1
    // without writing anything.
    file.write("#!/bin/sh\n[ -n " + output + " ] || exit 1\nprintf '%s\\0' \"$0\" \"$@\" > " + output
               + ".tmp\nmv " + output + ".tmp " + output + "\n");
    file.close();
    if (file.error() != QFileDevice::NoError
        || !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return false;
    // On POSIX, rename replaces any file at path in one step, so a run starting the script meets
    // either the old whole script or the new one.
    if (std::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        return false;
    // The file now lives at path, so auto-removal is turned off to keep the temporary file object
    // from removing it on destruction.
    file.setAutoRemove(false);
    return true;
}

QStringList RecordingProgram::arguments(const QString &output, int timeoutMs, QString *program)
{
    // The program is started detached: its run ends in its own time.
    QElapsedTimer timer;
    timer.start();
    // Polls every 10 ms and processes events meanwhile, so the test's event loop keeps running
    // while the detached program works.
    while (!QFile::exists(output)) {
        if (timer.elapsed() > timeoutMs)
            return {QStringLiteral("(not started)")};
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
    }
    QFile file(output);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // For example, a run as "/p/mail -s x" leaves "/p/mail\0-s\0x\0", which splits into four
    // parts, the last one empty. An unreadable file gives an empty list.
    QList<QByteArray> parts = file.readAll().split('\0');
    parts.removeLast(); // after the last NUL
    QStringList arguments;
    for (const QByteArray &part : qAsConst(parts))
        arguments << QString::fromUtf8(part.constData(), part.size());
    // The first part, the started path, is taken off even when program is null, so only the
    // arguments are returned.
    if (!arguments.isEmpty()) {
        const QString started = arguments.takeFirst();
        if (program)
            *program = started;
    }
    return arguments;
}
