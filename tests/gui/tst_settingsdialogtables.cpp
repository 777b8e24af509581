/*
 * Tests the table commands of SettingsDialog against a fresh SQLite company that init opens before
 * every test row and cleanup tears down afterwards. openCompany stores five customers and six
 * products, loads them into the Registry and builds the dialog on it. Tests reach each table by
 * object name, and reach the editable model behind its sort proxy. They drive the tables with key
 * and mouse events or with the dialog's slots, then check registry contents, selections and what
 * the ModalAnswerer recorded. https URLs opened through QDesktopServices are collected in m_urls,
 * and closeNextMenu reads and dismisses context menus, so it must be armed before the call that
 * opens one.
 */
#include "core/bankaccount.h"
#include "core/customer.h"
#include "core/product.h"
#include "core/settings.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/main/mainmodel.h"
#include "gui/settings/editablecustomertablemodel.h"
#include "gui/settings/editableproducttablemodel.h"
#include "gui/settings/settingsdialog.h"
#include "print/customerlistprintmodel.h"
#include "tests/gui/support/modalanswerer.h"
#include "tests/gui/support/testcompany.h"
#include "tests/gui/support/windowfixture.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QUrlQuery>
#include <QtTest>

#include <memory>

// The commands of the settings dialog's tables: adding, removing,
// searching, defaults, keys, menus, the VAT number check and the customer
// list printed from the working copy.
class TestSettingsDialogTables : public QObject
{
    Q_OBJECT

public slots:
    // QDesktopServices calls this by name as the https handler set in initTestCase, so it must
    // stay a slot taking a const QUrl reference; checksVatNumbers inspects what it collects.
    void openUrl(const QUrl &url) { m_urls.append(url); }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void selectsCustomersForPickers();
    void searchesCustomers_data();
    void searchesCustomers();
    void removesSelectedProducts();
    void togglesDefaults();
    void keysMoveThroughTables();
    void newRowBecomesDefaultWhenStored_data();
    void newRowBecomesDefaultWhenStored();
    void typingStaysInSortedRow_data();
    void typingStaysInSortedRow();
    void returnSkipsHiddenColumns_data();
    void returnSkipsHiddenColumns();
    void menusFollowSelection();
    void headerMenuMovesColumns_data();
    void headerMenuMovesColumns();
    void checksVatNumbers_data();
    void checksVatNumbers();
    void printsWorkingCopyInViewOrder();
    void warnsOfRepeatedName();

private:
    // Returns false at the first failed step, so the QVERIFY in init fails the row before any test
    // code runs on a half-built company.
    bool openCompany();
    // findChild returns null when no child has that object name, and callers use the result
    // directly, so the names here must match the dialog's.
    QTableView *view(const char *name) const { return m_dialog->findChild<QTableView *>(QLatin1String(name)); }
    // Returns the model behind the view's sort proxy, so its rows are in model order, not in the
    // order the view shows after sorting.
    EditableCustomerTableModel *customers() const;
    EditableProductTableModel *products() const;
    // Closes the next popup menu once it is shown, reading the actions'
    // state first.
    void closeNextMenu(QStringList *states = nullptr);

    // Each pointer is replaced per test row; cleanup resets them in an explicit order rather than
    // relying on declaration order.
    std::unique_ptr<TestCompany> m_company;
    std::unique_ptr<Registry> m_registry;
    std::unique_ptr<MainModel> m_mainModel;
    std::unique_ptr<ModalAnswerer> m_answerer;
    std::unique_ptr<SettingsDialog> m_dialog;
    // Cleared in init, so each test row sees only the URLs it caused itself.
    QList<QUrl> m_urls;
};

void TestSettingsDialogTables::initTestCase()
{
    // Set once for the whole run, so locale-dependent formatting inside the dialog does not vary
    // with the machine running the tests.
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
    // Registered once for the run and before any test calls checkVatNumber; openUrl is named as a
    // string, so renaming it silently breaks the routing.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "openUrl");
}

void TestSettingsDialogTables::init()
{
    // Made before the company is opened, so message boxes shown while opening or during the test
    // are handled; tests read messages() and texts() and queue handlers for other modal dialogs.
    m_answerer = std::make_unique<ModalAnswerer>(QMessageBox::No);
    m_urls.clear();
    QVERIFY(openCompany());
}

void TestSettingsDialogTables::cleanup()
{
    // The dialog was built on the registry, so it goes first; the main model and registry go
    // before the company whose database they used.
    m_dialog.reset();
    m_answerer.reset();
    m_mainModel.reset();
    m_registry.reset();
    m_company.reset();
}

