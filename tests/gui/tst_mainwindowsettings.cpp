/*
 * Drives the main window into the settings dialog and checks which tab comes up and which tabs are
 * enabled. Each test queues a handler on the ModalAnswerer before the call that opens the dialog.
 * The handler writes what it sees into a Seen on the test's stack and then closes the dialog, so
 * the test reads Seen only after that call returns. init opens a fresh window fixture on SQLite
 * for every test, and cleanup drops the fixture before the answerer.
 */
#include "core/settings.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/main/mainwindow.h"
#include "gui/settings/settingsdialog.h"
#include "gui/widgets/settingsdialoglauncher.h"
#include "tests/gui/support/modalanswerer.h"
#include "tests/gui/support/windowfixture.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

#include <memory>

// The main window's way into the settings dialog: the six commands of the
// edit menu, what the window does after the dialog, the missing interest
// product and the pickers' launcher.
class TestMainWindowSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void commandsOpenTheirTabs_data();
    void commandsOpenTheirTabs();
    void acceptedDialogRenamesWindow_data();
    void acceptedDialogRenamesWindow();
    void missingInterestProductOpensGeneralTab();
    void pickersOpenOneTab();

private:
    // What the handler found in the dialog. currentTab stays -1 if no settings dialog came up, and
    // enabled holds one flag per tab in tab order, so comparing it with a six-entry list also
    // checks the tab count.
    struct Seen
    {
        int currentTab = -1;
        QList<bool> enabled;
    };
    // Reads the settings dialog's tabs, types a seller name when one is
    // given and closes it with OK or Cancel.
    static ModalAnswerer::Handler settingsHandler(Seen *seen, const QString &sellerName, bool accept);

    // Made before the fixture in init and destroyed after it in cleanup, so the answerer outlives
    // every window the fixture opens or closes.
    std::unique_ptr<ModalAnswerer> m_answerer;
    std::unique_ptr<WindowFixture> m_fixture;
};

void TestMainWindowSettings::initTestCase()
{
    // The expected texts and formatted values assume the Finnish locale.
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
}

void TestMainWindowSettings::init()
{
    m_answerer = std::make_unique<ModalAnswerer>(QMessageBox::No);
    m_fixture = std::make_unique<WindowFixture>();
    // The seeding callback adds nothing and returns true, so each test starts from an empty
    // company.
    QVERIFY(m_fixture->open(QStringLiteral("sqlite"), [](Query *) { return true; }));
}

void TestMainWindowSettings::cleanup()
{
    m_fixture.reset();
    m_answerer.reset();
}

// The lambda copies the name and the flag but keeps the raw Seen pointer, so the Seen must outlive
// the modal. That holds because each test keeps it on its stack around the call that opens the
// dialog.
ModalAnswerer::Handler TestMainWindowSettings::settingsHandler(Seen *seen, const QString &sellerName, bool accept)
{
    return [seen, sellerName, accept](QWidget *modal) {
        auto *dialog = qobject_cast<SettingsDialog *>(modal);
        // Any other modal is rejected untouched, so seen keeps its defaults and the test's
        // comparisons fail visibly instead of hanging on an unanswered dialog.
        if (!dialog) {
            static_cast<QDialog *>(modal)->reject();
            return;
        }
        auto *tabs = dialog->findChild<QTabWidget *>(QStringLiteral("tabWidget"));
        // Read before any edit or button press, so currentTab is the tab the caller asked for, not
        // one the user moved to.
        seen->currentTab = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i)
            seen->enabled << tabs->isTabEnabled(i);
        // An empty name means the field is left as the dialog filled it.
        if (!sellerName.isEmpty())
            dialog->findChild<QLineEdit *>(QStringLiteral("nameLineEdit"))->setText(sellerName);
        // The button is clicked through a zero-delay timer, so the click runs in the dialog's own
        // event loop after the handler returns.
        auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        // Clicked once this handler has returned, so that the answerer can
        // meet the question Cancel asks after an edit.
        QTimer::singleShot(0, buttons->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel),
                           &QAbstractButton::click);
    };
}

// Each row pairs an edit-menu action's object name with the tab index it must open, 0 to 5 in the
// dialog's tab order.
void TestMainWindowSettings::commandsOpenTheirTabs_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("tab");
    QTest::newRow("general") << "actionGeneralSettings" << 0;
    QTest::newRow("customers") << "actionCustomers" << 1;
    QTest::newRow("products") << "actionProducts" << 2;
    QTest::newRow("bank accounts") << "actionBankAccounts" << 3;
    QTest::newRow("print settings") << "actionPrintSettings" << 4;
    QTest::newRow("e-mail") << "actionEmailSettings" << 5;
}

