#include "masterdatatransfer.h"

#include "core/masterdataformats.h"
#include "db/registry.h"
#include "db/settingsfilewrite.h"
#include "gui/settings/editablecustomertablemodel.h"
#include "gui/settings/editableproducttablemodel.h"
#include "gui/widgets/workprogress.h"
#include "print/customerlistprintmodel.h"
#include "print/productlistprintmodel.h"

#include <QAbstractProxyModel>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QMessageBox>
#include <QSettings>

#include <memory>
#include <vector>

namespace {

const char *const settingsGroup = "settingsWindow";
const char *const directoryKey = "csvDirectory";
const char *const formatKey = "csvFormat";

QString commaFilter()
{
    return MasterDataTransfer::tr("CSV-tiedostot, erottimena pilkku (*.csv)");
}

QString semicolonFilter()
{
    return MasterDataTransfer::tr("CSV-tiedostot, erottimena puolipiste (*.csv)");
}

QString xmlFilter()
{
    return MasterDataTransfer::tr("XML-tiedostot (*.xml)");
}

QString titleOf(QWidget *parent)
{
    return parent ? parent->window()->windowTitle() : QString();
}

// Reading a large file shows how far it has got once it has taken half a
// second (WorkProgress); a small one is done before anything is shown.
class ImportProgress
{
public:
    ImportProgress(QWidget *parent, QIODevice *device, const QString &label)
        : m_device(device)
        , m_size(device->isSequential() ? 0 : device->size())
        , m_progress(parent, label, m_size > 0 ? 100 : 0)
    {
    }

