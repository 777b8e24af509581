#include "mainmodel.h"

#include "core/amountlimits.h"
#include "core/customer.h"
#include "core/invoice.h"
#include "core/invoicecriteria.h"
#include "core/invoiceitem.h"
#include "core/loggingcategories.h"
#include "core/payment.h"
#include "core/recordmerge.h"
#include "core/settings.h"
#include "core/widearithmetic.h"
#include "db/companyentry.h"
#include "db/database.h"
#include "db/postgresqldatabase.h"
#include "db/query.h"
#include "db/registry.h"
#include "db/settingsfilewrite.h"
#include "db/sqlitedatabase.h"
#include "db/templatestringhelper.h"
#include "gui/main/interestonarrearstablemodel.h"
#include "gui/main/invoiceitemtablemodel.h"
#include "gui/main/invoicetablemodel.h"
#include "gui/main/paymenttablemodel.h"
#include "gui/widgets/databasewaitprogress.h"

#include <QDate>
#include <QList>
#include <QSet>
#include <QSettings>
#include <QSortFilterProxyModel>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

const int MainModel::noInvoiceId = std::numeric_limits<int>::max();

namespace {

const char databasesGroup[] = "databases";
const char settingsArray[] = "settings";
const char searchGroup[] = "search";
const char searchArray[] = "databases";
const char numberKey[] = "number";
const char quickSearchKey[] = "quickSearch";
const int customerQuickSearch = 4;
// A stored state joins the fields of each record with unit separators and
// the records with record separators: no field can hold either.
const QChar fieldSeparator(0x1f);
const QChar recordSeparator(0x1e);

// Reads an integer key; a missing value or one that is not a number gives
// the fallback.
int readInt(QSettings *settings, const char *key, int fallback)
{
    bool ok = false;
    const int value = settings->value(QLatin1String(key)).toString().toInt(&ok);
    return ok ? value : fallback;
}

QDate readDate(QSettings *settings, const char *key)
{
    return QDate::fromString(settings->value(QLatin1String(key)).toString(), Qt::ISODate);
}

void putDatePair(SettingsFileWrite::Entry *entry, const char *fromKey, const char *toKey, const QDate &from,
                 const QDate &to)
{
    // A to-date alone is not stored; a from-date alone stores an empty
    // to-date, which reads back as no limit.
    if (!from.isValid())
        return;
    entry->insert(QLatin1String(fromKey), from.toString(Qt::ISODate));
    entry->insert(QLatin1String(toKey), to.isValid() ? to.toString(Qt::ISODate) : QString());
}

// The database refuses null texts; a field never filled stores empty.
void setNullTextsEmpty(Invoice *invoice)
{
    for (QString *text : {&invoice->paymentTerms, &invoice->delivery, &invoice->buyerRef, &invoice->sellerRef,
                          &invoice->referenceNumber}) {
        if (text->isNull())
            *text = QStringLiteral("");
    }
}

void setNullTextsEmpty(InvoiceItem *item)
{
    for (QString *text : {&item->productNumber, &item->productName, &item->unitCode, &item->text}) {
        if (text->isNull())
            *text = QStringLiteral("");
    }
}

// Everything a row holds but its id, invoice and place.
QString itemContent(const InvoiceItem &item)
{
    return QStringList{item.productNumber,
                       item.productName,
                       QString::number(item.quantity),
                       item.unitCode,
                       QString::number(item.amount),
                       QString::number(item.vatRate),
                       QString::number(int(item.vatExcluded)),
                       QString::number(item.discount),
                       item.text}
        .join(fieldSeparator);
}

QString paymentContent(const Payment &payment)
{
    return QStringList{payment.date.toString(Qt::ISODate), QString::number(payment.bankAccountId),
                       QString::number(payment.amount)}
        .join(fieldSeparator);
}

template<typename Record>
const Record *findById(const QList<Record> &records, int id)
{
    for (const Record &record : records) {
        if (record.id == id)
            return &record;
    }
    return nullptr;
}

// The rows (or payments) of an invoice after the user's edits, made on
// base, are put into current, what another program left stored: each
// record of base that the user edited or kept comes as the user has it
// where current still has it, and as current has it where the user did not
// edit it. One the user removed goes; one the other program removed stays
// removed unless the user edited it, and then comes back as a new record.
// The user's new records come in the user's order, the other program's
// after the record that they follow in current. New records have id -1.
template<typename Record>
QList<Record> mergeById(const QList<Record> &base, const QList<Record> &mine, const QList<Record> &current,
                        QString (*content)(const Record &))
{
    QList<Record> merged;
    QSet<int> seen;
    for (Record record : mine) {
        const Record *before = record.id >= 0 ? findById(base, record.id) : nullptr;
        const Record *now = record.id >= 0 ? findById(current, record.id) : nullptr;
        if (before) {
            seen.insert(record.id);
            const bool edited = content(record) != content(*before);
            if (now) {
                merged.append(edited ? record : *now);
            } else if (edited) {
                record.id = -1;
                merged.append(record);
            }
        } else if (now && content(record) == content(*now)) {
            // Stored by the other program while the invoice was being read
            // after its state: not the user's.
            seen.insert(record.id);
            merged.append(*now);
        } else {
            // Added here; an id not in base is one a rolled-back save gave.
            record.id = -1;
            merged.append(record);
        }
    }
    int position = 0;
    for (const Record &record : current) {
        const auto at = std::find_if(merged.cbegin(), merged.cend(),
                                     [&](const Record &kept) { return kept.id == record.id; });
        if (at != merged.cend()) {
            position = int(at - merged.cbegin()) + 1;
        } else if (!seen.contains(record.id) && !findById(base, record.id)) {
            merged.insert(position, record);
            ++position;
        }
    }
    return merged;
}

// Whether the user put the rows read in another order.
bool isReordered(const QList<InvoiceItem> &base, const QList<InvoiceItem> &mine)
{
    QList<int> kept;
    for (const InvoiceItem &item : mine) {
        if (item.id >= 0 && findById(base, item.id))
            kept << item.id;
    }
    QList<int> read;
    for (const InvoiceItem &item : base) {
        if (kept.contains(item.id))
            read << item.id;
    }
    return kept != read;
}

// The merged rows that current has take the places that they hold among
// themselves in current's order; the others keep theirs.
void takeOrder(QList<InvoiceItem> *rows, const QList<InvoiceItem> &current)
{
    QList<int> places;
    QList<InvoiceItem> ordered;
    for (int place = 0; place < rows->size(); ++place) {
        if (rows->at(place).id >= 0 && findById(current, rows->at(place).id)) {
            places << place;
            ordered << rows->at(place);
        }
    }
    const auto positionInCurrent = [&current](const InvoiceItem &item) {
        return std::find_if(current.cbegin(), current.cend(),
                            [&item](const InvoiceItem &stored) { return stored.id == item.id; })
               - current.cbegin();
    };
    std::stable_sort(ordered.begin(), ordered.end(), [&](const InvoiceItem &a, const InvoiceItem &b) {
        return positionInCurrent(a) < positionInCurrent(b);
    });
    for (int i = 0; i < places.size(); ++i)
        (*rows)[places.at(i)] = ordered.at(i);
}

// The remembered search of a company as its entry of the list holds it: the
// number, then the quick search's number or the criteria keys.
SettingsFileWrite::Entry searchEntry(int number, int quickSearch, const InvoiceCriteria &criteria)
{
    SettingsFileWrite::Entry entry;
    entry.insert(QLatin1String(numberKey), number);
    if (quickSearch >= 0) {
        entry.insert(QLatin1String(quickSearchKey), quickSearch);
        return entry;
    }
    putDatePair(&entry, "date1", "date2", criteria.dateFrom, criteria.dateTo);
    putDatePair(&entry, "dueDate1", "dueDate2", criteria.dueDateFrom, criteria.dueDateTo);
    putDatePair(&entry, "deliveryDate1", "deliveryDate2", criteria.deliveryDateFrom, criteria.deliveryDateTo);
    if (criteria.balanceDate.isValid())
        entry.insert(QStringLiteral("balanceDate"), criteria.balanceDate.toString(Qt::ISODate));
    if (criteria.numberFrom >= 0) {
        entry.insert(QStringLiteral("invoiceNumber1"), criteria.numberFrom);
        entry.insert(QStringLiteral("invoiceNumber2"), criteria.numberTo);
    }
    if (criteria.customerId >= 0)
        entry.insert(QStringLiteral("customerId"), criteria.customerId);
    if (!criteria.text.isEmpty())
        entry.insert(QStringLiteral("text"), criteria.text);
    if (criteria.typeMask >= 0)
        entry.insert(QStringLiteral("type"), criteria.typeMask);
    if (criteria.balanceMode >= 0)
        entry.insert(QStringLiteral("balance"), criteria.balanceMode);
    return entry;
}

} // namespace

