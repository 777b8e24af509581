#include "core/bankaccount.h"
#include "core/customer.h"
#include "core/printscript.h"
#include "core/product.h"
#include "core/recordlimits.h"
#include "core/settings.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/main/mainmodel.h"
#include "gui/settings/editableproducttablemodel.h"
#include "gui/settings/settingsdialog.h"
#include "gui/widgets/mailprograms.h"
#include "tests/gui/support/fakeprintercatalogue.h"
#include "tests/gui/support/keyboarduser.h"
#include "tests/gui/support/modalanswerer.h"
#include "tests/gui/support/tablekeys.h"
#include "tests/gui/support/testcompany.h"
#include "tests/db/support/commitfailure.h"
#include "tests/support/otherprogramwrite.h"
#include "tests/support/filestate.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QProgressDialog>
#include <QPushButton>
#include <QtTest>
#include <QtTest/qtestspontaneevent.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

// A new start of the program on the settings file as it is now: a registry
// of its own reads the file's bytes, from a copy, apart from this process's
// view of the file.
class NewStart
{
public:
    // The file is copied rather than read in place, so the new registry parses what is on disk now
    // and not the QSettings cache of this process. If the copy fails, only a warning is printed
    // and loadSettings is handed a path with no file, so later comparisons fail instead of the
    // constructor.
    explicit NewStart(const QString &fileName)
    {
        // The copy keeps the fixed name inside a temporary folder of its own, so several NewStart
        // objects alive at once never share a file.
        const QString copy = m_folder.filePath(QStringLiteral("norvela.conf"));
        if (!QFile::copy(fileName, copy))
            qWarning("no settings file to start on: %s", qPrintable(fileName));
        m_registry.loadSettings(copy);
    }
    QSettings *settings() const { return m_registry.appSettings(); }
    // Returns the printer name stored under "printers/<key>", or an empty string when the key is
    // absent.
    QString printer(const char *key) const
    {
        return settings()->value(QStringLiteral("printers/") + QLatin1String(key)).toString();
    }
    // Number 0 reads the plain e-mail keys, which the tests call the last choice made; any other
    // number reads that company's entry.
    EmailSettingsItem email(int number) const { return readEmailSettings(settings(), number); }

private:
    // Declared before m_registry, so it is built first and destroyed last: the registry and its
    // QSettings on the copy are gone before the folder and the copy are deleted.
    QTemporaryDir m_folder;
    Registry m_registry;
};

// The settings dialog's loading and saving: the layout it restores, every
// field between the dialog, the settings record and the settings file, the
// printers, the single-tab mode of the pickers and a save that fails half
// way.
class TestSettingsDialog : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before all test functions; the rows below that depend on a decimal comma rely on
    // it.
    void initTestCase();
    // Runs before every test function and each of its data rows, so every row starts with an
    // answerer of its own.
    void init();
    // Runs after every test function and row, also after a failed QVERIFY, so no dialog, registry
    // or company outlives its row.
    void cleanup();
    void freshLayoutAndItsRestore();
    // Each slot ending in _data fills the table for the slot of the same name, and QtTest runs
    // that slot once per row with QFETCH reading the row's columns.
    void clampsStoredSortColumns_data();
    void clampsStoredSortColumns();
    void loadsAndSavesFields_data();
    void loadsAndSavesFields();
    void savesEditedFields_data();
    void savesEditedFields();
    void mergesEmailSettingsPerCompany();
    void emailChoicesStayWithTheirCompanies_data();
    void emailChoicesStayWithTheirCompanies();
    void emailChoiceOnlyForListedCompany_data();
    void emailChoiceOnlyForListedCompany();
    void untouchedChoicesKeepOtherProgramsWrite_data();
    void untouchedChoicesKeepOtherProgramsWrite();
    void everyFileChoiceSavedAndAsked_data();
    void everyFileChoiceSavedAndAsked();
    void failedCommitTakesBackFileChoices_data();
    void failedCommitTakesBackFileChoices();
    void pickerSavesOnlyMasterData_data();
    void pickerSavesOnlyMasterData();
    void failedSaveChangesNothing_data();
    void failedSaveChangesNothing();
    void unwritableSettingsFileStopsSave_data();
    void unwritableSettingsFileStopsSave();
    void settingsFileWrittenOnlyWhenChanged_data();
    void settingsFileWrittenOnlyWhenChanged();
    void eachSettingsFileWriteJudgedAlone_data();
    void eachSettingsFileWriteJudgedAlone();
    void fileBrokenByAnotherProgramToldAsAtStart_data();
    void fileBrokenByAnotherProgramToldAsAtStart();
    void showsWaitForLockedDatabase();
    void asksBeforeDiscardingChanges_data();
    void asksBeforeDiscardingChanges();
    void restoresPrinters();
    void listsInvoiceTemplates();
    void proposesMailProgramPaths();
    void loadsAndRemovesLogo();
    void templatesButtonOpensScriptEditor();
    void importReachesDatabaseOnlyOnOk_data();
    void importReachesDatabaseOnlyOnOk();

private:
    // Builds the company, registry and main model anew and reports whether the company opened;
    // callers wrap it in QVERIFY.
    bool openCompany(const QString &backend);
    std::unique_ptr<SettingsDialog> makeDialog();
    // The settings record as the database holds it.
    Settings storedSettings();
    // Counts customers stored in the database under exactly that name, read through a registry of
    // its own.
    int storedCustomerCount(const QString &name);
    // Finds a child by object name; a missing child is reported with its name and returned as
    // null.
    template<typename T>
    static T *child(QWidget *dialog, const char *name)
    {
        T *widget = dialog->findChild<T *>(QLatin1String(name));
        if (!widget)
            qWarning("no widget %s", name);
        return widget;
    }
    // Turns a widget's state into the string the data tables compare with.
    static QString widgetText(QWidget *widget);
    // What a user does in the shown dialog, by keyboard: on the given tab,
    // the add button pressed and the new row's first field typed; a text
    // field retyped; a combo box stepped to the given item.
    static void typeNewRow(SettingsDialog *dialog, int tab, const char *addButton, const QString &text);
    static void retype(SettingsDialog *dialog, int tab, const char *lineEdit, const QString &text);
    static void chooseByKeys(SettingsDialog *dialog, int tab, const char *comboBox, int index);
    // The only customer's name typed anew in its cell: Ctrl+Home, Right, F2,
    // the text and Return.
    static void renameOnlyCustomer(SettingsDialog *dialog, const QString &name);
    // OK pressed with the mouse, as a user does after editing a table.
    static void pressOk(SettingsDialog *dialog);
    // On the e-mail tab (Alt+S, from a tab without another Alt+S), the
    // program file's path (Alt+M) or, two Tabs on, the arguments typed over.
    static void typeEmailPath(SettingsDialog *dialog, const QString &text);
    static void typeEmailArguments(SettingsDialog *dialog, const QString &text);
    // The e-mail choice of a company: both plain keys and one entry of the
    // list "databases" per company, in the order given.
    // Printer "A" for every printer, KMail for company 1, in the file;
    // returns the e-mail choice.
    static EmailSettingsItem storeKnownChoices(QSettings *settings);
    static void writeEmailChoices(QSettings *settings, const EmailSettingsItem &plain,
                                  const QList<EmailSettingsItem> &entries);
    // The numbers of the e-mail list's entries in their order.
    static QList<int> emailListNumbers(QSettings *settings);
    // Joins the program, path and arguments only, so two items with different numbers compare
    // equal when their choices do.
    static QString describe(const EmailSettingsItem &item);
    // A company of that number added to the company list (after the
    // entries there), as the main window always has a list; named "Yritys
    // <number>" unless named here, with an SQLite file named after it.
    void listCompany(QSettings *settings, int number, const QString &name = QString()) const;
    // Another program with company 2 open (on this company's database: the
    // e-mail choices go by the company's number), started on the settings
    // file as it is now: the user chooses its e-mail program's path in its
    // settings dialog and presses OK, and the file it wrote takes the
    // shared file's place.
    bool otherCompanyChoosesEmailPath(const QString &path);

    // Built by openCompany; held by pointer so cleanup can end it before the next row.
    std::unique_ptr<TestCompany> m_company;
    // The registry under test: the dialog reads and writes its settings record, its QSettings
    // object and its lists of customers and products.
    std::unique_ptr<Registry> m_registry;
    std::unique_ptr<MainModel> m_mainModel;
    // Reset and rebuilt around every row; showsWaitForLockedDatabase resets it on purpose so that
    // the program's own progress window is not answered.
    std::unique_ptr<ModalAnswerer> m_answerer;
};

// A row for each backend of the company database.
static void addBackendRows()
{
    // The column is named "backend", the name every test fetching a backend uses, so any of them
    // can take these two rows.
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}

void TestSettingsDialog::initTestCase()
{
    // With the Finnish locale the spin boxes show a decimal comma, which is why rows expect "8,00
    // %" and "17,0" rather than "8.00 %" and "17.0".
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
}

void TestSettingsDialog::init()
{
    // A new answerer per row, so messages recorded and answers queued by one row never reach the
    // next one; No is what the discard question gets unless a row queues another answer.
    m_answerer = std::make_unique<ModalAnswerer>(QMessageBox::No);
}

void TestSettingsDialog::cleanup()
{
    // Torn down in reverse of how openCompany builds them, answerer first: the main model was
    // built on the registry's pointer and the company was opened with both, so each goes before
    // what it was built on.
    m_answerer.reset();
    m_mainModel.reset();
    m_registry.reset();
    m_company.reset();
}

bool TestSettingsDialog::openCompany(const QString &backend)
{
    // Each call replaces all three members, so a test that opened a company before gets a fresh
    // one and the old objects are destroyed in member assignment.
    m_company = std::make_unique<TestCompany>(backend);
    m_registry = std::make_unique<Registry>();
    m_mainModel = std::make_unique<MainModel>(m_registry.get());
    return m_company->open(m_registry.get(), m_mainModel.get());
}

std::unique_ptr<SettingsDialog> TestSettingsDialog::makeDialog()
{
    // Every dialog reads the registry and settings file when it is made, so tests make a second
    // dialog to see what the first one stored.
    return std::make_unique<SettingsDialog>(m_registry.get());
}

void TestSettingsDialog::typeNewRow(SettingsDialog *dialog, int tab, const char *addButton, const QString &text)
{
    // The tab is made current first, since a button on a hidden tab page cannot be clicked or take
    // focus.
    dialog->setCurrentTab(tab);
    QTest::mouseClick(child<QPushButton>(dialog, addButton), Qt::LeftButton);
    // The add button is expected to leave keyboard focus in an editor for the new row; the check
    // below makes sure the typing goes into the dialog and not into some other window.
    QWidget *editor = QApplication::focusWidget();
    // QVERIFY and QCOMPARE in a helper return only from the helper, which is why callers check
    // QTest::currentTestFailed after helpers before going on.
    QVERIFY(editor && dialog->isAncestorOf(editor));
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    // The editor hands its text over after the key has been handled.
    QCoreApplication::processEvents();
    // The focus is asked for again because the editor that had it may be gone once Return was
    // handled; Escape goes to whatever holds focus now, which for the product table ends an open
    // edit and leaves the dialog open.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
}

void TestSettingsDialog::retype(SettingsDialog *dialog, int tab, const char *lineEdit, const QString &text)
{
    // A field on a hidden tab page does not take focus, so the tab is shown before the key
    // presses.
    dialog->setCurrentTab(tab);
    auto *field = child<QLineEdit>(dialog, lineEdit);
    field->setFocus();
    // Ctrl+A selects the whole text, so the typed text replaces it rather than being appended.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
    // Confirms the field holds exactly the typed text, so a validator, input mask or length limit
    // that changed it shows up here.
    QCOMPARE(field->text(), text);
}

void TestSettingsDialog::chooseByKeys(SettingsDialog *dialog, int tab, const char *comboBox, int index)
{
    dialog->setCurrentTab(tab);
    auto *combo = child<QComboBox>(dialog, comboBox);
    combo->setFocus();
    // Home selects item 0, so the number of Down presses equals the index; for example index 2 is
    // Home, Down, Down. In the printer combo boxes item 0 is the default printer, so with printers
    // A and B index 2 is "B".
    QTest::keyClick(combo, Qt::Key_Home);
    for (int step = 0; step < index; ++step)
        QTest::keyClick(combo, Qt::Key_Down);
    // Fails in the helper when the list has fewer items than index, because Down stops at the last
    // item.
    QCOMPARE(combo->currentIndex(), index);
}

void TestSettingsDialog::renameOnlyCustomer(SettingsDialog *dialog, const QString &name)
{
    dialog->setCurrentTab(SettingsDialog::CustomersTab);
    auto *table = child<QTableView>(dialog, "customerTableView");
    table->setFocus();
    // Ctrl+Home moves to the first row's first cell; Right moves to column 1, the column the
    // import test reads customer names from.
    QTest::keyClick(table, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(table, Qt::Key_Right);
    // typeOverCurrentCell comes from the table key helpers.
    typeOverCurrentCell(table, name);
}

void TestSettingsDialog::pressOk(SettingsDialog *dialog)
{
    QTest::mouseClick(child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok), Qt::LeftButton);
}

void TestSettingsDialog::typeEmailPath(SettingsDialog *dialog, const QString &text)
{
    // Alt+S is sent to the dialog as a whole, and the comparison below proves it switched to the
    // e-mail tab rather than reaching another widget's shortcut.
    QTest::keyClick(dialog, Qt::Key_S, Qt::AltModifier);
    QCOMPARE(child<QTabWidget>(dialog, "tabWidget")->currentIndex(), int(SettingsDialog::EmailTab));
    // Alt+M moves focus to the path field; the comparison checks that it, and nothing else, holds
    // focus before the old text is selected and typed over.
    QTest::keyClick(dialog, Qt::Key_M, Qt::AltModifier);
    QWidget *field = QApplication::focusWidget();
    QCOMPARE(field, child<QWidget>(dialog, "emailPathLineEdit"));
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
}

