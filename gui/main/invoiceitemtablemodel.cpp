/*
 * Holds the rows of one invoice as owned InvoiceItem pointers and shows them as a nine-column
 * table, with prices with or without VAT as m_vatIncluded says. Rows come from the database
 * through loadInvoiceItems. They are edited through setData, the row setters and the clipboard
 * helpers, and go back through saveInvoiceItems, which deletes removed rows and then saves every
 * remaining one with its current position. Each change sets m_changed. committed() must follow the
 * caller's commit: until then the rows inserted by a save stay in m_insertedSinceCommit, and the
 * next save resets their ids as rolled back.
 */
#include "invoiceitemtablemodel.h"

#include "core/amountlimits.h"
#include "core/constants.h"
#include "core/invoiceitem.h"
#include "core/product.h"
#include "core/vat.h"
#include "core/widearithmetic.h"
#include "db/query.h"
#include "db/registry.h"

#include <QStringList>

namespace {

// The clipboard text writes negative numbers with U+2212, as the table
// shows them, but DecimalFormat reads only the hyphen-minus: a copied
// credit row must paste back negative, not as zero.
QString clipboardNumber(const QString &field)
{
    QString text = field;
    return text.replace(QChar(0x2212), QLatin1Char('-'));
}

// The order matters: flags() makes ProductColumn through DiscountColumn editable, and announce
// spans such as QuantityColumn to TotalColumn cover every column in between.
enum Column {
    ProductColumn,
    TextColumn,
    QuantityColumn,
    UnitColumn,
    AmountColumn,
    DiscountColumn,
    DiscountedAmountColumn,
    VatRateColumn,
    TotalColumn,
    ColumnCount
};

// 100 %, in the scale of discounts.
constexpr int wholePercentage = Constants::percentageScale * Constants::percentageScale;
// A pasted line needs the first seven tab-separated fields, product number through discount; the
// eighth, the total, is written by invoiceItemToString but never read back.
constexpr int clipboardFieldsRead = 7;

// Each kind of number gets a grouped display format and an ungrouped edit format, built here with
// the same digits.
DecimalFormat makeFormat(int fractionDigits, int minFractionDigits, bool grouping)
{
    DecimalFormat format(fractionDigits, minFractionDigits);
    format.setGrouping(grouping);
    return format;
}

// The database refuses null texts; a row never set one of them stores empty.
void setNullTextsEmpty(InvoiceItem *item)
{
    for (QString *text : {&item->productNumber, &item->productName, &item->unitCode, &item->text}) {
        if (text->isNull())
            *text = QStringLiteral("");
    }
}

} // namespace

// m_registry is kept, not owned, and serves the product lookups by number.
InvoiceItemTableModel::InvoiceItemTableModel(Registry *registry, QObject *parent)
    : QAbstractTableModel(parent),
      m_registry(registry),
      m_amountFormat(makeFormat(Constants::amountFractionDigits, Constants::amountMinFractionDigits, true)),
      m_amountEditFormat(makeFormat(Constants::amountFractionDigits, Constants::amountMinFractionDigits, false)),
      m_totalFormat(
          makeFormat(Constants::totalAmountFractionDigits, Constants::totalAmountMinFractionDigits, true)),
      m_quantityFormat(makeFormat(Constants::quantityFractionDigits, Constants::quantityMinFractionDigits, true)),
      m_quantityEditFormat(
          makeFormat(Constants::quantityFractionDigits, Constants::quantityMinFractionDigits, false)),
      m_percentageFormat(
          makeFormat(Constants::percentageFractionDigits, Constants::percentageMinFractionDigits, true)),
      m_percentageEditFormat(
          makeFormat(Constants::percentageFractionDigits, Constants::percentageMinFractionDigits, false))
{
}

InvoiceItemTableModel::~InvoiceItemTableModel()
{
    // The model owns every row; removeRow and removeAllRows delete theirs as well.
    qDeleteAll(m_items);
}

int InvoiceItemTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_items.size();
}

int InvoiceItemTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant InvoiceItemTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return QVariant();
    const InvoiceItem *item = m_items.at(index.row());
    const int column = index.column();

    if (role == Qt::TextAlignmentRole) {
        const bool left = column == ProductColumn || column == TextColumn || column == UnitColumn;
        return QVariant((left ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    }
    if (role == Qt::DisplayRole) {
        switch (column) {
        case ProductColumn:
            return productText(item);
        case TextColumn:
            return item->text;
        case QuantityColumn:
            return m_quantityFormat.format(item->quantity);
        case UnitColumn:
            return item->unitCode;
        case AmountColumn:
            // AmountColumn and the two derived price columns follow m_vatIncluded, which is why
            // setVatIncluded refreshes AmountColumn through TotalColumn.
            return m_amountFormat.format(m_vatIncluded ? item->amountVatIncluded() : item->amountVatExcluded());
        case DiscountColumn:
            return m_percentageFormat.format(item->discount);
        case DiscountedAmountColumn:
            return m_amountFormat.format(m_vatIncluded ? item->unitAmountVatIncluded()
                                                       : item->unitAmountVatExcluded());
        case VatRateColumn:
            return m_percentageFormat.format(item->vatRate);
        case TotalColumn:
            return m_totalFormat.format(m_vatIncluded ? item->totalAmountVatIncluded()
                                                      : item->totalAmountVatExcluded());
        default:
            return QVariant();
        }
    }
    // Edit texts use the ungrouped formats. ProductColumn edits the number only, and the derived
    // columns give no edit value.
    if (role == Qt::EditRole) {
        switch (column) {
        case ProductColumn:
            return item->productNumber;
        case TextColumn:
            return item->text;
        case QuantityColumn:
            return m_quantityEditFormat.format(item->quantity);
        case UnitColumn:
            return item->unitCode;
        case AmountColumn:
            return m_amountEditFormat.format(m_vatIncluded ? item->amountVatIncluded()
                                                           : item->amountVatExcluded());
        case DiscountColumn:
            return m_percentageEditFormat.format(item->discount);
        default:
            return QVariant();
        }
    }
    return QVariant();
}

bool InvoiceItemTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Refused while the model is not editable, whatever flags a view may have cached.
    if (role != Qt::EditRole || !index.isValid() || index.row() >= m_items.size() || !m_editable)
        return false;
    const int row = index.row();
    InvoiceItem *item = m_items.at(row);
    const QString text = value.toString().trimmed();
    bool ok = false;

    switch (index.column()) {
    case ProductColumn: {
        bool found = false;
        // Looked up by the trimmed text; a found product is applied through setProduct, which also
        // refreshes the price and VAT columns.
        const Product *product = m_registry->productByNumber(text, found);
        if (found && product) {
            setProduct(row, product);
            return true;
        }
        // A number that names no product clears the cell. The row has then
        // changed like after any other edit: a save must store it.
        item->productNumber = QString();
        item->productName = QString();
        m_changed = true;
        emit dataChanged(index, index);
        return false;
    }
    case TextColumn:
        item->text = text;
        m_changed = true;
        emit dataChanged(index, index);
        return true;
    case QuantityColumn: {
        const long long quantity = m_quantityEditFormat.parse(text, ok);
        if (!ok)
            return false;
        // The limit check always uses the VAT-included price, whichever form is shown.
        if (AmountLimits::isQuantityTooLarge(quantity, item->amountVatIncluded())) {
            emit tooLargeAmountEntered(row);
            return false;
        }
        item->quantity = quantity;
        // A quantity changes the total, so the signal spans QuantityColumn to TotalColumn.
        announce(row, QuantityColumn, TotalColumn);
        m_changed = true;
        return true;
    }
    case UnitColumn:
        item->unitCode = text;
        m_changed = true;
        emit dataChanged(index, index);
        return true;
    case AmountColumn: {
        const long long amount = m_amountEditFormat.parse(text, ok);
        if (!ok)
            return false;
        // A confirmed but unchanged price keeps the form it was entered in.
        if (amount == (m_vatIncluded ? item->amountVatIncluded() : item->amountVatExcluded()))
            return true;
        // The size check gets the amount in the form it was entered in, with m_vatIncluded saying
        // which form that is.
        if (AmountLimits::isAmountTooLarge(amount, m_vatIncluded, item->quantity, item->vatRate)) {
            emit tooLargeAmountEntered(row);
            return false;
        }
        if (m_vatIncluded)
            item->setAmountVatIncluded(amount);
        else
            item->setAmountVatExcluded(amount);
        announce(row, AmountColumn, TotalColumn);
        m_changed = true;
        return true;
    }
    case DiscountColumn: {
        long long discount = 0;
        // An empty value means no discount; otherwise text that fails to parse refuses the edit.
        if (!value.toString().isEmpty()) {
            discount = m_percentageEditFormat.parse(text, ok);
            if (!ok)
                return false;
        }
        // Clamped to 0..wholePercentage: a negative discount is stored as 0, and one above 100 %
        // as exactly 100 %.
        item->discount = int(qBound(0LL, discount, static_cast<long long>(wholePercentage)));
        announce(row, DiscountColumn, TotalColumn);
        m_changed = true;
        return true;
    }
    default:
        return false;
    }
}

