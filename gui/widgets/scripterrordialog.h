#ifndef NORVELA_SCRIPTERRORDIALOG_H
#define NORVELA_SCRIPTERRORDIALOG_H

#include <QDialog>

#include <memory>

class Ui_ScriptErrorDialog;

// Shows why a print script failed: the engine's error text, one paragraph
// per message, always as plain text (markup in a message is shown, never
// interpreted). Its callers make it on the stack, append and run it.
class ScriptErrorDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ScriptErrorDialog(QWidget *parent = nullptr);
    ~ScriptErrorDialog() override;

    void appendText(const QString &message);

protected:
    void changeEvent(QEvent *event) override;

private:
    void setCloseButtonText();

    std::unique_ptr<Ui_ScriptErrorDialog> m_ui;
};

#endif