struct MainModel::StoredInvoice
{
    bool found = false;
    Invoice record;
    // Rows in their order, payments by id.
    QList<InvoiceItem> rows;
    QList<Payment> payments;
};

MainModel::MainModel(Registry *registry, QObject *parent)
    : QObject(parent),
      m_registry(registry),
      m_invoiceTableModel(new InvoiceTableModel(registry, this)),
      m_invoiceProxyModel(new QSortFilterProxyModel(this)),
      m_invoiceItemTableModel(new InvoiceItemTableModel(registry, this)),
      m_paymentTableModel(new PaymentTableModel(registry, this)),
      m_interestTableModel(new InterestOnArrearsTableModel(this)),
      m_invoice(std::make_unique<Invoice>()),
      m_criteria(std::make_unique<InvoiceCriteria>()),
      m_quickSearchCriteria(std::make_unique<InvoiceCriteria>())
{
    m_invoiceProxyModel->setSortRole(Qt::UserRole);
    m_invoiceProxyModel->setSourceModel(m_invoiceTableModel);
    m_invoice->id = noInvoiceId;
}

MainModel::~MainModel()
{
    // The registry outlives this model: it must not keep pointing at the
    // backend that goes with this model's children.
    closeDatabase();
}

InvoiceTableModel *MainModel::invoiceTableModel() const
{
    return m_invoiceTableModel;
}

QSortFilterProxyModel *MainModel::invoiceProxyModel() const
{
    return m_invoiceProxyModel;
}

InvoiceItemTableModel *MainModel::invoiceItemTableModel() const
{
    return m_invoiceItemTableModel;
}

PaymentTableModel *MainModel::paymentTableModel() const
{
    return m_paymentTableModel;
}

InterestOnArrearsTableModel *MainModel::interestTableModel() const
{
    return m_interestTableModel;
}

Invoice *MainModel::invoice() const
{
    return m_invoice.get();
}

int MainModel::invoiceIndex() const
{
    return m_invoiceIndex;
}

