#include "core/customer.h"
#include "core/invoice.h"
#include "core/settings.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/main/mainwindow.h"
#include "gui/settings/settingsdialog.h"
#include "gui/widgets/settingsdialoglauncher.h"
#include "gui/workflow/exportdialog.h"
#include "gui/workflow/irpdialog.h"
#include "tests/gui/support/fakeprintercatalogue.h"
#include "tests/gui/support/modalanswerer.h"
#include "tests/gui/support/otherprogram.h"
#include "tests/gui/support/paymentfiles.h"
#include "tests/gui/support/storedinvoices.h"
#include "tests/gui/support/testcompany.h"
#include "tests/gui/support/windowfixture.h"
#include "tests/support/testenvironment.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

using PaymentFiles::importedPaymentsKey;
using PaymentFiles::opFile;
using PaymentFiles::opLine;

namespace {

const QByteArray paymentOf1009 = opLine("12,40", "1009", "MAKSAJA OY", "20200115/5TOQ/123456");

void addBackendColumn()
{
    QTest::addColumn<QString>("backend");
}

// The window the keyboard reaches again, after a window of the other
// program was on top.
bool activate(QWidget *window)
{
    window->activateWindow();
    return QTest::qWaitFor([window]() { return QApplication::activeWindow() == window; });
}

// Opens the menu of the main window by its Alt key, then takes the entries
// by their underlined letters, as a user does.
void chooseFromMenu(QWidget *window, Qt::Key menuKey, const QList<Qt::Key> &entryKeys)
{
    QVERIFY(activate(window));
    QTest::keyClick(window, menuKey, Qt::AltModifier);
    for (const Qt::Key key : entryKeys) {
        QWidget *menu = QApplication::activePopupWidget();
        QVERIFY2(menu, "no menu open");
        QTest::keyClick(menu, key);
    }
}

// Selects the field by its label's Alt key and types the text over it.
void typeInto(QWidget *dialog, Qt::Key labelKey, const QString &text)
{
    QTest::keyClick(dialog, labelKey, Qt::AltModifier);
    QWidget *field = QApplication::focusWidget();
    QVERIFY(qobject_cast<QLineEdit *>(field));
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
}

} // namespace

// The company's settings record while another program stores into it: a
// save writes only what its program changed since reading the record, so
// that no imported payment's key and no company detail that the other
// program stored goes back. Program B is the main window; program A runs
// beside it on a registry and a database connection of its own.
class TestConcurrentSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void paymentBookedOnceAfterOtherSave_data();
    void paymentBookedOnceAfterOtherSave();
    void sellerKeptAfterPaymentImport_data();
    void sellerKeptAfterPaymentImport();
    void settingsDialogsOfTwoPrograms_data();
    void settingsDialogsOfTwoPrograms();
    void failedSaveNeverTakenAsStored_data();
    void failedSaveNeverTakenAsStored();

private:
    // The company with Maksaja Oy's open invoices 1 (12,40, reference 1009)
    // and 2 (5,00, reference 1012) and an account, open in the window.
    bool openCompany(WindowFixture &fixture, const QString &backend);
    QString writeFile(WindowFixture &fixture, const QString &name, const QByteArray &content);
    // Ctrl+I in the window, then the space bar on Tallenna; the dialog is
    // closed afterwards.
    void importInWindow(WindowFixture &fixture, const QString &fileName);
    static Settings storedSettings(WindowFixture &fixture);
    static int invoiceId(WindowFixture &fixture, int number);

    std::unique_ptr<ModalAnswerer> m_answerer;
};

void TestConcurrentSettings::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
    QLoggingCategory::setFilterRules(QStringLiteral("norvela.*.debug=false"));
}

void TestConcurrentSettings::init()
{
    m_answerer = std::make_unique<ModalAnswerer>(QMessageBox::Ok);
}

void TestConcurrentSettings::cleanup()
{
    m_answerer.reset();
}

bool TestConcurrentSettings::openCompany(WindowFixture &fixture, const QString &backend)
{
    const bool opened = fixture.open(backend, [](Query *query) {
        const int customerId = TestCompany::addCustomer(query, QStringLiteral("Maksaja Oy"));
        if (customerId < 0 || TestCompany::addBankAccount(query, QStringLiteral("OP")) < 0)
            return false;
        return PaymentFiles::addInvoice(query, 1, customerId, QStringLiteral("1009"), 1240) >= 0
               && PaymentFiles::addInvoice(query, 2, customerId, QStringLiteral("1012"), 500) >= 0;
    });
    if (!opened)
        return false;
    fixture.window()->show();
    return QTest::qWaitForWindowActive(fixture.window());
}

