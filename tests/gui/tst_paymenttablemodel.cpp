/*
 * Tests PaymentTableModel, the table of one invoice's payments, with date, bank account and amount
 * columns. init builds a fresh sqlite company for each test, holding one invoice and two payments
 * of 1 234,56 and 5,00 on two bank accounts. It then deletes the second account, so one payment
 * points at an account the registry no longer lists. The tests load that invoice's payments, edit
 * them through setData, insert and remove rows, and save with savePayments. committed is called
 * after a save outside a transaction or after a successful commit.
 */
#include "core/payment.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/main/mainmodel.h"
#include "gui/main/paymenttablemodel.h"
#include "tests/gui/support/storedinvoices.h"
#include "tests/gui/support/testcompany.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

class TestPaymentTableModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void showsAndEdits();
    void refusesEdits_data();
    void refusesEdits();
    void savesRemovalsAndNewRows();
    void rolledBackInsertIsStoredAgain();

private:

    std::unique_ptr<TestCompany> m_company;
    std::unique_ptr<Registry> m_registry;
    std::unique_ptr<MainModel> m_mainModel;
    int m_invoiceId = -1;
    int m_accountOp = -1;
    int m_accountNordea = -1;
};

void TestPaymentTableModel::initTestCase()
{
    // The Finnish locale gives the shown forms "10.3.2024" and "1 234,56".
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
}

void TestPaymentTableModel::init()
{
    m_company = std::make_unique<TestCompany>(QStringLiteral("sqlite"));
    m_registry = std::make_unique<Registry>();
    m_mainModel = std::make_unique<MainModel>(m_registry.get());
    QVERIFY(m_company->open(m_registry.get(), m_mainModel.get()));
    std::unique_ptr<Query> query(m_registry->database()->query());
    const QDate date(2024, 3, 1);
    m_invoiceId = TestCompany::addInvoice(query.get(), 1, -1, date, date, 200000, 200000);
    m_accountOp = TestCompany::addBankAccount(query.get(), QStringLiteral("OP"));
    m_accountNordea = TestCompany::addBankAccount(query.get(), QStringLiteral("Nordea"));
    QVERIFY(m_invoiceId >= 0 && m_accountOp >= 0 && m_accountNordea >= 0);
    // Amounts are in hundredths: 123456 is shown as 1 234,56 and 500 as 5,00.
    QVERIFY(TestCompany::addPayment(query.get(), m_invoiceId, QDate(2024, 3, 10), 123456, m_accountOp) >= 0);
    QVERIFY(TestCompany::addPayment(query.get(), m_invoiceId, QDate(2024, 3, 11), 500, m_accountNordea) >= 0);
    // The second account is deleted after its payment is stored, and the registry's list is
    // fetched again. That payment keeps an account id that has no entry in the list.
    QVERIFY(query->deleteBankAccount(m_accountNordea));
    QVERIFY(m_registry->fetchBankAccounts(query.get()));
}

void TestPaymentTableModel::cleanup()
{
    // Objects are released in the reverse order they were made: the main model goes before the
    // registry it was given, and the company goes last.
    m_mainModel.reset();
    m_registry.reset();
    m_company.reset();
}


void TestPaymentTableModel::showsAndEdits()
{
    PaymentTableModel model(m_registry.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    std::unique_ptr<Query> query(m_registry->database()->query());
    QVERIFY(model.loadPayments(query.get(), m_invoiceId));
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.columnCount(), 3);
    QVERIFY(!model.isChanged());

    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("10.3.2024"));
    QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("OP"));
    // The edit role of the account column is the combo index: 1 for the first listed account, 0
    // for no entry.
    QCOMPARE(model.index(0, 1).data(Qt::EditRole).toInt(), 1);
    QCOMPARE(model.index(0, 2).data().toString(), QString::fromUtf8("1\u00a0234,56"));
    // The edit text has no group separator, so it can be typed back as it is.
    QCOMPARE(model.index(0, 2).data(Qt::EditRole).toString(), QStringLiteral("1234,56"));
    QCOMPARE(model.index(0, 2).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    // A deleted account still shows its name but has no combo entry.
    QCOMPARE(model.index(1, 1).data().toString(), QStringLiteral("Nordea"));
    QCOMPARE(model.index(1, 1).data(Qt::EditRole).toInt(), 0);
    // 123456 + 500 = 123956.
    QCOMPARE(model.totalAmount(), 123956);
    // Until setEditable(true) no cell can be edited.
    QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));

    model.setEditable(true);
    QVERIFY(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // "12,5" is read as 12,50 and stored as 1250 hundredths; a single dataChanged follows.
    QVERIFY(model.setData(model.index(0, 2), QStringLiteral("12,5")));
    QCOMPARE(model.payment(0)->amount, 1250);
    QCOMPARE(model.index(0, 2).data().toString(), QStringLiteral("12,50"));
    QCOMPARE(changed.count(), 1);
    QVERIFY(model.isChanged());

    QVERIFY(model.setData(model.index(1, 1), 1));
    QCOMPARE(model.payment(1)->bankAccountId, m_accountOp);
    // Index 0 clears the account, so bankAccountId becomes -1.
    QVERIFY(model.setData(model.index(1, 1), 0));
    QCOMPARE(model.payment(1)->bankAccountId, -1);

    QVERIFY(model.setData(model.index(1, 0), QStringLiteral("5.4.2024")));
    QCOMPARE(model.payment(1)->date, QDate(2024, 4, 5));
    QCOMPARE(model.emptyDate(), -1);
    // An empty text clears the date. emptyDate then gives the row of the cleared date, 1 here, and
    // -1 while every date is set.
    QVERIFY(model.setData(model.index(1, 0), QString()));
    QVERIFY(!model.payment(1)->date.isValid());
    QCOMPARE(model.emptyDate(), 1);

    // A new row gets today's date and id -1, meaning it is not stored yet.
    QVERIFY(model.insertRow(0));
    QCOMPARE(model.payment(0)->date, QDate::currentDate());
    QCOMPARE(model.payment(0)->id, -1);
    // setPayment fills the row's three fields at once.
    model.setPayment(0, QDate(2024, 1, 2), m_accountOp, 700);
    QCOMPARE(model.index(0, 2).data().toString(), QStringLiteral("7,00"));
}

