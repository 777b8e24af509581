#include "core/bankaccount.h"
#include "core/customer.h"
#include "core/product.h"
#include "core/recordlimits.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/main/mainmodel.h"
#include "gui/settings/settingsdialog.h"
#include "tests/gui/support/modalanswerer.h"
#include "tests/gui/support/otherprogram.h"
#include "tests/gui/support/testcompany.h"
#include "tests/gui/support/tablekeys.h"
#include "tests/gui/support/windowfixture.h"
#include "tests/support/testenvironment.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include <functional>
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

// Every field of a record that a save merges, as "field=value" in the
// order of the field names; a customer's properties as "property/key".
QStringList fieldsOf(const Customer &customer)
{
    QStringList fields{QStringLiteral("number=%1").arg(customer.number),
                       QStringLiteral("name=") + customer.name,
                       QStringLiteral("streetName=") + customer.streetName,
                       QStringLiteral("postCode=") + customer.postCode,
                       QStringLiteral("townName=") + customer.townName,
                       QStringLiteral("country=") + customer.country,
                       QStringLiteral("contact=") + customer.contact,
                       QStringLiteral("vatNumber=") + customer.vatNumber,
                       QStringLiteral("referenceNumber=") + customer.referenceNumber,
                       QStringLiteral("emailAddress=") + customer.emailAddress,
                       QStringLiteral("phoneNumber=") + customer.phoneNumber,
                       QStringLiteral("paymentTerms=") + customer.paymentTerms,
                       QStringLiteral("deleted=%1").arg(int(customer.deleted))};
    for (auto it = customer.properties.cbegin(); it != customer.properties.cend(); ++it)
        fields << QStringLiteral("property/%1=%2").arg(it.key(), it.value().toString());
    fields.sort();
    return fields;
}

QStringList fieldsOf(const Product &product)
{
    QStringList fields{QStringLiteral("number=") + product.number,
                       QStringLiteral("name=") + product.name,
                       QStringLiteral("unitCode=") + product.unitCode,
                       QStringLiteral("amount=%1").arg(product.amount),
                       QStringLiteral("vatExcluded=%1").arg(int(product.vatExcluded)),
                       QStringLiteral("vatRate=%1").arg(product.vatRate),
                       QStringLiteral("category=") + product.category};
    fields.sort();
    return fields;
}

QStringList fieldsOf(const BankAccount &account)
{
    QStringList fields{QStringLiteral("name=") + account.name,
                       QStringLiteral("shortName=") + account.shortName,
                       QStringLiteral("iban=") + account.iban,
                       QStringLiteral("bic=") + account.bic,
                       QStringLiteral("rowNumber=%1").arg(account.rowNumber),
                       QStringLiteral("visible=%1").arg(int(account.visible)),
                       QStringLiteral("deleted=%1").arg(int(account.deleted))};
    fields.sort();
    return fields;
}

// The fields with the changes ("field=value") put in.
QStringList withChanges(QStringList fields, const QStringList &changes)
{
    for (const QString &change : changes) {
        const QString key = change.section(QLatin1Char('='), 0, 0) + QLatin1Char('=');
        bool replaced = false;
        for (QString &field : fields) {
            if (field.startsWith(key)) {
                field = change;
                replaced = true;
            }
        }
        if (!replaced)
            fields << change;
    }
    fields.sort();
    return fields;
}

// The fields of the record of the tab's kind as stored now; empty when
// there is none.
QStringList storedFields(Query *query, int tab, int id)
{
    if (tab == SettingsDialog::CustomersTab) {
        Customer customer;
        if (!query->fetchCustomer(id) || !query->next())
            return QStringList();
        query->customer(&customer);
        return fieldsOf(customer);
    }
    if (tab == SettingsDialog::ProductsTab) {
        Product product;
        if (!query->fetchProduct(id) || !query->next())
            return QStringList();
        query->product(&product);
        return fieldsOf(product);
    }
    BankAccount account;
    if (!query->fetchBankAccount(id) || !query->next())
        return QStringList();
    query->bankAccount(&account);
    return fieldsOf(account);
}