bool TestSettingsDialogTables::openCompany()
{
    // A new company per test row, so rows never see each other's stored data or settings.
    m_company = std::make_unique<TestCompany>(QStringLiteral("sqlite"));
    m_registry = std::make_unique<Registry>();
    m_mainModel = std::make_unique<MainModel>(m_registry.get());
    if (!m_company->open(m_registry.get(), m_mainModel.get()))
        return false;
    // One query object serves every save and both fetches below and is freed when openCompany
    // returns.
    std::unique_ptr<Query> query(m_registry->database()->query());
    // Customer numbers are stored out of order (10, 3, 12, 20, 30), so insertion order and number
    // order differ. The VAT values cover the cases checksVatNumbers_data needs: empty, a single
    // character, a two-letter prefix with digits, one with characters that need percent-encoding,
    // and digits with a hyphen.
    const struct
    {
        int number;
        const char *name, *contact, *vat;
    } rows[] = {{10, "Beta Oy", "Liisa Laine", ""},
                {3, "Alfa 10 Oy", "", "SE556677889901"},
                {12, "Gamma Oy", "Kalle Kivi", "AB&x=1 #"},
                {20, "Delta Oy", "", "X"},
                {30, "Eta Oy", "", "0112038-9"}};
    for (const auto &row : rows) {
        Customer customer;
        customer.number = row.number;
        customer.name = QLatin1String(row.name);
        customer.contact = QString::fromUtf8(row.contact);
        customer.vatNumber = QLatin1String(row.vat);
        // Any failed save ends the setup with false, leaving the registry unloaded.
        if (!query->saveCustomer(&customer))
            return false;
    }
    // Six products numbered A1 to F6, each named after its number, so number order and name order
    // agree until a test adds a row.
    for (const char *number : {"A1", "B2", "C3", "D4", "E5", "F6"}) {
        if (!WindowFixture::addProduct(query.get(), QLatin1String(number), QStringLiteral("Tuote ") + QLatin1String(number),
                                       100000, 2400))
            return false;
    }
    // The registry is filled only after every row is stored; the dialog below copies what the
    // registry holds when it is built.
    if (!m_registry->fetchCustomers(query.get()) || !m_registry->fetchProducts(query.get()))
        return false;
    // Built last and not shown; tests that need focus, key handling or header geometry show it
    // themselves.
    m_dialog = std::make_unique<SettingsDialog>(m_registry.get());
    return true;
}

EditableCustomerTableModel *TestSettingsDialogTables::customers() const
{
    // The view's model must be a QSortFilterProxyModel; otherwise qobject_cast yields null and the
    // next line dereferences it.
    auto *proxy = qobject_cast<QSortFilterProxyModel *>(view("customerTableView")->model());
    return qobject_cast<EditableCustomerTableModel *>(proxy->sourceModel());
}

EditableProductTableModel *TestSettingsDialogTables::products() const
{
    auto *proxy = qobject_cast<QSortFilterProxyModel *>(view("productTableView")->model());
    return qobject_cast<EditableProductTableModel *>(proxy->sourceModel());
}

void TestSettingsDialogTables::closeNextMenu(QStringList *states)
{
    // Parented to the test object so it is freed even if no menu ever appears. The context-menu
    // calls block while their menu runs, so the timer must be started before them and fires inside
    // that nested loop.
    auto *timer = new QTimer(this);
    timer->setInterval(10);
    connect(timer, &QTimer::timeout, this, [timer, states]() {
        // No popup yet means the menu has not opened; the timer keeps polling every 10 ms until
        // one does.
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        // One entry per non-separator action in menu order, as "text on" or "text off" plus "
        // checked" when checked; an enabled, unchecked "Poista" gives "Poista on". The caller's
        // list must outlive the menu.
        if (states) {
            for (QAction *action : menu->actions()) {
                if (!action->isSeparator())
                    *states << QStringLiteral("%1 %2%3").arg(action->text(), action->isEnabled() ? "on" : "off",
                                                          action->isChecked() ? " checked" : "");
            }
        }
        // Closing the menu lets the blocked menu call return; deleteLater stops further polling,
        // so one call serves exactly one menu.
        menu->close();
        timer->deleteLater();
    });
    timer->start();
}

void TestSettingsDialogTables::selectsCustomersForPickers()
{
    QTableView *table = view("customerTableView");
    // Both -1 and rowCount are outside the table, and each must leave nothing selected rather than
    // select an edge row.
    m_dialog->setSelectedCustomer(-1);
    m_dialog->setSelectedCustomer(customers()->rowCount());
    QVERIFY(!table->selectionModel()->hasSelection());
    QCOMPARE(m_dialog->selectedCustomer(), -1);

    // Row 2 of the registry's list is Gamma Oy.
    QCOMPARE(m_registry->customer(2)->name, QStringLiteral("Gamma Oy"));
    // The setter takes a row of the registry's list while the getter returns a customer id, hence
    // the comparison with ->id.
    m_dialog->setSelectedCustomer(2);
    QCOMPARE(m_dialog->selectedCustomer(), m_registry->customer(2)->id);
    // Removing the selected customer must also clear the selection, so the picker reports -1
    // again.
    m_dialog->removeCustomer();
    QCOMPARE(m_dialog->selectedCustomer(), -1);

    // Enabling the products tab must hand focus to its add button.
    m_dialog->setEnabledTab(SettingsDialog::ProductsTab);
    QCOMPARE(m_dialog->focusWidget(), m_dialog->findChild<QWidget *>(QStringLiteral("addProductPushButton")));
}

void TestSettingsDialogTables::searchesCustomers_data()
{
    // phrase is typed into the search field; contactShown unhides column 6; name is the expected
    // column-1 text of the selected row; column is the selected cell's column, or -1 for no
    // selection.
    QTest::addColumn<QString>("phrase");
    QTest::addColumn<bool>("contactShown");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("column");
    // In number order: 3 Alfa 10 Oy, 10 Beta Oy, 12 Gamma Oy, 20 Delta Oy.
    QTest::newRow("name before number") << "10" << false << "Alfa 10 Oy" << 1;
    QTest::newRow("number") << "12" << false << "Gamma Oy" << 0;
    QTest::newRow("name, any case") << "DELTA" << false << "Delta Oy" << 1;
    // "kivi" occurs only in a contact; with that column hidden the match is reported in the name
    // column.
    QTest::newRow("contact hidden") << "kivi" << false << "Gamma Oy" << 1;
    // With the contact column shown, the same match selects the contact cell in column 6.
    QTest::newRow("contact shown") << "kivi" << true << "Gamma Oy" << 6;
    QTest::newRow("nothing") << "Zeta" << false << "" << -1;
}

