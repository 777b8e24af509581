#ifndef NORVELA_RECORDINGPROGRAM_H
#define NORVELA_RECORDINGPROGRAM_H

#include <QString>
#include <QStringList>

// A stand-in for a program that the system starts (a mail program): a shell
// script that writes how it was started, its own path and then each
// argument, every one ended by a NUL byte, into the output file. The file
// appears whole (written beside it and moved), so a test never reads half
// of it.
class RecordingProgram
{
public:
    // Writes the executable script; false when it cannot be made.
    static bool create(const QString &path, const QString &output);

    // The same stand-in for a path that several runs share, such as a file
    // the program looks for beside its own executable: it writes into the
    // file named by the environment variable outputVariable (a shell name)
    // of the process that starts it, and records nothing without it. Every
    // run writes the same script and puts it in place whole, by renaming,
    // so that no run starts a half-written, missing or busy one, and each
    // run's starts are recorded in its own file.
    static bool createShared(const QString &path, const char *outputVariable);

    // The arguments of the run recorded in the output file, waiting up to
    // timeoutMs for it; {"(not started)"} when no run was recorded by then.
    // The path the program was started by goes to program when given.
    static QStringList arguments(const QString &output, int timeoutMs, QString *program = nullptr);
};

#endif
