/*
 * Checks the main window's group-invoicing command, which opens CopyDialog, and its
 * reference-number command, which opens ReferenceNumberDialog: what each dialog receives and what
 * the window keeps afterwards. setUp builds a Fixture in three steps. It opens a TestCompany on
 * the chosen backend with a Registry, stores two customers and one invoice with one row while a
 * throwaway MainModel is alive, and only then makes a MainWindow that opens the database.
 * storedSettings reads the company settings record back from the database, so tests see what was
 * written. Each test function gets a fresh ModalAnswerer that answers No by default, runs queued
 * dialog handlers in order and records message texts.
 */
#include "core/invoice.h"
#include "core/invoiceitem.h"
#include "core/settings.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/main/invoiceitemtablemodel.h"
#include "gui/main/mainmodel.h"
#include "gui/main/mainwindow.h"
#include "gui/workflow/copydialog.h"
#include "gui/workflow/referencenumberdialog.h"
#include "tests/gui/support/modalanswerer.h"
#include "tests/gui/support/storedinvoices.h"
#include "tests/gui/support/testcompany.h"
#include "tests/support/testenvironment.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <memory>

// The main window's group-invoicing and reference-number commands: what
// they hand to the dialogs and what they do with the result.
class TestMainWindowGroupInvoicing : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void groupInvoicing_data();
    void groupInvoicing();
    void nothingToCopy();
    void referenceNumberDialog();

private:
    // Members are destroyed in reverse order, so the window goes before the registry and the
    // company it uses.
    struct Fixture {
        std::unique_ptr<TestCompany> company;
        std::unique_ptr<Registry> registry;
        std::unique_ptr<MainWindow> window;
        // The customer ids stay -1 until setUp stores the customers.
        int customerA = -1;
        int customerB = -1;
    };
    // Two customers and one invoice of the first with one row, shown in
    // the window.
    bool setUp(Fixture &fixture, const QString &backend);
    static Settings storedSettings(Registry *registry);

    std::unique_ptr<ModalAnswerer> m_answerer;
};

void TestMainWindowGroupInvoicing::initTestCase()
{
    // The message and group texts compared below are Finnish, and every window is built under this
    // locale.
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
}

void TestMainWindowGroupInvoicing::init()
{
    m_answerer = std::make_unique<ModalAnswerer>(QMessageBox::No);
}

void TestMainWindowGroupInvoicing::cleanup()
{
    m_answerer.reset();
}

bool TestMainWindowGroupInvoicing::setUp(Fixture &fixture, const QString &backend)
{
    fixture.company = std::make_unique<TestCompany>(backend);
    fixture.registry = std::make_unique<Registry>();
    Registry *registry = fixture.registry.get();
    {
        // This model exists only so that TestCompany::open can finish; it is destroyed at the end
        // of the block, before the window is made.
        MainModel seeder(registry);
        if (!fixture.company->open(registry, &seeder))
            return false;
        std::unique_ptr<Query> query(registry->database()->query());
        fixture.customerA = TestCompany::addCustomer(query.get(), QStringLiteral("Aakkonen Oy"));
        fixture.customerB = TestCompany::addCustomer(query.get(), QStringLiteral("Bertta Ky"));
        // Invoice number 1 belongs to the first customer, with total and balance 12400; the second
        // customer has no invoice.
        const int invoiceId = TestCompany::addInvoice(query.get(), 1, fixture.customerA, QDate(2026, 5, 4),
                                                      QDate(2026, 5, 18), 12400, 12400);
        InvoiceItem item;
        item.invoiceId = invoiceId;
        item.productNumber = QStringLiteral("");
        item.productName = QStringLiteral("Työ");
        item.quantity = 10000;
        item.unitCode = QStringLiteral("h");
        item.amount = 100000;
        item.vatRate = 2400;
        item.text = QStringLiteral("");
        // The id is checked only here, after the item is filled, and the short circuit keeps the
        // row from being saved under a failed invoice.
        if (invoiceId < 0 || !query->saveInvoiceItem(&item))
            return false;
    }
    fixture.window = std::make_unique<MainWindow>(registry);
    // The window reads the seeded data only now, so it sees both customers and the invoice.
    return fixture.window->openDatabase(-1);
}

// Returns a default Settings when the record cannot be fetched, so the comparisons then fail on
// empty properties.
Settings TestMainWindowGroupInvoicing::storedSettings(Registry *registry)
{
    Settings settings;
    std::unique_ptr<Query> query(registry->database()->query());
    if (query->fetchSettings() && query->next())
        query->settings(&settings);
    return settings;
}

void TestMainWindowGroupInvoicing::groupInvoicing_data()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}

