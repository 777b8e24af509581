// Group invoicing of one invoice with 10 rows to 1 000 customers through the
// dialog (OK pressed, the question answered, progress shown), against a bare
// QSqlQuery loop that makes the same invoices and rows in one transaction in
// a second company database of the same kind. Run by hand:
//   QT_QPA_PLATFORM=offscreen build/bench/bench_groupinvoicing [sqlite|postgresql|all] [CUSTOMERS] [ROUNDS]

#include "core/customer.h"
#include "core/invoice.h"
#include "core/invoiceitem.h"
#include "core/settings.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/main/mainmodel.h"
#include "gui/workflow/copydialog.h"
#include "tests/gui/support/testcompany.h"
#include "tests/support/testenvironment.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

// Shared output stream: main writes each round's results through it, and the runs write their
// failures through it.
QTextStream out(stdout);
// setUp and bareRun both use this count, so both sides write the same number of rows for each
// invoice.
const int rowsPerInvoice = 10;

// One opened company with what the runs need. Members are destroyed in reverse order: the model
// goes before the registry it was given, and the test company goes last. source keeps the id that
// saving gave it.
struct Company {
    std::unique_ptr<TestCompany> company;
    std::unique_ptr<Registry> registry;
    std::unique_ptr<MainModel> model;
    QList<int> customerIds;
    Invoice source;
};

// Looks up the Qt connection by the name the registry's database uses, so the bare loop writes
// into the same database the program side uses.
QSqlDatabase connection(Company &company)
{
    return QSqlDatabase::database(company.registry->database()->connectionName());
}

// The customers and the source invoice of customer 1 with its rows.
bool setUp(Company &company, const QString &backend, int customers)
{
    // The registry is made before the model because the model is given its pointer; open then
    // joins all three.
    company.company = std::make_unique<TestCompany>(backend);
    company.registry = std::make_unique<Registry>();
    company.model = std::make_unique<MainModel>(company.registry.get());
    if (!company.company->open(company.registry.get(), company.model.get()))
        return false;
    Database *database = company.registry->database();
    std::unique_ptr<Query> query(database->query());
    // All customers, the source invoice and its rows go in one transaction, ended by the commit in
    // the return statement.
    database->transaction();
    // Saves one customer more than asked for: the first owns the source invoice, and the others
    // receive copies. With 1 000 customers the loop saves 1 001, numbered 1 to 1 001.
    for (int i = 0; i < customers + 1; ++i) {
        Customer customer;
        customer.clear();
        customer.number = i + 1;
        customer.name = QStringLiteral("Asiakas %1").arg(i + 1);
        for (QString *text : {&customer.streetName, &customer.postCode, &customer.townName, &customer.country,
                              &customer.contact, &customer.vatNumber, &customer.referenceNumber,
                              &customer.emailAddress, &customer.phoneNumber, &customer.paymentTerms})
            *text = QStringLiteral("");
        // Every third customer, starting with the second (numbers 2, 5, 8 and so on), gets payment
        // terms that differ from the source invoice's.
        if (i % 3 == 1)
            customer.paymentTerms = QStringLiteral("7 päivää netto");
        if (!query->saveCustomer(&customer))
            return false;
        // Filled in order, so customerIds.first() is customer number 1, the source invoice's
        // customer.
        company.customerIds << customer.id;
    }
    // The invoice is saved before its rows because each row needs the id that saveInvoice gives
    // it.
    Invoice &source = company.source;
    source.customerId = company.customerIds.first();
    source.number = 1;
    source.date = QDate(2026, 12, 1);
    source.dueDate = QDate(2026, 12, 15);
    source.paymentTerms = QStringLiteral("14 päivää netto");
    for (QString *text : {&source.delivery, &source.buyerRef, &source.sellerRef})
        *text = QStringLiteral("");
    source.referenceNumber = QStringLiteral("1009");
    source.totalAmount = 124000;
    source.balance = 124000;
    if (!query->saveInvoice(&source))
        return false;
    // Rows with fixed values; bareRun binds these same values for every invoice it makes.
    for (int row = 0; row < rowsPerInvoice; ++row) {
        InvoiceItem item;
        item.invoiceId = source.id;
        item.productNumber = QStringLiteral("P%1").arg(row);
        item.productName = QStringLiteral("Huoltotyö %1").arg(row);
        item.quantity = 10000;
        item.unitCode = QStringLiteral("h");
        item.amount = 100000;
        item.vatRate = 2400;
        item.text = QStringLiteral("");
        item.rowNumber = row;
        if (!query->saveInvoiceItem(&item))
            return false;
    }
    // The bare loop does not read this setting; it writes its own t1 text into each invoice's
    // properties.
    company.registry->settings()->setProperty(QStringLiteral("invoiceForm/noticeText1"), QStringLiteral("Lasku {I}"));
    // Customers are fetched only when the commit succeeded, since && stops at the first false.
    return database->commit() && company.registry->fetchCustomers(query.get());
}