void TestSettingsDialog::typeEmailArguments(SettingsDialog *dialog, const QString &text)
{
    QTest::keyClick(dialog, Qt::Key_S, Qt::AltModifier);
    QCOMPARE(child<QTabWidget>(dialog, "tabWidget")->currentIndex(), int(SettingsDialog::EmailTab));
    QTest::keyClick(dialog, Qt::Key_M, Qt::AltModifier);
    // Two Tab presses from the path field follow the dialog's tab order; the comparison after them
    // fails if that order no longer leads to the arguments field.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget *field = QApplication::focusWidget();
    QCOMPARE(field, child<QWidget>(dialog, "emailArgumentsLineEdit"));
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
}

EmailSettingsItem TestSettingsDialog::storeKnownChoices(QSettings *settings)
{
    // All three printer keys get "A", so a test can tell which one a save or another program
    // changed.
    for (const char *printer : {"invoice", "copies", "reports"})
        settings->setValue(QStringLiteral("printers/") + QLatin1String(printer), QStringLiteral("A"));
    const EmailSettingsItem loaded{1, QStringLiteral("KMail"), QStringLiteral("/usr/bin/kmail"),
                                   QStringLiteral("--composer")};
    // The same KMail choice goes both into the plain keys and into the list as company 1's only
    // entry, so reading number 0 or number 1 gives the same item.
    writeEmailChoices(settings, loaded, {loaded});
    // Written to disk now, so another program's copy and NewStart see these choices and not an
    // older file.
    settings->sync();
    return loaded;
}

void TestSettingsDialog::writeEmailChoices(QSettings *settings, const EmailSettingsItem &plain,
                                           const QList<EmailSettingsItem> &entries)
{
    settings->beginGroup(QStringLiteral("email"));
    // remove with an empty key inside a group deletes everything in that group, so entries of a
    // longer earlier list do not survive beside the new ones.
    settings->remove(QString());
    settings->setValue(QStringLiteral("app"), plain.app);
    settings->setValue(QStringLiteral("appPath"), plain.appPath);
    settings->setValue(QStringLiteral("appArgs"), plain.appArgs);
    // QSettings numbers array entries from 1 in the file: index 0 is written as
    // "email/databases/1/number", the key form untouchedChoicesKeepOtherProgramsWrite writes to
    // directly.
    settings->beginWriteArray(QStringLiteral("databases"), entries.size());
    for (int i = 0; i < entries.size(); ++i) {
        settings->setArrayIndex(i);
        settings->setValue(QStringLiteral("number"), entries.at(i).number);
        settings->setValue(QStringLiteral("app"), entries.at(i).app);
        settings->setValue(QStringLiteral("appPath"), entries.at(i).appPath);
        settings->setValue(QStringLiteral("appArgs"), entries.at(i).appArgs);
    }
    settings->endArray();
    settings->endGroup();
}

QList<int> TestSettingsDialog::emailListNumbers(QSettings *settings)
{
    QList<int> numbers;
    settings->beginGroup(QStringLiteral("email"));
    // beginReadArray gives the stored size, 0 when there is no list, and then the result is an
    // empty list.
    const int count = settings->beginReadArray(QStringLiteral("databases"));
    for (int i = 0; i < count; ++i) {
        settings->setArrayIndex(i);
        // The numbers come in file order, which the tests check because a save puts the open
        // company's entry first.
        numbers.append(settings->value(QStringLiteral("number")).toInt());
    }
    settings->endArray();
    settings->endGroup();
    return numbers;
}

QString TestSettingsDialog::describe(const EmailSettingsItem &item)
{
    return QStringLiteral("%1 | %2 | %3").arg(item.app, item.appPath, item.appArgs);
}

void TestSettingsDialog::listCompany(QSettings *settings, int number, const QString &name) const
{
    // Unnamed companies get a numbered name, for example "Yritys 2" for number 2.
    m_company->listCompany(settings, number, name.isEmpty() ? QStringLiteral("Yritys %1").arg(number) : name);
}

bool TestSettingsDialog::otherCompanyChoosesEmailPath(const QString &path)
{
    // The other program starts from a copy of the shared file as it is on disk now, the way a
    // program started at this moment would.
    const QString fileName = m_registry->appSettings()->fileName();
    // The temporary folder lies beside the settings file, so the copy is on the same file system
    // and rename can replace the shared file in one step.
    QTemporaryDir folder(QFileInfo(fileName).absolutePath() + QStringLiteral("/other-XXXXXX"));
    const QString copy = folder.filePath(QFileInfo(fileName).fileName());
    // A temporary folder that could not be made or a copy that failed ends the helper with false
    // before anything runs.
    if (!folder.isValid() || !QFile::copy(fileName, copy))
        return false;
    bool accepted = false;
    {
        Registry other;
        other.loadSettings(copy);
        // Company 2 over this test's own database: the e-mail choices in the file go by this
        // number, so the other program saves under 2 while the database stays the one this program
        // uses.
        other.setDatabaseNumber(2);
        other.setDatabase(m_registry->database());
        other.setConnected(true);
        std::unique_ptr<Query> query(m_registry->database()->query());
        // The dialog lists customers, products, bank accounts and print scripts, so all of them
        // are fetched first; any failed fetch skips the dialog and the helper returns false.
        if (other.fetchSettings(query.get()) && other.fetchCustomers(query.get()) && other.fetchProducts(query.get())
            && other.fetchBankAccounts(query.get()) && other.fetchPrintScripts(query.get())) {
            SettingsDialog dialog(&other);
            dialog.show();
            if (QTest::qWaitForWindowActive(&dialog)) {
                typeEmailPath(&dialog, path);
                // Return in the path field presses OK; result() then tells whether the save was
                // accepted.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                accepted = dialog.result() == QDialog::Accepted;
            }
        }
        // The shared database is set back to null before `other` goes out of scope, the same order
        // storedSettings and storedCustomerCount keep.
        other.setDatabase(nullptr);
    }
    // The inner block has ended, so the other registry and its QSettings on the copy are destroyed
    // and, as QSettings does on destruction, written out before the copy takes the shared file's
    // place. The rename only runs when the dialog accepted; otherwise the copy is deleted with the
    // folder.
    return accepted
           && std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(fileName).constData()) == 0;
}

Settings TestSettingsDialog::storedSettings()
{
    // A second registry is used so the result is what the database holds, not the in-memory record
    // of m_registry that the dialog also changes.
    std::unique_ptr<Query> query(m_registry->database()->query());
    Registry other;
    other.setDatabase(m_registry->database());
    // On a failed fetch the warning carries the query's error, and the record returned is whatever
    // the other registry held without it, so comparisons after it fail.
    if (!other.fetchSettings(query.get()))
        qWarning("fetching the settings failed: %s", qPrintable(query->lastError()));
    other.setDatabase(nullptr);
    // The record is copied out by value because `other` and the settings it holds end with this
    // function.
    return *other.settings();
}

int TestSettingsDialog::storedCustomerCount(const QString &name)
{
    std::unique_ptr<Query> query(m_registry->database()->query());
    Registry other;
    other.setDatabase(m_registry->database());
    // A failed fetch leaves the list empty, so the count is 0.
    other.fetchCustomers(query.get());
    int count = 0;
    for (int i = 0; i < other.customerCount(); ++i)
        count += other.customer(i)->name == name;
    other.setDatabase(nullptr);
    return count;
}

QString TestSettingsDialog::widgetText(QWidget *widget)
{
    // Checked from the most specific class: spin boxes give their shown text with locale and
    // suffix, such as "8,00 %".
    if (auto *lineEdit = qobject_cast<QLineEdit *>(widget))
        return lineEdit->text();
    if (auto *plainText = qobject_cast<QPlainTextEdit *>(widget))
        return plainText->toPlainText();
    if (auto *combo = qobject_cast<QComboBox *>(widget))
        return combo->currentText();
    if (auto *spinBox = qobject_cast<QAbstractSpinBox *>(widget))
        return spinBox->text();
    // Radio buttons and check boxes both come out as "on" or "off"; any other widget gives an
    // empty string.
    if (auto *button = qobject_cast<QAbstractButton *>(widget))
        return button->isChecked() ? QStringLiteral("on") : QStringLiteral("off");
    return QString();
}

void TestSettingsDialog::freshLayoutAndItsRestore()
{
    QVERIFY(openCompany(QStringLiteral("sqlite")));
    {
        auto dialog = makeDialog();
        // The fresh size and widths are the dialog's defaults when the settings file holds no
        // layout for it.
        QCOMPARE(dialog->size(), QSize(900, 650));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Ohjaustiedot"));
        auto *customers = child<QTableView>(dialog.get(), "customerTableView");
        QCOMPARE(customers->horizontalHeader()->sortIndicatorSection(), 0);
        const int widths[] = {80, 180, 130, 130, 130};
        for (int column = 0; column < 5; ++column) {
            QVERIFY(!customers->isColumnHidden(column));
            QCOMPARE(customers->columnWidth(column), widths[column]);
        }
        // The customer table has 18 columns, of which only the first five show in a fresh layout.
        for (int column = 5; column < 18; ++column)
            QVERIFY2(customers->isColumnHidden(column), qPrintable(QString::number(column)));
        auto *products = child<QTableView>(dialog.get(), "productTableView");
        QCOMPARE(products->horizontalHeader()->sortIndicatorSection(), 0);
        const int productWidths[] = {80, 180, 100, 100, 100};
        for (int column = 0; column < 5; ++column)
            QCOMPARE(products->columnWidth(column), productWidths[column]);

        // A shown optional column, a moved one, a wider one, another sort.
        dialog->toggleColumn(2);
        QVERIFY(customers->isColumnHidden(7));
        QMetaObject::invokeMethod(dialog.get(), "toggleColumn", Q_ARG(int, 2));
        // moveSection(1, 0) puts logical column 1 first; the restored header must give
        // visualIndex(1) == 0 and visualIndex(0) == 1.
        customers->horizontalHeader()->moveSection(1, 0);
        customers->setColumnWidth(2, 222);
        // Sorting descending here is followed by the check that the restored dialog sorts by the
        // same column but ascending.
        customers->sortByColumn(3, Qt::DescendingOrder);
        products->setColumnWidth(4, 0);
        dialog->resize(950, 700);
        // acceptChanges stores the layout along with the save; the result check shows the save was
        // accepted.
        dialog->acceptChanges();
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
    }
    auto dialog = makeDialog();
    QCOMPARE(dialog->size(), QSize(950, 700));
    auto *customers = child<QTableView>(dialog.get(), "customerTableView");
    QHeaderView *header = customers->horizontalHeader();
    QCOMPARE(header->visualIndex(1), 0);
    QCOMPARE(header->visualIndex(0), 1);
    QCOMPARE(customers->columnWidth(2), 222);
    // The column only, ascending.
    QCOMPARE(header->sortIndicatorSection(), 3);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    // A product width of 0 is applied as stored.
    QCOMPARE(child<QTableView>(dialog.get(), "productTableView")->columnWidth(4), 0);
}

// Stored sort columns and the column each one must show as the sort indicator: "beyond" stores 15
// and 6 and expects 13 and 4; "negative" stores -2 and -1 and expects 0 and 0; "inside" keeps 4
// and 2.
void TestSettingsDialog::clampsStoredSortColumns_data()
{
    QTest::addColumn<int>("customerSort");
    QTest::addColumn<int>("productSort");
    QTest::addColumn<int>("customerShown");
    QTest::addColumn<int>("productShown");
    QTest::newRow("beyond") << 15 << 6 << 13 << 4;
    QTest::newRow("negative") << -2 << -1 << 0 << 0;
    QTest::newRow("inside") << 4 << 2 << 4 << 2;
}

void TestSettingsDialog::clampsStoredSortColumns()
{
    QFETCH(int, customerSort);
    QFETCH(int, productSort);
    QFETCH(int, customerShown);
    QFETCH(int, productShown);
    QVERIFY(openCompany(QStringLiteral("sqlite")));
    QSettings *settings = m_registry->appSettings();
    // The sort keys are put straight into this program's QSettings object, which the dialog reads
    // when it is made.
    settings->setValue(QStringLiteral("settingsWindow/customerTable/sort"), customerSort);
    settings->setValue(QStringLiteral("settingsWindow/productTable/sort"), productSort);
    // A position out of range leaves the column in its own place, and a
    // stored width of 0 gives the default.
    settings->beginGroup(QStringLiteral("settingsWindow/customerTable"));
    // The array is given size 3 but only entry 2 is written, so entries 0 and 1 have no keys and
    // column 2 is the only one given a stored position.
    settings->beginWriteArray(QStringLiteral("columns"), 3);
    settings->setArrayIndex(2);
    settings->setValue(QStringLiteral("position"), 25);
    settings->setValue(QStringLiteral("size"), 0);
    settings->endArray();
    settings->endGroup();
    auto dialog = makeDialog();
    auto *customers = child<QTableView>(dialog.get(), "customerTableView");
    QCOMPARE(customers->horizontalHeader()->sortIndicatorSection(), customerShown);
    QCOMPARE(customers->horizontalHeader()->visualIndex(2), 2);
    // 130 is column 2's width in a fresh layout, so the stored 0 fell back to the default.
    QCOMPARE(customers->columnWidth(2), 130);
    QCOMPARE(child<QTableView>(dialog.get(), "productTableView")->horizontalHeader()->sortIndicatorSection(),
             productShown);
}

