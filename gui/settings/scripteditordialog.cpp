/*
 * Edits the invoice print scripts in memory and stores them on Save. loadScripts rebuilds the
 * list, with the compiled-in scripts first and the stored invoice scripts after them, and records
 * each stored script's name and text. The combo box drives the editor: each change of entry first
 * stores the editor's text into the script shown so far, tracked by m_currentIndex, before the new
 * one is shown. acceptChanges writes only the scripts whose name or text differ from what was
 * recorded and deletes the removed ones. On failure it rolls back and restores the ids the scripts
 * had before the attempt.
 */
#include "scripteditordialog.h"

#include "core/invoicecriteria.h"
#include "core/loggingcategories.h"
#include "core/printscript.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/settings/ui_scripteditordialog.h"
#include "gui/widgets/databaseerrorbox.h"
#include "gui/workflow/invoiceprintpreviewdialog.h"
#include "print/invoiceprintmodel.h"
#include "print/printscriptengine.h"
#include "util/scriptloader.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFont>
#include <QInputDialog>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// Only stored scripts of this type are listed, and new scripts are given it.
const char invoiceType[] = "invoice";

} // namespace

ScriptEditorDialog::ScriptEditorDialog(Registry *registry, QWidget *parent)
    : QDialog(parent),
      m_ui(std::make_unique<Ui_ScriptEditorDialog>()),
      m_registry(registry)
{
    Ui_ScriptEditorDialog *ui = m_ui.get();
    ui->setupUi(this);
    // The TypeWriter hint makes Qt fall back to a fixed-pitch font where no family of this name
    // exists.
    QFont font(QStringLiteral("monospace"));
    font.setStyleHint(QFont::TypeWriter);
    ui->sourceTextEdit->setFont(font);
    // In Finnish also where Qt's own translations are not installed.
    ui->buttonBox->button(QDialogButtonBox::Save)->setText(tr("&Tallenna"));
    ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(tr("&Peru"));

    // Switching the combo entry swaps the editor's text. Save runs acceptChanges, which accepts
    // the dialog only after storing.
    connect(ui->scriptComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ScriptEditorDialog::scriptChanged);
    connect(ui->addPushButton, &QPushButton::clicked, this, &ScriptEditorDialog::addScript);
    connect(ui->removePushButton, &QPushButton::clicked, this, &ScriptEditorDialog::removeScript);
    connect(ui->renamePushButton, &QPushButton::clicked, this, &ScriptEditorDialog::renameScript);
    connect(ui->previewPushButton, &QPushButton::clicked, this, &ScriptEditorDialog::showPrintPreviewDialog);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &ScriptEditorDialog::acceptChanges);
}

ScriptEditorDialog::~ScriptEditorDialog() = default;

bool ScriptEditorDialog::loadScripts()
{
    // Nothing of the old list may be stored into while it is rebuilt.
    m_currentIndex = -1;
    m_scripts.clear();
    m_loadedScripts.clear();
    // Clearing the combo reports index -1 to scriptChanged; with m_currentIndex already -1, no
    // text is stored into a script of the old list.
    m_ui->scriptComboBox->clear();

    std::unique_ptr<Query> query(m_registry->database()->query());
    qCDebug(logUi) << "Haetaan tulostusskriptien tiedot";

    // Compiled-in scripts are paired by index with their resource file names, and extra entries in
    // either list are ignored. All of them get builtInScriptId, which keeps them read-only and out
    // of saving.
    const ScriptLoader loader(m_registry);
    const QStringList names = m_registry->builtInPrintScriptNames();
    const QStringList fileNames = m_registry->builtInPrintScriptFilenames();
    for (int i = 0; i < names.size() && i < fileNames.size(); ++i) {
        const QByteArray source = loader.loadResource(fileNames.at(i));
        // Up to the first zero byte, as a C string reads.
        addBuiltInScript(names.at(i), QString::fromUtf8(source.constData(), int(qstrlen(source.constData()))));
    }

    if (!query->fetchPrintScriptDetails())
        return false;
    while (query->next()) {
        auto script = std::make_unique<PrintScript>();
        query->printScriptDetails(script.get());
        // Stored scripts of any other type are dropped and never appear in the dialog.
        if (script->type == QLatin1String(invoiceType))
            appendScript(std::move(script));
    }
    // The loaded state is recorded so that the first Save writes only what was changed in this
    // visit.
    rememberStoredScripts();
    return true;
}

