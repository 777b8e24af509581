#ifndef NORVELA_INVOICELISTPRINTPREVIEWDIALOG_H
#define NORVELA_INVOICELISTPRINTPREVIEWDIALOG_H

#include "gui/workflow/listprintpreviewdialog.h"

class InvoiceListPrintModel;

// The preview of the invoice list report, on a model of its own whose
// criteria the caller fills; the user may search again, choose the
// columns and the order. Choices are kept in the group "invoiceListPrint".
class InvoiceListPrintPreviewDialog : public ListPrintPreviewDialog
{
    Q_OBJECT
public:
    InvoiceListPrintPreviewDialog(Registry *registry, QWidget *parent = nullptr);

    InvoiceListPrintModel *invoiceListPrintModel() const;

public slots:
    // Runs the report on the current criteria, without a row limit.
    void findInvoices();

protected:
    ListReportPrintModel *listModel() const override;
    void sortModel(int column) override;

protected slots:
    void showSearchDialog() override;

private:
    InvoiceListPrintModel *m_model;
};

#endif