// Each row starts from a fresh dialog built in init, so the search field is empty before typing.
void TestSettingsDialogTables::searchesCustomers()
{
    QFETCH(QString, phrase);
    QFETCH(bool, contactShown);
    QFETCH(QString, name);
    QFETCH(int, column);
    QTableView *table = view("customerTableView");
    // Column 6 is hidden unless this row asks for it.
    if (contactShown)
        table->setColumnHidden(6, false);
    auto *field = m_dialog->findChild<QLineEdit *>(QStringLiteral("customerSearchLineEdit"));
    // The selection is read only after the whole phrase has been typed, so only the final search
    // result is checked.
    QTest::keyClicks(field, phrase);
    const QModelIndexList selected = table->selectionModel()->selectedIndexes();
    if (column < 0) {
        QVERIFY(selected.isEmpty());
        return;
    }
    // A match selects a single cell, not the whole row.
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first().column(), column);
    QCOMPARE(selected.first().siblingAtColumn(1).data().toString(), name);
}

void TestSettingsDialogTables::removesSelectedProducts()
{
    QTableView *table = view("productTableView");
    QItemSelectionModel *selection = table->selectionModel();
    QAbstractItemModel *proxy = table->model();
    // Maps a product number to its row in the view by scanning column 0; returns -1 when absent,
    // which would give an invalid index.
    const auto rowOf = [proxy](const QString &number) {
        for (int row = 0; row < proxy->rowCount(); ++row) {
            if (proxy->index(row, 0).data().toString() == number)
                return row;
        }
        return -1;
    };
    // Two rows, the latter with two cells.
    selection->select(proxy->index(rowOf(QStringLiteral("B2")), 0), QItemSelectionModel::Select);
    selection->select(proxy->index(rowOf(QStringLiteral("E5")), 0), QItemSelectionModel::Select);
    selection->select(proxy->index(rowOf(QStringLiteral("E5")), 1), QItemSelectionModel::Select);
    bool found = false;
    // With several rows selected, selectedProduct must report E5, the row selected last;
    // productByNumber reports through found whether the number exists.
    QCOMPARE(m_dialog->selectedProduct(), m_registry->productByNumber(QStringLiteral("E5"), found)->id);
    QStringList expected;
    // Expected survivors are listed from the model before the removal, in model order, minus the
    // two selected numbers.
    for (int row = 0; row < products()->rowCount(); ++row) {
        const QString number = products()->product(row)->number;
        if (number != QLatin1String("B2") && number != QLatin1String("E5"))
            expected << number;
    }
    m_dialog->removeProduct();
    // After removing, no product is reported as selected.
    QCOMPARE(m_dialog->selectedProduct(), -1);
    QStringList left;
    for (int row = 0; row < products()->rowCount(); ++row)
        left << products()->product(row)->number;
    // The survivors keep their relative order.
    QCOMPARE(left, expected);
}

void TestSettingsDialogTables::togglesDefaults()
{
    QTableView *table = view("productTableView");
    // Makes row 1 of the view current and selected, so the toggle acts on it.
    table->selectionModel()->setCurrentIndex(table->model()->index(1, 0), QItemSelectionModel::ClearAndSelect);
    m_dialog->toggleDefaultProduct();
    QStringList states;
    // Armed before the request because the menu call blocks until the timer closes the menu.
    closeNextMenu(&states);
    m_dialog->productContextMenuRequested(QPoint(5, 5));
    // Index 2 is the default action, third in the product menu's action order.
    QCOMPARE(states.at(2), QStringLiteral("Oletustuote on checked"));
    // Twice: no default product.
    m_dialog->toggleDefaultProduct();
    QTableView *accounts = view("bankAccountTableView");
    // The new account row becomes current but not selected, hence the explicit select on the next
    // line.
    m_dialog->addBankAccount();
    // A new account has no id yet: it becomes the default once stored.
    accounts->selectionModel()->setCurrentIndex(accounts->currentIndex(), QItemSelectionModel::ClearAndSelect);
    // The row has no id yet, so the choice is kept against the unsaved row and resolved when
    // accepting.
    m_dialog->toggleDefaultBankAccount();
    m_dialog->acceptChanges();
    QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
    // The second toggle above cleared the product default, and accepting stores that as -1.
    QCOMPARE(m_registry->settings()->property(QStringLiteral("settings/defaultProduct")).toInt(), -1);
    // openCompany stores no accounts, so the added row is the only one after accepting.
    QCOMPARE(m_registry->bankAccountCount(), 1);
    QVERIFY(m_registry->bankAccount(0)->id >= 0);
    QCOMPARE(m_registry->settings()->property(QStringLiteral("settings/defaultBankAccount")).toInt(),
             m_registry->bankAccount(0)->id);
}

