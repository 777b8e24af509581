#include "core/bankaccount.h"
#include "core/invoice.h"
#include "core/invoiceitem.h"
#include "core/payment.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/main/invoiceitemtablemodel.h"
#include "gui/main/mainmodel.h"
#include "gui/main/mainwindow.h"
#include "gui/main/paymenttablemodel.h"
#include "gui/settings/settingsdialog.h"
#include "tests/gui/support/cliprocess.h"
#include "tests/gui/support/modalanswerer.h"
#include "tests/gui/support/storedinvoices.h"
#include "tests/gui/support/testcompany.h"
#include "tests/gui/support/windowfixture.h"
#include "tests/gui/support/writelockholder.h"
#include "tests/support/testenvironment.h"

#include <QAction>
#include <QClipboard>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSemaphore>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <QtTest>

#include <atomic>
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
    void saveWaitsForWriteLock_data();
    void saveWaitsForWriteLock();
    void settingsDialogFollowsStoredInvoice_data();
    void settingsDialogFollowsStoredInvoice();
    void eiKeepsUserEdit_data();
    void eiKeepsUserEdit();
    void eiWorksOutDueDate_data();
    void eiWorksOutDueDate();
    void eiKeepsStoredColumn_data();
    void eiKeepsStoredColumn();

private:
    // Asiakas Oy's invoice 122 of 100,00, due in 14 days, with one row of
    // product 1 "Työ" and a payment of 40,00 to the account "OP" five days
    // ago, opened in the window in edit mode. The company has a second
    // account, "Nordea". The invoice id, -1 when any of it failed.
    static int openInvoiceForEditing(WindowFixture &fixture, const QString &backend);
    // Runs norvela-cli on the fixture's company with one command; its
    // responses, empty when it could not run.
    QByteArray runCli(WindowFixture &fixture, const QString &command);
    static Invoice stored(WindowFixture &fixture, int invoiceId);
    // Each row as "product name:text", in order.
    static QStringList storedRows(WindowFixture &fixture, int invoiceId);
    // Each payment as "days from today, account, cents", by id.
    static QStringList storedPayments(WindowFixture &fixture, int invoiceId);

    // The ids of the invoice that openTwoOfEachForEditing() stores.
    struct TwoOfEach
    {
        int invoiceId = -1;
        int otherCustomerId = -1;
        int nordeaId = -1;
        QList<int> rowIds;
        QList<int> paymentIds;
    };
    // Asiakas Oy's invoice 122 of 10.3.2025, "14 päivää netto", due
    // 24.3.2025, with the notice text "Huomautus", two rows ("Työ" 100,00
    // and "Muu" 50,00) and two payments to the account "OP" (40,00 on 11.3.
    // and 20,00 on 12.3.), opened in the window in edit mode. The company
    // has a second customer, "Toinen Oy", and a second account, "Nordea".
    // An invoice id of -1 when any of it failed.
    static TwoOfEach openTwoOfEachForEditing(WindowFixture &fixture, const QString &backend);
    // The value of the SQL expression on the record of the table, as text,
    // read as another program would.
    static QString storedValue(WindowFixture &fixture, const QString &table, const QString &expression, int id);
    // F6, with the question answered "Ei" by keys: the edits are stored over
    // what another program stored. Unless asked is false, the question must
    // come once.
    void saveKeepingEdits(MainWindow *window, bool asked = true);

    QTemporaryDir m_runtimeDir;
    std::unique_ptr<ModalAnswerer> m_answerer;
};

namespace {

// One row for each backend, in the column "backend".
void addBackendRows()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite") << "sqlite";
    QTest::newRow("postgresql") << "postgresql";
}

const char changedQuestion[] = "Lasku 122 on muuttunut tietokannassa. Haluatko ladata tallennetun laskun? "
                               "Tekemäsi tallentamattomat muutokset menetetään.";

template<typename T>
T *child(QWidget *window, const char *name)
{
    return window->findChild<T *>(QLatin1String(name));
}

QString accountName(const Registry *registry, int bankAccountId)
{
    bool found = false;
    const BankAccount *account = registry->bankAccountById(bankAccountId, found);
    return found && account ? account->shortName : QStringLiteral("-");
}

int accountId(const Registry *registry, const QString &shortName)
{
    for (int index = 0; index < registry->bankAccountCount(); ++index) {
        if (registry->bankAccount(index)->shortName == shortName)
            return registry->bankAccount(index)->id;
    }
    return -1;
}

// Shows the window on the invoice and puts it in edit mode (F6).
bool startEditing(WindowFixture &fixture, int invoiceId)
{
    if (!fixture.showInvoice(invoiceId))
        return false;
    QTest::keyClick(fixture.window(), Qt::Key_F6);
    return fixture.window()->mainModel()->isEditable();
}

// Each payment as "days from the date, account, cents".
QString paymentText(const Registry *registry, const Payment &payment, const QDate &from = QDate::currentDate())
{
    return QStringLiteral("%1 %2 %3")
        .arg(from.daysTo(payment.date))
        .arg(accountName(registry, payment.bankAccountId))
        .arg(payment.amount);
}

// The stored payments of the invoice, by id.
QList<Payment> paymentsById(WindowFixture &fixture, int invoiceId)
{
    const std::unique_ptr<Query> query(fixture.registry()->database()->query());
    QList<Payment> payments;
    if (query->fetchPayments(invoiceId)) {
        while (query->next()) {
            Payment payment;
            query->payment(&payment);
            payments << payment;
        }
    }
    std::sort(payments.begin(), payments.end(), [](const Payment &a, const Payment &b) { return a.id < b.id; });
    return payments;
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
        const int accountId = TestCompany::addBankAccount(query, QStringLiteral("OP"));
        if (customerId < 0 || accountId < 0 || TestCompany::addBankAccount(query, QStringLiteral("Nordea")) < 0
            || !WindowFixture::addProduct(query, QStringLiteral("1"), QStringLiteral("Työ"), 1000000, 0))
            return false;
        invoiceId = TestCompany::addInvoice(query, 122, customerId, date, date.addDays(14), 10000, 6000);
        return invoiceId >= 0
               && TestCompany::addInvoiceItem(query, invoiceId, QStringLiteral("1"), QStringLiteral("Työ"), 10000,
                                              1000000, 0) >= 0
               && TestCompany::addPayment(query, invoiceId, date.addDays(-5), 4000, accountId) >= 0;
    });
    return opened && startEditing(fixture, invoiceId) ? invoiceId : -1;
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
    CliProcess::prepare(&process, folder, m_runtimeDir.path());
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