void TestSettingsDialog::loadsAndSavesFields_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QVariant>("saved");

    // An invalid QVariant in "stored" means the key is removed before the dialog opens; in "saved"
    // it means the key must be missing or empty after OK.
    const QVariant absent;
    for (const char *backend : {"sqlite", "postgresql"}) {
        // row() names the row "<backend> <name>", puts the backend in the first column and returns
        // the row so the remaining five columns can be streamed onto it.
        const auto row = [backend](const char *name) {
            QTestData &data =
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(backend), QLatin1String(name))));
            data << QString::fromLatin1(backend);
            return &data;
        };
        *row("interest") << "settings/interestOnArrears" << QVariant(800) << "interestPercentSpinBox"
                         << "8,00 %" << QVariant(800);
        *row("attachment default") << "email/attachmentName" << absent << "emailAttachmentLineEdit"
                                   << "$h-$i.pdf" << QVariant("$h-$i.pdf");
        *row("attachment") << "email/attachmentName" << QVariant("lasku.pdf") << "emailAttachmentLineEdit"
                           << "lasku.pdf" << QVariant("lasku.pdf");
        *row("language sv") << "invoiceForm/language" << QVariant("sv") << "languageComboBox" << "sv - ruotsi"
                            << QVariant("sv");
        *row("language de") << "invoiceForm/language" << QVariant("de") << "languageComboBox" << "de"
                            << QVariant("de");
        // No language prints in Finnish; OK must not make it English.
        *row("language none") << "invoiceForm/language" << absent << "languageComboBox" << "fi - suomi" << absent;
        *row("item options default") << "invoiceForm/invoiceItemOptions" << absent << "productRadioButton" << "on"
                                     << QVariant(1);
        *row("item options 0") << "invoiceForm/invoiceItemOptions" << QVariant(0) << "productAndTextRadioButton"
                               << "on" << QVariant(3);
        *row("item options text") << "invoiceForm/invoiceItemOptions" << QVariant(2) << "textRadioButton" << "on"
                                  << QVariant(2);
        *row("rounding default") << "invoiceForm/roundingMode" << absent << "roundingMode1RadioButton" << "on"
                                 << QVariant(1);
        *row("rounding per row") << "invoiceForm/roundingMode" << QVariant(2) << "roundingMode2RadioButton" << "on"
                                 << QVariant(2);
        *row("barcode default") << "invoiceForm/barcodeVisible" << absent << "barcodeCheckBox" << "on"
                                << QVariant(true);
        *row("preview off") << "invoiceForm/printPreview" << QVariant(false) << "printPreviewCheckBox" << "off"
                            << QVariant(false);
        *row("logo height") << "invoiceForm/logoHeight" << absent << "logoHeightSpinBox" << "17,0"
                            << QVariant(17.0);
        *row("copies") << "invoiceForm/numberOfCopies" << QVariant(2) << "copiesSpinBox" << "2" << QVariant(2);
        *row("phone trimmed") << "seller/phoneNumber" << QVariant(" 040 1 ") << "phoneNumberLineEdit" << " 040 1 "
                              << QVariant("040 1");
        *row("subject untrimmed") << "email/subject" << QVariant(" Lasku $i ") << "emailSubjectLineEdit"
                                  << " Lasku $i " << QVariant(" Lasku $i ");
        *row("reminder") << "invoiceForm/reminderText" << QVariant("Muistutus\nrivi 2") << "reminderTextEdit"
                         << "Muistutus\nrivi 2" << QVariant("Muistutus\nrivi 2");
        *row("template built in") << "printScripts/invoice" << absent << "templateInvoiceComboBox"
                                  << "Oletuslaskupohja" << QVariant(-1);
        *row("default product") << "settings/defaultProduct" << QVariant(12) << "" << "" << QVariant(12);
        // The old suffix becomes the template, and goes.
        *row("reference suffix") << "settings/referenceNumberSuffix" << QVariant("7") << "refNumberTemplateLineEdit"
                                 << "{I}07" << absent;
    }
}

// Each row sets one key on the registry's in-memory record, opens a dialog on it, checks the field
// shown, presses OK and checks the record in memory and in the database.
void TestSettingsDialog::loadsAndSavesFields()
{
    QFETCH(QString, backend);
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(QString, widget);
    QFETCH(QString, shown);
    QFETCH(QVariant, saved);
    QVERIFY(openCompany(backend));
    Settings *settings = m_registry->settings();
    // Removed first so a value left by the company's own setup cannot stand in for an absent one.
    settings->removeProperty(key);
    if (stored.isValid())
        settings->setProperty(key, stored);

    auto dialog = makeDialog();
    if (!widget.isEmpty())
        QCOMPARE(widgetText(child<QWidget>(dialog.get(), qPrintable(widget))), shown);
    dialog->acceptChanges();
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    // The texts of any messages shown are joined into the failure text, so a failing row tells
    // what the dialog said.
    QVERIFY2(m_answerer->messages().isEmpty(), qPrintable(m_answerer->texts().join(QLatin1Char('\n'))));

    const Settings database = storedSettings();
    // The cast gives both pointers one type, so the initializer list can hold the in-memory record
    // and the copy read back from the database.
    for (const Settings *record : {static_cast<const Settings *>(settings), &database}) {
        if (saved.isValid()) {
            QVERIFY2(record->properties.contains(key), qPrintable(key));
            QCOMPARE(record->property(key).toString(), saved.toString());
        } else {
            // Absent is accepted as a missing value or as an empty string.
            QVERIFY2(!record->property(key).isValid() || record->property(key).toString().isEmpty(), qPrintable(key));
        }
        // Whatever the row, no saved record holds the reference number suffix key.
        QVERIFY(!record->properties.contains(QStringLiteral("settings/referenceNumberSuffix")));
    }
    // Never a null logo, which the database would refuse.
    QVERIFY(!settings->sellerLogo.isNull());
    // The suffix row also checks where its value went: the stored template must read "{I}07".
    if (key == QLatin1String("settings/referenceNumberSuffix"))
        QCOMPARE(database.property(QStringLiteral("settings/referenceNumberTemplate")).toString(),
                 QStringLiteral("{I}07"));
}

// "value" is read by widget type: a number for the spin box, an item's text for combo boxes, the
// text for line edits, unused for radio buttons. An empty key means the value is compared with the
// seller's street name field instead of a property.
void TestSettingsDialog::savesEditedFields_data()
{
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("saved");
    // 7.5 percent is saved as 750, hundredths of a percent as in the loading rows.
    QTest::newRow("interest 7,50") << "interestPercentSpinBox" << "7.5" << "settings/interestOnArrears"
                                   << QVariant(750);
    QTest::newRow("interest 0") << "interestPercentSpinBox" << "0" << "settings/interestOnArrears" << QVariant(0);
    QTest::newRow("text only") << "textRadioButton" << "" << "invoiceForm/invoiceItemOptions" << QVariant(2);
    QTest::newRow("both") << "productAndTextRadioButton" << "" << "invoiceForm/invoiceItemOptions" << QVariant(3);
    QTest::newRow("swedish") << "languageComboBox" << "sv - ruotsi" << "invoiceForm/language" << QVariant("sv");
    QTest::newRow("finnish chosen") << "languageComboBox" << "en - englanti" << "invoiceForm/language"
                                    << QVariant("en");
    QTest::newRow("street trimmed") << "streetNameLineEdit" << "  Katu 1 " << "" << QVariant("Katu 1");
    QTest::newRow("attachment emptied") << "emailAttachmentLineEdit" << "" << "email/attachmentName"
                                        << QVariant("");
}

void TestSettingsDialog::savesEditedFields()
{
    QFETCH(QString, widget);
    QFETCH(QString, value);
    QFETCH(QString, key);
    QFETCH(QVariant, saved);
    QVERIFY(openCompany(QStringLiteral("sqlite")));
    auto dialog = makeDialog();
    QWidget *field = child<QWidget>(dialog.get(), qPrintable(widget));
    // The widget is set directly, not by keys, since only the saved value is under test here.
    if (auto *spinBox = qobject_cast<QDoubleSpinBox *>(field))
        spinBox->setValue(value.toDouble());
    else if (auto *radio = qobject_cast<QRadioButton *>(field))
        radio->setChecked(true);
    else if (auto *combo = qobject_cast<QComboBox *>(field))
        combo->setCurrentIndex(combo->findText(value));
    else if (auto *lineEdit = qobject_cast<QLineEdit *>(field))
        lineEdit->setText(value);
    dialog->acceptChanges();
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    const Settings database = storedSettings();
    // The street name is a field of the settings record, not a property, so it is read from
    // sellerStreetName.
    if (key.isEmpty())
        QCOMPARE(database.sellerStreetName, saved.toString());
    else
        QCOMPARE(database.property(key).toString(), saved.toString());
}

void TestSettingsDialog::mergesEmailSettingsPerCompany()
{
    QVERIFY(openCompany(QStringLiteral("sqlite")));
    // This program runs as company 2, so the entry numbered 2 is the one the dialog must show and
    // save.
    m_registry->setDatabaseNumber(2);
    QSettings *settings = m_registry->appSettings();
    listCompany(settings, 2);
    settings->beginGroup(QStringLiteral("email"));
    settings->setValue(QStringLiteral("app"), QStringLiteral("Evolution"));
    settings->setValue(QStringLiteral("appPath"), QStringLiteral("/usr/bin/evolution"));
    settings->setValue(QStringLiteral("appArgs"), QStringLiteral("--compose"));
    settings->beginWriteArray(QStringLiteral("databases"), 4);
    // Four entries: one for company 1, this company's with an empty path, one numbered 0 and one
    // for number 3; all get empty arguments.
    const struct
    {
        int number;
        const char *app, *path;
    } entries[] = {{1, "Evolution", "/opt/evolution"}, {2, "kmail", ""}, {0, "Bogus", "/x"}, {3, "Evolution", "/e"}};
    for (int i = 0; i < 4; ++i) {
        settings->setArrayIndex(i);
        settings->setValue(QStringLiteral("number"), entries[i].number);
        settings->setValue(QStringLiteral("app"), QLatin1String(entries[i].app));
        settings->setValue(QStringLiteral("appPath"), QLatin1String(entries[i].path));
        settings->setValue(QStringLiteral("appArgs"), QString());
    }
    settings->endArray();
    settings->endGroup();

    // Opened after the plain keys name Evolution and this company's entry names kmail, so what the
    // dialog shows tells which one it took.
    auto dialog = makeDialog();
    // This company's entry wins over the plain keys, its empty path too.
    QCOMPARE(child<QComboBox>(dialog.get(), "emailAppComboBox")->currentText(), QStringLiteral("KMail"));
    QCOMPARE(child<QLineEdit>(dialog.get(), "emailPathLineEdit")->text(), QString());
    QCOMPARE(child<QLineEdit>(dialog.get(), "emailArgumentsLineEdit")->text(), QString());
    child<QLineEdit>(dialog.get(), "emailPathLineEdit")->setText(QStringLiteral("/opt/kmail"));
    // The arguments are set with spaces around them, and the check after OK shows they are saved
    // untrimmed.
    child<QLineEdit>(dialog.get(), "emailArgumentsLineEdit")->setText(QStringLiteral(" %a "));
    dialog->acceptChanges();
    QCOMPARE(dialog->result(), int(QDialog::Accepted));

    // The program left as it was shown keeps its name as stored.
    settings->beginGroup(QStringLiteral("email"));
    QCOMPARE(settings->value(QStringLiteral("app")).toString(), QStringLiteral("kmail"));
    QCOMPARE(settings->value(QStringLiteral("appPath")).toString(), QStringLiteral("/opt/kmail"));
    QCOMPARE(settings->value(QStringLiteral("appArgs")).toString(), QStringLiteral(" %a "));
    const int count = settings->beginReadArray(QStringLiteral("databases"));
    QStringList written;
    for (int i = 0; i < count; ++i) {
        settings->setArrayIndex(i);
        written << QStringLiteral("%1 %2 %3").arg(settings->value(QStringLiteral("number")).toString(),
                                                 settings->value(QStringLiteral("app")).toString(),
                                                 settings->value(QStringLiteral("appPath")).toString());
    }
    settings->endArray();
    settings->endGroup();
    // After the save this company's entry comes first, the others follow in their earlier order,
    // and the entry numbered 0 is no longer in the list.
    QCOMPARE(written, (QStringList{"2 kmail /opt/kmail", "1 Evolution /opt/evolution", "3 Evolution /e"}));
}

void TestSettingsDialog::emailChoicesStayWithTheirCompanies_data()
{
    addBackendRows();
}

// Two programs, each with a company of its own open, change the e-mail
// program of their company while both run: each company keeps its own
// choice, whatever the order the other program's save left the list in.
void TestSettingsDialog::emailChoicesStayWithTheirCompanies()
{
    QFETCH(QString, backend);
    QVERIFY(openCompany(backend));
    QSettings *settings = m_registry->appSettings();
    listCompany(settings, 2);
    // Both companies use one mail program.
    const EmailSettingsItem shared{0, QStringLiteral("KMail"), QStringLiteral("/usr/bin/kmail"),
                                   QStringLiteral("--composer")};
    // Company 1's and company 2's entries start as copies of the plain choice and differ only by
    // number.
    EmailSettingsItem first = shared;
    first.number = 1;
    EmailSettingsItem second = shared;
    second.number = 2;
    writeEmailChoices(settings, shared, {first, second});
    settings->sync();

    auto dialog = makeDialog();
    dialog->show();
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));

    // The other program sets its company's path.
    second.appPath = QStringLiteral("/opt/kmail/bin/kmail");
    QVERIFY(otherCompanyChoosesEmailPath(second.appPath));
    // Failed checks inside the helper only returned from it; this stops the test there.
    QVERIFY(!QTest::currentTestFailed());
    {
        // Kept in a block so the snapshot's copy and registry are gone before this program saves.
        const NewStart between(settings->fileName());
        QCOMPARE(describe(between.email(2)), describe(second));
        // Its save put its company's entry first.
        QCOMPARE(emailListNumbers(between.settings()), (QList<int>{2, 1}));
    }

    // This program's user changes only the arguments.
    dialog->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    first.appArgs = QStringLiteral("--composer --attach %a");
    typeEmailArguments(dialog.get(), first.appArgs);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QVERIFY2(m_answerer->messages().isEmpty(), qPrintable(m_answerer->texts().join(QLatin1Char('\n'))));

    const NewStart start(settings->fileName());
    // Checked both in this program's QSettings and in a fresh read of the file, so a value held
    // only in memory or only on disk shows.
    for (QSettings *holder : {settings, start.settings()}) {
        QCOMPARE(describe(readEmailSettings(holder, 1)), describe(first));
        QCOMPARE(describe(readEmailSettings(holder, 2)), describe(second));
        // The last choice made: this company's, whole.
        QCOMPARE(describe(readEmailSettings(holder, 0)), describe(first));
        // This company's entry first, then the other's.
        QCOMPARE(emailListNumbers(holder), (QList<int>{1, 2}));
    }
}

