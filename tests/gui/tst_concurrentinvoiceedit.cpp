#include "core/invoice.h"
#include "core/invoiceitem.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/main/invoiceitemtablemodel.h"
#include "gui/main/mainmodel.h"
#include "gui/main/mainwindow.h"
#include "gui/main/paymenttablemodel.h"
#include "gui/settings/settingsdialog.h"
#include "tests/gui/support/modalanswerer.h"
#include "tests/gui/support/storedinvoices.h"
#include "tests/gui/support/testcompany.h"
#include "tests/gui/support/windowfixture.h"
#include "tests/support/testenvironment.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The invoice in the window while other programs store into it: a save of
// the window never writes over what another program stored since the
// window read the invoice, be it the record, a row or a payment. With an
// edit of its own the window asks; without one it shows what is stored.
class TestConcurrentInvoiceEdit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void saveMeetsStoredChange_data();
    void saveMeetsStoredChange();
    void settingsDialogFollowsStoredInvoice_data();
    void settingsDialogFollowsStoredInvoice();

private:
    // Asiakas Oy's invoice 122 of 100,00 with one row, opened in the window
    // in edit mode. The invoice id, -1 when any of it failed.
    static int openInvoiceForEditing(WindowFixture &fixture, const QString &backend);
    // Runs norvela-cli on the fixture's company with one command; its
    // responses, empty when it could not run.
    QByteArray runCli(WindowFixture &fixture, const QString &command);
    static Invoice stored(WindowFixture &fixture, int invoiceId);

    QTemporaryDir m_runtimeDir;
    std::unique_ptr<ModalAnswerer> m_answerer;
};

namespace {

const char changedQuestion[] = "Lasku 122 on muuttunut tietokannassa. Haluatko ladata tallennetun laskun? "
                               "Tekemäsi tallentamattomat muutokset menetetään.";

template<typename T>
T *child(QWidget *window, const char *name)
{
    return window->findChild<T *>(QLatin1String(name));
}

} // namespace

void TestConcurrentInvoiceEdit::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
    QLoggingCategory::setFilterRules(QStringLiteral("norvela.*.debug=false"));
    QVERIFY(m_runtimeDir.isValid());
    QVERIFY(QFile::setPermissions(m_runtimeDir.path(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
}

void TestConcurrentInvoiceEdit::init()
{
    m_answerer = std::make_unique<ModalAnswerer>(QMessageBox::No);
}

void TestConcurrentInvoiceEdit::cleanup()
{
    m_answerer.reset();
}

int TestConcurrentInvoiceEdit::openInvoiceForEditing(WindowFixture &fixture, const QString &backend)
{
    int invoiceId = -1;
    const QDate date = QDate::currentDate();
    const bool opened = fixture.open(backend, [&](Query *query) {
        const int customerId = TestCompany::addCustomer(query, QStringLiteral("Asiakas Oy"));
        invoiceId = TestCompany::addInvoice(query, 122, customerId, date, date.addDays(14), 10000, 10000);
        InvoiceItem item;
        item.invoiceId = invoiceId;
        item.productNumber = QStringLiteral("1");
        item.productName = QStringLiteral("Työ");
        item.text = QStringLiteral("");
        item.unitCode = QStringLiteral("h");
        item.quantity = 10000;
        item.setAmountVatIncluded(1000000);
        item.vatRate = 0;
        return invoiceId >= 0 && query->saveInvoiceItem(&item);
    });
    if (!opened)
        return -1;
    MainWindow *window = fixture.window();
    window->show();
    if (!QTest::qWaitForWindowActive(window) || window->mainModel()->invoice()->id != invoiceId)
        return -1;
    QTest::keyClick(window, Qt::Key_F6);
    return window->mainModel()->isEditable() ? invoiceId : -1;
}

QByteArray TestConcurrentInvoiceEdit::runCli(WindowFixture &fixture, const QString &command)
{
    TestCompany *company = fixture.company();
    QSettings *settings = fixture.registry()->appSettings();
    // norvela-cli takes the type as the company list dialog writes it.
    if (company->isPostgreSQL())
        settings->setValue(QStringLiteral("databases/settings/1/type"), QStringLiteral("postgresql"));
    settings->sync();
    const QString folder = company->folder();
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), folder);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(folder).filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtimeDir.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral(NORVELA_CLI_PATH), {QStringLiteral("-c"), company->settingsFileName()});
    process.write("--database 1\n");
    process.write(command.toUtf8() + '\n');
    process.closeWriteChannel();
    if (!process.waitForFinished(60000))
        return QByteArray();
    return process.readAllStandardOutput();
}

