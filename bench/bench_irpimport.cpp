// Importing a bank file of reference payments: 10 000 payments read and
// matched to 10 000 invoices by the payment import dialog, then saved with
// the invoices' new balances in one transaction, against a bare loop that
// reads the same file and for each payment looks the invoice up by its
// reference, inserts the payment and lowers the balance with bare
// QSqlQuery statements in one transaction, in a second company of the same
// kind made afresh. Run by hand:
//   QT_QPA_PLATFORM=offscreen build/bench/bench_irpimport [PAYMENTS] [ROUNDS]

#include "core/invoice.h"
#include "core/paymentfilereader.h"
#include "core/paymentlistener.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/main/mainmodel.h"
#include "gui/workflow/irpdialog.h"
#include "gui/workflow/irptablemodel.h"
#include "tests/core/support/bankrecords.h"
#include "tests/gui/support/testcompany.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTextStream>

#include <algorithm>
#include <memory>

using namespace BankRecords;

namespace {

// Shared output stream for the results; flushed at the end of main before the exit code is chosen.
QTextStream out(stdout);

// Invoice i and payment i get the same reference: the check digit is appended to 100000 + i, so i
// = 0 yields 100000 followed by its check digit, and the payment file later pads that to 20 digits
// with zeros.
QString reference(int i)
{
    return Invoice::appendCheckDigitToReferenceNumber(QString::number(100000 + i));
}

// Members are destroyed in reverse order, so the main model goes before the registry it was built
// on, and the test company goes last.
struct Company {
    std::unique_ptr<TestCompany> company;
    std::unique_ptr<Registry> registry;
    std::unique_ptr<MainModel> model;
};

// Builds a fresh SQLite company with one customer, one bank account and `invoices` open invoices,
// each numbered i + 1 with total and balance 10000 and reference(i), then loads it into the main
// model; false means either side of the round cannot run.
bool setUp(Company &company, int invoices)
{
    company.company = std::make_unique<TestCompany>(QStringLiteral("sqlite"));
    company.registry = std::make_unique<Registry>();
    company.model = std::make_unique<MainModel>(company.registry.get());
    if (!company.company->open(company.registry.get(), company.model.get()))
        return false;
    std::unique_ptr<Query> query(company.registry->database()->query());
    const int customer = TestCompany::addCustomer(query.get(), QStringLiteral("Maksaja Oy"));
    if (customer < 0 || TestCompany::addBankAccount(query.get(), QStringLiteral("Aktia")) < 0)
        return false;
    QSqlDatabase db = QSqlDatabase::database(company.registry->database()->connectionName());
    // The invoices go in through the program's own connection in a single transaction, so seeding
    // thousands of rows does not commit once per row.
    db.transaction();
    {
        QSqlQuery insert(db);
        insert.prepare(QStringLiteral(
            "INSERT INTO invoice (customer_id, type, number, date, payment_terms, delivery, buyer_ref, seller_ref, "
            "interest_on_arrears, due_date, reference_number, total_amount, balance, properties) "
            "VALUES (?, 0, ?, '2026-11-02', '', '', '', '', 800, '2026-11-16', ?, 10000, 10000, '')"));
        for (int i = 0; i < invoices; ++i) {
            insert.addBindValue(customer);
            insert.addBindValue(i + 1);
            insert.addBindValue(reference(i));
            if (!insert.exec())
                return false;
        }
    }
    db.commit();
    return company.model->fetchData();
}

// Writes a batch header, one transaction per payment for amount 0000002500, and a sum-up whose
// count and total agree with them: 10 000 payments give a total of 25 000 000.
QString writeFile(const Company &company, int payments)
{
    QStringList records{IrpBatch().line()};
    for (int i = 0; i < payments; ++i) {
        IrpTransaction t;
        t.accountNumber = QStringLiteral("12345600000785");
        t.referenceNumber = reference(i).rightJustified(20, QLatin1Char('0'));
        t.amount = QStringLiteral("0000002500");
        records << t.line();
    }
    records << irpSumUp(payments, 2500LL * payments);
    const QString fileName = company.company->folder() + QStringLiteral("/viitemaksut.txt");
    QFile file(fileName);
    file.open(QIODevice::WriteOnly);
    file.write(lines(records));
    return fileName;
}

// The dialog's read on opening, then its save without the message boxes.
qint64 program(Company &company, const QString &fileName)
{
    // The dialog reads the file named in this setting as it is constructed, so the setting must be
    // in place first; the timer starts after it, so the read is timed just as the bare side times
    // its own read.
    company.registry->appSettings()->setValue(QStringLiteral("incomingReferencePayments/filename"), fileName);
    QElapsedTimer timer;
    timer.start();
    IRPDialog dialog(company.registry.get());
    Database *database = company.registry->database();
    std::unique_ptr<Query> query(database->query());
    // The save and its balance updates share one transaction, like the bare loop; a count of zero
    // or less saved counts as a failed run.
    if (!database->transaction() || dialog.model()->savePayments(query.get(), -1) <= 0 || !database->commit())
        return -1;
    return timer.nsecsElapsed();
}

// The three values the bare loop needs from each payment record.
struct Read {
    QString reference;
    QDate date;
    int amount;
};

// The reader calls paymentRead once per payment record, and the collector copies the reader's
// current values; reader must be set before readFile, since paymentRead dereferences it.
class Collector : public PaymentListener
{
public:
    void accountRead() override {}
    void paymentRead() override { payments.append({reader->referenceNumber(), reader->paymentDate(), reader->amount()}); }
    PaymentFileReader *reader = nullptr;
    QList<Read> payments;
};

// Times the file read plus one lookup, insert and balance update per payment, all in a single
// transaction; any failure returns -1.
qint64 bare(Company &company, const QString &fileName)
{
    QElapsedTimer timer;
    timer.start();
    Collector collector;
    PaymentFileReader reader(&collector);
    collector.reader = &reader;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || !reader.readFile(file))
        return -1;
    QSqlDatabase db = QSqlDatabase::database(company.registry->database()->connectionName());
    db.transaction();
    {
        QSqlQuery find(db);
        find.setForwardOnly(true);
        find.prepare(QStringLiteral("SELECT id, number, date, customer_id, balance FROM invoice "
                                    "WHERE reference_number = ? ORDER BY number"));
        QSqlQuery insert(db);
        insert.prepare(QStringLiteral("INSERT INTO payment (invoice_id, date, bank_account_id, amount) "
                                      "VALUES (?, ?, NULL, ?)"));
        QSqlQuery update(db);
        update.prepare(QStringLiteral("UPDATE invoice SET balance = balance - ? WHERE id = ?"));
        for (const Read &payment : qAsConst(collector.payments)) {
            find.addBindValue(payment.reference);
            if (!find.exec() || !find.next())
                return -1;
            const int id = find.value(0).toInt();
            // Ends the select's result before the insert and update run on the same connection and
            // before the select is executed again.
            find.finish();
            insert.addBindValue(id);
            insert.addBindValue(payment.date);
            insert.addBindValue(payment.amount);
            update.addBindValue(payment.amount);
            update.addBindValue(id);
            if (!insert.exec() || !update.exec())
                return -1;
        }
    }
    db.commit();
    return timer.nsecsElapsed();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("norvela.*.debug=false"));
    const int payments = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
    const int rounds = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 3;
    QList<qint64> programTimes;
    QList<qint64> bareTimes;
    // Each round makes two new companies, so neither side meets payments the other already saved.
    for (int round = 0; round < rounds; ++round) {
        // One company open at a time: both sides use the program's own
        // connection to their file.
        qint64 programTime = -1;
        qint64 bareTime = -1;
        {
            Company company;
            if (setUp(company, payments))
                programTime = program(company, writeFile(company, payments));
        }
        {
            Company company;
            if (setUp(company, payments))
                bareTime = bare(company, writeFile(company, payments));
        }
        // Exit code 2 marks a run that failed, kept apart from 1, which means the ratio missed its
        // target.
        if (programTime < 0 || bareTime < 0) {
            out << "a run failed\n";
            return 2;
        }
        programTimes << programTime;
        bareTimes << bareTime;
    }
    // The fastest round of each side is compared: with a dialog at 300 ms and a bare loop at 200
    // ms the ratio is 1.5 and the exit code is 0.
    const qint64 programBest = *std::min_element(programTimes.begin(), programTimes.end());
    const qint64 bareBest = *std::min_element(bareTimes.begin(), bareTimes.end());
    const double ratio = double(programBest) / double(bareBest);
    out << "SQLite, " << payments << " payments: dialog " << programBest / 1e6 << " ms, bare loop "
        << bareBest / 1e6 << " ms, ratio " << ratio << " (target <= 2)\n";
    out.flush();
    return ratio <= 2.0 ? 0 : 1;
}
