#include "entityutil.h"

#include <QStringList>

QString EntityUtil::escapeString(const QString &text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    // Kept as the value was given: a reader of the line would take a bare
    // one for part of the line end.
    escaped.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    return escaped;
}

QString EntityUtil::unescapeString(const QString &text)
{
    // One pass from the left, so "\\n" (an escaped backslash before an n)
    // stays a backslash and an n.
    QString unescaped;
    unescaped.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            const QChar next = text.at(i + 1);
            if (next == QLatin1Char('n')) {
                unescaped += QLatin1Char('\n');
                ++i;
                continue;
            }
            if (next == QLatin1Char('r')) {
                unescaped += QLatin1Char('\r');
                ++i;
                continue;
            }
            if (next == QLatin1Char('\\')) {
                unescaped += QLatin1Char('\\');
                ++i;
                continue;
            }
        }
        unescaped += c;
    }
    return unescaped;
}

QString EntityUtil::propertiesToString(const QMap<QString, QVariant> &properties)
{
    QString text;
    for (auto it = properties.constBegin(); it != properties.constEnd(); ++it) {
        text += it.key();
        text += QLatin1Char('=');
        text += escapeString(it.value().toString());
        text += QLatin1Char('\n');
    }
    return text;
}

void EntityUtil::propertiesFromString(const QString &text, QMap<QString, QVariant> &properties)
{
    properties.clear();
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const int equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        properties.insert(line.left(equals), unescapeString(line.mid(equals + 1)));
    }
}
