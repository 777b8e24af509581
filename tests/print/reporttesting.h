#ifndef NORVELA_REPORTTESTING_H
#define NORVELA_REPORTTESTING_H

#include "reportfixture.h"

#include "core/decimal.h"
#include "tests/support/testenvironment.h"

#include <QFile>
#include <QStringList>
#include <QTest>
#include <QVariant>

// The backend column of a report test: every database test runs once on
// SQLite and once on PostgreSQL.
inline void addBackendRows()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}

// Opens a fresh company database on the row's backend into fixture.
#define OPEN_REPORT_FIXTURE(fixture, backend)                                      \
    if ((backend) == QLatin1String("postgresql"))                                   \
        REQUIRE_POSTGRESQL();                                                       \
    std::unique_ptr<ReportFixture> fixture(new ReportFixture(backend));             \
    do {                                                                            \
        QString openError;                                                          \
        QVERIFY2(fixture->open(&openError), qPrintable(openError));                 \
    } while (false)

// The unscaled integer of a Decimal value, or a marker that fails any
// comparison with an amount when the value is something else.
inline long long decimalOf(const QVariant &value)
{
    if (value.userType() != qMetaTypeId<Decimal>())
        return -999999999999LL;
    return value.value<Decimal>().toLongLong();
}

// The lines of a CSV file without their CR LF ends.
inline QStringList csvLines(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QStringList();
    const QString text = QString::fromLocal8Bit(file.readAll());
    QStringList lines = text.split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Gives the registry a settings file written by hand with these bytes, as a
// user types it in a text editor; the registry reads it as the programs do.
inline bool loadHandWrittenSettings(Registry *registry, const QString &fileName, const QByteArray &content)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return false;
    file.close();
    registry->loadSettings(fileName);
    return true;
}

#endif
