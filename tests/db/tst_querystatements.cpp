// The statements a Query keeps prepared: reused with new values, right inside
// and after transactions, fresh again after a failure, and never carried over
// to a connection opened after theirs closed.
#include "core/customer.h"
#include "core/invoice.h"
#include "core/invoiceitem.h"
#include "db/database.h"
#include "db/postgresqldatabase.h"
#include "db/query.h"
#include "db/sqlitedatabase.h"
#include "tests/db/support/testdatabase.h"
#include "tests/support/testenvironment.h"

#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <limits>
#include <memory>

namespace {

Customer newCustomer(int number, const QString &name)
{
    Customer customer;
    customer.number = number;
    customer.name = name;
    return customer;
}

Invoice newInvoice(int customerId, int number)
{
    Invoice invoice;
    invoice.customerId = customerId;
    invoice.number = number;
    invoice.date = QDate(2024, 3, 1);
    invoice.dueDate = QDate(2024, 3, 15);
    invoice.paymentTerms = QStringLiteral("14 päivää netto");
    invoice.delivery = QString(QLatin1String(""));
    invoice.buyerRef = QString(QLatin1String(""));
    invoice.sellerRef = QString(QLatin1String(""));
    invoice.referenceNumber = QStringLiteral("1009");
    return invoice;
}

// The customer names of the table, in number order.
QStringList customerNames(Query *query)
{
    QStringList names;
    if (!query->fetchCustomers())
        return {QStringLiteral("fetch failed: ") + query->lastError()};
    Customer customer;
    while (query->next()) {
        query->customer(&customer);
        names.append(customer.name);
    }
    return names;
}

} // namespace

class tst_QueryStatements : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void backends_data();
    void statementsArePreparedOnce_data() { backends_data(); }
    void statementsArePreparedOnce();
    void keptStatementsFollowTransactions_data() { backends_data(); }
    void keptStatementsFollowTransactions();
    void failedStatementIsPreparedAfresh_data() { backends_data(); }
    void failedStatementIsPreparedAfresh();
    void failureInTransactionPoisonsNothingAfterRollback_data() { backends_data(); }
    void failureInTransactionPoisonsNothingAfterRollback();
    void closedConnectionTakesItsStatements_data() { backends_data(); }
    void closedConnectionTakesItsStatements();
    void invoiceAmountsChangeInOneStatement_data() { backends_data(); }
    void invoiceAmountsChangeInOneStatement();

private:
    std::unique_ptr<TestDatabase> m_test;
    std::unique_ptr<Query> m_query;
    bool openDatabase(const QString &backend);
    // Statements prepared on the backend's own PostgreSQL session.
    int serverStatementCount();
};

void tst_QueryStatements::cleanup()
{
    m_query.reset();
    m_test.reset();
}

void tst_QueryStatements::backends_data()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}

bool tst_QueryStatements::openDatabase(const QString &backend)
{
    m_query.reset();
    m_test = std::make_unique<TestDatabase>(backend);
    bool ok = false;
    Database *db = m_test->open(true, &ok);
    if (!ok) {
        qWarning() << "opening failed:" << db->lastError();
        return false;
    }
    m_query.reset(db->query());
    return true;
}

int tst_QueryStatements::serverStatementCount()
{
    QSqlQuery count(QSqlDatabase::database(m_test->database()->connectionName(), false));
    if (!count.exec(QStringLiteral("SELECT count(*) FROM pg_prepared_statements")) || !count.next())
        return -1;
    return count.value(0).toInt();
}

#define OPEN_DATABASE()                                                                                            \
    QFETCH(QString, backend);                                                                                      \
    if (backend == QLatin1String("postgresql"))                                                                    \
        REQUIRE_POSTGRESQL();                                                                                      \
    QVERIFY(openDatabase(backend));                                                                                \
    Query *query = m_query.get();

void tst_QueryStatements::statementsArePreparedOnce()
{
    OPEN_DATABASE();
    const int serverBefore = m_test->isPostgreSQL() ? serverStatementCount() : 0;
    QCOMPARE(query->preparedStatementCount(), 0);

    // The same insert and the same fetch, again and again, each time with
    // its own values and its own result.
    QStringList expected;
    for (int i = 1; i <= 5; ++i) {
        Customer customer = newCustomer(i, QStringLiteral("Asiakas %1").arg(i));
        QVERIFY2(query->saveCustomer(&customer), qPrintable(query->lastError()));
        QVERIFY(customer.id > 0);
        expected.append(customer.name);
        QCOMPARE(customerNames(query), expected);
    }
    // A fetch abandoned after its first row does not disturb the next one.
    QVERIFY(query->fetchCustomers());
    QVERIFY(query->next());
    QCOMPARE(query->maxInvoiceNumber(), 0);
    QCOMPARE(customerNames(query), expected);

    // Insert, fetch and highest number: three statements, each prepared once.
    QCOMPARE(query->preparedStatementCount(), 3);
    if (m_test->isPostgreSQL())
        QCOMPARE(serverStatementCount(), serverBefore + 3);

    // The statements go with the query.
    m_query.reset();
    if (m_test->isPostgreSQL())
        QCOMPARE(serverStatementCount(), serverBefore);
}