int MainModel::invoiceCount() const
{
    return m_invoiceTableModel->rowCount();
}

QString MainModel::lastError() const
{
    return m_lastError;
}

bool MainModel::isEditable() const
{
    return m_editable;
}

void MainModel::setEditable(bool editable)
{
    m_editable = editable;
    m_invoiceItemTableModel->setEditable(editable);
    m_paymentTableModel->setEditable(editable);
}

int MainModel::lastInvoiceId() const
{
    return m_lastInvoiceId;
}

void MainModel::setLastInvoiceId(int id)
{
    m_lastInvoiceId = id;
}

int MainModel::openDatabase(int index, bool create)
{
    if (m_registry->isConnected())
        closeDatabase();

    QSettings *settings = m_registry->appSettings();
    settings->beginGroup(QLatin1String(databasesGroup));
    settings->beginReadArray(QLatin1String(settingsArray));
    settings->setArrayIndex(index);

    Database *database = nullptr;
    const QString type = settings->value(QStringLiteral("type"), QStringLiteral("sqlite")).toString();
    if (type.compare(QLatin1String("postgresql"), Qt::CaseInsensitive) == 0) {
        database = new PostgreSQLDatabase(this);
        database->setCreateIfNotExist(create);
    } else {
        // A missing SQLite file is always created: it costs nothing to undo.
        database = new SQLiteDatabase(this);
        database->setCreateIfNotExist(true);
    }
    // Every write of the windows may meet another program's lock: the wait
    // shows in one place for all of them.
    DatabaseWaitProgress::install(database);
    m_registry->setDatabase(database);
    m_registry->setConnected(true);

    int result = 0;
    if (!database->open(settings)) {
        m_lastError = database->lastError();
        result = database->driverAvailable() ? -1 : -3;
    }
    if (!database->exists())
        result = -2;

    settings->endArray();
    settings->endGroup();
    loadCriteria();
    return result;
}

void MainModel::closeDatabase()
{
    if (!m_registry->isConnected())
        return;
    setEditable(false);
    m_invoiceTableModel->clear();
    m_invoiceItemTableModel->clearInvoiceItems();
    m_paymentTableModel->clearPayments();
    m_invoiceIndex = -1;
    m_lastInvoiceId = -1;
    m_invoice->clear();
    m_mergeBase.reset();
    // Interest rows name invoices and a customer of this company only.
    if (m_interestTableModel->rowCount() > 0)
        m_interestTableModel->removeRows(0, m_interestTableModel->rowCount());
    m_interestTableModel->setCustomerId(-1);
    m_registry->setConnected(false);
    Database *database = m_registry->database();
    m_registry->setDatabase(nullptr);
    if (database) {
        database->close();
        delete database;
    }
}

bool MainModel::fetchData()
{
    Query *query = m_registry->database()->query();
    bool ok = true;
    const auto step = [&](const char *message, const std::function<bool()> &call) {
        qCDebug(logUi).noquote() << tr(message);
        if (ok && !call()) {
            m_lastError = query->lastError();
            ok = false;
        }
    };
    step(QT_TR_NOOP("Haetaan perustiedot"), [&] { return m_registry->fetchSettings(query); });
    step(QT_TR_NOOP("Haetaan asiakastiedot"), [&] { return m_registry->fetchCustomers(query); });
    step(QT_TR_NOOP("Haetaan tuotetiedot"), [&] { return m_registry->fetchProducts(query); });
    step(QT_TR_NOOP("Haetaan pankkitilien tiedot"), [&] { return m_registry->fetchBankAccounts(query); });
    step(QT_TR_NOOP("Haetaan tulostusskriptien tiedot"), [&] { return m_registry->fetchPrintScripts(query); });
    step(QT_TR_NOOP("Haetaan laskujen tiedot"), [&] {
        if (!query->fetchInvoiceSummaries(m_lastCriteria))
            return false;
        m_invoiceTableModel->loadInvoices(query, m_lastCriteria->descending);
        return true;
    });
    delete query;
    return ok;
}

bool MainModel::refresh()
{
    Query *query = m_registry->database()->query();
    const bool ok = query->fetchInvoiceSummaries(m_lastCriteria);
    if (ok) {
        m_invoiceTableModel->loadInvoices(query, m_lastCriteria->descending);
        m_invoiceIndex = m_invoiceTableModel->indexByInvoiceId(m_invoice->id);
    } else {
        m_lastError = query->lastError();
    }
    delete query;
    return ok;
}

bool MainModel::goToInvoice(int row)
{
    return loadInvoice(m_invoiceTableModel->invoiceId(row), row);
}

bool MainModel::reloadInvoice()
{
    const int id = m_invoice->id;
    return loadInvoice(id, m_invoiceTableModel->indexByInvoiceId(id));
}

