/*
 * Builds one MainWindow on a Registry whose settings file lives in a temporary folder, then checks
 * how the window's commands are presented to the user. action_data lists the expected text,
 * shortcut, tooltip, icon and check box for each action, tagged by object name, and action looks
 * each one up by that tag. containers_data flattens the menu bar, each menu, the toolbar and the
 * table and header action lists into space-separated object names, and containers compares them
 * with a fixed map keyed by the same row tags. hiddenWindowShortcuts covers the unnamed actions
 * added straight to the window. All test functions share the single window, and cleanupTestCase
 * destroys it before the registry it points to.
 */
#include "db/registry.h"
#include "gui/main/mainwindow.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QTableView>
#include <QToolBar>
#include <QtTest>

// The main window's commands as the user finds them: texts, shortcuts,
// tooltips, icons and check boxes of every action, and the order of the
// menus, the toolbar and the context menus.
class TestMainWindowActions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void action_data();
    void action();
    void containers_data();
    void containers();
    void hiddenWindowShortcuts();

private:
    // A member, so the folder and the settings file in it last for the whole run; QTemporaryDir
    // removes the folder when it is destroyed.
    QTemporaryDir m_folder;
    // Owned here, and handed to the window only as a raw pointer, so it must outlive m_window.
    std::unique_ptr<Registry> m_registry;
    // Created once in initTestCase; every data row of every function reads the same instance, and
    // no test here changes it.
    std::unique_ptr<MainWindow> m_window;
};

// Runs once before all test functions; the data functions read m_window too, so it must exist
// before containers_data builds its rows.
void TestMainWindowActions::initTestCase()
{
    m_registry = std::make_unique<Registry>();
    // The path is inside a freshly created temporary folder, so no settings file from an earlier
    // run exists there.
    m_registry->loadSettings(m_folder.filePath(QStringLiteral("norvela.conf")));
    // The window receives only the pointer; ownership of the registry stays with m_registry.
    m_window = std::make_unique<MainWindow>(m_registry.get());
}

// The window is reset first because it was built on a pointer to the registry; the reverse order
// would leave it holding a dangling pointer while it is destroyed.
void TestMainWindowActions::cleanupTestCase()
{
    m_window.reset();
    m_registry.reset();
}

