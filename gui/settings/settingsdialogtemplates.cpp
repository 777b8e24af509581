// The invoice templates behind the print settings tab's "Muokkaa
// laskupohjia" button.
#include "gui/settings/settingsdialog.h"

bool SettingsDialog::runScriptEditor()
{
    // Runs ScriptEditorDialog on the current template; true when accepted.
    return false;
}