void TestMainWindowGroupInvoicing::groupInvoicing()
{
    QFETCH(QString, backend);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    Fixture fixture;
    // On failure, the message shows the texts of any message boxes raised during setup.
    QVERIFY2(setUp(fixture, backend), qPrintable(m_answerer->texts().join(QLatin1Char('\n'))));
    MainWindow *window = fixture.window.get();
    QAction *command = window->findChild<QAction *>(QStringLiteral("actionCopyInvoiceM"));
    QVERIFY(command->isEnabled());
    QCOMPARE(window->mainModel()->invoiceCount(), 1);

    // Cancel: the new group is stored all the same, and nothing is copied.
    const int sourceId = window->mainModel()->invoice()->id;
    int handled = 0;
    m_answerer->queueHandler([&](QWidget *modal) {
        auto *dialog = qobject_cast<CopyDialog *>(modal);
        QVERIFY(dialog);
        ++handled;
        QCOMPARE(dialog->sourceInvoice()->id, sourceId);
        // This button creates the new group before the dialog is cancelled.
        dialog->findChild<QPushButton *>(QStringLiteral("newPushButton"))->click();
        dialog->reject();
    });
    command->trigger();
    QCOMPARE(handled, 1);
    Settings stored = storedSettings(fixture.registry.get());
    // The first group gets the default name and, as its only member, the source invoice's
    // customer, stored as the id's decimal text.
    QCOMPARE(stored.property(QStringLiteral("groups/0/name")).toString(), QStringLiteral("Uusi asiakasryhmä"));
    QCOMPARE(stored.property(QStringLiteral("groups/0/customers")).toString(), QString::number(fixture.customerA));
    QCOMPARE(window->mainModel()->invoiceCount(), 1);

    // OK with one chosen customer: one copy, the list shows it, and the
    // undo range is stored.
    m_answerer->queueHandler([&](QWidget *modal) {
        auto *dialog = qobject_cast<CopyDialog *>(modal);
        QVERIFY(dialog);
        ++handled;
        auto *available = dialog->findChild<QTableWidget *>(QStringLiteral("availableTableWidget"));
        // Only one of the two customers is offered; selecting it and pressing OK makes one copy.
        QCOMPARE(available->rowCount(), 1);
        available->selectRow(0);
        dialog->findChild<QToolButton *>(QStringLiteral("selectToolButton"))->click();
        dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->click();
    });
    command->trigger();
    QCOMPARE(handled, 2);
    QVERIFY2(m_answerer->texts().isEmpty(), qPrintable(m_answerer->texts().join(QLatin1Char('\n'))));
    QCOMPARE(window->mainModel()->invoiceCount(), 2);
    // The form stays on the source invoice after the copy.
    QCOMPARE(window->mainModel()->invoice()->id, sourceId);
    stored = storedSettings(fixture.registry.get());
    // The run's first copy number is 2, next after the source's 1, and its first id is kept for
    // undoing the run.
    QCOMPARE(stored.property(QStringLiteral("copy/firstNumber")).toInt(), 2);
    QVERIFY(!stored.property(QStringLiteral("copy/firstId")).toString().isEmpty());
    QCOMPARE(stored.property(QStringLiteral("groups/0/name")).toString(), QStringLiteral("Uusi asiakasryhmä"));

    // Undoing the run while its copy is in the form: the window does not
    // go on showing, or saving, an invoice the database no longer has.
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window));
    // Ctrl+PageDown goes to the last invoice, the copy, and F6 then opens it for editing.
    QTest::keyClick(window, Qt::Key_PageDown, Qt::ControlModifier);
    QCOMPARE(window->mainModel()->invoice()->number, 2);
    QTest::keyClick(window, Qt::Key_F6);
    QVERIFY(window->mainModel()->isEditable());
    // The order matters: Ctrl+R opens a modal whose undo button the handler finds, and the click
    // it schedules raises the question that this queued Yes answers.
    m_answerer->queueAnswer(QMessageBox::Yes);
    m_answerer->queueHandler([&](QWidget *modal) {
        auto *undo = modal->findChild<QPushButton *>(QStringLiteral("undoPushButton"));
        QVERIFY(undo && undo->isEnabled());
        ++handled;
        // The click is sent from a zero timer, so it runs after the handler returns, inside the
        // modal's own event loop.
        QTimer::singleShot(0, undo, &QPushButton::click);
    });
    QTest::keyClick(window, Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(handled, 3);
    // The question names the range from the stored first number 2 to the run's last copy, also 2.
    QCOMPARE(m_answerer->texts(), QStringList{"Laskut poistetaan väliltä 2-2. Jatketaanko?"});
    // Cleared so that the checks below see only texts raised after the undo.
    m_answerer->clear();
    QCOMPARE(window->mainModel()->invoiceCount(), 1);
    QCOMPARE(window->mainModel()->invoice()->id, sourceId);
    QCOMPARE(window->findChild<QSpinBox *>(QStringLiteral("numberSpinBox"))->value(), 1);
    QVERIFY(!window->mainModel()->isEditable());
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    // Entering and leaving edit mode again must ask nothing and save nothing; the stored ids show
    // that the removed copy did not come back.
    QTest::keyClick(window, Qt::Key_F6);
    QTest::keyClick(window, Qt::Key_F6);
    QVERIFY2(m_answerer->texts().isEmpty(), qPrintable(m_answerer->texts().join(QLatin1Char('\n'))));
    QCOMPARE(StoredInvoices::ids(fixture.registry.get()), QList<int>{sourceId});
}