    // After each record; looks at the file position only now and then.
    void update()
    {
        if ((++m_records & 63) != 0)
            return;
        if (m_size > 0)
            m_progress.setValue(int(m_device->pos() * 100 / m_size));
        m_progress.serve();
    }

private:
    QIODevice *m_device;
    qint64 m_size;
    WorkProgress m_progress;
    int m_records = 0;
};

struct CustomerRows {
    using Key = int;
    using Record = Customer;
    using Imported = ImportedCustomer;
    EditableCustomerTableModel *model;
    int count() const { return model->rowCount(); }
    Record *at(int row) const { return model->customer(row); }
    static Key keyOf(const Record &record) { return record.number; }
    static const Record &recordOf(const Imported &imported) { return imported.customer; }
    void set(int row, const Record &record) { model->setCustomer(row, record); }
    void append(const QList<Record *> &records) { model->appendCustomers(records); }
};

struct ProductRows {
    using Key = QString;
    using Record = Product;
    using Imported = ImportedProduct;
    EditableProductTableModel *model;
    int count() const { return model->rowCount(); }
    Record *at(int row) const { return model->product(row); }
    static Key keyOf(const Record &record) { return record.number; }
    static const Record &recordOf(const Imported &imported) { return imported.product; }
    void set(int row, const Record &record) { model->setProduct(row, record); }
    void append(const QList<Record *> &records) { model->appendProducts(records); }
};

// Merges the records of the reader into the working copy by number: the
// first row with the number takes the record, a number that no row has
// gets a new row after the last. The rows are found through a hash and the
// new ones are added in one insertion, so that a file of tens of thousands
// of records is not read in quadratic time.
//
// The reader stops at the first bad record and hands out nothing after
// it: the records before it are merged, then its message is shown. The
// working copy changes only once the reading has ended, into new records
// and changed copies of the rows the file updates.
template<typename Rows, typename Reader>
void merge(QWidget *parent, Rows rows, QIODevice *device, Reader &reader, const QString &progressLabel)
{
    using Record = typename Rows::Record;
    const int existing = rows.count();
    std::vector<std::unique_ptr<Record>> added;
    QHash<int, Record> updated;
    {
        ImportProgress progress(parent, device, progressLabel);
        QHash<typename Rows::Key, int> rowOf;
        rowOf.reserve(existing);
        // Backwards, so that of two rows with one number the first is kept.
        for (int row = existing - 1; row >= 0; --row)
            rowOf.insert(Rows::keyOf(*rows.at(row)), row);

        typename Rows::Imported imported;
        while (reader.read(&imported)) {
            progress.update();
            const typename Rows::Key key = Rows::keyOf(Rows::recordOf(imported));
            const auto found = rowOf.constFind(key);
            if (found == rowOf.constEnd()) {
                auto record = std::make_unique<Record>();
                record->clear();
                imported.applyTo(record.get());
                rowOf.insert(key, existing + int(added.size()));
                added.push_back(std::move(record));
            } else if (*found < existing) {
                auto copy = updated.find(*found);
                if (copy == updated.end())
                    copy = updated.insert(*found, *rows.at(*found));
                imported.applyTo(&copy.value());
            } else {
                // Added earlier in this file: the later line wins.
                imported.applyTo(added.at(size_t(*found - existing)).get());
            }
        }
    }
    for (auto it = updated.cbegin(); it != updated.cend(); ++it)
        rows.set(it.key(), it.value());
    QList<Record *> records;
    records.reserve(int(added.size()));
    for (std::unique_ptr<Record> &record : added)
        records.append(record.release());
    rows.append(records);

    if (!reader.errorString().isEmpty())
        QMessageBox::information(parent, titleOf(parent), reader.errorString());
}

// The source row of a row of the view's model, through any proxies.
int sourceRow(const QAbstractItemModel *shown, const QAbstractItemModel *source, int row)
{
    QModelIndex index = shown->index(row, 0);
    while (index.isValid() && index.model() != source) {
        const auto *proxy = qobject_cast<const QAbstractProxyModel *>(index.model());
        if (!proxy)
            return -1;
        index = proxy->mapToSource(index);
    }
    return index.isValid() ? index.row() : -1;
}

// The folder and the format chosen last, offered the next time.
void rememberChoice(QSettings *settings, const QString &directory, int csvFormat)
{
    SettingsFileWrite write(settings);
    write.beginGroup(QLatin1String(settingsGroup));
    write.setValue(QLatin1String(directoryKey), directory);
    write.setValue(QLatin1String(formatKey), csvFormat);
    write.endGroup();
    write.write();
}

// Asks for the file to import; empty when cancelled. Remembers the folder
// and whether the semicolon filter was chosen; *xml tells whether the file
// is read as XML: by its name, or by the filter chosen.
QString askImportFile(QWidget *parent, Registry *registry, const QString &title, int *csvFormat, bool *xml)
{
    QSettings *settings = registry->appSettings();
    settings->beginGroup(QLatin1String(settingsGroup));
    const QString directory = settings->value(QLatin1String(directoryKey), QDir::homePath()).toString();
    QString filter;
    const QString fileName = QFileDialog::getOpenFileName(
        parent, title, directory, QStringList{commaFilter(), semicolonFilter(), xmlFilter()}.join(QLatin1String(";;")),
        &filter);
    settings->endGroup();
    if (!fileName.isEmpty()) {
        *csvFormat = filter == semicolonFilter() ? 1 : 0;
        rememberChoice(settings, QFileInfo(fileName).absolutePath(), *csvFormat);
    }
    *xml = fileName.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive) || filter.contains(QLatin1String("xml"));
    return fileName;
}

template<typename Model>
void importFile(QWidget *parent, Registry *registry, Model *model, const QString &title,
                void (*fromCSV)(QWidget *, Model *, QIODevice *, int), void (*fromXML)(QWidget *, Model *, QIODevice *))
{
    int csvFormat = 0;
    bool xml = false;
    const QString fileName = askImportFile(parent, registry, title, &csvFormat, &xml);
    if (fileName.isEmpty())
        return;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        QMessageBox::critical(parent, titleOf(parent),
                              MasterDataTransfer::tr("Tiedoston lukeminen epäonnistui. %1").arg(file.errorString()));
        return;
    }
    if (xml)
        fromXML(parent, model, &file);
    else
        fromCSV(parent, model, &file, csvFormat);
    file.close();
}

int storedCsvFormat(Registry *registry)
{
    return registry->appSettings()
        ->value(QStringLiteral("%1/%2").arg(QLatin1String(settingsGroup), QLatin1String(formatKey)), 0)
        .toInt();
}

void showWriteError(QWidget *parent, const QString &error)
{
    QMessageBox::critical(parent, titleOf(parent), MasterDataTransfer::tr("Tiedoston kirjoittaminen epäonnistui. %1").arg(error));
}

