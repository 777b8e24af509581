#ifndef NORVELA_EXPORTDIALOG_H
#define NORVELA_EXPORTDIALOG_H

#include <QDialog>
#include <QString>
#include <QStringList>

#include <memory>

class Customer;
class ECMAScriptEngine;
class Invoice;
class InvoiceCriteria;
class InvoicePrintModel;
class PrintScriptEngine;
class Registry;
class ScriptLoader;
class Ui_ExportDialog;
class XmlScriptEngine;

// Writes the sample invoice, or every invoice of the invoice list's last
// search, to PDF files drawn by the company's invoice script and/or Finvoice
// files written by its Finvoice script. The dialog's own choices live in the
// settings file's group "exportInvoicesWindow"; the company's Finvoice
// identifiers and switches in the settings record under "finvoice/". OK runs
// an export and closes the dialog only when the run succeeded.
class ExportDialog : public QDialog
{
    Q_OBJECT
public:
    ExportDialog(Registry *registry, QWidget *parent = nullptr);
    ~ExportDialog() override;

    // Filled by the caller; used with "Kaikki laskulistan laskut".
    InvoiceCriteria *criteria() const;
    // Not owned; its customer is looked up for the file-name examples.
    void setSampleInvoice(Invoice *invoice);
    Invoice *sampleInvoice() const;

protected:
    void changeEvent(QEvent *event) override;

private slots:
    void exportInvoices();
    void showPdfDirectoryDialog();
    void showXmlDirectoryDialog();
    void showFinvoiceDialog();
    void pdfTemplateEdited(const QString &text);
    void xmlTemplateEdited(const QString &text);

private:
    void setupUi();
    bool checkDirectory(const QString &path);
    void showScriptError(ECMAScriptEngine *engine);
    void showScriptError(const QString &text);
    QString exampleText(const QString &templateText) const;
    void showDirectoryDialog(class QLineEdit *field);
    // The free name of a file of the template in the folder.
    QString targetFileName(const QString &folder, const QString &templateText, Invoice *invoice,
                           Customer *customer) const;

    Ui_ExportDialog *m_ui;
    Registry *m_registry;
    Invoice *m_sampleInvoice = nullptr;
    Customer *m_sampleCustomer = nullptr;
    InvoicePrintModel *m_printModel;
    std::unique_ptr<InvoiceCriteria> m_criteria;
    PrintScriptEngine *m_engine;
    XmlScriptEngine *m_xmlEngine;
    std::unique_ptr<ScriptLoader> m_scriptLoader;
    QStringList m_schemaNames;
    QStringList m_schemaVersions;
};

#endif
