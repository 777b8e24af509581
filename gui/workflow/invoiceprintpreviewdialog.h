#ifndef NORVELA_INVOICEPRINTPREVIEWDIALOG_H
#define NORVELA_INVOICEPRINTPREVIEWDIALOG_H

#include "gui/workflow/printpreviewdialog.h"

#include <QList>

class InvoicePrintModel;

// The preview of invoice documents (invoices, reminders, receipts, delivery
// notes). Its context menu's template menu redraws the same invoices with
// another invoice script, compiled-in or stored, for this window only: the
// company's chosen template stays as it is.
class InvoicePrintPreviewDialog : public PrintPreviewDialog
{
    Q_OBJECT
public:
    InvoicePrintPreviewDialog(Registry *registry, QWidget *parent = nullptr);

    // The model the e-mail command sends (not owned).
    void setInvoicePrintModel(InvoicePrintModel *model);
    InvoicePrintModel *invoicePrintModel() const;
    // Puts the e-mail command before the page buttons.
    void addSendMailButton();

public slots:
    void sendMail();
    void setPrintScript(int index);

protected:
    void addExtraContextMenuItems(QMenu *menu) override;

private:
    void buildTemplateMenu();

    InvoicePrintModel *m_invoicePrintModel = nullptr;
    QAction *m_sendMailAction = nullptr;
    QMenu *m_templateMenu;
    // The print script id of each template menu entry, in menu order.
    QList<int> m_templateIds;
};

#endif
