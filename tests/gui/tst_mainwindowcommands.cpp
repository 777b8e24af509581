/*
 * Drives each command of a shown main window against a seeded company database and checks what it
 * does. commands() describes each action, or the shortcut of an unnamed window action, together
 * with its mode, its expected enabled state, the modal window it opens and optional setup and
 * check steps. command_data turns every entry into a row by its index. command opens a fresh
 * CommandWalk through openWalk, switches on edit mode when the entry asks for it, runs the setup,
 * queues handlers that record and close modal windows, triggers the action and runs the check.
 * everyActionListed keeps the table complete, while enabledOnPostgreSQL and companyChosenInTheList
 * cover another backend and switching companies.
 */
#include "core/invoice.h"
#include "core/invoiceitem.h"
#include "core/settings.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/main/interestonarrearstablemodel.h"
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
#include <QDesktopServices>
#include <QDialog>
#include <QDockWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QSettings>
#include <QTableView>
#include <QtTest>

#include <functional>
#include <memory>

// Declared ahead because Step refers to CommandWalk before the class is defined.
class CommandWalk;

namespace {

// Where the window is when a command is checked: showing a stored invoice,
// or with edit mode switched on.
enum class Mode { View, Edit };

using Step = std::function<void(CommandWalk &)>;

// What one command of the window must do on a company with data. A command
// that opens a modal window names the window's class; the test closes it.
struct Command
{
    // Resolved by CommandWalk::action, which tries object names first and then the shortcuts of
    // unnamed window actions.
    const char *action; // object name, or the shortcut of a hidden window action
    // Edit entries trigger actionEdit before the check of the enabled state, so the same action
    // can appear once per mode.
    Mode mode;
    // A disabled entry ends after this comparison and is never triggered.
    bool enabled;
    // Compared only with the first modal window recorded; with nullptr, no modal window may open
    // at all.
    const char *opens;  // class of the modal window it opens, or nullptr
    Step setup;         // before the trigger
    Step check;         // after the trigger
};

} // namespace

// Records the modal windows the window opens, closing each.
class CommandWalk
{
public:
    // Owns the window, its registry and the seeded database that the steps read and change.
    WindowFixture fixture;
    // Created in openWalk only after the fixture has opened, and answers with No unless a queued
    // handler takes the window.
    std::unique_ptr<ModalAnswerer> answerer;
    // Class names in the order the recording handler saw the windows; command compares entry 0
    // with Command::opens.
    QStringList opened;
    // What a setup step noted for its check.
    bool noted = false;
    // The tab current when a window with tabs opened.
    int openedTab = -1;

