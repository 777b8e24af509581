#ifndef NORVELA_DATABASE_H
#define NORVELA_DATABASE_H

#include <QObject>
#include <QString>

#include <functional>

class QSettings;
class QSqlDatabase;
class QSqlQuery;
class Query;

// The connection to one company database. The Qt SQL connection is looked up
// by a fixed name on every call; no QSqlDatabase handle is kept, so close()
// must come before the backend is deleted.
class Database : public QObject
{
    Q_OBJECT

public:
    // The schema that the compiled-in scripts make and the upgrades reach.
    static constexpr int SchemaVersion = 10;

    ~Database() override;

    virtual bool open(QSettings *settings) = 0;
    virtual void close();
    virtual void setCreateIfNotExist(bool create);
    virtual bool isCreateIfNotExist() const;
    virtual bool driverAvailable() const = 0;
    virtual bool exists() const = 0;
    // Begins a write transaction that holds the database's write lock from
    // its start (see the backends), so that what it reads, such as the
    // highest invoice number, stays true until it commits.
    virtual bool transaction();
    virtual bool commit();
    virtual bool rollback();
    bool isInTransaction() const { return m_inTransaction; }
    // handler is called again and again, a few times a second, while
    // transaction() waits for another program's lock, so that a window can
    // show the wait and stay painted; ended is called once as the wait ends,
    // before transaction() returns, so that what the window showed is gone
    // before any message about the outcome. The wait itself and its outcome
    // stay the same. Empty: the wait runs without calls.
    void setWaitHandler(const std::function<void()> &handler, const std::function<void()> &ended = nullptr)
    {
        m_waitHandler = handler;
        m_waitEnded = ended;
    }
    // Opened for reading only, because the user cannot write the database;
    // notice() then says so, for the caller to show after a successful open.
    bool isReadOnly() const { return m_readOnly; }
    QString notice() const { return m_notice; }
    virtual QString lastError() const;
    virtual Query *query();

    virtual bool upgrade1To2(QSqlQuery &query);
    virtual bool upgrade2To3(QSqlQuery &query);
    virtual bool upgrade3To4(QSqlQuery &query);
    virtual bool upgrade4To5(QSqlQuery &query);
    virtual bool upgrade5To6(QSqlQuery &query);
    virtual bool upgrade6To7(QSqlQuery &query);
    virtual bool upgrade7To8(QSqlQuery &query);
    virtual bool upgrade8To9(QSqlQuery &query);
    virtual bool upgrade9To10(QSqlQuery &query);
    virtual bool queryExec(QSqlQuery &query, const QString &statement);

    QString connectionName() const;

protected:
    Database(const QString &connectionName, QObject *parent);

    // Raises the schema by one step inside its own transaction, so that a
    // failed step leaves the database at the version before it. The failed
    // statement's error goes to *reason as well as into lastError().
    bool runUpgradeStep(QSqlQuery &query, int fromVersion, QString *reason);
    // The reason of a stored version this program cannot work with, or an
    // empty text when the version is acceptable.
    QString checkVersion(int version) const;
    // Runs the schema script and writes the initial data, all in one
    // transaction, so that a failure leaves no half-made schema behind.
    bool createTablesFromScript(QSqlDatabase &db, const QString &scriptName, const QString &companyName,
                                bool warnOnStatementFailure);

    void setErrorText(const QString &text);
    void clearErrorText();
    // For backends that begin their transactions themselves.
    void setInTransaction(bool inTransaction) { m_inTransaction = inTransaction; }
    // With a wait handler, the lock is waited for in slices this long.
    static constexpr int WaitSliceMilliseconds = 100;
    // For backends that wait for the lock in slices while a handler is set:
    // serveWait() between two slices, endWait() once the wait is over,
    // whatever its outcome (it calls ended only after a serveWait()).
    bool hasWaitHandler() const { return bool(m_waitHandler); }
    void serveWait();
    void endWait();
    void setReadOnly(bool readOnly, const QString &notice)
    {
        m_readOnly = readOnly;
        m_notice = notice;
    }

private:
    QString m_connectionName;
    bool m_createIfNotExist = false;
    bool m_inTransaction = false;
    bool m_readOnly = false;
    QString m_notice;
    // Failures the connection itself does not record (a failed upgrade step,
    // a refused version, a missing file); lastError() prefers it.
    QString m_errorText;
    std::function<void()> m_waitHandler;
    std::function<void()> m_waitEnded;
    bool m_waiting = false;
};

#endif
