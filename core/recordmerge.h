#ifndef NORVELA_RECORDMERGE_H
#define NORVELA_RECORDMERGE_H

#include <QMap>
#include <QSet>
#include <QString>
#include <QVariant>

// The three-way merge of one record that a save makes when another program
// may have stored the record since this one read it, as Git merges a file:
// base is the record as this program read it, mine as this program left it,
// and stored as it is stored now. The merge starts from stored and takes
// from mine each field and property that mine changed against base; where
// both changed one, mine wins. The caller names the fields.
template<typename Record>
class RecordMerge
{
public:
    RecordMerge(const Record &base, const Record &mine, const Record &stored)
        : m_base(base), m_mine(mine), m_merged(stored)
    {
    }

    // The field as mine has it where mine changed it.
    template<typename T>
    void takeField(T Record::*field)
    {
        if (!(m_mine.*field == m_base.*field))
            m_merged.*field = m_mine.*field;
    }

    // Key by key: a key that mine added, changed or removed is added,
    // changed or removed in the merge; the other keys stay as stored.
    // Values count as the text they are stored as.
    void takeProperties(QMap<QString, QVariant> Record::*properties)
    {
        const QMap<QString, QVariant> &base = m_base.*properties;
        const QMap<QString, QVariant> &mine = m_mine.*properties;
        QMap<QString, QVariant> &merged = m_merged.*properties;
        QSet<QString> keys;
        for (const QMap<QString, QVariant> *map : {&base, &mine}) {
            for (auto it = map->cbegin(); it != map->cend(); ++it)
                keys.insert(it.key());
        }
        for (const QString &key : qAsConst(keys)) {
            if (sameProperty(base, mine, key))
                continue;
            if (mine.contains(key))
                merged.insert(key, mine.value(key));
            else
                merged.remove(key);
        }
    }

    // Whether the key is in both maps or neither, with the same stored text.
    static bool sameProperty(const QMap<QString, QVariant> &a, const QMap<QString, QVariant> &b, const QString &key)
    {
        const auto inA = a.constFind(key);
        const auto inB = b.constFind(key);
        if (inA == a.cend() || inB == b.cend())
            return (inA == a.cend()) == (inB == b.cend());
        return inA.value().toString() == inB.value().toString();
    }

    // Whether the two maps would be stored alike.
    static bool sameProperties(const QMap<QString, QVariant> &a, const QMap<QString, QVariant> &b)
    {
        if (a.size() != b.size())
            return false;
        for (auto it = a.cbegin(); it != a.cend(); ++it) {
            if (!sameProperty(a, b, it.key()))
                return false;
        }
        return true;
    }

    const Record &merged() const { return m_merged; }
    Record &merged() { return m_merged; }

private:
    const Record &m_base;
    const Record &m_mine;
    Record m_merged;
};

#endif
