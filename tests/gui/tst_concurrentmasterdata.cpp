#include "core/bankaccount.h"
#include "core/customer.h"
#include "core/product.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/main/mainmodel.h"
#include "gui/settings/settingsdialog.h"
#include "tests/gui/support/modalanswerer.h"
#include "tests/gui/support/otherprogram.h"
#include "tests/gui/support/testcompany.h"
#include "tests/gui/support/windowfixture.h"
#include "tests/support/testenvironment.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

const char userName[] = "Uusi nimi";
const char otherName[] = "Toisen nimi";

// The field that the other program changes beside the name: the e-mail
// address of a customer, the unit of a product, the IBAN of an account.
const char oldEmail[] = "vanha@example.com";
const char otherEmail[] = "toinen@example.com";
const char oldIban[] = "FI2112345600000785";
const char otherIban[] = "FI4850000120000003";

QTableView *tableOf(SettingsDialog *dialog, int tab)
{
    const char *name = tab == SettingsDialog::CustomersTab ? "customerTableView"
                       : tab == SettingsDialog::ProductsTab ? "productTableView"
                                                             : "bankAccountTableView";
    return dialog->findChild<QTableView *>(QLatin1String(name));
}

// "name|field|deleted" of a record; a deleted mark only where the record
// has one.
QString text(const Customer &customer)
{
    return QStringList{customer.name, customer.emailAddress, customer.deleted ? "deleted" : ""}.join(QLatin1Char('|'));
}

QString text(const Product &product)
{
    return QStringList{product.name, product.unitCode, ""}.join(QLatin1Char('|'));
}

QString text(const BankAccount &account)
{
    return QStringList{account.name, account.iban, account.deleted ? "deleted" : ""}.join(QLatin1Char('|'));
}

// The record of the tab's table as stored now; empty when there is none.
QString storedText(Query *query, int tab, int id)
{
    if (tab == SettingsDialog::CustomersTab) {
        Customer customer;
        if (!query->fetchCustomer(id) || !query->next())
            return QString();
        query->customer(&customer);
        return text(customer);
    }
    if (tab == SettingsDialog::ProductsTab) {
        Product product;
        if (!query->fetchProduct(id) || !query->next())
            return QString();
        query->product(&product);
        return text(product);
    }
    BankAccount account;
    if (!query->fetchBankAccount(id) || !query->next())
        return QString();
    query->bankAccount(&account);
    return text(account);
}

// The program's active records of the tab's kind with the id, as the
// pickers and the invoice offer them.
QStringList heldTexts(Registry *registry, int tab, int id)
{
    QStringList texts;
    if (tab == SettingsDialog::CustomersTab) {
        for (int i = 0; i < registry->customerCount(); ++i) {
            if (registry->customer(i)->id == id)
                texts << text(*registry->customer(i));
        }
    } else if (tab == SettingsDialog::ProductsTab) {
        for (int i = 0; i < registry->productCount(); ++i) {
            if (registry->product(i)->id == id)
                texts << text(*registry->product(i));
        }
    } else {
        for (int i = 0; i < registry->bankAccountCount(); ++i) {
            if (registry->bankAccount(i)->id == id)
                texts << text(*registry->bankAccount(i));
        }
    }
    return texts;
}

// What another program does to the record: "delete" it, change its
// "other field", or change the "same field" as the user (the name) and the
// other field.
bool changeInOtherProgram(Query *query, int tab, int id, const QString &change)
{
    const bool renames = change == QLatin1String("same field");
    const QString name = QLatin1String(otherName);
    if (tab == SettingsDialog::CustomersTab) {
        if (change == QLatin1String("delete"))
            return query->deleteCustomer(id);
        Customer customer;
        if (!query->fetchCustomer(id) || !query->next())
            return false;
        query->customer(&customer);
        customer.emailAddress = QLatin1String(otherEmail);
        if (renames)
            customer.name = name;
        return query->saveCustomer(&customer);
    }
    if (tab == SettingsDialog::ProductsTab) {
        if (change == QLatin1String("delete"))
            return query->deleteProduct(id);
        Product product;
        if (!query->fetchProduct(id) || !query->next())
            return false;
        query->product(&product);
        product.unitCode = QStringLiteral("h");
        if (renames)
            product.name = name;
        return query->saveProduct(&product);
    }
    if (change == QLatin1String("delete"))
        return query->deleteBankAccount(id);
    BankAccount account;
    if (!query->fetchBankAccount(id) || !query->next())
        return false;
    query->bankAccount(&account);
    account.iban = QLatin1String(otherIban);
    if (renames)
        account.name = name;
    return query->saveBankAccount(&account);
}

// Selects the row with the text in the column by the keyboard, as a user
// who clicked into the table, pressed Ctrl+Home and went down to it.
void selectRow(QTableView *table, int column, const QString &text)
{
    table->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(table, Qt::Key_Home, Qt::ControlModifier);
    for (int row = 0; row < table->model()->rowCount(); ++row) {
        if (table->currentIndex().siblingAtColumn(column).data().toString() == text)
            return;
        QTest::keyClick(table, Qt::Key_Down);
    }
    QFAIL(qPrintable(QStringLiteral("no row shows %1").arg(text)));
}

