#include "commandlinesplitter.h"

QStringList CommandLineSplitter::split(const QString &line)
{
    QStringList arguments;
    QString current;
    bool quoted = false;
    bool escapePending = false;

    for (const QChar c : line) {
        if (!quoted && c.isSpace()) {
            // Every separator ends an argument, so two blanks in a row give an
            // empty one; a pending escape carries over to the next argument.
            arguments.append(current);
            current.clear();
            continue;
        }
        if (escapePending) {
            escapePending = false;
            if (c == QLatin1Char('n'))
                current.append(QLatin1Char('\n'));
            else if (c == QLatin1Char('r'))
                current.append(QLatin1Char('\r'));
            else if (c == QLatin1Char('t'))
                current.append(QLatin1Char('\t'));
            else
                current.append(c);
            continue;
        }
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (c == QLatin1Char('\\'))
            escapePending = true;
        else
            current.append(c);
    }
    if (!current.isEmpty())
        arguments.append(current);
    return arguments;
}