// The fields of the record as the program holds it, deleted or not; empty
// when it holds none.
QStringList heldFields(Registry *registry, int tab, int id)
{
    bool found = false;
    if (tab == SettingsDialog::CustomersTab) {
        const Customer *customer = registry->customerById(id, found);
        return found ? fieldsOf(*customer) : QStringList();
    }
    if (tab == SettingsDialog::ProductsTab) {
        const Product *product = registry->productById(id, found);
        return found ? fieldsOf(*product) : QStringList();
    }
    const BankAccount *account = registry->bankAccountById(id, found);
    return found ? fieldsOf(*account) : QStringList();
}

// Another program stores one field ("field=value") of the record: a
// customer's name or e-mail address, a product's name or unit, an
// account's name or IBAN.
bool changeFieldInOtherProgram(Query *query, int tab, int id, const QString &change)
{
    const QString field = change.section(QLatin1Char('='), 0, 0);
    const QString value = change.section(QLatin1Char('='), 1);
    if (tab == SettingsDialog::CustomersTab) {
        Customer customer;
        if (!query->fetchCustomer(id) || !query->next())
            return false;
        query->customer(&customer);
        if (field == QLatin1String("name"))
            customer.name = value;
        else if (field == QLatin1String("emailAddress"))
            customer.emailAddress = value;
        else
            return false;
        return query->saveCustomer(&customer);
    }
    if (tab == SettingsDialog::ProductsTab) {
        Product product;
        if (!query->fetchProduct(id) || !query->next())
            return false;
        query->product(&product);
        if (field == QLatin1String("name"))
            product.name = value;
        else if (field == QLatin1String("unitCode"))
            product.unitCode = value;
        else
            return false;
        return query->saveProduct(&product);
    }
    BankAccount account;
    if (!query->fetchBankAccount(id) || !query->next())
        return false;
    query->bankAccount(&account);
    if (field == QLatin1String("name"))
        account.name = value;
    else if (field == QLatin1String("iban"))
        account.iban = value;
    else
        return false;
    return query->saveBankAccount(&account);
}

// The entries of column 0 (the customer or product number) of the rows
// of the table's model behind its sorting, in their order there.
QStringList sourceNumbers(QTableView *table)
{
    const auto *proxy = qobject_cast<QSortFilterProxyModel *>(table->model());
    const QAbstractItemModel *model = proxy ? proxy->sourceModel() : table->model();
    QStringList numbers;
    for (int row = 0; row < model->rowCount(); ++row)
        numbers << model->index(row, 0).data().toString();
    return numbers;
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
    typeOverCurrentCell(table, name);
}

// Opens a menu by open() and chooses the entry of that text by keys: Down
// until it is the active one, then Return. Returns the entry chosen, empty
// when the menu had none of that text (it is then closed by Escape).
QString chooseFromMenu(const std::function<void()> &open, const QString &entry)
{
    QString chosen;
    QTimer menuWatch;
    QObject::connect(&menuWatch, &QTimer::timeout, [&]() {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        // Not before the menu has become the focus window: were that to
        // come after the menu closed, it would leave the focus to a window
        // no longer shown instead of returning it to the dialog.
        if (!menu || QGuiApplication::focusWindow() != menu->windowHandle())
            return;
        menuWatch.stop();
        const auto atEntry = [menu, &entry]() { return menu->activeAction() && menu->activeAction()->text() == entry; };
        for (int step = 0; step < menu->actions().size() && !atEntry(); ++step)
            QTest::keyClick(menu, Qt::Key_Down);
        if (!atEntry()) {
            QTest::keyClick(menu, Qt::Key_Escape);
            return;
        }
        chosen = entry;
        QTest::keyClick(menu, Qt::Key_Return);
    });
    menuWatch.start(10);
    open();
    return chosen;
}