QStringList TestConcurrentInvoiceEdit::storedRows(WindowFixture &fixture, int invoiceId)
{
    const std::unique_ptr<Query> query(fixture.registry()->database()->query());
    QStringList rows;
    for (const InvoiceItem &item : StoredInvoices::items(query.get(), invoiceId))
        rows << item.productName + QLatin1Char(':') + item.text;
    return rows;
}

QStringList TestConcurrentInvoiceEdit::storedPayments(WindowFixture &fixture, int invoiceId)
{
    QStringList texts;
    for (const Payment &payment : paymentsById(fixture, invoiceId))
        texts << paymentText(fixture.registry(), payment);
    return texts;
}

void TestConcurrentInvoiceEdit::saveMeetsStoredChange_data()
{
    QTest::addColumn<QString>("backend");
    // What the other program stores: "record" (norvela-cli edits the
    // invoice's references), "payment terms" (norvela-cli edits them, and
    // the due date with them), "row" (a second row and the total with it),
    // "row edited" (the row's text), "row removed" (the row and the total),
    // "payment" (a payment of 100,00 and the balance with it), "payment
    // date" or "payment account" (the stored payment's, the balance as it
    // was).
    QTest::addColumn<QString>("change");
    // What the user does first: "Viitteemme" (types GUI in it), "row text"
    // (types GUI as the row's text), "row added" (pastes a row), "row
    // removed" (deletes the row); nothing is no edit.
    QTest::addColumn<QString>("edit");
    QTest::addColumn<bool>("loadStored");
    // The rows stored in the end (product name:text), where they are not
    // simply those of the other program.
    QTest::addColumn<QStringList>("mergedRows");

    const QStringList others;
    const auto add = [&](const QString &backend, const QString &change, const QString &edit, bool loadStored,
                         const QString &name, const QStringList &mergedRows) {
        QTest::newRow(qPrintable(backend + QLatin1Char(' ') + name))
            << backend << change << edit << loadStored << mergedRows;
    };
    for (const QString backend : {"sqlite", "postgresql"}) {
        for (const QString change : {"record", "row", "payment", "payment terms", "payment date", "payment account"}) {
            add(backend, change, "Viitteemme", true, change + ", load the stored invoice", others);
            add(backend, change, "Viitteemme", false, change + ", keep the edit", others);
            add(backend, change, "", false, change + ", no edit", others);
        }
        // Rows merge by id: each side's new rows stay, a row removed by the
        // user goes, one removed by the other program stays removed unless
        // the user edited it, and the user's edit of a row wins.
        add(backend, "row", "row text", false, "row, row text, keep the edit", {"Työ:GUI", "Muu:"});
        add(backend, "row edited", "row text", false, "row edited, row text, keep the edit", {"Työ:GUI"});
        add(backend, "row", "row removed", false, "row, row removed, keep the edit", {"Muu:"});
        add(backend, "row edited", "row added", false, "row edited, row added, keep the edit",
            {"Työ:CLI", "Työ:Lisä"});
        add(backend, "row removed", "Viitteemme", false, "row removed, keep the edit", others);
        add(backend, "row removed", "row text", false, "row removed, row text, keep the edit", {"Työ:GUI"});
        add(backend, "row edited", "row removed", false, "row edited, row removed, keep the edit", {});
        add(backend, "row edited", "", false, "row edited, no edit", others);
    }
}

