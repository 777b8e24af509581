/*
 * Tests the group-invoicing copy dialog against a real company database, most tests on both SQLite
 * and PostgreSQL. Each test builds a Fixture through setUp(): four customers, reference and notice
 * templates, and source invoice 41 of customer A with two rows. It then fills a CopyDialog as
 * load() does, moves customers into the selected table with moveToSelected(), and presses OK.
 * Questions are answered from a per-test ModalAnswerer's queue, or by KeyboardUser key presses
 * when the dialog is really shown. Results are read back through StoredInvoices, the copy/ and
 * groups/ settings, and raw SQL on the registry's own connection.
 */
#include "core/customer.h"
#include "core/invoice.h"
#include "core/invoiceitem.h"
#include "core/settings.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/main/mainmodel.h"
#include "gui/workflow/copydialog.h"
#include "tests/gui/support/keyboarduser.h"
#include "tests/gui/support/modalanswerer.h"
#include "tests/gui/support/storedinvoices.h"
#include "tests/gui/support/testcompany.h"
#include "tests/support/testenvironment.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

#include <memory>

// Group invoicing on a real company database: the copies, their numbers,
// references, terms and rows, the questions, the one transaction of a run,
// the undo of exactly the run's invoices, and the customer groups.
class TestCopyDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    // Supplies one row per backend, "sqlite" and "postgresql". The _data slots of the
    // backend-independent tests forward to it, so those tests run once on each backend.
    void backends_data();
    void copiesToCustomers_data() { backends_data(); }
    void copiesToCustomers();
    void questions_data();
    void questions();
    void failedRunLeavesNoCopy_data() { backends_data(); }
    void failedRunLeavesNoCopy();
    void failureAnsweredByKey_data() { backends_data(); }
    void failureAnsweredByKey();
    void undoRemovesExactlyTheRun_data() { backends_data(); }
    void undoRemovesExactlyTheRun();
    // These three tests and questions() build their fixture on SQLite only, with no backend
    // column.
    void lockedSourceCustomerAndCount();
    void noUndoWithoutTheRunsIds();
    void groupsKeepPointingAtTheirOwnGroup();
    void returnInTablesOnlyMoves_data() { backends_data(); }
    void returnInTablesOnlyMoves();

private:
    // Everything one test needs, owned by unique_ptrs. Members are destroyed in reverse order of
    // declaration, so query goes before model, registry and company. Keep that order if fields are
    // added or moved.
    struct Fixture {
        std::unique_ptr<TestCompany> company;
        std::unique_ptr<Registry> registry;
        std::unique_ptr<MainModel> model;
        // Taken from registry->database()->query() in setUp() and used for every save and fetch of
        // the test.
        std::unique_ptr<Query> query;
        // Filled in the order the customers are saved, so at(0) is always the source invoice's
        // customer and mid(1) is B, C and D.
        QList<int> customerIds; // A (the source's), B, C, D
        // Holds the saved invoice, including the id assigned by saveInvoice(), which the dialog
        // and the row lookups use.
        Invoice source;
    };
    // Four customers, B with its own reference number and payment terms,
    // and a source invoice of A with two rows.
    bool setUp(Fixture &fixture, const QString &backend);
    // The dialog as the main window fills it.
    static void load(CopyDialog &dialog, Fixture &fixture);
    // Moves the customers with the given ids from the available table to the selected table, as a
    // user would.
    static void moveToSelected(CopyDialog &dialog, const QList<int> &customerIds);
    // Opens the named Qt connection the registry's database uses, so raw SQL sees the same data
    // and transaction state as the dialog.
    static QSqlDatabase connection(Fixture &fixture);

    // Recreated by init() for every test, so recorded messages and queued answers never carry over
    // from one test to the next.
    std::unique_ptr<ModalAnswerer> m_answerer;
};

// The company of the test row's backend, set up as setUp() says.
#define OPEN_FIXTURE(fixture)                                                                                          \
    QFETCH(QString, backend);                                                                                          \
    if (backend == QLatin1String("postgresql"))                                                                        \
        REQUIRE_POSTGRESQL();                                                                                          \
    Fixture fixture;                                                                                                   \
    QVERIFY(setUp(fixture, backend))

void TestCopyDialog::initTestCase()
{
    // The expected dialog texts are Finnish, so Finnish is made the default locale before any test
    // builds a dialog.
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
}

void TestCopyDialog::init()
{
    // Constructed with QMessageBox::No. Tests add their own answers with queueAnswer() before the
    // click that raises a question.
    m_answerer = std::make_unique<ModalAnswerer>(QMessageBox::No);
}

void TestCopyDialog::cleanup()
{
    // failureAnsweredByKey() resets the answerer itself, and reset() on an already empty pointer
    // does nothing.
    m_answerer.reset();
}

void TestCopyDialog::backends_data()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}