QString TestConcurrentSettings::writeFile(WindowFixture &fixture, const QString &name, const QByteArray &content)
{
    return PaymentFiles::writeFile(fixture.company()->folder(), name, content);
}

void TestConcurrentSettings::importInWindow(WindowFixture &fixture, const QString &fileName)
{
    fixture.registry()->appSettings()->setValue(QStringLiteral("incomingReferencePayments/filename"), fileName);
    bool handled = false;
    m_answerer->queueHandler([&handled](QWidget *modal) {
        handled = qobject_cast<IRPDialog *>(modal);
        QPushButton *save = PaymentFiles::saveButton(modal);
        if (!save || !save->isEnabled()) {
            modal->close();
            return;
        }
        // After the answerer's turn: the save asks and tells in boxes of its own.
        QTimer::singleShot(0, save, [save]() { QTest::keyClick(save, Qt::Key_Space); });
    });
    QVERIFY(activate(fixture.window()));
    QTest::keyClick(fixture.window(), Qt::Key_I, Qt::ControlModifier);
    QVERIFY(handled);
}

Settings TestConcurrentSettings::storedSettings(WindowFixture &fixture)
{
    Settings settings;
    const std::unique_ptr<Query> query(fixture.registry()->database()->query());
    if (query->fetchSettings() && query->next())
        query->settings(&settings);
    return settings;
}

int TestConcurrentSettings::invoiceId(WindowFixture &fixture, int number)
{
    for (const int id : StoredInvoices::ids(fixture.registry())) {
        Invoice invoice;
        const std::unique_ptr<Query> query(fixture.registry()->database()->query());
        if (StoredInvoices::fetch(query.get(), id, &invoice) && invoice.number == number)
            return id;
    }
    return -1;
}

void TestConcurrentSettings::paymentBookedOnceAfterOtherSave_data()
{
    addBackendColumn();
    QTest::addColumn<QString>("save"); // what the window stores of the settings record
    for (const char *backend : {"sqlite", "postgresql"}) {
        QTest::addRow("export, %s", backend) << backend << "export";
        QTest::addRow("VAT toggle, %s", backend) << backend << "vat";
    }
}

