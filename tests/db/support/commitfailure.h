#ifndef NORVELA_COMMITFAILURE_H
#define NORVELA_COMMITFAILURE_H

#include "db/database.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <functional>

// Makes the database refuse the COMMIT of the program's write transactions
// while it is armed, after every statement in them went through, as a
// constraint checked only at the commit does:
// - PostgreSQL: a constraint trigger on the watched table, deferred to the
//   commit, raises an error there when armed;
// - SQLite: an armed write into the watched table adds a row that breaks a
//   deferred foreign key, which SQLite checks at COMMIT; install() turns
//   foreign keys on for the program's connection (off by default), and they
//   stay on while it is open.
// A write made while disarmed is committed as usual. The failing commit
// leaves nothing behind, so each transaction that writes into the table
// fails until disarm(). Everything but the foreign-key switch goes through a
// connection beside the program's (run), outside its transactions. For the
// tests of both layers: header only.
class CommitFailure
{
public:
    // Runs one statement on the company database through a connection of
    // its own; false on failure.
    using Runner = std::function<bool(const QString &statement)>;

    CommitFailure(Database *database, const Runner &run) : m_database(database), m_run(run) {}

    bool isPostgreSQL() const
    {
        return QSqlDatabase::database(m_database->connectionName(), false).driverName() == QLatin1String("QPSQL");
    }

    // Watches the inserts, updates and deletes of the table; disarmed. Once
    // per database.
    bool install(const QString &table)
    {
        if (isPostgreSQL()) {
            return m_run(QStringLiteral("CREATE TABLE commit_failure_armed (armed boolean NOT NULL)"))
                   && m_run(QStringLiteral("INSERT INTO commit_failure_armed VALUES (false)"))
                   && m_run(QStringLiteral("CREATE FUNCTION commit_failure_refuse() RETURNS trigger AS $$ BEGIN "
                                           "IF (SELECT armed FROM commit_failure_armed) THEN "
                                           "RAISE EXCEPTION '%1'; END IF; RETURN NULL; END $$ LANGUAGE plpgsql")
                                .arg(refusal()))
                   && m_run(QStringLiteral("CREATE CONSTRAINT TRIGGER commit_failure AFTER INSERT OR UPDATE OR "
                                           "DELETE ON %1 DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE "
                                           "FUNCTION commit_failure_refuse()")
                                .arg(table));
        }
        bool made = m_run(QStringLiteral("CREATE TABLE commit_failure_parent (id integer PRIMARY KEY)"))
                    && m_run(QStringLiteral("CREATE TABLE commit_failure_child (parent_id integer REFERENCES "
                                            "commit_failure_parent (id) DEFERRABLE INITIALLY DEFERRED)"))
                    && m_run(QStringLiteral("CREATE TABLE commit_failure_armed (armed integer NOT NULL)"))
                    && m_run(QStringLiteral("INSERT INTO commit_failure_armed VALUES (0)"));
        for (const char *event : {"INSERT", "UPDATE", "DELETE"}) {
            made = made
                   && m_run(QStringLiteral("CREATE TRIGGER commit_failure_%1 AFTER %1 ON %2 "
                                           "WHEN (SELECT armed FROM commit_failure_armed) "
                                           "BEGIN INSERT INTO commit_failure_child VALUES (1); END")
                                .arg(QLatin1String(event), table));
        }
        return made && enableForeignKeys();
    }

    bool arm() { return setArmed(true); }
    bool disarm() { return setArmed(false); }

    // A piece of the error text of a commit refused here.
    QString refusal() const
    {
        return isPostgreSQL() ? QStringLiteral("vahvistus estetty") : QStringLiteral("FOREIGN KEY constraint failed");
    }

private:
    bool setArmed(bool armed)
    {
        const QString value = isPostgreSQL() ? (armed ? QStringLiteral("true") : QStringLiteral("false"))
                                             : (armed ? QStringLiteral("1") : QStringLiteral("0"));
        return m_run(QStringLiteral("UPDATE commit_failure_armed SET armed = %1").arg(value));
    }

    // SQLite takes the switch only outside a transaction, and says nothing
    // when it does not: read back.
    bool enableForeignKeys()
    {
        if (m_database->isInTransaction())
            return false;
        QSqlQuery pragma(QSqlDatabase::database(m_database->connectionName(), false));
        return pragma.exec(QStringLiteral("PRAGMA foreign_keys = ON"))
               && pragma.exec(QStringLiteral("PRAGMA foreign_keys")) && pragma.next() && pragma.value(0).toInt() == 1;
    }

    Database *m_database;
    Runner m_run;
};

#endif