void TestSettingsDialogTables::newRowBecomesDefaultWhenStored_data()
{
    // One column names the table's object, the other the user's next step.
    QTest::addColumn<QString>("table");
    // What the user does after choosing the new row as the default.
    QTest::addColumn<QString>("then");
    // Five follow-ups for each of the two tables, ten rows in all.
    for (const char *table : {"productTableView", "bankAccountTableView"}) {
        const QString name = QLatin1String(table).startsWith(QLatin1String("product")) ? "product" : "bank account";
        QTest::newRow(qPrintable(name + ", OK")) << table << "ok";
        QTest::newRow(qPrintable(name + ", chosen again")) << table << "toggle";
        QTest::newRow(qPrintable(name + ", row removed")) << table << "remove";
        QTest::newRow(qPrintable(name + ", stored row chosen")) << table << "stored";
        QTest::newRow(qPrintable(name + ", failed OK, then OK")) << table << "retry";
    }
}

void TestSettingsDialogTables::newRowBecomesDefaultWhenStored()
{
    QFETCH(QString, table);
    QFETCH(QString, then);
    // Chooses between the product and bank-account variants of every key, action and button below.
    const bool products = table == QLatin1String("productTableView");
    const QString key = products ? QStringLiteral("settings/defaultProduct") : QStringLiteral("settings/defaultBankAccount");
    {
        std::unique_ptr<Query> query(m_registry->database()->query());
        // A stored account gives both tables a stored row that can be the old default.
        QVERIFY(TestCompany::addBankAccount(query.get(), QStringLiteral("Vanha")) > 0);
        QVERIFY(m_registry->fetchBankAccounts(query.get()));
    }
    bool found = false;
    const int storedId = products ? m_registry->productByNumber(QStringLiteral("C3"), found)->id
                                  : m_registry->bankAccount(0)->id;
    // The old default is stored before the dialog is rebuilt, so the new dialog starts with it.
    m_registry->settings()->setProperty(key, storedId);
    // Replaces init's dialog, which was built before the account above existed.
    m_dialog = std::make_unique<SettingsDialog>(m_registry.get());
    m_dialog->setCurrentTab(products ? SettingsDialog::ProductsTab : SettingsDialog::BankAccountsTab);
    // Shown and active, so key events reach the cell editors and focusWidget is one of them.
    m_dialog->show();
    QVERIFY(QTest::qWaitForWindowActive(m_dialog.get()));
    QTableView *tableView = view(qPrintable(table));
    QAction *choose = m_dialog->findChild<QAction *>(products ? "actionDefaultProduct" : "actionDefaultBankAccount");
    // Opens and closes the table's context menu and returns the third action's state; value
    // returns an empty string if the menu had fewer than three actions.
    const auto menuState = [&]() {
        QStringList states;
        closeNextMenu(&states);
        if (products)
            m_dialog->productContextMenuRequested(QPoint(5, 5));
        else
            m_dialog->bankAccountContextMenuRequested(QPoint(5, 5));
        return states.value(2);
    };
    const QString chosenText = products ? QStringLiteral("Oletustuote on checked") : QStringLiteral("Oletuspankkitili on checked");

    QTest::mouseClick(m_dialog->findChild<QPushButton *>(products ? "addProductPushButton" : "addBankAccountPushButton"),
                      Qt::LeftButton);
    // Types into the editor the add button opened; Return commits it and opens the next cell's
    // editor, and processEvents lets the committed text reach the model before Escape closes that
    // next editor.
    QTest::keyClicks(QApplication::focusWidget(), "Uusi");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // A persistent index keeps pointing at the new row even if committing its text moved it.
    const QPersistentModelIndex newRow = tableView->currentIndex();
    tableView->selectionModel()->select(newRow, QItemSelectionModel::ClearAndSelect);
    choose->trigger();
    QCOMPARE(menuState(), chosenText);

    // The stored row of the old default: the only stored account is the
    // first row of the bank account table.
    const auto selectStoredRow = [&]() {
        QModelIndex index = tableView->model()->index(0, 0);
        if (products) {
            auto *proxy = qobject_cast<QSortFilterProxyModel *>(tableView->model());
            for (int row = 0; row < this->products()->rowCount(); ++row) {
                if (this->products()->product(row)->id == storedId)
                    index = proxy->mapFromSource(this->products()->index(row, 0));
            }
        }
        tableView->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    };

    // -2 means "the new row's id once stored", resolved after accepting; -1 means no default;
    // otherwise it is an existing id.
    int expected = -2; // the new row's stored id
    if (then == QLatin1String("toggle")) {
        // Choosing the same row again clears the default.
        choose->trigger();
        expected = -1;
    } else if (then == QLatin1String("remove")) {
        // The new row is still current, so the remove button drops it, and with it the default.
        QTest::mouseClick(m_dialog->findChild<QPushButton *>(products ? "removeProductPushButton" : "removeBankAccountPushButton"),
                          Qt::LeftButton);
        expected = -1;
    } else if (then == QLatin1String("stored")) {
        // The stored row must show the action unchecked while the new row holds the choice;
        // triggering then moves the default to it.
        selectStoredRow();
        QCOMPARE(menuState(), QString(products ? "Oletustuote on" : "Oletuspankkitili on"));
        choose->trigger();
        expected = storedId;
    } else if (then == QLatin1String("retry")) {
        // The first OK fails on a broken settings table; the new row's id
        // from that attempt is not its own.
        QVERIFY(m_company->runStatement(QStringLiteral("ALTER TABLE settings RENAME TO settings_away")));
        m_dialog->acceptChanges();
        QVERIFY(m_dialog->result() != QDialog::Accepted);
        QCOMPARE(m_answerer->messages().size(), 1);
        QVERIFY(m_company->runStatement(QStringLiteral("ALTER TABLE settings_away RENAME TO settings")));
        m_answerer->clear();
        // After the failed OK the new row must still show as chosen.
        tableView->selectionModel()->select(newRow, QItemSelectionModel::ClearAndSelect);
        QCOMPARE(menuState(), chosenText);
    }
    m_dialog->acceptChanges();
    QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
    // On failure, the recorded message texts are printed to show why storing went wrong.
    QVERIFY2(m_answerer->messages().isEmpty(), qPrintable(m_answerer->texts().join(QLatin1Char('\n'))));

    int newId = -1;
    // The new row is found by the text typed into it: the number for a product, the name for an
    // account.
    if (products) {
        const Product *product = m_registry->productByNumber(QStringLiteral("Uusi"), found);
        newId = found && product ? product->id : -1;
    } else {
        for (int i = 0; i < m_registry->bankAccountCount(); ++i) {
            if (m_registry->bankAccount(i)->name == QLatin1String("Uusi"))
                newId = m_registry->bankAccount(i)->id;
        }
    }
    // Only here is the new row's stored id known, so the sentinel is replaced by it.
    if (expected == -2) {
        QVERIFY(newId >= 0);
        expected = newId;
    }
    QCOMPARE(m_registry->settings()->property(key).toInt(), expected);
}