// Works through the combo, so scriptChanged fills the editor. Choosing the entry that is already
// current emits no signal and leaves the editor as it is.
void ScriptEditorDialog::setCurrentScript(int index)
{
    m_ui->scriptComboBox->setCurrentIndex(index);
}

// Stores the editor's text into the previous script before switching. An index out of range, as
// the combo reports while it is being cleared, stops after that step. Compiled-in scripts open
// read-only, and their remove and rename buttons are disabled.
void ScriptEditorDialog::scriptChanged(int index)
{
    updateScript();
    if (index < 0 || index >= int(m_scripts.size()))
        return;
    const PrintScript *script = m_scripts.at(size_t(index)).get();
    const bool builtIn = script->id == builtInScriptId;
    m_ui->sourceTextEdit->setPlainText(script->sourceCode);
    m_ui->sourceTextEdit->setReadOnly(builtIn);
    m_ui->removePushButton->setEnabled(!builtIn);
    m_ui->renamePushButton->setEnabled(!builtIn);
    m_currentIndex = index;
}

void ScriptEditorDialog::addScript()
{
    updateScript();
    bool ok = false;
    // A cancelled input dialog or an empty name adds nothing.
    const QString name = QInputDialog::getText(this, windowTitle(), tr("Nimi?"), QLineEdit::Normal, QString(), &ok);
    if (!ok || name.isEmpty())
        return;
    auto script = std::make_unique<PrintScript>();
    // newScriptId marks the script as unstored. saveScripts finds no recorded state for it and
    // writes it, and deletePrintScripts skips it if it is removed again before Save.
    script->id = newScriptId;
    script->name = name;
    script->type = QLatin1String(invoiceType);
    script->sourceCode = QLatin1String("");
    // The editor's text is already stored into the script shown so far.
    m_currentIndex = -1;
    appendScript(std::move(script));
    // Selecting the new last entry shows its empty text in the editor.
    m_ui->scriptComboBox->setCurrentIndex(m_ui->scriptComboBox->count() - 1);
}

