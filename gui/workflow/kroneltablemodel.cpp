/*
 * Holds the time entries of Kronel export files as table rows, together with three maps keyed by
 * name: Kronel customer to customer id, work type to product id, and Kronel customer to detail
 * mode. updateEntryMapping derives each row's ids, names and mode from these maps. Editing a
 * customer, product or detail cell changes the map entry for that name and derives every row
 * again, so all rows sharing the name change together. The maps are read from and written to the
 * settings record as numbered key and value pairs. createInvoice builds one invoice for a Kronel
 * customer from its checked entries, groups its items by that customer's detail mode, checks the
 * total against the invoice limit and saves invoice and items through the given query.
 */
#include "kroneltablemodel.h"

#include "core/amountlimits.h"
#include "core/customer.h"
#include "core/invoice.h"
#include "core/invoiceitem.h"
#include "core/product.h"
#include "core/settings.h"
#include "core/widearithmetic.h"
#include "db/customerdefaults.h"
#include "db/query.h"
#include "db/registry.h"
#include "db/templatestringhelper.h"

#include <QColor>
#include <QDate>
#include <QSet>

#include <algorithm>
#include <map>
#include <tuple>

namespace {

// Each map is stored as numbered pairs under its prefix, the first mapping as "<prefix>0/key" and
// "<prefix>0/value", the next with 1, and so on.
const char customerPrefix[] = "kronel/customers/";
const char productPrefix[] = "kronel/products/";
const char detailPrefix[] = "kronel/details/";
// The eight columns are the Kronel customer, mapped customer, work type, mapped product, start,
// end, duration and detail mode; data, flags and headerData all use these numbers.
const int columnCountValue = 8;

// The database takes no null texts.
QString nonNull(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

QString formatDateTime(const QDateTime &dateTime)
{
    // An invalid date-time yields a null string, so a row without a start or end shows an empty
    // cell.
    return dateTime.isValid() ? dateTime.toString(QStringLiteral("dd.MM.yyyy hh.mm")) : QString();
}

} // namespace

// Rows lacking a customer, a product or a valid duration are painted with this light red
// background.
KronelTableModel::KronelTableModel(Registry *registry, QObject *parent)
    : QAbstractTableModel(parent)
    , m_registry(registry)
    , m_warningBrush(QColor(248, 224, 224, 255), Qt::SolidPattern)
{
}

KronelTableModel::~KronelTableModel() = default;

int KronelTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

int KronelTableModel::columnCount(const QModelIndex &) const
{
    return columnCountValue;
}

// Display text is formatted, edit values are what the editors expect (customer number, product
// number, detail mode), and Qt::UserRole gives raw values for the dialog's proxy to sort on.
QVariant KronelTableModel::data(const QModelIndex &index, int role) const
{
    const int row = index.row();
    const int column = index.column();
    if (!index.isValid() || row < 0 || row >= rowCount() || column < 0 || column >= columnCountValue)
        return QVariant();
    // Bounds are checked first, so at() never throws on a stale index.
    const KronelEntry *entry = m_entries.at(size_t(row)).get();
    bool found = false;

    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case 0: return entry->sourceCustomerName;
        case 1: return entry->customerName;
        case 2: return entry->workType;
        case 3: return entry->productName;
        case 4: return formatDateTime(entry->start);
        case 5: return formatDateTime(entry->end);
        case 6: return formatMinutes(entry->minutes);
        case 7: return detailString(entry->detailMode);
        }
        break;
    case Qt::EditRole:
        if (column == 1) {
            const Customer *customer = m_registry->customerById(entry->customerId, found);
            // A mapped id whose customer no longer exists gives an empty edit value rather than a
            // stale number.
            return found && customer ? QString::number(customer->number) : QString();
        }
        if (column == 3) {
            const Product *product = m_registry->productById(entry->productId, found);
            return found && product ? product->number : QString();
        }
        if (column == 7)
            return entry->detailMode;
        break;
    case Qt::UserRole:
        switch (column) {
        case 0: return entry->sourceCustomerName;
        case 1: return entry->customerName;
        case 2: return entry->workType;
        case 3: return entry->productName;
        case 4: return entry->start;
        case 5: return entry->end;
        case 6: return entry->minutes;
        case 7: return entry->detailMode;
        }
        break;
    case Qt::CheckStateRole:
        if (column == 0)
            return entry->checked ? Qt::Checked : Qt::Unchecked;
        break;
    case Qt::TextAlignmentRole:
        return int((column == 6 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        if (entry->customerId < 0 || entry->productId < 0 || !entry->minutesValid)
            return m_warningBrush;
        break;
    default:
        break;
    }
    return QVariant();
}

// A check toggles only its own row. Edits in columns 1, 3 and 7 change the map for the row's name
// rather than the row, and any other column or role is refused.
bool KronelTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const int row = index.row();
    if (!index.isValid() || row < 0 || row >= rowCount())
        return false;
    KronelEntry *entry = m_entries.at(size_t(row)).get();
    const int column = index.column();
    bool found = false;

