#ifndef NORVELA_EDITEDRECORDS_H
#define NORVELA_EDITEDRECORDS_H

#include <QHash>
#include <QList>

// The stored records of a master-data working copy that the user edited:
// each as the dialog read it, kept just before its first edit, as the base
// of the merge that saves it (MasterDataMerge); and what the save not yet
// committed stored for them. Only edited records are kept, so that a
// company of a million customers costs no second copy of each.
//
// The working records take what was stored only when the transaction is
// committed; after a rollback they stay as the user left them, with their
// bases, so that the next save merges and writes the same again.
template <typename Record>
class EditedRecords
{
public:
    // The record is about to be edited: its base is the record as it is
    // now, unless one was kept already. A new record (no id) has none.
    void aboutToEdit(const Record &record)
    {
        if (record.id >= 0 && !m_bases.contains(record.id))
            m_bases.insert(record.id, record);
    }

    // The base of the working record: the working record itself when it
    // was not edited.
    const Record &base(const Record &working) const
    {
        const auto found = m_bases.constFind(working.id);
        return found == m_bases.cend() ? working : found.value();
    }

    // The save wrote merged for the working record of the row; rows are
    // given in ascending order.
    void written(int row, Record *working, const Record &merged) { m_written.append({row, working, merged}); }

    // The transaction of the save was rolled back.
    void rolledBack() { m_written.clear(); }

    // The transaction of the save was committed: the working records take
    // what was stored, and the next edit starts from it. Returns their
    // rows, in ascending order.
    QList<int> committed()
    {
        QList<int> rows;
        rows.reserve(m_written.size());
        for (const Written &written : qAsConst(m_written)) {
            *written.working = written.merged;
            rows.append(written.row);
        }
        clear();
        return rows;
    }

    void clear()
    {
        m_bases.clear();
        m_written.clear();
    }

private:
    struct Written
    {
        int row;
        Record *working;
        Record merged;
    };

    QHash<int, Record> m_bases;
    QList<Written> m_written;
};

#endif
