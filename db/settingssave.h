#ifndef NORVELA_SETTINGSSAVE_H
#define NORVELA_SETTINGSSAVE_H

#include <functional>
#include <memory>

class Database;
class Query;
class Registry;
class Settings;

// One save of the company's settings record, in the order every writer
// follows: inside the write transaction it reads the record as stored, puts
// what this program changed into it (SettingsMerge) and writes the result;
// the program takes that result as its settings and as what is stored only
// once the transaction has committed through commit(). A save that is
// rolled back, or whose commit fails, leaves nothing of itself behind: the
// program's settings stay what was last stored plus its own changes, which
// wait for the next save.
//
// The object lives as long as the caller's transaction; commit() commits
// that transaction also when nothing was written.
class SettingsSave
{
public:
    explicit SettingsSave(Registry *registry);
    ~SettingsSave();
    SettingsSave(const SettingsSave &) = delete;
    SettingsSave &operator=(const SettingsSave &) = delete;

    // Inside the caller's write transaction, so that what it reads stays
    // true until the commit: reads the stored record, and the registry's
    // settings() take what another program stored since this one read it,
    // keeping this program's changes. For a caller that looks at them
    // before it writes; write() reads the record no second time. False
    // with query->lastError().
    bool refresh(Query *query);
    // Inside the caller's write transaction: writes into the stored record
    // only what mine changed against the registry's storedSettings(), field
    // by field and property by property; every other field and property
    // keeps what is stored, and where both changed one, mine wins. Writes
    // nothing when mine changed nothing that is not stored already. The
    // registry's settings() take what another program stored meanwhile, as
    // with refresh(). False with query->lastError().
    bool write(Query *query, const Settings &mine);
    // The same for the changes held in the registry's settings().
    bool write(Query *query);

    // Commits the transaction; only when that succeeds does the record
    // written become the registry's settings() and storedSettings(). False
    // when the commit failed: the caller rolls back.
    bool commit(Database *database);
    // The same with a commit of the caller's own.
    bool commit(const std::function<bool()> &commitTransaction);

private:
    bool readStored(Query *query);

    Registry *m_registry;
    // The record as stored, once read in this transaction.
    std::unique_ptr<Settings> m_stored;
    // What write() stored, until the commit.
    std::unique_ptr<Settings> m_written;
};

#endif
