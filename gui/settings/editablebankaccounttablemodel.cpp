/*
 * Holds a company's bank accounts as editable table rows (name, IBAN, BIC, short name, printed or
 * not), copied from and back to the registry and written to the database through a Query. Each
 * edit first gives m_edits the account as it was; edited stored accounts are tracked by id in
 * m_editedIds, and removed stored accounts wait in m_removedBankAccounts. saveBankAccounts()
 * deletes the removed ones, merges edited stored ones with their database row and writes new ones,
 * recording each step in m_journal and m_oldRowNumbers. After a save, committed() or rolledBack()
 * must follow, the latter undoing what the journal holds.
 */
#include "gui/settings/editablebankaccounttablemodel.h"

#include "core/bankaccount.h"
#include "core/loggingcategories.h"
#include "core/masterdatamerge.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/settings/inputcleaning.h"


namespace {

// Columns 0 and 2 (name and BIC) are used by number; the named ones are those referred to
// elsewhere.
const int columns = 5;
const int ibanColumn = 1;
const int shortNameColumn = 3;
const int visibleColumn = 4;
// A Finnish domestic account number in its machine form.
const int bbanLength = 14;
// In the short form "123456-785" the hyphen follows the bank's six digits.
const int shortFormHyphenIndex = 6;

const char *const headers[columns] = {
    QT_TRANSLATE_NOOP("EditableBankAccountTableModel", "Nimi"),
    QT_TRANSLATE_NOOP("EditableBankAccountTableModel", "IBAN"),
    QT_TRANSLATE_NOOP("EditableBankAccountTableModel", "BIC"),
    QT_TRANSLATE_NOOP("EditableBankAccountTableModel", "Lyhyt nimi"),
    QT_TRANSLATE_NOOP("EditableBankAccountTableModel", "Tulostetaan"),
};

// Non-ASCII decimal digits count too, so a short account number typed in another digit script is
// still recognized; bbanToIban turns each into ASCII.
bool isDecimalDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
           || (c.unicode() > 0x7f && c.category() == QChar::Number_DecimalDigit);
}

// ISO 7064 MOD 97-10 over a text of ASCII digits, digit by digit, as the
// numbers are far beyond 64 bits.
int remainder97(const QString &digits)
{
    // The remainder stays below 97, so remainder * 10 + 9 always fits an int; for example "12"
    // gives (0*10+1)%97 = 1, then (1*10+2)%97 = 12.
    int remainder = 0;
    for (const QChar c : digits)
        remainder = (remainder * 10 + c.digitValue()) % 97;
    return remainder;
}

} // namespace

EditableBankAccountTableModel::EditableBankAccountTableModel(Registry *registry, QObject *parent)
    : QAbstractTableModel(parent), m_registry(registry)
{
}

EditableBankAccountTableModel::~EditableBankAccountTableModel()
{
    deleteBankAccounts();
}

int EditableBankAccountTableModel::rowCount(const QModelIndex &parent) const
{
    // Flat table: only the invalid root has rows.
    return parent.isValid() ? 0 : m_bankAccounts.size();
}

int EditableBankAccountTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : columns;
}

QVariant EditableBankAccountTableModel::data(const QModelIndex &index, int role) const
{
    const int row = index.row();
    const int column = index.column();
    if (row < 0 || row >= m_bankAccounts.size() || column < 0 || column >= columns)
        return QVariant();
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    const BankAccount *bankAccount = m_bankAccounts.at(row);
    switch (column) {
    case 0: return bankAccount->name;
    // The view shows the grouped IBAN, while the editor gets the machine form that setData cleans
    // again.
    case ibanColumn: return role == Qt::DisplayRole ? BankAccount::formatIban(bankAccount->iban) : bankAccount->iban;
    case 2: return bankAccount->bic;
    case shortNameColumn: return bankAccount->shortName;
    default: return visibilityValue(bankAccount, role);
    }
}

// The edit value 0 means printed and 1 not printed, matching setData, which reads 0 as visible.
QVariant EditableBankAccountTableModel::visibilityValue(const BankAccount *bankAccount, int role) const
{
    // The edit value is the choice of the visibility delegate.
    if (role == Qt::EditRole)
        return bankAccount->visible ? 0 : 1;
    return bankAccount->visible ? tr("Tulostetaan") : tr("Ei tulosteta");
}