// Returns false at the first step that fails, leaving the fixture half built. Every caller wraps
// the call in QVERIFY, so the test stops there.
bool TestCopyDialog::setUp(Fixture &fixture, const QString &backend)
{
    fixture.company = std::make_unique<TestCompany>(backend);
    fixture.registry = std::make_unique<Registry>();
    fixture.model = std::make_unique<MainModel>(fixture.registry.get());
    // The registry and model are created first because open() needs both.
    if (!fixture.company->open(fixture.registry.get(), fixture.model.get()))
        return false;
    Registry *registry = fixture.registry.get();
    fixture.query.reset(registry->database()->query());
    Query *query = fixture.query.get();

    struct Row {
        int number;
        const char *name, *referenceNumber, *paymentTerms;
    };
    // Only B has its own reference number. B and D have their own payment terms: B's name a number
    // of days, D's names none. A and C fall back to the source invoice's values.
    const Row rows[] = {{1, "Aakkonen Oy", "", ""},
                        {2, "Bertta Ky", "12345672", "7 päivää netto"},
                        {3, "Cecilia Tmi", "", ""},
                        {4, "Daavid Oy", "", "heti"}};
    for (const Row &row : rows) {
        Customer customer;
        customer.clear();
        customer.number = row.number;
        customer.name = QString::fromUtf8(row.name);
        for (QString *text : {&customer.streetName, &customer.postCode, &customer.townName, &customer.country,
                              &customer.contact, &customer.vatNumber, &customer.emailAddress,
                              &customer.phoneNumber})
            *text = QStringLiteral("");
        customer.referenceNumber = QString::fromUtf8(row.referenceNumber);
        customer.paymentTerms = QString::fromUtf8(row.paymentTerms);
        if (!query->saveCustomer(&customer))
            return false;
        // customer.id is read after saveCustomer(), which has just assigned it.
        fixture.customerIds << customer.id;
    }
    // Reloads the registry's customer list so the dialog's tables show the four new customers.
    if (!registry->fetchCustomers(query))
        return false;

    Settings *settings = registry->settings();
    // The template puts the copy's invoice number before the customer number written with three
    // digits. For C, copy 59 of customer 3 gives 59003 before the check digit.
    settings->setProperty(QStringLiteral("settings/referenceNumberTemplate"), QStringLiteral("{I}{C3}"));
    // Each copy's t1 becomes "Lasku " plus its own number, for example "Lasku 58". Removing the
    // second template makes copies drop the source's t2.
    settings->setProperty(QStringLiteral("invoiceForm/noticeText1"), QStringLiteral("Lasku {I}"));
    settings->removeProperty(QStringLiteral("invoiceForm/noticeText2"));

    Invoice &source = fixture.source;
    source.customerId = fixture.customerIds.at(0);
    // Number 41 appears in the confirmation text, and is the highest number wherever no other
    // invoice is added.
    source.number = 41;
    source.date = QDate(2026, 3, 2);
    // The due date is 28 days after the invoice date, matching the source's "28 päivää netto".
    source.dueDate = QDate(2026, 3, 30);
    source.paymentTerms = QStringLiteral("28 päivää netto");
    source.delivery = QStringLiteral("Nouto");
    source.buyerRef = QStringLiteral("Ostajan viite");
    source.sellerRef = QStringLiteral("");
    source.referenceNumber = QStringLiteral("41001");
    source.interestOnArrears = 800;
    source.totalAmount = 24800;
    // The balance differs from the total so copiesToCustomers() can show that a copy's balance
    // starts at the full total.
    source.balance = 4800;
    source.setProperty(QStringLiteral("t1"), QStringLiteral("Lähteen lisätieto"));
    source.setProperty(QStringLiteral("t2"), QStringLiteral("Lähteen viesti"));
    source.setProperty(QStringLiteral("attributes/OrderIdentifier"), QStringLiteral("T-77"));
    if (!query->saveInvoice(&source))
        return false;
    // Two rows with quantities 10000 and 20000 and row numbers 0 and 1. Copies must repeat them
    // field by field.
    for (int row = 0; row < 2; ++row) {
        InvoiceItem item;
        item.invoiceId = source.id;
        item.productNumber = QStringLiteral("P%1").arg(row + 1);
        item.productName = QStringLiteral("Tuote %1").arg(row + 1);
        item.quantity = (row + 1) * 10000;
        item.unitCode = QStringLiteral("kpl");
        item.amount = 100000;
        item.vatRate = 2400;
        item.text = QStringLiteral("rivi %1").arg(row + 1);
        item.rowNumber = row;
        if (!query->saveInvoiceItem(&item))
            return false;
    }
    return true;
}

void TestCopyDialog::load(CopyDialog &dialog, Fixture &fixture)
{
    dialog.setSourceInvoice(&fixture.source);
    dialog.loadGroups();
    dialog.populateLists();
}

