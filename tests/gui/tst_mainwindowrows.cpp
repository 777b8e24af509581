/*
 * Qt Test cases for the main window's invoice rows table: Return and Enter moving through cells,
 * deleting and moving rows, and copying rows between invoices. Each test opens its own
 * WindowFixture with seeded data; openNewInvoice adds a customer and default product, starts a new
 * invoice with F7 and expects one row. A fresh ModalAnswerer from init answers any box with No and
 * records it, so each test ends by checking that no box appeared. rowTexts reads the view's text
 * column, and storedRows reads rows back from the database to check what was saved.
 */
#include "core/invoice.h"
#include "core/invoiceitem.h"
#include "core/product.h"
#include "core/settings.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/main/invoiceitemtablemodel.h"
#include "gui/main/mainmodel.h"
#include "gui/main/mainwindow.h"
#include "tests/gui/support/modalanswerer.h"
#include "tests/gui/support/testcompany.h"
#include "tests/gui/support/windowfixture.h"
#include "tests/support/testenvironment.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QItemSelectionModel>
#include <QLabel>
#include <QTableView>
#include <QtTest>

#include <memory>

// The rows table of the main window: Return walking the cells, Delete,
// moving rows, and rows copied from one invoice and pasted into another.
class TestMainWindowRows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void returnWalksCells_data();
    void returnWalksCells();
    void deleteAndMoveRows();
    void copyAndPasteBetweenInvoices_data();
    void copyAndPasteBetweenInvoices();

private:
    // findChild by object name; the result is null if no child matches, and callers use it
    // unchecked.
    template<typename T>
    static T *child(QWidget *window, const char *name)
    {
        return window->findChild<T *>(QLatin1String(name));
    }
    // A new invoice for a customer, with the default product "10" on its
    // first row.
    bool openNewInvoice(WindowFixture &fixture, const QString &backend);
    static QStringList rowTexts(MainWindow *window);
    static QList<InvoiceItem> storedRows(Registry *registry, int invoiceId);

    // Created anew in init so one test's recorded boxes never reach the next.
    std::unique_ptr<ModalAnswerer> m_answerer;
    // Written inside the fixture's seeding lambdas, which run during fixture.open.
    int m_customerId = -1;
};

void TestMainWindowRows::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
}

void TestMainWindowRows::init()
{
    m_answerer = std::make_unique<ModalAnswerer>(QMessageBox::No);
}

void TestMainWindowRows::cleanup()
{
    m_answerer.reset();
}

// Amounts use four decimals: 1240000 is 124,00. The lambda adds the product only if the customer
// was added.
bool TestMainWindowRows::openNewInvoice(WindowFixture &fixture, const QString &backend)
{
    Product product;
    if (!fixture.open(backend, [&](Query *query) {
            m_customerId = TestCompany::addCustomer(query, QStringLiteral("Asiakas Oy"));
            return m_customerId >= 0
                   && WindowFixture::addProduct(query, QStringLiteral("10"), QStringLiteral("Konsultointi"), 1240000,
                                                2400, true, &product);
        }))
        return false;
    MainWindow *window = fixture.window();
    // Set after seeding and before F7, so the new invoice's first row takes this product.
    fixture.registry()->settings()->setProperty(QStringLiteral("settings/defaultProduct"), product.id);
    window->show();
    if (!QTest::qWaitForWindowActive(window))
        return false;
    QTest::keyClick(window, Qt::Key_F7);
    window->setCustomer(m_customerId);
    // The new invoice must hold only the default product's row; anything else fails the callers'
    // QVERIFY.
    return window->mainModel()->invoiceItemTableModel()->rowCount() == 1;
}

// Column 1 holds the row text, which deleteAndMoveRows sets to r0, r1 and so on.
QStringList TestMainWindowRows::rowTexts(MainWindow *window)
{
    const QAbstractItemModel *model = child<QTableView>(window, "invoiceItemTableView")->model();
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row)
        texts << model->index(row, 1).data().toString();
    return texts;
}

