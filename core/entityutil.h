#ifndef NORVELA_ENTITYUTIL_H
#define NORVELA_ENTITYUTIL_H

#include <QMap>
#include <QString>
#include <QVariant>

// The text form of a property map as stored in one database column
// (PropertiesString): "key=value\n" per key in ascending key order, values
// escaped so that a line feed or backslash survives. Every value is stored
// through QVariant::toString(), so readers get texts back ("true", "12").
class EntityUtil
{
public:
    // Doubles backslashes, writes line feeds as "\n" and carriage returns
    // as "\r".
    static QString escapeString(const QString &text);
    static QString unescapeString(const QString &text);

    static QString propertiesToString(const QMap<QString, QVariant> &properties);
    // Empties the map first. Lines without "=" are skipped; a later line
    // with the same key wins.
    static void propertiesFromString(const QString &text, QMap<QString, QVariant> &properties);
};

#endif