void tst_QueryStatements::keptStatementsFollowTransactions()
{
    OPEN_DATABASE();
    Database *db = m_test->database();
    Customer first = newCustomer(1, QStringLiteral("Ensimmäinen"));
    QVERIFY(query->saveCustomer(&first));

    // Prepared inside a transaction that is rolled back: the statements stay
    // usable, and what they wrote is gone.
    QVERIFY(db->transaction());
    Customer undone = newCustomer(2, QStringLiteral("Peruttu"));
    QVERIFY(query->saveCustomer(&undone));
    undone.name = QStringLiteral("Peruttu ja muutettu");
    QVERIFY(query->saveCustomer(&undone));
    QCOMPARE(customerNames(query),
             QStringList({QStringLiteral("Ensimmäinen"), QStringLiteral("Peruttu ja muutettu")}));
    // A fetch still being read when the transaction ends.
    QVERIFY(query->fetchCustomers());
    QVERIFY(query->next());
    QVERIFY(db->rollback());
    QCOMPARE(customerNames(query), QStringList({QStringLiteral("Ensimmäinen")}));

    // The same statements in a committed transaction, and outside one.
    QVERIFY(db->transaction());
    Customer kept = newCustomer(3, QStringLiteral("Pysyvä"));
    QVERIFY2(query->saveCustomer(&kept), qPrintable(query->lastError()));
    kept.name = QStringLiteral("Pysyvä ja muutettu");
    QVERIFY2(query->saveCustomer(&kept), qPrintable(query->lastError()));
    QVERIFY(query->fetchCustomers());
    QVERIFY(query->next());
    QVERIFY(db->commit());
    first.name = QStringLiteral("Ensimmäinen ja muutettu");
    QVERIFY2(query->saveCustomer(&first), qPrintable(query->lastError()));
    QCOMPARE(m_test->column(QStringLiteral("SELECT name FROM customer ORDER BY number")),
             QStringList({QStringLiteral("Ensimmäinen ja muutettu"), QStringLiteral("Pysyvä ja muutettu")}));
    QCOMPARE(query->preparedStatementCount(), 3);
}

void tst_QueryStatements::failedStatementIsPreparedAfresh()
{
    OPEN_DATABASE();
    Customer good = newCustomer(1, QStringLiteral("Hyvä"));
    QVERIFY(query->saveCustomer(&good));
    QCOMPARE(customerNames(query), QStringList({QStringLiteral("Hyvä")}));

    // A null name breaks the NOT NULL column: the kept insert fails ...
    Customer bad = newCustomer(2, QString());
    QVERIFY(!query->saveCustomer(&bad));
    QVERIFY(!query->lastError().isEmpty());
    QCOMPARE(bad.id, -1);

    // ... and neither it nor the other kept statements are spoilt.
    Customer next = newCustomer(3, QStringLiteral("Seuraava"));
    QVERIFY2(query->saveCustomer(&next), qPrintable(query->lastError()));
    QVERIFY(query->lastError().isEmpty());
    QCOMPARE(customerNames(query), QStringList({QStringLiteral("Hyvä"), QStringLiteral("Seuraava")}));

    // Failing again and again never keeps a spoilt statement around.
    for (int i = 0; i < 3; ++i)
        QVERIFY(!query->saveCustomer(&bad));
    next.name = QStringLiteral("Seuraava ja muutettu");
    QVERIFY2(query->saveCustomer(&next), qPrintable(query->lastError()));
    Customer last = newCustomer(4, QStringLiteral("Viimeinen"));
    QVERIFY2(query->saveCustomer(&last), qPrintable(query->lastError()));
    QCOMPARE(customerNames(query), QStringList({QStringLiteral("Hyvä"), QStringLiteral("Seuraava ja muutettu"),
                                                QStringLiteral("Viimeinen")}));
}

void tst_QueryStatements::failureInTransactionPoisonsNothingAfterRollback()
{
    OPEN_DATABASE();
    Database *db = m_test->database();
    Customer first = newCustomer(1, QStringLiteral("Ensimmäinen"));
    QVERIFY(query->saveCustomer(&first));
    QCOMPARE(customerNames(query).size(), 1);

    // On PostgreSQL a failure aborts the transaction: every later statement
    // in it fails until the rollback.
    QVERIFY(db->transaction());
    Customer inTransaction = newCustomer(2, QStringLiteral("Kesken"));
    QVERIFY(query->saveCustomer(&inTransaction));
    Customer bad = newCustomer(3, QString());
    QVERIFY(!query->saveCustomer(&bad));
    if (m_test->isPostgreSQL())
        QVERIFY(!query->fetchCustomers());
    QVERIFY(db->rollback());

    // After it every statement, failed or not, works again.
    QCOMPARE(customerNames(query), QStringList({QStringLiteral("Ensimmäinen")}));
    Customer second = newCustomer(2, QStringLiteral("Toinen"));
    QVERIFY2(query->saveCustomer(&second), qPrintable(query->lastError()));
    second.name = QStringLiteral("Toinen ja muutettu");
    QVERIFY2(query->saveCustomer(&second), qPrintable(query->lastError()));
    QCOMPARE(customerNames(query),
             QStringList({QStringLiteral("Ensimmäinen"), QStringLiteral("Toinen ja muutettu")}));
}