void TestSettingsDialogTables::keysMoveThroughTables()
{
    // Exposure is enough here, since keys go straight to the named widgets.
    m_dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
    m_dialog->setCurrentTab(SettingsDialog::CustomersTab);
    auto *field = m_dialog->findChild<QLineEdit *>(QStringLiteral("customerSearchLineEdit"));
    QTableView *table = view("customerTableView");
    // Down in the search field moves the selection into the table: first to row 0, then row 1. Two
    // Ups return to row 0, so Up at row 0 stays there.
    QTest::keyClick(field, Qt::Key_Down);
    QCOMPARE(table->selectionModel()->selectedIndexes().first().row(), 0);
    QTest::keyClick(field, Qt::Key_Down);
    QCOMPARE(table->selectionModel()->selectedIndexes().first().row(), 1);
    QTest::keyClick(field, Qt::Key_Up);
    QTest::keyClick(field, Qt::Key_Up);
    QCOMPARE(table->selectionModel()->selectedIndexes().first().row(), 0);

    // Return moves one column to the right and edits it; in the last
    // column it stays and the dialog stays open.
    table->setFocus();
    // From column 0, Return moves to column 1 and opens an editor inside the table.
    QTest::keyClick(table, Qt::Key_Return);
    QCOMPARE(table->currentIndex().column(), 1);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor && table->isAncestorOf(editor));
    // Escape cancels that edit without changing the customer.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // The last visual section is mapped to its logical column, because sections can be moved or
    // hidden.
    const int last = table->horizontalHeader()->logicalIndex(table->horizontalHeader()->count() - 1);
    table->selectionModel()->setCurrentIndex(table->model()->index(0, last), QItemSelectionModel::ClearAndSelect);
    table->setFocus();
    // In the last column Return keeps the current cell and does not accept the dialog, so result
    // stays 0.
    QTest::keyClick(table, Qt::Key_Return);
    QVERIFY(m_dialog->isVisible());
    QCOMPARE(m_dialog->result(), 0);
    QCOMPARE(table->currentIndex().column(), last);

    // Ctrl+Return opens the customer form.
    QString title;
    // Queued before the key press; it records the modal's title and rejects it, which lets the
    // blocking call return.
    m_answerer->queueHandler([&title](QWidget *modal) {
        title = modal->windowTitle();
        static_cast<QDialog *>(modal)->reject();
    });
    QTest::keyClick(table, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(title, QStringLiteral("Muokkaa asiakastietoja"));
}

// key is kept as an int and cast back to Qt::Key when pressed; sortColumn -1 means the table is
// not sorted.
void TestSettingsDialogTables::typingStaysInSortedRow_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("sortColumn");
    QTest::addColumn<int>("key");
    QTest::addColumn<QStringList>("typed");

    // The first text sorts the new row between stored ones; the later
    // texts must land in that same row.
    const QStringList product{QStringLiteral("B5"), QStringLiteral("Uusi tuote"), QStringLiteral("kpl")};
    const QStringList customer{QStringLiteral("Ceta Oy"), QStringLiteral("Katu 1"), QStringLiteral("00100")};
    QTest::newRow("products by number, Return") << "productTableView" << 0 << int(Qt::Key_Return) << product;
    QTest::newRow("products by number, Tab") << "productTableView" << 0 << int(Qt::Key_Tab) << product;
    // "Z9" sorts after every stored number, so the new row ends up last.
    QTest::newRow("products by number, last of all, Return")
        << "productTableView" << 0 << int(Qt::Key_Return)
        << QStringList{QStringLiteral("Z9"), QStringLiteral("Viimeinen"), QStringLiteral("h")};
    // The number does not move the row; the name does.
    QTest::newRow("products by name, Return")
        << "productTableView" << 1 << int(Qt::Key_Return)
        << QStringList{QStringLiteral("G7"), QStringLiteral("Tuote C5"), QStringLiteral("m")};
    QTest::newRow("customers by name, Return") << "customerTableView" << 1 << int(Qt::Key_Return) << customer;
    QTest::newRow("customers by name, Tab") << "customerTableView" << 1 << int(Qt::Key_Tab) << customer;
    // Not sorted: the rows stay where they are.
    const QStringList account{QStringLiteral("Uusi tili"), QStringLiteral("FI2112345600000785"),
                              QStringLiteral("NDEAFIHH")};
    QTest::newRow("bank accounts, Return") << "bankAccountTableView" << -1 << int(Qt::Key_Return) << account;
    QTest::newRow("bank accounts, Tab") << "bankAccountTableView" << -1 << int(Qt::Key_Tab) << account;
}