bool EditableBankAccountTableModel::setData(const QModelIndex &index, const QVariant &value, int)
{
    const int row = index.row();
    const int column = index.column();
    if (row < 0 || row >= m_bankAccounts.size() || column < 0 || column >= columns)
        return false;
    BankAccount *bankAccount = m_bankAccounts.at(row);
    // Called before any field changes, because saveMerged merges against m_edits.base(), the
    // account before the user's edits.
    const QString text = InputCleaning::emptyIfNull(value.toString().trimmed());
    m_edits.aboutToEdit(*bankAccount);

    switch (column) {
    case 0:
        bankAccount->name = text;
        // A name fills an empty short name, and that cell is signalled as well as the edited one.
        if (bankAccount->shortName.isEmpty()) {
            bankAccount->shortName = text;
            const QModelIndex shortName = this->index(row, shortNameColumn);
            emit dataChanged(shortName, shortName);
        }
        break;
    case ibanColumn:
        bankAccount->iban = InputCleaning::emptyIfNull(formatIban(text));
        break;
    case 2:
        // BIC is kept upper case whatever was typed.
        bankAccount->bic = text.toUpper();
        break;
    case shortNameColumn:
        bankAccount->shortName = text;
        break;
    default:
        bankAccount->visible = value.toInt() == 0;
        break;
    }

    // Only stored accounts are tracked; a new row (negative id) is written whole at save anyway.
    if (bankAccount->id >= 0)
        m_editedIds.insert(bankAccount->id);
    emit dataChanged(index, index);
    return true;
}

QVariant EditableBankAccountTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columns)
        return QVariant();
    return tr(headers[section]);
}

Qt::ItemFlags EditableBankAccountTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
}

bool EditableBankAccountTableModel::insertRow(int row, const QModelIndex &parent)
{
    auto *bankAccount = new BankAccount;
    // The row number is the end of the list; saveBankAccounts sets the real row at save,
    // remembering this one for a rollback.
    bankAccount->rowNumber = m_bankAccounts.size();
    beginInsertRows(parent, row, row);
    m_bankAccounts.insert(row, bankAccount);
    endInsertRows();
    return true;
}

bool EditableBankAccountTableModel::removeRow(int row, const QModelIndex &parent)
{
    if (row < 0 || row >= m_bankAccounts.size())
        return false;
    // After a failed save the ids of new rows are not theirs yet.
    rolledBack();
    beginRemoveRows(parent, row, row);
    BankAccount *bankAccount = m_bankAccounts.takeAt(row);
    endRemoveRows();
    // A new row has nothing to delete in the database and is freed; a stored one waits for the
    // save to delete it.
    if (bankAccount->id < 0)
        delete bankAccount;
    else
        m_removedBankAccounts.append(bankAccount);
    return true;
}

bool EditableBankAccountTableModel::moveRow(int fromRow, int toRow)
{
    const int count = m_bankAccounts.size();
    if (fromRow < 0 || fromRow >= count || toRow < 0 || toRow >= count)
        return false;
    if (fromRow == toRow)
        return true;
    // A move, not a removal and an insertion: the selection and any
    // persistent index of the row go with it.
    beginMoveRows(QModelIndex(), fromRow, fromRow, QModelIndex(), toRow > fromRow ? toRow + 1 : toRow);
    m_bankAccounts.move(fromRow, toRow);
    endMoveRows();
    // Once set, the save writes every stored account so that the whole order is stored.
    m_rowsMoved = true;
    return true;
}

BankAccount *EditableBankAccountTableModel::bankAccount(int row) const
{
    return m_bankAccounts.at(row);
}

QString EditableBankAccountTableModel::formatIban(const QString &text)
{
    const QString upper = text.toUpper();
    // "123456-785" (digit first, hyphen at index 6) and a 14-character "12345600000785" are
    // domestic numbers converted to IBAN; "FI..." starts with a letter and is only stripped to
    // letters and digits.
    if (upper.size() > shortFormHyphenIndex && isDecimalDigit(upper.at(0))
        && (upper.at(shortFormHyphenIndex) == QLatin1Char('-') || upper.size() == bbanLength))
        return bbanToIban(upper);
    return InputCleaning::lettersAndDigits(upper);
}

