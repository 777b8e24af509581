#ifndef NORVELA_KRONELTABLEMODEL_H
#define NORVELA_KRONELTABLEMODEL_H

#include "core/kronelexportfile.h"

#include <QAbstractTableModel>
#include <QBrush>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class InvoiceItem;
class Query;
class Registry;
class Settings;

// How the time entries of one Kronel customer become invoice rows.
enum KronelDetailMode {
    KronelDetailNone = 0,    // one row per product
    KronelDetailMonthly = 1, // one row per product and month
    KronelDetailDaily = 2,   // one row per product and day
    KronelDetailAll = 3,     // one row per entry
};

// The time entries of Kronel export files as the import dialog shows them:
// each Kronel customer name is mapped to a customer and each work type to a
// product of the company (by the user, or by equal names ignoring letter
// case), with a detail mode per Kronel customer. The mappings live in the
// settings record ("kronel/customers/", "kronel/products/",
// "kronel/details/"). The checked entries of one Kronel customer become one
// stored invoice through a query of the caller's transaction.
class KronelTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    KronelTableModel(Registry *registry, QObject *parent = nullptr);
    ~KronelTableModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Appends the entries of one Kronel file; false, with lastError() and
    // nothing appended, when the file cannot be read.
    bool loadEntries(const QString &fileName);
    // Appends the entry of one entry line; false for a line of fewer than
    // five fields.
    bool parseLine(const QString &line);
    QDateTime parseDateTime(const QString &text) const;
    // Removes every entry and resets the total minutes and the count of
    // entries without customer or product; the mappings stay.
    void clear();
    void deleteEntries();

    void loadMappings();
    // Into the registry's settings record in memory; the caller stores it.
    void saveMappings();
    static QMap<QString, int> loadMapFromSettings(const Settings *settings, const QString &prefix);
    static void saveMapToSettings(Settings *settings, const QString &prefix, const QMap<QString, int> &map);

    void updateEntryMapping(KronelEntry *entry) const;
    void updateMappings();
    void setCustomer(int row, int customerId);
    void setProduct(int row, int productId);
    void checkEntries(int row, bool checked);
    void checkAllEntries(bool checked);

    long long duration(int row) const;
    long long totalMinutes() const;
    int numberOfInvalidEntries() const;
    // Entries whose minutes could not be read or are negative; they are read
    // unchecked and shown like entries without customer or product.
    int numberOfInvalidDurations() const;
    QString itemText() const;
    void setItemText(const QString &text);
    const KronelEntry *entry(int row) const;

    static QString formatMinutes(long long minutes);
    static QString detailString(int mode);
    static QStringList detailStrings();
    // Quantity in 1/10000 hours.
    long long toHours(long long minutes) const;

    // The Kronel customer names that get an invoice: those of checked
    // entries mapped to a customer, sorted by character codes.
    QStringList customers() const;
    // Makes and stores the invoice of one Kronel customer through the query
    // (inside the caller's transaction). On failure lastError() says why,
    // or is empty when the query's error does.
    bool createInvoice(const QString &name, Query *query);
    // Why the last file or invoice failed, when the model itself knows.
    QString lastError() const;

private:
    void createInvoiceItems0(const QString &name);
    void createInvoiceItems12(const QString &name, bool monthly);
    void createInvoiceItems3(const QString &name);
    void deleteInvoiceItems();
    // A row of the product, its quantity and text set, and its total added
    // to the running total; nullptr when the registry lacks the product.
    std::unique_ptr<InvoiceItem> makeItem(int productId, long long minutes, const QString &text);
    void announceAllChanged();

    Registry *m_registry;
    std::vector<std::unique_ptr<KronelEntry>> m_entries;
    QMap<QString, int> m_customerMap;
    QMap<QString, int> m_productMap;
    QMap<QString, int> m_detailMap;
    std::vector<std::unique_ptr<InvoiceItem>> m_invoiceItems;
    QString m_itemText;
    long long m_itemTotal = 0;
    long long m_totalMinutes = 0;
    int m_invalidEntryCount = 0;
    int m_invalidDurationCount = 0;
    KronelExportFile m_reader;
    QBrush m_warningBrush;
    QString m_lastError;
};

#endif