void TestSettingsDialogTables::typingStaysInSortedRow()
{
    QFETCH(QString, table);
    QFETCH(int, sortColumn);
    QFETCH(int, key);
    QFETCH(QStringList, typed);
    const bool products = table == QLatin1String("productTableView");
    const bool accounts = table == QLatin1String("bankAccountTableView");
    m_dialog->setCurrentTab(products   ? SettingsDialog::ProductsTab
                            : accounts ? SettingsDialog::BankAccountsTab
                                       : SettingsDialog::CustomersTab);
    m_dialog->show();
    QVERIFY(QTest::qWaitForWindowActive(m_dialog.get()));
    QTableView *tableView = view(qPrintable(table));
    // Sorting is set before adding, so the new row moves as soon as the first text is committed.
    if (sortColumn >= 0)
        tableView->sortByColumn(sortColumn, Qt::AscendingOrder);

    QPushButton *add = m_dialog->findChild<QPushButton *>(products   ? "addProductPushButton"
                                                          : accounts ? "addBankAccountPushButton"
                                                                     : "addCustomerPushButton");
    QTest::mouseClick(add, Qt::LeftButton);
    // Each text goes into whichever editor has focus after the previous key, and that editor must
    // be inside this table.
    for (const QString &text : typed) {
        QWidget *editor = QApplication::focusWidget();
        QVERIFY(editor && tableView->isAncestorOf(editor));
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key(key));
        // The editor hands its text over after the key has been handled.
        QCoreApplication::processEvents();
    }
    // Escape closes the editor opened by the last key without writing to the row.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);

    // The three texts are in one record, and every other record is as
    // stored.
    QStringList found;
    int others = 0;
    bool stored = false;
    // No accounts are stored by openCompany, so the added row is the only one; its second column
    // is compared with spaces removed.
    if (accounts) {
        // The only account, as the table shows it.
        QAbstractItemModel *model = tableView->model();
        QCOMPARE(model->rowCount(), 1);
        found << model->index(0, 0).data().toString()
              << model->index(0, 1).data().toString().remove(QLatin1Char(' '))
              << model->index(0, 2).data().toString();
    } else if (products) {
        // A row with the typed number collects its three fields; any other row counts as changed
        // if it is unstored or differs from the registry's stored copy. productById sets stored,
        // and !stored is tested first, so a missing stored copy is never read.
        for (int row = 0; row < this->products()->rowCount(); ++row) {
            const Product *product = this->products()->product(row);
            const Product *before = m_registry->productById(product->id, stored);
            if (product->number == typed.at(0))
                found << product->number << product->name << product->unitCode;
            else if (!stored || product->name != before->name || product->unitCode != before->unitCode)
                ++others;
        }
    } else {
        for (int row = 0; row < customers()->rowCount(); ++row) {
            const Customer *customer = customers()->customer(row);
            const Customer *before = m_registry->customerById(customer->id, stored);
            if (customer->name == typed.at(0))
                found << customer->name << customer->streetName << customer->postCode;
            else if (!stored || customer->name != before->name || customer->streetName != before->streetName
                     || customer->postCode != before->postCode)
                ++others;
        }
    }
    QCOMPARE(found, typed);
    QCOMPARE(others, 0);
    // The current cell is the new record's, one column on from the last
    // text typed.
    const int firstColumn = products || accounts ? 0 : 1;
    // Example: three product texts from column 0 leave the current cell in column 3; three
    // customer texts from column 1 leave it in column 4.
    QCOMPARE(tableView->currentIndex().column(), typed.size() + firstColumn);
    QCOMPARE(tableView->currentIndex().siblingAtColumn(firstColumn).data().toString(), typed.at(0));
}

void TestSettingsDialogTables::returnSkipsHiddenColumns_data()
{
    // countryShown unhides the country column; country is the text expected in the stored country
    // field, empty when the column stays hidden.
    QTest::addColumn<bool>("countryShown");
    QTest::addColumn<QString>("country");

    // With the optional columns hidden, Return in the town stays there; what
    // is typed next goes into the town's own cell, not into a hidden field.
    QTest::newRow("optional columns hidden") << false << QString();
    QTest::newRow("country shown") << true << QStringLiteral("Suomi");
}