// Types the text key by key; a letter beyond ASCII (ä, ö) as the key of
// that letter with its text, as a Finnish keyboard sends it.
void typeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(widget, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
    }
}

// Types the text into the cell of the column in the row that shows rowText
// in rowColumn: the arrow keys from the row's first cell to the column, F2,
// the text over the editor's, and Return. In a cell edited by a combo box
// the user goes up and down to the entry of that text instead. An editor
// that Return opens in the next cell is left by Escape.
void typeIntoCell(QTableView *table, int rowColumn, const QString &rowText, int column, const QString &text)
{
    // The keys go to the window that the user works in: once a menu has
    // closed, the dialog is active again only when the platform says so.
    QVERIFY(QTest::qWaitForWindowActive(table->window()));
    selectRow(table, rowColumn, rowText);
    if (QTest::currentTestFailed())
        return;
    for (int step = 0; step < table->model()->columnCount() && table->currentIndex().column() != column; ++step)
        QTest::keyClick(table, Qt::Key_Right);
    QCOMPARE(table->currentIndex().column(), column);
    QTest::keyClick(table, Qt::Key_F2);
    QWidget *editor = QApplication::focusWidget();
    QVERIFY(editor && editor != table && table->isAncestorOf(editor));
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        for (int step = 0; step < combo->count() && combo->currentText() != text; ++step)
            QTest::keyClick(combo, Qt::Key_Down);
        for (int step = 0; step < combo->count() && combo->currentText() != text; ++step)
            QTest::keyClick(combo, Qt::Key_Up);
        QCOMPARE(combo->currentText(), text);
    } else {
        // A line edit, or the spin box of a number.
        QVERIFY(qobject_cast<QLineEdit *>(editor) || qobject_cast<QAbstractSpinBox *>(editor));
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        typeText(editor, text);
    }
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    QWidget *next = QApplication::focusWidget();
    if (next && next != table && table->isAncestorOf(next))
        QTest::keyClick(next, Qt::Key_Escape);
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
    void fieldEditedAgainstOtherProgram_data();
    void fieldEditedAgainstOtherProgram();
    void editedRecordsDeletedByOtherProgram_data();
    void editedRecordsDeletedByOtherProgram();
    void failedSaveKeepsProducts_data();
    void failedSaveKeepsProducts();

private:
    // The company with one customer, one product and the accounts named,
    // open in this program; false with a warning.
    bool openCompany(const QString &backend, const QStringList &accounts = {QStringLiteral("OP")});
    int idOf(int tab, int index) const;
    // Gives the first customer, the product and the first account of the
    // company a value in each field that the dialog edits, as stored and
    // as held; false with a warning.
    bool fillRecords();
    // Stores the customers or products numbered 2 to the last (products
    // "P2" on) with the names, after the company's own, and fetches them;
    // their ids by number. Empty with a warning on failure.
    QHash<QString, int> addRecords(int tab, const QStringList &names);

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

