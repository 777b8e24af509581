/*
 * Carries one save of the settings record through the caller's write transaction. readStored()
 * reads the stored record at most once per object and caches it in m_stored. refresh() and write()
 * hand that record to the registry, and write() also merges the caller's changes into it and keeps
 * what it stored in m_written. commit() passes m_written to the registry only once the transaction
 * has committed.
 */
#include "settingssave.h"

#include "core/settings.h"
#include "core/settingsmerge.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"

SettingsSave::SettingsSave(Registry *registry) : m_registry(registry) {}

SettingsSave::~SettingsSave() = default;

bool SettingsSave::readStored(Query *query)
{
    if (m_stored)
        return true;
    auto stored = std::make_unique<Settings>();
    // The record is kept only on success, so a failed read is tried again on the next call.
    if (!Registry::readStoredSettings(query, stored.get()))
        return false;
    m_stored = std::move(stored);
    return true;
}

bool SettingsSave::refresh(Query *query)
{
    if (!readStored(query))
        return false;
    m_registry->takeStoredSettings(*m_stored);
    return true;
}

bool SettingsSave::write(Query *query, const Settings &mine)
{
    m_written.reset();
    if (!readStored(query))
        return false;
    const Settings &stored = *m_stored;
    // Against the record as this program read it: after refresh() that is
    // the stored one already.
    auto merged = std::make_unique<Settings>(SettingsMerge::merge(*m_registry->storedSettings(), mine, stored));
    // This comes only after the merge, which used the registry's earlier stored record as its
    // base.
    m_registry->takeStoredSettings(stored);
    if (SettingsMerge::same(*merged, stored))
        return true;
    // Query::saveSettings() gives a missing logo the empty one it stores.
    if (!query->saveSettings(merged.get()))
        return false;
    m_written = std::move(merged);
    return true;
}

bool SettingsSave::write(Query *query)
{
    const Settings mine(*m_registry->settings());
    return write(query, mine);
}

bool SettingsSave::commit(Database *database)
{
    return commit([database]() { return database->commit(); });
}

bool SettingsSave::commit(const std::function<bool()> &commitTransaction)
{
    if (!commitTransaction()) {
        // A failed commit drops what write() stored, so the registry never takes it.
        m_written.reset();
        return false;
    }
    if (m_written) {
        m_registry->takeWrittenSettings(*m_written);
        m_written.reset();
    }
    return true;
}
