/*
 * Provides the data behind the customer list report as a list of customer pointers that the caller
 * fills from the registry or one at a time. sort reorders that list by a CustomerListColumn. value
 * answers the report's key paths from the same list and the seller name. exportToCSV writes the
 * list out as a whole file. run fetches nothing, so the rows have to be in place before the report
 * is drawn, and m_lastError is only set by a failed export.
 */
#include "customerlistprintmodel.h"

#include "customerlistcolumn.h"
#include "printmodelkeypath.h"

#include "core/atomicfile.h"
#include "core/csv.h"
#include "core/customer.h"
#include "core/masterdataformats.h"
#include "core/settings.h"
#include "db/registry.h"

#include <QFile>
#include <QTextStream>

#include <algorithm>

CustomerListPrintModel::CustomerListPrintModel(Registry *registry, QObject *parent)
    : PrintModel(parent)
    , m_registry(registry)
{
}

// Nothing is loaded here; the rows come from copyCustomersFromRegistry or addCustomer.
bool CustomerListPrintModel::run()
{
    return true;
}

QString CustomerListPrintModel::title() const
{
    return tr("Asiakasluettelo");
}

QString CustomerListPrintModel::lastError() const
{
    return m_lastError;
}

// Only the pointers are dropped; the Customer records are left untouched.
void CustomerListPrintModel::clear()
{
    m_customers.clear();
}

// Appends without clearing first, so calling it twice lists each customer twice. Null entries and
// customers marked deleted are skipped.
void CustomerListPrintModel::copyCustomersFromRegistry()
{
    const int count = m_registry->customerCount();
    for (int i = 0; i < count; ++i) {
        Customer *customer = m_registry->customer(i);
        if (customer && !customer->deleted)
            m_customers.append(customer);
    }
}

void CustomerListPrintModel::addCustomer(Customer *customer)
{
    m_customers.append(customer);
}

int CustomerListPrintModel::customerCount() const
{
    return m_customers.size();
}

void CustomerListPrintModel::sort(int column)
{
    // Holds the comparison chosen by the switch; it stays null only on the default path, which
    // returns before sorting.
    bool (*lessThan)(const Customer *, const Customer *) = nullptr;
    switch (column) {
    case CustomerListColumnNumber:
        lessThan = numberLessThan;
        break;
    case CustomerListColumnName:
        lessThan = nameLessThan;
        break;
    case CustomerListColumnStreetName:
        lessThan = streetNameLessThan;
        break;
    case CustomerListColumnPostCode:
        lessThan = postCodeLessThan;
        break;
    case CustomerListColumnTownName:
        lessThan = townNameLessThan;
        break;
    case CustomerListColumnCountry:
        lessThan = countryLessThan;
        break;
    case CustomerListColumnContact:
        lessThan = contactLessThan;
        break;
    default:
        return;
    }
    // The sort is stable, so customers with equal keys keep their earlier order. For example,
    // sorting by name and then by town leaves each town's customers in name order.
    std::stable_sort(m_customers.begin(), m_customers.end(), lessThan);
}

bool CustomerListPrintModel::numberLessThan(const Customer *a, const Customer *b)
{
    // The number is the only column compared as a number; the others use QString's operator<,
    // which compares by character code and is case-sensitive, so "Z" sorts before "a".
    return a->number < b->number;
}

bool CustomerListPrintModel::nameLessThan(const Customer *a, const Customer *b)
{
    return a->name < b->name;
}

bool CustomerListPrintModel::streetNameLessThan(const Customer *a, const Customer *b)
{
    return a->streetName < b->streetName;
}

bool CustomerListPrintModel::postCodeLessThan(const Customer *a, const Customer *b)
{
    return a->postCode < b->postCode;
}

bool CustomerListPrintModel::townNameLessThan(const Customer *a, const Customer *b)
{
    return a->townName < b->townName;
}

bool CustomerListPrintModel::countryLessThan(const Customer *a, const Customer *b)
{
    return a->country < b->country;
}