QString EditableBankAccountTableModel::bbanToIban(const QString &text)
{
    // digitValue() maps any decimal digit to ASCII; hyphens and other characters are dropped.
    QString digits;
    for (const QChar c : text) {
        const int value = c.digitValue();
        if (value >= 0)
            digits.append(QLatin1Char(char('0' + value)));
    }
    // Savings and cooperative banks (4 and 5) fill their zeros after the
    // seventh digit, the others after the sixth.
    const bool sevenDigitPrefix = digits.startsWith(QLatin1Char('4')) || digits.startsWith(QLatin1Char('5'));
    // For example "123456-785" gives digits "123456785", filled at 6 to "12345600000785";
    // "423456-785" is filled at 7 to "42345670000085".
    const int fillPosition = qMin(sevenDigitPrefix ? 7 : 6, digits.size());
    if (digits.size() < bbanLength)
        digits.insert(fillPosition, QString(bbanLength - digits.size(), QLatin1Char('0')));
    // "FI00" moved to the end, the letters as numbers: F = 15, I = 18.
    const int check = 98 - remainder97(digits + QLatin1String("151800"));
    // The check is padded to two digits, so 3 is written "03".
    return QLatin1String("FI") + QStringLiteral("%1").arg(check, 2, 10, QLatin1Char('0')) + digits;
}

void EditableBankAccountTableModel::copyFromRegistry()
{
    // An empty model announces the loaded rows as an insertion; a reset is needed only to drop
    // existing rows.
    const bool hadRows = !m_bankAccounts.isEmpty();
    if (hadRows)
        beginResetModel();
    deleteBankAccounts();
    QList<BankAccount *> bankAccounts;
    // The registry fills the removed list as well as the rows.
    m_registry->copyBankAccountsTo(&bankAccounts, &m_removedBankAccounts);
    if (hadRows) {
        m_bankAccounts = bankAccounts;
        endResetModel();
    } else if (!bankAccounts.isEmpty()) {
        beginInsertRows(QModelIndex(), 0, bankAccounts.size() - 1);
        m_bankAccounts = bankAccounts;
        endInsertRows();
    }
}

bool EditableBankAccountTableModel::saveBankAccounts(Query *query)
{
    // Undoes what a previous failed attempt left, so each attempt starts from the state before any
    // save.
    rolledBack();
    for (BankAccount *bankAccount : qAsConst(m_removedBankAccounts)) {
        // Accounts deleted before, or earlier in a failed attempt already undone, are skipped.
        if (bankAccount->deleted)
            continue;
        if (!query->deleteBankAccount(bankAccount->id)) {
            rolledBack();
            return false;
        }
        // Marked and journaled so that a rollback can bring the account back.
        bankAccount->deleted = true;
        m_journal.deleted(bankAccount);
    }

    for (int row = 0; row < m_bankAccounts.size(); ++row) {
        BankAccount *bankAccount = m_bankAccounts.at(row);
        if (bankAccount->id >= 0) {
            // A stored account is written only when edited here or when the order changed.
            if (!m_rowsMoved && !m_editedIds.contains(bankAccount->id))
                continue;
            if (!saveMerged(query, row, bankAccount)) {
                rolledBack();
                return false;
            }
            continue;
        }
        // A removed account that a new row brings back is written whole:
        // the user typed it anew.
        bool found = false;
        int removedIndex = -1;
        // Reusing the removed account's id makes the save update its record instead of inserting a
        // second one; the journal can return it to its old place in the removed list.
        BankAccount *removed = removedBankAccountByIban(bankAccount->iban, found, &removedIndex);
        if (found) {
            bankAccount->id = removed->id;
            m_journal.restored(bankAccount, removed, removedIndex, m_editedIds.contains(removed->id));
            qCDebug(logUi) << QStringLiteral("Palautettu pankkitili %1").arg(bankAccount->iban);
        }
        // Taken after a possible restore: a restored account is not new.
        const bool isNew = bankAccount->id < 0;
        m_oldRowNumbers.append(qMakePair(bankAccount, bankAccount->rowNumber));
        bankAccount->rowNumber = row;
        if (!query->saveBankAccount(bankAccount)) {
            rolledBack();
            return false;
        }
        if (isNew)
            m_journal.inserted(bankAccount);
    }
    return true;
}