bool MainModel::loadInvoice(int id, int row)
{
    Query *query = m_registry->database()->query();
    qCDebug(logUi).noquote() << tr("Haetaan laskun id=%1 tiedot").arg(id);
    // Read before the invoice: a change stored while it is being read then
    // makes the stored state differ from this one, and the next save asks
    // instead of writing over it.
    auto loaded = std::make_unique<StoredInvoice>();
    bool ok = readStoredInvoice(query, id, loaded.get()) && query->fetchInvoiceDetails(id);
    if (!ok) {
        m_lastError = query->lastError();
    } else if (!query->next()) {
        m_lastError = tr("Laskun tietoja ei löytynyt tietokannasta");
        qCWarning(logUi).noquote() << tr("Laskun id=%1 tietoja ei löytynyt tietokannasta").arg(id);
        ok = false;
    } else {
        m_invoiceIndex = row;
        query->invoiceDetails(m_invoice.get());
        // Only the invoice whose edit mode was switched on last opens editable.
        setEditable(m_lastInvoiceId == id);
        ok = m_invoiceItemTableModel->loadInvoiceItems(query, id) && m_paymentTableModel->loadPayments(query, id);
        if (!ok)
            m_lastError = query->lastError();
        m_loadedState = stateText(*loaded);
        m_loadedInvoice = std::move(loaded);
        m_mergeBase.reset();
    }
    delete query;
    return ok;
}

QString MainModel::invoiceRecordState(const Invoice &invoice)
{
    const QStringList fields{QString::number(invoice.id),
                             QString::number(invoice.customerId),
                             QString::number(invoice.type),
                             QString::number(invoice.number),
                             invoice.date.toString(Qt::ISODate),
                             invoice.paymentTerms,
                             invoice.delivery,
                             invoice.deliveryDate.toString(Qt::ISODate),
                             invoice.buyerRef,
                             invoice.sellerRef,
                             QString::number(invoice.interestOnArrears),
                             invoice.dueDate.toString(Qt::ISODate),
                             invoice.referenceNumber,
                             QString::number(invoice.totalAmount),
                             QString::number(invoice.balance),
                             invoice.propertiesToString()};
    return fields.join(fieldSeparator);
}

bool MainModel::storedInvoiceState(QString *state)
{
    state->clear();
    const int id = m_invoice->id;
    if (id < 0 || id == noInvoiceId)
        return true;
    const std::unique_ptr<Query> query(m_registry->database()->query());
    StoredInvoice stored;
    if (!readStoredInvoice(query.get(), id, &stored)) {
        m_lastError = query->lastError();
        return false;
    }
    *state = stateText(stored);
    return true;
}

bool MainModel::readStoredInvoice(Query *query, int id, StoredInvoice *stored)
{
    *stored = StoredInvoice();
    if (!query->fetchInvoiceDetails(id))
        return false;
    if (!query->next())
        return true;
    stored->found = true;
    query->invoiceDetails(&stored->record);
    if (!query->fetchInvoiceItems(id))
        return false;
    while (query->next()) {
        InvoiceItem item;
        query->invoiceItem(&item);
        stored->rows.append(item);
    }
    if (!query->fetchPayments(id))
        return false;
    while (query->next()) {
        Payment payment;
        query->payment(&payment);
        stored->payments.append(payment);
    }
    // Rows of one number, or payments of one day and account, come in any
    // order: the state must not change with it.
    std::stable_sort(stored->rows.begin(), stored->rows.end(), [](const InvoiceItem &a, const InvoiceItem &b) {
        return a.rowNumber != b.rowNumber ? a.rowNumber < b.rowNumber : a.id < b.id;
    });
    std::sort(stored->payments.begin(), stored->payments.end(),
              [](const Payment &a, const Payment &b) { return a.id < b.id; });
    return true;
}

QString MainModel::stateText(const StoredInvoice &stored)
{
    if (!stored.found)
        return QString();
    QStringList parts{invoiceRecordState(stored.record)};
    for (const InvoiceItem &item : stored.rows) {
        parts << QStringList{QString::number(item.id), itemContent(item), QString::number(item.rowNumber)}.join(
            fieldSeparator);
    }
    for (const Payment &payment : stored.payments)
        parts << QStringList{QString::number(payment.id), paymentContent(payment)}.join(fieldSeparator);
    return parts.join(recordSeparator);
}

bool MainModel::isRecordChangedFrom(const QString &storedState) const
{
    return invoiceRecordState(*m_invoice) != storedState.section(recordSeparator, 0, 0);
}

int MainModel::createInvoice()
{
    Query *query = m_registry->database()->query();
    // No number is left after the largest an int holds.
    const int nextNumber = query->nextInvoiceNumber();
    if (nextNumber <= 0) {
        m_lastError = query->lastError();
        delete query;
        return -1;
    }
    const int maxNumber = nextNumber - 1;
    const Settings *settings = m_registry->settings();
    m_invoiceIndex = -1;
    m_invoice->clear();
    m_mergeBase.reset();
    m_invoice->number = maxNumber + 1;
    m_invoice->date = QDate::currentDate();
    m_invoice->dueDate = m_invoice->date;
    m_invoice->paymentTerms = settings->property(QStringLiteral("settings/paymentTerms")).toString();
    m_invoice->interestOnArrears = settings->property(QStringLiteral("settings/interestOnArrears"), 0).toInt();
    calculateDueDate();
    updateReferenceNumber();
    m_invoiceItemTableModel->clearInvoiceItems();
    m_paymentTableModel->clearPayments();
    setEditable(true);
    delete query;
    return maxNumber;
}

