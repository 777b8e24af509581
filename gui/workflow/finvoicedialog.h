#ifndef NORVELA_FINVOICEDIALOG_H
#define NORVELA_FINVOICEDIALOG_H

#include <QDialog>
#include <QString>

class PrintScript;
class Registry;
class Ui_FinvoiceDialog;

// Shows the company's Finvoice script (the stored print script of type
// "finvoice", else the compiled-in one) and lets the user change it. OK
// removes the stored script when the text equals the compiled-in one and
// stores any other text; the registry's print-script list is fetched again
// at once, so the next export uses the change.
class FinvoiceDialog : public QDialog
{
    Q_OBJECT
public:
    FinvoiceDialog(Registry *registry, QWidget *parent = nullptr);
    ~FinvoiceDialog() override;

    // Fills the editor; run exec() only when this gave true.
    bool loadScript();

protected:
    void changeEvent(QEvent *event) override;

private slots:
    void saveScriptAndAccept();
    void toggleEditMode(bool checked);
    void restoreScript();

private:
    void loadBuiltInScript();
    bool saveScript();

    Ui_FinvoiceDialog *m_ui;
    Registry *m_registry;
    PrintScript *m_printScript;
    QString m_builtInScript;
};

#endif