    if (column == 0 && role == Qt::CheckStateRole) {
        entry->checked = value.toInt() == Qt::Checked;
        emit dataChanged(index, index);
        return true;
    }
    if (role != Qt::EditRole)
        return false;
    if (column == 1) {
        // Text that is not a number becomes -1 before the lookup. For example, entering 12 maps
        // the row's Kronel customer to the customer numbered 12; if there is none, the name's
        // mapping is removed and all its rows become unmapped.
        bool isNumber = false;
        int number = value.toInt(&isNumber);
        if (!isNumber)
            number = -1;
        const Customer *customer = m_registry->customerByNumber(number, found);
        if (found && customer)
            m_customerMap.insert(entry->sourceCustomerName, customer->id);
        else
            m_customerMap.remove(entry->sourceCustomerName);
    } else if (column == 3) {
        const Product *product = m_registry->productByNumber(value.toString(), found);
        if (found && product)
            m_productMap.insert(entry->workType, product->id);
        else
            m_productMap.remove(entry->workType);
    } else if (column == 7) {
        // A mode of 0 or less removes the mapping, which leaves the name at the default mode 0.
        const int mode = value.toInt();
        if (mode > 0)
            m_detailMap.insert(entry->sourceCustomerName, mode);
        else
            m_detailMap.remove(entry->sourceCustomerName);
    } else {
        return false;
    }
    // Every row is derived again and the whole table reported changed; true is returned even when
    // a lookup found nothing and the mapping was removed.
    updateMappings();
    return true;
}

QVariant KronelTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case 0: return tr("Asiakas (Kronel)");
    case 1: return tr("Asiakas (Norvela)");
    case 2: return tr("Työtyyppi");
    case 3: return tr("Tuote");
    case 4: return tr("Alkamisaika");
    case 5: return tr("Päättymisaika");
    case 6: return tr("Työaika");
    case 7: return tr("Erittely");
    default: return QVariant();
    }
}

Qt::ItemFlags KronelTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    switch (index.column()) {
    // Only the Kronel customer column carries the check box; only the customer, product and detail
    // columns can be edited.
    case 0: result |= Qt::ItemIsUserCheckable; break;
    case 1:
    case 3:
    case 7: result |= Qt::ItemIsEditable; break;
    default: break;
    }
    return result;
}

bool KronelTableModel::loadEntries(const QString &fileName)
{
    // Rows are appended, not replaced, so a folder's files add up; the error is cleared first so a
    // stale message cannot be reported for this file.
    m_lastError.clear();
    QStringList lines;
    if (!m_reader.readEntryLines(fileName, &lines)) {
        m_lastError = m_reader.lastError();
        return false;
    }
    // The result of each line is ignored: a line the reader rejects is skipped without counting as
    // a failure.
    for (const QString &line : qAsConst(lines))
        parseLine(line);
    return true;
}