void TestCopyDialog::moveToSelected(CopyDialog &dialog, const QList<int> &customerIds)
{
    auto *table = dialog.findChild<QTableWidget *>(QStringLiteral("availableTableWidget"));
    // Clears any earlier selection so that only the requested customers move. Ids not found in the
    // table are ignored.
    table->clearSelection();
    for (int row = 0; row < table->rowCount(); ++row) {
        // Column 0 of each customer row carries the customer id under Qt::UserRole.
        if (customerIds.contains(table->item(row, 0)->data(Qt::UserRole).toInt()))
            table->selectionModel()->select(table->model()->index(row, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    dialog.findChild<QToolButton *>(QStringLiteral("selectToolButton"))->click();
}

QSqlDatabase TestCopyDialog::connection(Fixture &fixture)
{
    return QSqlDatabase::database(fixture.registry->database()->connectionName());
}

namespace {

// Presses the dialog's OK button directly, which runs the copy or asks its questions.
void clickOk(CopyDialog &dialog)
{
    dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->click();
}

} // namespace

void TestCopyDialog::copiesToCustomers()
{
    OPEN_FIXTURE(fixture);
    Query *query = fixture.query.get();
    // Some other invoice holds the highest number so far.
    QVERIFY(TestCompany::addInvoice(query, 57, fixture.customerIds.at(2), QDate(2026, 1, 1), QDate(2026, 1, 2), 0,
                                    0) >= 0);
    // Invoice ids before the run. The copies are taken as the ids appended after these.
    const QList<int> before = StoredInvoices::ids(fixture.registry.get());

    CopyDialog dialog(fixture.registry.get());
    load(dialog, fixture);
    // B, C, then D: the copies follow the order of the selected table.
    moveToSelected(dialog, fixture.customerIds.mid(1));
    // Answers the one confirmation question that a run of three copies asks.
    m_answerer->queueAnswer(QMessageBox::Yes);
    clickOk(dialog);

    QCOMPARE(m_answerer->texts(), QStringList{QStringLiteral("Laskusta 41 luodaan 3 kopiota. Jatketaanko?")});
    QCOMPARE(m_answerer->messages().first().title, QStringLiteral("Ryhmälaskutus"));
    QCOMPARE(m_answerer->messages().first().icon, QMessageBox::Question);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));

    const QList<int> after = StoredInvoices::ids(fixture.registry.get());
    QCOMPARE(after.size(), before.size() + 3);
    // The test relies on StoredInvoices::ids() listing new invoices last, in the order the run
    // made them.
    const QList<int> copies = after.mid(before.size());
    const QList<InvoiceItem> sourceItems = StoredInvoices::items(query, fixture.source.id);
    QCOMPARE(sourceItems.size(), 2);

    Invoice b;
    QVERIFY(StoredInvoices::fetch(query, copies.at(0), &b));
    QCOMPARE(b.customerId, fixture.customerIds.at(1));
    QCOMPARE(b.number, 58);
    // The customer's own reference number, as it is.
    QCOMPARE(b.referenceNumber, QStringLiteral("12345672"));
    QCOMPARE(b.paymentTerms, QStringLiteral("7 päivää netto"));
    // B's "7 päivää netto" counts from the source date: 2026-03-02 plus 7 days is 2026-03-09.
    QCOMPARE(b.dueDate, QDate(2026, 3, 9));
    QCOMPARE(b.property(QStringLiteral("t1")).toString(), QStringLiteral("Lasku 58"));
    // An empty notice template removes the source's text.
    QVERIFY(!b.properties.contains(QStringLiteral("t2")));
    QCOMPARE(b.property(QStringLiteral("attributes/OrderIdentifier")).toString(), QStringLiteral("T-77"));

    Invoice c;
    QVERIFY(StoredInvoices::fetch(query, copies.at(1), &c));
    QCOMPARE(c.customerId, fixture.customerIds.at(2));
    QCOMPARE(c.number, 59);
    // The template with the copy's own number and customer, check digit last.
    QCOMPARE(c.referenceNumber, Invoice::appendCheckDigitToReferenceNumber(QStringLiteral("59003")));
    QCOMPARE(c.paymentTerms, QStringLiteral("28 päivää netto"));
    // C has no terms of its own, so it keeps both the source's terms and the source's due date.
    QCOMPARE(c.dueDate, QDate(2026, 3, 30));

    // Terms without a number of days keep the source's due date.
    Invoice d;
    QVERIFY(StoredInvoices::fetch(query, copies.at(2), &d));
    QCOMPARE(d.number, 60);
    QCOMPARE(d.paymentTerms, QStringLiteral("heti"));
    QCOMPARE(d.dueDate, QDate(2026, 3, 30));

    for (const Invoice *copy : {&b, &c, &d}) {
        QCOMPARE(copy->date, fixture.source.date);
        QCOMPARE(copy->delivery, QStringLiteral("Nouto"));
        QCOMPARE(copy->buyerRef, QStringLiteral("Ostajan viite"));
        QCOMPARE(copy->interestOnArrears, 800);
        QCOMPARE(copy->totalAmount, 24800);
        // Nothing of a copy is paid, whatever the source's balance.
        QCOMPARE(copy->balance, 24800);
        const QList<InvoiceItem> items = StoredInvoices::items(query, copy->id);
        QCOMPARE(items.size(), sourceItems.size());
        for (int i = 0; i < items.size(); ++i) {
            // Rows are new records tied to the copy, not the source's rows moved over.
            QVERIFY(items.at(i).id != sourceItems.at(i).id);
            QCOMPARE(items.at(i).invoiceId, copy->id);
            QCOMPARE(items.at(i).productNumber, sourceItems.at(i).productNumber);
            QCOMPARE(items.at(i).productName, sourceItems.at(i).productName);
            QCOMPARE(items.at(i).quantity, sourceItems.at(i).quantity);
            QCOMPARE(items.at(i).amount, sourceItems.at(i).amount);
            QCOMPARE(items.at(i).vatRate, sourceItems.at(i).vatRate);
            QCOMPARE(items.at(i).text, sourceItems.at(i).text);
            QCOMPARE(items.at(i).rowNumber, sourceItems.at(i).rowNumber);
        }
    }
    // The source itself is untouched.
    QCOMPARE(StoredInvoices::items(query, fixture.source.id).size(), 2);

    const Settings *settings = fixture.registry->settings();
    // The run is recorded in settings for a later undo: first and last id, first and last number,
    // and the list of ids.
    QCOMPARE(settings->property(QStringLiteral("copy/firstId")).toInt(), b.id);
    QCOMPARE(settings->property(QStringLiteral("copy/lastId")).toInt(), d.id);
    QCOMPARE(settings->property(QStringLiteral("copy/firstNumber")).toInt(), 58);
    QCOMPARE(settings->property(QStringLiteral("copy/lastNumber")).toInt(), 60);
    // Exactly these invoices are the run's, for its undo.
    QCOMPARE(settings->property(QStringLiteral("copy/invoiceIds")).toString(),
             QStringLiteral("%1,%2,%3").arg(b.id).arg(c.id).arg(d.id));
    // The run's date is the day it ran, not the invoices' date.
    QCOMPARE(settings->property(QStringLiteral("copy/date")).toDate(), QDate::currentDate());
}

void TestCopyDialog::questions_data()
{
    QTest::addColumn<int>("chosen");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("copies");
    QTest::addColumn<bool>("closed");
    // No customer chosen: an information message, no invoice, and the dialog stays open. The
    // queued Yes is never used.
    QTest::newRow("nobody chosen") << 0 << int(QMessageBox::Yes) << QStringList{QStringLiteral("Valitse asiakkaat.")}
                                   << 0 << false;
    // A single copy is made without any question. The queued No is never used.
    QTest::newRow("one copy, no question") << 1 << int(QMessageBox::No) << QStringList() << 1 << true;
    QTest::newRow("three copies, No") << 3 << int(QMessageBox::No)
                                      << QStringList{QStringLiteral("Laskusta 41 luodaan 3 kopiota. Jatketaanko?")}
                                      << 0 << false;
    QTest::newRow("three copies, Yes") << 3 << int(QMessageBox::Yes)
                                       << QStringList{QStringLiteral("Laskusta 41 luodaan 3 kopiota. Jatketaanko?")}
                                       << 3 << true;
}

void TestCopyDialog::questions()
{
    QFETCH(int, chosen);
    QFETCH(int, answer);
    QFETCH(QStringList, texts);
    QFETCH(int, copies);
    QFETCH(bool, closed);
    Fixture fixture;
    // The question logic does not depend on the backend, so only SQLite is used.
    QVERIFY(setUp(fixture, QStringLiteral("sqlite")));
    const int before = StoredInvoices::ids(fixture.registry.get()).size();

    CopyDialog dialog(fixture.registry.get());
    load(dialog, fixture);
    // mid(1, chosen) takes the first chosen customers of B, C and D. With 0 nothing moves, and
    // only the locked A stays selected.
    moveToSelected(dialog, fixture.customerIds.mid(1, chosen));
    m_answerer->queueAnswer(QMessageBox::StandardButton(answer));
    clickOk(dialog);

    QCOMPARE(m_answerer->texts(), texts);
    // Only the "nobody chosen" row checks the icon, because only it raises an information message
    // instead of a question.
    if (chosen == 0)
        QCOMPARE(m_answerer->messages().first().icon, QMessageBox::Information);
    // A run that goes ahead accepts the dialog. A No or an empty choice leaves the result
    // Rejected.
    QCOMPARE(dialog.result() == QDialog::Accepted, closed);
    QCOMPARE(StoredInvoices::ids(fixture.registry.get()).size(), before + copies);
}

void TestCopyDialog::failedRunLeavesNoCopy()
{
    OPEN_FIXTURE(fixture);
    const QList<int> before = StoredInvoices::ids(fixture.registry.get());

    // The database refuses the copy of the last customer chosen.
    QVERIFY(StoredInvoices::refuseInvoicesOf(fixture.registry.get(), fixture.customerIds.at(3),
                                             QStringLiteral("refuse_copy")));

    CopyDialog dialog(fixture.registry.get());
    load(dialog, fixture);
    moveToSelected(dialog, fixture.customerIds.mid(1));
    m_answerer->queueAnswer(QMessageBox::Yes);
    clickOk(dialog);

    // Two messages: the confirmation answered Yes, then the failure report.
    QCOMPARE(m_answerer->messages().size(), 2);
    const ModalAnswerer::Message failure = m_answerer->messages().at(1);
    QVERIFY2(failure.text.startsWith(QStringLiteral("Laskujen luonti epäonnistui. ")), qPrintable(failure.text));
    QVERIFY2(failure.text.contains(QStringLiteral("kielletty")), qPrintable(failure.text));
    QCOMPARE(failure.icon, QMessageBox::Critical);
    QCOMPARE(failure.title, QStringLiteral("Ryhmälaskutus"));
    // The dialog is accepted even though nothing was stored.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // Neither the copies made before the refused one nor their rows stay.
    QCOMPARE(StoredInvoices::ids(fixture.registry.get()), before);
    // Only the source's two rows remain in the whole item table.
    QCOMPARE(StoredInvoices::itemCount(fixture.registry.get()), 2);
    // A failed run records nothing, so no undo is offered for it.
    QVERIFY(!fixture.registry->settings()->properties.contains(QStringLiteral("copy/firstId")));
    // The connection is usable again after the rollback.
    QVERIFY(fixture.query->maxInvoiceNumber() == 41);
}

// A long run whose progress window is up when the database refuses a copy:
// the window is gone before the message, which the user closes with Return.
void TestCopyDialog::failureAnsweredByKey()
{
    OPEN_FIXTURE(fixture);
    QVERIFY(StoredInvoices::refuseInvoicesOf(fixture.registry.get(), fixture.customerIds.at(3),
                                             QStringLiteral("refuse_copy")));
    CopyDialog dialog(fixture.registry.get());
    load(dialog, fixture);
    moveToSelected(dialog, fixture.customerIds.mid(1));
    // Only the keyboard answers here: Return takes Yes in the question
    // before the run.
    m_answerer.reset();
    // The dialog is shown application-modal, as from the main window, so the progress window and
    // the message boxes open over a visible dialog.
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const auto messageBeginning = [](const QString &beginning) {
        return [beginning](QWidget *window) {
            auto *box = qobject_cast<QMessageBox *>(window);
            return box && box->text().startsWith(beginning);
        };
    };
    // Presses Return on the message box whose text starts with the confirmation, so the run starts
    // with Yes.
    KeyboardUser question(messageBeginning(QStringLiteral("Laskusta 41 luodaan 3 kopiota.")), Qt::Key_Return, 100);
    bool progressShown = false;
    // copyProgress is emitted during the run. The handler records whether the progress window is
    // up at the second copy. It then sleeps 600 ms per copy, so the run lasts long enough for that
    // window to appear.
    connect(&dialog, &CopyDialog::copyProgress, this, [&](int copied, int) {
        if (copied == 2)
            progressShown = KeyboardUser::progressVisible();
        // Each copy takes a while, as on a large register.
        QTest::qSleep(600);
    });
    // Watches for the failure message that D's refused copy raises, and closes it with Return.
    KeyboardUser user(messageBeginning(QStringLiteral("Laskujen luonti")), Qt::Key_Return);
    clickOk(dialog);

    QVERIFY(question.closedByKey());
    QVERIFY(progressShown);
    QVERIFY(user.sawWindow());
    QVERIFY2(user.text().startsWith(QStringLiteral("Laskujen luonti epäonnistui. ")), qPrintable(user.text()));
    QCOMPARE(user.receiver(), QStringLiteral("QMessageBox"));
    // The progress window must already be gone when the failure message appears, so Return reaches
    // the message box and not the progress window.
    QVERIFY(!user.sawProgress());
    QVERIFY(user.closedByKey());
    QVERIFY(!KeyboardUser::progressVisible());
    // A failed run closes the dialog, as any run does.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void TestCopyDialog::undoRemovesExactlyTheRun()
{
    OPEN_FIXTURE(fixture);
    Query *query = fixture.query.get();
    const int customerA = fixture.customerIds.at(0);
    // Invoices that are not the run's and must survive the undo, starting with the source itself.
    QList<int> others{fixture.source.id};

    {
        CopyDialog dialog(fixture.registry.get());
        dialog.setSourceInvoice(&fixture.source);
        dialog.loadGroups();
        // A fresh company has no recorded run, so undo is disabled before any copying.
        QVERIFY(!dialog.findChild<QPushButton *>(QStringLiteral("undoPushButton"))->isEnabled());
        dialog.populateLists();
        moveToSelected(dialog, fixture.customerIds.mid(1));
        // Another program stores an invoice while the run goes on: its id
        // falls between the ids of the copies.
        connect(&dialog, &CopyDialog::copyProgress, this, [&](int copied, int total) {
            QCOMPARE(total, 3);
            if (copied == 1)
                others << TestCompany::addInvoice(query, 5, customerA, QDate(2026, 4, 1), QDate(2026, 4, 2), 5,
                                                  5);
        });
        m_answerer->queueAnswer(QMessageBox::Yes);
        clickOk(dialog);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    // ... and a command-line run adds one after it.
    others << TestCompany::addInvoice(query, 6, customerA, QDate(2026, 4, 1), QDate(2026, 4, 2), 5, 5);
    // addInvoice() results go into others unchecked, so a -1 there would mean one of the two
    // additions failed.
    QVERIFY(!others.contains(-1));
    const Settings *settings = fixture.registry->settings();
    const int firstId = settings->property(QStringLiteral("copy/firstId")).toInt();
    const int lastId = settings->property(QStringLiteral("copy/lastId")).toInt();
    // The mid-run invoice lies inside the id range firstId..lastId. Deleting by range alone would
    // take it too.
    QVERIFY(firstId < others.at(1) && others.at(1) < lastId);
    QList<int> copies = StoredInvoices::ids(fixture.registry.get());
    for (int id : others)
        copies.removeOne(id);
    QCOMPARE(copies.size(), 3);
    // A payment on a copy brings up the second undo question. A payment on an unrelated invoice
    // must survive.
    QVERIFY(TestCompany::addPayment(query, copies.at(0), QDate(2026, 4, 3), 1000) >= 0);
    QVERIFY(TestCompany::addPayment(query, others.at(1), QDate(2026, 4, 3), 5) >= 0);

    CopyDialog dialog(fixture.registry.get());
    dialog.setSourceInvoice(&fixture.source);
    dialog.loadGroups();
    auto *undo = dialog.findChild<QPushButton *>(QStringLiteral("undoPushButton"));
    QVERIFY(undo->isEnabled());

    // No to the question about payments removes nothing.
    m_answerer->clear();
    m_answerer->queueAnswer(QMessageBox::Yes);
    m_answerer->queueAnswer(QMessageBox::No);
    undo->click();
    // 42-44 follows from the copies being numbered after 41. Exactly one copy to be removed has
    // payments.
    QCOMPARE(m_answerer->texts(),
             (QStringList{QStringLiteral("Laskut poistetaan väliltä 42-44. Jatketaanko?"),
                          QStringLiteral("Poistettavista laskuista 1 on maksusuorituksia. Poistetaanko ne "
                                         "maksusuorituksineen?")}));
    // Answering No to the payment question cancels everything: the dialog stays open and all six
    // invoices remain (the source, three copies and two others).
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(StoredInvoices::ids(fixture.registry.get()).size(), 6);

    m_answerer->clear();
    m_answerer->queueAnswer(QMessageBox::Yes);
    m_answerer->queueAnswer(QMessageBox::Yes);
    undo->click();
    QCOMPARE(m_answerer->messages().size(), 2);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    std::sort(others.begin(), others.end());
    QCOMPARE(StoredInvoices::ids(fixture.registry.get()), others);
    QSqlQuery sql(connection(fixture));
    // Every remaining item row and payment must belong to an invoice in others, so the copies'
    // rows and the copy's payment are gone.
    QVERIFY(sql.exec(QStringLiteral("SELECT invoice_id FROM invoice_item UNION ALL SELECT invoice_id FROM payment")));
    while (sql.next())
        QVERIFY2(others.contains(sql.value(0).toInt()), qPrintable(sql.value(0).toString()));
    QCOMPARE(StoredInvoices::items(query, fixture.source.id).size(), 2);

    // The undo clears the ids but keeps the numbers and the date, and the next dialog's undo
    // button is disabled.
    QCOMPARE(settings->property(QStringLiteral("copy/firstId")).toString(), QString());
    QCOMPARE(settings->property(QStringLiteral("copy/lastId")).toString(), QString());
    QCOMPARE(settings->property(QStringLiteral("copy/firstNumber")).toInt(), 42);
    QCOMPARE(settings->property(QStringLiteral("copy/lastNumber")).toInt(), 44);
    QCOMPARE(settings->property(QStringLiteral("copy/date")).toDate(), QDate::currentDate());

    CopyDialog next(fixture.registry.get());
    next.setSourceInvoice(&fixture.source);
    next.loadGroups();
    QVERIFY(!next.findChild<QPushButton *>(QStringLiteral("undoPushButton"))->isEnabled());
}

void TestCopyDialog::lockedSourceCustomerAndCount()
{
    Fixture fixture;
    QVERIFY(setUp(fixture, QStringLiteral("sqlite")));
    CopyDialog dialog(fixture.registry.get());
    dialog.setSourceInvoice(&fixture.source);
    // loadGroups() is not needed for the customer tables. populateLists() alone fills them.
    dialog.populateLists();
    auto *available = dialog.findChild<QTableWidget *>(QStringLiteral("availableTableWidget"));
    auto *selected = dialog.findChild<QTableWidget *>(QStringLiteral("selectedTableWidget"));
    auto *count = dialog.findChild<QLabel *>(QStringLiteral("countLabel"));
    // The source's customer A is placed in the selected table and only B, C and D are available.
    QCOMPARE(selected->rowCount(), 1);
    QCOMPARE(available->rowCount(), 3);
    QCOMPARE(selected->item(0, 0)->text(), QStringLiteral("1"));
    QCOMPARE(selected->item(0, 1)->text(), QStringLiteral("Aakkonen Oy"));
    // With no item flags the row cannot be selected, which is what keeps it from being deselected
    // later.
    QCOMPARE(selected->item(0, 0)->flags(), Qt::NoItemFlags);
    QCOMPARE(count->text(), QStringLiteral("1 asiakas valittu"));

    // mid(2) moves C and D and leaves B available.
    moveToSelected(dialog, fixture.customerIds.mid(2));
    QCOMPARE(count->text(), QStringLiteral("3 asiakasta valittu"));
    // The moved rows are appended and selected.
    QCOMPARE(selected->item(1, 1)->text(), QStringLiteral("Cecilia Tmi"));
    QCOMPARE(selected->item(2, 1)->text(), QStringLiteral("Daavid Oy"));
    // The two moved rows end up selected, not the locked row.
    QCOMPARE(selected->selectionModel()->selectedRows().size(), 2);

    // The locked row never leaves, even when everything is selected.
    selected->selectAll();
    dialog.findChild<QToolButton *>(QStringLiteral("deselectToolButton"))->click();
    QCOMPARE(selected->rowCount(), 1);
    QCOMPARE(selected->item(0, 0)->data(Qt::UserRole).toInt(), fixture.customerIds.at(0));
    QCOMPARE(available->rowCount(), 3);
    QCOMPARE(count->text(), QStringLiteral("1 asiakas valittu"));
}

void TestCopyDialog::noUndoWithoutTheRunsIds()
{
    // A run recorded as an id range only could take others' invoices with it.
    Fixture fixture;
    QVERIFY(setUp(fixture, QStringLiteral("sqlite")));
    Settings *settings = fixture.registry->settings();
    // An id range without copy/invoiceIds cannot say which invoices were the run's, so the undo
    // button must stay disabled.
    settings->setProperty(QStringLiteral("copy/firstId"), 2);
    settings->setProperty(QStringLiteral("copy/lastId"), 9);
    CopyDialog dialog(fixture.registry.get());
    load(dialog, fixture);
    QVERIFY(!dialog.findChild<QPushButton *>(QStringLiteral("undoPushButton"))->isEnabled());
}

void TestCopyDialog::groupsKeepPointingAtTheirOwnGroup()
{
    Fixture fixture;
    QVERIFY(setUp(fixture, QStringLiteral("sqlite")));
    const QList<int> &ids = fixture.customerIds;
    Settings *settings = fixture.registry->settings();
    // Stored out of name order, so entries and groups differ in position.
    const QStringList names{QStringLiteral("Öljy"), QStringLiteral("Asunnot"), QStringLiteral("Mökit")};
    const QList<int> members{ids.at(1), ids.at(2), ids.at(3)};
    // Stored as groups/0 "Öljy" with B, groups/1 "Asunnot" with C, and groups/2 "Mökit" with D.
    for (int i = 0; i < names.size(); ++i) {
        settings->setProperty(QStringLiteral("groups/%1/name").arg(i), names.at(i));
        settings->setProperty(QStringLiteral("groups/%1/customers").arg(i), QString::number(members.at(i)));
    }

    CopyDialog dialog(fixture.registry.get());
    load(dialog, fixture);
    auto *list = dialog.findChild<QListWidget *>(QStringLiteral("groupListWidget"));
    auto *selected = dialog.findChild<QTableWidget *>(QStringLiteral("selectedTableWidget"));
    QCOMPARE(list->count(), 3);
    // The list is sorted by name, so entry 0 is "Asunnot", although it is stored as group 1.
    QCOMPARE(list->item(0)->text(), QStringLiteral("Asunnot"));

    // Remove the entry that sorts first.
    list->setCurrentItem(list->item(0));
    // Removes "Asunnot", the group at stored position 1. Any entry still using an old position
    // would now load the wrong customers.
    dialog.findChild<QPushButton *>(QStringLiteral("removePushButton"))->click();
    QCOMPARE(list->count(), 2);
    const auto selectedIds = [selected]() {
        QSet<int> result;
        for (int row = 0; row < selected->rowCount(); ++row)
            result << selected->item(row, 0)->data(Qt::UserRole).toInt();
        return result;
    };
    // Activating an entry replaces the selected table with A plus that group's customers: "Öljy"
    // gives A and B, "Mökit" gives A and D.
    for (int row = 0; row < list->count(); ++row) {
        QListWidgetItem *entry = list->item(row);
        const int member = members.at(names.indexOf(entry->text()));
        emit list->itemActivated(entry);
        QCOMPARE(selectedIds(), (QSet<int>{ids.at(0), member}));
    }

    // Renaming an entry renames its own group; an empty name is refused.
    QListWidgetItem *oil = list->findItems(QStringLiteral("Öljy"), Qt::MatchExactly).first();
    oil->setText(QStringLiteral("Polttoöljy"));
    QListWidgetItem *cottages = list->findItems(QStringLiteral("Mökit"), Qt::MatchExactly).first();
    // The empty name is refused and the entry's text goes back to "Mökit".
    cottages->setText(QString());
    QCOMPARE(cottages->text(), QStringLiteral("Mökit"));

    // Replacing takes the selected table, the source's customer included.
    list->setCurrentItem(cottages);
    // Loads "Mökit" (A and D), then B is appended, giving A, D and B in that order.
    emit list->itemActivated(cottages);
    moveToSelected(dialog, {ids.at(1)});
    // Stores the selected table, in its row order, as the current entry's customers.
    dialog.findChild<QPushButton *>(QStringLiteral("replacePushButton"))->click();

    // Groups are saved in consecutive slots from 0, so the removed group frees slot 2 and "Mökit"
    // moves from 2 to 1.
    dialog.saveGroups();
    QCOMPARE(settings->property(QStringLiteral("groups/0/name")).toString(), QStringLiteral("Polttoöljy"));
    QCOMPARE(settings->property(QStringLiteral("groups/0/customers")).toString(), QString::number(ids.at(1)));
    QCOMPARE(settings->property(QStringLiteral("groups/1/name")).toString(), QStringLiteral("Mökit"));
    QCOMPARE(settings->property(QStringLiteral("groups/1/customers")).toString(),
             QStringLiteral("%1,%2,%3").arg(ids.at(0)).arg(ids.at(3)).arg(ids.at(1)));
    QVERIFY(!settings->properties.contains(QStringLiteral("groups/2/name")));

    // A new group takes the selected table and is named for editing.
    dialog.findChild<QPushButton *>(QStringLiteral("newPushButton"))->click();
    dialog.saveGroups();
    QCOMPARE(settings->property(QStringLiteral("groups/2/name")).toString(), QStringLiteral("Uusi asiakasryhmä"));
    QCOMPARE(settings->property(QStringLiteral("groups/2/customers")).toString(),
             QStringLiteral("%1,%2,%3").arg(ids.at(0)).arg(ids.at(3)).arg(ids.at(1)));
}


// Return in a customer table moves the selected customers, as a double
// click does, and nothing more: the invoices are made only by OK, which
// Return still presses from outside the tables.
void TestCopyDialog::returnInTablesOnlyMoves()
{
    OPEN_FIXTURE(fixture);
    const QList<int> before = StoredInvoices::ids(fixture.registry.get());
    CopyDialog dialog(fixture.registry.get());
    load(dialog, fixture);
    dialog.show();
    // Key clicks need an active window to reach the focused widget.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto *available = dialog.findChild<QTableWidget *>(QStringLiteral("availableTableWidget"));
    auto *selected = dialog.findChild<QTableWidget *>(QStringLiteral("selectedTableWidget"));
    auto *groups = dialog.findChild<QListWidget *>(QStringLiteral("groupListWidget"));

    // Bertta in by Return, Cecilia by Enter, then Cecilia out again.
    available->setFocus();
    available->setCurrentCell(0, 0);
    // The available rows start as B, C and D, so row 0 is B.
    QTest::keyClick(available, Qt::Key_Return);
    available->setCurrentCell(0, 0);
    // With B gone, row 0 is C. Keypad Enter must behave like Return.
    QTest::keyClick(available, Qt::Key_Enter, Qt::KeypadModifier);
    // A, B and C are now selected, with C as the third row.
    QCOMPARE(selected->rowCount(), 3);
    QCOMPARE(selected->item(2, 1)->text(), QStringLiteral("Cecilia Tmi"));
    selected->setFocus();
    selected->setCurrentCell(2, 0);
    // Row 2 is C, so Return sends C back to the available table, which then holds C and D.
    QTest::keyClick(selected, Qt::Key_Return);
    QCOMPARE(selected->rowCount(), 2);
    QCOMPARE(available->rowCount(), 2);
    // Return on the (empty) group list is no OK either.
    groups->setFocus();
    // No groups are stored in this fixture, so the list is empty. Return there must not trigger
    // OK.
    QTest::keyClick(groups, Qt::Key_Return);
    QVERIFY(dialog.isVisible());
    // No question was raised, nothing was stored, and the dialog is still open.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY2(m_answerer->texts().isEmpty(), qPrintable(m_answerer->texts().join('\n')));
    QCOMPARE(StoredInvoices::ids(fixture.registry.get()), before);

    // Outside the tables Return is the dialog's: OK makes Bertta's copy.
    auto *select = dialog.findChild<QToolButton *>(QStringLiteral("selectToolButton"));
    select->setFocus();
    // On the tool button, Return reaches the dialog's default button, OK. With only B chosen, one
    // copy is made without a question.
    QTest::keyClick(select, Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(StoredInvoices::ids(fixture.registry.get()).size(), before.size() + 1);
}

// Creates the application object that the dialogs and key simulation need, and runs every private
// slot with its data rows.
QTEST_MAIN(TestCopyDialog)
#include "tst_copydialog.moc"
