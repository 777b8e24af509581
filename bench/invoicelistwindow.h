#pragma once

// The invoice list as the main window shows it: the main model's list
// behind its sorting proxy in a shown table view sorted by the first column.

#include "gui/main/mainmodel.h"

#include <QApplication>
#include <QSortFilterProxyModel>
#include <QTableView>

class Registry;

struct InvoiceListWindow
{
    explicit InvoiceListWindow(Registry *registry)
        : model(registry)
    {
        view.setModel(model.invoiceProxyModel());
        view.setSortingEnabled(true);
        view.sortByColumn(0, Qt::AscendingOrder);
        view.resize(400, 600);
        view.show();
        QApplication::processEvents();
    }

    MainModel model;
    QTableView view;
};