QVariant InvoiceItemTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case ProductColumn:
        return tr("Tuote");
    case TextColumn:
        return tr("Selite");
    case QuantityColumn:
        return tr("Määrä");
    case UnitColumn:
        return tr("Yksikkö");
    case AmountColumn:
        // The price header names the VAT form, which is why setVatIncluded emits headerDataChanged
        // for this section.
        return m_vatIncluded ? tr("à-hinta, ALV") : tr("à-hinta, ei ALV");
    case DiscountColumn:
        return tr("Alennus-%");
    case DiscountedAmountColumn:
        return tr("Alennettu à-hinta");
    case VatRateColumn:
        return tr("ALV-%");
    case TotalColumn:
        return tr("Yhteensä");
    default:
        return QVariant();
    }
}

Qt::ItemFlags InvoiceItemTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // Only columns up to DiscountColumn can be edited; the derived columns after it are never
    // editable.
    if (m_editable && index.column() <= DiscountColumn)
        result |= Qt::ItemIsEditable;
    return result;
}

bool InvoiceItemTableModel::isEditable() const
{
    return m_editable;
}

void InvoiceItemTableModel::setEditable(bool editable)
{
    m_editable = editable;
}

bool InvoiceItemTableModel::isChanged() const
{
    return m_changed;
}

bool InvoiceItemTableModel::isVatIncluded() const
{
    return m_vatIncluded;
}

void InvoiceItemTableModel::setVatIncluded(bool vatIncluded)
{
    m_vatIncluded = vatIncluded;
    if (m_items.isEmpty())
        return;
    // One signal covers every row, from AmountColumn to TotalColumn, the span of the columns whose
    // values depend on the VAT form.
    emit dataChanged(index(0, AmountColumn), index(m_items.size() - 1, TotalColumn));
    emit headerDataChanged(Qt::Horizontal, AmountColumn, AmountColumn);
}

bool InvoiceItemTableModel::isVatFree() const
{
    return m_vatFree;
}

void InvoiceItemTableModel::setVatFree(bool vatFree)
{
    // Only later setProduct calls and pastes apply it; the rates of rows already present stay as
    // they are.
    m_vatFree = vatFree;
}

bool InvoiceItemTableModel::loadInvoiceItems(Query *query, int invoiceId)
{
    // Rows are read into a separate list first, so a failed fetch leaves the current rows
    // untouched.
    if (!query->fetchInvoiceItems(invoiceId))
        return false;
    QList<InvoiceItem *> items;
    while (query->next()) {
        auto *item = new InvoiceItem();
        query->invoiceItem(item);
        items.append(item);
    }
    // clearInvoiceItems also resets m_changed, so a freshly loaded invoice counts as unchanged.
    clearInvoiceItems();
    if (items.isEmpty())
        return true;
    // The whole list is handed over in one insert, so views get every row at once.
    beginInsertRows(QModelIndex(), 0, items.size() - 1);
    m_items = items;
    endInsertRows();
    return true;
}

