/*
 * Drives the main window's send and export actions through their QAction objects in Qt Test, once
 * for each database backend the data functions list. WindowFixture opens a company that seed()
 * fills with one customer and that customer's invoice number 5. RecordingProgram places a program
 * in the temporary directory, and that program is set as the mail program. recordedArguments then
 * reads back what the program was started with from m_output. A ModalAnswerer made anew for each
 * test function answers message boxes with No, runs the handlers queued for dialogs and keeps the
 * message texts, which must stay empty wherever nothing should be asked.
 */
#include "core/customer.h"
#include "core/invoice.h"
#include "core/invoicecriteria.h"
#include "core/settings.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/main/mainmodel.h"
#include "gui/main/mainwindow.h"
#include "gui/workflow/exportdialog.h"
#include "tests/gui/support/modalanswerer.h"
#include "tests/gui/support/recordingprogram.h"
#include "tests/gui/support/testcompany.h"
#include "tests/gui/support/windowfixture.h"
#include "tests/support/testenvironment.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The main window's e-mail (Ctrl+M) and export (Ctrl+E) commands: what they
// hand over and what they store afterwards.
class TestMainWindowExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void sendInvoice_data();
    void sendInvoice();
    void exportDialog_data();
    void exportDialog();

private:
    static bool seed(Query *query);
    QStringList recordedArguments(int timeout);

    // Lives across all test functions: it holds the cache folder, the mail program and its output
    // file, all made once in initTestCase.
    QTemporaryDir m_dir;
    QString m_program;
    QString m_output;
    std::unique_ptr<ModalAnswerer> m_answerer;
};

void TestMainWindowExport::initTestCase()
{
    // Set before any window is built, so the widgets made later take Finnish number and date
    // formats.
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
    // Turns off debug output of the application's logging categories under this prefix, so the
    // test log stays short.
    QLoggingCategory::setFilterRules(QStringLiteral("norvela.*.debug=false"));
    QVERIFY(m_dir.isValid());
    // The application's cache then lies inside m_dir, where sendInvoice expects to find the e-mail
    // attachment.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("cache"))));
    m_output = m_dir.filePath(QStringLiteral("arguments"));
    m_program = m_dir.filePath(QStringLiteral("mailprogram"));
    QVERIFY(RecordingProgram::create(m_program, m_output));
}

void TestMainWindowExport::init()
{
    // A leftover output file from an earlier row would let recordedArguments report arguments that
    // this row never produced.
    QFile::remove(m_output);
    // Replaced for each test function and dropped in cleanup, so handlers and answers queued in
    // one row cannot reach the next.
    m_answerer = std::make_unique<ModalAnswerer>(QMessageBox::No);
}

void TestMainWindowExport::cleanup()
{
    m_answerer.reset();
}

// Seeds the company for WindowFixture::open: customer number 1 with an e-mail address, and invoice
// number 5 of that customer with total and balance 12400. Returns false at the first failed save,
// which makes open fail.
bool TestMainWindowExport::seed(Query *query)
{
    Customer customer;
    customer.clear();
    customer.number = 1;
    customer.name = QStringLiteral("Asiakas Oy");
    for (QString *text : {&customer.streetName, &customer.postCode, &customer.townName, &customer.country,
                          &customer.contact, &customer.vatNumber, &customer.referenceNumber, &customer.phoneNumber,
                          &customer.paymentTerms})
        *text = QStringLiteral("");
    customer.emailAddress = QStringLiteral("asiakas@example.com");
    if (!query->saveCustomer(&customer))
        return false;
    // The invoice number 5 is what turns the $i.pdf attachment name into 5.pdf; a result of 0 or
    // below counts as failure.
    return TestCompany::addInvoice(query, 5, customer.id, QDate(2026, 5, 4), QDate(2026, 5, 18), 12400, 12400) > 0;
}

QStringList TestMainWindowExport::recordedArguments(int timeout)
{
    return RecordingProgram::arguments(m_output, timeout);
}

void TestMainWindowExport::sendInvoice_data()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}