// Types the text over the record's name: the arrow keys to its cell, F2,
// the text and Return.
void rename(SettingsDialog *dialog, int tab, const QString &oldName, const QString &name)
{
    dialog->setCurrentTab(tab);
    QTableView *table = tableOf(dialog, tab);
    // An account's name is its first column, a customer's and a product's
    // the second.
    const int nameColumn = tab == SettingsDialog::BankAccountsTab ? 0 : 1;
    selectRow(table, nameColumn, oldName);
    if (QTest::currentTestFailed())
        return;
    if (nameColumn == 1)
        QTest::keyClick(table, Qt::Key_Right);
    QCOMPARE(table->currentIndex().data().toString(), oldName);
    QTest::keyClick(table, Qt::Key_F2);
    QWidget *editor = QApplication::focusWidget();
    QVERIFY(qobject_cast<QLineEdit *>(editor) && table->isAncestorOf(editor));
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, name);
    QTest::keyClick(editor, Qt::Key_Return);
    // The editor hands its text over after the key has been handled; the
    // key has gone on to edit the next cell, which the user leaves.
    QCoreApplication::processEvents();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
}

void pressOk(SettingsDialog *dialog)
{
    auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
}

} // namespace

// Customers, products and bank accounts edited in the settings dialog while
// another program changes or deletes them: OK stores what the user changed
// into the record as stored then, and the program holds the records as
// stored. The other program works on a database connection of its own.
class TestConcurrentMasterData : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void renameAgainstOtherProgram_data();
    void renameAgainstOtherProgram();
    void movedAccountDeletedByOtherProgram_data();
    void movedAccountDeletedByOtherProgram();

private:
    // The company with one customer, one product and the accounts named,
    // open in this program; false with a warning.
    bool openCompany(const QString &backend, const QStringList &accounts = {QStringLiteral("OP")});
    int idOf(int tab, int index) const;

    std::unique_ptr<TestCompany> m_company;
    std::unique_ptr<Registry> m_registry;
    std::unique_ptr<MainModel> m_mainModel;
    std::unique_ptr<ModalAnswerer> m_answerer;
};

void TestConcurrentMasterData::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
    QLoggingCategory::setFilterRules(QStringLiteral("norvela.*.debug=false"));
}

void TestConcurrentMasterData::init()
{
    m_answerer = std::make_unique<ModalAnswerer>(QMessageBox::No);
}

void TestConcurrentMasterData::cleanup()
{
    m_answerer.reset();
    m_mainModel.reset();
    m_registry.reset();
    m_company.reset();
}

bool TestConcurrentMasterData::openCompany(const QString &backend, const QStringList &accounts)
{
    m_company = std::make_unique<TestCompany>(backend);
    m_registry = std::make_unique<Registry>();
    m_mainModel = std::make_unique<MainModel>(m_registry.get());
    if (!m_company->open(m_registry.get(), m_mainModel.get()))
        return false;
    std::unique_ptr<Query> query(m_registry->database()->query());
    Customer customer;
    customer.clear();
    customer.number = 1;
    customer.name = QStringLiteral("Asiakas");
    customer.emailAddress = QLatin1String(oldEmail);
    if (!query->saveCustomer(&customer)
        || !WindowFixture::addProduct(query.get(), QStringLiteral("P1"), QStringLiteral("Tuote"), 100000, 2400))
        return false;
    for (int row = 0; row < accounts.size(); ++row) {
        BankAccount account;
        account.name = accounts.at(row);
        account.shortName = accounts.at(row);
        account.iban = QLatin1String(oldIban);
        account.rowNumber = row;
        if (!query->saveBankAccount(&account))
            return false;
    }
    return m_registry->fetchCustomers(query.get()) && m_registry->fetchProducts(query.get())
           && m_registry->fetchBankAccounts(query.get());
}

int TestConcurrentMasterData::idOf(int tab, int index) const
{
    if (tab == SettingsDialog::CustomersTab)
        return m_registry->customer(index)->id;
    // A new company has its interest-on-arrears product too.
    if (tab == SettingsDialog::ProductsTab) {
        bool found = false;
        const Product *product = m_registry->productByNumber(QStringLiteral("P1"), found);
        return found ? product->id : -1;
    }
    return m_registry->bankAccount(index)->id;
}

