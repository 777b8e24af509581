/*
 * Checks that InvoiceCriteria and PaymentCriteria start out cleared, that clear() returns filled
 * criteria to that state, and that copy() carries every field to the target. The fields helpers
 * flatten each struct into a QVariantList so one QCOMPARE covers all members, and the filled
 * helpers set each member to a value differing from its cleared one.
 */
#include "core/invoicecriteria.h"
#include "core/paymentcriteria.h"

#include <QtTest>

namespace {

QVariantList fields(const InvoiceCriteria &c)
{
    // QString equality treats null and empty as equal, so the two isNull flags let the list tell
    // them apart.
    return {c.dateFrom,   c.dateTo,      c.dueDateFrom,     c.dueDateTo, c.deliveryDateFrom, c.deliveryDateTo,
            c.numberFrom, c.numberTo,    c.number,          c.id,        c.customerId,       c.typeMask,
            c.balanceMode, c.balanceDate, c.referenceNumber, c.text,     c.limit,            c.descending,
            c.referenceNumber.isNull(), c.text.isNull()};
}

QVariantList fields(const PaymentCriteria &c)
{
    return {c.dateFrom, c.dateTo, c.invoiceId, c.idFrom, c.idTo, c.bankAccountId};
}

InvoiceCriteria filledInvoiceCriteria()
{
    InvoiceCriteria c;
    c.dateFrom = QDate(2024, 1, 1);
    c.dateTo = QDate(2024, 1, 31);
    c.dueDateFrom = QDate(2024, 2, 1);
    c.dueDateTo = QDate(2024, 2, 29);
    c.deliveryDateFrom = QDate(2023, 12, 1);
    c.deliveryDateTo = QDate(2023, 12, 31);
    c.numberFrom = 1000;
    c.numberTo = 1999;
    c.number = 1042;
    c.id = 7;
    c.customerId = 3;
    c.typeMask = 0x5;
    c.balanceMode = 1;
    c.balanceDate = QDate(2024, 3, 5);
    c.referenceNumber = QStringLiteral("10428");
    c.text = QStringLiteral("asennus*");
    c.limit = 50;
    c.descending = true;
    return c;
}

PaymentCriteria filledPaymentCriteria()
{
    PaymentCriteria c;
    c.dateFrom = QDate(2024, 1, 1);
    c.dateTo = QDate(2024, 12, 31);
    c.invoiceId = 12;
    c.idFrom = 100;
    c.idTo = 200;
    c.bankAccountId = 2;
    return c;
}

} // namespace

class tst_Criteria : public QObject
{
    Q_OBJECT
private slots:
    void invoiceCriteriaCleared();
    void invoiceCriteriaCopy();
    void paymentCriteriaCleared();
    void paymentCriteriaCopy();
};

void tst_Criteria::invoiceCriteriaCleared()
{
    // Cleared means null dates and strings, -1 for numbers, modes and limit, and descending false;
    // the last two true values are the isNull flags.
    const QVariantList cleared{QDate(), QDate(), QDate(), QDate(), QDate(), QDate(), -1, -1, -1, -1, -1, -1,
                               -1,      QDate(), QString(), QString(), -1, false, true, true};
    // A default-constructed object must already equal the cleared state.
    QCOMPARE(fields(InvoiceCriteria()), cleared);

    InvoiceCriteria criteria = filledInvoiceCriteria();
    criteria.clear();
    QCOMPARE(fields(criteria), cleared);
}

void tst_Criteria::invoiceCriteriaCopy()
{
    const InvoiceCriteria source = filledInvoiceCriteria();
    InvoiceCriteria target;
    source.copy(&target);
    QCOMPARE(fields(target), fields(source));
    // An empty text stays empty, not null, and a null one null.
    InvoiceCriteria withEmpty;
    withEmpty.text = QLatin1String("");
    // The target still holds the filled values, so this also shows copy overwrites each field: its
    // reference number, 10428 before, becomes null again.
    withEmpty.copy(&target);
    QVERIFY(!target.text.isNull());
    QVERIFY(target.referenceNumber.isNull());
}

void tst_Criteria::paymentCriteriaCleared()
{
    const QVariantList cleared{QDate(), QDate(), -1, -1, -1, -1};
    QCOMPARE(fields(PaymentCriteria()), cleared);
    PaymentCriteria criteria = filledPaymentCriteria();
    criteria.clear();
    QCOMPARE(fields(criteria), cleared);
}

void tst_Criteria::paymentCriteriaCopy()
{
    const PaymentCriteria source = filledPaymentCriteria();
    PaymentCriteria target;
    source.copy(&target);
    QCOMPARE(fields(target), fields(source));
}

QTEST_GUILESS_MAIN(tst_Criteria)
#include "tst_criteria.moc"
