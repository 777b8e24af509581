#ifndef NORVELA_PAYMENTIMPORTCOMPANY_H
#define NORVELA_PAYMENTIMPORTCOMPANY_H

#include <QByteArray>
#include <QString>

#include <memory>

class IRPDialog;
class MainModel;
class Registry;
class TestCompany;

// A company for the tests of the payment import dialog: the customer
// Maksaja Oy and the bank account "Aktia" (the company's account), opened
// and fetched through a main model as the program does.
class PaymentImportCompany
{
public:
    // "sqlite" or "postgresql", as the tests' backend column says.
    explicit PaymentImportCompany(const QString &backend);
    ~PaymentImportCompany();

    // False with the reason as a warning.
    bool open();

    TestCompany *company() const { return m_company.get(); }
    Registry *registry() const { return m_registry.get(); }
    MainModel *model() const { return m_model.get(); }
    int customerId() const { return m_customerId; }
    int bankAccountId() const { return m_bankAccountId; }

    // Maksaja Oy's invoice of the reference and open balance; its id, or -1.
    int addInvoice(int number, const QString &reference, int balance) const;
    // Writes the content into the company's folder; the file's path.
    QString writeFile(const QString &name, const QByteArray &content) const;
    // The import dialog, which reads the file it was last given.
    std::unique_ptr<IRPDialog> openDialog(const QString &fileName) const;

private:
    std::unique_ptr<TestCompany> m_company;
    std::unique_ptr<Registry> m_registry;
    std::unique_ptr<MainModel> m_model;
    int m_customerId = -1;
    int m_bankAccountId = -1;
};

#endif