void TestConcurrentInvoiceEdit::saveMeetsStoredChange()
{
    QFETCH(QString, backend);
    QFETCH(QString, change);
    QFETCH(QString, edit);
    QFETCH(bool, loadStored);
    QFETCH(QStringList, mergedRows);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    WindowFixture fixture;
    const int invoiceId = openInvoiceForEditing(fixture, backend);
    QVERIFY(invoiceId >= 0);
    MainWindow *window = fixture.window();
    MainModel *model = window->mainModel();
    auto *sellerRef = child<QLineEdit>(window, "sellerRefLineEdit");
    auto *buyerRef = child<QLineEdit>(window, "buyerRefLineEdit");
    auto *view = child<QTableView>(window, "invoiceItemTableView");
    InvoiceItemTableModel *items = model->invoiceItemTableModel();
    const QDate today = QDate::currentDate();

    if (edit == QLatin1String("Viitteemme")) {
        sellerRef->setFocus();
        QTest::keyClicks(sellerRef, QStringLiteral("GUI"));
    } else if (!edit.isEmpty()) {
        view->setFocus();
        view->selectionModel()->setCurrentIndex(items->index(0, 0), QItemSelectionModel::ClearAndSelect);
        if (edit == QLatin1String("row text")) {
            // Return goes from the product to the text, with its editor open.
            QTest::keyClick(view, Qt::Key_Return);
            QWidget *editor = QApplication::focusWidget();
            QVERIFY(editor && view->isAncestorOf(editor));
            QTest::keyClicks(editor, QStringLiteral("GUI"));
            QTest::keyClick(editor, Qt::Key_Return);
        } else if (edit == QLatin1String("row added")) {
            // A row copied elsewhere.
            QGuiApplication::clipboard()->setText(QStringLiteral("1\tTyö\tLisä\t1\th\t50,00\t0\t50,00\n"));
            QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
            QCOMPARE(items->rowCount(), 2);
        } else {
            QTest::keyClick(view, Qt::Key_Delete);
            QCOMPARE(items->rowCount(), 0);
        }
    }

    const QString invoice = QString::number(invoiceId);
    QStringList expectedRows{"Työ:"};
    QStringList expectedPayments{"-5 OP 4000"};
    QString expectedTerms;
    int dueDays = 14;
    if (change == QLatin1String("record") || change == QLatin1String("payment terms")) {
        const QString fields = change == QLatin1String("record") ? QStringLiteral("buyerRef=CLIB sellerRef=CLIS")
                                                                  : QStringLiteral("paymentTerms=30");
        const QByteArray response = runCli(fixture, QStringLiteral("--edit-invoice findByNumber=122 ") + fields);
        QVERIFY2(response.contains("\"status\": \"OK\""), response.constData());
        if (change == QLatin1String("payment terms")) {
            expectedTerms = QStringLiteral("30");
            dueDays = 30;
        }
    } else if (change == QLatin1String("row")) {
        QVERIFY(fixture.runStatement(
            QStringLiteral("INSERT INTO invoice_item (id, invoice_id, row_number, product_number, product_name, "
                           "text, quantity, unit_code, amount, vat_rate, vat_excluded, discount) VALUES (900, %1, "
                           "1, '2', 'Muu', '', 10000, 'kpl', 500000, 0, '0', 0)")
                .arg(invoice)));
        QVERIFY(fixture.runStatement(
            QStringLiteral("UPDATE invoice SET total_amount = 15000, balance = 11000 WHERE id = %1").arg(invoice)));
        expectedRows << QStringLiteral("Muu:");
    } else if (change == QLatin1String("row edited")) {
        QVERIFY(fixture.runStatement(
            QStringLiteral("UPDATE invoice_item SET text = 'CLI' WHERE invoice_id = %1").arg(invoice)));
        expectedRows = QStringList{"Työ:CLI"};
    } else if (change == QLatin1String("row removed")) {
        QVERIFY(fixture.runStatement(QStringLiteral("DELETE FROM invoice_item WHERE invoice_id = %1").arg(invoice)));
        QVERIFY(fixture.runStatement(
            QStringLiteral("UPDATE invoice SET total_amount = 0, balance = -4000 WHERE id = %1").arg(invoice)));
        expectedRows.clear();
    } else if (change == QLatin1String("payment")) {
        QVERIFY(fixture.runStatement(
            QStringLiteral("INSERT INTO payment (id, invoice_id, date, bank_account_id, amount) VALUES (900, %1, "
                           "'%2', NULL, 10000)")
                .arg(invoice, today.toString(Qt::ISODate))));
        QVERIFY(fixture.runStatement(
            QStringLiteral("UPDATE invoice SET balance = balance - 10000 WHERE id = %1").arg(invoice)));
        expectedPayments << QStringLiteral("0 - 10000");
    } else if (change == QLatin1String("payment date")) {
        QVERIFY(fixture.runStatement(QStringLiteral("UPDATE payment SET date = '%1' WHERE invoice_id = %2")
                                         .arg(today.addDays(-3).toString(Qt::ISODate), invoice)));
        expectedPayments = QStringList{"-3 OP 4000"};
    } else {
        QVERIFY(fixture.runStatement(QStringLiteral("UPDATE payment SET bank_account_id = %1 WHERE invoice_id = %2")
                                         .arg(accountId(fixture.registry(), QStringLiteral("Nordea")))
                                         .arg(invoice)));
        expectedPayments = QStringList{"-5 Nordea 4000"};
    }

    m_answerer->setAnswerByKeys(true);
    m_answerer->queueAnswer(loadStored ? QMessageBox::Yes : QMessageBox::No);
    QTest::keyClick(window, Qt::Key_F6);
    QVERIFY2(!model->isEditable(), qPrintable(m_answerer->texts().join('\n')));
    if (edit.isEmpty()) {
        QCOMPARE(m_answerer->texts(), QStringList());
    } else {
        QCOMPARE(m_answerer->texts(), QStringList{changedQuestion});
        QCOMPARE(m_answerer->messages().first().icon, QMessageBox::Question);
    }

    // Kept edits go over what the other program stored; everything else of
    // its change stays. The form shows what is stored.
    const bool merged = !edit.isEmpty() && !loadStored;
    QString expectedSellerRef = change == QLatin1String("record") ? QStringLiteral("CLIS") : QString();
    if (merged && edit == QLatin1String("Viitteemme"))
        expectedSellerRef = QStringLiteral("GUI");
    if (merged && edit != QLatin1String("Viitteemme"))
        expectedRows = mergedRows;
    const Invoice stored = TestConcurrentInvoiceEdit::stored(fixture, invoiceId);
    QCOMPARE(stored.id, invoiceId);
    QCOMPARE(stored.sellerRef, expectedSellerRef);
    QCOMPARE(stored.buyerRef, change == QLatin1String("record") ? "CLIB" : "");
    QCOMPARE(stored.paymentTerms, expectedTerms);
    QCOMPARE(stored.dueDate, today.addDays(dueDays));
    QCOMPARE(storedRows(fixture, invoiceId), expectedRows);
    QCOMPARE(storedPayments(fixture, invoiceId), expectedPayments);
    QCOMPARE(sellerRef->text(), stored.sellerRef);
    QCOMPARE(buyerRef->text(), stored.buyerRef);
    QCOMPARE(child<QLineEdit>(window, "paymentTermsLineEdit")->text(), stored.paymentTerms);
    QCOMPARE(child<QDateEdit>(window, "dueDateEdit")->date(), stored.dueDate);

    // The stored total is that of the stored rows, the balance that of the
    // stored payments, and the window shows the same.
    const std::unique_ptr<Query> query(fixture.registry()->database()->query());
    long long total = 0;
    QStringList shownRows;
    for (const InvoiceItem &item : StoredInvoices::items(query.get(), invoiceId))
        total += item.totalAmountVatIncluded();
    for (int row = 0; row < items->rowCount(); ++row) {
        InvoiceItem item;
        items->toInvoiceItem(row, &item);
        shownRows << item.productName + QLatin1Char(':') + item.text;
    }
    QCOMPARE(shownRows, expectedRows);
    QCOMPARE(stored.totalAmount, int(total));
    int paid = 0;
    QStringList shownPayments;
    for (int row = 0; row < model->paymentTableModel()->rowCount(); ++row) {
        const Payment *payment = model->paymentTableModel()->payment(row);
        paid += payment->amount;
        shownPayments << paymentText(fixture.registry(), *payment);
    }
    std::sort(shownPayments.begin(), shownPayments.end());
    std::sort(expectedPayments.begin(), expectedPayments.end());
    QCOMPARE(shownPayments, expectedPayments);
    QCOMPARE(stored.balance, stored.totalAmount - paid);
    QCOMPARE(model->invoice()->totalAmount, stored.totalAmount);
    QCOMPARE(model->invoice()->balance, stored.balance);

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
    QCOMPARE(TestConcurrentInvoiceEdit::stored(fixture, invoiceId).buyerRef, stored.buyerRef + QLatin1Char('X'));
    QCOMPARE(TestConcurrentInvoiceEdit::stored(fixture, invoiceId).sellerRef, stored.sellerRef);
    QCOMPARE(storedRows(fixture, invoiceId), expectedRows);
}

