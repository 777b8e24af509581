/*
 * Keeps one process-wide launcher in a function-local static, which install() replaces and run()
 * calls only when it is set.
 */
#include "gui/widgets/settingsdialoglauncher.h"

namespace {

SettingsDialogLauncher::Function &launcherFunction()
{
    static SettingsDialogLauncher::Function function;
    return function;
}

} // namespace

void SettingsDialogLauncher::install(const Function &launcher)
{
    launcherFunction() = launcher;
}

bool SettingsDialogLauncher::isInstalled()
{
    return bool(launcherFunction());
}

SettingsDialogLauncher::Result SettingsDialogLauncher::run(const Request &request)
{
    // Without a launcher, run() returns a default Result: not accepted, with id -1.
    if (!launcherFunction())
        return Result();
    return launcherFunction()(request);
}
