/*
 * Shows the invoice list report in the shared list preview, with the invoice columns plus amount,
 * VAT, balance and reference number columns. The model it owns holds the criteria that both
 * findInvoices and the search dialog change, and each change redraws the preview from that model.
 */
#include "invoicelistprintpreviewdialog.h"

#include "core/invoicecriteria.h"
#include "gui/workflow/searchdialog.h"
#include "print/invoicelistprintmodel.h"

InvoiceListPrintPreviewDialog::InvoiceListPrintPreviewDialog(Registry *registry, QWidget *parent)
    : ListPrintPreviewDialog(registry, QStringLiteral("invoiceListPrint"), parent),
      m_model(new InvoiceListPrintModel(registry, this))
{
    setupListToolBar(invoiceColumns() + QList<Column>{
                      {QStringLiteral("totalAmountVatExcluded"), tr("Veroton"), true},
                      {QStringLiteral("totalVatAmount"), tr("ALV"), true},
                      {QStringLiteral("totalAmountVatIncluded"), tr("Verollinen"), true},
                      {QStringLiteral("balance"), tr("Avoin saldo"), true},
                      {QStringLiteral("referenceNumber"), tr("Viitenumero"), false}});
}

InvoiceListPrintModel *InvoiceListPrintPreviewDialog::invoiceListPrintModel() const
{
    return m_model;
}

ListReportPrintModel *InvoiceListPrintPreviewDialog::listModel() const
{
    return m_model;
}

void InvoiceListPrintPreviewDialog::sortModel(int column)
{
    m_model->sort(column);
}

void InvoiceListPrintPreviewDialog::findInvoices()
{
    // -1 lifts the row limit so every match is listed; sorting by the toolbar's chosen column
    // comes before the redraw.
    m_model->criteria()->limit = -1;
    m_model->sort(sortColumn());
    updatePrintPreview(m_model);
}

void InvoiceListPrintPreviewDialog::showSearchDialog()
{
    SearchDialog dialog(registry(), this);
    dialog.fromCriteria(m_model->criteria());
    // A cancelled search leaves the criteria and the preview as they were.
    if (dialog.exec() != QDialog::Accepted)
        return;
    dialog.toCriteria(m_model->criteria());
    updatePrintPreview(m_model);
}
