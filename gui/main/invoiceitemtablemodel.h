#ifndef NORVELA_INVOICEITEMTABLEMODEL_H
#define NORVELA_INVOICEITEMTABLEMODEL_H

#include "core/decimalformat.h"

#include <QAbstractTableModel>
#include <QList>

#include <memory>

class InvoiceItem;
class Product;
class Query;
class Registry;

// The rows of the invoice being edited: product, text, quantity, unit, unit
// price, discount and the derived discounted price, VAT rate and row total.
// Unit prices are entered and shown with or without VAT as the entry mode
// says; each row keeps the form its price was entered in. Keeps the ids of
// removed stored rows and a changed flag, so that a save deletes what the
// user removed and an untouched table costs no database work.
class InvoiceItemTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit InvoiceItemTableModel(Registry *registry, QObject *parent = nullptr);
    ~InvoiceItemTableModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    bool isEditable() const;
    void setEditable(bool editable);
    bool isChanged() const;
    bool isVatIncluded() const;
    // Announces the price columns and the unit price header when there are
    // rows; the stored prices stay as they are.
    void setVatIncluded(bool vatIncluded);
    bool isVatFree() const;
    void setVatFree(bool vatFree);

    // False, with the table left as it was, when the rows cannot be fetched.
    bool loadInvoiceItems(Query *query, int invoiceId);
    // Runs inside the caller's transaction; removed ids and the changed flag
    // stay until committed(), so that a rolled-back save can be repeated.
    bool saveInvoiceItems(Query *query, int invoiceId);
    void committed();
    void clearInvoiceItems();

    // An empty row; does not count as a change.
    bool insertRow(int row, const QModelIndex &parent = QModelIndex());
    bool removeRow(int row, const QModelIndex &parent = QModelIndex());
    bool moveRow(int sourceRow, int targetRow);
    // Drops the rows without product, text and unit price.
    void removeEmptyRows();
    // The first row with neither product number nor name, -1 when none.
    int emptyProduct() const;
    // A null product clears the row's product number and name.
    void setProduct(int row, const Product *product);
    void setText(int row, const QString &text);
    void setQuantity(int row, int quantity);
    // For interest rows: the price counts as VAT included, at VAT 0 %.
    void setQuantityAndAmountAndVat0(int row, int quantity, int amount);
    void removeVatFromInvoiceItems();
    // Rows whose product is known take its VAT rate again.
    void addVatToInvoiceItems();

    void toInvoiceItem(int row, InvoiceItem *target) const;
    // Appends a copy as a new, unstored row.
    void fromInvoiceItem(const InvoiceItem *item);
    QString productText(const InvoiceItem *item) const;

    // Cents.
    int totalAmountVatIncluded() const;
    int totalAmountVatExcluded() const;
    // VAT once per rate from the rate's gross total.
    int totalVatAmount() const;

    // One tab-separated line of the row, ending in a line feed.
    void invoiceItemToString(int row, QString &text) const;
    // Appends a row for every line of at least seven fields.
    void invoiceItemsFromString(const QString &text);

signals:
    // An edit of a quantity or a unit price was refused because the row
    // would exceed the largest amount.
    void tooLargeAmountEntered(int row);

private:
    void announce(int row, int firstColumn, int lastColumn);
    void removeAllRows();
    void forgetRolledBackInserts();

    Registry *m_registry;
    QList<InvoiceItem *> m_items;
    QList<int> m_removedIds;
    // Rows inserted by a save whose transaction has not been committed yet:
    // a rollback takes their rows away again, so they must stay new.
    QList<InvoiceItem *> m_insertedSinceCommit;
    DecimalFormat m_amountFormat;
    DecimalFormat m_amountEditFormat;
    DecimalFormat m_totalFormat;
    DecimalFormat m_quantityFormat;
    DecimalFormat m_quantityEditFormat;
    DecimalFormat m_percentageFormat;
    DecimalFormat m_percentageEditFormat;
    bool m_editable = false;
    bool m_changed = false;
    bool m_vatIncluded = true;
    bool m_vatFree = false;
};

#endif
