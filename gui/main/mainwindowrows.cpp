// The rows of the current invoice in the main window: removing, moving,
// copying and pasting rows, and the keys of the rows table, the buyer field
// and the interest table.

#include "mainwindow.h"

#include "gui/main/invoiceitemtablemodel.h"
#include "gui/main/mainmodel.h"
#include "gui/main/ui_mainwindow.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <algorithm>

namespace {

// Edits the current invoice's rows from the main window and routes the key presses of three
// widgets. Row commands work on selectedInvoiceItems, the unique selected rows in ascending order;
// removal, moves and pastes then leave a single cell selected through makeOnlySelectedCell.
// eventFilter sends rows-table keys to invoiceItemKeyPressed, which moves Enter along the entry
// columns, deletes rows and opens the product picker from column 0. Keys typed into the buyer
// field open the customer picker. The letter tests look only at the first character of a key's
// text.
bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

// A letter: ASCII or any other alphabet's.
bool isLetterKey(const QString &text)
{
    // Only the first character is tested. Above code 127 QChar decides, so 'ä' counts, but digits
    // never do.
    if (text.isEmpty())
        return false;
    const QChar c = text.at(0);
    return isAsciiLetter(c) || (c.unicode() > 127 && c.isLetter());
}

bool isLetterOrDigitKey(const QString &text)
{
    if (text.isEmpty())
        return false;
    const QChar c = text.at(0);
    // Digits count here too, including non-ASCII numbers above code 127.
    return isAsciiLetter(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
           || (c.unicode() > 127 && c.isLetterOrNumber());
}

// The first selected cell of a table, invalid when nothing is selected.
QModelIndex firstSelectedCell(const QTableView *view)
{
    const QModelIndexList cells = view->selectionModel()->selectedIndexes();
    // The first cell in the order selectedIndexes returns, which need not be the top-left cell.
    return cells.isEmpty() ? QModelIndex() : cells.first();
}

void makeOnlySelectedCell(QTableView *view, const QModelIndex &index)
{
    view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
}

} // namespace

void MainWindow::connectRowCommands()
{
    Ui_MainWindow *ui = m_ui.get();
    connect(ui->actionRemoveRow, &QAction::triggered, this, &MainWindow::removeInvoiceItems);
    connect(ui->removeRowPushButton, &QAbstractButton::clicked, this, &MainWindow::removeInvoiceItems);
    connect(ui->actionMoveRowUp, &QAction::triggered, this, &MainWindow::moveRowUp);
    connect(ui->actionMoveRowDown, &QAction::triggered, this, &MainWindow::moveRowDown);
    connect(ui->actionCopy, &QAction::triggered, this, &MainWindow::copyInvoiceItems);
    connect(ui->actionPaste, &QAction::triggered, this, &MainWindow::pasteInvoiceItems);
}

QList<int> MainWindow::selectedInvoiceItems() const
{
    QList<int> rows;
    // Each selected cell adds its row once; for example, cells in rows 3, 1 and 3 give [1, 3]
    // after sorting.
    for (const QModelIndex &index : m_ui->invoiceItemTableView->selectionModel()->selectedIndexes()) {
        if (!rows.contains(index.row()))
            rows.append(index.row());
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

void MainWindow::removeInvoiceItems()
{
    const QList<int> rows = selectedInvoiceItems();
    if (rows.isEmpty())
        return;
    InvoiceItemTableModel *items = m_mainModel->invoiceItemTableModel();
    // Rows are removed from the highest down so the lower row numbers stay valid; for [1, 3], row
    // 3 goes first, then row 1.
    for (auto row = rows.crbegin(); row != rows.crend(); ++row)
        items->removeRow(*row);
    // Totals, balance and labels are refreshed once, after all removals.
    m_mainModel->updateTotalAmount();
    m_mainModel->updateBalance();
    updateAmountLabels();

    // An emptied table gets no new selection.
    if (items->rowCount() == 0)
        return;
    QTableView *view = m_ui->invoiceItemTableView;
    const int first = rows.first();
    // The selection moves to column 0 of the row above the first removed row, or to row 0 when row
    // 0 was removed.
    makeOnlySelectedCell(view, items->index(first > 0 ? first - 1 : 0, 0));
    view->setFocus(Qt::OtherFocusReason);
    view->scrollToBottom();
}

void MainWindow::moveRow(int offset)
{
    QTableView *view = m_ui->invoiceItemTableView;
    const QModelIndex cell = firstSelectedCell(view);
    if (!cell.isValid())
        return;
    InvoiceItemTableModel *items = m_mainModel->invoiceItemTableModel();
    // The selection follows the row, in the same column, only when the model reports the move
    // done.
    if (items->moveRow(cell.row(), cell.row() + offset))
        makeOnlySelectedCell(view, items->index(cell.row() + offset, cell.column()));
}

void MainWindow::moveRowUp()
{
    moveRow(-1);
}

void MainWindow::moveRowDown()
{
    moveRow(1);
}

void MainWindow::copyInvoiceItems()
{
    const QList<int> rows = selectedInvoiceItems();
    if (rows.isEmpty())
        return;
    QString text;
    // Rows are written in ascending order into one text, which replaces the clipboard's content.
    for (int row : rows)
        m_mainModel->invoiceItemTableModel()->invoiceItemToString(row, text);
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

void MainWindow::pasteInvoiceItems()
{
    InvoiceItemTableModel *items = m_mainModel->invoiceItemTableModel();
    // The model parses the clipboard text. Afterwards the table takes focus, and the last row's
    // first cell is selected if any rows exist.
    items->invoiceItemsFromString(QGuiApplication::clipboard()->text(QClipboard::Clipboard));
    QTableView *view = m_ui->invoiceItemTableView;
    view->setFocus(Qt::OtherFocusReason);
    view->scrollToBottom();
    if (items->rowCount() > 0)
        makeOnlySelectedCell(view, items->index(items->rowCount() - 1, 0));
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses are handled here; every other event goes to the base class.
    if (event->type() != QEvent::KeyPress)
        return QMainWindow::eventFilter(watched, event);
    auto *keyEvent = static_cast<QKeyEvent *>(event);
    Ui_MainWindow *ui = m_ui.get();

    if (watched == ui->invoiceItemTableView) {
        // Keys the rows handler takes are consumed, and the rest reach the table as usual.
        if (invoiceItemKeyPressed(keyEvent))
            return true;
    } else if (watched == ui->interestTableView) {
        // Delete removes an interest row only when one is selected, and the key still goes on to
        // the table.
        if (keyEvent->key() == Qt::Key_Delete && ui->interestTableView->selectionModel()->hasSelection())
            removeInterestRow();
    } else if (watched == ui->nameLineEdit) {
        const QString text = keyEvent->text();
        const int key = keyEvent->key();
        // Space, Backspace, a letter or a digit opens the customer picker. Backspace starts it
        // with an empty phrase, while other keys start it with the typed text.
        if (key == Qt::Key_Space || key == Qt::Key_Backspace || isLetterOrDigitKey(text)) {
            // Out of edit mode the picker does not open, but the read-only
            // field must not take the key either.
            openCustomerDialog(key == Qt::Key_Backspace ? QString() : text, false);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

bool MainWindow::invoiceItemKeyPressed(QKeyEvent *event)
{
    QTableView *view = m_ui->invoiceItemTableView;
    const QModelIndex cell = firstSelectedCell(view);
    // Read-only invoices, and a table with no selection, get the default key handling.
    if (!m_mainModel->isEditable() || !cell.isValid())
        return false;
    InvoiceItemTableModel *items = m_mainModel->invoiceItemTableModel();
    const int row = cell.row();
    const int column = cell.column();

    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // Product, text, quantity, unit, unit price and, when shown, discount.
        const int lastEntryColumn = view->isColumnHidden(5) ? 4 : 5;
        // For example, with the discount column 5 hidden, Enter in column 4 of row 2 of 5 edits
        // row 3, column 0. On the last row it adds a new row instead.
        QModelIndex next;
        if (column < lastEntryColumn) {
            next = items->index(row, column + 1);
        } else if (row == items->rowCount() - 1) {
            addInvoiceItem();
            return true;
        } else {
            next = items->index(row + 1, 0);
        }
        makeOnlySelectedCell(view, next);
        view->edit(next);
        return true;
    }
    case Qt::Key_Delete:
        // Delete removes every selected row, not just the current cell's row.
        removeInvoiceItems();
        return true;
    default:
        break;
    }

    // The remaining keys open the product picker only from column 0.
    if (column != 0)
        return false;
    const QString text = event->text();
    // An apostrophe or a space opens the picker with no phrase, and a letter opens it searching
    // for that letter; digits fall through to the table.
    if (text == QLatin1String("'") || text == QLatin1String(" ")) {
        dialogRequested();
        return true;
    }
    if (isLetterKey(text)) {
        dialogRequested(text);
        return true;
    }
    return false;
}
