#ifndef NORVELA_EDITABLEBANKACCOUNTTABLEMODEL_H
#define NORVELA_EDITABLEBANKACCOUNTTABLEMODEL_H

#include "gui/settings/editedrecords.h"
#include "gui/settings/savejournal.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPair>
#include <QSet>

class BankAccount;
class Query;
class Registry;

// The settings dialog's working copy of the seller's bank accounts, in the
// order they are printed. An account number typed in the Finnish domestic
// form (BBAN, "123456-785" or 14 digits) becomes an IBAN at once. Removed
// accounts are only marked deleted in the database, and a new row with the
// IBAN of a removed account brings that account back under its old id. An
// edited or moved account is saved into the account as stored then
// (MasterDataMerge), so that what another program stored since the dialog
// read it stays where the user changed nothing.
class EditableBankAccountTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit EditableBankAccountTableModel(Registry *registry, QObject *parent = nullptr);
    ~EditableBankAccountTableModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    bool insertRow(int row, const QModelIndex &parent = QModelIndex());
    // A stored account is kept for deletion on save; a new one is deleted.
    bool removeRow(int row, const QModelIndex &parent = QModelIndex());
    // Moves the account of one row to another; the next save then writes
    // every stored account with its new row number.
    bool moveRow(int fromRow, int toRow);

    // The working record of the row (which must exist).
    BankAccount *bankAccount(int row) const;

    // An entered account number: a BBAN converted to an IBAN, anything else
    // in upper case without spaces and punctuation.
    static QString formatIban(const QString &text);
    // A Finnish domestic account number as an IBAN.
    static QString bbanToIban(const QString &text);

    void copyFromRegistry();
    // Called inside the caller's transaction: marks removed accounts
    // deleted, then saves new, restored, changed and (after a move) all
    // accounts with their row numbers. A changed account and one that only
    // moved get what the user changed (the row number included) in the
    // record as stored now. False at the first failed statement, with the
    // reason in the query's lastError().
    bool saveBankAccounts(Query *query);
    // True once a row has been added, removed or edited (also with the
    // text it had) since the copy was taken or last saved.
    bool isModified() const;
    // The transaction of the last save was committed: the saved accounts
    // become what was stored, and an account that another program deleted
    // meanwhile moves to the removed ones.
    void committed();
    // The transaction of the last save was rolled back: the working copy
    // returns to what it was before that save. Also done by the next save,
    // removeRow() and copyFromRegistry() when committed() did not follow.
    void rolledBack();
    // Hands every record to the registry; the model is empty afterwards.
    void copyToRegistry();

private:
    QVariant visibilityValue(const BankAccount *bankAccount, int role) const;
    // Saves what the user changed in the stored account of the row, and
    // its place after a move, into the account as stored now.
    bool saveMerged(Query *query, int row, BankAccount *bankAccount);
    // Takes the first removed account with exactly that IBAN out of the
    // removed list; *index is where it stood.
    BankAccount *removedBankAccountByIban(const QString &iban, bool &found, int *index);
    void deleteBankAccounts();

    Registry *m_registry;
    QList<BankAccount *> m_bankAccounts;
    QList<BankAccount *> m_removedBankAccounts;
    QSet<int> m_editedIds;
    bool m_rowsMoved = false;
    SaveJournal<BankAccount> m_journal;
    EditedRecords<BankAccount> m_edits;
    // Row numbers of new accounts before the save not yet committed.
    QList<QPair<BankAccount *, int>> m_oldRowNumbers;
};

#endif