bool KronelTableModel::parseLine(const QString &line)
{
    auto entry = std::make_unique<KronelEntry>();
    if (!m_reader.parseLine(line, entry.get()))
        return false;
    // Stored mappings come first; matching by name below runs only when the maps give no id.
    updateEntryMapping(entry.get());
    // Every parsed entry adds its minutes to the total, including one whose duration is flagged
    // invalid.
    m_totalMinutes += entry->minutes;

    if (entry->customerId < 0) {
        for (int i = 0; i < m_registry->customerCount(); ++i) {
            const Customer *customer = m_registry->customer(i);
            // The first customer whose name matches, ignoring case, is taken and stored in the
            // map, so later rows with that name take it from the map and the match is saved with
            // the mappings.
            if (customer->name.compare(entry->sourceCustomerName, Qt::CaseInsensitive) == 0) {
                entry->customerId = customer->id;
                entry->customerName = customer->name;
                m_customerMap.insert(entry->sourceCustomerName, customer->id);
                break;
            }
        }
    }
    if (entry->productId < 0) {
        // The last product of that name wins.
        for (int i = 0; i < m_registry->productCount(); ++i) {
            const Product *product = m_registry->product(i);
            if (product->name.compare(entry->workType, Qt::CaseInsensitive) == 0) {
                entry->productId = product->id;
                entry->productName = product->name;
                m_productMap.insert(entry->workType, product->id);
            }
        }
    }
    // These counts reflect only the rows parsed so far; clear resets them, and updateMappings
    // recounts the unmapped rows.
    if (entry->customerId < 0 || entry->productId < 0)
        ++m_invalidEntryCount;
    if (!entry->minutesValid)
        ++m_invalidDurationCount;

    const int row = rowCount();
    // Inserting one row at a time keeps the attached views in step with the model.
    beginInsertRows(QModelIndex(), row, row);
    m_entries.push_back(std::move(entry));
    endInsertRows();
    return true;
}

QDateTime KronelTableModel::parseDateTime(const QString &text) const
{
    return m_reader.parseDateTime(text);
}

// The maps are kept, so the next folder is mapped with everything learned so far.
void KronelTableModel::clear()
{
    deleteEntries();
    m_totalMinutes = 0;
    m_invalidEntryCount = 0;
    m_invalidDurationCount = 0;
}

void KronelTableModel::deleteEntries()
{
    // Without this guard an empty table would announce removing rows 0 to -1.
    if (m_entries.empty())
        return;
    beginRemoveRows(QModelIndex(), 0, rowCount() - 1);
    m_entries.clear();
    endRemoveRows();
}

void KronelTableModel::loadMappings()
{
    const Settings *settings = m_registry->settings();
    // Each map is replaced wholesale by what the settings record holds.
    m_customerMap = loadMapFromSettings(settings, QLatin1String(customerPrefix));
    m_productMap = loadMapFromSettings(settings, QLatin1String(productPrefix));
    m_detailMap = loadMapFromSettings(settings, QLatin1String(detailPrefix));
}

void KronelTableModel::saveMappings()
{
    Settings *settings = m_registry->settings();
    saveMapToSettings(settings, QLatin1String(customerPrefix), m_customerMap);
    saveMapToSettings(settings, QLatin1String(productPrefix), m_productMap);
    saveMapToSettings(settings, QLatin1String(detailPrefix), m_detailMap);
}

QMap<QString, int> KronelTableModel::loadMapFromSettings(const Settings *settings, const QString &prefix)
{
    QMap<QString, int> map;
    // The list ends where no key is stored. A stored empty key is the
    // mapping of an empty name: the mappings after it are read too.
    for (int i = 0;; ++i) {
        const QString keyName = QStringLiteral("%1%2/key").arg(prefix).arg(i);
        if (!settings->properties.contains(keyName))
            break;
        const QString key = settings->property(keyName).toString();
        // A pair stored without a value gives 0. With keys stored for 0 and 1 but none for 2,
        // exactly two mappings are read.
        const int value = settings->property(QStringLiteral("%1%2/value").arg(prefix).arg(i), 0).toInt();
        map.insert(key, value);
    }
    return map;
}

void KronelTableModel::saveMapToSettings(Settings *settings, const QString &prefix, const QMap<QString, int> &map)
{
    settings->removeProperties(prefix);
    // An empty key ends the list for readers that stop at the first empty
    // key, so the mapping of an empty name goes after all others: it hides
    // nothing there.
    int i = 0;
    // The counter starts at 0 and advances only on a write, so the stored numbers run without
    // gaps. For a map holding an empty name with 5 and "A" with 3, "A" is written as 0 and the
    // empty name as 1, although QMap orders the empty key first.
    auto write = [&](const QString &key, int value) {
        settings->setProperty(QStringLiteral("%1%2/key").arg(prefix).arg(i), key);
        settings->setProperty(QStringLiteral("%1%2/value").arg(prefix).arg(i), value);
        ++i;
    };
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        if (!it.key().isEmpty())
            write(it.key(), it.value());
    }
    const auto empty = map.constFind(QString());
    if (empty != map.constEnd())
        write(QStringLiteral(""), empty.value());
}