// A imports a payment while B is open; B then stores the settings record
// (Lasku > Vie, OK, or the "à-hinta" entry), and an overlapping account
// statement imported in B books only its new payment.
void TestConcurrentSettings::paymentBookedOnceAfterOtherSave()
{
    QFETCH(QString, backend);
    QFETCH(QString, save);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    WindowFixture fixture;
    QVERIFY(openCompany(fixture, backend));
    MainWindow *window = fixture.window();
    const int first = invoiceId(fixture, 1);
    const int second = invoiceId(fixture, 2);
    QVERIFY(first >= 0 && second >= 0);

    {
        OtherProgram other(fixture.company());
        QVERIFY(other.open());
        other.registry()->appSettings()->setValue(QStringLiteral("incomingReferencePayments/filename"),
                                                  writeFile(fixture, QStringLiteral("a.csv"), opFile({paymentOf1009})));
        IRPDialog dialog(other.registry());
        QTest::keyClick(PaymentFiles::saveButton(&dialog), Qt::Key_Space);
        QVERIFY(dialog.isAccepted());
    }
    QCOMPARE(m_answerer->texts(), QStringList{QStringLiteral("Tietokantaan lisättiin 1 maksusuoritus.")});
    QCOMPARE(StoredInvoices::balance(fixture.registry(), first), 0);
    const QString key = storedSettings(fixture).property(QLatin1String(importedPaymentsKey)).toString();
    QVERIFY(!key.isEmpty());
    QVERIFY(fixture.registry()->settings()->property(QLatin1String(importedPaymentsKey)).toString().isEmpty());

    m_answerer->clear();
    if (save == QLatin1String("export")) {
        QTemporaryDir folder;
        QSettings *settings = fixture.registry()->appSettings();
        settings->setValue(QStringLiteral("exportInvoicesWindow/pdfDirectory"), folder.path());
        settings->setValue(QStringLiteral("exportInvoicesWindow/pdfOpenDirectory"), false);
        bool exported = false;
        m_answerer->queueHandler([&exported](QWidget *modal) {
            exported = qobject_cast<ExportDialog *>(modal);
            QWidget *focus = QApplication::focusWidget();
            QTest::keyClick(focus && modal->isAncestorOf(focus) ? focus : modal, Qt::Key_Return);
        });
        // Lasku > Vie
        chooseFromMenu(window, Qt::Key_A, {Qt::Key_I});
        QVERIFY(exported);
        QVERIFY(!QDir(folder.path()).entryList(QDir::Files).isEmpty());
        QVERIFY(storedSettings(fixture).properties.contains(QStringLiteral("finvoice/senderId")));
    } else {
        // Ikkuna > à-hinnan syöttö > Veroton
        chooseFromMenu(window, Qt::Key_I, {Qt::Key_H, Qt::Key_T});
        QCOMPARE(storedSettings(fixture).property(QStringLiteral("settings/vatIncluded")).toString(),
                 QStringLiteral("false"));
    }
    QVERIFY2(m_answerer->texts().isEmpty(), qPrintable(m_answerer->texts().join(QLatin1Char('\n'))));
    QCOMPARE(storedSettings(fixture).property(QLatin1String(importedPaymentsKey)).toString(), key);

    // The same payment and another one, downloaded for an overlapping period.
    importInWindow(fixture, writeFile(fixture, QStringLiteral("b.csv"),
                                      opFile({opLine("5,00", "1012", "KAUPPA KY", "20200115/5TOQ/200001"),
                                              paymentOf1009})));
    QCOMPARE(m_answerer->texts(), QStringList{QStringLiteral("Tietokantaan lisättiin 1 maksusuoritus.")});
    QCOMPARE(StoredInvoices::paymentCount(fixture.registry(), first), 1);
    QCOMPARE(StoredInvoices::balance(fixture.registry(), first), 0);
    QCOMPARE(StoredInvoices::paymentCount(fixture.registry(), second), 1);
    QCOMPARE(StoredInvoices::balance(fixture.registry(), second), 0);
}

void TestConcurrentSettings::sellerKeptAfterPaymentImport_data()
{
    addBackendColumn();
    QTest::newRow("sqlite") << "sqlite";
    QTest::newRow("postgresql") << "postgresql";
}

