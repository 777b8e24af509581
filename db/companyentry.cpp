#include "companyentry.h"

#include "db/settingsfilewrite.h"

#include <QSettings>

namespace CompanyEntry {

bool isPostgreSql(const QVariantMap &entry)
{
    return entry.value(QStringLiteral("type")).toString().compare(QLatin1String("postgresql"), Qt::CaseInsensitive) == 0;
}

bool sameDatabase(const QVariantMap &left, const QVariantMap &right)
{
    const auto text = [](const QVariantMap &entry, const char *key) {
        return entry.value(QLatin1String(key)).toString();
    };
    if (isPostgreSql(left) != isPostgreSql(right))
        return false;
    if (!isPostgreSql(left))
        return text(left, "filename") == text(right, "filename");
    return text(left, "host") == text(right, "host") && text(left, "databaseName") == text(right, "databaseName")
           && left.value(QStringLiteral("port")).toInt() == right.value(QStringLiteral("port")).toInt();
}

QVariantMap databaseFields(const QVariantMap &entry)
{
    QVariantMap fields;
    for (const char *key : {"type", "filename", "host", "port", "databaseName"}) {
        if (entry.contains(QLatin1String(key)))
            fields.insert(QLatin1String(key), entry.value(QLatin1String(key)));
    }
    return fields;
}

QVariantMap read(QSettings *settings)
{
    QVariantMap values;
    for (const QString &key : settings->childKeys())
        values.insert(key, settings->value(key));
    return values;
}

int find(QSettings *settings, const QVector<int> &entries, int number, const QVariantMap &database, QVariantMap *held)
{
    for (const int index : entries) {
        settings->setArrayIndex(index);
        if (settings->value(QStringLiteral("number")).toInt() != number)
            continue;
        const QVariantMap entry = read(settings);
        if (sameDatabase(entry, database)) {
            if (held)
                *held = entry;
            return index;
        }
    }
    return -1;
}

int findInFile(QSettings *settings, int number, const QVariantMap &database, QVariantMap *held)
{
    settings->sync();
    settings->beginGroup(QStringLiteral("databases"));
    const QVector<int> entries = SettingsFileWrite::listIndexes(settings, QStringLiteral("settings"));
    settings->beginReadArray(QStringLiteral("settings"));
    const int index = find(settings, entries, number, database, held);
    settings->endArray();
    settings->endGroup();
    return index;
}

std::shared_ptr<const QSet<int>> listedNumbers(SettingsFileWrite *write)
{
    auto numbers = std::make_shared<QSet<int>>();
    write->beginGroup(QStringLiteral("databases"));
    write->editList(QStringLiteral("settings"), [numbers](const SettingsFileWrite::Entries &held) {
        numbers->clear();
        for (const SettingsFileWrite::Entry &entry : held) {
            const int number = entry.value(QStringLiteral("number")).toInt();
            if (number >= 1)
                numbers->insert(number);
        }
        return held;
    });
    write->endGroup();
    return numbers;
}

} // namespace CompanyEntry