bool TestConcurrentMasterData::fillRecords()
{
    std::unique_ptr<Query> query(m_registry->database()->query());
    Customer customer;
    if (!query->fetchCustomer(idOf(SettingsDialog::CustomersTab, 0)) || !query->next())
        return false;
    query->customer(&customer);
    customer.streetName = QStringLiteral("Vanha katu 1");
    customer.postCode = QStringLiteral("00100");
    customer.townName = QStringLiteral("Helsinki");
    customer.country = QStringLiteral("Suomi");
    customer.contact = QStringLiteral("Maija Malli");
    customer.phoneNumber = QStringLiteral("040 1234567");
    customer.paymentTerms = QStringLiteral("14 päivää netto");
    customer.setProperty(QStringLiteral("e1"), QStringLiteral("003700000001"));
    Product product;
    if (!query->saveCustomer(&customer) || !query->fetchProduct(idOf(SettingsDialog::ProductsTab, 0))
        || !query->next())
        return false;
    query->product(&product);
    product.category = QStringLiteral("Vanha ryhmä");
    // 10,00 without VAT, so 12,40 with it.
    product.setAmountVatExcluded(100000);
    BankAccount account;
    if (!query->saveProduct(&product) || !query->fetchBankAccount(idOf(SettingsDialog::BankAccountsTab, 0))
        || !query->next())
        return false;
    query->bankAccount(&account);
    account.bic = QStringLiteral("OKOYFIHH");
    if (query->saveBankAccount(&account) && m_registry->fetchCustomers(query.get())
        && m_registry->fetchProducts(query.get()) && m_registry->fetchBankAccounts(query.get()))
        return true;
    qWarning().noquote() << "the records could not be filled:" << query->lastError();
    return false;
}