bool EditableBankAccountTableModel::saveMerged(Query *query, int row, BankAccount *bankAccount)
{
    // A failed query fails the save; a missing row is told apart below.
    if (!query->fetchBankAccount(bankAccount->id))
        return false;
    // Accounts are never removed: without a row the update fails and says
    // which record it missed.
    if (!query->next()) {
        m_oldRowNumbers.append(qMakePair(bankAccount, bankAccount->rowNumber));
        bankAccount->rowNumber = row;
        return query->saveBankAccount(bankAccount);
    }
    BankAccount stored;
    query->bankAccount(&stored);
    BankAccount mine = *bankAccount;
    mine.rowNumber = row;
    // Three-way merge: the account before this program's edits, this program's version with its
    // current row, and the database's version.
    BankAccount merged = MasterDataMerge::merge(m_edits.base(*bankAccount), mine, stored);
    // After a move the order is the user's, all of it.
    if (m_rowsMoved)
        merged.rowNumber = row;
    const bool edited = m_editedIds.contains(bankAccount->id);
    // Nothing is written when neither this program's edits nor the merged order differ from the
    // database.
    if ((edited || merged.rowNumber != stored.rowNumber) && !query->saveBankAccount(&merged))
        return false;
    m_edits.written(row, bankAccount, merged);
    return true;
}

bool EditableBankAccountTableModel::isModified() const
{
    // Unsaved moves, edits, removals and new rows each make the model modified.
    if (m_rowsMoved || !m_editedIds.isEmpty())
        return true;
    // The list of removed accounts starts with those deleted before.
    for (const auto *record : m_removedBankAccounts) {
        if (!record->deleted)
            return true;
    }
    for (const auto *record : m_bankAccounts) {
        if (record->id < 0)
            return true;
    }
    return false;
}

void EditableBankAccountTableModel::committed()
{
    m_journal.commit();
    m_oldRowNumbers.clear();
    m_editedIds.clear();
    m_rowsMoved = false;
    // A written row whose account ended up deleted leaves the visible rows for the removed list;
    // the others are repainted, as the merge may have brought in another program's values.
    const QList<int> written = m_edits.committed();
    // From the last row up, so that the rows still to come keep their
    // numbers.
    for (int i = written.size() - 1; i >= 0; --i) {
        const int row = written.at(i);
        if (!m_bankAccounts.at(row)->deleted) {
            emit dataChanged(index(row, 0), index(row, columns - 1));
            continue;
        }
        beginRemoveRows(QModelIndex(), row, row);
        m_removedBankAccounts.append(m_bankAccounts.takeAt(row));
        endRemoveRows();
    }
}

void EditableBankAccountTableModel::rolledBack()
{
    // Restores the row numbers a failed save changed and undoes the journal's deletions and
    // restorations.
    m_edits.rolledBack();
    for (const auto &oldRowNumber : qAsConst(m_oldRowNumbers))
        oldRowNumber.first->rowNumber = oldRowNumber.second;
    m_oldRowNumbers.clear();
    if (!m_journal.isEmpty())
        m_journal.undo(m_removedBankAccounts, m_editedIds);
}

void EditableBankAccountTableModel::copyToRegistry()
{
    // The journal is committed first, so nothing undoes the state the registry now takes over.
    m_journal.commit();
    m_oldRowNumbers.clear();
    beginResetModel();
    m_registry->copyBankAccountsFrom(&m_bankAccounts, &m_removedBankAccounts);
    endResetModel();
}

// Takes the first removed account with that IBAN out of the list, so the caller owns it; index
// receives its former position.
BankAccount *EditableBankAccountTableModel::removedBankAccountByIban(const QString &iban, bool &found, int *index)
{
    for (int i = 0; i < m_removedBankAccounts.size(); ++i) {
        if (m_removedBankAccounts.at(i)->iban == iban) {
            found = true;
            *index = i;
            return m_removedBankAccounts.takeAt(i);
        }
    }
    found = false;
    return nullptr;
}

void EditableBankAccountTableModel::deleteBankAccounts()
{
    // Frees both lists and forgets pending changes; used by the destructor and before a new copy
    // from the registry.
    m_journal.commit();
    m_edits.clear();
    m_oldRowNumbers.clear();
    qDeleteAll(m_bankAccounts);
    m_bankAccounts.clear();
    qDeleteAll(m_removedBankAccounts);
    m_removedBankAccounts.clear();
}