void TestPaymentTableModel::refusesEdits_data()
{
    QTest::addColumn<bool>("editable");
    QTest::addColumn<int>("column");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("role");

    // Each row holds one thing that must make setData return false and leave row 0 as it was. The
    // cases are a model that is not editable, the display role, text that is no amount or date,
    // combo index 5 beyond the single listed account, and column 3 beyond the three columns.
    QTest::newRow("not editable") << false << 2 << QVariant(QStringLiteral("1,00")) << int(Qt::EditRole);
    QTest::newRow("display role") << true << 2 << QVariant(QStringLiteral("1,00")) << int(Qt::DisplayRole);
    QTest::newRow("bad amount") << true << 2 << QVariant(QStringLiteral("abc")) << int(Qt::EditRole);
    QTest::newRow("bad date") << true << 0 << QVariant(QStringLiteral("32.13.2024")) << int(Qt::EditRole);
    QTest::newRow("no such account") << true << 1 << QVariant(5) << int(Qt::EditRole);
    QTest::newRow("no such column") << true << 3 << QVariant(1) << int(Qt::EditRole);
}

void TestPaymentTableModel::refusesEdits()
{
    QFETCH(bool, editable);
    QFETCH(int, column);
    QFETCH(QVariant, value);
    QFETCH(int, role);

    PaymentTableModel model(m_registry.get());
    std::unique_ptr<Query> query(m_registry->database()->query());
    QVERIFY(model.loadPayments(query.get(), m_invoiceId));
    model.setEditable(editable);
    const Payment before = *model.payment(0);
    QVERIFY(!model.setData(model.index(0, column), value, role));
    QCOMPARE(model.payment(0)->amount, before.amount);
    QCOMPARE(model.payment(0)->date, before.date);
    QCOMPARE(model.payment(0)->bankAccountId, before.bankAccountId);
    // A refused edit must not mark the model as changed.
    QVERIFY(!model.isChanged());
}

void TestPaymentTableModel::savesRemovalsAndNewRows()
{
    PaymentTableModel model(m_registry.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    std::unique_ptr<Query> query(m_registry->database()->query());
    QVERIFY(model.loadPayments(query.get(), m_invoiceId));
    model.setEditable(true);

    // An untouched table needs no query at all.
    QVERIFY(model.savePayments(nullptr, m_invoiceId));

    // A row inserted and then removed before saving still leaves the model marked as changed.
    QVERIFY(model.insertRow(2));
    QVERIFY(model.removeRow(2));
    QVERIFY(model.isChanged());
    QVERIFY(model.removeRow(0));
    // There is no row 5, so the removal is refused.
    QVERIFY(!model.removeRow(5));
    QVERIFY(model.insertRow(1));
    // "3" means 3,00, that is 300 hundredths.
    QVERIFY(model.setData(model.index(1, 2), QStringLiteral("3")));
    // The save deletes the removed 1 234,56 payment and stores the new row, which then carries the
    // invoice id and a stored id.
    QVERIFY(model.savePayments(query.get(), m_invoiceId));
    model.committed();
    QVERIFY(!model.isChanged());
    QCOMPARE(model.payment(1)->invoiceId, m_invoiceId);
    QVERIFY(model.payment(1)->id >= 0);

    QVERIFY(model.loadPayments(query.get(), m_invoiceId));
    QCOMPARE(model.rowCount(), 2);
    // After reloading, the two rows add up to 500 + 300 = 800.
    QCOMPARE(model.totalAmount(), 800);
    model.clearPayments();
    QCOMPARE(model.rowCount(), 0);
}

void TestPaymentTableModel::rolledBackInsertIsStoredAgain()
{
    PaymentTableModel model(m_registry.get());
    std::unique_ptr<Query> query(m_registry->database()->query());
    QVERIFY(model.loadPayments(query.get(), m_invoiceId));
    model.setEditable(true);
    QVERIFY(model.insertRow(2));
    QVERIFY(model.setData(model.index(2, 2), QStringLiteral("1")));
    Database *database = m_registry->database();

    QVERIFY(database->transaction());
    QVERIFY(model.savePayments(query.get(), m_invoiceId));
    // Inside the transaction the new row is given a stored id.
    QVERIFY(model.payment(2)->id >= 0);
    QVERIFY(database->rollback());
    // After the rollback the database again holds only the first two payments, although the row
    // still carries the id it was given.
    QCOMPARE(StoredInvoices::paymentCount(m_registry.get(), m_invoiceId), 2);

    QVERIFY(database->transaction());
    // Saving again after the rollback stores the row once more.
    QVERIFY2(model.savePayments(query.get(), m_invoiceId), qPrintable(query->lastError()));
    QVERIFY(database->commit());
    // committed is called only once the commit has succeeded.
    model.committed();
    // The count goes from 2 to 3: the rolled-back row is now stored.
    QCOMPARE(StoredInvoices::paymentCount(m_registry.get(), m_invoiceId), 3);
}

QTEST_GUILESS_MAIN(TestPaymentTableModel)
#include "tst_paymenttablemodel.moc"
