/*
 * Stores each import list as one settings property of newline-joined text. entries() splits that
 * text, and add() writes it back with the new entries last and the oldest trimmed. added() finds
 * what one copy of a list appended to an earlier copy.
 */
#include "importedlists.h"

#include "settings.h"

#include <QHash>
#include <QSet>

#include <algorithm>

bool ImportedLists::isList(const QString &key)
{
    return key == QLatin1String(paymentsKey) || key == QLatin1String(filesKey) || key == QLatin1String(timestampsKey)
           || key == QLatin1String(contentsKey);
}

QStringList ImportedLists::entries(const Settings &settings, const QString &key)
{
    return settings.property(key).toString().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void ImportedLists::add(Settings *settings, const QString &key, const QStringList &entries)
{
    // Every list but the payments moves each entry to the end and trims to filesLimit after each
    // one, so of more than 1000 new entries only the last 1000 stay.
    if (key != QLatin1String(paymentsKey)) {
        QStringList imported = ImportedLists::entries(*settings, key);
        for (const QString &entry : entries) {
            imported.removeAll(entry);
            imported.append(entry);
            while (imported.size() > filesLimit)
                imported.removeFirst();
        }
        settings->setProperty(key, imported.join(QLatin1Char('\n')));
        return;
    }
    const QSet<QString> adding(entries.cbegin(), entries.cend());
    QStringList imported;
    for (const QString &entry : ImportedLists::entries(*settings, key)) {
        if (!adding.contains(entry))
            imported << entry;
    }
    QSet<QString> seen;
    for (const QString &entry : entries) {
        if (!seen.contains(entry)) {
            seen.insert(entry);
            imported << entry;
        }
    }
    // The limit grows to the number of distinct payments added: saving 5000 keeps all of them and
    // drops every older entry, while 10 new ones on a full list of 4000 drop the 10 oldest.
    const int limit = std::max(paymentsLimit, int(seen.size()));
    if (imported.size() > limit)
        imported.erase(imported.begin(), imported.begin() + (imported.size() - limit));
    settings->setProperty(key, imported.join(QLatin1Char('\n')));
}

QStringList ImportedLists::added(const QStringList &base, const QStringList &mine)
{
    QHash<QString, int> positions;
    for (int i = 0; i < base.size(); ++i)
        positions.insert(base.at(i), i);
    int previous = -1;
    for (int i = 0; i < mine.size(); ++i) {
        const int position = positions.value(mine.at(i), -1);
        // With base [a, b, c] and mine [a, c, d, b], a and c keep rising positions and d is
        // absent, so [d, b] is returned.
        if (position < previous || position < 0)
            return mine.mid(i);
        previous = position;
    }
    return QStringList();
}