// One row per action, tagged with the action's object name, which action() uses as the lookup key.
void TestMainWindowActions::action_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shortcut");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<bool>("hasIcon");
    QTest::addColumn<bool>("checkable");

    // A plain aggregate of C strings keeps the long table compact; each row is converted to
    // QStrings when the rows are added.
    struct Row
    {
        // An empty shortcut expects no shortcut at all, and an empty toolTip leaves the tooltip
        // unchecked.
        const char *name, *text, *shortcut, *toolTip;
        bool icon, checkable;
    };
    // The order of the rows only sets the order of the test rows; containers checks menu and
    // toolbar order separately.
    const Row rows[] = {
        {"actionNewInvoice", "&Uusi", "F7", "", true, false},
        {"actionRemove", "&Poista", "Ctrl+Del", "Poista lasku", true, false},
        {"actionPrint", "&Tulosta", "F9", "", true, false},
        {"actionSend", "L&ähetä", "Ctrl+M", "Lähetä sähköpostitse", true, false},
        {"actionExport", "V&ie", "Ctrl+E", "", true, false},
        {"actionEdit", "&Muokkaa", "F6", "", true, true},
        {"actionAddRow", "Lisää &rivi", "F8", "", true, false},
        {"actionRemoveRow", "P&oista rivi", "", "", true, false},
        {"actionReferenceNumber", "&Viitenumero ja lisätiedot", "Ctrl+L", "", false, false},
        {"actionDatabase", "Valitse &yritys", "F10", "", false, false},
        {"actionQuit", "&Lopeta", "Ctrl+Q", "", true, false},
        {"actionCopyInvoice", "Tee &laskusta kopio", "Ctrl+Shift+C", "", false, false},
        {"actionGeneralSettings", "P&erustiedot", "", "", false, false},
        {"actionCustomers", "&Asiakkaat", "", "", false, false},
        {"actionProducts", "&Tuotteet", "", "", false, false},
        {"actionBankAccounts", "&Pankkitilit", "", "", false, false},
        {"actionPrintSettings", "T&ulostusasetukset", "", "Tulostusasetukset", false, false},
        {"actionEmailSettings", "&Sähköpostiasetukset", "", "", false, false},
        {"actionPrevious", "&Edellinen", "PgUp", "", true, false},
        {"actionNext", "&Seuraava", "PgDown", "", true, false},
        {"actionFirst", "E&nsimmäinen", "Ctrl+PgUp", "", true, false},
        {"actionLast", "&Viimeinen", "Ctrl+PgDown", "", true, false},
        {"actionSearch", "&Haku", "Ctrl+F", "", true, false},
        {"actionSearchResults", "Haku&tulokset", "", "", false, false},
        {"actionRecent", "&Viimeisimmät", "Ctrl+1", "", false, true},
        {"actionDue", "&Erääntyvät", "Ctrl+2", "", false, true},
        {"actionOpen", "&Avoimet", "Ctrl+3", "", false, true},
        {"actionCurrentDate", "&Tämänpäiväiset", "Ctrl+4", "", false, true},
        {"actionSelectedCustomer", "Va&littu asiakas", "Ctrl+5", "", false, true},
        {"actionInvoice", "&Valittu lasku", "Alt+1", "", false, false},
        {"actionReminder", "&Maksumuistutus", "Alt+3", "", false, false},
        {"actionReceipt", "&Kuitti", "Alt+4", "", false, false},
        {"actionInvoiceM", "&Useita laskuja", "Alt+2", "", false, false},
        {"actionReminderM", "Useita m&aksumuistutuksia", "", "", false, false},
        {"actionReceiptM", "Useita ku&itteja", "", "", false, false},
        {"actionInvoiceList", "Lasku&luettelo", "Alt+6", "", false, false},
        {"actionPayments", "&Suorituspäiväkirja", "Alt+7", "", false, false},
        {"actionImportPayments", "&Maksusuoritusten tuonti", "Ctrl+I", "", false, false},
        {"actionInterestInvoice", "&Viivästyskoron laskenta", "Ctrl+K", "", false, false},
        {"actionCopyInvoiceM", "&Ryhmälaskutus", "Ctrl+R", "", false, false},
        {"actionKronelImport", "&Kronel-aineiston tuonti", "", "", false, false},
        {"actionRefresh", "&Päivitä tiedot", "", "", false, false},
        {"actionShowInvoices", "&Laskut", "", "", false, true},
        {"actionShowPayments", "&Maksusuoritukset", "", "", false, true},
        {"actionVatIncluded", "Ve&rollinen", "", "", false, true},
        {"actionVatExcluded", "Vero&ton", "", "", false, true},
        {"actionContents", "&Sisältö", "F1", "", false, false},
        {"actionAbout", "&Tietoja ohjelmasta", "", "", false, false},
        {"actionPreviousButton", "Edellinen", "", "Edellinen lasku", true, false},
        {"actionNextButton", "Seuraava", "", "Seuraava lasku", true, false},
        {"actionNewInvoiceButton", "Uusi", "", "Uusi lasku", true, false},
        {"actionPrintButton", "Tulosta", "", "Tulosta lasku", true, false},
        {"actionEditButton", "Muokkaa laskua", "", "Muokkaa laskua", true, true},
        {"actionReferenceNumberButton", "Viitenro ja lisätiedot", "",
         "Muokkaa laskun viitenumeroa ja lisätietoja", true, false},
        {"actionSearchButton", "&Haku", "", "Haku", true, false},
        {"actionMoveRowUp", "Siirrä ylös", "Ctrl+Up", "Siirrä ylös", true, false},
        {"actionMoveRowDown", "Siirrä alas", "Ctrl+Down", "", true, false},
        {"actionCopy", "&Kopioi laskurivit", "", "", false, false},
        {"actionPaste", "&Liitä laskurivit", "Ctrl+V", "", false, false},
        {"actionToggleDiscountColumn", "Näytä &alennus-%", "", "", false, true},
        {"actionToggleDiscountedAmountColumn", "Näytä a&lennettu à-hinta", "", "", false, true},
        {"actionToggleVatRateColumn", "Näytä ALV-%", "", "", false, true},
        {"actionToggleInvoiceDateColumn", "Päivämäärä", "", "", false, true},
        {"actionToggleInvoiceDueDateColumn", "Eräpäivä", "", "", false, true},
        {"actionCalculateInterest", "Laske", "", "", false, false},
        {"actionRemoveInterestRow", "Poista", "", "", false, false},
        {"actionClearInterestRows", "Tyhjennä", "", "", false, false},
        {"actionCreateInterestInvoice", "Luo korkolasku", "", "", false, false},
        {"actionAddInterestRows", "Lisää laskurivit", "", "", false, false},
    };
    for (const Row &row : rows) {
        // Shortcut names are plain ASCII and use fromLatin1, while texts and tooltips hold Finnish
        // letters such as ä and use fromUtf8.
        QTest::newRow(row.name) << QString::fromUtf8(row.text) << QString::fromLatin1(row.shortcut)
                                << QString::fromUtf8(row.toolTip) << row.icon << row.checkable;
    }
}

