/*
 * Builds a main window on a test company of its own: open() makes the company and registry, seeds
 * the database through a short-lived model and query, and then reopen() makes the window, which
 * opens company number 1. Every window shares the one registry, so the destructor drops the window
 * before the registry. The other helpers read stored invoice numbers, run outside statements and
 * store products through a query.
 */
#include "windowfixture.h"

#include "core/invoice.h"
#include "core/invoicecriteria.h"
#include "core/product.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/main/mainmodel.h"
#include "gui/main/mainwindow.h"
#include "tests/gui/support/testcompany.h"
#include "tests/support/testenvironment.h"

#include <QDebug>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QtTest>

#include <algorithm>

WindowFixture::WindowFixture() = default;

WindowFixture::~WindowFixture()
{
    // The window's model closes its database before the registry goes.
    m_window.reset();
    m_registry.reset();
}

bool WindowFixture::open(const QString &backend, const std::function<bool(Query *)> &seed)
{
    m_company = std::make_unique<TestCompany>(backend);
    m_registry = std::make_unique<Registry>();
    {
        // The seeding model and its query live only in this block, so both are destroyed before
        // reopen() builds the window on the same registry.
        MainModel seeder(m_registry.get());
        if (!m_company->open(m_registry.get(), &seeder))
            return false;
        const std::unique_ptr<Query> query(m_registry->database()->query());
        if (seed && !seed(query.get())) {
            qWarning().noquote() << "seeding the company failed:" << query->lastError();
            return false;
        }
    }
    return reopen();
}

bool WindowFixture::reopen()
{
    // Resetting first drops the old window, and its model's database with it, before the new one
    // is made on the same registry.
    m_window.reset();
    m_window = std::make_unique<MainWindow>(m_registry.get());
    // 1 is the number writeEntry() gives the company entry by default.
    return m_window->openDatabase(1);
}

bool WindowFixture::showInvoice(int invoiceId)
{
    m_window->show();
    return QTest::qWaitForWindowActive(m_window.get()) && m_window->mainModel()->invoice()->id == invoiceId;
}

QList<int> WindowFixture::storedInvoiceNumbers() const
{
    QList<int> numbers;
    const std::unique_ptr<Query> query(m_registry->database()->query());
    InvoiceCriteria criteria;
    criteria.clear();
    if (!query->fetchInvoiceSummaries(&criteria))
        return {-1};
    while (query->next()) {
        Invoice invoice;
        query->invoiceSummary(&invoice);
        numbers << invoice.number;
    }
    // Sorted so callers can compare with a fixed list whatever order the fetch returns.
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

bool WindowFixture::runStatement(const QString &sql) const
{
    return m_company->runStatement(sql);
}

bool WindowFixture::addProduct(Query *query, const QString &number, const QString &name, long long amount,
                               int vatRate, bool vatIncluded, Product *stored)
{
    Product product;
    product.number = number;
    product.name = name;
    product.unitCode = QStringLiteral("kpl");
    product.category = QStringLiteral("");
    // The one amount is taken as the price with VAT or without it, as vatIncluded says.
    if (vatIncluded)
        product.setAmountVatIncluded(amount);
    else
        product.setAmountVatExcluded(amount);
    product.vatRate = vatRate;
    if (!query->saveProduct(&product))
        return false;
    // stored is optional; when given it receives the product as it is after saveProduct().
    if (stored)
        *stored = product;
    return true;
}