// A stores a new seller name and business ID in its settings dialog while
// B is open; a payment import in B keeps them, and B holds them afterwards.
void TestConcurrentSettings::sellerKeptAfterPaymentImport()
{
    QFETCH(QString, backend);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    WindowFixture fixture;
    QVERIFY(openCompany(fixture, backend));
    const QString oldName = fixture.registry()->settings()->sellerName;

    {
        OtherProgram other(fixture.company());
        QVERIFY(other.open());
        SettingsDialog dialog(other.registry());
        dialog.show();
        QVERIFY(activate(&dialog));
        typeInto(&dialog, Qt::Key_N, QStringLiteral("Uusi Nimi Oy"));
        typeInto(&dialog, Qt::Key_Y, QStringLiteral("1234567-1"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    QCOMPARE(storedSettings(fixture).sellerName, QStringLiteral("Uusi Nimi Oy"));
    QCOMPARE(fixture.registry()->settings()->sellerName, oldName);

    importInWindow(fixture, writeFile(fixture, QStringLiteral("a.csv"), opFile({paymentOf1009})));
    QCOMPARE(m_answerer->texts(), QStringList{QStringLiteral("Tietokantaan lisättiin 1 maksusuoritus.")});
    QCOMPARE(StoredInvoices::balance(fixture.registry(), invoiceId(fixture, 1)), 0);
    const Settings stored = storedSettings(fixture);
    QCOMPARE(stored.sellerName, QStringLiteral("Uusi Nimi Oy"));
    QCOMPARE(stored.sellerBusinessId, QStringLiteral("1234567-1"));
    QVERIFY(!stored.property(QLatin1String(importedPaymentsKey)).toString().isEmpty());
    // What B prints from now on carries them.
    QCOMPARE(fixture.registry()->settings()->sellerName, QStringLiteral("Uusi Nimi Oy"));
    QCOMPARE(fixture.registry()->settings()->sellerBusinessId, QStringLiteral("1234567-1"));
}

void TestConcurrentSettings::settingsDialogsOfTwoPrograms_data()
{
    addBackendColumn();
    // The field each program's user types into, by its label's Alt key,
    // and what; A stores first, then B.
    QTest::addColumn<int>("keyA");
    QTest::addColumn<QString>("textA");
    QTest::addColumn<int>("keyB");
    QTest::addColumn<QString>("textB");
    QTest::addColumn<QString>("name"); // stored in the end
    QTest::addColumn<QString>("webAddress");
    QTest::addColumn<QString>("paymentTerms");
    for (const char *backend : {"sqlite", "postgresql"}) {
        // The web address was never stored: B's dialog shows it empty, and
        // leaves what A stored.
        QTest::addRow("different fields, %s", backend)
            << backend << int(Qt::Key_W) << "www.a.fi" << int(Qt::Key_N) << "Nimi B Oy" << "Nimi B Oy"
            << "www.a.fi" << "14 päivää netto";
        QTest::addRow("different stored fields, %s", backend)
            << backend << int(Qt::Key_E) << "7 pv netto" << int(Qt::Key_N) << "Nimi B Oy" << "Nimi B Oy"
            << "" << "7 pv netto";
        QTest::addRow("same field, %s", backend) << backend << int(Qt::Key_N) << "Nimi A Oy" << int(Qt::Key_N)
                                                 << "Nimi B Oy" << "Nimi B Oy" << "" << "14 päivää netto";
    }
}

// The settings dialogs of two programs, each opened on the record as its
// program read it: each stores what its user changed, and where both
// changed one field the later save's value stays.
void TestConcurrentSettings::settingsDialogsOfTwoPrograms()
{
    QFETCH(QString, backend);
    QFETCH(int, keyA);
    QFETCH(QString, textA);
    QFETCH(int, keyB);
    QFETCH(QString, textB);
    QFETCH(QString, name);
    QFETCH(QString, webAddress);
    QFETCH(QString, paymentTerms);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    WindowFixture fixture;
    QVERIFY(openCompany(fixture, backend));
    MainWindow *window = fixture.window();

    {
        OtherProgram other(fixture.company());
        QVERIFY(other.open());
        SettingsDialog dialog(other.registry());
        dialog.show();
        QVERIFY(activate(&dialog));
        typeInto(&dialog, Qt::Key(keyA), textA);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    // Muokkaa > Perustiedot in the window.
    bool handled = false;
    m_answerer->queueHandler([&](QWidget *modal) {
        handled = qobject_cast<SettingsDialog *>(modal);
        // Once the menu that opened it has gone.
        if (!activate(modal))
            return;
        typeInto(modal, Qt::Key(keyB), textB);
        if (QApplication::focusWidget())
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    chooseFromMenu(window, Qt::Key_U, {Qt::Key_E});
    QVERIFY(handled);
    QVERIFY2(m_answerer->texts().isEmpty(), qPrintable(m_answerer->texts().join(QLatin1Char('\n'))));

    const Settings stored = storedSettings(fixture);
    QCOMPARE(stored.sellerName, name);
    QCOMPARE(stored.property(QStringLiteral("seller/webAddress")).toString(), webAddress);
    QCOMPARE(stored.property(QStringLiteral("settings/paymentTerms")).toString(), paymentTerms);
    const Settings *held = fixture.registry()->settings();
    QCOMPARE(held->sellerName, name);
    QCOMPARE(held->property(QStringLiteral("seller/webAddress")).toString(), webAddress);
    QCOMPARE(held->property(QStringLiteral("settings/paymentTerms")).toString(), paymentTerms);
}

void TestConcurrentSettings::failedSaveNeverTakenAsStored_data()
{
    addBackendColumn();
    QTest::newRow("sqlite") << "sqlite";
    QTest::newRow("postgresql") << "postgresql";
}

// A save of the settings dialog that is rolled back (here because the
// settings file cannot take the e-mail program chosen with the new seller
// name, and the record was written first) leaves nothing of itself: the settings dialog opened later from the customer picker stores
// its customers and nothing of the cancelled record, and the invoice prints
// the seller as stored.
void TestConcurrentSettings::failedSaveNeverTakenAsStored()
{
    QFETCH(QString, backend);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    WindowFixture fixture;
    QVERIFY(openCompany(fixture, backend));
    Registry *registry = fixture.registry();
    MainWindow *window = fixture.window();
    registry->settings()->setProperty(QStringLiteral("invoiceForm/printPreview"), false);
    QString error;
    QVERIFY2(registry->storeSettings(&error), qPrintable(error));
    const QString storedName = storedSettings(fixture).sellerName;
    QVERIFY(!storedName.isEmpty());

    // A folder takes the settings file's place (the tests run as root, for
    // whom permission bits do not count).
    QSettings *appSettings = registry->appSettings();
    appSettings->sync();
    const QFileInfo file(appSettings->fileName());
    QVERIFY(QFile::remove(file.absoluteFilePath()));
    QVERIFY(file.absoluteDir().mkdir(file.fileName()));
    {
        SettingsDialog dialog(registry, window);
        dialog.show();
        QVERIFY(activate(&dialog));
        typeInto(&dialog, Qt::Key_N, QStringLiteral("Peruttu Oy"));
        // The e-mail tab, and its program's path.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);
        typeInto(&dialog, Qt::Key_M, QStringLiteral("/usr/bin/peruttu-posti"));
        m_answerer->queueAnswer(QMessageBox::Ok);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(m_answerer->messages().size(), 1);
        QVERIFY2(m_answerer->texts().first().startsWith(QStringLiteral("Asetusten tallentaminen epäonnistui.")),
                 qPrintable(m_answerer->texts().first()));
        // Peru, and the edit is discarded.
        m_answerer->queueAnswer(QMessageBox::Yes);
        QVERIFY(activate(&dialog));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(m_answerer->texts().last(), QStringLiteral("Hylätäänkö tehdyt muutokset?"));
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }
    QVERIFY(file.absoluteDir().rmdir(file.fileName()));
    QCOMPARE(storedSettings(fixture).sellerName, storedName);

    // The customer picker's settings dialog, with a new customer typed in.
    m_answerer->clear();
    bool handled = false;
    m_answerer->queueHandler([&handled](QWidget *modal) {
        handled = qobject_cast<SettingsDialog *>(modal);
        if (!handled || !activate(modal)) {
            modal->close();
            return;
        }
        // Lisää: the new row's name cell takes the text.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QTest::keyClicks(QApplication::focusWidget(), "Uusi Asiakas Oy");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        auto *buttons = modal->findChild<QDialogButtonBox *>();
        QPushButton *ok = buttons ? buttons->button(QDialogButtonBox::Ok) : nullptr;
        if (!ok) {
            modal->close();
            return;
        }
        ok->setFocus(Qt::TabFocusReason);
        QTest::keyClick(ok, Qt::Key_Space);
    });
    SettingsDialogLauncher::Request request;
    request.registry = registry;
    request.parent = window;
    request.tab = SettingsDialogLauncher::CustomersTab;
    QVERIFY(SettingsDialogLauncher::run(request).accepted);
    QVERIFY(handled);
    QVERIFY2(m_answerer->texts().isEmpty(), qPrintable(m_answerer->texts().join(QLatin1Char('\n'))));
    bool found = false;
    for (int i = 0; i < registry->customerCount(); ++i)
        found = found || registry->customer(i)->name == QLatin1String("Uusi Asiakas Oy");
    QVERIFY(found);

    // Nothing of the cancelled save is the program's, nor stored.
    QCOMPARE(registry->settings()->sellerName, storedName);
    QCOMPARE(registry->storedSettings()->sellerName, storedName);
    QCOMPARE(storedSettings(fixture).sellerName, storedName);
    QTemporaryDir folder;
    FakePrinterCatalogue printers(folder.path(), {QStringLiteral("A")}, QStringLiteral("A"));
    m_answerer->setDefaultAnswer(QMessageBox::Yes);
    QVERIFY(activate(window));
    QTest::keyClick(window, Qt::Key_F9);
    QCOMPARE(printers.jobs().size(), 1);
    const QString text = pdfText(printers.jobs().first().fileName);
    QVERIFY2(text.contains(storedName), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("Peruttu Oy")), qPrintable(text));
}

QTEST_MAIN(TestConcurrentSettings)
#include "tst_concurrentsettings.moc"