// Compares one action against its row; the data tag is the object name, so a renamed action fails
// at QVERIFY(action) rather than on a property.
void TestMainWindowActions::action()
{
    QFETCH(QString, text);
    QFETCH(QString, shortcut);
    QFETCH(QString, toolTip);
    QFETCH(bool, hasIcon);
    QFETCH(bool, checkable);

    // findChild searches recursively, so actions owned by menus, docks or tables anywhere under
    // the window are found.
    auto *action = m_window->findChild<QAction *>(QLatin1String(QTest::currentDataTag()));
    QVERIFY(action);
    QCOMPARE(action->text(), text);
    // Compares key sequences, not strings, so the expected text only has to parse to the same keys
    // as the action's shortcut.
    QCOMPARE(action->shortcut(), QKeySequence(shortcut));
    // Without a tooltip of its own an action shows its text.
    if (!toolTip.isEmpty())
        QCOMPARE(action->toolTip(), toolTip);
    // The icon must load, not only be named.
    QCOMPARE(!action->icon().pixmap(22).isNull(), hasIcon);
    // Checkable actions are the toggles, for example the quick searches Ctrl+1 to Ctrl+5 and the
    // column switches.
    QCOMPARE(action->isCheckable(), checkable);
}

// Builds each row's actual layout here and keeps the expected layout in containers, so a failure
// shows both strings side by side.
void TestMainWindowActions::containers_data()
{
    QTest::addColumn<QString>("items");

    // Separators become "-", and entries that open a submenu become the submenu's object name; for
    // example menuEdit gives "actionCopyInvoice - actionGeneralSettings …".
    const auto names = [](const QList<QAction *> &actions) {
        QStringList result;
        for (QAction *action : actions) {
            // Tested first because a separator has no object name of its own, and it would
            // otherwise add an empty word.
            if (action->isSeparator())
                result << QStringLiteral("-");
            else if (action->menu())
                result << action->menu()->objectName();
            else
                result << action->objectName();
        }
        // A single string per container, so QCOMPARE reports the whole order at once.
        return result.join(QLatin1Char(' '));
    };
    // Looks a menu up by object name among all of the window's descendants, including menus nested
    // in other menus.
    const auto menu = [this](const char *name) {
        return m_window->findChild<QMenu *>(QLatin1String(name));
    };
    // Table views are looked up the same way; the rows below read their own action lists and their
    // horizontal headers' action lists.
    const auto table = [this](const char *name) {
        return m_window->findChild<QTableView *>(QLatin1String(name));
    };

    // The menu bar's entries are the menus' own actions, so this row lists menu object names, not
    // commands.
    QTest::newRow("menu bar") << names(m_window->menuBar()->actions());
    QTest::newRow("menuInvoice") << names(menu("menuInvoice")->actions());
    QTest::newRow("menuEdit") << names(menu("menuEdit")->actions());
    QTest::newRow("menuMove") << names(menu("menuMove")->actions());
    QTest::newRow("menuQuickSearch") << names(menu("menuQuickSearch")->actions());
    QTest::newRow("menuReports") << names(menu("menuReports")->actions());
    QTest::newRow("menuTools") << names(menu("menuTools")->actions());
    QTest::newRow("menuWindow") << names(menu("menuWindow")->actions());
    // menuAmountVat sits inside menuWindow; it appears there under its object name and gets its
    // own row here.
    QTest::newRow("menuAmountVat") << names(menu("menuAmountVat")->actions());
    QTest::newRow("menuHelp") << names(menu("menuHelp")->actions());
    QTest::newRow("toolBar") << names(m_window->findChild<QToolBar *>(QStringLiteral("toolBar"))->actions());
    // The invoice row table and its column header each keep a separate action list, so they are
    // checked as two containers.
    QTest::newRow("rows") << names(table("invoiceItemTableView")->actions());
    QTest::newRow("rows header") << names(table("invoiceItemTableView")->horizontalHeader()->actions());
    QTest::newRow("list header") << names(table("invoiceTableView")->horizontalHeader()->actions());
    QTest::newRow("interest") << names(table("interestTableView")->actions());
}