void tst_QueryStatements::closedConnectionTakesItsStatements()
{
    OPEN_DATABASE();
    Customer customer = newCustomer(1, QStringLiteral("Vanha yhteys"));
    QVERIFY(query->saveCustomer(&customer));
    QCOMPARE(customerNames(query).size(), 1);

    // A query that the backend still owns when it closes: its statements go
    // with the connection, and it runs nothing afterwards.
    Database *db = m_test->database();
    Query *owned = db->query();
    QCOMPARE(customerNames(owned).size(), 1);
    QVERIFY(owned->preparedStatementCount() > 0);
    m_query.release();
    db->close();
    QCOMPARE(owned->preparedStatementCount(), 0);
    QCOMPARE(query->preparedStatementCount(), 0);
    QVERIFY(!owned->fetchCustomers());
    QVERIFY(!owned->lastError().isEmpty());

    // A new connection under the same name: the old queries stay closed,
    // the new one prepares its statements on the new connection.
    std::unique_ptr<Database> reopened;
    if (m_test->isPostgreSQL())
        reopened = std::make_unique<PostgreSQLDatabase>();
    else
        reopened = std::make_unique<SQLiteDatabase>();
    QCOMPARE(reopened->connectionName(), db->connectionName());
    QSettings *settings = m_test->settings();
    settings->beginGroup(QStringLiteral("databases"));
    settings->beginReadArray(QStringLiteral("settings"));
    settings->setArrayIndex(0);
    const bool opened = reopened->open(settings);
    settings->endArray();
    settings->endGroup();
    QVERIFY2(opened, qPrintable(reopened->lastError()));

    QVERIFY(!owned->fetchCustomers());
    QVERIFY(!query->saveCustomer(&customer));
    std::unique_ptr<Query> fresh(reopened->query());
    QCOMPARE(customerNames(fresh.get()), QStringList({QStringLiteral("Vanha yhteys")}));
    Customer added = newCustomer(2, QStringLiteral("Uusi yhteys"));
    QVERIFY2(fresh->saveCustomer(&added), qPrintable(fresh->lastError()));
    QCOMPARE(customerNames(fresh.get()),
             QStringList({QStringLiteral("Vanha yhteys"), QStringLiteral("Uusi yhteys")}));
    fresh.reset();
    reopened->close();
    // The old backend deletes the query it owns; the test database deletes
    // the old backend.
}

void tst_QueryStatements::invoiceAmountsChangeInOneStatement()
{
    OPEN_DATABASE();
    Customer customer = newCustomer(1, QStringLiteral("Asiakas"));
    QVERIFY(query->saveCustomer(&customer));
    Invoice invoice = newInvoice(customer.id, 42);
    invoice.totalAmount = 1000;
    invoice.balance = 400;
    QVERIFY(query->saveInvoice(&invoice));

    int number = 0;
    QCOMPARE(query->addToInvoiceAmounts(invoice.id, 250, 250, &number), 1);
    QCOMPARE(number, 42);
    QCOMPARE(query->addToInvoiceAmounts(invoice.id, 0, -650, &number), 1);
    // Nothing to add still tells that the invoice is there.
    QCOMPARE(query->addToInvoiceAmounts(invoice.id, 0, 0, &number), 1);

    // An amount past the int columns changes nothing, and neither does a
    // missing invoice.
    const long long intMax = std::numeric_limits<int>::max();
    const long long intMin = std::numeric_limits<int>::min();
    QCOMPARE(query->addToInvoiceAmounts(invoice.id, intMax, 0, &number), 0);
    QCOMPARE(query->addToInvoiceAmounts(invoice.id, 0, intMin - 1, &number), 0);
    QCOMPARE(query->addToInvoiceAmounts(invoice.id + 1, 1, 1, &number), 0);
    QCOMPARE(query->addToInvoiceAmounts(invoice.id, intMax - 1250, intMin, &number), 1);

    QVERIFY(query->fetchInvoiceDetails(invoice.id));
    QVERIFY(query->next());
    Invoice read;
    query->invoiceDetails(&read);
    QCOMPARE(read.totalAmount, std::numeric_limits<int>::max());
    QCOMPARE(read.balance, std::numeric_limits<int>::min());
}

QTEST_GUILESS_MAIN(tst_QueryStatements)
#include "tst_querystatements.moc"
