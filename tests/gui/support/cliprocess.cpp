/*
 * Sets only the environment and the working directory of a QProcess that has not been started; the
 * program and its start are left to the caller, so prepare has to run before start for any of it
 * to apply.
 */
#include "cliprocess.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>

namespace CliProcess {

void prepare(QProcess *process, const QString &folder, const QString &runtimeDir)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), folder);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(folder).filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process->setProcessEnvironment(environment);
    process->setWorkingDirectory(folder);
}

} // namespace CliProcess
