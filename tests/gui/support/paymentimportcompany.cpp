/*
 * Builds the company that the payment import tests share: a test company opened through its own
 * registry and main model, with one customer and one bank account added. It then hands out
 * invoices, files and dialogs bound to it. open() must run first, since the other methods use the
 * registry's database, the customer id and the company folder that it sets up.
 */
#include "paymentimportcompany.h"

#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/main/mainmodel.h"
#include "gui/workflow/irpdialog.h"
#include "tests/gui/support/paymentfiles.h"
#include "tests/gui/support/testcompany.h"

#include <QSettings>

// The members are built in their declared order, so the registry exists before the model that is
// given it.
PaymentImportCompany::PaymentImportCompany(const QString &backend)
    : m_company(std::make_unique<TestCompany>(backend)),
      m_registry(std::make_unique<Registry>()),
      m_model(std::make_unique<MainModel>(m_registry.get()))
{
}

PaymentImportCompany::~PaymentImportCompany() = default;

bool PaymentImportCompany::open()
{
    if (!m_company->open(m_registry.get(), m_model.get()))
        return false;
    const std::unique_ptr<Query> query(m_registry->database()->query());
    m_customerId = TestCompany::addCustomer(query.get(), QStringLiteral("Maksaja Oy"));
    m_bankAccountId = TestCompany::addBankAccount(query.get(), QStringLiteral("Aktia"));
    // A failed add leaves its id at -1, which makes open() false. The model's data is fetched once
    // more after both adds.
    return m_customerId > 0 && m_bankAccountId > 0 && m_model->fetchData();
}

int PaymentImportCompany::addInvoice(int number, const QString &reference, int balance) const
{
    const std::unique_ptr<Query> query(m_registry->database()->query());
    return PaymentFiles::addInvoice(query.get(), number, m_customerId, reference, balance);
}

QString PaymentImportCompany::writeFile(const QString &name, const QByteArray &content) const
{
    return PaymentFiles::writeFile(m_company->folder(), name, content);
}

std::unique_ptr<IRPDialog> PaymentImportCompany::openDialog(const QString &fileName) const
{
    // The file name is stored in the app settings before the dialog is built, because the dialog
    // reads the name from there.
    m_registry->appSettings()->setValue(QStringLiteral("incomingReferencePayments/filename"), fileName);
    return std::make_unique<IRPDialog>(m_registry.get());
}