bool MainModel::saveInvoice()
{
    updateTotalAmount();
    updateBalance();
    // A new invoice whose insert is rolled back must be inserted again by
    // the next save, not updated under an id the database no longer has.
    const int idBeforeSave = m_invoice->id;
    setNullTextsEmpty(m_invoice.get());

    Database *database = m_registry->database();
    const std::unique_ptr<Query> query(database->query());
    m_storedInvoiceChanged = false;
    m_savedOverStoredChange = false;
    if (!database->transaction()) {
        m_lastError = database->lastError();
        return false;
    }
    // Compared under the write lock, so that nothing another program stores
    // can come between this look and the write. An invoice removed meanwhile
    // is left to the update, which finds no row.
    if (idBeforeSave >= 0) {
        StoredInvoice stored;
        if (!readStoredInvoice(query.get(), idBeforeSave, &stored))
            return fail(query->lastError());
        const QString storedState = stateText(stored);
        if (stored.found && storedState != m_loadedState) {
            m_foundState = storedState;
            m_storedInvoiceChanged = true;
            // The window asks the user; there is no failure text to show.
            return fail(QString());
        }
        if (stored.found && m_mergeBase)
            return saveMergedInvoice(query.get(), stored);
    }
    // The write transaction keeps other programs from taking the number
    // between this check and the save; the number was chosen long before.
    if (!checkNumberFree(query.get(), m_invoice->number, m_invoice->id)) {
        m_invoice->id = idBeforeSave;
        return false;
    }
    // The balance of an invoice stored before is worked out again from the
    // payments stored at this moment: one that another window or program
    // stored since this invoice was read is not in the payment table, and
    // must not be undone. A new invoice has no payments but these.
    int storedBalance = m_invoice->balance;
    // The state written is read back before the commit: it is the one the
    // next save compares with.
    auto saved = std::make_unique<StoredInvoice>();
    const bool written = query->saveInvoice(m_invoice.get())
                         && m_invoiceItemTableModel->saveInvoiceItems(query.get(), m_invoice->id)
                         && m_paymentTableModel->savePayments(query.get(), m_invoice->id)
                         && (idBeforeSave < 0 || query->storeInvoiceBalance(m_invoice->id, &storedBalance))
                         && readStoredInvoice(query.get(), m_invoice->id, saved.get());
    if (!written || !database->commit()) {
        fail(written ? database->lastError() : query->lastError());
        m_invoice->id = idBeforeSave;
        return false;
    }
    m_loadedState = stateText(*saved);
    m_loadedInvoice = std::move(saved);
    m_invoiceItemTableModel->committed();
    m_paymentTableModel->committed();
    if (storedBalance != m_invoice->balance) {
        // The payments shown were not all there are: show what is stored.
        m_invoice->balance = storedBalance;
        if (m_invoiceIndex >= 0)
            m_invoiceTableModel->setInvoiceBalance(m_invoiceIndex, storedBalance);
        if (!m_paymentTableModel->loadPayments(query.get(), m_invoice->id)) {
            m_lastError = query->lastError();
            return false;
        }
    }
    if (idBeforeSave >= 0)
        return true;

    // A new invoice joins the list, and stays editable when the user comes
    // back to it, also when the list's criteria leave it out.
    m_lastInvoiceId = m_invoice->id;
    if (!query->fetchInvoiceSummaries(m_lastCriteria)) {
        m_lastError = query->lastError();
        return false;
    }
    m_invoiceTableModel->loadInvoices(query.get(), m_lastCriteria->descending);
    m_invoiceIndex = m_invoiceTableModel->indexByInvoiceId(m_invoice->id);
    return true;
}

bool MainModel::isStoredInvoiceChanged() const
{
    return m_storedInvoiceChanged;
}

QString MainModel::changedInvoiceState() const
{
    return m_foundState;
}

QString MainModel::loadedInvoiceState() const
{
    return m_loadedState;
}

void MainModel::keepEditedInvoice(const QString &storedState)
{
    // The edits stay those made on what was loaded or saved here, also when
    // the stored invoice changes again before they are stored.
    if (!m_mergeBase && m_loadedInvoice && m_loadedInvoice->found)
        m_mergeBase = std::make_unique<StoredInvoice>(*m_loadedInvoice);
    m_loadedState = storedState;
    m_storedInvoiceChanged = false;
}

bool MainModel::isSavedOverStoredChange() const
{
    return m_savedOverStoredChange;
}

bool MainModel::checkNumberFree(Query *query, int number, int id)
{
    InvoiceCriteria sameNumber;
    sameNumber.number = number;
    if (!query->fetchInvoiceSummaries(&sameNumber))
        return fail(query->lastError());
    Invoice other;
    while (query->next()) {
        query->invoiceSummary(&other);
        if (other.id != id)
            return fail(tr("Laskun numero %1 on jo käytössä.").arg(number));
    }
    return true;
}