// A failed fetch returns an empty list, which then shows up as a size mismatch in the caller.
QList<InvoiceItem> TestMainWindowRows::storedRows(Registry *registry, int invoiceId)
{
    QList<InvoiceItem> rows;
    const std::unique_ptr<Query> query(registry->database()->query());
    if (!query->fetchInvoiceItems(invoiceId))
        return rows;
    while (query->next()) {
        InvoiceItem item;
        query->invoiceItem(&item);
        rows << item;
    }
    return rows;
}

// Column 5 is the discount column; Return stops at the last visible entry column, 4 or 5.
void TestMainWindowRows::returnWalksCells_data()
{
    QTest::addColumn<bool>("discountShown");
    QTest::addColumn<int>("lastEntryColumn");
    QTest::newRow("discount hidden") << false << 4;
    QTest::newRow("discount shown") << true << 5;
}

void TestMainWindowRows::returnWalksCells()
{
    QFETCH(bool, discountShown);
    QFETCH(int, lastEntryColumn);
    WindowFixture fixture;
    QVERIFY(openNewInvoice(fixture, QStringLiteral("sqlite")));
    MainWindow *window = fixture.window();
    auto *view = child<QTableView>(window, "invoiceItemTableView");
    child<QAction>(window, "actionToggleDiscountColumn")->setChecked(discountShown);
    QCOMPARE(view->isColumnHidden(5), !discountShown);
    const QAbstractItemModel *model = view->model();

    // Clicking cell (0, 0) makes it current, so each Return moves one column to the right.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      view->visualRect(model->index(0, 0)).center());
    for (int column = 1; column <= lastEntryColumn; ++column) {
        QTest::keyClick(view, Qt::Key_Return);
        QCOMPARE(view->currentIndex(), model->index(0, column));
        // The cell's editor is open; Escape leaves it unchanged.
        QWidget *editor = QApplication::focusWidget();
        // The editor must be a focused child of the view, proving that Return opened the cell for
        // editing.
        QVERIFY(editor && editor != view && view->isAncestorOf(editor));
        QTest::keyClick(editor, Qt::Key_Escape);
        // Focus returns to the view only after the editor closes, so the check waits for it.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(view));
    }
    // On the last row the last entry cell adds a row with the default
    // product and selects its product cell.
    QTest::keyClick(view, Qt::Key_Return);
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("10 Konsultointi"));
    // Only the new row's product cell is selected, and it shows the default product's number and
    // name.
    QCOMPARE(view->selectionModel()->selectedIndexes(), QModelIndexList{model->index(1, 0)});

    // From a row above the last, it goes on to the next row's product cell.
    view->selectionModel()->setCurrentIndex(model->index(0, lastEntryColumn), QItemSelectionModel::ClearAndSelect);
    // Enter behaves like Return: from row 0's last entry cell it moves to row 1's product cell and
    // opens its editor, without adding a row.
    QTest::keyClick(view, Qt::Key_Enter);
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(view->currentIndex(), model->index(1, 0));
    QVERIFY(view->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY2(m_answerer->texts().isEmpty(), qPrintable(m_answerer->texts().join('\n')));
}

