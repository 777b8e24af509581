#ifndef NORVELA_WRITELOCKHOLDER_H
#define NORVELA_WRITELOCKHOLDER_H

#include <QString>

class TestCompany;

// Another program on the company of a TestCompany, holding the company's
// write lock as a write transaction of its own does until it commits:
// BEGIN IMMEDIATE on SQLite, the program's advisory lock on PostgreSQL. Its
// connection is one of its own, made in the thread that calls hold() and
// used only there; it goes with the holder.
class WriteLockHolder
{
public:
    explicit WriteLockHolder(const TestCompany *company);
    ~WriteLockHolder();

    // Opens the connection and takes the lock; false with a warning.
    bool hold();
    // Runs the statement in the transaction that holds the lock; false with
    // a warning.
    bool exec(const QString &sql);
    // Ends the transaction, and the lock with it.
    bool commit();
    QString connectionName() const { return m_connectionName; }

private:
    const TestCompany *m_company;
    QString m_connectionName;
};

#endif
