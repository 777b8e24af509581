// The company list (F10) and the about box.
#include "mainwindow.h"

#include "gui/main/ui_mainwindow.h"
#include "gui/settings/aboutdialog.h"
#include "gui/settings/databasedialog.h"

#include <QAction>

void MainWindow::connectCompanyCommands()
{
    connect(m_ui->actionDatabase, &QAction::triggered, this, &MainWindow::showDatabaseDialog);
    connect(m_ui->actionAbout, &QAction::triggered, this, &MainWindow::showAboutDialog);
}

void MainWindow::showDatabaseDialog()
{
    DatabaseDialog dialog(m_registry, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (!saveInvoice())
        return;
    // The company chosen is its entry, not its number alone: another entry
    // may share the number.
    const QVariantMap entry = dialog.selectedEntry();
    if (entry.isEmpty())
        openDatabase(dialog.selectedDatabase());
    else
        openDatabase(entry);
}

void MainWindow::showAboutDialog()
{
    AboutDialog dialog(m_registry, this);
    dialog.exec();
}