void TestSettingsDialogTables::returnSkipsHiddenColumns()
{
    QFETCH(bool, countryShown);
    QFETCH(QString, country);
    m_dialog->setCurrentTab(SettingsDialog::CustomersTab);
    m_dialog->show();
    QVERIFY(QTest::qWaitForWindowActive(m_dialog.get()));
    QTableView *table = view("customerTableView");
    // Column 5 must start hidden, and the second data row unhides it.
    const int countryColumn = 5;
    QVERIFY(table->isColumnHidden(countryColumn));
    // Between the town and the country the user may have hidden columns
    // that the table shows, or moved them: the country follows the town.
    table->setColumnHidden(countryColumn, !countryShown);

    QTest::mouseClick(m_dialog->findChild<QPushButton *>("addCustomerPushButton"), Qt::LeftButton);
    // Four texts fill the name, street, post code and town in turn; with the country shown a fifth
    // goes into it.
    QStringList typed{QStringLiteral("Kahvila Aamukaste"), QStringLiteral("Satamakatu 4"), QStringLiteral("33200"),
                      QStringLiteral("Tampere")};
    if (countryShown)
        typed << country;
    for (const QString &text : typed) {
        QWidget *editor = QApplication::focusWidget();
        QVERIFY(editor && table->isAncestorOf(editor));
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    // The cell that has the keys now is one the user sees.
    QVERIFY(!table->isColumnHidden(table->currentIndex().column()));
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus && focus->isVisible());

    const Customer *added = nullptr;
    // The new customer is found by its typed name in the working copy, not in the registry.
    for (int row = 0; row < customers()->rowCount(); ++row) {
        if (customers()->customer(row)->name == typed.first())
            added = customers()->customer(row);
    }
    QVERIFY(added);
    QCOMPARE(added->townName, QStringLiteral("Tampere"));
    // With the column hidden, nothing typed may have reached the country field.
    QCOMPARE(added->country, country);
}

void TestSettingsDialogTables::menusFollowSelection()
{
    QTableView *table = view("productTableView");
    QStringList states;
    closeNextMenu(&states);
    // With nothing selected in a new dialog, add, remove and select-all are on, but the default
    // action is off.
    m_dialog->productContextMenuRequested(QPoint(5, 5));
    QCOMPARE(states, (QStringList{"Lisää on", "Poista on", "Oletustuote off", "Valitse &kaikki on"}));
    states.clear();
    // Armed before triggering select-all, which opens no menu, so the timer catches the menu
    // requested below.
    closeNextMenu(&states);
    m_dialog->findChild<QAction *>(QStringLiteral("actionSelectAllProducts"))->trigger();
    QVERIFY(table->selectionModel()->selectedIndexes().size() > 1);
    m_dialog->productContextMenuRequested(QPoint(5, 5));
    // With several rows selected, the default action stays off.
    QCOMPARE(states.at(2), QStringLiteral("Oletustuote off"));

    states.clear();
    closeNextMenu(&states);
    m_dialog->bankAccountContextMenuRequested(QPoint(5, 5));
    QCOMPARE(states, (QStringList{"Lisää on", "Poista on", "Oletuspankkitili off", "Siirrä ylös on", "Siirrä alas on"}));

    states.clear();
    closeNextMenu(&states);
    // The customer column menu has thirteen non-separator actions, checked here by count and by
    // its first and last entries.
    m_dialog->showCustomerTableOptions();
    QCOMPARE(states.size(), 13);
    QCOMPARE(states.first(), QStringLiteral("Maa on"));
    QCOMPARE(states.last(), QStringLiteral("Oma 2 on"));
}

void TestSettingsDialogTables::headerMenuMovesColumns_data()
{
    // visual is the header section clicked, -1 for a point beyond the last section; the flags are
    // the expected states of the two move actions.
    QTest::addColumn<int>("visual");
    QTest::addColumn<bool>("leftEnabled");
    QTest::addColumn<bool>("rightEnabled");
    QTest::newRow("first") << 0 << false << true;
    QTest::newRow("middle") << 3 << true << true;
    // Visual index 17 is the last section and starts hidden.
    QTest::newRow("last, hidden") << 17 << true << false;
    QTest::newRow("beside") << -1 << false << true;
}

void TestSettingsDialogTables::headerMenuMovesColumns()
{
    QFETCH(int, visual);
    QFETCH(bool, leftEnabled);
    QFETCH(bool, rightEnabled);
    m_dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
    m_dialog->setCurrentTab(SettingsDialog::CustomersTab);
    QHeaderView *header = view("customerTableView")->horizontalHeader();
    // By default the click falls 20 pixels past the header's length, on no section.
    QPoint point(header->length() + 20, 5);
    int logical = -1;
    if (visual >= 0) {
        logical = header->logicalIndex(visual);
        // A hidden section has no place on screen; show it for the click.
        view("customerTableView")->setColumnHidden(logical, false);
        // Two pixels into the section, so the click lands inside it.
        point = QPoint(header->sectionViewportPosition(logical) + 2, 5);
    }
    // The menu's states are not needed; it only has to be closed.
    closeNextMenu();
    m_dialog->customerContextMenuRequested(point);
    QCOMPARE(m_dialog->findChild<QAction *>(QStringLiteral("actionMoveCustomerColToLeft"))->isEnabled(), leftEnabled);
    QCOMPARE(m_dialog->findChild<QAction *>(QStringLiteral("actionMoveCustomerColToRight"))->isEnabled(), rightEnabled);
    // The order is recorded before the move, so an unchanged order can be checked section by
    // section.
    QList<int> order;
    for (int i = 0; i < header->count(); ++i)
        order << header->logicalIndex(i);
    m_dialog->moveCustomerColumnToRight();
    // For a point beyond the sections or on the last section, moving right changes nothing;
    // otherwise the clicked column moves one place right.
    if (visual < 0 || visual == 17) {
        for (int i = 0; i < header->count(); ++i)
            QCOMPARE(header->logicalIndex(i), order.at(i));
    } else {
        QCOMPARE(header->visualIndex(logical), visual + 1);
    }
}

