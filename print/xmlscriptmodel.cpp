/*
 * Resolves the Finvoice script model's slash-separated keys. value() splits a key and passes the
 * parts to the branch named by the first one, which takes the rest; an unknown or empty key gives
 * a null QVariant. The buyer's VAT number and business ID are both converted from the customer's
 * one stored vatNumber field.
 */
#include "xmlscriptmodel.h"

#include "core/customer.h"

XmlScriptModel::XmlScriptModel(Registry *registry, QObject *parent)
    : InvoicePrintModel(registry, parent)
    , m_xmlSchemaVersion(QStringLiteral(""))
{
}

XmlScriptModel::~XmlScriptModel()
{
    clear();
}

QString XmlScriptModel::xmlSchemaVersion() const
{
    return m_xmlSchemaVersion;
}

void XmlScriptModel::setXmlSchemaVersion(const QString &version)
{
    m_xmlSchemaVersion = version;
}

QString XmlScriptModel::title() const
{
    return QString();
}

QVariant XmlScriptModel::value(const QString &keyPath)
{
    QStringList path = keyPath.split(QLatin1Char('/'));
    return value(path);
}

QVariant XmlScriptModel::value(QStringList &path)
{
    if (path.isEmpty())
        return QVariant();
    const QString branch = path.takeFirst();
    if (branch == QLatin1String("invoice"))
        return invoiceCount() > 0 ? invoiceValue(path, invoice(0)) : QVariant();
    if (branch == QLatin1String("seller"))
        return sellerValue(path);
    if (branch == QLatin1String("settings"))
        return settingsValue(path);
    if (branch == QLatin1String("xmlSchemaVersion"))
        return versionValue(path, m_xmlSchemaVersion);
    return QVariant();
}

QVariant XmlScriptModel::versionValue(QStringList &path, const QString &version)
{
    // Not null: a script sees the text, empty or not.
    const QString text = version.isNull() ? QStringLiteral("") : version;
    if (path.isEmpty())
        return text;
    // More than one part left, as in "xmlSchemaVersion/major/x", is not a key.
    if (path.size() > 1)
        return QVariant();
    const QString part = path.takeFirst();
    // With "2.01", "major" gives "2" and "minor" gives "01"; with "3", "minor" gives "".
    if (part == QLatin1String("major"))
        return text.section(QLatin1Char('.'), 0, 0);
    if (part == QLatin1String("minor"))
        return text.contains(QLatin1Char('.')) ? text.section(QLatin1Char('.'), 1, 1) : QStringLiteral("");
    return QVariant();
}

QString XmlScriptModel::customerVatNumber(Customer *customer) const
{
    return Customer::convertBusinessIdToVatNumber(customer->vatNumber);
}

QString XmlScriptModel::customerBusinessId(Customer *customer) const
{
    return Customer::convertVatNumberToBusinessId(customer->vatNumber);
}

bool XmlScriptModel::customerHasVatNumber(Customer *customer) const
{
    // True exactly when the conversion yields non-empty text.
    return !customerVatNumber(customer).isEmpty();
}
