#ifndef NORVELA_CUSTOMERLISTPRINTMODEL_H
#define NORVELA_CUSTOMERLISTPRINTMODEL_H

#include "printmodel.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class Customer;
class Registry;

// The customer list ("Asiakasluettelo"). It fetches nothing: the caller
// hands it the customers to list, which it only points to, so they must
// outlive every use of the model (a print preview redraws from them).
class CustomerListPrintModel : public PrintModel
{
    Q_OBJECT
public:
    explicit CustomerListPrintModel(Registry *registry, QObject *parent = nullptr);

    bool run() override;
    QString title() const override;
    QString lastError() const override;

    // Forgets the rows; the records are left alone.
    void clear();
    // Appends the registry's customers, those marked deleted excluded.
    void copyCustomersFromRegistry();
    void addCustomer(Customer *customer);
    int customerCount() const;

    // A stable ascending sort by the CustomerListColumn; another value
    // leaves the order.
    void sort(int column);

    using PrintModel::value;
    QVariant value(QStringList &path) override;
    bool exportToCSV(const QString &fileName, const QString &delimiter) override;

    static bool numberLessThan(const Customer *a, const Customer *b);
    static bool nameLessThan(const Customer *a, const Customer *b);
    static bool streetNameLessThan(const Customer *a, const Customer *b);
    static bool postCodeLessThan(const Customer *a, const Customer *b);
    static bool townNameLessThan(const Customer *a, const Customer *b);
    static bool countryLessThan(const Customer *a, const Customer *b);
    static bool contactLessThan(const Customer *a, const Customer *b);

private:
    QVariant customerValue(QStringList &path) const;

    Registry *m_registry;
    QString m_lastError;
    QList<Customer *> m_customers;
};

#endif
