#ifndef NORVELA_PAYMENTPRINTPREVIEWDIALOG_H
#define NORVELA_PAYMENTPRINTPREVIEWDIALOG_H

#include "gui/workflow/listprintpreviewdialog.h"

class PaymentPrintModel;

// The preview of the payment journal, on a model of its own searched by
// invoice and payment conditions; the twin of the invoice list preview,
// its choices kept in the group "paymentPrint". The payment import turns
// its search off and shows just the payments it saved.
class PaymentPrintPreviewDialog : public ListPrintPreviewDialog
{
    Q_OBJECT
public:
    PaymentPrintPreviewDialog(Registry *registry, QWidget *parent = nullptr);

    PaymentPrintModel *paymentPrintModel() const;
    bool searchEnabled() const;
    // Also enables or disables the search command, which stays visible.
    void setSearchEnabled(bool enabled);

public slots:
    // Runs the journal on the current criteria, without an invoice limit.
    void findPayments();

protected:
    ListReportPrintModel *listModel() const override;
    void sortModel(int column) override;

protected slots:
    void showSearchDialog() override;

private:
    PaymentPrintModel *m_model;
    bool m_searchEnabled = true;
};

#endif