void TestConcurrentInvoiceEdit::saveWaitsForWriteLock_data()
{
    addBackendRows();
}

// Another program holds the write lock when F6 is pressed, and changes the
// payment terms while the save waits for the lock. The save must compare
// what is stored once it has the lock: it asks, and "Ei" keeps both the
// other program's terms and the user's reference.
void TestConcurrentInvoiceEdit::saveWaitsForWriteLock()
{
    QFETCH(QString, backend);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    WindowFixture fixture;
    const int invoiceId = openInvoiceForEditing(fixture, backend);
    QVERIFY(invoiceId >= 0);
    MainWindow *window = fixture.window();
    MainModel *model = window->mainModel();
    auto *sellerRef = child<QLineEdit>(window, "sellerRefLineEdit");
    sellerRef->setFocus();
    QTest::keyClicks(sellerRef, QStringLiteral("GUI"));

    const QDate due = QDate::currentDate().addDays(30);
    const QString update = QStringLiteral("UPDATE invoice SET payment_terms = '30', due_date = '%1' WHERE id = %2")
                               .arg(due.toString(Qt::ISODate))
                               .arg(invoiceId);
    TestCompany *company = fixture.company();
    std::atomic<bool> sawWaiter(false);
    std::atomic<bool> committed(false);
    QThread *other = nullptr;
    std::unique_ptr<WriteLockHolder> holder;
    QSemaphore locked;
    if (company->isPostgreSQL()) {
        // The other program's connection lives in a thread of its own: the
        // save blocks this one on the lock. It commits once the save is
        // seen waiting for the lock.
        other = QThread::create([&]() {
            WriteLockHolder lockHolder(company);
            const bool holds = lockHolder.hold();
            locked.release();
            if (holds) {
                QSqlQuery query(QSqlDatabase::database(lockHolder.connectionName(), false));
                QElapsedTimer waited;
                waited.start();
                while (!sawWaiter && waited.elapsed() < 30000) {
                    if (query.exec(QStringLiteral("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND "
                                                  "NOT granted AND database = (SELECT oid FROM pg_database WHERE "
                                                  "datname = current_database())"))
                        && query.next() && query.value(0).toInt() > 0)
                        sawWaiter = true;
                    else
                        QThread::msleep(20);
                }
            }
            committed = holds && lockHolder.exec(update) && lockHolder.commit();
        });
        other->start();
        locked.acquire();
    } else {
        // SQLite waits for the lock in slices, with the database's wait
        // handler between them: the other program commits at the first.
        holder = std::make_unique<WriteLockHolder>(company);
        QVERIFY(holder->hold());
        fixture.registry()->database()->setWaitHandler([&]() {
            if (sawWaiter)
                return;
            sawWaiter = true;
            committed = holder->exec(update) && holder->commit();
        });
    }

    m_answerer->setAnswerByKeys(true);
    m_answerer->queueAnswer(QMessageBox::No);
    QTest::keyClick(window, Qt::Key_F6);
    if (other) {
        QVERIFY(other->wait(60000));
        delete other;
    } else {
        fixture.registry()->database()->setWaitHandler(nullptr);
        holder.reset();
    }
    QVERIFY(sawWaiter);
    QVERIFY(committed);
    QVERIFY2(!model->isEditable(), qPrintable(m_answerer->texts().join('\n')));
    QCOMPARE(m_answerer->texts(), QStringList{changedQuestion});
    const Invoice stored = TestConcurrentInvoiceEdit::stored(fixture, invoiceId);
    QCOMPARE(stored.paymentTerms, QStringLiteral("30"));
    QCOMPARE(stored.dueDate, due);
    QCOMPARE(stored.sellerRef, QStringLiteral("GUI"));
    QCOMPARE(child<QLineEdit>(window, "paymentTermsLineEdit")->text(), QStringLiteral("30"));
}