    MainWindow *window() const { return fixture.window(); }
    MainModel *model() const { return fixture.window()->mainModel(); }
    Registry *registry() const { return fixture.registry(); }
    // Recursive lookup by object name under the window; gives nullptr when nothing matches, and
    // the steps dereference the result directly.
    template <typename T>
    T *child(const char *name) const
    {
        return window()->findChild<T *>(QLatin1String(name));
    }
    // Returns a named action, or an unnamed window action whose shortcut parses from the name, or
    // nullptr.
    QAction *action(const char *name) const;
    // The number of the invoice the model currently shows; openWalk requires it to be 3 at the
    // start.
    int invoiceNumber() const { return model()->invoice()->number; }
    int rowCount() const { return model()->invoiceItemTableModel()->rowCount(); }
    // Rows of the interest calculation table, which start empty and grow by one for each
    // calculation on this data.
    int interestRows() const { return model()->interestTableModel()->rowCount(); }
    // The name must resolve, since the found action is triggered without a check.
    void trigger(const char *name) { action(name)->trigger(); }
    // Focuses the table and makes the given row current; ClearAndSelect with Rows drops any
    // earlier selection, so only that whole row is selected.
    void selectRow(const char *table, int row)
    {
        auto *view = child<QTableView>(table);
        view->setFocus();
        view->selectionModel()->setCurrentIndex(view->model()->index(row, 1),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // Reads each row back through toInvoiceItem and keeps its product name; the seeded invoice
    // gives {"Ensimmäinen", "Toinen"}, and the move and paste checks compare against that.
    QStringList rowTexts() const
    {
        QStringList texts;
        const InvoiceItemTableModel *items = model()->invoiceItemTableModel();
        for (int row = 0; row < items->rowCount(); ++row) {
            InvoiceItem item;
            items->toInvoiceItem(row, &item);
            texts << item.productName;
        }
        return texts;
    }
};

// A named action wins over an unnamed one, so shortcut strings are only tried when no object name
// matches.
QAction *CommandWalk::action(const char *name) const
{
    if (QAction *named = window()->findChild<QAction *>(QLatin1String(name)))
        return named;
    for (QAction *hidden : window()->actions()) {
        // Only actions without an object name are considered, so a named action that has the same
        // shortcut is never returned here.
        if (hidden->objectName().isEmpty() && hidden->shortcut() == QKeySequence(QLatin1String(name)))
            return hidden;
    }
    return nullptr;
}

namespace {

// Steps back with actionPrevious until the wanted number shows; from the starting invoice 3,
// goTo(1) triggers twice, 3→2→1.
Step goTo(int number)
{
    return [number](CommandWalk &walk) {
        // Capped at invoiceCount steps, so the loop ends even when the number is never reached.
        for (int i = 0; i < walk.model()->invoiceCount() && walk.invoiceNumber() != number; ++i)
            walk.trigger("actionPrevious");
    };
}

Step expectInvoice(int number)
{
    return [number](CommandWalk &walk) { QCOMPARE(walk.invoiceNumber(), number); };
}

// An unsaved invoice has a negative id, and it takes number 4, the one after the three seeded
// invoices; the interest invoice command expects type 1, the others the default 0.
Step expectNewInvoice(int type = 0)
{
    return [type](CommandWalk &walk) {
        QVERIFY(walk.model()->invoice()->id < 0);
        QCOMPARE(walk.invoiceNumber(), 4);
        QCOMPARE(walk.model()->invoice()->type, type);
    };
}

// Both the model's active quick search and the check mark on its action must agree with the
// command just triggered.
Step expectQuickSearch(const char *name, int index)
{
    return [name, index](CommandWalk &walk) {
        QCOMPARE(walk.model()->currentQuickSearch(), index);
        QVERIFY(walk.action(name)->isChecked());
    };
}

// Stores whether the column is hidden before the trigger, so the check does not depend on the
// window's starting column layout.
Step noteColumn(const char *table, int column)
{
    return [table, column](CommandWalk &walk) { walk.noted = walk.child<QTableView>(table)->isColumnHidden(column); };
}

// The column was shown or hidden, and the check mark says which.
Step expectColumnToggled(const char *table, int column, const char *toggle)
{
    // A checked toggle means the column is shown, so the check mark must be the opposite of
    // hidden.
    return [table, column, toggle](CommandWalk &walk) {
        const bool hidden = walk.child<QTableView>(table)->isColumnHidden(column);
        QCOMPARE(hidden, !walk.noted);
        QCOMPARE(walk.action(toggle)->isChecked(), !hidden);
    };
}

// QTRY_COMPARE waits for focus changes delivered through events; without any focus widget the
// actual value is an empty name.
Step expectFocus(const char *widget)
{
    return [widget](CommandWalk &) {
        QTRY_COMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(),
                     QString::fromLatin1(widget));
    };
}

// Sets a known focus before an Alt+arrow shortcut and waits until it holds, because those
// shortcuts move focus relative to it.
Step focus(const char *widget)
{
    return [widget](CommandWalk &walk) {
        walk.child<QWidget>(widget)->setFocus();
        QTRY_VERIFY(walk.child<QWidget>(widget)->hasFocus());
    };
}

// Each calculation on the seeded data adds one row, so the count must equal times; the clearing
// entry uses 2 so that clearing more than one row is checked.
Step calculateInterest(int times = 1)
{
    return [times](CommandWalk &walk) {
        for (int i = 0; i < times; ++i)
            walk.trigger("actionCalculateInterest");
        QCOMPARE(walk.interestRows(), times);
    };
}

// Points the interest setting at product K1, which seed creates with the name Viivästyskorko, and
// then calculates once, so the row checks can expect that name.
Step interestProduct()
{
    return [](CommandWalk &walk) {
        walk.registry()->settings()->setProperty(QStringLiteral("settings/productForInterestOnArrears"),
                                                 QStringLiteral("K1"));
        calculateInterest()(walk);
    };
}

// openedTab is set by the recording handler from the dialog's tabWidget, so each settings command
// must open a different tab.
Step expectTab(int tab)
{
    return [tab](CommandWalk &walk) { QCOMPARE(walk.openedTab, tab); };
}

// The refresh setup deletes invoice 1 straight from the database, so a count of 2 shows that the
// list was read again.
Step expectInvoiceListReloaded()
{
    return [](CommandWalk &walk) { QCOMPARE(walk.model()->invoiceCount(), 2); };
}

// Every command of the window, in the order of the menus, the toolbar, the
// context menus and the hidden shortcuts.
const QVector<Command> &commands()
{
    // Static, so command_data and command see the same vector and a row's stored index always
    // points at the same entry.
    static const QVector<Command> all = {
        {"actionNewInvoice", Mode::View, true, nullptr, {}, expectNewInvoice()},
        {"actionRemove", Mode::View, true, nullptr, {},
         [](CommandWalk &walk) {
             // The confirmation question was seen; the answerer answered No, so all three invoices
             // are still there.
             QCOMPARE(walk.answerer->texts(), QStringList{"Haluatko varmasti poistaa laskun 3?"});
             QCOMPARE(walk.model()->invoiceCount(), 3);
         }},
        {"actionPrint", Mode::View, true, "InvoicePrintPreviewDialog", {}, {}},
        {"actionEdit", Mode::View, true, nullptr, {},
         [](CommandWalk &walk) { QVERIFY(walk.model()->isEditable()); }},
        {"actionAddRow", Mode::View, false, nullptr, {}, {}},
        {"actionAddRow", Mode::Edit, true, nullptr, {},
         [](CommandWalk &walk) { QCOMPARE(walk.rowCount(), 3); }},
        {"actionRemoveRow", Mode::View, false, nullptr, {}, {}},
        {"actionRemoveRow", Mode::Edit, true, nullptr,
         [](CommandWalk &walk) { walk.selectRow("invoiceItemTableView", 0); },
         [](CommandWalk &walk) { QCOMPARE(walk.rowTexts(), QStringList{"Toinen"}); }},
        {"actionReferenceNumber", Mode::View, false, nullptr, {}, {}},
        {"actionReferenceNumber", Mode::Edit, true, "ReferenceNumberDialog", {}, {}},
        {"actionDatabase", Mode::View, true, "DatabaseDialog", {}, {}},
        // Hidden, and so not triggered, while no mail program is chosen;
        // tst_mainwindowexport sends with one.
        {"actionSend", Mode::View, false, nullptr, {}, {}},
        {"actionExport", Mode::View, true, "ExportDialog", {}, {}},
        {"actionQuit", Mode::View, true, nullptr, {},
         [](CommandWalk &walk) { QVERIFY(!walk.window()->isVisible()); }},
        {"actionCopyInvoice", Mode::View, true, "CustomerDialog", {},
         [](CommandWalk &walk) {
             // Copying shows CustomerDialog, which the handler rejects, yet the new invoice still
             // carries both rows of invoice 3.
             expectNewInvoice()(walk);
             QCOMPARE(walk.rowTexts(), (QStringList{"Ensimmäinen", "Toinen"}));
         }},
        {"actionPrevious", Mode::View, true, nullptr, {}, expectInvoice(2)},
        {"actionNext", Mode::View, true, nullptr, goTo(1), expectInvoice(2)},
        {"actionFirst", Mode::View, true, nullptr, {}, expectInvoice(1)},
        {"actionLast", Mode::View, true, nullptr, goTo(1), expectInvoice(3)},
        {"actionSearch", Mode::View, true, "SearchDialog", {}, {}},
        // Enabled by the first accepted search only.
        {"actionSearchResults", Mode::View, false, nullptr, {}, {}},
        {"actionRecent", Mode::View, true, nullptr, {}, expectQuickSearch("actionRecent", 0)},
        {"actionDue", Mode::View, true, nullptr, {}, expectQuickSearch("actionDue", 1)},
        {"actionOpen", Mode::View, true, nullptr, {}, expectQuickSearch("actionOpen", 2)},
        {"actionCurrentDate", Mode::View, true, nullptr, {}, expectQuickSearch("actionCurrentDate", 3)},
        {"actionSelectedCustomer", Mode::View, true, nullptr, {}, expectQuickSearch("actionSelectedCustomer", 4)},
        {"actionInvoice", Mode::View, true, "InvoicePrintPreviewDialog", {}, {}},
        {"actionReminder", Mode::View, true, "InvoicePrintPreviewDialog", {}, {}},
        {"actionReceipt", Mode::View, true, "InvoicePrintPreviewDialog", {}, {}},
        {"actionInvoiceM", Mode::View, true, "InvoicePrintPreviewDialog", {}, {}},
        {"actionReminderM", Mode::View, true, "InvoicePrintPreviewDialog", {}, {}},
        {"actionReceiptM", Mode::View, true, "InvoicePrintPreviewDialog", {}, {}},
        {"actionInvoiceList", Mode::View, true, "InvoiceListPrintPreviewDialog", {}, {}},
        {"actionPayments", Mode::View, true, "PaymentPrintPreviewDialog", {}, {}},
        {"actionImportPayments", Mode::View, true, "IRPDialog", {}, {}},
        {"actionKronelImport", Mode::View, true, "KronelDialog", {}, {}},
        {"actionInterestInvoice", Mode::View, true, nullptr, {},
         [](CommandWalk &walk) { QVERIFY(walk.child<QDockWidget>("interestInvoiceDockWidget")->isVisible()); }},
        {"actionCopyInvoiceM", Mode::View, true, "CopyDialog", {}, {}},
        {"actionRefresh", Mode::View, true, nullptr,
         [](CommandWalk &walk) {
             // Deletes the rows before the invoice, because the subquery finds the invoice's id
             // only while that invoice still exists.
             QVERIFY(walk.fixture.runStatement(QStringLiteral(
                 "DELETE FROM invoice_item WHERE invoice_id IN (SELECT id FROM invoice WHERE number = 1)")));
             QVERIFY(walk.fixture.runStatement(QStringLiteral("DELETE FROM invoice WHERE number = 1")));
         },
         expectInvoiceListReloaded()},
        {"actionShowInvoices", Mode::View, true, nullptr, {},
         [](CommandWalk &walk) {
             // The dock's visibility and the check mark must agree, and after this single trigger
             // the dock is hidden.
             QCOMPARE(walk.child<QDockWidget>("listDockWidget")->isVisible(),
                      walk.action("actionShowInvoices")->isChecked());
             QVERIFY(!walk.child<QDockWidget>("listDockWidget")->isVisible());
         }},
        {"actionShowPayments", Mode::View, true, nullptr, {},
         [](CommandWalk &walk) {
             QCOMPARE(walk.child<QDockWidget>("paymentDockWidget")->isVisible(),
                      walk.action("actionShowPayments")->isChecked());
             QVERIFY(!walk.child<QDockWidget>("paymentDockWidget")->isVisible());
         }},
        {"actionVatIncluded", Mode::View, true, nullptr,
         [](CommandWalk &walk) { walk.trigger("actionVatExcluded"); },
         [](CommandWalk &walk) {
             // The setup switched to VAT excluded first, so this trigger is a change; the two
             // actions must never be checked together.
             QVERIFY(walk.action("actionVatIncluded")->isChecked());
             QVERIFY(!walk.action("actionVatExcluded")->isChecked());
         }},
        {"actionVatExcluded", Mode::View, true, nullptr, {},
         [](CommandWalk &walk) {
             QVERIFY(walk.action("actionVatExcluded")->isChecked());
             QVERIFY(!walk.action("actionVatIncluded")->isChecked());
         }},
        {"actionGeneralSettings", Mode::View, true, "SettingsDialog", {}, expectTab(0)},
        {"actionCustomers", Mode::View, true, "SettingsDialog", {}, expectTab(1)},
        {"actionProducts", Mode::View, true, "SettingsDialog", {}, expectTab(2)},
        {"actionBankAccounts", Mode::View, true, "SettingsDialog", {}, expectTab(3)},
        {"actionPrintSettings", Mode::View, true, "SettingsDialog", {}, expectTab(4)},
        {"actionEmailSettings", Mode::View, true, "SettingsDialog", {}, expectTab(5)},
        {"actionContents", Mode::View, true, nullptr, {}, {}},
        {"actionAbout", Mode::View, true, "AboutDialog", {}, {}},
        {"actionPreviousButton", Mode::View, true, nullptr, {}, expectInvoice(2)},
        {"actionNextButton", Mode::View, true, nullptr, goTo(1), expectInvoice(2)},
        {"actionNewInvoiceButton", Mode::View, true, nullptr, {}, expectNewInvoice()},
        {"actionPrintButton", Mode::View, true, "InvoicePrintPreviewDialog", {}, {}},
        {"actionEditButton", Mode::View, true, nullptr, {},
         [](CommandWalk &walk) { QVERIFY(walk.model()->isEditable()); }},
        {"actionReferenceNumberButton", Mode::View, false, nullptr, {}, {}},
        {"actionReferenceNumberButton", Mode::Edit, true, "ReferenceNumberDialog", {}, {}},
        {"actionSearchButton", Mode::View, true, "SearchDialog", {}, {}},
        {"actionMoveRowUp", Mode::View, false, nullptr, {}, {}},
        {"actionMoveRowUp", Mode::Edit, true, nullptr,
         [](CommandWalk &walk) { walk.selectRow("invoiceItemTableView", 1); },
         [](CommandWalk &walk) { QCOMPARE(walk.rowTexts(), (QStringList{"Toinen", "Ensimmäinen"})); }},
        {"actionMoveRowDown", Mode::View, false, nullptr, {}, {}},
        {"actionMoveRowDown", Mode::Edit, true, nullptr,
         [](CommandWalk &walk) { walk.selectRow("invoiceItemTableView", 0); },
         [](CommandWalk &walk) { QCOMPARE(walk.rowTexts(), (QStringList{"Toinen", "Ensimmäinen"})); }},
        {"actionCopy", Mode::View, true, nullptr,
         [](CommandWalk &walk) {
             // Cleared so that text left on the clipboard from earlier cannot satisfy the check.
             QApplication::clipboard()->clear();
             // Row 1 holds "Toinen", which the check looks for in the copied text.
             walk.selectRow("invoiceItemTableView", 1);
         },
         [](CommandWalk &) { QVERIFY(QApplication::clipboard()->text().contains(QStringLiteral("Toinen"))); }},
        {"actionPaste", Mode::View, false, nullptr, {}, {}},
        {"actionPaste", Mode::Edit, true, nullptr,
         [](CommandWalk &walk) {
             // Copies row 0 in edit mode, so the paste adds one row to the two seeded ones: 2 + 1
             // = 3.
             walk.selectRow("invoiceItemTableView", 0);
             walk.trigger("actionCopy");
         },
         [](CommandWalk &walk) { QCOMPARE(walk.rowCount(), 3); }},
        {"actionToggleDiscountColumn", Mode::View, true, nullptr, noteColumn("invoiceItemTableView", 5),
         expectColumnToggled("invoiceItemTableView", 5, "actionToggleDiscountColumn")},
        {"actionToggleDiscountedAmountColumn", Mode::View, true, nullptr, noteColumn("invoiceItemTableView", 6),
         expectColumnToggled("invoiceItemTableView", 6, "actionToggleDiscountedAmountColumn")},
        {"actionToggleVatRateColumn", Mode::View, true, nullptr, noteColumn("invoiceItemTableView", 7),
         expectColumnToggled("invoiceItemTableView", 7, "actionToggleVatRateColumn")},
        {"actionToggleInvoiceDateColumn", Mode::View, true, nullptr, noteColumn("invoiceTableView", 2),
         expectColumnToggled("invoiceTableView", 2, "actionToggleInvoiceDateColumn")},
        {"actionToggleInvoiceDueDateColumn", Mode::View, true, nullptr, noteColumn("invoiceTableView", 3),
         expectColumnToggled("invoiceTableView", 3, "actionToggleInvoiceDueDateColumn")},
        {"actionCalculateInterest", Mode::View, true, nullptr, {},
         [](CommandWalk &walk) { QCOMPARE(walk.interestRows(), 1); }},
        {"actionRemoveInterestRow", Mode::View, true, nullptr,
         [](CommandWalk &walk) {
             // Removing needs an existing row, so one is calculated first and then selected.
             calculateInterest()(walk);
             walk.selectRow("interestTableView", 0);
         },
         [](CommandWalk &walk) { QCOMPARE(walk.interestRows(), 0); }},
        {"actionClearInterestRows", Mode::View, true, nullptr, calculateInterest(2),
         [](CommandWalk &walk) { QCOMPARE(walk.interestRows(), 0); }},
        {"actionCreateInterestInvoice", Mode::View, true, nullptr, interestProduct(),
         [](CommandWalk &walk) {
             // The created invoice is new, of type 1, and contains only the interest product's
             // row.
             expectNewInvoice(1)(walk);
             QCOMPARE(walk.rowTexts(), QStringList{"Viivästyskorko"});
         }},
        {"actionAddInterestRows", Mode::View, true, nullptr, interestProduct(),
         [](CommandWalk &walk) {
             // The interest row is added to the current invoice 3 after its two rows, and the
             // invoice switches to edit mode.
             QVERIFY(walk.model()->isEditable());
             QCOMPARE(walk.rowTexts(), (QStringList{"Ensimmäinen", "Toinen", "Viivästyskorko"}));
         }},
        {"Ctrl+N", Mode::View, true, nullptr, {}, expectNewInvoice()},
        {"Ctrl+P", Mode::View, true, "InvoicePrintPreviewDialog", {}, {}},
        {"Alt+Left", Mode::View, true, nullptr, focus("invoiceTableView"), expectFocus("invoiceItemTableView")},
        {"Alt+Right", Mode::View, true, nullptr, {}, expectFocus("invoiceTableView")},
        {"Alt+Up", Mode::View, true, nullptr, focus("paymentTableView"), expectFocus("invoiceTableView")},
        {"Alt+Down", Mode::View, true, nullptr, focus("invoiceTableView"), expectFocus("paymentTableView")},
    };
    // Returned by reference; the vector lives until the program exits.
    return all;
}

} // namespace

class tst_MainWindowCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void everyActionListed();
    void command_data();
    void command();
    void enabledOnPostgreSQL();
    void companyChosenInTheList();

private:
    // Opens a fresh company and window for one test; returns false if any of its preconditions
    // fail.
    bool openWalk(const QString &backend);