QHash<QString, int> TestConcurrentMasterData::addRecords(int tab, const QStringList &names)
{
    std::unique_ptr<Query> query(m_registry->database()->query());
    QHash<QString, int> ids;
    for (int i = 0; i < names.size(); ++i) {
        const int number = i + 2;
        if (tab == SettingsDialog::CustomersTab) {
            Customer customer;
            customer.clear();
            customer.number = number;
            customer.name = names.at(i);
            if (!query->saveCustomer(&customer))
                break;
            ids.insert(QString::number(number), customer.id);
        } else {
            Product product;
            const QString productNumber = QStringLiteral("P%1").arg(number);
            if (!WindowFixture::addProduct(query.get(), productNumber, names.at(i), 100000, 2400, true, &product))
                break;
            ids.insert(productNumber, product.id);
        }
    }
    if (ids.size() == names.size()
        && (tab == SettingsDialog::CustomersTab ? m_registry->fetchCustomers(query.get())
                                                : m_registry->fetchProducts(query.get())))
        return ids;
    qWarning().noquote() << "the records could not be added:" << query->lastError();
    return QHash<QString, int>();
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

void TestConcurrentMasterData::fieldEditedAgainstOtherProgram_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("column"); // -1: the account moved down by the table's menu
    QTest::addColumn<QString>("typed"); // or the entry chosen in the cell's combo box
    QTest::addColumn<QStringList>("mine"); // the fields as the user leaves them
    QTest::addColumn<QString>("other"); // the field that the other program stores
    const QString renamed = QStringLiteral("name=") + QLatin1String(otherName);
    const struct
    {
        const char *field;
        int tab;
        int column;
        QString typed;
        QStringList mine;
        QString other;
    } edits[] = {
        {"customer number", SettingsDialog::CustomersTab, 0, "7", {"number=7"}, renamed},
        {"customer name", SettingsDialog::CustomersTab, 1, userName, {QStringLiteral("name=") + userName},
         QStringLiteral("emailAddress=") + otherEmail},
        {"customer street", SettingsDialog::CustomersTab, 2, "Uusi katu 2", {"streetName=Uusi katu 2"}, renamed},
        {"customer post code", SettingsDialog::CustomersTab, 3, "33100", {"postCode=33100"}, renamed},
        {"customer town", SettingsDialog::CustomersTab, 4, "Tampere", {"townName=Tampere"}, renamed},
        {"customer country", SettingsDialog::CustomersTab, 5, "Ruotsi", {"country=Ruotsi"}, renamed},
        {"customer contact", SettingsDialog::CustomersTab, 6, "Matti Meikäläinen", {"contact=Matti Meikäläinen"},
         renamed},
        {"customer e-mail address", SettingsDialog::CustomersTab, 7, "uusi@example.com",
         {"emailAddress=uusi@example.com"}, renamed},
        {"customer phone number", SettingsDialog::CustomersTab, 8, "050 7654321", {"phoneNumber=050 7654321"},
         renamed},
        {"customer VAT number", SettingsDialog::CustomersTab, 9, "fi12345671", {"vatNumber=FI12345671"}, renamed},
        // The check digit is added.
        {"customer reference", SettingsDialog::CustomersTab, 10, "1234", {"referenceNumber=12344"}, renamed},
        {"customer payment terms", SettingsDialog::CustomersTab, 11, "30 päivää netto",
         {"paymentTerms=30 päivää netto"}, renamed},
        {"customer e-invoice intermediator", SettingsDialog::CustomersTab, 12, "003799999999",
         {"property/e1=003799999999"}, renamed},
        {"customer own field 2", SettingsDialog::CustomersTab, 17, "Oma teksti", {"property/c2=Oma teksti"}, renamed},
        {"product number", SettingsDialog::ProductsTab, 0, "P9", {"number=P9"}, renamed},
        {"product name", SettingsDialog::ProductsTab, 1, userName, {QStringLiteral("name=") + userName},
         "unitCode=h"},
        {"product unit", SettingsDialog::ProductsTab, 2, "h", {"unitCode=h"}, renamed},
        {"product price without VAT", SettingsDialog::ProductsTab, 3, "12,50", {"amount=125000", "vatExcluded=1"},
         renamed},
        {"product price with VAT", SettingsDialog::ProductsTab, 4, "15,50", {"amount=155000", "vatExcluded=0"},
         renamed},
        // The price stored without VAT typed anew as the price with VAT:
        // the amount stays, its form changes.
        {"product price in the other form", SettingsDialog::ProductsTab, 4, "10,00",
         {"amount=100000", "vatExcluded=0"}, renamed},
        {"product VAT rate", SettingsDialog::ProductsTab, 5, "14", {"vatRate=1400"}, renamed},
        {"product category", SettingsDialog::ProductsTab, 6, "Uusi ryhmä", {"category=Uusi ryhmä"}, renamed},
        {"account name", SettingsDialog::BankAccountsTab, 0, userName, {QStringLiteral("name=") + userName},
         QStringLiteral("iban=") + otherIban},
        {"account IBAN", SettingsDialog::BankAccountsTab, 1, "FI37 1590 3000 0007 76", {"iban=FI3715903000000776"},
         renamed},
        {"account BIC", SettingsDialog::BankAccountsTab, 2, "ndeafihh", {"bic=NDEAFIHH"}, renamed},
        {"account short name", SettingsDialog::BankAccountsTab, 3, "Uusi lyhyt", {"shortName=Uusi lyhyt"}, renamed},
        // Hidden from invoices.
        {"account printed", SettingsDialog::BankAccountsTab, 4, "Ei tulosteta", {"visible=0"}, renamed},
        {"account row", SettingsDialog::BankAccountsTab, -1, QString(), {"rowNumber=1"},
         QStringLiteral("iban=") + otherIban},
    };
    for (const char *backend : {"sqlite", "postgresql"}) {
        for (const auto &edit : edits) {
            QTest::addRow("%s, %s", edit.field, backend)
                << backend << edit.tab << edit.column << edit.typed << edit.mine << edit.other;
        }
    }
}