void TestConcurrentMasterData::renameAgainstOtherProgram_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("change"); // by the other program
    QTest::addColumn<QString>("stored"); // "name|field|deleted", empty when gone
    QTest::addColumn<QStringList>("held"); // the program's active records
    const struct
    {
        const char *table;
        int tab;
        const char *oldField;
        const char *otherField;
        bool keepsDeleted;
    } tables[] = {
        {"customer", SettingsDialog::CustomersTab, oldEmail, otherEmail, true},
        {"product", SettingsDialog::ProductsTab, "kpl", "h", false},
        {"bank account", SettingsDialog::BankAccountsTab, oldIban, otherIban, true},
    };
    for (const char *backend : {"sqlite", "postgresql"}) {
        for (const auto &table : tables) {
            const QString kept = QStringLiteral("%1|%2|").arg(userName, table.otherField);
            // A deleted customer or account keeps the user's edits; a
            // deleted product is gone.
            QTest::addRow("%s, deleted, %s", table.table, backend)
                << backend << table.tab << "delete"
                << (table.keepsDeleted ? QStringLiteral("%1|%2|deleted").arg(userName, table.oldField) : QString())
                << QStringList();
            QTest::addRow("%s, other field, %s", table.table, backend)
                << backend << table.tab << "other field" << kept << QStringList{kept};
            QTest::addRow("%s, same field, %s", table.table, backend)
                << backend << table.tab << "same field" << kept << QStringList{kept};
        }
    }
}

// The user renames the record in the dialog; meanwhile another program
// deletes it or changes it; then the user presses OK.
void TestConcurrentMasterData::renameAgainstOtherProgram()
{
    QFETCH(QString, backend);
    QFETCH(int, tab);
    QFETCH(QString, change);
    QFETCH(QString, stored);
    QFETCH(QStringList, held);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    QVERIFY(openCompany(backend));
    const int id = idOf(tab, 0);

    SettingsDialog dialog(m_registry.get());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    const QString oldName = heldTexts(m_registry.get(), tab, id).value(0).section(QLatin1Char('|'), 0, 0);
    rename(&dialog, tab, oldName, QLatin1String(userName));
    if (QTest::currentTestFailed())
        return;
    {
        OtherProgram other(m_company.get());
        QVERIFY(other.open());
        std::unique_ptr<Query> query(other.registry()->database()->query());
        QVERIFY2(changeInOtherProgram(query.get(), tab, id, change), qPrintable(query->lastError()));
    }
    pressOk(&dialog);
    QVERIFY2(m_answerer->texts().isEmpty(), qPrintable(m_answerer->texts().join(QLatin1Char('\n'))));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));

    std::unique_ptr<Query> query(m_registry->database()->query());
    QCOMPARE(storedText(query.get(), tab, id), stored);
    QCOMPARE(heldTexts(m_registry.get(), tab, id), held);
}

void TestConcurrentMasterData::movedAccountDeletedByOtherProgram_data()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}

// The user moves the first account down (the table's menu, "Siirrä alas");
// meanwhile another program deletes it; then the user presses OK. The
// account stays deleted and leaves what the program offers at once.
void TestConcurrentMasterData::movedAccountDeletedByOtherProgram()
{
    QFETCH(QString, backend);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    QVERIFY(openCompany(backend, {QStringLiteral("A"), QStringLiteral("B")}));
    const int moved = idOf(SettingsDialog::BankAccountsTab, 0);

    SettingsDialog dialog(m_registry.get());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    dialog.setCurrentTab(SettingsDialog::BankAccountsTab);
    QTableView *table = tableOf(&dialog, SettingsDialog::BankAccountsTab);
    selectRow(table, 0, QStringLiteral("A"));
    if (QTest::currentTestFailed())
        return;
    // The menu's last entry, chosen once the menu is on screen.
    QString chosen;
    QTimer menuWatch;
    connect(&menuWatch, &QTimer::timeout, this, [&]() {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        menuWatch.stop();
        QTest::keyClick(menu, Qt::Key_Up);
        chosen = menu->activeAction() ? menu->activeAction()->text() : QString();
        QTest::keyClick(menu, Qt::Key_Return);
    });
    menuWatch.start(10);
    dialog.bankAccountContextMenuRequested(table->visualRect(table->currentIndex()).center());
    QCOMPARE(chosen, QStringLiteral("Siirrä alas"));
    QCOMPARE(table->model()->index(1, 0).data().toString(), QStringLiteral("A"));
    {
        OtherProgram other(m_company.get());
        QVERIFY(other.open());
        std::unique_ptr<Query> query(other.registry()->database()->query());
        QVERIFY2(query->deleteBankAccount(moved), qPrintable(query->lastError()));
    }
    pressOk(&dialog);
    QVERIFY2(m_answerer->texts().isEmpty(), qPrintable(m_answerer->texts().join(QLatin1Char('\n'))));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));

    std::unique_ptr<Query> query(m_registry->database()->query());
    QCOMPARE(storedText(query.get(), SettingsDialog::BankAccountsTab, moved),
             QStringLiteral("A|%1|deleted").arg(oldIban));
    QCOMPARE(heldTexts(m_registry.get(), SettingsDialog::BankAccountsTab, moved), QStringList());
    QCOMPARE(m_registry->bankAccountCount(), 1);
    bool found = false;
    QVERIFY(m_registry->bankAccountById(moved, found)->deleted);
}

QTEST_MAIN(TestConcurrentMasterData)
#include "tst_concurrentmasterdata.moc"