void TestConcurrentInvoiceEdit::settingsDialogFollowsStoredInvoice_data()
{
    addBackendRows();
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

namespace {

// The date of the invoice of openTwoOfEachForEditing(), from which the
// tests below count days.
const QDate mergeDate(2025, 3, 10);

QString dayText(int days)
{
    return mergeDate.addDays(days).toString(Qt::ISODate);
}

// Each payment as "days from the invoice date, account, cents", by id.
QStringList paymentsFromInvoiceDate(WindowFixture &fixture, int invoiceId)
{
    QStringList texts;
    for (const Payment &payment : paymentsById(fixture, invoiceId))
        texts << paymentText(fixture.registry(), payment, mergeDate);
    return texts;
}

// The stored total is that of the stored rows, and the balance that of the
// stored payments.
bool storedAmountsAgree(WindowFixture &fixture, int invoiceId)
{
    const std::unique_ptr<Query> query(fixture.registry()->database()->query());
    Invoice invoice;
    if (!StoredInvoices::fetch(query.get(), invoiceId, &invoice))
        return false;
    long long total = 0;
    for (const InvoiceItem &item : StoredInvoices::items(query.get(), invoiceId))
        total += item.totalAmountVatIncluded();
    long long paid = 0;
    if (!query->fetchPayments(invoiceId))
        return false;
    while (query->next()) {
        Payment payment;
        query->payment(&payment);
        paid += payment.amount;
    }
    if (invoice.totalAmount == total && invoice.balance == total - paid)
        return true;
    qWarning("total %d, rows %lld; balance %d, paid %lld", invoice.totalAmount, total, invoice.balance, paid);
    return false;
}

} // namespace

TestConcurrentInvoiceEdit::TwoOfEach TestConcurrentInvoiceEdit::openTwoOfEachForEditing(WindowFixture &fixture,
                                                                                         const QString &backend)
{
    TwoOfEach ids;
    int invoiceId = -1;
    const bool opened = fixture.open(backend, [&](Query *query) {
        const int customerId = TestCompany::addCustomer(query, QStringLiteral("Asiakas Oy"));
        ids.otherCustomerId = TestCompany::addCustomer(query, QStringLiteral("Toinen Oy"));
        const int accountId = TestCompany::addBankAccount(query, QStringLiteral("OP"));
        ids.nordeaId = TestCompany::addBankAccount(query, QStringLiteral("Nordea"));
        if (customerId < 0 || ids.otherCustomerId < 0 || accountId < 0 || ids.nordeaId < 0)
            return false;
        invoiceId = TestCompany::addInvoice(query, 122, customerId, mergeDate, mergeDate.addDays(14), 15000, 9000);
        Invoice invoice;
        if (invoiceId < 0 || !StoredInvoices::fetch(query, invoiceId, &invoice))
            return false;
        invoice.paymentTerms = QStringLiteral("14 päivää netto");
        invoice.interestOnArrears = 800;
        invoice.referenceNumber = QStringLiteral("1229");
        invoice.setProperty(QStringLiteral("t1"), QStringLiteral("Huomautus"));
        if (!query->saveInvoice(&invoice))
            return false;
        const QList<QPair<QString, long long>> rows{{QStringLiteral("Työ"), 1000000}, {QStringLiteral("Muu"), 500000}};
        for (int row = 0; row < rows.size(); ++row) {
            const int id = TestCompany::addInvoiceItem(query, invoiceId, QString::number(row + 1), rows.at(row).first,
                                                       10000, rows.at(row).second, 0, row);
            if (id < 0)
                return false;
            ids.rowIds << id;
        }
        for (const auto &payment : {qMakePair(1, 4000), qMakePair(2, 2000)}) {
            const int id = TestCompany::addPayment(query, invoiceId, mergeDate.addDays(payment.first),
                                                   payment.second, accountId);
            if (id < 0)
                return false;
            ids.paymentIds << id;
        }
        return true;
    });
    if (opened && startEditing(fixture, invoiceId))
        ids.invoiceId = invoiceId;
    return ids;
}

QString TestConcurrentInvoiceEdit::storedValue(WindowFixture &fixture, const QString &table,
                                               const QString &expression, int id)
{
    const QString connectionName = QUuid::createUuid().toString();
    QString value = QStringLiteral("(not read)");
    if (fixture.company()->openConnection(connectionName)) {
        QSqlQuery query(QSqlDatabase::database(connectionName, false));
        if (query.exec(QStringLiteral("SELECT %1 FROM %2 WHERE id = %3").arg(expression, table).arg(id))
            && query.next())
            value = query.value(0).toString();
        else
            qWarning().noquote() << query.lastError().text();
    }
    QSqlDatabase::removeDatabase(connectionName);
    return value;
}

void TestConcurrentInvoiceEdit::saveKeepingEdits(MainWindow *window, bool asked)
{
    m_answerer->clear();
    m_answerer->setAnswerByKeys(true);
    m_answerer->queueAnswer(QMessageBox::No);
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_F6);
    QVERIFY2(!window->mainModel()->isEditable(), qPrintable(m_answerer->texts().join('\n')));
    QCOMPARE(m_answerer->texts(), asked ? QStringList{changedQuestion} : QStringList());
}