// The dialog's run; -1 on failure.
double programRun(Company &company, bool *progressShown)
{
    // A new dialog for each run, given the source invoice and every customer id, including the
    // source's own customer.
    CopyDialog dialog(company.registry.get());
    dialog.setSourceInvoice(&company.source);
    dialog.loadGroups();
    QSet<int> all(company.customerIds.begin(), company.customerIds.end());
    dialog.populateLists(all);
    // Only the last report, where copied equals total, is checked. It records whether the child
    // named progressDialog is visible at that moment.
    QObject::connect(&dialog, &CopyDialog::copyProgress, [&](int copied, int total) {
        if (copied == total) {
            auto *progress = dialog.findChild<QProgressDialog *>(QStringLiteral("progressDialog"));
            *progressShown = progress && progress->isVisible();
        }
    });
    QString failure;
    // The question, answered as soon as its loop runs.
    QTimer::singleShot(0, [&failure]() {
        // Runs in the first event loop after the click. If the active modal widget is not a
        // message box with a Yes button, the run is marked as failed.
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (box && box->button(QMessageBox::Yes))
            box->button(QMessageBox::Yes)->click();
        else
            failure = QStringLiteral("no question");
    });
    QElapsedTimer timer;
    timer.start();
    // click() returns only after the slot behind OK has returned, so the elapsed time covers the
    // question's nested loop and everything that slot runs.
    dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    const double seconds = timer.nsecsElapsed() / 1e9;
    // A run fails when no question was found or the dialog did not end as accepted; the -1 makes
    // main exit with 2.
    if (!failure.isEmpty() || dialog.result() != QDialog::Accepted) {
        out << "run failed: " << failure << Qt::endl;
        return -1;
    }
    return seconds;
}

