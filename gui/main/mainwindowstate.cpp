// The main window's size, position, toolbar and docks, and the column
// layouts of its four tables, kept in the settings group "mainWindow" from
// one run to the next; and the close that stores the edited invoice first.

#include "mainwindow.h"

#include "db/registry.h"
#include "db/settingsfilewrite.h"
#include "gui/main/mainmodel.h"
#include "gui/main/ui_mainwindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QSettings>
#include <QTableView>
#include <QWindow>

#include <vector>

namespace {

// Saves and restores the main window's geometry, its toolbar and dock state, and the column widths
// and hidden columns of four tables under the settings group mainWindow. columnLayouts gives each
// table's subgroup, default widths and the columns whose hidden state is kept. restoreColumnLayout
// reads these from QSettings, and saveColumnLayout writes them through a SettingsFileWrite.
// showEvent restores geometry and state, falling back to a centred default size. closeEvent saves
// the invoice, writes everything in one SettingsFileWrite and then closes the database.
const char mainWindowGroup[] = "mainWindow";
const char columnsArray[] = "columns";
const int defaultWidth = 1300;
const int defaultHeight = 700;

// One table's stored layout. widths holds a default width for each stored column, so its size is
// also the number of columns kept.
struct ColumnLayout
{
    const char *group;
    QTableView *view;
    std::vector<int> widths;
    // Columns whose hidden state is stored, with its default.
    std::vector<std::pair<int, bool>> hidden;
};

// Rebuilt on every call from the current ui pointers. For example, invoiceTable keeps four widths,
// with column 2 shown and column 3 hidden by default.
std::vector<ColumnLayout> columnLayouts(Ui_MainWindow *ui)
{
    // The fifth column of the invoice list, the total, is not kept.
    return {{"invoiceTable", ui->invoiceTableView, {50, 110, 90, 90}, {{2, false}, {3, true}}},
            {"paymentTable", ui->paymentTableView, {100, 140, 100}, {}},
            {"invoiceItemTable",
             ui->invoiceItemTableView,
             {150, 150, 100, 100, 100, 100, 140, 100, 100},
             {{5, false}, {6, true}, {7, true}}},
            {"interestOnArrearsTable", ui->interestTableView, {35, 100, 80, 120}, {}}};
}

} // namespace

void MainWindow::restoreColumnLayout()
{
    QSettings *settings = m_registry->appSettings();
    settings->beginGroup(QLatin1String(mainWindowGroup));
    for (const ColumnLayout &layout : columnLayouts(m_ui.get())) {
        settings->beginGroup(QLatin1String(layout.group));
        // Read by index whatever size the file records.
        settings->beginReadArray(QLatin1String(columnsArray));
        for (int column = 0; column < int(layout.widths.size()); ++column) {
            settings->setArrayIndex(column);
            // A missing entry falls back to that column's default width.
            const int width = settings->value(QStringLiteral("size"), layout.widths.at(column)).toInt();
            layout.view->horizontalHeader()->resizeSection(column, width);
        }
        // The hidden flags sit in the same array, at each column's own index.
        for (const auto &[column, hiddenByDefault] : layout.hidden) {
            settings->setArrayIndex(column);
            layout.view->setColumnHidden(column, settings->value(QStringLiteral("hidden"), hiddenByDefault).toBool());
        }
        settings->endArray();
        settings->endGroup();
    }
    settings->endGroup();
}

void MainWindow::saveColumnLayout(SettingsFileWrite *write)
{
    write->beginGroup(QLatin1String(mainWindowGroup));
    for (const ColumnLayout &layout : columnLayouts(m_ui.get())) {
        write->beginGroup(QLatin1String(layout.group));
        // The array is written with one entry per stored width, and the hidden flags land on those
        // same indexes.
        write->beginWriteArray(QLatin1String(columnsArray), int(layout.widths.size()));
        for (int column = 0; column < int(layout.widths.size()); ++column) {
            write->setArrayIndex(column);
            write->setValue(QStringLiteral("size"), layout.view->horizontalHeader()->sectionSize(column));
        }
        for (const auto &entry : layout.hidden) {
            write->setArrayIndex(entry.first);
            write->setValue(QStringLiteral("hidden"), layout.view->isColumnHidden(entry.first));
        }
        write->endArray();
        write->endGroup();
    }
    write->endGroup();
}

void MainWindow::showEvent(QShowEvent *event)
{
    QSettings *settings = m_registry->appSettings();
    settings->beginGroup(QLatin1String(mainWindowGroup));
    restoreGeometry(settings->value(QStringLiteral("geometry")).toByteArray());
    // When no saved state restores, the default 1300 by 700 is clamped to the screen's available
    // area and centred. For example, with 1280 by 1024 available it becomes 1280 by 700 at 0, 162.
    if (!restoreState(settings->value(QStringLiteral("state")).toByteArray(), 0)) {
        int availableWidth = 0;
        int availableHeight = 0;
        const QWindow *window = windowHandle();
        if (window && window->screen()) {
            const QRect available = window->screen()->availableGeometry();
            availableWidth = available.width();
            availableHeight = available.height();
        }
        int width = defaultWidth;
        int height = defaultHeight;
        if (availableWidth > 0)
            width = qMin(width, availableWidth);
        if (availableHeight > 0)
            height = qMin(height, availableHeight);
        setGeometry((availableWidth - width) / 2, (availableHeight - height) / 2, width, height);
    }
    settings->endGroup();
    QMainWindow::showEvent(event);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // m_closing is set while the invoice is saved, and cleared again when the save fails, which
    // leaves the window open.
    m_closing = true;
    if (!saveInvoice()) {
        event->ignore();
        m_closing = false;
        return;
    }
    // One write of what the window looks like; a layout the user left as
    // it was leaves the file untouched.
    SettingsFileWrite write(m_registry->appSettings());
    write.beginGroup(QLatin1String(mainWindowGroup));
    write.setValue(QStringLiteral("geometry"), saveGeometry());
    write.setValue(QStringLiteral("state"), saveState(0));
    write.endGroup();
    saveColumnLayout(&write);
    write.write();
    // The product picker's settings are saved before the database is closed and the close is
    // accepted.
    saveProductDialogSettings();
    m_mainModel->closeDatabase();
    event->accept();
}