void TestSettingsDialogTables::checksVatNumbers_data()
{
    // name picks the customer row to select; message is the expected information text, empty when
    // a URL is expected; iso and vat are the decoded query values; encoded is the expected end of
    // the encoded URL.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("iso");
    QTest::addColumn<QString>("vat");
    QTest::addColumn<QString>("encoded");
    QTest::newRow("empty") << "Beta Oy" << "Syötä ensin tarkistettava VAT-numero." << "" << "" << "";
    QTest::newRow("invalid") << "Delta Oy" << "VAT-numero on virheellinen." << "" << "" << "";
    QTest::newRow("swedish") << "Alfa 10 Oy" << "" << "SE" << "556677889901" << "iso=SE&vat=556677889901";
    // The stored value splits into the two-letter prefix and the rest, whose &, =, space and # are
    // percent-encoded as %26, %3D, %20 and %23.
    QTest::newRow("encoded") << "Gamma Oy" << "" << "AB" << "&x=1 #" << "iso=AB&vat=%26x%3D1%20%23";
    // The stored value "0112038-9" becomes prefix FI and "01120389", with the hyphen dropped.
    QTest::newRow("business id") << "Eta Oy" << "" << "FI" << "01120389" << "iso=FI&vat=01120389";
}

void TestSettingsDialogTables::checksVatNumbers()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    QFETCH(QString, iso);
    QFETCH(QString, vat);
    QFETCH(QString, encoded);
    QTableView *table = view("customerTableView");
    // With no cell selected, checking shows no message and opens no URL.
    m_dialog->checkVatNumber();
    QVERIFY(m_answerer->messages().isEmpty() && m_urls.isEmpty());
    // Selects column 3 of the row whose column-1 text is the customer's name.
    for (int row = 0; row < table->model()->rowCount(); ++row) {
        if (table->model()->index(row, 1).data().toString() == name)
            table->selectionModel()->select(table->model()->index(row, 3), QItemSelectionModel::ClearAndSelect);
    }
    m_dialog->checkVatNumber();
    // Message cases show exactly one information box and open no URL.
    if (!message.isEmpty()) {
        QCOMPARE(m_answerer->texts(), QStringList{message});
        QCOMPARE(m_answerer->messages().first().icon, QMessageBox::Information);
        QVERIFY(m_urls.isEmpty());
        return;
    }
    QVERIFY2(m_answerer->messages().isEmpty(), qPrintable(m_answerer->texts().join(QLatin1Char('\n'))));
    QCOMPARE(m_urls.size(), 1);
    const QUrl url = m_urls.first();
    QCOMPARE(url.path(), QStringLiteral("/taxation_customs/vies/viesquer.do"));
    const QUrlQuery query(url);
    // Exactly three query items: ms, which is always FI, plus iso and vat.
    QCOMPARE(query.queryItems(QUrl::FullyDecoded).size(), 3);
    QCOMPARE(query.queryItemValue(QStringLiteral("ms")), QStringLiteral("FI"));
    QCOMPARE(query.queryItemValue(QStringLiteral("iso"), QUrl::FullyDecoded), iso);
    QCOMPARE(query.queryItemValue(QStringLiteral("vat"), QUrl::FullyDecoded), vat);
    // The encoded URL ends with the vat item, so the tail comparison checks its percent-encoding.
    QVERIFY2(url.toEncoded().endsWith(encoded.toUtf8()), url.toEncoded().constData());
}

void TestSettingsDialogTables::printsWorkingCopyInViewOrder()
{
    QTableView *table = view("customerTableView");
    // The added customer exists only in the dialog's working copy; setData goes through the view's
    // proxy at its current cell.
    m_dialog->addCustomer();
    QVERIFY(table->model()->setData(table->currentIndex(), QStringLiteral("Epsilon Oy")));
    table->sortByColumn(1, Qt::DescendingOrder);
    QStringList printed;
    // Reads the names from the print model inside the print dialog, then rejects it so
    // printCustomerList returns.
    m_answerer->queueHandler([&printed](QWidget *modal) {
        auto *model = modal->findChild<CustomerListPrintModel *>();
        if (model) {
            for (int i = 0; i < model->customerCount(); ++i)
                printed << model->value(QStringLiteral("customers/%1/name").arg(i)).toString();
        }
        static_cast<QDialog *>(modal)->reject();
    });
    m_dialog->printCustomerList();
    // The unsaved "Epsilon Oy" is printed in its descending-name place, so the list comes from the
    // working copy in the view's order.
    QCOMPARE(printed, (QStringList{"Gamma Oy", "Eta Oy", "Epsilon Oy", "Delta Oy", "Beta Oy", "Alfa 10 Oy"}));
}

void TestSettingsDialogTables::warnsOfRepeatedName()
{
    m_dialog->addCustomer();
    QTableView *table = view("customerTableView");
    // The name repeats a stored customer's name.
    QVERIFY(table->model()->setData(table->currentIndex(), QStringLiteral("Beta Oy")));
    // Queued: the message comes once the edit is over.
    QVERIFY(m_answerer->messages().isEmpty());
    // QTRY_COMPARE keeps processing events until the queued message appears or its timeout passes.
    QTRY_COMPARE(m_answerer->texts(),
                 QStringList{QStringLiteral("Tietokantaan on jo aiemmin lisätty asiakas nimellä Beta Oy.")});
    QCOMPARE(m_answerer->messages().first().title, QStringLiteral("Ohjaustiedot"));
    QCOMPARE(m_answerer->messages().first().icon, QMessageBox::Information);
}

// Generates main, which creates the application and runs each private slot, calling init and
// cleanup around every test row.
QTEST_MAIN(TestSettingsDialogTables)
#include "tst_settingsdialogtables.moc"