bool InvoiceItemTableModel::saveInvoiceItems(Query *query, int invoiceId)
{
    // Nothing changed since the last commit or load, so no query runs.
    if (!m_changed)
        return true;
    // Must come first: the ids of rows inserted by an uncommitted earlier save are reset, so this
    // save stores those rows as new again.
    forgetRolledBackInserts();
    // Deletions go before the saves. A failure returns at once and leaves m_removedIds as it is.
    for (int id : qAsConst(m_removedIds)) {
        if (!query->deleteInvoiceItem(id))
            return false;
    }
    for (int row = 0; row < m_items.size(); ++row) {
        InvoiceItem *item = m_items.at(row);
        item->invoiceId = invoiceId;
        // Row numbers are rewritten from the current order on every save, so moves and removals
        // renumber the stored rows.
        item->rowNumber = row;
        setNullTextsEmpty(item);
        // Whether the row is new is read before the save, which may give it an id.
        const bool isNew = item->id < 0;
        if (!query->saveInvoiceItem(item))
            return false;
        if (isNew)
            m_insertedSinceCommit.append(item);
    }
    return true;
}

void InvoiceItemTableModel::forgetRolledBackInserts()
{
    // No commit since the last save: its inserts were rolled back, and an
    // update of their ids would find no row (or, once the database hands an
    // id out again, somebody else's row).
    for (InvoiceItem *item : qAsConst(m_insertedSinceCommit))
        item->id = -1;
    m_insertedSinceCommit.clear();
}

void InvoiceItemTableModel::committed()
{
    // The removals and inserts are now permanent, so neither list is needed any longer.
    m_removedIds.clear();
    m_insertedSinceCommit.clear();
    m_changed = false;
}

void InvoiceItemTableModel::clearInvoiceItems()
{
    removeAllRows();
    m_changed = false;
}

void InvoiceItemTableModel::removeAllRows()
{
    // The rows are about to be deleted, so their pointers leave this list before qDeleteAll.
    m_insertedSinceCommit.clear();
    if (m_items.isEmpty())
        return;
    beginRemoveRows(QModelIndex(), 0, m_items.size() - 1);
    qDeleteAll(m_items);
    m_items.clear();
    endRemoveRows();
}

bool InvoiceItemTableModel::insertRow(int row, const QModelIndex &parent)
{
    // row may equal the size, which appends.
    if (parent.isValid() || row < 0 || row > m_items.size())
        return false;
    auto *item = new InvoiceItem();
    // A new row starts with an empty, not a null, text; setNullTextsEmpty covers the product and
    // unit texts at saving.
    item->text = QStringLiteral("");
    beginInsertRows(QModelIndex(), row, row);
    m_items.insert(row, item);
    endInsertRows();
    return true;
}

bool InvoiceItemTableModel::removeRow(int row, const QModelIndex &parent)
{
    if (parent.isValid() || row < 0 || row >= m_items.size())
        return false;
    beginRemoveRows(QModelIndex(), row, row);
    // takeAt gives the row back to this method, which records its id and then deletes it.
    InvoiceItem *item = m_items.takeAt(row);
    endRemoveRows();
    // A row whose insert was rolled back is not in the database.
    if (item->id >= 0 && !m_insertedSinceCommit.removeAll(item))
        m_removedIds.append(item->id);
    delete item;
    m_changed = true;
    return true;
}

bool InvoiceItemTableModel::moveRow(int sourceRow, int targetRow)
{
    const int count = m_items.size();
    if (sourceRow < 0 || sourceRow >= count || targetRow < 0 || targetRow >= count)
        return false;
    // Done as a remove followed by an insert. targetRow is the row's final index: in rows a, b, c,
    // d, e, moving 1 to 3 gives a, c, d, b, e.
    beginRemoveRows(QModelIndex(), sourceRow, sourceRow);
    InvoiceItem *item = m_items.takeAt(sourceRow);
    endRemoveRows();
    beginInsertRows(QModelIndex(), targetRow, targetRow);
    m_items.insert(targetRow, item);
    endInsertRows();
    m_changed = true;
    return true;
}