// "Zyritys", a company of number 3 with a file of its own, in the company
// list after "Yyritys" (also 3): not at all, from the start, or added by
// another program's save.
enum class ZyritysEntry { Absent, Listed, Added };
// Registers the enum with Qt's meta-type system, which QTest::addColumn and QFETCH need for the
// zyritys column.
Q_DECLARE_METATYPE(ZyritysEntry)

void TestSettingsDialog::emailChoiceOnlyForListedCompany_data()
{
    QTest::addColumn<QString>("backend");
    // The company that this program has open, by its name in the list.
    QTest::addColumn<QString>("open");
    // The number whose entries another program removes from the company
    // list.
    QTest::addColumn<int>("removed");
    QTest::addColumn<ZyritysEntry>("zyritys");
    for (const char *backend : {"sqlite", "postgresql"}) {
        const QString name = QLatin1String(backend);
        const QString testi = QStringLiteral("Testi Oy");
        // With removed equal to the open company's number the choice cannot be kept; any other
        // number leaves the open company listed.
        QTest::addRow("%s, this company removed", backend) << name << testi << 1 << ZyritysEntry::Absent;
        QTest::addRow("%s, another company removed", backend) << name << testi << 2 << ZyritysEntry::Absent;
        // Yyritys has number 3; the other program removes number 3 and adds Zyritys under 3 in the
        // same save, so the number is listed again but for another company.
        QTest::addRow("%s, this company removed, its number given to a new company", backend)
            << name << QStringLiteral("Yyritys") << 3 << ZyritysEntry::Added;
        // Worked through: Zyritys is open as number 3 and number 2 is removed, so listed is true;
        // entries start with 3, and since 2 differs from own.number 1 and so does 3, 1 follows,
        // giving {3, 1}; chosen is `last` with the typed path.
        QTest::addRow("%s, another company of its number listed", backend)
            << name << QStringLiteral("Zyritys") << 2 << ZyritysEntry::Listed;
    }
}

// Another program removes a company from the company list (with its e-mail
// choice), and may add a new company under the removed number in the same
// save, while this program has a company open in the settings dialog. The
// user renames the seller, types another mail program and presses OK: the
// seller's name is stored either way; the mail program only while the
// company, its number and its entry, is still in the list, also beside
// another entry of its number. Otherwise the user is told and the dialog
// closes, leaving no choice under the number for the company that has it
// now, and the last choice made as it was.
void TestSettingsDialog::emailChoiceOnlyForListedCompany()
{
    QFETCH(QString, backend);
    QFETCH(QString, open);
    QFETCH(int, removed);
    QFETCH(ZyritysEntry, zyritys);
    QVERIFY(openCompany(backend));
    QSettings *settings = m_registry->appSettings();
    listCompany(settings, 2);
    listCompany(settings, 3, QStringLiteral("Yyritys"));
    // In the Listed case two companies share number 3 from the start, Yyritys and then Zyritys.
    if (zyritys == ZyritysEntry::Listed)
        listCompany(settings, 3, QStringLiteral("Zyritys"));
    // Company 1 has a choice of its own; the others go by the last one.
    const EmailSettingsItem own = storeKnownChoices(settings);
    const EmailSettingsItem last{0, QStringLiteral("Mozilla Thunderbird"), QStringLiteral("/usr/bin/thunderbird"),
                                 QString()};
    // The e-mail group is then rewritten: `last` becomes the plain keys and company 1's choice the
    // only list entry, while the printers written above stay.
    writeEmailChoices(settings, last, {own});
    settings->sync();
    // The database stays this company's: the choices in the settings file
    // go by the open company's number and entry.
    QVERIFY2(TestCompany::openListed(m_registry.get(), open), qPrintable(open));
    const int number = m_registry->databaseNumber();

    auto dialog = makeDialog();
    dialog->show();
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));

    // The other program edits the file on disk while the dialog is open; capturing `this` lets the
    // lambda call listCompany on that program's QSettings.
    QVERIFY(writeAsOtherProgram(settings->fileName(), [this, removed, zyritys](QSettings &file) {
        file.beginGroup(QStringLiteral("databases"));
        // Entries of the removed number go from the company list, which is kept in the "settings"
        // list under "databases".
        removeListEntries(file, QStringLiteral("settings"), removed);
        file.endGroup();
        if (zyritys == ZyritysEntry::Added)
            listCompany(&file, 3, QStringLiteral("Zyritys"));
        file.beginGroup(QStringLiteral("email"));
        removeListEntries(file, QStringLiteral("databases"), removed);
        file.endGroup();
    }, settings->iniCodec()));

    retype(dialog.get(), SettingsDialog::GeneralTab, "nameLineEdit", QStringLiteral("Uusi Oy"));
    typeEmailPath(dialog.get(), QStringLiteral("/usr/bin/y-mail"));
    QVERIFY(!QTest::currentTestFailed());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

    // The open company's choice can be kept only when its number is not the one removed; the Added
    // case reuses the number but still counts as not listed, since `removed` equals it.
    const bool listed = removed != number;
    if (listed) {
        QVERIFY2(m_answerer->messages().isEmpty(), qPrintable(m_answerer->texts().join(QLatin1Char('\n'))));
    } else {
        QCOMPARE(m_answerer->messages().size(), 1);
        const ModalAnswerer::Message message = m_answerer->messages().first();
        QCOMPARE(message.title, QStringLiteral("Ohjaustiedot"));
        QCOMPARE(message.icon, QMessageBox::Warning);
        QCOMPARE(message.text, QStringLiteral("Sähköpostiohjelman valintaa ei tallennettu, koska yritys ei ole "
                                              "enää yritysluettelossa."));
    }
    // Even when the e-mail choice is refused, the dialog accepts and closes, because the database
    // part of the save went through.
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QVERIFY(!dialog->isVisible());
    QCOMPARE(storedSettings().sellerName, QStringLiteral("Uusi Oy"));

    // Company 1 compares with its own entry, any other company with the plain keys it went by;
    // either way the typed path replaces the path.
    EmailSettingsItem chosen = number == own.number ? own : last;
    chosen.appPath = QStringLiteral("/usr/bin/y-mail");
    // The company's entry first, then company 1's unless removed.
    QList<int> entries;
    if (listed)
        entries << number;
    // Company 1's entry follows unless it was removed or is the open company's own, which the line
    // above already added when listed.
    if (removed != own.number && number != own.number)
        entries << own.number;
    const NewStart start(settings->fileName());
    for (QSettings *holder : {settings, start.settings()}) {
        QCOMPARE(emailListNumbers(holder), entries);
        // The plain keys become the new choice only when it was saved; otherwise they stay as
        // `last`.
        QCOMPARE(describe(readEmailSettings(holder, 0)), describe(listed ? chosen : last));
        if (listed)
            QCOMPARE(describe(readEmailSettings(holder, number)), describe(chosen));
    }
}

void TestSettingsDialog::untouchedChoicesKeepOtherProgramsWrite_data()
{
    QTest::addColumn<QString>("backend");
    // The key that the other program changes, and its value; the field the
    // user changes and what is typed.
    QTest::addColumn<QString>("otherKey");
    QTest::addColumn<QString>("otherValue");
    QTest::addColumn<QString>("userField");
    QTest::addColumn<QString>("userValue");
    for (const char *backend : {"sqlite", "postgresql"}) {
        const QString name = QLatin1String(backend);
        // Each row pairs a key the other program changes with a different field the user changes,
        // so a save that wrote every field would overwrite the other program's value.
        QTest::addRow("%s, other: e-mail arguments, user: path", backend)
            << name << QStringLiteral("appArgs") << QStringLiteral("--toinen %a") << QStringLiteral("path")
            << QStringLiteral("/opt/kmail/bin/kmail");
        QTest::addRow("%s, other: e-mail path, user: arguments", backend)
            << name << QStringLiteral("appPath") << QStringLiteral("/opt/toinen/kmail")
            << QStringLiteral("arguments") << QStringLiteral("--oma %a");
        QTest::addRow("%s, other: copies printer, user: invoice printer", backend)
            << name << QStringLiteral("copies") << QStringLiteral("B") << QStringLiteral("invoice")
            << QStringLiteral("C");
    }
}

// While the dialog is open, another program changes one of this company's
// choices kept in the settings file; an export in the dialog writes the
// file too, and this program reads it anew. The user changes another
// choice and presses OK: only that choice is written, and the other
// program's stays.
void TestSettingsDialog::untouchedChoicesKeepOtherProgramsWrite()
{
    QFETCH(QString, backend);
    QFETCH(QString, otherKey);
    QFETCH(QString, otherValue);
    QFETCH(QString, userField);
    QFETCH(QString, userValue);
    QVERIFY(openCompany(backend));
    // The catalogue lists printers A, B and C with A as default, so the invoice printer combo
    // holds the default item and then A, B, C at 1 to 3.
    FakePrinterCatalogue printers(m_company->folder(), {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")},
                                  QStringLiteral("A"));
    QSettings *settings = m_registry->appSettings();
    const EmailSettingsItem loaded = storeKnownChoices(settings);

    auto dialog = makeDialog();
    dialog->show();
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));

    // Only the printer row names "invoice" as the user's field; the other two rows are about the
    // e-mail choice.
    const bool printer = userField == QLatin1String("invoice");
    EmailSettingsItem expected = loaded;
    QVERIFY(writeAsOtherProgram(settings->fileName(), [&](QSettings &file) {
        if (printer) {
            file.setValue(QStringLiteral("printers/") + otherKey, otherValue);
            return;
        }
        // The other program's choice for this company, and as the last one.
        file.setValue(QStringLiteral("email/databases/1/") + otherKey, otherValue);
        file.setValue(QStringLiteral("email/") + otherKey, otherValue);
    }, settings->iniCodec()));
    // The expected item follows whichever e-mail key the other program changed; for the printer
    // row it stays as loaded.
    if (otherKey == QLatin1String("appArgs"))
        expected.appArgs = otherValue;
    else if (otherKey == QLatin1String("appPath"))
        expected.appPath = otherValue;

    // Asiakkaat > Vie: the folder chosen is remembered in the settings file.
    const QString exported = QDir(m_company->folder()).filePath(QStringLiteral("asiakkaat.csv"));
    dialog->setCurrentTab(SettingsDialog::CustomersTab);
    // The queued handler answers the file dialog that the export opens with this path.
    m_answerer->queueHandler(ModalAnswerer::chooseFile(exported));
    // Space on the focused button presses it, as the keyboard would.
    QTest::keyClick(child<QPushButton>(dialog.get(), "exportCustomersPushButton"), Qt::Key_Space);
    QVERIFY(QFileInfo::exists(exported));
    // The file dialog took activation, so the settings dialog is made active again before keys
    // reach it.
    dialog->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    QVERIFY2(m_answerer->messages().isEmpty(), qPrintable(m_answerer->texts().join(QLatin1Char('\n'))));
    // This program reads the other program's choice with it.
    if (printer)
        QCOMPARE(settings->value(QStringLiteral("printers/") + otherKey).toString(), otherValue);
    else
        QCOMPARE(describe(readEmailSettings(settings, 1)), describe(expected));

    if (printer) {
        // Index 3 is printer "C", the row's userValue, because item 0 is the default printer and
        // A, B and C follow.
        chooseByKeys(dialog.get(), SettingsDialog::PrintSettingsTab, "invoicePrinterComboBox", 3);
    } else if (userField == QLatin1String("path")) {
        typeEmailPath(dialog.get(), userValue);
        expected.appPath = userValue;
    } else {
        typeEmailArguments(dialog.get(), userValue);
        expected.appArgs = userValue;
    }
    // Return presses OK from whichever field the user's change left focused.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QVERIFY2(m_answerer->messages().isEmpty(), qPrintable(m_answerer->texts().join(QLatin1Char('\n'))));

    const NewStart start(settings->fileName());
    for (QSettings *holder : {settings, start.settings()}) {
        const auto printerOf = [holder](const char *key) {
            return holder->value(QStringLiteral("printers/") + QLatin1String(key)).toString();
        };
        // Only the field the user changed takes the user's value; the other program's printer or
        // e-mail value stays, and "reports", which neither changed, stays "A".
        QCOMPARE(printerOf("invoice"), printer ? userValue : QStringLiteral("A"));
        QCOMPARE(printerOf("copies"), printer ? otherValue : QStringLiteral("A"));
        QCOMPARE(printerOf("reports"), QStringLiteral("A"));
        QCOMPARE(describe(readEmailSettings(holder, 1)), describe(expected));
        // The plain keys end up equal to company 1's entry, the last choice made.
        QCOMPARE(describe(readEmailSettings(holder, 0)), describe(expected));
    }
}

void TestSettingsDialog::everyFileChoiceSavedAndAsked_data()
{
    QTest::addColumn<QString>("backend");
    // Peru rows only check the question asked; they run on SQLite only because nothing reaches the
    // database.
    QTest::addColumn<bool>("ok"); // OK pressed, or Peru (Escape)
    QTest::addColumn<QString>("widget");
    // For a combo box, the item chosen; for a text field, the text typed.
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("text");
    // The printer's key, or the e-mail field, and the value it takes.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("saved");
    const struct
    {
        const char *name;
        const char *widget;
        int item;
        const char *text;
        const char *key;
        const char *saved;
    } choices[] = {
        {"invoice printer", "invoicePrinterComboBox", 2, "", "invoice", "B"},
        {"copies printer", "copiesPrinterComboBox", 2, "", "copies", "B"},
        {"reports printer", "reportsPrinterComboBox", 2, "", "reports", "B"},
        {"mail program", "emailAppComboBox", 4, "", "app", "Mozilla Thunderbird"},
        {"mail program path", "emailPathLineEdit", -1, "/opt/posti/kmail", "appPath", "/opt/posti/kmail"},
        {"mail program arguments", "emailArgumentsLineEdit", -1, "--uusi %a", "appArgs", "--uusi %a"},
    };
    // Each choice gets an OK row for both backends and one Peru row.
    for (const auto &choice : choices) {
        for (const char *backend : {"sqlite", "postgresql"}) {
            QTest::addRow("%s, OK, %s", choice.name, backend)
                << QString::fromLatin1(backend) << true << QString::fromLatin1(choice.widget) << choice.item
                << QString::fromLatin1(choice.text) << QString::fromLatin1(choice.key)
                << QString::fromLatin1(choice.saved);
        }
        QTest::addRow("%s, Peru", choice.name)
            << QStringLiteral("sqlite") << false << QString::fromLatin1(choice.widget) << choice.item
            << QString::fromLatin1(choice.text) << QString::fromLatin1(choice.key) << QString::fromLatin1(choice.saved);
    }
}

