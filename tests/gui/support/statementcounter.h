#ifndef NORVELA_STATEMENTCOUNTER_H
#define NORVELA_STATEMENTCOUNTER_H

#include <QStringList>

#include <functional>

// Records the SQL statements that Query prepares while it lives (from the
// debug lines of the database log category), so that a test can tell
// which statements a save wrote, or that it wrote none. One at a time.
class StatementCounter
{
public:
    StatementCounter();
    ~StatementCounter();
    StatementCounter(const StatementCounter &) = delete;
    StatementCounter &operator=(const StatementCounter &) = delete;

    QStringList statements() const;
    // The inserts, updates and deletes among them (PostgreSQL reads the
    // new id of an insert with a statement of its own).
    QStringList writes() const;
    void clear();
    // Called with each statement as it is recorded, before it runs, so that
    // a test can act between two statements of one save (as another program
    // would); empty: none.
    void setStatementHandler(const std::function<void(const QString &statement)> &handler);
};

#endif