bool MainModel::saveMergedInvoice(Query *query, const StoredInvoice &current)
{
    const StoredInvoice &base = *m_mergeBase;
    const Invoice &mine = *m_invoice;
    RecordMerge<Invoice> merge(base.record, mine, current.record);
    merge.takeField(&Invoice::customerId);
    merge.takeField(&Invoice::type);
    merge.takeField(&Invoice::number);
    merge.takeField(&Invoice::date);
    merge.takeField(&Invoice::paymentTerms);
    merge.takeField(&Invoice::delivery);
    merge.takeField(&Invoice::deliveryDate);
    merge.takeField(&Invoice::buyerRef);
    merge.takeField(&Invoice::sellerRef);
    merge.takeField(&Invoice::interestOnArrears);
    merge.takeField(&Invoice::referenceNumber);
    // Properties (the notice texts, the VAT-free mark...) key by key.
    merge.takeProperties(&Invoice::properties);
    Invoice &merged = merge.merged();
    // The due date goes with the date and payment terms stored: the user's
    // with the user's, the other program's with its own, and worked out
    // anew when they come from both.
    const auto sameTerms = [](const Invoice &a, const Invoice &b) {
        return a.date == b.date && a.paymentTerms == b.paymentTerms;
    };
    const QDate worked = !sameTerms(merged, mine) && !sameTerms(merged, current.record) ? merged.calculateDueDate()
                                                                                        : QDate();
    if (worked.isValid())
        merged.dueDate = worked;
    else if (sameTerms(merged, mine) && !sameTerms(mine, base.record))
        merged.dueDate = mine.dueDate;
    else
        merge.takeField(&Invoice::dueDate);

    QList<InvoiceItem> mineRows;
    for (int row = 0; row < m_invoiceItemTableModel->rowCount(); ++row) {
        InvoiceItem item;
        m_invoiceItemTableModel->toInvoiceItem(row, &item);
        mineRows.append(item);
    }
    QList<Payment> minePayments;
    for (int row = 0; row < m_paymentTableModel->rowCount(); ++row)
        minePayments.append(*m_paymentTableModel->payment(row));
    QList<InvoiceItem> rows = mergeById(base.rows, mineRows, current.rows, &itemContent);
    // The order of the rows is the other program's unless the user changed it.
    if (!isReordered(base.rows, mineRows))
        takeOrder(&rows, current.rows);
    QList<Payment> payments = mergeById(base.payments, minePayments, current.payments, &paymentContent);

    long long total = 0;
    for (const InvoiceItem &item : qAsConst(rows))
        total += item.totalAmountVatIncluded();
    if (AmountLimits::isInvoiceTotalTooLarge(total))
        return fail(tr("Laskun loppusumma ei saa ylittää 999 999,99."));
    merged.totalAmount = WideArithmetic::toInt(total);
    if (!checkNumberFree(query, merged.number, merged.id))
        return false;

    const int id = merged.id;
    for (const InvoiceItem &item : current.rows) {
        if (!findById(rows, item.id) && !query->deleteInvoiceItem(item.id))
            return fail(query->lastError());
    }
    for (int row = 0; row < rows.size(); ++row) {
        InvoiceItem &item = rows[row];
        item.invoiceId = id;
        item.rowNumber = row;
        setNullTextsEmpty(&item);
        if (!query->saveInvoiceItem(&item))
            return fail(query->lastError());
    }
    for (const Payment &payment : current.payments) {
        if (!findById(payments, payment.id) && !query->deletePayment(payment.id))
            return fail(query->lastError());
    }
    for (Payment &payment : payments) {
        payment.invoiceId = id;
        if (!query->savePayment(&payment))
            return fail(query->lastError());
    }
    auto saved = std::make_unique<StoredInvoice>();
    if (!query->saveInvoice(&merged) || !query->storeInvoiceBalance(id, &merged.balance)
        || !readStoredInvoice(query, id, saved.get()))
        return fail(query->lastError());
    Database *database = m_registry->database();
    if (!database->commit())
        return fail(database->lastError());

    *m_invoice = merged;
    m_loadedState = stateText(*saved);
    m_loadedInvoice = std::move(saved);
    m_mergeBase.reset();
    m_savedOverStoredChange = true;
    if (m_invoiceIndex >= 0) {
        m_invoiceTableModel->setNumber(m_invoiceIndex, merged.number);
        m_invoiceTableModel->setCustomerId(m_invoiceIndex, merged.customerId);
        m_invoiceTableModel->setInvoiceType(m_invoiceIndex, merged.type);
        m_invoiceTableModel->setInvoiceDate(m_invoiceIndex, merged.date, merged.dueDate);
        m_invoiceTableModel->setInvoiceTotalAmount(m_invoiceIndex, merged.totalAmount);
        m_invoiceTableModel->setInvoiceBalance(m_invoiceIndex, merged.balance);
    }
    // The editor shows what is stored now, with nothing left to store.
    const bool loaded =
        m_invoiceItemTableModel->loadInvoiceItems(query, id) && m_paymentTableModel->loadPayments(query, id);
    m_invoiceItemTableModel->committed();
    m_paymentTableModel->committed();
    if (!loaded) {
        m_lastError = query->lastError();
        return false;
    }
    return true;
}

bool MainModel::removeInvoice()
{
    const int id = m_invoice->id;
    if (id < 0 || id == noInvoiceId) {
        m_invoice->id = noInvoiceId;
        return true;
    }
    Database *database = m_registry->database();
    const std::unique_ptr<Query> query(database->query());
    if (!database->transaction()) {
        m_lastError = database->lastError();
        return false;
    }
    if (!query->deleteInvoiceItems(id) || !query->deletePayments(id) || !query->deleteInvoice(id))
        return fail(query->lastError());
    if (!database->commit())
        return fail(database->lastError());
    m_invoiceTableModel->removeByInvoiceId(id);
    m_invoice->id = noInvoiceId;
    return true;
}

int MainModel::isValidNumber(int number)
{
    InvoiceCriteria criteria;
    criteria.clear();
    criteria.number = number;
    const std::unique_ptr<Query> query(m_registry->database()->query());
    if (!query->fetchInvoiceSummaries(&criteria)) {
        m_lastError = query->lastError();
        return -1;
    }
    return query->next() ? 0 : 1;
}

void MainModel::updateTotalAmount()
{
    m_invoice->totalAmount = m_invoiceItemTableModel->totalAmountVatIncluded();
    if (m_invoiceIndex >= 0)
        m_invoiceTableModel->setInvoiceTotalAmount(m_invoiceIndex, m_invoice->totalAmount);
}

