/*
 * Holds a list of pointers to products that a print script reads through value() paths and that
 * exportToCSV() writes as CSV. The caller fills the list with copyProductsFromRegistry() or
 * addProduct(), may order it with sort(), and empties it with clear(). run() has nothing to fetch.
 * Paths start with "products" or "name". Prices reach scripts as Decimals and reach CSV as text
 * formatted in the system locale. m_lastError keeps the message of the most recent failed export.
 */
#include "productlistprintmodel.h"

#include "productlistcolumn.h"
#include "printmodelkeypath.h"

#include "core/atomicfile.h"
#include "core/constants.h"
#include "core/csv.h"
#include "core/decimal.h"
#include "core/decimalformat.h"
#include "core/product.h"
#include "core/settings.h"
#include "db/registry.h"

#include <QFile>
#include <QLocale>
#include <QTextStream>

#include <algorithm>

ProductListPrintModel::ProductListPrintModel(Registry *registry, QObject *parent)
    : PrintModel(parent)
    , m_registry(registry)
{
}

bool ProductListPrintModel::run()
{
    // The rows come from the caller before printing, so there is nothing to load here.
    return true;
}

QString ProductListPrintModel::title() const
{
    return tr("Tuoteluettelo");
}

QString ProductListPrintModel::lastError() const
{
    return m_lastError;
}

void ProductListPrintModel::clear()
{
    // Only the pointers go; the products belong to their owner.
    m_products.clear();
}

void ProductListPrintModel::copyProductsFromRegistry()
{
    const int count = m_registry->productCount();
    // Appends without clearing first, so a second call lists each product twice. Null entries from
    // the registry are skipped.
    for (int i = 0; i < count; ++i) {
        Product *product = m_registry->product(i);
        if (product)
            m_products.append(product);
    }
}

void ProductListPrintModel::addProduct(Product *product)
{
    m_products.append(product);
}

int ProductListPrintModel::productCount() const
{
    return m_products.size();
}

void ProductListPrintModel::sort(int column)
{
    bool (*lessThan)(const Product *, const Product *) = nullptr;
    switch (column) {
    case ProductListColumnNumber:
        lessThan = numberLessThan;
        break;
    case ProductListColumnName:
        lessThan = nameLessThan;
        break;
    case ProductListColumnUnitCode:
        lessThan = unitCodeLessThan;
        break;
    case ProductListColumnAmount:
        lessThan = amountLessThan;
        break;
    case ProductListColumnCategory:
        lessThan = categoryLessThan;
        break;
    default:
        return;
    }
    // The sort is stable, so sorting by name and then by category gives categories in order, with
    // names ordered inside each category.
    std::stable_sort(m_products.begin(), m_products.end(), lessThan);
}

bool ProductListPrintModel::numberLessThan(const Product *a, const Product *b)
{
    return a->number < b->number;
}

bool ProductListPrintModel::nameLessThan(const Product *a, const Product *b)
{
    return a->name < b->name;
}

bool ProductListPrintModel::unitCodeLessThan(const Product *a, const Product *b)
{
    return a->unitCode < b->unitCode;
}

bool ProductListPrintModel::amountLessThan(const Product *a, const Product *b)
{
    // Compares the VAT-inclusive amount whether or not the product stores its price with VAT, so
    // one price entered with VAT and one without rank by what the customer pays.
    return a->amountVatIncluded() < b->amountVatIncluded();
}

bool ProductListPrintModel::categoryLessThan(const Product *a, const Product *b)
{
    return a->category < b->category;
}

QVariant ProductListPrintModel::value(QStringList &path)
{
    if (path.isEmpty())
        return QVariant();
    // Each level takes its key off the front of path, so productValue() sees only the rest, such
    // as "0/name".
    const QString key = path.takeFirst();
    if (key == QLatin1String("products"))
        return productValue(path);
    if (key == QLatin1String("name")) {
        const Settings *settings = m_registry->settings();
        // The seller name comes from the registry's settings; without settings it is invalid.
        return settings ? QVariant(settings->sellerName) : QVariant();
    }
    return QVariant();
}

QVariant ProductListPrintModel::productValue(QStringList &path) const
{
    if (path.isEmpty())
        return QVariant();
    int index = -1;
    // The list helper reads the element part and reports either the list length or an entry whose
    // index it fills in.
    const auto element = PrintModelKeyPath::takeListElement(path, m_products.size(), &index);
    if (element == PrintModelKeyPath::ListElementLength)
        return m_products.size();
    if (element != PrintModelKeyPath::ListElementEntry)
        return QVariant();
    const Product *product = m_products.at(index);

    const QString key = path.takeFirst();
    if (key == QLatin1String("number"))
        return product->number;
    if (key == QLatin1String("name"))
        return product->name;
    if (key == QLatin1String("unitCode"))
        return product->unitCode;
    if (key == QLatin1String("category"))
        return product->category;
    // Prices are returned as Decimals at the amount scale, so getNumber() and getCurrency() in the
    // script format them with those fraction digits.
    if (key == QLatin1String("amount"))
        return Decimal(product->amountVatIncluded(), Constants::amountFractionDigits).toVariant();
    if (key == QLatin1String("amountVatExcluded"))
        return Decimal(product->amountVatExcluded(), Constants::amountFractionDigits).toVariant();
    // The VAT rate uses the percentage scale, separate from the price scale.
    if (key == QLatin1String("vatRate"))
        return Decimal(product->vatRate, Constants::percentageFractionDigits).toVariant();
    return QVariant();
}

bool ProductListPrintModel::exportToCSV(const QString &fileName, const QString &delimiter)
{
    // The file appears only when whole: a full disk or a failed write
    // leaves neither a cut file nor a damaged old one.
    AtomicFile file(fileName);
    if (!file.open()) {
        m_lastError = file.errorString();
        return false;
    }

    // CSV numbers follow the system locale without grouping, so a spreadsheet reads them as
    // numbers.
    const QLocale locale = QLocale::system();
    DecimalFormat amountFormat(Constants::amountFractionDigits, Constants::amountMinFractionDigits);
    amountFormat.setLocale(locale);
    amountFormat.setGrouping(false);
    DecimalFormat percentageFormat(Constants::percentageFractionDigits, Constants::percentageMinFractionDigits);
    percentageFormat.setLocale(locale);
    percentageFormat.setGrouping(false);

    QTextStream stream(file.device());
    CSV csv(&stream);
    csv.setDelimiters(delimiter);

    csv.writeField(tr("Nro"));
    csv.writeField(tr("Nimi"));
    csv.writeField(tr("Yksikkö"));
    csv.writeField(tr("Veroton"));
    csv.writeField(tr("Verollinen"));
    csv.writeField(tr("ALV-%"));
    csv.writeField(tr("Tuoteryhmä"));
    csv.writeLine();

    for (const Product *product : qAsConst(m_products)) {
        // The stored amount is written unconverted, in the column that matches how it is stored. A
        // price stored without VAT fills "Veroton" and leaves "Verollinen" empty, and the reverse.
        const QString price = amountFormat.format(product->amount);
        csv.writeField(product->number);
        csv.writeField(product->name);
        csv.writeField(product->unitCode);
        csv.writeField(product->vatExcluded ? price : QString());
        csv.writeField(product->vatExcluded ? QString() : price);
        csv.writeField(percentageFormat.format(product->vatRate));
        csv.writeField(product->category);
        csv.writeLine();
    }

    // The stream buffers its text; flushing before commit() puts the last rows into the file that
    // commit() keeps.
    stream.flush();
    if (!file.commit()) {
        m_lastError = file.errorString();
        return false;
    }
    return true;
}
