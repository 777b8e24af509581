#ifndef NORVELA_ATTRIBUTETABLEMODEL_H
#define NORVELA_ATTRIBUTETABLEMODEL_H

#include "gui/widgets/invoiceattribute.h"

#include <QAbstractTableModel>
#include <QBrush>
#include <QList>
#include <QStringList>

class Invoice;
class Registry;

// The free attributes of an invoice (its properties "attributes/<name>") as
// an editable name/value table. Besides the invoice's own attributes it
// offers the company's sticky names with an empty value, and always ends in
// one empty row for a new attribute. Repeated names and values without a
// name are not refused but highlighted and reported, so that the dialog can
// keep its OK button disabled until they are put right.
class AttributeTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit AttributeTableModel(Registry *registry, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The preferred order of names when rows are taken from an invoice.
    void setKeyOrder(const QStringList &keyOrder);
    QStringList keyOrder() const;

    // The sticky names live in the settings record ("invoiceAttributes/keys");
    // saving changes only the record in memory.
    void loadStickyAttributes();
    void saveStickyAttributes();
    // Sorted.
    QStringList stickyAttributes() const;
    bool isAttributeSticky(const QString &key) const;
    void addStickyAttribute(const QString &key);
    void removeStickyAttribute(const QString &key);

    void fromInvoice(const Invoice *invoice);
    // Rows without a name or a value are not stored.
    void toInvoice(Invoice *invoice) const;

    // A null string for a row outside the table.
    QString attributeKey(int row) const;
    bool hasInvalidItems() const;
    // The empty row cannot be removed; the row of a sticky name only loses
    // its value (false then too).
    bool removeRow(int row, const QModelIndex &parent = QModelIndex());

    // An attribute name from typed text or a "name - description" entry:
    // letters and digits only, words joined with capitals between them.
    static QString removeInvalidCharacters(const QString &text);

signals:
    void invalidItemsChanged();

private:
    void addAttributeIfNotExist(const QString &key);
    void addEmptyAttribute();
    void checkDuplicateAttributes();
    void announceRow(int row);

    Registry *m_registry;
    QList<InvoiceAttribute> m_rows;
    QStringList m_keyOrder;
    QStringList m_stickyKeys;
    int m_emptyRow = -1;
    QBrush m_highlightBrush;
    bool m_hasInvalidItems = false;
};

#endif