void TestConcurrentInvoiceEdit::eiKeepsUserEdit_data()
{
    QTest::addColumn<QString>("backend");
    // What the user does: types GUI in "Viitteenne" or "Toimitustapa",
    // removes the notice text in the reference number dialog, moves the
    // first row down, adds a payment of 10,00, or makes the first payment
    // 30,00.
    QTest::addColumn<QString>("edit");
    // What another program stores meanwhile: "record" (Viitteemme) or
    // "payment" (one of 10,00 on 13.3., without an account).
    QTest::addColumn<QString>("change");
    for (const QString backend : {"sqlite", "postgresql"}) {
        for (const QString edit : {"Viitteenne", "Toimitustapa", "notice text removed", "row moved",
                                   "payment added", "payment edited"}) {
            for (const QString change : {"record", "payment"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2, %3").arg(edit, change, backend)))
                    << backend << edit << change;
        }
    }
}

// "Ei" to the question keeps each edit of the user over what another program
// stored meanwhile, and that program's change with it.
void TestConcurrentInvoiceEdit::eiKeepsUserEdit()
{
    QFETCH(QString, backend);
    QFETCH(QString, edit);
    QFETCH(QString, change);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    WindowFixture fixture;
    const TwoOfEach ids = openTwoOfEachForEditing(fixture, backend);
    QVERIFY(ids.invoiceId >= 0);
    MainWindow *window = fixture.window();
    PaymentTableModel *payments = window->mainModel()->paymentTableModel();
    auto *paymentView = child<QTableView>(window, "paymentTableView");
    QStringList expectedPayments{"1 OP 4000", "2 OP 2000"};
    QStringList expectedRows{"Työ:", "Muu:"};

    if (edit == QLatin1String("Viitteenne") || edit == QLatin1String("Toimitustapa")) {
        auto *field = child<QLineEdit>(window, edit == QLatin1String("Viitteenne") ? "buyerRefLineEdit"
                                                                                 : "deliveryLineEdit");
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("GUI"));
    } else if (edit == QLatin1String("notice text removed")) {
        bool accepted = false;
        m_answerer->queueHandler([&](QWidget *modal) {
            auto *text = modal->findChild<QPlainTextEdit *>(QStringLiteral("noticeText1TextEdit"));
            QVERIFY(text);
            QCOMPARE(text->toPlainText(), QStringLiteral("Huomautus"));
            text->setFocus();
            QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(text, Qt::Key_Delete);
            QCOMPARE(text->toPlainText(), QString());
            auto *buttons = modal->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
            QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
            accepted = true;
        });
        QTest::keyClick(window, Qt::Key_L, Qt::ControlModifier);
        QVERIFY(accepted);
        QVERIFY(!window->mainModel()->invoice()->properties.contains(QStringLiteral("t1")));
    } else if (edit == QLatin1String("row moved")) {
        auto *view = child<QTableView>(window, "invoiceItemTableView");
        view->setFocus();
        view->selectionModel()->setCurrentIndex(window->mainModel()->invoiceItemTableModel()->index(0, 0),
                                                QItemSelectionModel::ClearAndSelect);
        QTest::keyClick(view, Qt::Key_Down, Qt::ControlModifier);
        expectedRows = QStringList{"Muu:", "Työ:"};
    } else if (edit == QLatin1String("payment added")) {
        auto *add = child<QPushButton>(window, "addPaymentPushButton");
        add->setFocus();
        QTest::keyClick(add, Qt::Key_Space);
        QCOMPARE(payments->rowCount(), 3);
        // The new payment's amount is the current cell.
        QCOMPARE(paymentView->currentIndex(), payments->index(2, 2));
        QTest::keyClick(paymentView, Qt::Key_F2);
        QWidget *editor = QApplication::focusWidget();
        QVERIFY(editor && paymentView->isAncestorOf(editor));
        QTest::keyClicks(editor, QStringLiteral("10"));
        QTest::keyClick(editor, Qt::Key_Return);
        // The view takes the amount once the event loop runs.
        QTRY_COMPARE(payments->payment(2)->amount, 1000);
        // Due on the invoice's due date, to no account.
        expectedPayments << QStringLiteral("14 - 1000");
    } else {
        paymentView->setFocus();
        paymentView->setCurrentIndex(payments->index(0, 2));
        QTest::keyClick(paymentView, Qt::Key_F2);
        QWidget *editor = QApplication::focusWidget();
        QVERIFY(editor && paymentView->isAncestorOf(editor));
        QTest::keyClicks(editor, QStringLiteral("30"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(payments->payment(0)->amount, 3000);
        expectedPayments[0] = QStringLiteral("1 OP 3000");
    }

    const QString invoice = QString::number(ids.invoiceId);
    if (change == QLatin1String("record")) {
        QVERIFY(fixture.runStatement(QStringLiteral("UPDATE invoice SET seller_ref = 'CLIS' WHERE id = %1").arg(invoice)));
    } else {
        QVERIFY(fixture.runStatement(
            QStringLiteral("INSERT INTO payment (id, invoice_id, date, bank_account_id, amount) VALUES (900, %1, "
                           "'%2', NULL, 1000)")
                .arg(invoice, dayText(3))));
        QVERIFY(fixture.runStatement(
            QStringLiteral("UPDATE invoice SET balance = balance - 1000 WHERE id = %1").arg(invoice)));
        expectedPayments << QStringLiteral("3 - 1000");
    }
    saveKeepingEdits(window);
    if (QTest::currentTestFailed())
        return;

    const Invoice stored = TestConcurrentInvoiceEdit::stored(fixture, ids.invoiceId);
    QCOMPARE(stored.buyerRef, edit == QLatin1String("Viitteenne") ? QStringLiteral("GUI") : QString());
    QCOMPARE(stored.delivery, edit == QLatin1String("Toimitustapa") ? QStringLiteral("GUI") : QString());
    QCOMPARE(stored.properties.value(QStringLiteral("t1")).toString(),
             edit == QLatin1String("notice text removed") ? QString() : QStringLiteral("Huomautus"));
    QCOMPARE(stored.properties.contains(QStringLiteral("t1")), edit != QLatin1String("notice text removed"));
    QCOMPARE(stored.sellerRef, change == QLatin1String("record") ? QStringLiteral("CLIS") : QString());
    QStringList storedPayments = paymentsFromInvoiceDate(fixture, ids.invoiceId);
    std::sort(storedPayments.begin(), storedPayments.end());
    std::sort(expectedPayments.begin(), expectedPayments.end());
    QCOMPARE(storedPayments, expectedPayments);
    QCOMPARE(storedRows(fixture, ids.invoiceId), expectedRows);
    QVERIFY(storedAmountsAgree(fixture, ids.invoiceId));
    // The form shows what is stored.
    QCOMPARE(child<QLineEdit>(window, "buyerRefLineEdit")->text(), stored.buyerRef);
    QCOMPARE(child<QLineEdit>(window, "sellerRefLineEdit")->text(), stored.sellerRef);
    QCOMPARE(payments->rowCount(), expectedPayments.size());
}

void TestConcurrentInvoiceEdit::eiWorksOutDueDate_data()
{
    QTest::addColumn<QString>("backend");
    // What the user does: "date" (Up in the date's day), "terms" (types
    // "30 pv netto" over them), "due date" (Up in the due date's day) or
    // "Viitteemme" (types GUI in it).
    QTest::addColumn<QString>("edit");
    // What another program stores meanwhile: "date" (13.3. and the due date
    // it gives), "terms" ("30 päivää netto" and the due date they give),
    // "due date" (alone, 30.3.) or "Viitteemme".
    QTest::addColumn<QString>("change");
    // What is stored in the end, the dates in days from 10.3.2025.
    QTest::addColumn<int>("date");
    QTest::addColumn<QString>("terms");
    QTest::addColumn<int>("dueDate");

    const QString fourteen = QStringLiteral("14 päivää netto");
    const QString users = QStringLiteral("30 pv netto");
    const QString others = QStringLiteral("30 päivää netto");
    for (const QString backend : {"sqlite", "postgresql"}) {
        const auto add = [&](const QString &name, const QString &edit, const QString &change, int date,
                             const QString &terms, int dueDate) {
            QTest::newRow(qPrintable(name + QStringLiteral(", ") + backend))
                << backend << edit << change << date << terms << dueDate;
        };
        // The date of one side and the terms of the other: the due date is
        // worked out from both.
        add("user's date, other's terms", "date", "terms", 1, others, 31);
        add("user's terms, other's date", "terms", "date", 3, users, 33);
        // Date and terms of one side: that side's due date.
        add("user's date", "date", "Viitteemme", 1, fourteen, 15);
        add("user's terms", "terms", "Viitteemme", 0, users, 14);
        add("other's date", "Viitteemme", "date", 3, fourteen, 17);
        add("other's terms", "Viitteemme", "terms", 0, others, 30);
        // A due date changed alone stays, whoever changed it.
        add("user's due date", "due date", "Viitteemme", 0, fourteen, 15);
        add("other's due date", "Viitteemme", "due date", 0, fourteen, 20);
    }
}

// "Ei" to the question: the due date goes with the date and payment terms
// stored, and one that either side set alone stays.
void TestConcurrentInvoiceEdit::eiWorksOutDueDate()
{
    QFETCH(QString, backend);
    QFETCH(QString, edit);
    QFETCH(QString, change);
    QFETCH(int, date);
    QFETCH(QString, terms);
    QFETCH(int, dueDate);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    WindowFixture fixture;
    const TwoOfEach ids = openTwoOfEachForEditing(fixture, backend);
    QVERIFY(ids.invoiceId >= 0);
    MainWindow *window = fixture.window();
    auto *dateEdit = child<QDateEdit>(window, "dateEdit");
    auto *dueDateEdit = child<QDateEdit>(window, "dueDateEdit");
    auto *termsEdit = child<QLineEdit>(window, "paymentTermsLineEdit");
    auto *sellerRef = child<QLineEdit>(window, "sellerRefLineEdit");

    if (edit == QLatin1String("date") || edit == QLatin1String("due date")) {
        // The focus comes to the day.
        QDateEdit *field = edit == QLatin1String("date") ? dateEdit : dueDateEdit;
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Up);
        QCOMPARE(field->date(), mergeDate.addDays(edit == QLatin1String("date") ? 1 : 15));
        // A new date gives a new due date at once.
        QCOMPARE(dueDateEdit->date(), mergeDate.addDays(15));
    } else if (edit == QLatin1String("terms")) {
        termsEdit->setFocus();
        QTest::keyClick(termsEdit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(termsEdit, QStringLiteral("30 pv netto"));
    } else {
        sellerRef->setFocus();
        QTest::keyClicks(sellerRef, QStringLiteral("GUI"));
    }

    QString fields;
    if (change == QLatin1String("date"))
        fields = QStringLiteral("date = '%1', due_date = '%2'").arg(dayText(3), dayText(17));
    else if (change == QLatin1String("terms"))
        fields = QStringLiteral("payment_terms = '30 päivää netto', due_date = '%1'").arg(dayText(30));
    else if (change == QLatin1String("due date"))
        fields = QStringLiteral("due_date = '%1'").arg(dayText(20));
    else
        fields = QStringLiteral("seller_ref = 'CLIS'");
    QVERIFY(fixture.runStatement(QStringLiteral("UPDATE invoice SET %1 WHERE id = %2").arg(fields).arg(ids.invoiceId)));
    saveKeepingEdits(window);
    if (QTest::currentTestFailed())
        return;

    const Invoice stored = TestConcurrentInvoiceEdit::stored(fixture, ids.invoiceId);
    QCOMPARE(stored.date, mergeDate.addDays(date));
    QCOMPARE(stored.paymentTerms, terms);
    QCOMPARE(stored.dueDate, mergeDate.addDays(dueDate));
    QCOMPARE(stored.sellerRef, edit == QLatin1String("Viitteemme") ? QStringLiteral("GUI")
                               : change == QLatin1String("Viitteemme") ? QStringLiteral("CLIS")
                                                                       : QString());
    QCOMPARE(dateEdit->date(), stored.date);
    QCOMPARE(termsEdit->text(), stored.paymentTerms);
    QCOMPARE(dueDateEdit->date(), stored.dueDate);
}

void TestConcurrentInvoiceEdit::eiKeepsStoredColumn_data()
{
    QTest::addColumn<QString>("backend");
    // What another program stores: the table ("invoice", "invoice_item" for
    // the first row, "payment" for the first payment) and the column's
    // assignment. CUSTOMER stands for the id of "Toinen Oy", NORDEA for that
    // of the account "Nordea".
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("assignment");
    // An SQL expression on the record and its value once the user's edit is
    // stored.
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("value");

    // Every column that a program stores (the total and the balance follow
    // from the rows and payments, which the rows of their columns check).
    struct Column
    {
        const char *table;
        const char *column;
        QString value; // as SQL
        QString stored; // as read back
    };
    const QList<Column> columns{
        {"invoice", "customer_id", "CUSTOMER", "CUSTOMER"},
        {"invoice", "type", "3", "3"},
        {"invoice", "number", "123", "123"},
        {"invoice", "date", QLatin1Char('\'') + dayText(3) + QLatin1Char('\''), dayText(3)},
        {"invoice", "payment_terms", "'30 päivää netto'", "30 päivää netto"},
        {"invoice", "delivery", "'Nouto'", "Nouto"},
        {"invoice", "delivery_date", QLatin1Char('\'') + dayText(2) + QLatin1Char('\''), dayText(2)},
        {"invoice", "buyer_ref", "'CLIB'", "CLIB"},
        {"invoice", "seller_ref", "'CLIS'", "CLIS"},
        {"invoice", "interest_on_arrears", "950", "950"},
        {"invoice", "due_date", QLatin1Char('\'') + dayText(21) + QLatin1Char('\''), dayText(21)},
        {"invoice", "reference_number", "'1232'", "1232"},
        {"invoice", "tags", "5", "5"},
        {"invoice", "properties", "'t1=Huomautus\nt2=CLI\n'", "t1=Huomautus\nt2=CLI\n"},
        {"invoice_item", "product_number", "'7'", "7"},
        {"invoice_item", "product_name", "'Suunnittelu'", "Suunnittelu"},
        {"invoice_item", "quantity", "20000", "20000"},
        {"invoice_item", "unit_code", "'kpl'", "kpl"},
        {"invoice_item", "amount", "1200000", "1200000"},
        {"invoice_item", "vat_rate", "2550", "2550"},
        {"invoice_item", "vat_excluded", "'1'", "1"},
        {"invoice_item", "discount", "1000", "1000"},
        {"invoice_item", "text", "'CLI'", "CLI"},
        // The first row moved after the second.
        {"invoice_item", "row_number", "2", "1"},
        {"payment", "date", QLatin1Char('\'') + dayText(3) + QLatin1Char('\''), dayText(3)},
        {"payment", "bank_account_id", "NORDEA", "NORDEA"},
        {"payment", "amount", "5000", "5000"},
    };
    for (const QString backend : {"sqlite", "postgresql"}) {
        for (const Column &column : columns) {
            QString expression = QLatin1String(column.column);
            if (expression == QLatin1String("vat_excluded")) {
                expression = QStringLiteral("CASE WHEN vat_excluded THEN 1 ELSE 0 END");
            } else if (expression == QLatin1String("row_number")) {
                // The row's place among the invoice's rows.
                expression = QStringLiteral("(SELECT count(*) FROM invoice_item other WHERE other.invoice_id = "
                                            "invoice_item.invoice_id AND other.row_number < invoice_item.row_number)");
            }
            QTest::newRow(qPrintable(QStringLiteral("%1.%2, %3").arg(column.table, column.column, backend)))
                << backend << column.table << QStringLiteral("%1 = %2").arg(column.column, column.value)
                << expression << column.stored;
        }
    }
}

// Another program changes one column of the invoice, its first row or its
// first payment while the user edits something else of the same record or
// list: the save asks, and "Ei" keeps the other program's change beside the
// user's edit.
void TestConcurrentInvoiceEdit::eiKeepsStoredColumn()
{
    QFETCH(QString, backend);
    QFETCH(QString, table);
    QFETCH(QString, assignment);
    QFETCH(QString, expression);
    QFETCH(QString, value);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    WindowFixture fixture;
    const TwoOfEach ids = openTwoOfEachForEditing(fixture, backend);
    QVERIFY(ids.invoiceId >= 0);
    MainWindow *window = fixture.window();
    MainModel *model = window->mainModel();
    const QString customer = QString::number(ids.otherCustomerId);
    const QString nordea = QString::number(ids.nordeaId);
    assignment.replace(QStringLiteral("CUSTOMER"), customer).replace(QStringLiteral("NORDEA"), nordea);
    value.replace(QStringLiteral("CUSTOMER"), customer).replace(QStringLiteral("NORDEA"), nordea);

    // The user's edit in the same table, so that the window writes the
    // records of that table: Viitteemme (Viitteenne where the other program
    // changes Viitteemme), the second row's text, the second payment's
    // amount.
    int id = ids.invoiceId;
    if (table == QLatin1String("invoice")) {
        const bool sellerRef = assignment.startsWith(QLatin1String("seller_ref"));
        auto *field = child<QLineEdit>(window, sellerRef ? "buyerRefLineEdit" : "sellerRefLineEdit");
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("GUI"));
    } else if (table == QLatin1String("invoice_item")) {
        id = ids.rowIds.at(0);
        auto *view = child<QTableView>(window, "invoiceItemTableView");
        view->setFocus();
        view->selectionModel()->setCurrentIndex(model->invoiceItemTableModel()->index(1, 0),
                                                QItemSelectionModel::ClearAndSelect);
        // Return goes from the product to the text, with its editor open.
        QTest::keyClick(view, Qt::Key_Return);
        QWidget *editor = QApplication::focusWidget();
        QVERIFY(editor && view->isAncestorOf(editor));
        QTest::keyClicks(editor, QStringLiteral("GUI"));
        QTest::keyClick(editor, Qt::Key_Return);
    } else {
        id = ids.paymentIds.at(0);
        auto *view = child<QTableView>(window, "paymentTableView");
        view->setFocus();
        view->setCurrentIndex(model->paymentTableModel()->index(1, 2));
        QTest::keyClick(view, Qt::Key_F2);
        QWidget *editor = QApplication::focusWidget();
        QVERIFY(editor && view->isAncestorOf(editor));
        QTest::keyClicks(editor, QStringLiteral("25"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(model->paymentTableModel()->payment(1)->amount, 2500);
    }
    QVERIFY(storedValue(fixture, table, expression, id) != value);
    QVERIFY(fixture.runStatement(QStringLiteral("UPDATE %1 SET %2 WHERE id = %3").arg(table, assignment).arg(id)));
    QCOMPARE(storedValue(fixture, table, expression, id), value);

    // The program neither reads nor writes the tags: their change is no
    // change of what the window shows or stores.
    saveKeepingEdits(window, !assignment.startsWith(QLatin1String("tags")));
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(storedValue(fixture, table, expression, id), value);
    // The user's edit is stored too.
    if (table == QLatin1String("invoice")) {
        const Invoice stored = TestConcurrentInvoiceEdit::stored(fixture, ids.invoiceId);
        QCOMPARE(assignment.startsWith(QLatin1String("seller_ref")) ? stored.buyerRef : stored.sellerRef,
                 QStringLiteral("GUI"));
    } else if (table == QLatin1String("invoice_item")) {
        QCOMPARE(storedValue(fixture, table, QStringLiteral("text"), ids.rowIds.at(1)), QStringLiteral("GUI"));
    } else {
        QCOMPARE(storedValue(fixture, table, QStringLiteral("amount"), ids.paymentIds.at(1)), QStringLiteral("2500"));
    }
    QVERIFY(storedAmountsAgree(fixture, ids.invoiceId));
}

QTEST_MAIN(TestConcurrentInvoiceEdit)
#include "tst_concurrentinvoiceedit.moc"
