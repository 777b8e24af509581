/*
 * Loads, edits and stores the company's Finvoice script. loadScript first reads the compiled-in
 * script, then looks up the stored print script of the finvoice type through the registry and a
 * query, and fills the editor with whichever applies. m_printScript holds the record being edited,
 * and an id below 1 means nothing is stored. The edit button only toggles the editor's read-only
 * state, and restore puts the compiled-in text back. OK calls saveScript, which does its database
 * work in one transaction, and closes the dialog only when that gave true.
 */
#include "finvoicedialog.h"

#include "core/printscript.h"
#include "core/printscripttype.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/widgets/databaseerrorbox.h"
#include "gui/workflow/ui_finvoicedialog.h"
#include "util/scriptloader.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QFont>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include <memory>

FinvoiceDialog::FinvoiceDialog(Registry *registry, QWidget *parent)
    : QDialog(parent),
      m_ui(new Ui_FinvoiceDialog),
      m_registry(registry),
      m_printScript(new PrintScript)
{
    m_ui->setupUi(this);
    // The form names the "monospace" family; the hint finds a fixed-width
    // face where no font answers to that name.
    QFont font = m_ui->sourceTextEdit->font();
    font.setStyleHint(QFont::Monospace);
    m_ui->sourceTextEdit->setFont(font);
    // Stays -1 until loadScript finds a stored script; saveScript takes any id below 1 to mean
    // nothing is stored.
    m_printScript->id = -1;
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &FinvoiceDialog::saveScriptAndAccept);
    connect(m_ui->editPushButton, &QPushButton::toggled, this, &FinvoiceDialog::toggleEditMode);
    connect(m_ui->restorePushButton, &QPushButton::clicked, this, &FinvoiceDialog::restoreScript);
}

FinvoiceDialog::~FinvoiceDialog()
{
    delete m_printScript;
    delete m_ui;
}

void FinvoiceDialog::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        m_ui->retranslateUi(this);
}

void FinvoiceDialog::loadBuiltInScript()
{
    // Bytes from the first NUL on are dropped and, with no NUL, the whole resource is decoded;
    // saveScript compares the editor's text against this exact string.
    const QByteArray source = ScriptLoader(m_registry).loadResource(QStringLiteral("finvoice"));
    const int end = source.indexOf('\0');
    m_builtInScript = QString::fromUtf8(end < 0 ? source : source.left(end));
}

bool FinvoiceDialog::loadScript()
{
    loadBuiltInScript();
    const int index = m_registry->printScriptIndexByType(PrintScriptType::finvoice());
    // With no stored script the record is reset to the compiled-in one with id -1, so accepting
    // the unchanged text later touches no database.
    if (index < 0) {
        m_printScript->id = -1;
        m_printScript->name = QStringLiteral("");
        m_printScript->type = PrintScriptType::finvoice();
        m_printScript->sourceCode = m_builtInScript;
        m_ui->sourceTextEdit->setPlainText(m_builtInScript);
        return true;
    }

    const int id = m_registry->printScript(index)->id;
    std::unique_ptr<Query> query(m_registry->database()->query());
    // The fetch must succeed and also yield a row; a missing row is reported as a failure with
    // whatever lastError holds.
    if (query->fetchPrintScriptDetails(id) && query->next()) {
        query->printScriptDetails(m_printScript);
        m_ui->sourceTextEdit->setPlainText(m_printScript->sourceCode);
        return true;
    }
    const QString error = query->lastError();
    query.reset();
    DatabaseErrorBox::critical(this, windowTitle(), tr("Tietojen hakeminen epäonnistui. %1"), error);
    return false;
}

void FinvoiceDialog::toggleEditMode(bool checked)
{
    m_ui->sourceTextEdit->setReadOnly(!checked);
}

void FinvoiceDialog::restoreScript()
{
    m_ui->sourceTextEdit->setPlainText(m_builtInScript);
}

bool FinvoiceDialog::saveScript()
{
    m_printScript->sourceCode = m_ui->sourceTextEdit->toPlainText();
    // Unchanged compiled-in text with nothing stored needs no database work, so OK accepts at
    // once.
    const bool builtIn = m_printScript->sourceCode == m_builtInScript;
    if (builtIn && m_printScript->id < 1)
        return true;

    Database *database = m_registry->database();
    std::unique_ptr<Query> query(database->query());
    QString error;
    bool failed = true;
    if (!database->transaction()) {
        error = database->lastError();
    } else {
        // Text equal to the compiled-in script deletes the stored row instead of storing a copy;
        // any other text goes to savePrintScript.
        const bool changed = builtIn ? query->deletePrintScript(m_printScript->id)
                                     : query->savePrintScript(m_printScript);
        if (!changed) {
            error = query->lastError();
            database->rollback();
        } else if (!database->commit()) {
            error = database->lastError();
            database->rollback();
        } else {
            // After the delete the record counts as not stored, so a later save of the compiled-in
            // text returns early.
            if (builtIn)
                m_printScript->id = -1;
            // The change is stored; only the registry's list may lag behind.
            failed = !m_registry->fetchPrintScripts(query.get());
            // A failed refetch shows the error box and keeps the dialog open, even though the
            // commit went through.
            if (failed)
                error = query->lastError();
        }
    }
    query.reset();
    if (!failed)
        return true;
    DatabaseErrorBox::critical(this, windowTitle(), tr("Tietojen tallentaminen epäonnistui. %1"), error);
    return false;
}

void FinvoiceDialog::saveScriptAndAccept()
{
    if (saveScript())
        accept();
}
