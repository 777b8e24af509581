/*
 * Plays another program holding the company's write lock: hold() opens a connection of a unique
 * name and starts a transaction that takes the lock, exec() runs statements inside it, commit()
 * ends it, and the destructor closes and removes the connection when it exists.
 */
#include "writelockholder.h"

#include "db/postgresqldatabase.h"
#include "tests/gui/support/testcompany.h"

#include <QDebug>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

WriteLockHolder::WriteLockHolder(const TestCompany *company)
    : m_company(company),
      m_connectionName(QUuid::createUuid().toString())
{
}

WriteLockHolder::~WriteLockHolder()
{
    if (QSqlDatabase::contains(m_connectionName)) {
        // Passing false fetches the connection without opening it just to close it.
        QSqlDatabase::database(m_connectionName, false).close();
        QSqlDatabase::removeDatabase(m_connectionName);
    }
}

bool WriteLockHolder::hold()
{
    if (!m_company->openConnection(m_connectionName))
        return false;
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    const bool held = m_company->isPostgreSQL()
                          ? query.exec(QStringLiteral("BEGIN"))
                                && query.exec(QStringLiteral("SELECT pg_advisory_xact_lock(%1)")
                                                  .arg(PostgreSQLDatabase::writeLockKey))
                          : query.exec(QStringLiteral("BEGIN IMMEDIATE"));
    if (!held)
        qWarning().noquote() << query.lastError().text();
    return held;
}

bool WriteLockHolder::exec(const QString &sql)
{
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    if (query.exec(sql))
        return true;
    qWarning().noquote() << query.lastError().text();
    return false;
}

bool WriteLockHolder::commit()
{
    return exec(QStringLiteral("COMMIT"));
}