// The user changes one field of a record in the dialog, as typed in the
// table (or chosen in the cell's combo box, or by moving the account with
// the table's menu); meanwhile another program stores a different field
// of it; then the user presses OK. The record as stored and as the program
// holds it has both changes and every other field as it was.
void TestConcurrentMasterData::fieldEditedAgainstOtherProgram()
{
    QFETCH(QString, backend);
    QFETCH(int, tab);
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QStringList, mine);
    QFETCH(QString, other);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    QVERIFY(openCompany(backend, {QStringLiteral("OP"), QStringLiteral("Nordea")}));
    QVERIFY(fillRecords());
    const int id = idOf(tab, 0);
    QStringList before;
    {
        // Closed before the dialog saves: an SQLite read left open would
        // keep the save from writing.
        std::unique_ptr<Query> query(m_registry->database()->query());
        before = storedFields(query.get(), tab, id);
    }
    QCOMPARE(heldFields(m_registry.get(), tab, id), before);
    // Each change is one the record did not have yet.
    QVERIFY(withChanges(before, mine) != before);
    QVERIFY(withChanges(before, {other}) != before);
    QVERIFY(withChanges(withChanges(before, {other}), mine) != withChanges(before, mine));
    const QString recordName = before.filter(QRegularExpression(QStringLiteral("^name="))).value(0).mid(5);

    SettingsDialog dialog(m_registry.get());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    dialog.setCurrentTab(tab);
    QTableView *table = tableOf(&dialog, tab);
    const int nameColumn = tab == SettingsDialog::BankAccountsTab ? 0 : 1;
    if (column < 0) {
        selectRow(table, nameColumn, recordName);
        if (QTest::currentTestFailed())
            return;
        const QString moveDown = QStringLiteral("Siirrä alas");
        const auto openMenu = [&]() {
            dialog.bankAccountContextMenuRequested(table->visualRect(table->currentIndex()).center());
        };
        QCOMPARE(chooseFromMenu(openMenu, moveDown), moveDown);
    } else {
        // A column the customer table hides until the user shows it with
        // "Näytä".
        if (table->isColumnHidden(column)) {
            auto *show = dialog.findChild<QPushButton *>(QStringLiteral("customerOptionsPushButton"));
            QVERIFY(show);
            const QString header = table->model()->headerData(column, Qt::Horizontal).toString();
            QCOMPARE(chooseFromMenu([show]() { QTest::mouseClick(show, Qt::LeftButton); }, header), header);
            QVERIFY(!table->isColumnHidden(column));
        }
        typeIntoCell(table, nameColumn, recordName, column, typed);
        if (QTest::currentTestFailed())
            return;
    }
    {
        OtherProgram otherProgram(m_company.get());
        QVERIFY(otherProgram.open());
        std::unique_ptr<Query> otherQuery(otherProgram.registry()->database()->query());
        QVERIFY2(changeFieldInOtherProgram(otherQuery.get(), tab, id, other), qPrintable(otherQuery->lastError()));
    }
    pressOk(&dialog);
    QVERIFY2(m_answerer->texts().isEmpty(), qPrintable(m_answerer->texts().join(QLatin1Char('\n'))));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));

    const QStringList expected = withChanges(withChanges(before, {other}), mine);
    std::unique_ptr<Query> query(m_registry->database()->query());
    QCOMPARE(storedFields(query.get(), tab, id), expected);
    QCOMPARE(heldFields(m_registry.get(), tab, id), expected);
}

void TestConcurrentMasterData::editedRecordsDeletedByOtherProgram_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<int>("tab");
    for (const char *backend : {"sqlite", "postgresql"}) {
        QTest::addRow("customers, %s", backend) << backend << int(SettingsDialog::CustomersTab);
        QTest::addRow("products, %s", backend) << backend << int(SettingsDialog::ProductsTab);
    }
}

