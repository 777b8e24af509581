#ifndef NORVELA_EDITABLEPRODUCTTABLEMODEL_H
#define NORVELA_EDITABLEPRODUCTTABLEMODEL_H

#include "core/decimalformat.h"
#include "gui/settings/editedrecords.h"

#include <QAbstractTableModel>
#include <QList>
#include <QSet>

#include <memory>
#include <vector>

class Product;
class Query;
class Registry;
class SaveProgress;

// The settings dialog's working copy of the products. A product keeps one
// price and whether it excludes VAT; the table shows both forms side by
// side, the one typed last becoming the stored one and the derived one
// shown in gray. Removed products are deleted from the database for good.
// An edited product is saved into the product as stored then
// (MasterDataMerge), so that what another program stored since the dialog
// read it stays where the user changed nothing; a product that another
// program deleted meanwhile stays deleted and leaves the table.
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

    // The working record of the row (which must exist). A caller changes
    // it through setProduct().
    Product *product(int row) const;
    // The first row whose number equals the text exactly, -1 when none.
    int rowNumberOfProduct(const QString &number) const;
    // The row's record becomes the given one (with the id of the row's).
    void setProduct(int row, const Product &product);

    void copyFromRegistry();
    // Called inside the caller's transaction: deletes the removed products,
    // then inserts the new ones and saves into each changed one, as stored
    // now, what the user changed in it. False at the first failed statement, with the reason in the query's lastError(). Each
    // record written is a step of the progress, when one is given.
    bool saveProducts(Query *query, SaveProgress *progress = nullptr);
    // How many records the next save writes.
    int pendingSaveCount() const;
    // True once a row has been added, removed or edited (also with the
    // text it had) since the copy was taken or last saved.
    bool isModified() const;
    // The transaction of the last save was committed: the changed products
    // become what was stored, and those that another program deleted
    // meanwhile leave the table.
    void committed();
    // The transaction of the last save was rolled back: new products are
    // new again. Also done by the next save and removeRow() when
    // committed() did not follow.
    void rolledBack();
    // Hands every record to the registry; the model is empty afterwards.
    void copyToRegistry();

private:
    // Saves what the user changed in the product of the row into the
    // product as stored now; a product no longer stored is left out.
    bool saveMerged(Query *query, int row, Product *product);
    void deleteProducts();

    Registry *m_registry;
    QList<Product *> m_products;
    QList<int> m_removedIds;
    QSet<int> m_editedIds;
    // Products that got their ids from inserts of a save not yet committed.
    QList<Product *> m_insertedSinceCommit;
    EditedRecords<Product> m_edits;
    // The rows of edited products that the save not yet committed found
    // deleted, in ascending order.
    QList<int> m_goneRows;
    // Those products once they left the table: a pointer to one of them
    // that the dialog keeps stays valid.
    std::vector<std::unique_ptr<Product>> m_goneProducts;
    DecimalFormat m_priceFormat;
    DecimalFormat m_priceEditFormat;
    DecimalFormat m_percentageFormat;
    DecimalFormat m_percentageEditFormat;
};

#endif
