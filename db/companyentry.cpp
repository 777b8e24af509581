#include "companyentry.h"

#include "db/settingsfilewrite.h"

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
