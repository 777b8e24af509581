#ifndef NORVELA_INVOICEFIXTURE_H
#define NORVELA_INVOICEFIXTURE_H

#include "core/bankaccount.h"
#include "core/customer.h"
#include "core/invoice.h"
#include "core/invoiceitem.h"
#include "core/settings.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "tests/db/support/testdatabase.h"

#include <QDate>
#include <QList>
#include <QString>

#include <memory>

// A company database with the data an invoice needs: the seller, a visible
// and a hidden bank account, one customer and invoices added by the test.
// Everything goes through the query layer, as the programs write it, and
// the registry is filled from the database, as the programs fill it.
class InvoiceFixture
{
public:
    explicit InvoiceFixture(const QString &backend = QStringLiteral("sqlite"))
        : m_database(backend)
    {
    }

    ~InvoiceFixture()
    {
        closeDatabase();
        m_registry.reset();
    }

    // Creates the database and writes the company's data; false with the
    // reason in error.
    bool open(QString *error)
    {
        bool ok = false;
        Database *database = m_database.open(true, &ok);
        if (!ok) {
            *error = database->lastError();
            return false;
        }
        m_query.reset(database->query());
        m_registry.reset(new Registry);
        m_registry->setDatabase(database);
        if (!m_registry->fetchSettings(m_query.get()))
            return fail(error);

        Settings *settings = m_registry->settings();
        settings->sellerName = QStringLiteral("Norvela Testi Oy");
        settings->sellerStreetName = QStringLiteral("Laskukatu 5");
        settings->sellerPostCode = QStringLiteral("00100");
        settings->sellerTownName = QStringLiteral("Helsinki");
        settings->sellerCountry = QStringLiteral("Suomi");
        settings->sellerBusinessId = QStringLiteral("1234567-1");
        settings->setProperty(QStringLiteral("seller/phoneNumber"), QStringLiteral("09 555 1234"));
        settings->setProperty(QStringLiteral("seller/emailAddress"), QStringLiteral("laskutus@example.fi"));
        settings->setProperty(QStringLiteral("seller/webAddress"), QStringLiteral("https://www.example.fi/"));
        settings->setProperty(QStringLiteral("seller/vatNumber"), QStringLiteral("FI12345671"));
        settings->setProperty(QStringLiteral("settings/periodForComplaints"), QStringLiteral("7 päivää"));
        settings->setProperty(QStringLiteral("invoiceForm/footer/text1"), QStringLiteral("Kiitos tilauksesta"));
        if (!saveSettings())
            return fail(error);

        BankAccount account;
        account.name = QStringLiteral("Aktia");
        account.iban = QStringLiteral("FI7944052020036082");
        account.bic = QStringLiteral("HELSFIHH");
        account.visible = true;
        account.rowNumber = 0;
        BankAccount hidden;
        hidden.name = QStringLiteral("Nordea");
        hidden.iban = QStringLiteral("FI2112345600000785");
        hidden.bic = QStringLiteral("NDEAFIHH");
        hidden.visible = false;
        hidden.rowNumber = 1;
        if (!m_query->saveBankAccount(&account) || !m_query->saveBankAccount(&hidden))
            return fail(error);

        Customer customer;
        customer.number = 1001;
        customer.name = QStringLiteral("Asiakas Oy");
        customer.streetName = QStringLiteral("Ostajantie 2");
        customer.postCode = QStringLiteral("02100");
        customer.townName = QStringLiteral("Espoo");
        customer.country = QStringLiteral("Suomi");
        customer.contact = QStringLiteral("Maija Meikäläinen");
        customer.vatNumber = QStringLiteral("7654321-2");
        if (!m_query->saveCustomer(&customer))
            return fail(error);
        customerId = customer.id;

        return refresh(error);
    }

    // Reads the settings record, customers and bank accounts again, as a
    // program does after opening a database.
    bool refresh(QString *error)
    {
        if (!m_registry->fetchSettings(m_query.get()) || !m_registry->fetchCustomers(m_query.get())
            || !m_registry->fetchBankAccounts(m_query.get()))
            return fail(error);
        return true;
    }

    // The backends share one connection name per kind, so a test that
    // needs a second database closes the first one. The registry keeps its
    // records.
    void closeDatabase()
    {
        m_query.reset();
        if (m_registry)
            m_registry->setDatabase(nullptr);
        m_database.close();
    }

    bool saveSettings() { return m_query->saveSettings(m_registry->settings()); }

    // The invoice of the bank barcode example: 4 883,15 due on 12.6.2010
    // with the reference 868516259619897, as two rows at 24 % and 14 %.
    Invoice exampleInvoice(int number) const
    {
        Invoice invoice;
        invoice.customerId = customerId;
        invoice.type = 0;
        invoice.number = number;
        invoice.date = QDate(2010, 5, 29);
        invoice.dueDate = QDate(2010, 6, 12);
        invoice.paymentTerms = QStringLiteral("14 päivää netto");
        invoice.delivery = QStringLiteral("Nouto");
        invoice.buyerRef = QStringLiteral("Tilaus 77");
        invoice.sellerRef = QStringLiteral("MM");
        invoice.interestOnArrears = 800;
        invoice.referenceNumber = QStringLiteral("868516259619897");
        invoice.totalAmount = 488315;
        invoice.balance = 488315;
        return invoice;
    }

    static InvoiceItem item(const QString &productNumber, const QString &name, long long quantity,
                            long long amountVatIncluded, int vatRate)
    {
        // The database refuses null texts.
        const auto text = [](const QString &value) { return value.isNull() ? QString(QLatin1String("")) : value; };
        InvoiceItem item;
        item.productNumber = text(productNumber);
        item.productName = text(name);
        item.quantity = quantity;
        item.unitCode = QStringLiteral("kpl");
        item.setAmountVatIncluded(amountVatIncluded);
        item.vatRate = vatRate;
        item.text = QString(QLatin1String(""));
        return item;
    }

    static QList<InvoiceItem> exampleItems()
    {
        return {item(QStringLiteral("P-100"), QStringLiteral("Konsultointi"), 10000, 30000000, 2400),
                item(QStringLiteral("K-7"), QStringLiteral("Kirja"), 10000, 18831500, 1400)};
    }

    // Saves the invoice and its rows (numbered in order); the invoice gets
    // its id.
    bool addInvoice(Invoice *invoice, QList<InvoiceItem> items, QString *error)
    {
        if (!m_query->saveInvoice(invoice))
            return fail(error);
        for (int i = 0; i < items.size(); ++i) {
            items[i].invoiceId = invoice->id;
            items[i].rowNumber = i;
            if (!m_query->saveInvoiceItem(&items[i]))
                return fail(error);
        }
        return true;
    }

    Registry *registry() const { return m_registry.get(); }
    Query *query() const { return m_query.get(); }
    TestDatabase &database() { return m_database; }

    int customerId = -1;

private:
    bool fail(QString *error)
    {
        *error = m_query ? m_query->lastError() : QString();
        return false;
    }

    TestDatabase m_database;
    std::unique_ptr<Registry> m_registry;
    std::unique_ptr<Query> m_query;
};

#endif