    // Recreated by each openWalk and destroyed in cleanup, so no row sees windows or data left by
    // another.
    std::unique_ptr<CommandWalk> m_walk;
    // The last URL that the https handler received; init clears it before each row.
    QUrl m_openedUrl;

public slots:
    // A public slot, because QDesktopServices invokes the handler by the method name given in
    // initTestCase.
    void openUrl(const QUrl &url) { m_openedUrl = url; }
};

namespace {

// Stops at the first failed insert and returns false: one customer, one bank account, product K1,
// invoices 1 to 3, two rows on invoice 3 and one payment.
bool seed(Query *query)
{
    const int customer = TestCompany::addCustomer(query, QStringLiteral("Asiakas Oy"));
    if (customer < 0 || TestCompany::addBankAccount(query, QStringLiteral("Pankki")) < 0)
        return false;
    if (!WindowFixture::addProduct(query, QStringLiteral("K1"), QStringLiteral("Viivästyskorko"), 0, 0))
        return false;
    const QDate today = QDate::currentDate();
    int lastId = -1;
    for (int number = 1; number <= 3; ++number) {
        // Dates are relative to today: invoice 1 is dated 59 days back with its due date 29 days
        // back, and invoice 3 is dated 57 days back with its due date 27 days back.
        lastId = TestCompany::addInvoice(query, number, customer, today.addDays(-60 + number),
                                         today.addDays(-30 + number), 2480, 2480);
        if (lastId < 0)
            return false;
    }
    const char *const names[] = {"Ensimmäinen", "Toinen"};
    for (int row = 0; row < 2; ++row) {
        InvoiceItem item;
        item.invoiceId = lastId;
        item.productNumber = QString::number(row + 1);
        item.productName = QString::fromUtf8(names[row]);
        item.quantity = 10000;
        item.unitCode = QStringLiteral("kpl");
        item.amount = 12400;
        item.vatRate = 2400;
        item.text = QStringLiteral("");
        // Row numbers 0 and 1 fix the order "Ensimmäinen", "Toinen" that rowTexts returns.
        item.rowNumber = row;
        if (!query->saveInvoiceItem(&item))
            return false;
    }
    // The payment goes to invoice 3, the last id kept by the loop; a negative id means failure.
    return TestCompany::addPayment(query, lastId, today.addDays(-2), 1000) >= 0;
}

} // namespace