Invoice TestConcurrentInvoiceEdit::stored(WindowFixture &fixture, int invoiceId)
{
    const std::unique_ptr<Query> query(fixture.registry()->database()->query());
    Invoice invoice;
    if (!StoredInvoices::fetch(query.get(), invoiceId, &invoice))
        invoice.id = -1;
    return invoice;
}

void TestConcurrentInvoiceEdit::saveMeetsStoredChange_data()
{
    QTest::addColumn<QString>("backend");
    // What the other program stores: "record" (norvela-cli edits the
    // invoice's references), "row" (a second row and the total with it) or
    // "payment" (a payment of 100,00 and the balance with it).
    QTest::addColumn<QString>("change");
    // What the user types into Viitteemme first; nothing is no edit.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("loadStored");
    for (const QString backend : {"sqlite", "postgresql"}) {
        for (const QString change : {"record", "row", "payment"}) {
            const QString name = backend + QLatin1Char(' ') + change;
            QTest::newRow(qPrintable(name + ", load the stored invoice")) << backend << change << "GUI" << true;
            QTest::newRow(qPrintable(name + ", keep the edit")) << backend << change << "GUI" << false;
            QTest::newRow(qPrintable(name + ", no edit")) << backend << change << "" << false;
        }
    }
}

void TestConcurrentInvoiceEdit::saveMeetsStoredChange()
{
    QFETCH(QString, backend);
    QFETCH(QString, change);
    QFETCH(QString, typed);
    QFETCH(bool, loadStored);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    WindowFixture fixture;
    const int invoiceId = openInvoiceForEditing(fixture, backend);
    QVERIFY(invoiceId >= 0);
    MainWindow *window = fixture.window();
    MainModel *model = window->mainModel();
    auto *sellerRef = child<QLineEdit>(window, "sellerRefLineEdit");
    auto *buyerRef = child<QLineEdit>(window, "buyerRefLineEdit");
    sellerRef->setFocus();
    QTest::keyClicks(sellerRef, typed);

    if (change == QLatin1String("record")) {
        const QByteArray response =
            runCli(fixture, QStringLiteral("--edit-invoice findByNumber=122 buyerRef=CLIB sellerRef=CLIS"));
        QVERIFY2(response.contains("\"status\": \"OK\""), response.constData());
    } else if (change == QLatin1String("row")) {
        QVERIFY(fixture.runStatement(
            QStringLiteral("INSERT INTO invoice_item (id, invoice_id, row_number, product_number, product_name, "
                           "text, quantity, unit_code, amount, vat_rate, vat_excluded, discount) VALUES (900, %1, "
                           "1, '2', 'Muu', '', 10000, 'kpl', 500000, 0, '0', 0)")
                .arg(invoiceId)));
        QVERIFY(fixture.runStatement(
            QStringLiteral("UPDATE invoice SET total_amount = 15000, balance = 15000 WHERE id = %1").arg(invoiceId)));
    } else {
        QVERIFY(fixture.runStatement(
            QStringLiteral("INSERT INTO payment (id, invoice_id, date, bank_account_id, amount) VALUES (900, %1, "
                           "'%2', NULL, 10000)")
                .arg(invoiceId)
                .arg(QDate::currentDate().toString(Qt::ISODate))));
        QVERIFY(fixture.runStatement(
            QStringLiteral("UPDATE invoice SET balance = balance - 10000 WHERE id = %1").arg(invoiceId)));
    }

    m_answerer->queueAnswer(loadStored ? QMessageBox::Yes : QMessageBox::No);
    QTest::keyClick(window, Qt::Key_F6);
    QVERIFY2(!model->isEditable(), qPrintable(m_answerer->texts().join('\n')));
    if (typed.isEmpty()) {
        QCOMPARE(m_answerer->texts(), QStringList());
    } else {
        QCOMPARE(m_answerer->texts(), QStringList{changedQuestion});
        QCOMPARE(m_answerer->messages().first().icon, QMessageBox::Question);
    }

    // The other program's change stays unless the user chose to keep an
    // edit of their own over it; the form shows what is stored.
    const bool othersKept = typed.isEmpty() || loadStored;
    const Invoice invoice = stored(fixture, invoiceId);
    QCOMPARE(invoice.id, invoiceId);
    QCOMPARE(invoice.sellerRef, othersKept ? (change == QLatin1String("record") ? "CLIS" : "") : typed);
    QCOMPARE(invoice.buyerRef, othersKept && change == QLatin1String("record") ? "CLIB" : "");
    QCOMPARE(sellerRef->text(), invoice.sellerRef);
    QCOMPARE(buyerRef->text(), invoice.buyerRef);

    const std::unique_ptr<Query> query(fixture.registry()->database()->query());
    const QList<InvoiceItem> rows = StoredInvoices::items(query.get(), invoiceId);
    const bool rowAdded = othersKept && change == QLatin1String("row");
    // The stored total is always that of the stored rows.
    QCOMPARE(rows.size(), rowAdded ? 2 : 1);
    QCOMPARE(invoice.totalAmount, rowAdded ? 15000 : 10000);
    QCOMPARE(model->invoiceItemTableModel()->rowCount(), rows.size());
    // A payment stored by anyone is never undone.
    const bool paid = change == QLatin1String("payment");
    QCOMPARE(StoredInvoices::paymentCount(fixture.registry(), invoiceId), paid ? 1 : 0);
    QCOMPARE(invoice.balance, invoice.totalAmount - (paid ? 10000 : 0));
    QCOMPARE(model->paymentTableModel()->rowCount(), paid ? 1 : 0);

    // What the window stored or showed is now its starting point: the next
    // edit is saved without a question.
    m_answerer->clear();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_F6);
    QVERIFY(model->isEditable());
    buyerRef->setFocus();
    QTest::keyClicks(buyerRef, QStringLiteral("X"));
    QTest::keyClick(window, Qt::Key_F6);
    QVERIFY2(!model->isEditable(), qPrintable(m_answerer->texts().join('\n')));
    QCOMPARE(m_answerer->texts(), QStringList());
    QCOMPARE(stored(fixture, invoiceId).buyerRef, invoice.buyerRef + QLatin1Char('X'));
    QCOMPARE(stored(fixture, invoiceId).sellerRef, invoice.sellerRef);
}