void TestMainWindowGroupInvoicing::nothingToCopy()
{
    // An empty sqlite company, written into the app settings without the seeding that setUp does,
    // so the list has no invoice to copy.
    TestCompany company(QStringLiteral("sqlite"));
    Registry registry;
    registry.loadSettings(company.settingsFileName());
    company.writeEntry(registry.appSettings());
    MainWindow window(&registry);
    QVERIFY2(window.openDatabase(-1), qPrintable(m_answerer->texts().join(QLatin1Char('\n'))));
    QCOMPARE(window.mainModel()->invoiceCount(), 0);
    window.findChild<QAction *>(QStringLiteral("actionCopyInvoiceM"))->trigger();
    QCOMPARE(m_answerer->texts(), QStringList{QStringLiteral("Valitse kopioitava lasku.")});
    // The refusal comes as an information box, not a question.
    QCOMPARE(m_answerer->messages().first().icon, QMessageBox::Information);
}

void TestMainWindowGroupInvoicing::referenceNumberDialog()
{
    Fixture fixture;
    QVERIFY2(setUp(fixture, QStringLiteral("sqlite")), qPrintable(m_answerer->texts().join(QLatin1Char('\n'))));
    MainWindow *window = fixture.window.get();
    QAction *command = window->findChild<QAction *>(QStringLiteral("actionReferenceNumberButton"));
    // The command stays off until the window is in edit mode.
    QVERIFY(!command->isEnabled());
    QVERIFY(window->toggleEditMode(true));
    QVERIFY(command->isEnabled());
    Invoice *invoice = window->mainModel()->invoice();
    // The model builds this number; the handler checks that the dialog receives it unchanged, with
    // mode 0.
    invoice->referenceNumber = window->mainModel()->buildReferenceNumber0();

    // The window hands over the default mode and number, and takes back
    // another number, the notice text and the VAT-free state.
    int handled = 0;
    // The expected result is 77001 with its check digit added, which the window must take back for
    // the digits typed.
    const QString other = Invoice::appendCheckDigitToReferenceNumber(QStringLiteral("77001"));
    m_answerer->queueHandler([&](QWidget *modal) {
        auto *dialog = qobject_cast<ReferenceNumberDialog *>(modal);
        QVERIFY(dialog);
        ++handled;
        QCOMPARE(dialog->referenceNumberMode(), 0);
        QCOMPARE(dialog->referenceNumber(), invoice->referenceNumber);
        auto *number2 = dialog->findChild<QLineEdit *>(QStringLiteral("number2LineEdit"));
        number2->setFocus();
        QTest::keyClicks(number2, QStringLiteral("77001"));
        // The reverse-charge button supplies the notice text and the VAT-free state checked after
        // the accept.
        dialog->findChild<QPushButton *>(QStringLiteral("reverseChargePushButton"))->click();
        dialog->accept();
    });
    command->trigger();
    QCOMPARE(handled, 1);
    QCOMPARE(invoice->referenceNumber, other);
    QCOMPARE(invoice->property(QStringLiteral("t1")).toString(), QStringLiteral("Ostaja verovelvollinen, AVL 8c §"));
    // v holding "1" goes together with a VAT-free item model whose rows carry a zero rate.
    QCOMPARE(invoice->property(QStringLiteral("v")).toString(), QStringLiteral("1"));
    InvoiceItemTableModel *items = window->mainModel()->invoiceItemTableModel();
    QVERIFY(items->isVatFree());
    QCOMPARE(items->rowCount(), 1);
    InvoiceItem row;
    items->toInvoiceItem(0, &row);
    // The row was seeded with rate 2400; the VAT-free state replaced it with 0.
    QCOMPARE(row.vatRate, 0);

    // Cancel changes nothing.
    m_answerer->queueHandler([&](QWidget *modal) {
        auto *dialog = qobject_cast<ReferenceNumberDialog *>(modal);
        QVERIFY(dialog);
        ++handled;
        // The dialog now opens in mode 2, with the stored number and the VAT-free box ticked.
        QCOMPARE(dialog->referenceNumberMode(), 2);
        QCOMPARE(dialog->referenceNumber(), other);
        QVERIFY(dialog->vatFree());
        dialog->findChild<QCheckBox *>(QStringLiteral("vatFreeCheckBox"))->setChecked(false);
        dialog->reject();
    });
    command->trigger();
    QCOMPARE(handled, 2);
    // Unticking the box and then rejecting leaves the invoice VAT-free.
    QCOMPARE(invoice->property(QStringLiteral("v")).toString(), QStringLiteral("1"));

    // Without a buyer there is no dialog.
    window->setCustomer(-1);
    command->trigger();
    QCOMPARE(handled, 2);
    QCOMPARE(m_answerer->texts(), QStringList{QStringLiteral("Valitse ensin laskun saaja.")});
}

QTEST_MAIN(TestMainWindowGroupInvoicing)
#include "tst_mainwindowgroupinvoicing.moc"