bool CustomerListPrintModel::contactLessThan(const Customer *a, const Customer *b)
{
    return a->contact < b->contact;
}

// Each key is removed from the path as it is read, so customerValue sees only what follows
// "customers". The "name" key gives the seller name from the settings, or an invalid value if
// there are no settings.
QVariant CustomerListPrintModel::value(QStringList &path)
{
    if (path.isEmpty())
        return QVariant();
    const QString key = path.takeFirst();
    if (key == QLatin1String("customers"))
        return customerValue(path);
    if (key == QLatin1String("name")) {
        const Settings *settings = m_registry->settings();
        return settings ? QVariant(settings->sellerName) : QVariant();
    }
    return QVariant();
}

QVariant CustomerListPrintModel::customerValue(QStringList &path) const
{
    if (path.isEmpty())
        return QVariant();
    int index = -1;
    // A length request returns the row count, an entry request sets index to the row, and anything
    // else returns an invalid value.
    const auto element = PrintModelKeyPath::takeListElement(path, m_customers.size(), &index);
    if (element == PrintModelKeyPath::ListElementLength)
        return m_customers.size();
    if (element != PrintModelKeyPath::ListElementEntry)
        return QVariant();
    const Customer *customer = m_customers.at(index);

    // The next key picks one field of the chosen customer; an unknown key returns an invalid
    // value.
    const QString key = path.takeFirst();
    if (key == QLatin1String("number"))
        return customer->number;
    if (key == QLatin1String("name"))
        return customer->name;
    if (key == QLatin1String("streetName"))
        return customer->streetName;
    if (key == QLatin1String("postCode"))
        return customer->postCode;
    if (key == QLatin1String("townName"))
        return customer->townName;
    if (key == QLatin1String("country"))
        return customer->country;
    if (key == QLatin1String("contact"))
        return customer->contact;
    if (key == QLatin1String("vatNumber"))
        return customer->vatNumber;
    if (key == QLatin1String("emailAddress"))
        return customer->emailAddress;
    if (key == QLatin1String("phoneNumber"))
        return customer->phoneNumber;
    return QVariant();
}

// On failure the file's error text is kept in m_lastError and false is returned.
bool CustomerListPrintModel::exportToCSV(const QString &fileName, const QString &delimiter)
{
    // The file appears only when whole: a full disk or a failed write
    // leaves neither a cut file nor a damaged old one.
    AtomicFile file(fileName);
    if (!file.open()) {
        m_lastError = file.errorString();
        return false;
    }

    // The text stream writes into the device that the commit at the end finally puts in place.
    QTextStream stream(file.device());
    CSV csv(&stream);
    csv.setDelimiters(delimiter);

    // The customer import knows an exported list by this same header.
    for (const QString &name : CustomerCSVFormat::exportHeader())
        csv.writeField(name);
    csv.writeLine();

    // Fields are written by position only, so their order has to match the header row written
    // above.
    for (const Customer *customer : qAsConst(m_customers)) {
        csv.writeField(QString::number(customer->number));
        csv.writeField(customer->name);
        csv.writeField(customer->streetName);
        csv.writeField(customer->postCode);
        csv.writeField(customer->townName);
        csv.writeField(customer->country);
        csv.writeField(customer->contact);
        csv.writeField(customer->emailAddress);
        csv.writeField(customer->phoneNumber);
        csv.writeField(customer->vatNumber);
        csv.writeField(customer->referenceNumber);
        csv.writeField(customer->paymentTerms);
        csv.writeField(customer->property(QStringLiteral("e1")).toString());
        csv.writeField(customer->property(QStringLiteral("e2")).toString());
        csv.writeField(customer->property(QStringLiteral("c1")).toString());
        csv.writeField(customer->property(QStringLiteral("c2")).toString());
        csv.writeLine();
    }

    // Flushes the stream's buffered text to the device before the commit, so the committed file is
    // complete.
    stream.flush();
    if (!file.commit()) {
        m_lastError = file.errorString();
        return false;
    }
    return true;
}