void TestMainWindowSettings::commandsOpenTheirTabs()
{
    QFETCH(QString, action);
    QFETCH(int, tab);
    // Looked up by object name, so a renamed action fails the QVERIFY below rather than crashing
    // on trigger.
    auto *command = m_fixture->window()->findChild<QAction *>(action);
    QVERIFY(command);
    QVERIFY(command->isEnabled());
    Seen seen;
    m_answerer->queueHandler(settingsHandler(&seen, QString(), false));
    // trigger opens the dialog modally; the handler fills seen and presses Cancel before trigger
    // returns.
    command->trigger();
    QCOMPARE(seen.currentTab, tab);
    // Opened from a menu command, all six tabs stay enabled, unlike the launcher's single-tab mode
    // in pickersOpenOneTab.
    QCOMPARE(seen.enabled, (QList<bool>{true, true, true, true, true, true}));
}

void TestMainWindowSettings::acceptedDialogRenamesWindow_data()
{
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("title");
    // OK stores the typed seller name, so the title becomes the new name followed by the same
    // suffix; Cancel keeps the name set in the test.
    QTest::newRow("ok") << true << "Uusi Nimi Oy - Norvela";
    QTest::newRow("cancel") << false << "Testi Oy - Norvela";
}

void TestMainWindowSettings::acceptedDialogRenamesWindow()
{
    QFETCH(bool, accept);
    QFETCH(QString, title);
    MainWindow *window = m_fixture->window();
    // The name is set directly and pushed into the title, so both rows start from the same known
    // title.
    m_fixture->registry()->settings()->sellerName = QStringLiteral("Testi Oy");
    window->updateWindowTitle();
    Seen seen;
    // Queued ahead of the Yes answer, so the handler meets the dialog and Yes meets the question
    // that Cancel raises after the edit; on the ok row Yes is never used.
    m_answerer->queueHandler(settingsHandler(&seen, QStringLiteral("Uusi Nimi Oy"), accept));
    // Cancel after the edit: the edit is discarded.
    m_answerer->queueAnswer(QMessageBox::Yes);
    window->showGeneralSettings();
    QCOMPARE(seen.currentTab, 0);
    QCOMPARE(window->windowTitle(), title);
    // texts holds only the message boxes. The ok row must see none, and the cancel row exactly the
    // one question about discarding the edit.
    QCOMPARE(m_answerer->texts(), accept ? QStringList() : QStringList{QStringLiteral("Hylätäänkö tehdyt muutokset?")});
}

void TestMainWindowSettings::missingInterestProductOpensGeneralTab()
{
    // A new company bills interest with its product "999"; this one has
    // none.
    m_fixture->registry()->settings()->setProperty(QStringLiteral("settings/productForInterestOnArrears"),
                                                   QStringLiteral("puuttuu"));
    // The property is set to a value that no product in this empty company has, so
    // createInterestInvoice cannot find its product.
    Seen seen;
    m_answerer->queueHandler(settingsHandler(&seen, QString(), false));
    m_fixture->window()->createInterestInvoice();
    // The answerer's default answer closes the message; the dialog still opens afterwards, which
    // the general tab in seen proves.
    QCOMPARE(m_answerer->texts(), QStringList{QStringLiteral("Viivästyskorkorivin tuotetta ei ole määritelty.")});
    QCOMPARE(seen.currentTab, 0);
}

void TestMainWindowSettings::pickersOpenOneTab()
{
    // run below depends on the launcher being installed in this process.
    QVERIFY(SettingsDialogLauncher::isInstalled());
    Seen seen;
    m_answerer->queueHandler(settingsHandler(&seen, QString(), false));
    SettingsDialogLauncher::Request request;
    request.registry = m_fixture->registry();
    request.parent = m_fixture->window();
    request.tab = SettingsDialogLauncher::ProductsTab;
    // run shows the dialog on the requested tab and returns whether it was accepted and which
    // record was chosen.
    const SettingsDialogLauncher::Result result = SettingsDialogLauncher::run(request);
    QVERIFY(!result.accepted);
    // Cancelled, so nothing is chosen and selectedId is -1.
    QCOMPARE(result.selectedId, -1);
    QCOMPARE(seen.currentTab, 2);
    // A picker's dialog enables only its own tab, here products at index 2, and disables the other
    // five.
    QCOMPARE(seen.enabled, (QList<bool>{false, false, true, false, false, false}));
}

QTEST_MAIN(TestMainWindowSettings)
#include "tst_mainwindowsettings.moc"