void InvoiceItemTableModel::removeEmptyRows()
{
    int row = 0;
    // row advances only when nothing was removed, since removeRow shifts the next row into the
    // same index.
    while (row < m_items.size()) {
        const InvoiceItem *item = m_items.at(row);
        // Empty means no product number, no text and a zero price; a quantity or discount alone
        // keeps no row.
        if (item->productNumber.isEmpty() && item->text.isEmpty() && item->amountVatIncluded() == 0)
            removeRow(row);
        else
            ++row;
    }
}

int InvoiceItemTableModel::emptyProduct() const
{
    // Returns the first row without a product number or name, or -1 when every row has one of
    // them.
    for (int row = 0; row < m_items.size(); ++row) {
        const InvoiceItem *item = m_items.at(row);
        if (item->productNumber.isEmpty() && item->productName.isEmpty())
            return row;
    }
    return -1;
}

void InvoiceItemTableModel::setProduct(int row, const Product *product)
{
    InvoiceItem *item = m_items.at(row);
    // A null product clears only the number and name; the price, VAT rate and texts stay as they
    // are.
    if (product) {
        product->toInvoiceItem(item);
    } else {
        item->productNumber = QString();
        item->productName = QString();
    }
    // On a VAT-free invoice the rate copied from the product is overridden with 0.
    if (m_vatFree)
        item->vatRate = 0;
    // The price and the VAT rate change with the product, and with them the
    // derived columns.
    announce(row, ProductColumn, TotalColumn);
    m_changed = true;
}

void InvoiceItemTableModel::setText(int row, const QString &text)
{
    m_items.at(row)->text = text;
    announce(row, TextColumn, TextColumn);
    m_changed = true;
}

void InvoiceItemTableModel::setQuantity(int row, int quantity)
{
    m_items.at(row)->quantity = quantity;
    announce(row, QuantityColumn, TotalColumn);
    m_changed = true;
}

void InvoiceItemTableModel::setQuantityAndAmountAndVat0(int row, int quantity, int amount)
{
    InvoiceItem *item = m_items.at(row);
    item->quantity = quantity;
    item->setAmountVatIncluded(amount);
    item->vatRate = 0;
    announce(row, QuantityColumn, TotalColumn);
    m_changed = true;
}

void InvoiceItemTableModel::removeVatFromInvoiceItems()
{
    for (int row = 0; row < m_items.size(); ++row) {
        m_items.at(row)->vatRate = 0;
        announce(row, ProductColumn, TotalColumn);
    }
    m_changed = true;
}

// Rates come back from the registry by product number; a row whose number names no product keeps
// its current rate, such as 0 after removeVatFromInvoiceItems.
void InvoiceItemTableModel::addVatToInvoiceItems()
{
    for (int row = 0; row < m_items.size(); ++row) {
        InvoiceItem *item = m_items.at(row);
        bool found = false;
        const Product *product = m_registry->productByNumber(item->productNumber, found);
        if (found && product) {
            item->vatRate = product->vatRate;
            announce(row, ProductColumn, TotalColumn);
        }
    }
    m_changed = true;
}

void InvoiceItemTableModel::toInvoiceItem(int row, InvoiceItem *target) const
{
    m_items.at(row)->copy(target);
}

void InvoiceItemTableModel::fromInvoiceItem(const InvoiceItem *item)
{
    // The copy gets id and invoiceId -1, so the next save stores it as a new row of the invoice
    // being saved.
    auto *copy = new InvoiceItem();
    item->copy(copy);
    copy->id = -1;
    copy->invoiceId = -1;
    beginInsertRows(QModelIndex(), m_items.size(), m_items.size());
    m_items.append(copy);
    endInsertRows();
    m_changed = true;
}