void MainModel::updateBalance()
{
    m_invoice->balance = m_invoice->totalAmount - m_paymentTableModel->totalAmount();
    if (m_invoiceIndex >= 0)
        m_invoiceTableModel->setInvoiceBalance(m_invoiceIndex, m_invoice->balance);
}

QDate MainModel::calculateDueDate()
{
    const QDate dueDate = m_invoice->calculateDueDate();
    // Terms without a number leave the due date as it was.
    if (dueDate.isValid())
        m_invoice->dueDate = dueDate;
    return dueDate;
}

QString MainModel::buildReferenceNumber1()
{
    bool found = false;
    const Customer *customer = m_registry->customerById(m_invoice->customerId, found);
    return found && customer ? customer->referenceNumber : QString();
}

QString MainModel::buildReferenceNumber0()
{
    bool found = false;
    Customer *customer = m_registry->customerById(m_invoice->customerId, found);
    const TemplateStringHelper helper(m_registry);
    const QString base = helper.substituteVariables(m_registry->settings()->referenceNumberTemplate(),
                                                    m_invoice.get(), found ? customer : nullptr);
    return Invoice::appendCheckDigitToReferenceNumber(base);
}

void MainModel::updateReferenceNumber()
{
    QString referenceNumber = buildReferenceNumber1();
    if (referenceNumber.isEmpty())
        referenceNumber = buildReferenceNumber0();
    m_invoice->referenceNumber = referenceNumber;

    bool found = false;
    Customer *customer = m_registry->customerById(m_invoice->customerId, found);
    if (!found || !customer)
        return;
    const Settings *settings = m_registry->settings();
    const TemplateStringHelper helper(m_registry);
    m_invoice->setPropertyIfNotEmpty(
        QStringLiteral("t1"),
        helper.substituteVariables(settings->property(QStringLiteral("invoiceForm/noticeText1")).toString(),
                                   m_invoice.get(), customer));
    m_invoice->setPropertyIfNotEmpty(
        QStringLiteral("t2"),
        helper.substituteVariables(settings->property(QStringLiteral("invoiceForm/noticeText2")).toString(),
                                   m_invoice.get(), customer));
}

bool MainModel::saveReferenceNumber()
{
    bool found = false;
    Customer *customer = m_registry->customerById(m_invoice->customerId, found);
    if (!found || !customer) {
        m_lastError = tr("Laskun asiakasta ei löytynyt.");
        return false;
    }
    if (customer->referenceNumber == m_invoice->referenceNumber)
        return true;

    // Only the number goes into the customer, as stored now: the rest may
    // have changed in another program since this one read the customer.
    Database *database = m_registry->database();
    const std::unique_ptr<Query> query(database->query());
    Customer stored;
    bool ok = database->transaction();
    if (!ok) {
        m_lastError = database->lastError();
    } else if (!query->fetchCustomer(customer->id)) {
        ok = fail(query->lastError());
    } else if (!query->next()) {
        ok = fail(tr("Laskun asiakasta ei löytynyt."));
    } else {
        query->customer(&stored);
        stored.referenceNumber = m_invoice->referenceNumber;
        if (!query->saveCustomer(&stored))
            ok = fail(query->lastError());
        else if (!database->commit())
            ok = fail(database->lastError());
    }
    // The cached customer shows what is stored, everywhere at once.
    if (ok)
        stored.copy(customer);
    return ok;
}

void MainModel::calculateInterestOnArrears()
{
    const double rate = m_invoice->interestOnArrears / 10000.0;
    long long remaining = m_invoice->totalAmount;
    QDate previous = m_invoice->dueDate;
    double interest = 0.0;
    int dayCount = 0;
    const auto addPeriod = [&](const QDate &until) {
        const qint64 days = previous.daysTo(until);
        if (days > 0) {
            interest += rate * double(remaining) * double(days) / 365.0;
            dayCount += int(days);
        }
    };

    for (int row = 0; row < m_paymentTableModel->rowCount(); ++row) {
        const Payment *payment = m_paymentTableModel->payment(row);
        addPeriod(payment->date);
        remaining -= payment->amount;
        // Interest runs from the due date only: a payment made before it, or
        // listed after a later one, must not move the start of the next
        // period back and have days counted twice or before the due date.
        if (payment->date.isValid() && (!previous.isValid() || payment->date > previous))
            previous = payment->date;
    }
    const QDate today = QDate::currentDate();
    if (remaining > 0 && today > previous)
        addPeriod(today);

    const int amount = int(std::floor(interest + 0.5));
    m_interestTableModel->addRow(m_invoice->number, m_invoice->date, dayCount, amount);
    m_interestTableModel->setCustomerId(m_invoice->customerId);
}

bool MainModel::saveSettings()
{
    return m_registry->storeSettings(&m_lastError);
}

bool MainModel::fail(const QString &error)
{
    m_lastError = error;
    m_registry->database()->rollback();
    return false;
}

InvoiceCriteria *MainModel::criteria() const
{
    return m_criteria.get();
}

InvoiceCriteria *MainModel::lastCriteria() const
{
    return m_lastCriteria;
}

int MainModel::currentQuickSearch() const
{
    return m_currentQuickSearch;
}

bool MainModel::search()
{
    m_currentQuickSearch = -1;
    m_lastCriteria = m_criteria.get();
    saveCriteria();
    return refresh();
}

