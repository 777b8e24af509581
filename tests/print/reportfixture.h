#ifndef NORVELA_REPORTFIXTURE_H
#define NORVELA_REPORTFIXTURE_H

#include "core/bankaccount.h"
#include "core/customer.h"
#include "core/invoice.h"
#include "core/invoiceitem.h"
#include "core/payment.h"
#include "core/settings.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "tests/db/support/testdatabase.h"

#include <QDate>
#include <QSettings>
#include <QString>

#include <memory>

// A company database on one backend with a registry over it, and short
// ways to add the customers, bank accounts, invoices, rows and payments
// that a report test lists. Everything goes through the database layer, as
// the programs themselves write it.
class ReportFixture
{
public:
    explicit ReportFixture(const QString &backend)
        : m_database(backend)
    {
    }

    ~ReportFixture()
    {
        m_query.reset();
        m_registry.setConnected(false);
        m_registry.setDatabase(nullptr);
    }

    bool open(QString *error)
    {
        if (!m_database.createEmptyDatabase(error))
            return false;
        bool ok = false;
        Database *database = m_database.open(true, &ok);
        if (!ok) {
            *error = database->lastError();
            return false;
        }
        m_registry.loadSettings(m_database.folder() + QStringLiteral("/Norvela-registry.ini"));
        m_registry.setDatabase(database);
        m_registry.setConnected(true);
        m_query.reset(database->query());
        return refresh(error);
    }

    // Brings the registry's settings record, customers and bank accounts up
    // to what the database holds.
    bool refresh(QString *error)
    {
        if (m_registry.fetchSettings(m_query.get()) && m_registry.fetchCustomers(m_query.get())
            && m_registry.fetchBankAccounts(m_query.get()))
            return true;
        *error = m_query->lastError();
        return false;
    }

    Registry *registry() { return &m_registry; }
    Query *query() { return m_query.get(); }
    TestDatabase *testDatabase() { return &m_database; }

    int addCustomer(int number, const QString &name)
    {
        Customer customer;
        customer.number = number;
        customer.name = name;
        return m_query->saveCustomer(&customer) ? customer.id : -1;
    }

    bool saveCustomer(Customer *customer) { return m_query->saveCustomer(customer); }

    int addBankAccount(const QString &name, const QString &shortName, const QString &iban)
    {
        BankAccount account;
        account.name = name;
        account.shortName = shortName;
        account.iban = iban;
        account.bic = QStringLiteral("NDEAFIHH");
        return m_query->saveBankAccount(&account) ? account.id : -1;
    }

    // Total and balance in cents; the rows are added separately.
    // The due date is 14 days after the date unless given.
    int addInvoice(int number, int customerId, const QDate &date, int totalAmount, int balance,
                   const QDate &deliveryDate = QDate(), const QDate &dueDate = QDate())
    {
        Invoice invoice;
        invoice.customerId = customerId;
        invoice.number = number;
        invoice.date = date;
        invoice.dueDate = dueDate.isValid() ? dueDate : date.addDays(14);
        invoice.deliveryDate = deliveryDate;
        invoice.paymentTerms = QStringLiteral("14 päivää netto");
        invoice.delivery = QLatin1String("");
        invoice.buyerRef = QLatin1String("");
        invoice.sellerRef = QLatin1String("");
        invoice.referenceNumber = Invoice::appendCheckDigitToReferenceNumber(QString::number(number));
        invoice.totalAmount = totalAmount;
        invoice.balance = balance;
        return m_query->saveInvoice(&invoice) ? invoice.id : -1;
    }

    // One row of quantity 1 whose total with VAT is the given cents.
    bool addItem(int invoiceId, int rowNumber, int centsVatIncluded, int vatRate, const QString &text = QString())
    {
        InvoiceItem item;
        item.invoiceId = invoiceId;
        item.rowNumber = rowNumber;
        item.productNumber = QLatin1String("");
        item.productName = QStringLiteral("Tuote");
        item.unitCode = QStringLiteral("kpl");
        item.text = text.isNull() ? QLatin1String("") : text;
        item.quantity = 10000;
        item.setAmountVatIncluded(static_cast<long long>(centsVatIncluded) * 100);
        item.vatRate = vatRate;
        return m_query->saveInvoiceItem(&item);
    }

    int addPayment(int invoiceId, const QDate &date, int amount, int bankAccountId = -1)
    {
        Payment payment;
        payment.invoiceId = invoiceId;
        payment.date = date;
        payment.amount = amount;
        payment.bankAccountId = bankAccountId;
        return m_query->savePayment(&payment) ? payment.id : -1;
    }

private:
    TestDatabase m_database;
    Registry m_registry;
    std::unique_ptr<Query> m_query;
};

#endif