void TestConcurrentInvoiceEdit::settingsDialogFollowsStoredInvoice_data()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite") << "sqlite";
    QTest::newRow("postgresql") << "postgresql";
}

// While the settings dialog is open, another program stores the invoice
// the window shows. After the dialog the form shows what is stored, and an
// edit then saved keeps the other program's fields.
void TestConcurrentInvoiceEdit::settingsDialogFollowsStoredInvoice()
{
    QFETCH(QString, backend);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    WindowFixture fixture;
    const int invoiceId = openInvoiceForEditing(fixture, backend);
    QVERIFY(invoiceId >= 0);
    MainWindow *window = fixture.window();
    MainModel *model = window->mainModel();

    m_answerer->queueHandler([&](QWidget *modal) {
        auto *dialog = qobject_cast<SettingsDialog *>(modal);
        QVERIFY(dialog);
        const QByteArray response =
            runCli(fixture, QStringLiteral("--edit-invoice findByNumber=122 buyerRef=CLIB sellerRef=CLIS"));
        QVERIFY2(response.contains("\"status\": \"OK\""), response.constData());
        auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        QTimer::singleShot(0, buttons->button(QDialogButtonBox::Ok), &QAbstractButton::click);
    });
    child<QAction>(window, "actionCustomers")->trigger();
    auto *sellerRef = child<QLineEdit>(window, "sellerRefLineEdit");
    auto *buyerRef = child<QLineEdit>(window, "buyerRefLineEdit");
    QCOMPARE(sellerRef->text(), QStringLiteral("CLIS"));
    QCOMPARE(buyerRef->text(), QStringLiteral("CLIB"));
    QVERIFY(model->isEditable());

    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    sellerRef->setFocus();
    QTest::keyClicks(sellerRef, QStringLiteral("GUI"));
    QTest::keyClick(window, Qt::Key_F6);
    QVERIFY2(!model->isEditable(), qPrintable(m_answerer->texts().join('\n')));
    QCOMPARE(m_answerer->texts(), QStringList());
    const Invoice invoice = stored(fixture, invoiceId);
    QCOMPARE(invoice.sellerRef, QStringLiteral("CLISGUI"));
    QCOMPARE(invoice.buyerRef, QStringLiteral("CLIB"));
}

QTEST_MAIN(TestConcurrentInvoiceEdit)
#include "tst_concurrentinvoiceedit.moc"
