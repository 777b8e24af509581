/*
 * Ties the payment journal model to the shared list preview. The constructor makes the model and
 * sets up ten columns: the six invoice columns, then four payment columns at indexes 6 to 9. The
 * search dialog edits both the invoice and the payment criteria of the model, then runs it again.
 */
#include "paymentprintpreviewdialog.h"

#include "core/invoicecriteria.h"
#include "gui/workflow/searchdialog.h"
#include "print/paymentprintmodel.h"

#include <QAction>

PaymentPrintPreviewDialog::PaymentPrintPreviewDialog(Registry *registry, QWidget *parent)
    : ListPrintPreviewDialog(registry, QStringLiteral("paymentPrint"), parent),
      m_model(new PaymentPrintModel(registry, this))
{
    setupListToolBar(invoiceColumns() + QList<Column>{
                      {QStringLiteral("totalAmountVatIncluded"), tr("Loppusumma"), true},
                      {QStringLiteral("paymentAmount"), tr("Suoritus"), true},
                      {QStringLiteral("paymentDate"), tr("Maksupäivä"), true},
                      {QStringLiteral("bankAccount"), tr("Pankkitili"), true}});
}

PaymentPrintModel *PaymentPrintPreviewDialog::paymentPrintModel() const
{
    return m_model;
}

bool PaymentPrintPreviewDialog::searchEnabled() const
{
    return m_searchEnabled;
}

void PaymentPrintPreviewDialog::setSearchEnabled(bool enabled)
{
    m_searchEnabled = enabled;
    searchAction()->setEnabled(enabled);
}

ListReportPrintModel *PaymentPrintPreviewDialog::listModel() const
{
    return m_model;
}

void PaymentPrintPreviewDialog::sortModel(int column)
{
    m_model->sort(column);
}

void PaymentPrintPreviewDialog::findPayments()
{
    // The model is sorted by the column chosen in the sort box before the run, so the first
    // drawing already follows it.
    m_model->invoiceCriteria()->limit = -1;
    m_model->sort(sortColumn());
    updatePrintPreview(m_model);
}

void PaymentPrintPreviewDialog::showSearchDialog()
{
    // While the search is turned off this returns at once, whatever called it.
    if (!m_searchEnabled)
        return;
    SearchDialog dialog(registry(), this);
    dialog.setPaymentCriteriaEnabled(true);
    dialog.fromCriteria(m_model->invoiceCriteria());
    dialog.fromPaymentCriteria(m_model->paymentCriteria());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The criteria change only when the dialog is accepted. A cancel leaves the model and the
    // preview as they were.
    dialog.toCriteria(m_model->invoiceCriteria());
    dialog.toPaymentCriteria(m_model->paymentCriteria());
    updatePrintPreview(m_model);
}