void tst_MainWindowCommands::initTestCase()
{
    // Loads the images resource, so icons named in the window can be found.
    Q_INIT_RESOURCE(images);
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
    QCoreApplication::setApplicationName(QStringLiteral("Norvela"));
    // actionContents must carry this exact version as the v query item of the URL it opens.
    QCoreApplication::setApplicationVersion(QStringLiteral("1.26.2"));
    // https URLs go to openUrl instead of a browser, which lets the help command be checked
    // without leaving the test.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "openUrl");
}

// Cleared so the help check reads only the URL opened in its own row.
void tst_MainWindowCommands::init()
{
    m_openedUrl.clear();
}

// Drops the walk after each test function, and with it the fixture and the answerer.
void tst_MainWindowCommands::cleanup()
{
    m_walk.reset();
}

// The answerer is made after the fixture opens the seeded company, and the result requires an
// active window that shows invoice 3 and is not in edit mode; the steps rely on that starting
// state.
bool tst_MainWindowCommands::openWalk(const QString &backend)
{
    m_walk = std::make_unique<CommandWalk>();
    if (!m_walk->fixture.open(backend, seed))
        return false;
    m_walk->answerer = std::make_unique<ModalAnswerer>(QMessageBox::No);
    MainWindow *window = m_walk->window();
    // The window is shown and activated because window shortcuts and focus checks need an active
    // window.
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window) && m_walk->invoiceNumber() == 3 && !m_walk->model()->isEditable();
}