// Asks first. On Yes the script's id goes to m_removedIds for Save, and m_currentIndex is reset
// before removeItem, so the combo's switch to another entry does not store the editor's text over
// that entry.
void ScriptEditorDialog::removeScript()
{
    if (m_currentIndex < 0)
        return;
    PrintScript *script = m_scripts.at(size_t(m_currentIndex)).get();
    const QString question = tr("Haluatko varmasti poistaa laskupohjan \"%1\"?").arg(script->name);
    if (QMessageBox::question(this, windowTitle(), question, QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    const int index = m_currentIndex;
    m_removedIds.append(script->id);
    m_scripts.erase(m_scripts.begin() + index);
    m_currentIndex = -1;
    m_ui->scriptComboBox->removeItem(index);
}

void ScriptEditorDialog::renameScript()
{
    if (m_currentIndex < 0)
        return;
    PrintScript *script = m_scripts.at(size_t(m_currentIndex)).get();
    bool ok = false;
    const QString name =
        QInputDialog::getText(this, windowTitle(), tr("Nimi?"), QLineEdit::Normal, script->name, &ok);
    if (!ok || name.isEmpty())
        return;
    // Only the name changes here; Save writes the script because its name no longer matches the
    // recorded one.
    script->name = name;
    m_ui->scriptComboBox->setItemText(m_currentIndex, name);
}

void ScriptEditorDialog::showPrintPreviewDialog()
{
    // The preview runs the editor's current text, saved or not. The model is a child of the local
    // preview and is destroyed with it.
    InvoicePrintPreviewDialog preview(m_registry, this);
    auto *model = new InvoicePrintModel(m_registry, &preview);
    model->criteria()->limit = 3;
    model->criteria()->descending = true;
    // Errors of the text show when the preview draws its pages.
    preview.scriptEngine()->evaluate(m_ui->sourceTextEdit->toPlainText().toUtf8());
    preview.setInvoicePrintModel(model);
    // The preview window is opened only when updatePrintPreview reports success.
    if (preview.updatePrintPreview(model))
        preview.exec();
}

void ScriptEditorDialog::acceptChanges()
{
    // Stores the editor's text into its script first, so the last edits of the shown script are
    // saved too.
    updateScript();
    Database *database = m_registry->database();
    std::unique_ptr<Query> query(database->query());
    // A rolled-back insert gave its script an id that names no row: the
    // next attempt must insert it again, not update nothing.
    std::vector<int> ids;
    // ids holds each listed script's id by position, and restoreIds writes them back after a
    // rollback. For example, a new script that got an id from its insert returns to newScriptId,
    // -1.
    for (const auto &script : m_scripts)
        ids.push_back(script->id);
    const auto restoreIds = [this, &ids]() {
        for (size_t i = 0; i < m_scripts.size(); ++i)
            m_scripts.at(i)->id = ids.at(i);
    };
    QString error;
    bool saved = false;
    // A failure to start the transaction, to save, to delete or to commit always ends with the
    // error box and the dialog left open. The save, delete and commit cases also roll back and
    // restore the ids.
    if (!database->transaction()) {
        error = database->lastError();
    } else if (!saveScripts(query.get()) || !deletePrintScripts(query.get())) {
        error = query->lastError();
        database->rollback();
        restoreIds();
    } else if (!database->commit()) {
        error = database->lastError();
        database->rollback();
        restoreIds();
    } else {
        // Committed: what is stored now is what the dialog holds. The next
        // Save compares with that, also when reading the list back fails
        // and the dialog stays open.
        m_removedIds.clear();
        rememberStoredScripts();
        // The registry's list of print scripts is read again, so the rest of the program sees the
        // committed state. Only success of this read lets the dialog close.
        saved = m_registry->fetchPrintScripts(query.get());
    }
    query.reset();
    if (!saved) {
        DatabaseErrorBox::critical(this, windowTitle(), tr("Tulosteskriptien tallentaminen epäonnistui. %1"), error);
        return;
    }
    accept();
}

void ScriptEditorDialog::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        m_ui->retranslateUi(this);
}

// Stores the editor's text into the current script. With m_currentIndex at -1 or out of range it
// does nothing, which is why the callers reset the index to -1 before changing the list.
void ScriptEditorDialog::updateScript()
{
    if (m_currentIndex >= 0 && m_currentIndex < int(m_scripts.size()))
        m_scripts.at(size_t(m_currentIndex))->sourceCode = m_ui->sourceTextEdit->toPlainText();
}

// Writes each script that is not compiled-in and whose name or text differs from its recorded
// state, or that has no recorded state because it is new. The first failed write returns false,
// leaving the error in the query. For example, a stored script whose text was edited and then
// typed back to the same text is not written.
bool ScriptEditorDialog::saveScripts(Query *query)
{
    for (const auto &script : m_scripts) {
        if (script->id == builtInScriptId)
            continue;
        const auto loaded = m_loadedScripts.constFind(script->id);
        if (loaded != m_loadedScripts.cend() && loaded->first == script->name && loaded->second == script->sourceCode)
            continue;
        if (!query->savePrintScript(script.get()))
            return false;
    }
    return true;
}

void ScriptEditorDialog::rememberStoredScripts()
{
    m_loadedScripts.clear();
    // Keyed by id. Compiled-in scripts are left out because they are never saved.
    for (const auto &script : m_scripts) {
        if (script->id != builtInScriptId)
            m_loadedScripts.insert(script->id, qMakePair(script->name, script->sourceCode));
    }
}

// Deletes the stored scripts removed in this visit and stops at the first failure.
bool ScriptEditorDialog::deletePrintScripts(Query *query)
{
    for (const int id : qAsConst(m_removedIds)) {
        // A script added and removed in this visit was never stored.
        if (id >= 0 && !query->deletePrintScript(id))
            return false;
    }
    return true;
}

// Lists a compiled-in script under builtInScriptId, which makes it read-only in the editor and
// skipped by saveScripts.
void ScriptEditorDialog::addBuiltInScript(const QString &name, const QString &source)
{
    auto script = std::make_unique<PrintScript>();
    script->id = builtInScriptId;
    script->name = name;
    script->sourceCode = source;
    appendScript(std::move(script));
}

// Keeps m_scripts and the combo entries in the same order. The name is copied before the move
// empties script.
void ScriptEditorDialog::appendScript(std::unique_ptr<PrintScript> script)
{
    const QString name = script->name;
    m_scripts.push_back(std::move(script));
    m_ui->scriptComboBox->addItem(name);
}
