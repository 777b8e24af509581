#ifndef NORVELA_CLIPROCESS_H
#define NORVELA_CLIPROCESS_H

#include <QString>

class QProcess;

namespace CliProcess {

// Gives a norvela-cli process to be started the environment of a user of
// its own: HOME and the configuration folder in the folder (never the real
// per-user settings), the runtime folder given, and no display. The folder
// is its working directory too.
void prepare(QProcess *process, const QString &folder, const QString &runtimeDir);

} // namespace CliProcess

#endif