// The user renames two records that are not next to each other in the
// table's model, with a record between them and one after them; meanwhile
// another program deletes both; then the user presses OK. Both leave the
// table, no other does, and the program offers neither. Customers are only
// marked deleted: the program still knows them, deleted; products are gone.
void TestConcurrentMasterData::editedRecordsDeletedByOtherProgram()
{
    QFETCH(QString, backend);
    QFETCH(int, tab);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    QVERIFY(openCompany(backend));
    const bool customers = tab == SettingsDialog::CustomersTab;
    const QString kind = customers ? QStringLiteral("Asiakas") : QStringLiteral("Tuote");
    const QString prefix = customers ? QString() : QStringLiteral("P");
    QStringList names;
    for (int number = 2; number <= 5; ++number)
        names << QStringLiteral("%1 %2").arg(kind).arg(number);
    const QHash<QString, int> ids = addRecords(tab, names);
    QVERIFY(!ids.isEmpty());
    const QStringList deleted{prefix + QLatin1Char('2'), prefix + QLatin1Char('4')};
    const QStringList kept{prefix + QLatin1Char('3'), prefix + QLatin1Char('5')};

    // The numbers of the rows that leave the dialog's table.
    QStringList removed;
    SettingsDialog dialog(m_registry.get());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    dialog.setCurrentTab(tab);
    QTableView *table = tableOf(&dialog, tab);
    // The order of the model behind the table's sorting: the company's own
    // records (a new company's interest-on-arrears product "999" among
    // them), then 2 to 5.
    const QStringList order = customers ? QStringList{"1", "2", "3", "4", "5"}
                                        : QStringList{"999", "P1", "P2", "P3", "P4", "P5"};
    QCOMPARE(sourceNumbers(table), order);
    connect(table->model(), &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [&removed, table](const QModelIndex &, int first, int last) {
                for (int row = first; row <= last; ++row)
                    removed << table->model()->index(row, 0).data().toString();
            });
    for (const QString &number : deleted) {
        const QString name = QStringLiteral("%1 %2").arg(kind, number.right(1));
        rename(&dialog, tab, name, name + QLatin1String(" uusi"));
        if (QTest::currentTestFailed())
            return;
    }
    {
        OtherProgram other(m_company.get());
        QVERIFY(other.open());
        std::unique_ptr<Query> query(other.registry()->database()->query());
        for (const QString &number : deleted) {
            const int id = ids.value(number);
            QVERIFY2(customers ? query->deleteCustomer(id) : query->deleteProduct(id), qPrintable(query->lastError()));
        }
    }
    pressOk(&dialog);
    QVERIFY2(m_answerer->texts().isEmpty(), qPrintable(m_answerer->texts().join(QLatin1Char('\n'))));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));

    removed.sort();
    QCOMPARE(removed, deleted);
    QStringList held;
    if (customers) {
        for (int i = 0; i < m_registry->customerCount(); ++i)
            held << QString::number(m_registry->customer(i)->number);
    } else {
        for (int i = 0; i < m_registry->productCount(); ++i)
            held << m_registry->product(i)->number;
    }
    held.sort();
    QStringList offered = order;
    for (const QString &number : deleted)
        offered.removeOne(number);
    QCOMPARE(held, offered);
    std::unique_ptr<Query> query(m_registry->database()->query());
    for (const QString &number : deleted) {
        const int id = ids.value(number);
        bool found = false;
        if (customers) {
            const Customer *customer = m_registry->customerById(id, found);
            QVERIFY2(found, qPrintable(number));
            QVERIFY2(customer->deleted, qPrintable(number));
            QCOMPARE(customer->name, QStringLiteral("%1 %2 uusi").arg(kind, number));
            QCOMPARE(storedFields(query.get(), tab, id), fieldsOf(*customer));
        } else {
            m_registry->productById(id, found);
            QVERIFY2(!found, qPrintable(number));
            QCOMPARE(storedFields(query.get(), tab, id), QStringList());
        }
    }
    for (const QString &number : kept) {
        const int id = ids.value(number);
        QVERIFY(!heldFields(m_registry.get(), tab, id).isEmpty());
        QCOMPARE(heldFields(m_registry.get(), tab, id), storedFields(query.get(), tab, id));
    }
}

void TestConcurrentMasterData::failedSaveKeepsProducts_data()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}

