/*
 * Merges the settings record field by field and property by property with RecordMerge, then redoes
 * each import list property that both programs changed. The stored list is put back and the
 * entries that mine added against base are appended, so the other program's additions are not
 * lost.
 */
#include "settingsmerge.h"

#include "importedlists.h"
#include "recordmerge.h"
#include "settings.h"

Settings SettingsMerge::merge(const Settings &base, const Settings &mine, const Settings &stored)
{
    RecordMerge<Settings> merge(base, mine, stored);
    merge.takeField(&Settings::sellerName);
    merge.takeField(&Settings::sellerStreetName);
    merge.takeField(&Settings::sellerPostCode);
    merge.takeField(&Settings::sellerTownName);
    merge.takeField(&Settings::sellerCountry);
    merge.takeField(&Settings::sellerBusinessId);
    merge.takeField(&Settings::sellerLogo);
    merge.takeProperties(&Settings::properties);
    // A list that both changed keeps what the other program added: mine's
    // entries come after the stored ones, as the newest.
    Settings &merged = merge.merged();
    for (const char *key : {ImportedLists::paymentsKey, ImportedLists::filesKey, ImportedLists::timestampsKey,
                            ImportedLists::contentsKey}) {
        const QString name = QLatin1String(key);
        // A list that only mine changed, or only the stored record changed, is already right after
        // takeProperties. Only one that both changed is redone.
        if (RecordMerge<Settings>::sameProperty(base.properties, mine.properties, name)
            || RecordMerge<Settings>::sameProperty(base.properties, stored.properties, name))
            continue;
        const QStringList added = ImportedLists::added(ImportedLists::entries(base, name),
                                                       ImportedLists::entries(mine, name));
        // Undoes the value that takeProperties copied from mine, so that the stored entries come
        // first.
        if (stored.properties.contains(name))
            merged.setProperty(name, stored.property(name));
        else
            merged.removeProperty(name);
        if (!added.isEmpty())
            ImportedLists::add(&merged, name, added);
    }
    return merged;
}

bool SettingsMerge::same(const Settings &a, const Settings &b)
{
    // Properties are compared by their stored text, as RecordMerge does, so a value held as a
    // number and the same value held as text count as the same.
    return a.sellerName == b.sellerName && a.sellerStreetName == b.sellerStreetName
           && a.sellerPostCode == b.sellerPostCode && a.sellerTownName == b.sellerTownName
           && a.sellerCountry == b.sellerCountry && a.sellerBusinessId == b.sellerBusinessId
           && a.sellerLogo == b.sellerLogo && RecordMerge<Settings>::sameProperties(a.properties, b.properties);
}