bool MainModel::quickSearch(int type)
{
    setupQuickSearchCriteria(type);
    m_lastCriteria = m_quickSearchCriteria.get();
    // Stored before the fetch, so the choice holds even when it fails.
    saveCriteria();
    return refresh();
}

void MainModel::setupQuickSearchCriteria(int type)
{
    const QDate today = QDate::currentDate();
    InvoiceCriteria *criteria = m_quickSearchCriteria.get();
    criteria->clear();
    m_currentQuickSearch = type;
    switch (type) {
    case 0:
        criteria->limit = 100;
        criteria->descending = true;
        break;
    case 1:
        criteria->dueDateFrom = today;
        break;
    case 2:
        criteria->balanceMode = 1;
        break;
    case 3:
        criteria->dateFrom = today;
        criteria->dateTo = today;
        break;
    case customerQuickSearch:
        criteria->customerId = m_invoice->customerId;
        break;
    default:
        break;
    }
}

void MainModel::loadCriteria()
{
    m_criteria->clear();
    m_currentQuickSearch = -1;
    m_lastCriteria = m_criteria.get();
    const int databaseNumber = m_registry->databaseNumber();
    if (databaseNumber < 0)
        return;

    QSettings *settings = m_registry->appSettings();
    settings->beginGroup(QLatin1String(searchGroup));
    const QVector<int> entries = SettingsFileWrite::listIndexes(settings, QLatin1String(searchArray));
    settings->beginReadArray(QLatin1String(searchArray));
    for (const int i : entries) {
        settings->setArrayIndex(i);
        if (settings->value(QLatin1String(numberKey), 0).toInt() != databaseNumber)
            continue;
        bool isQuickSearch = false;
        const int quickSearchType = settings->value(QLatin1String(quickSearchKey)).toString().toInt(&isQuickSearch);
        if (isQuickSearch) {
            setupQuickSearchCriteria(quickSearchType);
            m_lastCriteria = m_quickSearchCriteria.get();
        } else {
            loadCriteriaTo(m_criteria.get(), settings);
        }
        break;
    }
    settings->endArray();
    settings->endGroup();
}

void MainModel::saveCriteria()
{
    const int databaseNumber = m_registry->databaseNumber();
    std::optional<SettingsFileWrite::Entry> current;
    if (databaseNumber >= 1) {
        // The customer of the moment cannot be found again by a quick
        // search: it is kept as full criteria.
        current = m_currentQuickSearch == customerQuickSearch
                      ? searchEntry(databaseNumber, -1, *m_quickSearchCriteria)
                      : searchEntry(databaseNumber, m_currentQuickSearch, *m_criteria);
    }

    SettingsFileWrite write(m_registry->appSettings());
    // A company that another program removed from the company list gets no
    // search: its number may go to a company added later (also in the same
    // save of the list), which would open with this search. The company is
    // its number and its database, as the same write finds the list; the
    // searches are then left as they are.
    std::shared_ptr<const bool> listed;
    if (current)
        listed = CompanyEntry::isListed(&write, databaseNumber,
                                        CompanyEntry::databaseFields(m_registry->databaseEntry()));
    const auto unlisted = std::make_shared<bool>(false);
    // Other programs keep the searches of their companies in the same list,
    // and may have changed it since this program read it: the entries are
    // taken by their number from the list as the file holds it, and only
    // this company's entry is written, whole and first. Entries without a
    // valid number and further entries of this company go.
    write.beginGroup(QLatin1String(searchGroup));
    write.editList(QLatin1String(searchArray), [databaseNumber, current, listed,
                                                unlisted](const SettingsFileWrite::Entries &held) {
        *unlisted = current && !*listed;
        if (*unlisted)
            return held;
        if (current && !held.isEmpty() && SettingsFileWrite::sameEntry(held.first(), *current))
            return held;
        SettingsFileWrite::Entries entries;
        if (current)
            entries.append(*current);
        for (const SettingsFileWrite::Entry &entry : held) {
            const int number = entry.value(QLatin1String(numberKey), 0).toInt();
            if (number > 0 && number != databaseNumber)
                entries.append(entry);
        }
        return entries;
    });
    write.endGroup();
    // Not told to the user, as a window's layout that is not stored: the
    // search is in force until the company is closed.
    if (write.write() && *unlisted) {
        qCWarning(logUi).noquote() << tr("Yrityksen %1 hakua ei tallennettu, koska yritys ei ole enää "
                                         "yritysluettelossa.")
                                          .arg(databaseNumber);
    }
}

void MainModel::loadCriteriaTo(InvoiceCriteria *criteria, QSettings *settings)
{
    criteria->dateFrom = readDate(settings, "date1");
    criteria->dateTo = readDate(settings, "date2");
    criteria->dueDateFrom = readDate(settings, "dueDate1");
    criteria->dueDateTo = readDate(settings, "dueDate2");
    criteria->deliveryDateFrom = readDate(settings, "deliveryDate1");
    criteria->deliveryDateTo = readDate(settings, "deliveryDate2");
    criteria->balanceDate = readDate(settings, "balanceDate");
    criteria->numberFrom = readInt(settings, "invoiceNumber1", -1);
    criteria->numberTo = readInt(settings, "invoiceNumber2", -1);
    criteria->customerId = readInt(settings, "customerId", -1);
    criteria->text = settings->value(QStringLiteral("text")).toString();
    criteria->typeMask = readInt(settings, "type", -1);
    criteria->balanceMode = readInt(settings, "balance", -1);
}