// Every choice that the dialog keeps in the settings file, changed alone:
// OK stores it where the program and its next start read it, and Peru
// asks before it is discarded.
void TestSettingsDialog::everyFileChoiceSavedAndAsked()
{
    QFETCH(QString, backend);
    QFETCH(bool, ok);
    QFETCH(QString, widget);
    QFETCH(int, item);
    QFETCH(QString, text);
    QFETCH(QString, key);
    QFETCH(QString, saved);
    QVERIFY(openCompany(backend));
    // Two printers, so each printer combo box holds the default item, A and B.
    FakePrinterCatalogue printers(m_company->folder(), {QStringLiteral("A"), QStringLiteral("B")},
                                  QStringLiteral("A"));
    QSettings *settings = m_registry->appSettings();
    const EmailSettingsItem loaded = storeKnownChoices(settings);

    auto dialog = makeDialog();
    dialog->show();
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    // The widget's name prefix picks the tab: every e-mail widget name starts with "email", the
    // rest are printer combo boxes.
    const bool email = widget.startsWith(QLatin1String("email"));
    const int tab = email ? SettingsDialog::EmailTab : SettingsDialog::PrintSettingsTab;
    // An item index of 0 or more means a combo box; -1 means one of the two e-mail text fields,
    // told apart by name.
    if (item >= 0)
        chooseByKeys(dialog.get(), tab, qPrintable(widget), item);
    else if (widget == QLatin1String("emailPathLineEdit"))
        typeEmailPath(dialog.get(), text);
    else
        typeEmailArguments(dialog.get(), text);
    QVERIFY(!QTest::currentTestFailed());

    if (!ok) {
        // The answerer answers the question with No, so the dialog must stay open with the change.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(m_answerer->texts(), QStringList{QStringLiteral("Hylätäänkö tehdyt muutokset?")});
        // No: the dialog stays with the choice.
        QVERIFY(dialog->isVisible());
        return;
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY2(m_answerer->messages().isEmpty(), qPrintable(m_answerer->texts().join(QLatin1Char('\n'))));
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    const NewStart start(settings->fileName());
    for (QSettings *holder : {settings, start.settings()}) {
        // Number 1's entry is read, the one storeKnownChoices wrote for company 1, so every e-mail
        // row compares with that company's choice.
        const EmailSettingsItem mail = readEmailSettings(holder, 1);
        QString held;
        if (key == QLatin1String("app"))
            held = mail.app;
        else if (key == QLatin1String("appPath"))
            held = mail.appPath;
        else if (key == QLatin1String("appArgs"))
            held = mail.appArgs;
        else
            held = holder->value(QStringLiteral("printers/") + key).toString();
        QCOMPARE(held, saved);
    }
}

void TestSettingsDialog::failedCommitTakesBackFileChoices_data()
{
    QTest::addColumn<QString>("backend");
    // Whether the file held an e-mail entry of this company.
    QTest::addColumn<bool>("entry");
    for (const char *backend : {"sqlite", "postgresql"}) {
        QTest::addRow("%s, company's e-mail entry", backend) << QString::fromLatin1(backend) << true;
        QTest::addRow("%s, no e-mail entry of the company", backend) << QString::fromLatin1(backend) << false;
    }
}

// The database refuses the commit of a save that renamed the seller and
// chose another invoice printer and e-mail program path: the dialog says
// that nothing was saved and stays open, and the settings file and the
// program's view of it, which printing and e-mail read, keep the printer
// and e-mail program they had. Once the database takes the commit, OK
// saves it all.
void TestSettingsDialog::failedCommitTakesBackFileChoices()
{
    QFETCH(QString, backend);
    QFETCH(bool, entry);
    QVERIFY(openCompany(backend));
    FakePrinterCatalogue printers(m_company->folder(), {QStringLiteral("A"), QStringLiteral("B")},
                                  QStringLiteral("A"));
    QSettings *settings = m_registry->appSettings();
    settings->setValue(QStringLiteral("printers/invoice"), QStringLiteral("A"));
    const EmailSettingsItem plain{0, QStringLiteral("KMail"), QStringLiteral("/usr/bin/kmail"),
                                  QStringLiteral("--composer")};
    const EmailSettingsItem other{2, QStringLiteral("Evolution"), QStringLiteral("/usr/bin/evolution"), QString()};
    EmailSettingsItem own = plain;
    own.number = 1;
    // Company 2's entry comes first in both cases.
    writeEmailChoices(settings, plain, entry ? QList<EmailSettingsItem>{other, own} : QList<EmailSettingsItem>{other});
    settings->sync();
    // The stored and in-memory seller names are recorded before the save, as they can differ.
    const QString storedName = storedSettings().sellerName;
    const QString heldName = m_registry->settings()->sellerName;
    const TestCompany *company = m_company.get();
    // The callback runs statements through the test company, so the refusal can be set up and
    // taken down on either backend.
    CommitFailure failure(m_registry->database(),
                          [company](const QString &statement) { return company->runStatement(statement); });
    // Installed for the settings record and armed, so the next commit of a save is refused; disarm
    // lets commits through again.
    QVERIFY(failure.install(QStringLiteral("settings")));
    QVERIFY(failure.arm());

    auto dialog = makeDialog();
    dialog->show();
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    retype(dialog.get(), SettingsDialog::GeneralTab, "nameLineEdit", QStringLiteral("Uusi Oy"));
    // Three changes in one save: the seller name goes to the database, the e-mail path and the
    // invoice printer to the settings file.
    typeEmailPath(dialog.get(), QStringLiteral("/opt/posti/kmail"));
    // Index 2 is printer B, the value checked once the second save succeeds.
    chooseByKeys(dialog.get(), SettingsDialog::PrintSettingsTab, "invoicePrinterComboBox", 2);
    QVERIFY(!QTest::currentTestFailed());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

    QCOMPARE(m_answerer->messages().size(), 1);
    const ModalAnswerer::Message message = m_answerer->messages().first();
    QCOMPARE(message.icon, QMessageBox::Critical);
    QVERIFY2(message.text.startsWith(QStringLiteral("Tietojen tallentaminen epäonnistui. ")),
             qPrintable(message.text));
    // The database's own refusal text is part of the message, after the fixed opening.
    QVERIFY2(message.text.contains(failure.refusal()), qPrintable(message.text));
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->result() != QDialog::Accepted);
    QCOMPARE(storedSettings().sellerName, storedName);
    // The in-memory record keeps its name too, so the refused save left nothing in memory.
    QCOMPARE(m_registry->settings()->sellerName, heldName);
    const NewStart start(settings->fileName());
    for (QSettings *holder : {settings, start.settings()}) {
        QCOMPARE(holder->value(QStringLiteral("printers/invoice")).toString(), QStringLiteral("A"));
        QCOMPARE(describe(readEmailSettings(holder, 1)), describe(plain));
        QCOMPARE(describe(readEmailSettings(holder, 2)), describe(other));
        QCOMPARE(describe(readEmailSettings(holder, 0)), describe(plain));
        // The entry that the save made is gone again.
        QList<int> numbers = emailListNumbers(holder);
        // Sorted because the failed save may leave the entries in another order; only which
        // numbers are listed is compared.
        std::sort(numbers.begin(), numbers.end());
        QCOMPARE(numbers, entry ? (QList<int>{1, 2}) : QList<int>{2});
    }

    QVERIFY(failure.disarm());
    // Messages from the failed save are cleared so the second OK is checked on its own.
    m_answerer->clear();
    dialog->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    // The dialog kept every edit, so OK with nothing retyped saves all three changes.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY2(m_answerer->messages().isEmpty(), qPrintable(m_answerer->texts().join(QLatin1Char('\n'))));
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QCOMPARE(storedSettings().sellerName, QStringLiteral("Uusi Oy"));
    EmailSettingsItem chosen = plain;
    chosen.appPath = QStringLiteral("/opt/posti/kmail");
    const NewStart afterSave(settings->fileName());
    for (QSettings *holder : {settings, afterSave.settings()}) {
        QCOMPARE(holder->value(QStringLiteral("printers/invoice")).toString(), QStringLiteral("B"));
        QCOMPARE(describe(readEmailSettings(holder, 1)), describe(chosen));
        // Company 2's entry is still the other program's after both saves.
        QCOMPARE(describe(readEmailSettings(holder, 2)), describe(other));
    }
}

void TestSettingsDialog::pickerSavesOnlyMasterData_data()
{
    addBackendRows();
}

void TestSettingsDialog::pickerSavesOnlyMasterData()
{
    QFETCH(QString, backend);
    QVERIFY(openCompany(backend));
    // Only the in-memory name is changed, so the memory and database values differ from here on
    // and each is checked separately.
    m_registry->settings()->sellerName = QStringLiteral("Vanha Oy");
    const Settings before = storedSettings();
    FakePrinterCatalogue printers(m_company->folder(), {QStringLiteral("A")}, QStringLiteral("A"));

    auto dialog = makeDialog();
    // Only the customers tab stays enabled, as when the dialog is used to pick a customer; the
    // loop below checks tab 1 is the only enabled one and the current one.
    dialog->setEnabledTab(SettingsDialog::CustomersTab);
    auto *tabs = child<QTabWidget>(dialog.get(), "tabWidget");
    for (int tab = 0; tab < tabs->count(); ++tab)
        QCOMPARE(tabs->isTabEnabled(tab), tab == 1);
    QCOMPARE(tabs->currentIndex(), 1);
    // Fields on disabled tabs are changed directly; the checks after OK show none of these changes
    // are saved.
    child<QLineEdit>(dialog.get(), "nameLineEdit")->setText(QStringLiteral("Uusi Oy"));
    child<QComboBox>(dialog.get(), "invoicePrinterComboBox")->setCurrentIndex(1);
    child<QComboBox>(dialog.get(), "emailAppComboBox")->setCurrentIndex(1);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    typeNewRow(dialog.get(), SettingsDialog::CustomersTab, "addCustomerPushButton", QStringLiteral("Poimittu Asiakas"));
    auto *view = child<QTableView>(dialog.get(), "customerTableView");
    // The new row is selected, as selectedCustomer reports the selected customer's id.
    view->selectionModel()->select(view->currentIndex(), QItemSelectionModel::ClearAndSelect);
    dialog->acceptChanges();
    QCOMPARE(dialog->result(), int(QDialog::Accepted));

    QCOMPARE(storedCustomerCount(QStringLiteral("Poimittu Asiakas")), 1);
    // The picker finds the stored customer by the id the dialog reports.
    bool found = false;
    // found reports whether a customer has that id; the pointer is only used after it is verified.
    const Customer *customer = m_registry->customerById(dialog->selectedCustomer(), found);
    QVERIFY(found);
    QCOMPARE(customer->name, QStringLiteral("Poimittu Asiakas"));
    QCOMPARE(m_registry->settings()->sellerName, QStringLiteral("Vanha Oy"));
    QCOMPARE(storedSettings().sellerName, before.sellerName);
    QCOMPARE(storedSettings().propertiesToString(), before.propertiesToString());
    // Neither the printer nor the e-mail program reached the settings file.
    QVERIFY(!m_registry->appSettings()->contains(QStringLiteral("printers/invoice")));
    QVERIFY(!m_registry->appSettings()->contains(QStringLiteral("email/app")));
}

void TestSettingsDialog::failedSaveChangesNothing_data()
{
    // The same backend rows as pickerSavesOnlyMasterData.
    pickerSavesOnlyMasterData_data();
}