QString InvoiceItemTableModel::productText(const InvoiceItem *item) const
{
    // Number and name joined by a space; a row with neither shows a single space.
    return QStringLiteral("%1 %2").arg(item->productNumber, item->productName);
}

int InvoiceItemTableModel::totalAmountVatIncluded() const
{
    // Summed wide: a sum past the int range must not wrap into a plausible
    // (or negative) total that the size check at saving would let through.
    long long total = 0;
    for (const InvoiceItem *item : m_items)
        total += item->totalAmountVatIncluded();
    return WideArithmetic::toInt(total);
}

int InvoiceItemTableModel::totalAmountVatExcluded() const
{
    long long total = 0;
    for (const InvoiceItem *item : m_items)
        total += item->totalAmountVatExcluded();
    return WideArithmetic::toInt(total);
}

// The VAT total comes from Vat, fed each row's VAT-included total with its rate, rather than from
// the difference of the two totals.
int InvoiceItemTableModel::totalVatAmount() const
{
    Vat vat;
    for (const InvoiceItem *item : m_items)
        vat.add(item->totalAmountVatIncluded(), item->vatRate);
    return WideArithmetic::toInt(vat.totalVatAmount());
}

// Appends one tab-separated line of eight fields, with prices in the form shown.
// invoiceItemsFromString reads the first seven back by position, so the field order must match on
// both sides.
void InvoiceItemTableModel::invoiceItemToString(int row, QString &text) const
{
    const InvoiceItem *item = m_items.at(row);
    const QStringList fields{
        item->productNumber,
        item->productName,
        item->text,
        m_quantityEditFormat.format(item->quantity),
        item->unitCode,
        m_amountEditFormat.format(m_vatIncluded ? item->amountVatIncluded() : item->amountVatExcluded()),
        m_percentageEditFormat.format(item->discount),
        m_totalFormat.format(m_vatIncluded ? item->totalAmountVatIncluded() : item->totalAmountVatExcluded())};
    text += fields.join(QLatin1Char('\t'));
    text += QLatin1Char('\n');
}

void InvoiceItemTableModel::invoiceItemsFromString(const QString &text)
{
    // Lines with fewer than seven fields are skipped, and so is the empty line after a trailing
    // newline.
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::KeepEmptyParts);
    for (const QString &line : lines) {
        const QStringList fields = line.split(QLatin1Char('\t'), Qt::KeepEmptyParts);
        if (fields.size() < clipboardFieldsRead)
            continue;
        const int row = m_items.size();
        // Each usable line becomes a new last row. Only a product number the registry knows is
        // applied, and the fields read after it then overwrite the text, quantity, unit, price and
        // discount that setProduct copied.
        insertRow(row);
        InvoiceItem *item = m_items.at(row);
        bool found = false;
        const Product *product = m_registry->productByNumber(fields.at(0), found);
        if (found && product)
            setProduct(row, product);

        // What does not parse is stored as the parser leaves it: pasting is
        // for copies of this table's own rows.
        bool ok = false;
        item->text = fields.at(2);
        item->quantity = m_quantityEditFormat.parse(clipboardNumber(fields.at(3)), ok);
        item->unitCode = fields.at(4);
        const long long amount = m_amountEditFormat.parse(clipboardNumber(fields.at(5)), ok);
        if (m_vatIncluded)
            item->setAmountVatIncluded(amount);
        else
            item->setAmountVatExcluded(amount);
        if (m_vatFree)
            item->vatRate = 0;
        item->discount = WideArithmetic::toInt(m_percentageEditFormat.parse(clipboardNumber(fields.at(6)), ok));
        announce(row, ProductColumn, TotalColumn);
        m_changed = true;
    }
}

// Emits one dataChanged over a column span of one row; callers pass the span of every column their
// change affects.
void InvoiceItemTableModel::announce(int row, int firstColumn, int lastColumn)
{
    emit dataChanged(index(row, firstColumn), index(row, lastColumn));
}