// The same invoices and rows, every column bound as the program binds it,
// statements prepared once, in one transaction.
double bareRun(Company &company)
{
    QSqlDatabase db = connection(company);
    const bool postgres = company.company->isPostgreSQL();
    QElapsedTimer timer;
    timer.start();
    // The timer starts before the transaction, so beginning it and the commit both count in the
    // time.
    if (!db.transaction())
        return -1;
    QSqlQuery invoice(db);
    QSqlQuery item(db);
    // On PostgreSQL, ids come from the sequences and come back through RETURNING id. On SQLite,
    // NULL lets the database assign the id, which is read back through lastInsertId.
    const QString idValue = postgres ? QStringLiteral("nextval('invoice_id_seq')") : QStringLiteral("NULL");
    const QString itemIdValue = postgres ? QStringLiteral("nextval('invoice_item_id_seq')") : QStringLiteral("NULL");
    const QString returning = postgres ? QStringLiteral(" RETURNING id") : QString();
    // Prepared once and executed per invoice. The placeholders are bound by position, so the order
    // of the addBindValue calls below must follow the column list.
    invoice.prepare(QStringLiteral("INSERT INTO invoice (id, customer_id, type, number, date, payment_terms, delivery, "
                                   "delivery_date, buyer_ref, seller_ref, interest_on_arrears, due_date, "
                                   "reference_number, total_amount, balance, properties) VALUES (")
                    + idValue + QStringLiteral(", ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)") + returning);
    item.prepare(QStringLiteral("INSERT INTO invoice_item (id, invoice_id, product_number, product_name, quantity, "
                                "unit_code, amount, vat_rate, vat_excluded, discount, text, row_number) VALUES (")
                 + itemIdValue + QStringLiteral(", ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)") + returning);
    const Invoice &source = company.source;
    // Starts at the source invoice's number, 1, and is raised before each use, so the copies get
    // 2, 3 and onwards.
    int number = 1;
    for (int customerId : company.customerIds) {
        // The source's own customer gets no copy, so 1 000 customers give 1 000 new invoices
        // besides the source.
        if (customerId == source.customerId)
            continue;
        ++number;
        // The invoice number followed by two zeros, then a check digit: invoice 2 gives 200 plus
        // its digit.
        const QString reference = Invoice::appendCheckDigitToReferenceNumber(QString::number(number) + QStringLiteral("00"));
        invoice.addBindValue(customerId);
        invoice.addBindValue(source.type);
        invoice.addBindValue(number);
        invoice.addBindValue(source.date);
        invoice.addBindValue(source.paymentTerms);
        invoice.addBindValue(source.delivery);
        // A null value of date type, so delivery_date is stored as NULL.
        invoice.addBindValue(QVariant(QVariant::Date));
        invoice.addBindValue(source.buyerRef);
        invoice.addBindValue(source.sellerRef);
        invoice.addBindValue(source.interestOnArrears);
        invoice.addBindValue(source.dueDate);
        invoice.addBindValue(reference);
        invoice.addBindValue(source.totalAmount);
        invoice.addBindValue(source.totalAmount);
        // A fresh Invoice used only to build the properties text holding t1.
        Invoice properties;
        properties.setProperty(QStringLiteral("t1"), QStringLiteral("Lasku %1").arg(number));
        invoice.addBindValue(properties.propertiesToString());
        if (!invoice.exec()) {
            out << invoice.lastError().text() << Qt::endl;
            db.rollback();
            return -1;
        }
        // On PostgreSQL the id is read from the row that RETURNING id produced; on SQLite it comes
        // from the driver's last insert id.
        const int invoiceId = postgres ? (invoice.next() ? invoice.value(0).toInt() : -1)
                                       : invoice.lastInsertId().toInt();
        for (int row = 0; row < rowsPerInvoice; ++row) {
            item.addBindValue(invoiceId);
            item.addBindValue(QStringLiteral("P%1").arg(row));
            item.addBindValue(QStringLiteral("Huoltotyö %1").arg(row));
            item.addBindValue(10000LL);
            item.addBindValue(QStringLiteral("h"));
            item.addBindValue(100000LL);
            item.addBindValue(2400);
            item.addBindValue(false);
            item.addBindValue(0);
            item.addBindValue(QStringLiteral(""));
            item.addBindValue(row);
            if (!item.exec()) {
                out << item.lastError().text() << Qt::endl;
                db.rollback();
                return -1;
            }
            // Steps over the row that RETURNING id produces for each item; that id is not used.
            if (postgres)
                item.next();
        }
    }
    if (!db.commit())
        return -1;
    return timer.nsecsElapsed() / 1e9;
}