void KronelTableModel::updateEntryMapping(KronelEntry *entry) const
{
    bool found = false;
    // A name with no mapping gets id -1; the shown name is looked up from the id, so a mapping to
    // a removed customer or product shows an empty name.
    entry->customerId = m_customerMap.value(entry->sourceCustomerName, -1);
    const Customer *customer = m_registry->customerById(entry->customerId, found);
    entry->customerName = found && customer ? customer->name : QString();
    entry->productId = m_productMap.value(entry->workType, -1);
    const Product *product = m_registry->productById(entry->productId, found);
    entry->productName = found && product ? product->name : QString();
    // Only ids, names and mode are set here; the check state and minutes of the entry are left
    // alone.
    entry->detailMode = m_detailMap.value(entry->sourceCustomerName, 0);
}

void KronelTableModel::updateMappings()
{
    // Bad durations are not recounted, since a mapping change cannot alter an entry's minutes.
    m_invalidEntryCount = 0;
    for (const auto &entry : m_entries) {
        updateEntryMapping(entry.get());
        if (entry->customerId < 0 || entry->productId < 0)
            ++m_invalidEntryCount;
    }
    announceAllChanged();
}

void KronelTableModel::announceAllChanged()
{
    // An empty table emits nothing, because index(-1, ...) would not be a valid range.
    if (!m_entries.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCountValue - 1));
}

void KronelTableModel::setCustomer(int row, int customerId)
{
    if (row < 0 || row >= rowCount())
        return;
    // The id is stored as given, even -1, rather than removing the mapping as setData does.
    m_customerMap.insert(m_entries.at(size_t(row))->sourceCustomerName, customerId);
    updateMappings();
}

void KronelTableModel::setProduct(int row, int productId)
{
    if (row < 0 || row >= rowCount())
        return;
    m_productMap.insert(m_entries.at(size_t(row))->workType, productId);
    updateMappings();
}

void KronelTableModel::checkEntries(int row, bool checked)
{
    if (row < 0 || row >= rowCount())
        return;
    m_entries.at(size_t(row))->checked = checked;
    // Only the check column is reported changed.
    emit dataChanged(index(row, 0), index(row, 0));
}

void KronelTableModel::checkAllEntries(bool checked)
{
    for (const auto &entry : m_entries)
        entry->checked = checked;
    if (!m_entries.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0));
}

long long KronelTableModel::duration(int row) const
{
    // A row outside the table counts as 0 minutes.
    return row >= 0 && row < rowCount() ? m_entries.at(size_t(row))->minutes : 0;
}

long long KronelTableModel::totalMinutes() const
{
    return m_totalMinutes;
}

int KronelTableModel::numberOfInvalidEntries() const
{
    return m_invalidEntryCount;
}

int KronelTableModel::numberOfInvalidDurations() const
{
    return m_invalidDurationCount;
}

QString KronelTableModel::itemText() const
{
    return m_itemText;
}

void KronelTableModel::setItemText(const QString &text)
{
    m_itemText = text;
}

const KronelEntry *KronelTableModel::entry(int row) const
{
    return row >= 0 && row < rowCount() ? m_entries.at(size_t(row)).get() : nullptr;
}

QString KronelTableModel::formatMinutes(long long minutes)
{
    return KronelExportFile::formatMinutes(minutes);
}

QString KronelTableModel::detailString(int mode)
{
    const QStringList texts = detailStrings();
    // The position in detailStrings is the detail mode; a mode of 0, a negative one or one past
    // the list shows the first text. For example, mode 2 shows the third text.
    return mode > 0 && mode < texts.size() ? texts.at(mode) : texts.at(0);
}

QStringList KronelTableModel::detailStrings()
{
    return {tr("Ei erittelyä"), tr("Kuukausittain"), tr("Päivittäin"), tr("Kaikki eriteltynä")};
}

long long KronelTableModel::toHours(long long minutes) const
{
    return KronelExportFile::toHours(minutes);
}