// Fails with the list of names from the window that have no entry in commands(), so a new action
// cannot go untested.
void tst_MainWindowCommands::everyActionListed()
{
    QVERIFY(openWalk(QStringLiteral("sqlite")));
    QSet<QString> listed;
    for (const Command &command : commands())
        listed.insert(QString::fromLatin1(command.action));
    QStringList missing;
    // The form's actions, and the hidden ones that only their shortcuts reach.
    QStringList names;
    for (QAction *action : m_walk->window()->findChildren<QAction *>()) {
        // Only names with the action prefix are required to be in the table.
        if (action->objectName().startsWith(QLatin1String("action")))
            names << action->objectName();
    }
    for (QAction *action : m_walk->window()->actions()) {
        if (action->objectName().isEmpty())
            names << action->shortcut().toString();
    }
    // Guards against passing vacuously if the lookups found almost nothing.
    QVERIFY(names.size() > 70);
    for (const QString &name : qAsConst(names)) {
        if (!listed.contains(name))
            missing << name;
    }
    QCOMPARE(missing, QStringList());
}

// The row data is the entry's index; Edit entries get a " (edit mode)" suffix, so "actionAddRow"
// and "actionAddRow (edit mode)" stay distinct tags.
void tst_MainWindowCommands::command_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < commands().size(); ++i) {
        const Command &command = commands().at(i);
        QTest::addRow("%s%s", command.action, command.mode == Mode::Edit ? " (edit mode)" : "") << i;
    }
}