// Looks up the expected layout by the current row tag; a tag missing from the map yields an empty
// string, which then fails the comparison.
void TestMainWindowActions::containers()
{
    QFETCH(QString, items);
    const QMap<QString, QString> expected{
        {"menu bar", "menuInvoice menuEdit menuMove menuQuickSearch menuReports menuTools menuWindow menuHelp"},
        {"menuInvoice", "actionNewInvoice actionRemove actionPrint actionSend actionExport - actionEdit "
                        "actionAddRow actionRemoveRow actionReferenceNumber - actionDatabase actionQuit"},
        {"menuEdit", "actionCopyInvoice - actionGeneralSettings actionCustomers actionProducts "
                     "actionBankAccounts actionPrintSettings actionEmailSettings"},
        {"menuMove", "actionPrevious actionNext actionFirst actionLast - actionSearch actionSearchResults"},
        {"menuQuickSearch", "actionRecent actionDue actionOpen actionCurrentDate actionSelectedCustomer"},
        {"menuReports", "actionInvoice actionReminder actionReceipt - actionInvoiceM actionReminderM "
                        "actionReceiptM - actionInvoiceList actionPayments"},
        {"menuTools", "actionImportPayments actionInterestInvoice actionCopyInvoiceM actionKronelImport "
                      "actionRefresh"},
        {"menuWindow", "menuAmountVat actionShowInvoices actionShowPayments"},
        {"menuAmountVat", "actionVatIncluded actionVatExcluded"},
        {"menuHelp", "actionContents actionAbout"},
        {"toolBar", "actionPreviousButton actionNextButton - actionNewInvoiceButton actionPrintButton "
                    "actionSend actionEditButton actionReferenceNumberButton - actionSearchButton"},
        {"rows", "actionAddRow actionRemoveRow actionMoveRowUp actionMoveRowDown actionCopy actionPaste"},
        {"rows header", "actionToggleDiscountColumn actionToggleDiscountedAmountColumn "
                        "actionToggleVatRateColumn"},
        {"list header", "actionToggleInvoiceDateColumn actionToggleInvoiceDueDateColumn"},
        {"interest", "actionCalculateInterest actionRemoveInterestRow actionClearInterestRows "
                     "actionCreateInterestInvoice actionAddInterestRows"},
    };
    // The tag is converted with fromLatin1 to match the map's keys, which are ASCII container
    // names.
    QCOMPARE(items, expected.value(QString::fromLatin1(QTest::currentDataTag())));
}

// Unnamed window actions reach the user only through their keys, so they are listed as
// "shortcut=text", for example "Ctrl+N=Uusi lasku", or "Alt+Left=" when the text is empty.
void TestMainWindowActions::hiddenWindowShortcuts()
{
    QStringList shortcuts;
    // actions() returns only the actions added to the window itself, not those of its menus or
    // child widgets.
    for (QAction *action : m_window->actions()) {
        if (action->objectName().isEmpty())
            shortcuts << action->shortcut().toString() + QLatin1Char('=') + action->text();
    }
    // The comparison is ordered, so these actions must be added to the window in this sequence.
    QCOMPARE(shortcuts, (QStringList{"Ctrl+N=Uusi lasku", "Ctrl+P=Tulosta lasku", "Alt+Left=", "Alt+Right=",
                                     "Alt+Up=", "Alt+Down="}));
}

QTEST_MAIN(TestMainWindowActions)
#include "tst_mainwindowactions.moc"