QStringList KronelTableModel::customers() const
{
    // Names, not customer ids, are collected: two Kronel names mapped to the same customer give
    // two separate invoices. The set removes repeats and sorting fixes the order of creation.
    QSet<QString> names;
    for (const auto &entry : m_entries) {
        if (entry->checked && entry->customerId >= 0)
            names.insert(entry->sourceCustomerName);
    }
    QStringList result = names.values();
    std::sort(result.begin(), result.end());
    return result;
}

QString KronelTableModel::lastError() const
{
    return m_lastError;
}

bool KronelTableModel::createInvoice(const QString &name, Query *query)
{
    m_lastError.clear();
    // The customer comes from the map, not from any entry's copy, so it is the current mapping.
    const int customerId = m_customerMap.value(name, -1);
    bool found = false;
    Customer *customer = customerId >= 0 ? m_registry->customerById(customerId, found) : nullptr;
    if (!found || !customer) {
        m_lastError = tr("Kronel-asiakkaalle \"%1\" ei ole valittu asiakasta.").arg(name);
        return false;
    }

    const Settings *settings = m_registry->settings();
    const TemplateStringHelper helper(m_registry);
    Invoice invoice;
    invoice.customerId = customer->id;
    invoice.date = QDate::currentDate();
    invoice.paymentTerms = nonNull(settings->property(QStringLiteral("settings/paymentTerms")).toString());
    invoice.interestOnArrears = settings->property(QStringLiteral("settings/interestOnArrears"), 0).toInt();
    invoice.delivery = QStringLiteral("");
    invoice.buyerRef = QStringLiteral("");
    invoice.sellerRef = QStringLiteral("");
    const QDate dueDate = invoice.calculateDueDate();
    // A due date that cannot be calculated falls back to the invoice date.
    invoice.dueDate = dueDate.isValid() ? dueDate : invoice.date;
    // If the defaults fail, no items are built and m_lastError stays empty, so the dialog shows
    // the query's error instead.
    if (!applyCustomerDefaults(&invoice, customer, settings, helper, query))
        return false;

    // makeItem adds to this running total, so it is reset for each invoice.
    m_itemTotal = 0;
    // A missing or unknown mode falls back to one row per product.
    switch (m_detailMap.value(name, 0)) {
    case KronelDetailMonthly: createInvoiceItems12(name, true); break;
    case KronelDetailDaily: createInvoiceItems12(name, false); break;
    case KronelDetailAll: createInvoiceItems3(name); break;
    default: createInvoiceItems0(name); break;
    }
    // The rows are summed unclamped, so that the limit of the invoice window
    // sees the true total, however large the entries.
    bool ok = !AmountLimits::isInvoiceTotalTooLarge(m_itemTotal) && m_itemTotal >= -AmountLimits::maxInvoiceTotal;
    if (!ok)
        m_lastError = tr("Kronel-asiakkaan \"%1\" laskun loppusumma on liian suuri.").arg(name);
    // An invoice over the limit gets a total of 0, but ok is false, so nothing is saved.
    invoice.totalAmount = ok ? int(m_itemTotal) : 0;
    invoice.balance = invoice.totalAmount;

    // The invoice is saved first so that its id exists for the items. Items are numbered from 0 in
    // list order, and the first failed item stops the saving.
    ok = ok && query->saveInvoice(&invoice);
    for (size_t i = 0; ok && i < m_invoiceItems.size(); ++i) {
        InvoiceItem *item = m_invoiceItems.at(i).get();
        item->invoiceId = invoice.id;
        item->rowNumber = int(i);
        ok = query->saveInvoiceItem(item);
    }
    // The built items are dropped on every path that reaches here, so the next invoice starts with
    // none.
    deleteInvoiceItems();
    return ok;
}

std::unique_ptr<InvoiceItem> KronelTableModel::makeItem(int productId, long long minutes, const QString &text)
{
    bool found = false;
    const Product *product = m_registry->productById(productId, found);
    // An entry whose product no longer exists gives no item and adds nothing to the invoice total.
    if (!found || !product)
        return nullptr;
    auto item = std::make_unique<InvoiceItem>();
    product->toInvoiceItem(item.get());
    item->productNumber = nonNull(item->productNumber);
    item->productName = nonNull(item->productName);
    item->unitCode = nonNull(item->unitCode);
    // Quantity is the minutes converted by toHours of the export file format.
    item->quantity = toHours(minutes);
    item->text = nonNull(text);
    // Saturating: a sum past 64 bits stays far beyond the invoice limit.
    m_itemTotal = WideArithmetic::toLongLong(WideArithmetic::Wide(m_itemTotal) + item->exactTotalAmountVatIncluded());
    return item;
}