// Six rows of quantity 10000 (one each) at 124,00 give 744,00; after two rows are deleted, 4 ×
// 124,00 gives 496,00.
void TestMainWindowRows::deleteAndMoveRows()
{
    WindowFixture fixture;
    QVERIFY(openNewInvoice(fixture, QStringLiteral("sqlite")));
    MainWindow *window = fixture.window();
    auto *view = child<QTableView>(window, "invoiceItemTableView");
    InvoiceItemTableModel *items = window->mainModel()->invoiceItemTableModel();
    for (int row = 1; row < 6; ++row)
        window->addInvoiceItem();
    for (int row = 0; row < 6; ++row) {
        items->setText(row, QStringLiteral("r%1").arg(row));
        items->setQuantity(row, 10000);
    }
    QCOMPARE(child<QLabel>(window, "totalAmountLabel")->text(), QStringLiteral("744,00"));

    // Rows 2 and 4 go, 4 first; row 1 is selected afterwards.
    QItemSelectionModel *selection = view->selectionModel();
    // Cells in different columns of rows 2 and 4 still select those whole invoice rows.
    selection->select(items->index(2, 1), QItemSelectionModel::ClearAndSelect);
    selection->select(items->index(4, 3), QItemSelectionModel::Select);
    QCOMPARE(window->selectedInvoiceItems(), (QList<int>{2, 4}));
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Delete);
    QCOMPARE(rowTexts(window), (QStringList{"r0", "r1", "r3", "r5"}));
    // After the delete, only column 0 of row 1 is selected, the row just above the first one
    // removed.
    QCOMPARE(selection->selectedIndexes(), QModelIndexList{items->index(1, 0)});
    QCOMPARE(child<QLabel>(window, "totalAmountLabel")->text(), QStringLiteral("496,00"));

    // Ctrl+Down and Ctrl+Up move the row and the selection with it; the
    // ends refuse.
    selection->setCurrentIndex(items->index(1, 2), QItemSelectionModel::ClearAndSelect);
    QTest::keyClick(view, Qt::Key_Down, Qt::ControlModifier);
    QCOMPARE(rowTexts(window), (QStringList{"r0", "r3", "r1", "r5"}));
    QCOMPARE(view->currentIndex(), items->index(2, 2));
    // The first of these moves r1 to the last row; the second, at the end, changes nothing.
    QTest::keyClick(view, Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_Down, Qt::ControlModifier);
    QCOMPARE(rowTexts(window), (QStringList{"r0", "r3", "r5", "r1"}));
    QCOMPARE(view->currentIndex(), items->index(3, 2));
    selection->setCurrentIndex(items->index(0, 1), QItemSelectionModel::ClearAndSelect);
    // Ctrl+Up on row 0 is refused, so the order stays as it was.
    QTest::keyClick(view, Qt::Key_Up, Qt::ControlModifier);
    QCOMPARE(rowTexts(window), (QStringList{"r0", "r3", "r5", "r1"}));

    // The remove button takes every selected row; none left, none selected.
    view->selectAll();
    QTest::mouseClick(child<QWidget>(window, "removeRowPushButton"), Qt::LeftButton);
    QCOMPARE(items->rowCount(), 0);
    // An empty invoice totals 0,00.
    QCOMPARE(child<QLabel>(window, "totalAmountLabel")->text(), QStringLiteral("0,00"));
    QVERIFY2(m_answerer->texts().isEmpty(), qPrintable(m_answerer->texts().join('\n')));
}

// Copying must keep the stored VAT-inclusive amounts whichever VAT display mode is active.
void TestMainWindowRows::copyAndPasteBetweenInvoices_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<bool>("vatIncluded");
    QTest::newRow("sqlite") << QStringLiteral("sqlite") << true;
    QTest::newRow("sqlite, prices without VAT") << QStringLiteral("sqlite") << false;
    QTest::newRow("postgresql") << QStringLiteral("postgresql") << true;
}