void TestSettingsDialog::failedSaveChangesNothing()
{
    QFETCH(QString, backend);
    QVERIFY(openCompany(backend));
    m_registry->settings()->sellerName = QStringLiteral("Vanha Oy");
    FakePrinterCatalogue printers(m_company->folder(), {QStringLiteral("A")}, QStringLiteral("A"));

    auto dialog = makeDialog();
    dialog->show();
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    // One new customer and two new products go into a save that must fail as a whole.
    typeNewRow(dialog.get(), SettingsDialog::CustomersTab, "addCustomerPushButton", QStringLiteral("Kesken Oy"));
    typeNewRow(dialog.get(), SettingsDialog::ProductsTab, "addProductPushButton", QStringLiteral("P1"));
    // A product whose name is too long for the database cannot be stored.
    typeNewRow(dialog.get(), SettingsDialog::ProductsTab, "addProductPushButton", QStringLiteral("P2"));
    auto *products = child<QTableView>(dialog.get(), "productTableView");
    const QModelIndex broken = products->currentIndex();
    QCOMPARE(broken.siblingAtColumn(0).data().toString(), QStringLiteral("P2"));
    // The view shows the products through a sort and filter proxy; the row is mapped to the
    // working copy's own row before its data is set.
    auto *proxy = qobject_cast<QSortFilterProxyModel *>(products->model());
    auto *workingCopy = qobject_cast<EditableProductTableModel *>(proxy->sourceModel());
    QVERIFY(workingCopy);
    const int brokenRow = proxy->mapToSource(broken).row();
    // Setting the name on the model skips the view's editor, so a name one character longer than
    // RecordLimits::productName reaches the save as it is.
    QVERIFY(workingCopy->setData(workingCopy->index(brokenRow, 1),
                                 QString(RecordLimits::productName + 1, QLatin1Char('x'))));
    retype(dialog.get(), SettingsDialog::GeneralTab, "nameLineEdit", QStringLiteral("Uusi Oy"));
    chooseByKeys(dialog.get(), SettingsDialog::PrintSettingsTab, "invoicePrinterComboBox", 1);
    chooseByKeys(dialog.get(), SettingsDialog::EmailTab, "emailAppComboBox", 2);
    // Counted before OK, as the failed save must leave the list as it is now.
    const int customersBefore = m_registry->customerCount();

    dialog->acceptChanges();
    QVERIFY(dialog->result() != QDialog::Accepted);
    QCOMPARE(m_answerer->messages().size(), 1);
    const ModalAnswerer::Message message = m_answerer->messages().first();
    QCOMPARE(message.title, QStringLiteral("Ohjaustiedot"));
    QCOMPARE(message.icon, QMessageBox::Critical);
    // The message names the product save, which failed after the customers were written in the
    // same transaction.
    QVERIFY2(message.text.startsWith(QStringLiteral("Tuotetietojen tallentaminen epäonnistui. ")),
             qPrintable(message.text));
    // The customers saved in the same transaction are gone again, and
    // memory, settings file and database still agree.
    QCOMPARE(storedCustomerCount(QStringLiteral("Kesken Oy")), 0);
    QCOMPARE(m_registry->customerCount(), customersBefore);
    QCOMPARE(m_registry->settings()->sellerName, QStringLiteral("Vanha Oy"));
    QVERIFY(!m_registry->appSettings()->contains(QStringLiteral("printers/invoice")));
    QVERIFY(!m_registry->appSettings()->contains(QStringLiteral("email/app")));
    // The layout is stored all the same.
    QVERIFY(m_registry->appSettings()->contains(QStringLiteral("settingsWindow/geometry")));

    // The user shortens the name and presses OK again.
    QVERIFY(workingCopy->setData(workingCopy->index(brokenRow, 1), QStringLiteral("Tuote 2")));
    m_answerer->clear();
    dialog->acceptChanges();
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QVERIFY2(m_answerer->messages().isEmpty(), qPrintable(m_answerer->texts().join(QLatin1Char('\n'))));
    QCOMPARE(storedCustomerCount(QStringLiteral("Kesken Oy")), 1);
    QCOMPARE(m_registry->customerCount(), customersBefore + 1);
    QCOMPARE(m_registry->settings()->sellerName, QStringLiteral("Uusi Oy"));
    QCOMPARE(storedSettings().sellerName, QStringLiteral("Uusi Oy"));
    // Printer index 1 is "A" with only printer A in the catalogue, and e-mail program index 2 is
    // KMail.
    QCOMPARE(m_registry->appSettings()->value(QStringLiteral("printers/invoice")).toString(), QStringLiteral("A"));
    QCOMPARE(m_registry->appSettings()->value(QStringLiteral("email/app")).toString(), QStringLiteral("KMail"));
}

void TestSettingsDialog::unwritableSettingsFileStopsSave_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("blocker");
    // The tests run as root, for whom permission bits do not count: the
    // file cannot be written because a folder has its name, or because
    // its folder is a file.
    QTest::newRow("sqlite, folder in place of the file") << QStringLiteral("sqlite") << QStringLiteral("folder");
    QTest::newRow("sqlite, file in place of the folder") << QStringLiteral("sqlite") << QStringLiteral("parent");
    QTest::newRow("postgresql, folder in place of the file")
        << QStringLiteral("postgresql") << QStringLiteral("folder");
}

void TestSettingsDialog::unwritableSettingsFileStopsSave()
{
    QFETCH(QString, backend);
    QFETCH(QString, blocker);
    QVERIFY(openCompany(backend));
    // Only the in-memory seller name is changed, as in the tests above.
    m_registry->settings()->sellerName = QStringLiteral("Vanha Oy");
    FakePrinterCatalogue printers(m_company->folder(), {QStringLiteral("A")}, QStringLiteral("A"));
    const int customersBefore = m_registry->customerCount();
    const QString storedName = storedSettings().sellerName;

    // An SQLite company file lies in the settings file's folder. Kept in
    // write-ahead-log mode, it takes the save through the log it holds
    // open, and the settings file is what stops the save; kept with the
    // rollback journal (where the folder is on no known local disk), it
    // cannot make its journal once a file has taken the folder's place, and
    // the database stops the save first.
    bool databaseStopsFirst = false;
    // Only the file-in-place-of-the-folder case on SQLite can make the database fail first,
    // depending on the journal mode the company file uses.
    if (blocker == QLatin1String("parent") && !m_company->isPostgreSQL()) {
        // false: the connection is looked up, not opened again.
        QSqlQuery pragma(QSqlDatabase::database(m_registry->database()->connectionName(), false));
        QVERIFY(pragma.exec(QStringLiteral("PRAGMA journal_mode")) && pragma.next());
        databaseStopsFirst = pragma.value(0).toString() != QLatin1String("wal");
    }

    // The settings file's place is taken before the dialog opens.
    QSettings *settings = m_registry->appSettings();
    // The file is written out before it is removed or its folder moved, so nothing this program
    // held in memory is lost.
    settings->sync();
    const QFileInfo file(settings->fileName());
    QDir folder = file.absoluteDir();
    const QString movedFolder = folder.absolutePath() + QStringLiteral(".moved");
    if (blocker == QLatin1String("folder")) {
        // The file is deleted and a folder of the same name takes its place.
        QVERIFY(QFile::remove(file.absoluteFilePath()));
        QVERIFY(folder.mkdir(file.fileName()));
    } else {
        // The whole folder moves aside and a plain file is made under its old path; the file is
        // closed when `plain` goes out of scope.
        QVERIFY(QDir().rename(folder.absolutePath(), movedFolder));
        QFile plain(folder.absolutePath());
        QVERIFY(plain.open(QIODevice::WriteOnly));
    }

    auto dialog = makeDialog();
    dialog->show();
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    typeNewRow(dialog.get(), SettingsDialog::CustomersTab, "addCustomerPushButton", QStringLiteral("Kesken Oy"));
    retype(dialog.get(), SettingsDialog::GeneralTab, "nameLineEdit", QStringLiteral("Uusi Oy"));
    chooseByKeys(dialog.get(), SettingsDialog::PrintSettingsTab, "invoicePrinterComboBox", 1);
    dialog->acceptChanges();

    // Either failure leaves the dialog unaccepted with one critical message from the dialog.
    QVERIFY(dialog->result() != QDialog::Accepted);
    QCOMPARE(m_answerer->messages().size(), 1);
    const ModalAnswerer::Message message = m_answerer->messages().first();
    QCOMPARE(message.title, QStringLiteral("Ohjaustiedot"));
    QCOMPARE(message.icon, QMessageBox::Critical);
    // With a rollback journal the database cannot make its journal file and refuses the customer
    // save; otherwise the settings file is what fails and its path is named in the message.
    if (databaseStopsFirst) {
        QVERIFY2(message.text.startsWith(
                     QStringLiteral("Asiakastietojen tallentaminen epäonnistui. Tietokantaan ei voi kirjoittaa")),
                 qPrintable(message.text));
    } else {
        QVERIFY2(message.text.startsWith(QStringLiteral("Asetusten tallentaminen epäonnistui. Asetustiedostoon ")),
                 qPrintable(message.text));
        QVERIFY2(message.text.contains(QDir::toNativeSeparators(file.absoluteFilePath())),
                 qPrintable(message.text));
    }
    // Nothing of the save stays: not in the database, not in memory.
    QCOMPARE(storedCustomerCount(QStringLiteral("Kesken Oy")), 0);
    QCOMPARE(storedSettings().sellerName, storedName);
    QCOMPARE(m_registry->customerCount(), customersBefore);
    QCOMPARE(m_registry->settings()->sellerName, QStringLiteral("Vanha Oy"));
    QVERIFY(!settings->contains(QStringLiteral("printers/invoice")));

    // Once the file can be written, OK stores it all.
    if (blocker == QLatin1String("folder")) {
        QVERIFY(folder.rmdir(file.fileName()));
    } else {
        QVERIFY(QFile::remove(folder.absolutePath()));
        QVERIFY(QDir().rename(movedFolder, folder.absolutePath()));
    }
    m_answerer->clear();
    dialog->acceptChanges();
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QVERIFY2(m_answerer->messages().isEmpty(), qPrintable(m_answerer->texts().join(QLatin1Char('\n'))));
    QCOMPARE(storedCustomerCount(QStringLiteral("Kesken Oy")), 1);
    QCOMPARE(storedSettings().sellerName, QStringLiteral("Uusi Oy"));
    settings->sync();
    // A separate QSettings reads the file from disk, so the printer is checked as written and not
    // as this program holds it.
    QSettings written(file.absoluteFilePath(), QSettings::IniFormat);
    QCOMPARE(written.value(QStringLiteral("printers/invoice")).toString(), QStringLiteral("A"));
}

void TestSettingsDialog::settingsFileWrittenOnlyWhenChanged_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("change");
    // Whether the settings file is blocked while the dialog saves; only the printer change needs
    // the file written.
    QTest::addColumn<bool>("blocked");
    for (const char *backend : {"sqlite", "postgresql"}) {
        const QString name = QLatin1String(backend);
        QTest::addRow("%s, nothing changed", backend) << name << QString() << false;
        QTest::addRow("%s, nothing changed, file unwritable", backend) << name << QString() << true;
        QTest::addRow("%s, customer renamed, file unwritable", backend) << name << QStringLiteral("customer") << true;
        QTest::addRow("%s, seller renamed, file unwritable", backend) << name << QStringLiteral("seller") << true;
        QTest::addRow("%s, printer chosen, file unwritable", backend) << name << QStringLiteral("printer") << true;
    }
}

// The settings file holds the dialog's printer and e-mail choices and its
// layout; the rest goes to the database. A save that changes nothing of the
// file leaves it untouched, so a file that cannot be written stops only a
// save of a choice kept there.
void TestSettingsDialog::settingsFileWrittenOnlyWhenChanged()
{
    QFETCH(QString, backend);
    QFETCH(QString, change);
    QFETCH(bool, blocked);
    QVERIFY(openCompany(backend));
    FakePrinterCatalogue printers(m_company->folder(), {QStringLiteral("A")}, QStringLiteral("A"));
    {
        std::unique_ptr<Query> query(m_registry->database()->query());
        // One customer is added straight to the database and fetched into the registry, so the
        // customer table has exactly the single row renameOnlyCustomer edits.
        QVERIFY(TestCompany::addCustomer(query.get(), QStringLiteral("Vanha Asiakas")) > 0);
        QVERIFY(m_registry->fetchCustomers(query.get()));
    }
    const QString storedSeller = storedSettings().sellerName;
    // The dialog's layout as OK keeps it. Offscreen, a window placed for the
    // first time moves by its frame when placed again; then it stays.
    for (int round = 0; round < 2; ++round) {
        auto dialog = makeDialog();
        dialog->show();
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        pressOk(dialog.get());
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
    }
    QVERIFY2(m_answerer->messages().isEmpty(), qPrintable(m_answerer->texts().join(QLatin1Char('\n'))));
    const QString fileName = m_registry->appSettings()->fileName();
    // The file's state after the two rounds; every row must end with the file in this state.
    const FileState before = FileState::of(fileName);
    QVERIFY(before.exists);
    // The blocker takes the file's place on construction; rows that need a writable file restore
    // it at once.
    BlockedFile blocker(fileName);
    if (blocked)
        QVERIFY(blocker.isBlocked());
    else
        blocker.restore();

    auto dialog = makeDialog();
    dialog->show();
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    // An empty change opens and accepts the dialog with nothing edited.
    if (change == QLatin1String("customer"))
        renameOnlyCustomer(dialog.get(), QStringLiteral("Uusi Asiakas"));
    else if (change == QLatin1String("seller"))
        retype(dialog.get(), SettingsDialog::GeneralTab, "nameLineEdit", QStringLiteral("Uusi Myyja Oy"));
    else if (change == QLatin1String("printer"))
        chooseByKeys(dialog.get(), SettingsDialog::PrintSettingsTab, "invoicePrinterComboBox", 1);
    pressOk(dialog.get());

    if (change == QLatin1String("printer")) {
        // A choice that the file must keep cannot be saved: told, and
        // nothing of the save is stored.
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->result() != QDialog::Accepted);
        QCOMPARE(m_answerer->messages().size(), 1);
        QVERIFY2(m_answerer->messages().first().text.startsWith(
                     QStringLiteral("Asetusten tallentaminen epäonnistui. Asetustiedostoon ")),
                 qPrintable(m_answerer->messages().first().text));
        // The printer is not kept in this program's QSettings either, not only on disk.
        QCOMPARE(m_registry->appSettings()->value(QStringLiteral("printers/invoice")).toString(), QString());
        QVERIFY(blocker.restore());
        // With the file back, its state equals the recorded one, so the failed save wrote nothing.
        QVERIFY(FileState::of(fileName) == before);
        return;
    }
    QVERIFY2(m_answerer->messages().isEmpty(), qPrintable(m_answerer->texts().join(QLatin1Char('\n'))));
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QVERIFY(!dialog->isVisible());
    if (change == QLatin1String("customer")) {
        QCOMPARE(storedCustomerCount(QStringLiteral("Uusi Asiakas")), 1);
        QCOMPARE(storedCustomerCount(QStringLiteral("Vanha Asiakas")), 0);
    }
    QCOMPARE(storedSettings().sellerName,
             change == QLatin1String("seller") ? QStringLiteral("Uusi Myyja Oy") : storedSeller);
    QVERIFY(blocker.restore());
    // Database changes and an unchanged OK left the file as it was, even when it could not have
    // been written.
    QVERIFY(FileState::of(fileName) == before);
}

// Every write of the settings file is judged by its own outcome: after a
// failure, a save that works is taken as one, and a later failure is told
// again, also one that shows only as the file is written (a full disk).
void TestSettingsDialog::eachSettingsFileWriteJudgedAlone_data()
{
    addBackendRows();
}

