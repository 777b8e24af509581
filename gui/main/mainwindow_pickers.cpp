// Placeholder until the picker dialogs are merged: the commands that need
// them do nothing yet.

#include "mainwindow.h"

void MainWindow::connectPickers() {}
void MainWindow::dialogRequested(const QString &) {}
void MainWindow::invoiceItemDoubleClicked(const QModelIndex &) {}
void MainWindow::openCustomerDialog(const QString &, bool) {}
void MainWindow::showCustomerDialog() {}
void MainWindow::saveProductDialogSettings() {}
