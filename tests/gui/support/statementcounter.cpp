/*
 * Catches the database category's debug lines through a process-wide Qt message handler and keeps
 * the statements they carry in a list at namespace scope. Constructing a StatementCounter turns
 * that category's debug output on and installs the handler. Destroying it puts back the previous
 * handler, turns the output off and empties the list. Because the list, the callback and the
 * previous handler are shared globals, only one counter can work at a time.
 */
#include "tests/gui/support/statementcounter.h"

#include <QLoggingCategory>
#include <QString>

namespace {

QStringList recorded;
std::function<void(const QString &)> statementHandler;
QtMessageHandler previousHandler = nullptr;
const char *const categoryName = "norvela.database";
const QString statementPrefix = QStringLiteral("Tietokantakysely: ");

void recordStatement(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Only debug lines of this category are taken. Such a line without the prefix is dropped
    // rather than passed on, and every other message goes to the handler that was installed
    // before.
    if (type == QtDebugMsg && context.category && qstrcmp(context.category, categoryName) == 0) {
        if (!message.startsWith(statementPrefix))
            return;
        QString statement = message.mid(statementPrefix.size());
        // The debug stream quotes the text.
        if (statement.size() >= 2 && statement.startsWith(QLatin1Char('"')) && statement.endsWith(QLatin1Char('"')))
            statement = statement.mid(1, statement.size() - 2);
        recorded.append(statement);
        // The callback runs inside the message handler, after the statement has been added to the
        // list.
        if (statementHandler)
            statementHandler(statement);
        return;
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

StatementCounter::StatementCounter()
{
    recorded.clear();
    // This replaces any filter rules set before through setFilterRules.
    QLoggingCategory::setFilterRules(QStringLiteral("norvela.database.debug=true"));
    previousHandler = qInstallMessageHandler(recordStatement);
}

StatementCounter::~StatementCounter()
{
    qInstallMessageHandler(previousHandler);
    statementHandler = nullptr;
    QLoggingCategory::setFilterRules(QStringLiteral("norvela.database.debug=false"));
    recorded.clear();
}

QStringList StatementCounter::statements() const
{
    return recorded;
}

QStringList StatementCounter::writes() const
{
    QStringList writes;
    for (const QString &statement : qAsConst(recorded)) {
        // The match ignores case and needs the trailing space, so "insert into t" counts but
        // "INSERTED" does not.
        for (const char *verb : {"INSERT ", "UPDATE ", "DELETE "}) {
            if (statement.startsWith(QLatin1String(verb), Qt::CaseInsensitive))
                writes.append(statement);
        }
    }
    return writes;
}

void StatementCounter::clear()
{
    recorded.clear();
}

void StatementCounter::setStatementHandler(const std::function<void(const QString &)> &handler)
{
    statementHandler = handler;
}
