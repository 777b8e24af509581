#ifndef NORVELA_ABOUTDIALOG_H
#define NORVELA_ABOUTDIALOG_H

#include <QDialog>

#include <memory>

class Registry;
class Ui_AboutDialog;

// "Tietoja ohjelmasta": the program's icon, name and version and a rights
// notice, closed with its one Close button.
class AboutDialog : public QDialog
{
    Q_OBJECT

public:
    AboutDialog(Registry *registry, QWidget *parent = nullptr);
    ~AboutDialog() override;

protected:
    void changeEvent(QEvent *event) override;

private:
    void setupUi();
    void showNameAndVersion();

    std::unique_ptr<Ui_AboutDialog> m_ui;
    // Not read: the box shows only what the application object knows.
    Registry *m_registry;
};

#endif