void TestSettingsDialog::eachSettingsFileWriteJudgedAlone()
{
    QFETCH(QString, backend);
    QVERIFY(openCompany(backend));
    FakePrinterCatalogue printers(m_company->folder(), {QStringLiteral("A"), QStringLiteral("B")},
                                  QStringLiteral("A"));
    const QString fileName = m_registry->appSettings()->fileName();
    // Makes a dialog, picks the invoice printer by index and presses OK; false when the dialog
    // never became active or the save was not accepted.
    const auto chooseAndSave = [this](int printer) {
        auto dialog = makeDialog();
        dialog->show();
        if (!QTest::qWaitForWindowActive(dialog.get()))
            return false;
        chooseByKeys(dialog.get(), SettingsDialog::PrintSettingsTab, "invoicePrinterComboBox", printer);
        pressOk(dialog.get());
        return dialog->result() == QDialog::Accepted;
    };
    // Reads the raw bytes and looks for the line "invoice=<printer>", so only what reached the
    // disk counts.
    const auto fileHolds = [&fileName](const QString &printer) {
        QFile file(fileName);
        return file.open(QIODevice::ReadOnly) && file.readAll().contains("invoice=" + printer.toUtf8() + '\n');
    };
    const QString failure = QStringLiteral("Asetusten tallentaminen epäonnistui. Asetustiedostoon ");

    // Held by pointer so it can be restored at a chosen point.
    auto blocker = std::make_unique<BlockedFile>(fileName);
    QVERIFY(blocker->isBlocked());
    // Index 1 is printer A; the blocked file makes the save fail with the file failure message.
    QVERIFY(!chooseAndSave(1));
    QCOMPARE(m_answerer->messages().size(), 1);
    QVERIFY(m_answerer->messages().first().text.startsWith(failure));

    QVERIFY(blocker->restore());
    m_answerer->clear();
    // The same choice now succeeds with no message, so the earlier failure is not carried over to
    // this write.
    QVERIFY(chooseAndSave(1));
    QVERIFY2(m_answerer->messages().isEmpty(), qPrintable(m_answerer->texts().join(QLatin1Char('\n'))));
    QVERIFY(fileHolds(QStringLiteral("A")));

    {
        // The file can be opened for writing, but its new content cannot be
        // written.
        FileSizeLimit fullDisk(16);
        QVERIFY(fullDisk.isSet());
        // Index 2 is printer B; the save fails as the content is written.
        QVERIFY(!chooseAndSave(2));
    }
    QCOMPARE(m_answerer->messages().size(), 1);
    QVERIFY(m_answerer->messages().first().text.startsWith(failure));
    QVERIFY(fileHolds(QStringLiteral("A")));
    // The failed write left both the file and this program's view of it at A.
    QCOMPARE(m_registry->appSettings()->value(QStringLiteral("printers/invoice")).toString(), QStringLiteral("A"));
}

void TestSettingsDialog::fileBrokenByAnotherProgramToldAsAtStart_data()
{
    QTest::addColumn<QByteArray>("broken");
    QTest::addColumn<QString>("reason");
    // The reason text carries a %1 that the test fills with the broken line's number.
    QTest::newRow("odd quote") << QByteArray("quick=\"Laskut") << QStringLiteral("rivillä %1 on pariton lainausmerkki");
    // The length 13 is given so the array keeps the NUL byte and the text after it.
    QTest::newRow("NUL byte") << QByteArray("quick=Las\0kut", 13) << QStringLiteral("tiedostossa on NUL-merkki");
}

// While the dialog is open another program leaves the settings file so
// that it cannot be read as it was written: OK leaves it as it is and says
// why, as the start does, not as a lack of rights or room.
void TestSettingsDialog::fileBrokenByAnotherProgramToldAsAtStart()
{
    QFETCH(QByteArray, broken);
    QFETCH(QString, reason);
    QVERIFY(openCompany(QStringLiteral("sqlite")));
    FakePrinterCatalogue printers(m_company->folder(), {QStringLiteral("A"), QStringLiteral("B")},
                                  QStringLiteral("A"));
    const QString fileName = m_registry->appSettings()->fileName();
    auto dialog = makeDialog();
    dialog->show();
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    // A change kept in the settings file, so OK has to write the file.
    chooseByKeys(dialog.get(), SettingsDialog::PrintSettingsTab, "invoicePrinterComboBox", 1);

    QByteArray contents;
    {
        QFile file(fileName);
        QVERIFY(file.open(QIODevice::ReadOnly));
        contents = file.readAll();
    }
    contents.append("\n[notes]\n");
    const int line = contents.count('\n') + 1;
    contents.append(broken + "\nafter=1\n");
    QVERIFY(writeBytesAsOtherProgram(fileName, contents));
    // Recorded after the other program's write, to check that OK leaves the file byte for byte as
    // that program left it.
    const FileState before = FileState::of(fileName);

    pressOk(dialog.get());
    QVERIFY(dialog->isVisible());
    // The dialog stays open and shows a single message with the file's native path and the reason,
    // both filled into the fixed text.
    QCOMPARE(m_answerer->texts(),
             QStringList{QStringLiteral("Asetusten tallentaminen epäonnistui. Asetustiedoston %1 lukeminen "
                                        "epäonnistui: %2. Tiedostoa ei muutettu; korjaa tai poista se.")
                             .arg(QDir::toNativeSeparators(fileName), reason.arg(line))});
    QVERIFY(FileState::of(fileName) == before);
}

// Another program holds the company's write lock when OK is pressed. While
// the save waits, the dialog stays painted and takes no input, and the
// program's wait window says what it waits for; once the other program is
// done, the save goes through as without the wait.
void TestSettingsDialog::showsWaitForLockedDatabase()
{
    QVERIFY(openCompany(QStringLiteral("sqlite")));
    // The progress window is the program's: nothing of the test answers it.
    m_answerer.reset();
    KeyboardUser message(KeyboardUser::ofClass("QMessageBox"), Qt::Key_Escape, 0);
    auto dialog = makeDialog();
    dialog->show();
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    auto *name = child<QLineEdit>(dialog.get(), "nameLineEdit");
    name->setFocus();
    // End first, so the text is added after the existing name; the stored name is later compared
    // with this text trimmed.
    QTest::keyClick(name, Qt::Key_End);
    QTest::keyClicks(name, " Odottaja");
    const QString typed = name->text();

    // Another program holds the write lock.
    const QString connection = QStringLiteral("lockHolder");
    {
        // A second connection to the same SQLite file, under its own name; the QSqlDatabase handle
        // ends with the block but the named connection stays open for the COMMIT later.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        other.setDatabaseName(m_company->sqliteFileName());
        QVERIFY(other.open());
        QSqlQuery lock(other);
        // BEGIN IMMEDIATE takes SQLite's write lock at once, so this program's save has to wait
        // until the COMMIT.
        QVERIFY2(lock.exec(QStringLiteral("BEGIN IMMEDIATE")), qPrintable(lock.lastError().text()));
    }

    // What the windows show while the save waits; then the other program
    // is done.
    QString shown;
    QWidget *over = nullptr;
    int paints = 0;
    int paintsAsked = -1;
    bool closeAccepted = true;
    bool stillOpen = false;
    // Counts paint events on the dialog; returning false lets every event go on to the dialog.
    struct PaintCounter : QObject
    {
        int *count;
        explicit PaintCounter(int *c) : count(c) {}
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                ++*count;
            return false;
        }
    } counter(&paints);
    dialog->installEventFilter(&counter);
    QTimer watcher;
    watcher.setInterval(50);
    QElapsedTimer waited;
    // The timer fires in the event loop that runs while the save waits, since the Return below
    // does not return until the save ends.
    connect(&watcher, &QTimer::timeout, this, [&]() {
        if (!waited.isValid())
            waited.start();
        QProgressDialog *progress = nullptr;
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->objectName() == QLatin1String("workProgressDialog") && window->isVisible())
                progress = qobject_cast<QProgressDialog *>(window);
        }
        // Each tick looks for the visible progress window; for up to 10 seconds a tick without it
        // does nothing.
        if (!progress && waited.elapsed() < 10000)
            return;
        // A paint asked for meanwhile is done while the save still waits.
        if (progress && paintsAsked < 0) {
            // The first tick that finds the window records the paint count and asks for a repaint;
            // later ticks wait until a paint has been done or 10 seconds have passed.
            paintsAsked = paints;
            dialog->update();
            return;
        }
        if (progress && paints == paintsAsked && waited.elapsed() < 10000)
            return;
        watcher.stop();
        if (progress) {
            shown = progress->labelText();
            over = progress->parentWidget();
        }
        // Typing, Escape and the window manager's close request change
        // nothing meanwhile.
        QTest::keyClicks(name, QStringLiteral("X"));
        QTest::keyClick(name, Qt::Key_Escape);
        QCloseEvent request;
        // Marked spontaneous so the close event looks as if it came from the window system, not
        // from the program itself.
        QSpontaneKeyEvent::setSpontaneous(&request);
        QApplication::sendEvent(dialog->windowHandle(), &request);
        closeAccepted = request.isAccepted();
        stillOpen = dialog->isVisible();
        QSqlQuery release(QSqlDatabase::database(connection));
        // Releases the lock; the waiting save can then go on, and the QVERIFY in the lambda only
        // ends the lambda.
        QVERIFY(release.exec(QStringLiteral("COMMIT")));
    });
    watcher.start();
    // Return in the field presses OK.
    QTest::keyClick(name, Qt::Key_Return);
    // By now the save has finished, so the filter and the lock holder's connection can go.
    dialog->removeEventFilter(&counter);
    QSqlDatabase::database(connection).close();
    QSqlDatabase::removeDatabase(connection);

    QCOMPARE(shown, QStringLiteral("Odotetaan toista ohjelmaa, joka käyttää yrityksen tietokantaa…"));
    // The progress window's parent is the settings dialog.
    QCOMPARE(over, dialog.get());
    // A paint was done after the repaint was asked for, while the save still waited.
    QVERIFY(paints > paintsAsked);
    QVERIFY(!closeAccepted);
    QVERIFY(stillOpen);
    // The save then went through as without the wait.
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QVERIFY2(!message.sawWindow(), qPrintable(message.text()));
    QCOMPARE(storedSettings().sellerName, typed.trimmed());
    // No progress window is left showing once the save has finished.
    QVERIFY(!KeyboardUser::progressVisible());
}

void TestSettingsDialog::asksBeforeDiscardingChanges_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("escape");
    QTest::addColumn<int>("answer");
    // Whether the discard question is expected, and whether the dialog ends up closed.
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("closed");
    const int yes = QMessageBox::Yes;
    const int no = QMessageBox::No;
    QTest::newRow("nothing, Escape") << QString() << true << no << false << true;
    QTest::newRow("nothing, Peru") << QString() << false << no << false << true;
    QTest::newRow("seller name, Escape, No") << QStringLiteral("name") << true << no << true << false;
    QTest::newRow("seller name, Escape, Yes") << QStringLiteral("name") << true << yes << true << true;
    QTest::newRow("seller name, Peru, No") << QStringLiteral("name") << false << no << true << false;
    QTest::newRow("e-mail arguments, Escape, No") << QStringLiteral("arguments") << true << no << true << false;
    QTest::newRow("new product, Escape, No") << QStringLiteral("product") << true << no << true << false;
    QTest::newRow("new product, Peru, Yes") << QStringLiteral("product") << false << yes << true << true;
    // An X typed and taken back leaves the name as it was, so nothing counts as changed and no
    // question is asked.
    QTest::newRow("field typed back as it was, Escape") << QStringLiteral("name back") << true << no << false << true;
}

void TestSettingsDialog::asksBeforeDiscardingChanges()
{
    QFETCH(QString, change);
    QFETCH(bool, escape);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, closed);
    QVERIFY(openCompany(QStringLiteral("sqlite")));
    m_registry->settings()->sellerName = QStringLiteral("Vanha Oy");
    const int productsBefore = m_registry->productCount();
    auto dialog = makeDialog();
    dialog->show();
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    auto *name = child<QLineEdit>(dialog.get(), "nameLineEdit");
    auto *tabs = child<QTabWidget>(dialog.get(), "tabWidget");
    auto *products = child<QTableView>(dialog.get(), "productTableView");
    // Escape goes to the widget the change left focused: the name field, the arguments field or
    // the product table.
    QWidget *focus = name;
    name->setFocus();
    if (change.startsWith(QLatin1String("name"))) {
        QTest::keyClick(name, Qt::Key_End);
        QTest::keyClicks(name, "X");
        if (change == QLatin1String("name back"))
            QTest::keyClick(name, Qt::Key_Backspace);
    } else if (change == QLatin1String("arguments")) {
        tabs->setCurrentIndex(SettingsDialog::EmailTab);
        focus = child<QLineEdit>(dialog.get(), "emailArgumentsLineEdit");
        focus->setFocus();
        QTest::keyClicks(focus, "--uusi");
    } else if (change == QLatin1String("product")) {
        tabs->setCurrentIndex(SettingsDialog::ProductsTab);
        // The same add-and-type steps as typeNewRow, kept here so the Escape that ends the edit
        // can be checked on its own.
        QTest::mouseClick(child<QPushButton>(dialog.get(), "addProductPushButton"), Qt::LeftButton);
        QTest::keyClicks(QApplication::focusWidget(), "P9");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::processEvents();
        // Escape in the open editor ends the edit, not the dialog.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(dialog->isVisible());
        QVERIFY(m_answerer->messages().isEmpty());
        focus = products;
    }
    const QString typed = name->text();

    // The queued answer is the one the discard question gets; rows that ask nothing leave it
    // unused.
    m_answerer->queueAnswer(QMessageBox::StandardButton(answer));
    if (escape)
        QTest::keyClick(focus, Qt::Key_Escape);
    else
        QTest::mouseClick(child<QDialogButtonBox>(dialog.get(), "buttonBox")->button(QDialogButtonBox::Cancel),
                          Qt::LeftButton);

    if (asked) {
        QCOMPARE(m_answerer->messages().size(), 1);
        const ModalAnswerer::Message message = m_answerer->messages().first();
        QCOMPARE(message.title, QStringLiteral("Ohjaustiedot"));
        QCOMPARE(message.text, QStringLiteral("Hylätäänkö tehdyt muutokset?"));
        QCOMPARE(message.icon, QMessageBox::Question);
    } else {
        QVERIFY2(m_answerer->messages().isEmpty(), qPrintable(m_answerer->texts().join(QLatin1Char('\n'))));
    }
    // Closed means hidden and, as checked next, rejected.
    QCOMPARE(!dialog->isVisible(), closed);
    if (closed)
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
    // No keeps every edit where it was.
    QCOMPARE(name->text(), typed);
    if (change == QLatin1String("product") && !closed)
        QCOMPARE(products->model()->rowCount(), productsBefore + 1);
    // Nothing was stored either way.
    QCOMPARE(m_registry->settings()->sellerName, QStringLiteral("Vanha Oy"));
    QCOMPARE(m_registry->productCount(), productsBefore);
}

