#ifndef NORVELA_EDITABLECUSTOMERTABLEMODEL_H
#define NORVELA_EDITABLECUSTOMERTABLEMODEL_H

#include "gui/settings/editedrecords.h"
#include "gui/settings/savejournal.h"

#include <QAbstractTableModel>
#include <QBrush>
#include <QList>
#include <QSet>

class Customer;
class Query;
class Registry;
class SaveProgress;

// The settings dialog's working copy of the customers: deep copies of the
// registry's records, edited in the table, in the customer form and by the
// imports, and written to the database only when the dialog is accepted.
//
// Typed VAT numbers and reference numbers are cleaned as they are entered,
// and a reference gets its check digit here. Invalid VAT numbers and too
// short references are stored all the same and only shown in red. Customers
// are never removed from the database: a removed row is marked deleted on
// save, and a new row with the number and name of a removed customer brings
// that customer back under its old id. An edited customer is saved into the
// customer as stored then (MasterDataMerge), so that what another program
// stored since the dialog read it stays where the user changed nothing.
class EditableCustomerTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit EditableCustomerTableModel(Registry *registry, QObject *parent = nullptr);
    ~EditableCustomerTableModel() override;

    // Without the two virtual calls of the base class's bounds check: a
    // sorting proxy asks for two indexes per comparison.
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // A cleared customer numbered one above the highest number of the table;
    // false, and no row, when the highest is the largest an int holds.
    bool insertRow(int row, const QModelIndex &parent = QModelIndex());
    // New customers (ids -1) after the last row, in one insertion that the
    // views take at once; the model takes them over. For imports, which may
    // add tens of thousands.
    void appendCustomers(const QList<Customer *> &customers);
    // A stored customer is kept for deletion on save; a new one is deleted.
    bool removeRow(int row, const QModelIndex &parent = QModelIndex());

    // The working record of the row (which must exist). A caller changes
    // it through setCustomer().
    Customer *customer(int row) const;
    // The first row with that customer number, -1 when none.
    int rowNumberOfCustomer(int number) const;
    // The row's record becomes the given one (with the id of the row's).
    void setCustomer(int row, const Customer &customer);

    void copyFromRegistry();
    // Called inside the caller's transaction: marks removed customers
    // deleted, restores removed customers under their old ids, inserts new
    // ones and saves into each changed one, as stored now, what the user
    // changed in it. False at the first failed statement,
    // with the reason in the query's lastError(). Each record written is a
    // step of the progress, when one is given.
    bool saveCustomers(Query *query, SaveProgress *progress = nullptr);
    // How many records the next save writes.
    int pendingSaveCount() const;
    // True once a row has been added, removed or edited (also with the
    // text it had) since the copy was taken or last saved.
    bool isModified() const;
    // The transaction of the last save was committed: the changed
    // customers become what was stored, and a customer that another
    // program deleted meanwhile moves to the removed ones.
    void committed();
    // The transaction of the last save was rolled back: the working copy
    // returns to what it was before that save. Also done by the next save,
    // removeRow() and copyFromRegistry() when committed() did not follow.
    void rolledBack();
    // Hands every record to the registry; the model is empty afterwards.
    void copyToRegistry();

signals:
    void customerAlreadyExists(const QString &name);
    // For the settings dialog to connect; the model shows an invalid VAT
    // number only in red.
    void invalidVatNumberEntered(const QString &s);

private:
    static QString removeInvalidCharsFromVatNumber(const QString &text);
    static QString removeInvalidCharsFromRefNumber(const QString &text);
    static QString addCheckDigit(const QString &base);
    static QString removeCheckDigit(const QString &reference);
    // Takes the first removed customer with that number and exactly that
    // name out of the removed list; *index is where it stood.
    Customer *removedCustomerByNumberAndName(int number, const QString &name, bool &found, int *index);
    // Saves what the user changed in the customer of the row into the
    // customer as stored now.
    bool saveMerged(Query *query, int row, Customer *customer);
    void checkDuplicateName(const Customer *customer);
    void deleteCustomers();

    Registry *m_registry;
    QList<Customer *> m_customers;
    QList<Customer *> m_removedCustomers;
    QSet<int> m_editedIds;
    QBrush m_invalidBrush;
    SaveJournal<Customer> m_journal;
    EditedRecords<Customer> m_edits;
};

#endif