// The user renames a product that another program then deletes, and gives
// a later product a name one character too long to be stored: OK fails and
// the dialog stays open with every row. The user corrects the name and
// presses OK again: the deleted product leaves the table, and the product
// after it, which nobody deleted, stays in the table and in the program.
void TestConcurrentMasterData::failedSaveKeepsProducts()
{
    QFETCH(QString, backend);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    QVERIFY(openCompany(backend));
    const QHash<QString, int> ids =
        addRecords(SettingsDialog::ProductsTab,
                   {QStringLiteral("Poistuva"), QStringLiteral("Pysyvä"), QStringLiteral("Korjattava")});
    QVERIFY(!ids.isEmpty());

    // The numbers of the rows that leave the dialog's table.
    QStringList removed;
    SettingsDialog dialog(m_registry.get());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    dialog.setCurrentTab(SettingsDialog::ProductsTab);
    QTableView *table = tableOf(&dialog, SettingsDialog::ProductsTab);
    // In the model behind the table's sorting the product that nobody
    // deletes comes right after the one deleted, and the broken one after
    // both.
    QCOMPARE(sourceNumbers(table), QStringList({"999", "P1", "P2", "P3", "P4"}));
    connect(table->model(), &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [&removed, table](const QModelIndex &, int first, int last) {
                for (int row = first; row <= last; ++row)
                    removed << table->model()->index(row, 0).data().toString();
            });
    const QString tooLong(RecordLimits::productName + 1, QLatin1Char('x'));
    rename(&dialog, SettingsDialog::ProductsTab, QStringLiteral("Poistuva"), QStringLiteral("Poistuva nyt"));
    if (QTest::currentTestFailed())
        return;
    rename(&dialog, SettingsDialog::ProductsTab, QStringLiteral("Korjattava"), tooLong);
    if (QTest::currentTestFailed())
        return;
    {
        OtherProgram other(m_company.get());
        QVERIFY(other.open());
        std::unique_ptr<Query> query(other.registry()->database()->query());
        QVERIFY2(query->deleteProduct(ids.value(QStringLiteral("P2"))), qPrintable(query->lastError()));
    }
    pressOk(&dialog);
    QCOMPARE(m_answerer->texts().size(), 1);
    QVERIFY2(m_answerer->texts().at(0).startsWith(QStringLiteral("Tuotetietojen tallentaminen epäonnistui.")),
             qPrintable(m_answerer->texts().at(0)));
    QVERIFY(dialog.isVisible());
    QCOMPARE(removed, QStringList());
    QCOMPARE(sourceNumbers(table), QStringList({"999", "P1", "P2", "P3", "P4"}));
    m_answerer->clear();
    // Back in the dialog once the message has closed.
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));

    rename(&dialog, SettingsDialog::ProductsTab, tooLong, QStringLiteral("Korjattu"));
    if (QTest::currentTestFailed())
        return;
    pressOk(&dialog);
    QVERIFY2(m_answerer->texts().isEmpty(), qPrintable(m_answerer->texts().join(QLatin1Char('\n'))));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));

    QCOMPARE(removed, QStringList{QStringLiteral("P2")});
    QStringList held;
    for (int i = 0; i < m_registry->productCount(); ++i)
        held << m_registry->product(i)->number + QLatin1Char(' ') + m_registry->product(i)->name;
    held.sort();
    QCOMPARE(held, QStringList({"999 Viivästyskorko", "P1 Tuote", "P3 Pysyvä", "P4 Korjattu"}));
    std::unique_ptr<Query> query(m_registry->database()->query());
    for (const char *number : {"P3", "P4"}) {
        const int id = ids.value(QLatin1String(number));
        QVERIFY(!storedFields(query.get(), SettingsDialog::ProductsTab, id).isEmpty());
        QCOMPARE(heldFields(m_registry.get(), SettingsDialog::ProductsTab, id),
                 storedFields(query.get(), SettingsDialog::ProductsTab, id));
    }
    QCOMPARE(storedFields(query.get(), SettingsDialog::ProductsTab, ids.value(QStringLiteral("P2"))), QStringList());
}

QTEST_MAIN(TestConcurrentMasterData)
#include "tst_concurrentmasterdata.moc"