void KronelTableModel::createInvoiceItems0(const QString &name)
{
    // Per product: its name, then the higher id first among equal names.
    std::map<std::tuple<QString, int>, long long> minutes;
    for (const auto &entry : m_entries) {
        if (!entry->checked || entry->sourceCustomerName != name || entry->productId < 0)
            continue;
        bool found = false;
        const Product *product = m_registry->productById(entry->productId, found);
        // The id is negated in the key so that std::map's ascending order puts the higher id
        // first: for ids 4 and 9 with one name, -9 sorts before -4, and negating again restores 9.
        if (found && product)
            minutes[std::make_tuple(product->name, -entry->productId)] += entry->minutes;
    }
    std::vector<std::unique_ptr<InvoiceItem>> items;
    for (const auto &sum : minutes) {
        // All per-product rows share the row text typed in the dialog.
        if (auto item = makeItem(-std::get<1>(sum.first), sum.second, m_itemText))
            items.push_back(std::move(item));
    }
    m_invoiceItems = std::move(items);
}

void KronelTableModel::createInvoiceItems12(const QString &name, bool monthly)
{
    // Per product and day (or month): the product's name, the date, then
    // the higher id first.
    std::map<std::tuple<QString, QDate, int>, long long> minutes;
    for (const auto &entry : m_entries) {
        if (!entry->checked || entry->sourceCustomerName != name || entry->productId < 0)
            continue;
        bool found = false;
        const Product *product = m_registry->productById(entry->productId, found);
        if (!found || !product)
            continue;
        QDate day = entry->start.date();
        if (monthly && day.isValid())
            day = QDate(day.year(), day.month(), 1);
        minutes[std::make_tuple(product->name, day, -entry->productId)] += entry->minutes;
    }
    std::vector<std::unique_ptr<InvoiceItem>> items;
    for (const auto &sum : minutes) {
        const QDate day = std::get<1>(sum.first);
        QString text;
        if (monthly)
            text = QStringLiteral("%1 - %2").arg(day.toString(QStringLiteral("d.")),
                                                 day.addDays(day.daysInMonth() - 1).toString(QStringLiteral("d.M.yyyy")));
        else
            text = day.toString(QStringLiteral("d.M.yyyy"));
        if (auto item = makeItem(-std::get<2>(sum.first), sum.second, text))
            items.push_back(std::move(item));
    }
    m_invoiceItems = std::move(items);
}

void KronelTableModel::createInvoiceItems3(const QString &name)
{
    std::vector<const KronelEntry *> entries;
    for (const auto &entry : m_entries) {
        if (entry->checked && entry->sourceCustomerName == name && entry->productId >= 0)
            entries.push_back(entry.get());
    }
    // By start, entries without one first; the later entry of the table
    // first among equal starts.
    std::reverse(entries.begin(), entries.end());
    std::stable_sort(entries.begin(), entries.end(), [](const KronelEntry *a, const KronelEntry *b) {
        // An entry without a valid start sorts before every dated entry; two undated entries
        // compare equal and keep their order.
        if (a->start.isValid() != b->start.isValid())
            return !a->start.isValid();
        return a->start.isValid() && a->start < b->start;
    });
    std::vector<std::unique_ptr<InvoiceItem>> items;
    for (const KronelEntry *entry : entries) {
        // The text shows the start date and time, then only the time of the end, even when the end
        // falls on another day.
        const QString text =
            QStringLiteral("%1 - %2").arg(entry->start.toString(QStringLiteral("d.M.yyyy 'klo' h.mm")),
                                          entry->end.toString(QStringLiteral("h.mm")));
        if (auto item = makeItem(entry->productId, entry->minutes, text))
            items.push_back(std::move(item));
    }
    m_invoiceItems = std::move(items);
}

void KronelTableModel::deleteInvoiceItems()
{
    // Called after each invoice is saved or refused, so items never carry over between customers.
    m_invoiceItems.clear();
}