void TestSettingsDialog::restoresPrinters()
{
    QVERIFY(openCompany(QStringLiteral("sqlite")));
    // Printers A and B, A as the default, so each printer combo box lists the default item, A and
    // B.
    FakePrinterCatalogue printers(m_company->folder(), {QStringLiteral("A"), QStringLiteral("B")},
                                  QStringLiteral("A"));
    QSettings *settings = m_registry->appSettings();
    settings->setValue(QStringLiteral("printers/copies"), QStringLiteral("B"));
    // A printer name the catalogue does not list.
    settings->setValue(QStringLiteral("printers/reports"), QStringLiteral("Poistunut"));
    auto dialog = makeDialog();
    auto *invoice = child<QComboBox>(dialog.get(), "invoicePrinterComboBox");
    auto *copies = child<QComboBox>(dialog.get(), "copiesPrinterComboBox");
    auto *reports = child<QComboBox>(dialog.get(), "reportsPrinterComboBox");
    QCOMPARE(copies->count(), 3);
    QCOMPARE(copies->itemText(0), QStringLiteral("Oletustulostin"));
    QCOMPARE(copies->currentText(), QStringLiteral("B"));
    // No invoice printer stored, and reports' stored printer is not listed, so both show item 0,
    // the default printer.
    QCOMPARE(invoice->currentIndex(), 0);
    QCOMPARE(reports->currentIndex(), 0);
    // Index 1 is printer A, the value saved for the invoice key.
    invoice->setCurrentIndex(1);
    dialog->acceptChanges();
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QCOMPARE(settings->value(QStringLiteral("printers/invoice")).toString(), QStringLiteral("A"));
    QCOMPARE(settings->value(QStringLiteral("printers/copies")).toString(), QStringLiteral("B"));
    // Left as the dialog showed it, the printer that has gone is not
    // written: printing falls back to the default printer until it is back.
    QCOMPARE(settings->value(QStringLiteral("printers/reports")).toString(), QStringLiteral("Poistunut"));
}

void TestSettingsDialog::listsInvoiceTemplates()
{
    QVERIFY(openCompany(QStringLiteral("sqlite")));
    std::unique_ptr<Query> query(m_registry->database()->query());
    // A finvoice script and an invoice script are both saved; only the invoice script is listed
    // beside the built-in template.
    PrintScript finvoice;
    finvoice.type = QStringLiteral("finvoice");
    finvoice.name = QStringLiteral("Oma Finvoice");
    finvoice.sourceCode = QStringLiteral("function write() {}");
    QVERIFY(query->savePrintScript(&finvoice));
    PrintScript invoice;
    invoice.type = QStringLiteral("invoice");
    invoice.name = QStringLiteral("Oma lasku");
    invoice.sourceCode = QStringLiteral("function print() {}");
    QVERIFY(query->savePrintScript(&invoice));
    QVERIFY(m_registry->fetchPrintScripts(query.get()));
    // The invoice script's id, as it is after saving, is made the chosen template.
    m_registry->settings()->setProperty(QStringLiteral("printScripts/invoice"), invoice.id);

    auto dialog = makeDialog();
    auto *templates = child<QComboBox>(dialog.get(), "templateInvoiceComboBox");
    QCOMPARE(templates->count(), 2);
    QCOMPARE(templates->itemText(0), QStringLiteral("Oletuslaskupohja"));
    QCOMPARE(templates->itemText(1), QStringLiteral("Oma lasku"));
    QCOMPARE(templates->currentIndex(), 1);
    templates->setCurrentIndex(0);
    dialog->acceptChanges();
    // The built-in template is saved as -1.
    QCOMPARE(storedSettings().property(QStringLiteral("printScripts/invoice")).toInt(), -1);

    // A script deleted since shows the compiled-in one.
    m_registry->settings()->setProperty(QStringLiteral("printScripts/invoice"), invoice.id + 100);
    auto again = makeDialog();
    QCOMPARE(child<QComboBox>(again.get(), "templateInvoiceComboBox")->currentIndex(), 0);
}

void TestSettingsDialog::proposesMailProgramPaths()
{
    QVERIFY(openCompany(QStringLiteral("sqlite")));
    // The program name is stored in lower case; the combo shows it as "KMail".
    m_registry->appSettings()->setValue(QStringLiteral("email/app"), QStringLiteral("kmail"));
    m_registry->appSettings()->setValue(QStringLiteral("email/appPath"), QStringLiteral("/opt/kde/kmail"));
    auto dialog = makeDialog();
    auto *programs = child<QComboBox>(dialog.get(), "emailAppComboBox");
    auto *path = child<QLineEdit>(dialog.get(), "emailPathLineEdit");
    // Five items, the first one empty.
    QCOMPARE(programs->count(), 5);
    QCOMPARE(programs->itemText(0), QString());
    QCOMPARE(programs->currentText(), QStringLiteral("KMail"));
    // The stored path wins over the proposal.
    QCOMPARE(path->text(), QStringLiteral("/opt/kde/kmail"));
    programs->setCurrentIndex(1);
    // Choosing Evolution proposes its usual path only when that file exists on this machine,
    // otherwise an empty path.
    QCOMPARE(path->text(), QFileInfo(QStringLiteral("/usr/bin/evolution")).isFile()
                               ? QStringLiteral("/usr/bin/evolution") : QString());
    path->setText(QStringLiteral("/x"));
    // The empty item empties the path, even one typed by hand.
    programs->setCurrentIndex(0);
    QCOMPARE(path->text(), QString());
}

void TestSettingsDialog::loadsAndRemovesLogo()
{
    QVERIFY(openCompany(QStringLiteral("sqlite")));
    // A small solid blue image is saved as PNG so the file's exact bytes can be compared with what
    // the database stores.
    QImage image(30, 10, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const QString fileName = QDir(m_company->folder()).filePath(QStringLiteral("logo.png"));
    QVERIFY(image.save(fileName));
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();

    auto dialog = makeDialog();
    QString caption;
    const ModalAnswerer::Handler choose = ModalAnswerer::chooseFile(fileName);
    // The handler records the file dialog's title and then chooses the file as chooseFile does.
    m_answerer->queueHandler([&caption, choose](QWidget *modal) {
        caption = modal->windowTitle();
        choose(modal);
    });
    dialog->loadLogo();
    QCOMPARE(caption, QStringLiteral("Avaa kuva"));
    QVERIFY(!child<QLabel>(dialog.get(), "logoLabel")->pixmap(Qt::ReturnByValue).isNull());
    dialog->acceptChanges();
    // The database holds the file's bytes as they were.
    QCOMPARE(storedSettings().sellerLogo, bytes);

    auto again = makeDialog();
    // A second dialog removes the logo loaded by the first save.
    again->removeLogo();
    QVERIFY(child<QLabel>(again.get(), "logoLabel")->pixmap(Qt::ReturnByValue).isNull());
    again->acceptChanges();
    // The database then holds an empty logo; the in-memory one is empty but not null.
    QVERIFY(storedSettings().sellerLogo.isEmpty());
    QVERIFY(!m_registry->settings()->sellerLogo.isNull());
}

void TestSettingsDialog::templatesButtonOpensScriptEditor()
{
    QVERIFY(openCompany(QStringLiteral("sqlite")));
    auto dialog = makeDialog();
    auto *templates = child<QComboBox>(dialog.get(), "templateInvoiceComboBox");
    // The last item in the template list, at least the built-in one at index 0.
    const int chosen = templates->count() - 1;
    QVERIFY(chosen >= 0);
    templates->setCurrentIndex(chosen);
    QString opened;
    int editorScript = -1;
    // The handler records the modal window's class name and the current index of its first combo
    // box, then rejects it so nothing is saved.
    m_answerer->queueHandler([&](QWidget *modal) {
        opened = QString::fromLatin1(modal->metaObject()->className());
        if (auto *scripts = modal->findChild<QComboBox *>())
            editorScript = scripts->currentIndex();
        static_cast<QDialog *>(modal)->reject();
    });
    auto *button = child<QPushButton>(dialog.get(), "templatesPushButton");
    QVERIFY(button->isEnabled());
    button->click();
    QCOMPARE(opened, QStringLiteral("ScriptEditorDialog"));
    // The editor lists the scripts in the template list's order.
    QCOMPARE(editorScript, chosen);
    // Closing the editor leaves the template choice as it was.
    QCOMPARE(templates->currentIndex(), chosen);
}

void TestSettingsDialog::importReachesDatabaseOnlyOnOk_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QByteArray>("content");
    // The names of the customers the import adds, and the message it shows.
    QTest::addColumn<QStringList>("imported");
    QTest::addColumn<QString>("message");

    // Two customers in plain CSV with a header line.
    const QByteArray two("Numero,Nimi\n501,Tuotu Oy\n502,Toinen Tuotu Oy\n");
    const QStringList both{QStringLiteral("Tuotu Oy"), QStringLiteral("Toinen Tuotu Oy")};
    const QStringList first{QStringLiteral("Tuotu Oy")};
    // PostgreSQL would refuse the name with its own English message, SQLite
    // would store it: the import refuses the line, and the line before it
    // is saved on both.
    const char nulText[] = "Numero,Nimi\n501,Tuotu Oy\n502,Toinen\0Tuotu Oy\n503,Kolmas Oy\n";
    // sizeof minus 1 keeps the NUL byte inside the second name and drops the literal's closing
    // one.
    const QByteArray nul(nulText, int(sizeof nulText) - 1);
    for (const char *backend : {"sqlite", "postgresql"}) {
        const QString name = QString::fromLatin1(backend);
        // A Peru row imports both names into the table; none reach the database.
        QTest::addRow("%s, Peru", backend) << name << false << two << both << QString();
        QTest::addRow("%s, OK", backend) << name << true << two << both << QString();
        QTest::addRow("%s, NUL in a name, OK", backend)
            << name << true << nul << first
            << QStringLiteral("Virheellinen arvo tiedoston rivillä 3: Nimi sisältää NUL-merkin.");
        QTest::addRow("%s, bad number, OK", backend)
            << name << true << QByteArray("Numero,Nimi\r\n501,Tuotu Oy\r\nx,Toinen Tuotu Oy\r\n") << first
            << QStringLiteral("Virheellinen asiakasnumero tiedoston rivillä 3: \"x\".");
        QTest::addRow("%s, bad number, Peru", backend)
            << name << false << QByteArray("Numero,Nimi\r\n501,Tuotu Oy\r\nx,Toinen Tuotu Oy\r\n") << first
            << QStringLiteral("Virheellinen asiakasnumero tiedoston rivillä 3: \"x\".");
        // Lines ended by CR alone are read as lines, like LF and CR LF.
        QTest::addRow("%s, CR line ends, OK", backend)
            << name << true << QByteArray("Numero,Nimi\r501,Tuotu Oy\r502,Toinen Tuotu Oy\r") << both << QString();
    }
}

// The import button, pressed from the keyboard, fills the customer table;
// the records before a bad line stay in it, and reach the database on OK
// only.
void TestSettingsDialog::importReachesDatabaseOnlyOnOk()
{
    QFETCH(QString, backend);
    QFETCH(bool, accept);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, imported);
    QFETCH(QString, message);
    QVERIFY(openCompany(backend));
    const QString fileName = QDir(m_company->folder()).filePath(QStringLiteral("asiakkaat.csv"));
    // The CSV is written in the company's folder, where the file dialog answer points.
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), qint64(content.size()));
    file.close();

    auto dialog = makeDialog();
    auto *importButton = child<QPushButton>(dialog.get(), "importCustomersPushButton");
    QVERIFY(importButton->isEnabled());
    m_answerer->queueHandler(ModalAnswerer::chooseFile(fileName));
    // Space on the button presses it; the queued handler answers the file dialog with the CSV's
    // path.
    QTest::keyClick(importButton, Qt::Key_Space);
    QAbstractItemModel *table = child<QTableView>(dialog.get(), "customerTableView")->model();
    QStringList names;
    // Names are read from column 1 of the table the view shows.
    for (int row = 0; row < table->rowCount(); ++row)
        names << table->index(row, 1).data().toString();
    QCOMPARE(names, imported);
    // A bad line gives exactly one message; a clean file gives none.
    QCOMPARE(m_answerer->texts(), message.isEmpty() ? QStringList() : QStringList{message});

    if (accept)
        dialog->acceptChanges();
    else
        dialog->reject();
    QCOMPARE(dialog->result(), int(accept ? QDialog::Accepted : QDialog::Rejected));
    // The save says nothing more (Peru asks whether to discard the import).
    if (accept)
        QCOMPARE(m_answerer->texts(), message.isEmpty() ? QStringList() : QStringList{message});
    for (const QString &name : {QStringLiteral("Tuotu Oy"), QStringLiteral("Toinen Tuotu Oy"),
                                QStringLiteral("Toinen"), QStringLiteral("Kolmas Oy")})
        QCOMPARE(storedCustomerCount(name), accept && imported.contains(name) ? 1 : 0);
}

// Creates the application object the widgets need and runs every test function with its data rows.
QTEST_MAIN(TestSettingsDialog)
#include "tst_settingsdialog.moc"