void tst_MainWindowCommands::command()
{
    QFETCH(int, index);
    const Command &command = commands().at(index);
    // Every row opens its own company, so commands that delete, edit or quit cannot affect later
    // rows.
    QVERIFY(openWalk(QStringLiteral("sqlite")));
    CommandWalk &walk = *m_walk;
    if (command.mode == Mode::Edit) {
        walk.trigger("actionEdit");
        QVERIFY(walk.model()->isEditable());
    }
    QAction *action = walk.action(command.action);
    QVERIFY(action);
    // The enabled state is checked before anything runs; disabled entries end right after it.
    QCOMPARE(action->isEnabled(), command.enabled);
    if (!command.enabled)
        return;

    if (command.setup) {
        command.setup(walk);
        // A failing QCOMPARE inside a step returns only from that lambda, so the failure has to be
        // checked here to stop the test.
        if (QTest::currentTestFailed())
            return;
    }
    // Records the class name and, for tabbed windows, the current tab, then closes the window by
    // rejecting dialogs or calling close() on other widgets.
    const auto record = [&walk](QWidget *modal) {
        walk.opened << QString::fromLatin1(modal->metaObject()->className());
        if (auto *tabs = modal->findChild<QTabWidget *>(QStringLiteral("tabWidget")))
            walk.openedTab = tabs->currentIndex();
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
    };
    // Two handlers are queued, so a second modal window opened by the same command is recorded and
    // closed as well.
    walk.answerer->queueHandler(record);
    walk.answerer->queueHandler(record);
    action->trigger();
    // Only the first recorded window is compared; for commands without opens, nothing may have
    // been recorded.
    if (command.opens)
        QCOMPARE(walk.opened.value(0), QString::fromLatin1(command.opens));
    else
        QCOMPARE(walk.opened, QStringList());
    if (command.check)
        command.check(walk);
    // The help command opens its URL through the https handler set in initTestCase, and the v item
    // must match the application version.
    if (QString::fromLatin1(command.action) == QLatin1String("actionContents"))
        QCOMPARE(QUrlQuery(m_openedUrl).queryItemValue(QStringLiteral("v")), QStringLiteral("1.26.2"));
}