void TestMainWindowExport::sendInvoice()
{
    QFETCH(QString, backend);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    WindowFixture fixture;
    QVERIFY(fixture.open(backend, seed));
    // The mail program is chosen in the application settings, while the attachment name pattern is
    // a company setting held by the registry's Settings.
    QSettings *settings = fixture.registry()->appSettings();
    settings->setValue(QStringLiteral("email/app"), QStringLiteral("Oma"));
    settings->setValue(QStringLiteral("email/appPath"), m_program);
    // Each placeholder gives one argument: the customer's address, then the attachment's path, as
    // the comparison below expects.
    settings->setValue(QStringLiteral("email/appArgs"), QStringLiteral("{{ customer/emailAddress }} {{ attachmentPath }}"));
    fixture.registry()->settings()->setProperty(QStringLiteral("email/attachmentName"), QStringLiteral("$i.pdf"));
    MainWindow *window = fixture.window();
    QAction *send = window->findChild<QAction *>(QStringLiteral("actionSend"));
    // Shown once a mail program is chosen, as after the settings dialog.
    window->updateWidgetsEnabled();
    QVERIFY(send->isVisible());
    QVERIFY(send->isEnabled());
    send->trigger();
    QVERIFY2(m_answerer->texts().isEmpty(), qPrintable(m_answerer->texts().join('\n')));
    // The attachment lands in the cache set up in initTestCase, named 5.pdf from invoice number 5.
    const QString pdf = m_dir.filePath(QStringLiteral("cache/norvela/email/5.pdf"));
    // The program runs apart from the test, so the wait for its output is long.
    QCOMPARE(recordedArguments(30000), (QStringList{QStringLiteral("asiakas@example.com"), pdf}));
    QVERIFY(QFile::exists(pdf));

    // A new invoice that the save did not store sends nothing.
    QFile::remove(m_output);
    window->findChild<QAction *>(QStringLiteral("actionNewInvoice"))->trigger();
    QVERIFY(window->mainModel()->invoice()->id < 0);
    send->trigger();
    // Only a short wait: the program must not start at all, so the output file removed above stays
    // absent.
    QCOMPARE(recordedArguments(300), QStringList{QStringLiteral("(not started)")});
}

void TestMainWindowExport::exportDialog_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<bool>("accept");
    QTest::newRow("accepted, sqlite") << QStringLiteral("sqlite") << true;
    QTest::newRow("accepted, postgresql") << QStringLiteral("postgresql") << true;
    QTest::newRow("cancelled, sqlite") << QStringLiteral("sqlite") << false;
}

// The dialog gets the list's last criteria and the current invoice; only an
// accepted export stores the settings record.
void TestMainWindowExport::exportDialog()
{
    QFETCH(QString, backend);
    QFETCH(bool, accept);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    WindowFixture fixture;
    QVERIFY(fixture.open(backend, seed));
    MainWindow *window = fixture.window();
    QTemporaryDir folder;
    // The last list search's criteria; the handler checks that the dialog receives this value.
    window->mainModel()->lastCriteria()->numberFrom = 5;
    int handled = 0;
    // Queued before the action is triggered, because the export dialog is modal and the handler
    // must run while it is open; handled proves that it ran exactly once.
    m_answerer->queueHandler([&](QWidget *modal) {
        auto *dialog = qobject_cast<ExportDialog *>(modal);
        QVERIFY(dialog);
        ++handled;
        // Compared by pointer: the sample is the very invoice object the model shows.
        QCOMPARE(dialog->sampleInvoice(), window->mainModel()->invoice());
        QCOMPARE(dialog->criteria()->numberFrom, 5);
        // Output goes to a temporary folder of its own, so the file count below sees only this
        // export.
        dialog->findChild<QLineEdit *>(QStringLiteral("pdfDirectoryLineEdit"))->setText(folder.path());
        dialog->findChild<QLineEdit *>(QStringLiteral("senderIdLineEdit"))->setText(QStringLiteral("003711111111"));
        if (accept) {
            dialog->findChild<QCheckBox *>(QStringLiteral("openPdfDirCheckBox"))->setChecked(false);
            dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->click();
        } else {
            dialog->reject();
        }
    });
    QAction *command = window->findChild<QAction *>(QStringLiteral("actionExport"));
    QVERIFY(command->isEnabled());
    command->trigger();
    QCOMPARE(handled, 1);
    QVERIFY2(m_answerer->texts().isEmpty(), qPrintable(m_answerer->texts().join('\n')));

    Settings stored;
    std::unique_ptr<Query> query(fixture.registry()->database()->query());
    // Reads the settings record straight from the database, not from the window's copy.
    QVERIFY(query->fetchSettings() && query->next());
    query->settings(&stored);
    QCOMPARE(stored.property(QStringLiteral("finvoice/senderId")).toString(),
             accept ? QStringLiteral("003711111111") : QString());
    // An accepted export writes one file, for the one invoice; a cancel writes none.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files).size(), accept ? 1 : 0);
}

QTEST_MAIN(TestMainWindowExport)
#include "tst_mainwindowexport.moc"