// Asks for the file and writes the working-copy rows in the order shown.
template<typename ListModel, typename Add>
void exportList(QWidget *parent, Registry *registry, const QAbstractItemModel *shown, const QAbstractItemModel *source,
                const QString &title, Add add)
{
    const QString fileName = MasterDataTransfer::showExportDialog(parent, registry, title);
    if (fileName.isEmpty())
        return;
    ListModel list(registry, parent);
    for (int row = 0; row < shown->rowCount(); ++row) {
        const int modelRow = sourceRow(shown, source, row);
        if (modelRow >= 0)
            add(list, modelRow);
    }
    if (!list.exportToCSV(fileName, PrintModel::csvFormatToDelimiter(storedCsvFormat(registry))))
        showWriteError(parent, list.lastError());
}

} // namespace

void MasterDataTransfer::importCustomers(QWidget *parent, Registry *registry, EditableCustomerTableModel *model)
{
    importFile(parent, registry, model, tr("Tuo asiakastiedot tiedostosta"), &importCustomersFromCSV,
               &importCustomersFromXML);
}

void MasterDataTransfer::importProducts(QWidget *parent, Registry *registry, EditableProductTableModel *model)
{
    importFile(parent, registry, model, tr("Tuo tuotetiedot tiedostosta"), &importProductsFromCSV,
               &importProductsFromXML);
}

void MasterDataTransfer::importCustomersFromCSV(QWidget *parent, EditableCustomerTableModel *model, QIODevice *device,
                                                int csvFormat)
{
    CustomerCSVFormat reader(device, csvFormat);
    merge(parent, CustomerRows{model}, device, reader, tr("Luetaan asiakastietoja…"));
}

void MasterDataTransfer::importCustomersFromXML(QWidget *parent, EditableCustomerTableModel *model, QIODevice *device)
{
    CustomerXMLFormat reader(device);
    merge(parent, CustomerRows{model}, device, reader, tr("Luetaan asiakastietoja…"));
}

void MasterDataTransfer::importProductsFromCSV(QWidget *parent, EditableProductTableModel *model, QIODevice *device,
                                               int csvFormat)
{
    ProductCSVFormat reader(device, csvFormat);
    merge(parent, ProductRows{model}, device, reader, tr("Luetaan tuotetietoja…"));
}

void MasterDataTransfer::importProductsFromXML(QWidget *parent, EditableProductTableModel *model, QIODevice *device)
{
    ProductXMLFormat reader(device);
    merge(parent, ProductRows{model}, device, reader, tr("Luetaan tuotetietoja…"));
}

QString MasterDataTransfer::showExportDialog(QWidget *parent, Registry *registry, const QString &title)
{
    QSettings *settings = registry->appSettings();
    settings->beginGroup(QLatin1String(settingsGroup));
    const QString directory = settings->value(QLatin1String(directoryKey), QDir::homePath()).toString();
    QString filter = settings->value(QLatin1String(formatKey), 0).toInt() == 1 ? semicolonFilter() : commaFilter();
    const QString fileName = QFileDialog::getSaveFileName(
        parent, title, directory, QStringList{commaFilter(), semicolonFilter()}.join(QLatin1String(";;")), &filter);
    settings->endGroup();
    if (!fileName.isEmpty())
        rememberChoice(settings, QFileInfo(fileName).absolutePath(), filter == semicolonFilter() ? 1 : 0);
    return fileName;
}

void MasterDataTransfer::exportCustomers(QWidget *parent, Registry *registry, EditableCustomerTableModel *model,
                                         const QAbstractItemModel *shown)
{
    exportList<CustomerListPrintModel>(parent, registry, shown, model, tr("Vie asiakastiedot CSV-tiedostoon"),
                                       [model](CustomerListPrintModel &list, int row) {
                                           list.addCustomer(model->customer(row));
                                       });
}

void MasterDataTransfer::exportProducts(QWidget *parent, Registry *registry, EditableProductTableModel *model,
                                        const QAbstractItemModel *shown)
{
    exportList<ProductListPrintModel>(parent, registry, shown, model, tr("Vie tuotetiedot CSV-tiedostoon"),
                                      [model](ProductListPrintModel &list, int row) {
                                          list.addProduct(model->product(row));
                                      });
}
