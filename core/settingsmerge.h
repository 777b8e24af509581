#ifndef NORVELA_SETTINGSMERGE_H
#define NORVELA_SETTINGSMERGE_H

class Settings;

// The settings record that a save stores when another program may have
// stored the record since this one read it (RecordMerge): what this program
// changed since it read the record, field by field and property by property,
// put into the record as stored now. The lists of imports (ImportedLists)
// are merged entry by entry: what is stored, and what this program added.
class SettingsMerge
{
public:
    // base: the record as this program read or last stored it; mine: as
    // this program has it now; stored: as the database holds it now.
    static Settings merge(const Settings &base, const Settings &mine, const Settings &stored);
    // Whether the two would be stored alike.
    static bool same(const Settings &a, const Settings &b);
};

#endif