// Invoices, rows and the sum of the totals, for comparing the two sides.
QString contents(Company &company)
{
    QSqlQuery query(connection(company));
    // One row with three values: invoice count, row count and the sum of totals. With 1 000
    // customers the bare side gives 1 001 invoices, 10 010 rows and 1 001 × 124 000 = 124 124 000.
    query.exec(QStringLiteral("SELECT (SELECT count(*) FROM invoice), (SELECT count(*) FROM invoice_item), "
                              "(SELECT sum(total_amount) FROM invoice)"));
    // Returns an empty string when the query gave no row; main then compares that empty string
    // with the other side's result.
    if (!query.next())
        return QString();
    return QStringLiteral("%1 invoices, %2 rows, total %3")
        .arg(query.value(0).toInt())
        .arg(query.value(1).toInt())
        .arg(query.value(2).toLongLong());
}

// Runs one side on a company of its own; false when the set-up failed.
template<typename Run>
bool measure(const QString &backend, int customers, Run run, double *seconds, QString *made)
{
    // Each side gets a company of its own, so both runs start from the same data and the counts
    // they leave can be compared.
    Company company;
    if (!setUp(company, backend, customers))
        return false;
    *seconds = run(company);
    *made = contents(company);
    // Returns true even when run gave -1; main checks the seconds separately.
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
    const QStringList arguments = application.arguments();
    // Arguments are backend (default all), customers (default 1 000) and rounds (default 3). A
    // non-number becomes 0 through toInt.
    const QString which = arguments.value(1, QStringLiteral("all"));
    const int customers = arguments.value(2, QStringLiteral("1000")).toInt();
    const int rounds = arguments.value(3, QStringLiteral("3")).toInt();
    QStringList backends;
    if (which == QLatin1String("all") || which == QLatin1String("sqlite"))
        backends << QStringLiteral("sqlite");
    // PostgreSQL is measured only when the test environment's server is available; otherwise it is
    // skipped without a message.
    if ((which == QLatin1String("all") || which == QLatin1String("postgresql"))
        && TestEnvironment::postgreSQLServer().isAvailable())
        backends << QStringLiteral("postgresql");

    int status = 0;
    for (const QString &backend : backends) {
        // Bests start high and fall to the smallest time of each side. With zero rounds both stay
        // at 1e9, and the ratio is 1.
        double bestProgram = 1e9;
        double bestBare = 1e9;
        bool progressShown = false;
        for (int round = 0; round < rounds; ++round) {
            // One company at a time: the backends name their connection
            // by kind, so two open companies of one kind would share it.
            double programSeconds = -1;
            double bareSeconds = -1;
            QString made;
            QString bareMade;
            // The dialog side runs first, then the bare loop. || skips the second measure when the
            // first set-up fails.
            if (!measure(backend, customers, [&](Company &company) { return programRun(company, &progressShown); },
                         &programSeconds, &made)
                || !measure(backend, customers, bareRun, &bareSeconds, &bareMade)) {
                out << backend << ": set-up failed" << Qt::endl;
                return 2;
            }
            if (programSeconds < 0 || bareSeconds < 0)
                return 2;
            // Both sides must leave the same counts and total, or their times would not measure
            // the same work.
            if (made != bareMade) {
                out << backend << ": the two sides differ: " << made << " / " << bareMade << Qt::endl;
                return 2;
            }
            out << backend << " round " << round + 1 << ": dialog " << programSeconds << " s, bare loop "
                << bareSeconds << " s (" << made << ", progress shown: " << (progressShown ? "yes" : "no") << ")"
                << Qt::endl;
            bestProgram = std::min(bestProgram, programSeconds);
            bestBare = std::min(bestBare, bareSeconds);
        }
        // Best against best: a dialog best of 3 s against a bare best of 1 s gives 3. That is
        // above 2, so the status becomes 1, but later backends still run.
        const double ratio = bestProgram / bestBare;
        out << backend << ": best dialog " << bestProgram << " s, best bare loop " << bestBare << " s, ratio "
            << ratio << Qt::endl;
        if (ratio > 2)
            status = 1;
    }
    // Returns 0 when every measured backend stayed within a ratio of 2; any failure has already
    // returned 2.
    return status;
}
