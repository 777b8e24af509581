#ifndef NORVELA_EDITABLEPRODUCTTABLEMODEL_H
#define NORVELA_EDITABLEPRODUCTTABLEMODEL_H

#include "core/decimalformat.h"

#include <QAbstractTableModel>
#include <QList>
#include <QSet>

class Product;
class Query;
class Registry;
class SaveProgress;

// The settings dialog's working copy of the products. A product keeps one
// price and whether it excludes VAT; the table shows both forms side by
// side, the one typed last becoming the stored one and the derived one
// shown in gray. Removed products are deleted from the database for good.
// Qt::UserRole gives the raw values, so that prices sort as numbers.
class EditableProductTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit EditableProductTableModel(Registry *registry, QObject *parent = nullptr);
    ~EditableProductTableModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    bool insertRow(int row, const QModelIndex &parent = QModelIndex());
    // New products (ids -1) after the last row, in one insertion; the model
    // takes them over.
    void appendProducts(const QList<Product *> &products);
    bool removeRow(int row, const QModelIndex &parent = QModelIndex());

    // The working record of the row (which must exist). A caller that
    // changes it calls setProductEdited().
    Product *product(int row) const;
    // The first row whose number equals the text exactly, -1 when none.
    int rowNumberOfProduct(const QString &number) const;
    void setProductEdited(int row);

    void copyFromRegistry();
    // Called inside the caller's transaction: deletes the removed products,
    // then inserts the new and updates the changed ones. False at the first
    // failed statement, with the reason in the query's lastError(). Each
    // record written is a step of the progress, when one is given.
    bool saveProducts(Query *query, SaveProgress *progress = nullptr);
    // How many records the next save writes.
    int pendingSaveCount() const;
    // True once a row has been added, removed or edited (also with the
    // text it had) since the copy was taken or last saved.
    bool isModified() const;
    void committed();
    // The transaction of the last save was rolled back: new products are
    // new again. Also done by the next save and removeRow() when
    // committed() did not follow.
    void rolledBack();
    // Hands every record to the registry; the model is empty afterwards.
    void copyToRegistry();

private:
    void deleteProducts();

    Registry *m_registry;
    QList<Product *> m_products;
    QList<int> m_removedIds;
    QSet<int> m_editedIds;
    // Products that got their ids from inserts of a save not yet committed.
    QList<Product *> m_insertedSinceCommit;
    DecimalFormat m_priceFormat;
    DecimalFormat m_priceEditFormat;
    DecimalFormat m_percentageFormat;
    DecimalFormat m_percentageEditFormat;
};

#endif