// On PostgreSQL only the View entries' enabled states are compared, without triggering them, and
// then the company list is opened and closed.
void tst_MainWindowCommands::enabledOnPostgreSQL()
{
    REQUIRE_POSTGRESQL();
    QVERIFY(openWalk(QStringLiteral("postgresql")));
    QStringList wrong;
    for (const Command &command : commands()) {
        if (command.mode == Mode::View && m_walk->action(command.action)->isEnabled() != command.enabled)
            wrong << QString::fromLatin1(command.action);
    }
    QCOMPARE(wrong, QStringList());
    // Closes the list with close() rather than reject; the checks below show the company stays
    // connected after this.
    m_walk->answerer->queueHandler([this](QWidget *modal) {
        m_walk->opened << QString::fromLatin1(modal->metaObject()->className());
        modal->close();
    });
    m_walk->trigger("actionDatabase");
    QCOMPARE(m_walk->opened, QStringList{"DatabaseDialog"});
    // Closing the list keeps the company open, its password out of the
    // settings file.
    QVERIFY(m_walk->registry()->isConnected());
    QVERIFY(!m_walk->registry()->appSettings()->allKeys().contains(QStringLiteral("databases/settings/1/password")));
}

// Adds a second company to the application settings and chooses it in the list dialog, then checks
// that cancelling the list keeps it.
void tst_MainWindowCommands::companyChosenInTheList()
{
    QVERIFY(openWalk(QStringLiteral("sqlite")));
    CommandWalk &walk = *m_walk;
    // A second company beside the first.
    QSettings *settings = walk.registry()->appSettings();
    settings->beginGroup(QStringLiteral("databases"));
    // Writes an array of size 2 and sets only index 1, so entry 0, the fixture's company, stays as
    // it was.
    settings->beginWriteArray(QStringLiteral("settings"), 2);
    settings->setArrayIndex(1);
    settings->setValue(QStringLiteral("number"), 2);
    settings->setValue(QStringLiteral("name"), QStringLiteral("Toinen Oy"));
    settings->setValue(QStringLiteral("type"), QStringLiteral("sqlite"));
    // This file does not exist yet; the check further down shows that opening the company creates
    // it.
    settings->setValue(QStringLiteral("filename"), walk.fixture.company()->folder() + QStringLiteral("/toinen.sqlite"));
    settings->endArray();
    settings->endGroup();

    walk.answerer->queueHandler([](QWidget *modal) {
        auto *table = modal->findChild<QTableView *>(QStringLiteral("tableView"));
        QVERIFY(table);
        // Sorting by column 0 first makes row 1 a fixed choice regardless of the list's initial
        // order.
        table->sortByColumn(0, Qt::AscendingOrder);
        table->selectionModel()->setCurrentIndex(table->model()->index(1, 0),
                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        modal->findChild<QPushButton *>(QStringLiteral("openPushButton"))->click();
    });
    walk.trigger("actionDatabase");
    // The switch is complete: company 2 is connected, has no invoices and is stored as the last
    // used one.
    QCOMPARE(walk.registry()->databaseNumber(), 2);
    QVERIFY(walk.registry()->isConnected());
    QCOMPARE(walk.model()->invoiceCount(), 0);
    QVERIFY(QFile::exists(walk.fixture.company()->folder() + QStringLiteral("/toinen.sqlite")));
    QCOMPARE(settings->value(QStringLiteral("databases/lastUsed")).toInt(), 2);

    // Cancelling the list opens nothing.
    walk.answerer->queueHandler([](QWidget *modal) { qobject_cast<QDialog *>(modal)->reject(); });
    walk.trigger("actionDatabase");
    // The cancelled list leaves company 2 in use.
    QCOMPARE(walk.registry()->databaseNumber(), 2);
}

QTEST_MAIN(tst_MainWindowCommands)
#include "tst_mainwindowcommands.moc"
