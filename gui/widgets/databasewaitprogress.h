#ifndef NORVELA_DATABASEWAITPROGRESS_H
#define NORVELA_DATABASEWAITPROGRESS_H

#include <QCoreApplication>

#include <memory>

class Database;
class WorkProgress;

// Shows the wait of a write transaction for another program that holds the
// company's write lock. While the wait lasts, the windows repaint and take
// no input; once it has lasted half a second, the progress window of long
// work says what the program waits for. The window is gone before
// transaction() returns, so that it never covers a message about the
// outcome.
class DatabaseWaitProgress
{
    Q_DECLARE_TR_FUNCTIONS(DatabaseWaitProgress)

public:
    // Installs the display as the database's wait handler, for every
    // transaction() of the database from now on.
    static void install(Database *database);

    ~DatabaseWaitProgress();

private:
    DatabaseWaitProgress();

    void waiting();
    void ended();

    std::unique_ptr<WorkProgress> m_progress;
};

#endif
