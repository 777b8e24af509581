#ifndef NORVELA_SAVEJOURNAL_H
#define NORVELA_SAVEJOURNAL_H

#include <QList>
#include <QSet>

// What one save of a master-data working copy changed in its own records
// (customers or bank accounts: records with an id and a deleted flag, kept
// in an active and a removed list). The settings dialog saves several
// working copies in one transaction; when any part of it fails, the whole
// transaction is rolled back, and the records must go back to what they
// were, or the next attempt would update rows that were never inserted and
// skip deletions that never happened.
//
// Until commit() the journal keeps the removed records that restored
// customers or accounts took over, so that they can be put back.
template <typename Record>
class SaveJournal
{
public:
    SaveJournal() = default;
    SaveJournal(const SaveJournal &) = delete;
    SaveJournal &operator=(const SaveJournal &) = delete;
    ~SaveJournal() { qDeleteAll(m_takenOver); }

    bool isEmpty() const { return m_inserted.isEmpty() && m_deleted.isEmpty() && m_restored.isEmpty(); }

    // The record got its id from an insert of this save.
    void inserted(Record *record) { m_inserted.append(record); }
    // The record's deleted flag was set after its row was marked deleted.
    void deleted(Record *record) { m_deleted.append(record); }
    // The new record took the id of the removed one, which was at that
    // index of the removed list and is handed over to the journal;
    // wasEdited tells whether the id was in the edited set before.
    void restored(Record *record, Record *removed, int removedIndex, bool wasEdited)
    {
        m_restored.append({record, removed, removedIndex, wasEdited});
        m_takenOver.append(removed);
    }

    // The save was committed: forget it all.
    void commit()
    {
        qDeleteAll(m_takenOver);
        m_takenOver.clear();
        m_inserted.clear();
        m_deleted.clear();
        m_restored.clear();
    }

    // The save was rolled back: the records become new, undeleted and
    // removed again as they were before it.
    void undo(QList<Record *> &removedList, QSet<int> &editedIds)
    {
        for (Record *record : qAsConst(m_inserted)) {
            editedIds.remove(record->id);
            record->id = -1;
        }
        for (Record *record : qAsConst(m_deleted))
            record->deleted = false;
        // Backwards, so that every removed record finds its old index again.
        for (int i = m_restored.size() - 1; i >= 0; --i) {
            const Restore &restore = m_restored.at(i);
            if (!restore.wasEdited)
                editedIds.remove(restore.record->id);
            restore.record->id = -1;
            removedList.insert(restore.removedIndex, restore.removed);
        }
        m_takenOver.clear();
        m_inserted.clear();
        m_deleted.clear();
        m_restored.clear();
    }

private:
    struct Restore
    {
        Record *record;
        Record *removed;
        int removedIndex;
        bool wasEdited;
    };

    QList<Record *> m_inserted;
    QList<Record *> m_deleted;
    QList<Restore> m_restored;
    QList<Record *> m_takenOver;
};

#endif
