/*
 * Adds a template menu and an e-mail command for invoice documents to the general print preview.
 * The constructor builds the menu once: one checkable action per compiled-in invoice script, then
 * one per stored script of type invoice, and m_templateIds keeps each entry's id at the same
 * index. Choosing an entry reloads the preview's script engine with that script and redraws. The
 * e-mail command hands the model set by the caller to EmailHelper.
 */
#include "invoiceprintpreviewdialog.h"

#include "core/printscript.h"
#include "core/settings.h"
#include "db/registry.h"
#include "gui/workflow/emailhelper.h"
#include "print/invoiceprintmodel.h"
#include "print/printscriptengine.h"
#include "print/scripthelper.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>

InvoicePrintPreviewDialog::InvoicePrintPreviewDialog(Registry *registry, QWidget *parent)
    : PrintPreviewDialog(registry, parent),
      m_templateMenu(new QMenu(tr("Lasku&pohja"), this))
{
    buildTemplateMenu();
}

void InvoicePrintPreviewDialog::buildTemplateMenu()
{
    // The entry matching the company's setting starts checked; with no settings record, or a value
    // that is not a number, no entry is.
    int currentId = -1;
    if (const Settings *settings = registry()->settings()) {
        bool ok = false;
        const int id = settings->property(QStringLiteral("printScripts/invoice"), -1).toInt(&ok);
        if (ok)
            currentId = id;
    }
    const auto addEntry = [this, currentId](const QString &name, int id) {
        const int index = m_templateIds.size();
        QAction *action = m_templateMenu->addAction(name);
        action->setCheckable(true);
        action->setChecked(id == currentId);
        // The index is captured, not the id, so setPrintScript can check the matching action and
        // look up its id.
        connect(action, &QAction::triggered, this, [this, index] { setPrintScript(index); });
        m_templateIds << id;
    };
    const QStringList names = registry()->builtInPrintScriptNames();
    const QList<int> ids = registry()->builtInPrintScriptIds();
    // The two lists are walked in step; a name or id without a partner is left out.
    for (int i = 0; i < names.size() && i < ids.size(); ++i)
        addEntry(names.at(i), ids.at(i));
    for (int i = 0; i < registry()->printScriptCount(); ++i) {
        const PrintScript *script = registry()->printScript(i);
        if (script->type == QLatin1String("invoice"))
            addEntry(script->name, script->id);
    }
}

void InvoicePrintPreviewDialog::setInvoicePrintModel(InvoicePrintModel *model)
{
    m_invoicePrintModel = model;
}

InvoicePrintModel *InvoicePrintPreviewDialog::invoicePrintModel() const
{
    return m_invoicePrintModel;
}

void InvoicePrintPreviewDialog::addSendMailButton()
{
    // A second call adds nothing, so the toolbar holds a single send button.
    if (m_sendMailAction)
        return;
    m_sendMailAction = new QAction(QIcon(QStringLiteral(":/images/mail-message-new.svg")), tr("Lähetä"), this);
    m_sendMailAction->setToolTip(tr("Lähetä sähköpostilla (Ctrl+E)"));
    m_sendMailAction->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_E));
    connect(m_sendMailAction, &QAction::triggered, this, &InvoicePrintPreviewDialog::sendMail);
    mainToolBar()->insertAction(saveSeparator(), m_sendMailAction);
}

void InvoicePrintPreviewDialog::sendMail()
{
    // Nothing is sent without a model or when it holds no invoices.
    if (!m_invoicePrintModel || m_invoicePrintModel->invoiceCount() < 1)
        return;
    EmailHelper helper(registry(), scriptEngine(), this);
    helper.startApplication(m_invoicePrintModel);
}

void InvoicePrintPreviewDialog::setPrintScript(int index)
{
    const QList<QAction *> entries = m_templateMenu->actions();
    // Checks are set by position, which only matches because the menu holds nothing but the
    // template entries, added in m_templateIds order.
    for (int i = 0; i < entries.size(); ++i)
        entries.at(i)->setChecked(i == index);
    // An index outside the list leaves every entry unchecked and the loaded script as it was.
    if (index < 0 || index >= m_templateIds.size())
        return;
    // The chosen script is loaded into a cleared engine rather than on top of the previous
    // template.
    scriptEngine()->clear();
    // A template that fails to load shows up as the redraw's script error.
    ScriptHelper(registry()).loadInvoiceScript(scriptEngine(), m_templateIds.at(index));
    redrawPrintPreview();
}

void InvoicePrintPreviewDialog::addExtraContextMenuItems(QMenu *menu)
{
    if (m_sendMailAction)
        menu->addAction(m_sendMailAction);
    menu->addMenu(m_templateMenu);
}
