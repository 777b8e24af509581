// The invoice templates behind the print settings tab's "Muokkaa
// laskupohjia" button.
#include "gui/settings/scripteditordialog.h"
#include "gui/settings/settingsdialog.h"
#include "gui/settings/ui_settingsdialog.h"

#include <QComboBox>

bool SettingsDialog::runScriptEditor()
{
    // The editor lists the scripts in the order of the template list, so
    // the current entry's index is the editor's too. It stores its scripts
    // itself when accepted; this dialog's Cancel does not undo that.
    ScriptEditorDialog editor(m_registry, this);
    if (!editor.loadScripts())
        return false;
    editor.setCurrentScript(ui->templateInvoiceComboBox->currentIndex());
    return editor.exec() == QDialog::Accepted;
}