// Invoices 1 and 2 start with zero totals; invoice 1 gets four rows, and only the first three are
// copied.
void TestMainWindowRows::copyAndPasteBetweenInvoices()
{
    QFETCH(QString, backend);
    QFETCH(bool, vatIncluded);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    WindowFixture fixture;
    int sourceId = -1;
    int targetId = -1;
    QVERIFY(fixture.open(backend, [&](Query *query) {
        m_customerId = TestCompany::addCustomer(query, QStringLiteral("Asiakas Oy"));
        if (!WindowFixture::addProduct(query, QStringLiteral("10"), QStringLiteral("Konsultointi"), 1240000, 2400)
            || !WindowFixture::addProduct(query, QStringLiteral("20"), QStringLiteral("Kirja"), 160000, 2500, false))
            return false;
        const QDate date(2024, 5, 2);
        sourceId = TestCompany::addInvoice(query, 1, m_customerId, date, date.addDays(14), 0, 0);
        targetId = TestCompany::addInvoice(query, 2, m_customerId, date, date.addDays(14), 0, 0);
        // A row with a negative quantity (a refund) and a discount, one with
        // a negative price, and one whose product is not in the register.
        const QList<std::tuple<QString, QString, long long, long long, int, int>> rows{
            {"10", "Suunnittelu", 25000, 1240000, 1000, 2400},
            {"20", "Palautus", -15000, 200000, 0, 2500},
            {"10", "Hyvitys", 10000, -620000, 0, 2400},
            {"99", "Vanha tuote", 10000, 50000, 0, 1400}};
        int rowNumber = 0;
        for (const auto &[number, text, quantity, amount, discount, vatRate] : rows) {
            InvoiceItem item;
            item.invoiceId = sourceId;
            item.productNumber = number;
            item.productName = QStringLiteral("Tuote");
            item.text = text;
            item.unitCode = QStringLiteral("kpl");
            item.quantity = quantity;
            item.setAmountVatIncluded(amount);
            item.vatRate = vatRate;
            item.discount = discount;
            item.rowNumber = rowNumber++;
            // A failed save returns false from the lambda, so fixture.open fails the QVERIFY.
            if (!query->saveInvoiceItem(&item))
                return false;
        }
        return sourceId >= 0 && targetId >= 0;
    }));
    MainWindow *window = fixture.window();
    MainModel *model = window->mainModel();
    auto *view = child<QTableView>(window, "invoiceItemTableView");
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window));
    (vatIncluded ? child<QAction>(window, "actionVatIncluded") : child<QAction>(window, "actionVatExcluded"))
        ->trigger();

    // The first three rows of invoice 1, copied out of edit mode.
    QTest::keyClick(window, Qt::Key_PageUp, Qt::ControlModifier);
    QCOMPARE(model->invoice()->id, sourceId);
    QCOMPARE(view->model()->rowCount(), 4);
    // Clearing the clipboard first means the text read next comes from this copy.
    QGuiApplication::clipboard()->clear();
    view->selectionModel()->select(QItemSelection(view->model()->index(0, 1), view->model()->index(2, 1)),
                                   QItemSelectionModel::ClearAndSelect);
    child<QAction>(window, "actionCopy")->trigger();
    const QString copied = QGuiApplication::clipboard()->text();
    // A selection in column 1 over rows 0 to 2 copies three rows, each ending in a newline.
    QCOMPARE(copied.count(QLatin1Char('\n')), 3);
    // Negative quantities and prices are written with U+2212, the Unicode minus sign, rather than
    // a hyphen.
    QVERIFY2(copied.contains(QChar(0x2212)), qPrintable(copied));

    // Pasted into invoice 2 in edit mode, stored and read back.
    QTest::keyClick(window, Qt::Key_PageDown);
    QCOMPARE(model->invoice()->id, targetId);
    // Pasting needs edit mode, which F6 turns on; the second F6 leaves it and stores the rows.
    QTest::keyClick(window, Qt::Key_F6);
    QVERIFY(model->isEditable());
    view->setFocus();
    QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(view->model()->rowCount(), 3);
    // After pasting, only the last pasted row's product cell is selected.
    QCOMPARE(view->selectionModel()->selectedIndexes(), QModelIndexList{view->model()->index(2, 0)});
    QTest::keyClick(window, Qt::Key_F6);
    // If storing fails, the recorded boxes are printed as the failure message.
    QVERIFY2(!model->isEditable(), qPrintable(m_answerer->texts().join('\n')));

    const QList<InvoiceItem> source = storedRows(fixture.registry(), sourceId);
    const QList<InvoiceItem> target = storedRows(fixture.registry(), targetId);
    QCOMPARE(target.size(), 3);
    for (int row = 0; row < target.size(); ++row) {
        const InvoiceItem &from = source.at(row);
        const InvoiceItem &to = target.at(row);
        QCOMPARE(to.text, from.text);
        QCOMPARE(to.productNumber, from.productNumber);
        QCOMPARE(to.quantity, from.quantity);
        // The stored VAT-inclusive amount must match whichever mode the prices were shown in.
        QCOMPARE(to.amountVatIncluded(), from.amountVatIncluded());
        QCOMPARE(to.vatRate, from.vatRate);
        QCOMPARE(to.discount, from.discount);
    }
    // 2,5 × 124,00 − 10 %, −1,5 × 20,00 and 1 × −62,00.
    QCOMPARE(model->invoice()->totalAmount, 18700);
}

// The moc include is needed because the Q_OBJECT test class is defined in this .cpp file.
QTEST_MAIN(TestMainWindowRows)
#include "tst_mainwindowrows.moc"
