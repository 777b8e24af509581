/*
 * Names the mail programs the settings know and maps a stored name to its Program value by its
 * position in names(). It lists where each program's executable is looked for, and reads the
 * e-mail settings: the general ones from the email group, then those of a numbered database's
 * entry over them.
 */
#include "gui/widgets/mailprograms.h"

#include "db/settingsfilewrite.h"

#include <QSettings>

namespace MailPrograms {

QStringList names()
{
    // Position 0 is the empty name for no program. fromName() casts each later position to
    // Program, so this order and the enum's must agree.
    return {QString(), QStringLiteral("Evolution"), QStringLiteral("KMail"), QStringLiteral("Microsoft Outlook"),
            QStringLiteral("Mozilla Thunderbird")};
}

Program fromName(const QString &name)
{
    if (name.isEmpty())
        return None;
    const QStringList known = names();
    // The loop starts at 1, so the empty entry never matches, and case is ignored, so "kmail"
    // gives KMail.
    for (int i = 1; i < known.size(); ++i) {
        if (known.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<Program>(i);
    }
    return None;
}

QStringList candidatePaths(int program)
{
    // Unknown values give no paths, and one list may hold the paths of several systems.
    switch (program) {
    case Evolution:
        return {QStringLiteral("/usr/bin/evolution")};
    case KMail:
        return {QStringLiteral("/usr/bin/kmail")};
    case Outlook:
        return {QStringLiteral("C:/Program Files/Microsoft Office/Office12/Outlook.exe"),
                QStringLiteral("C:/Program Files/Microsoft Office/Office11/Outlook.exe")};
    case Thunderbird:
        return {QStringLiteral("C:/Program Files/Mozilla Thunderbird/thunderbird.exe"),
                QStringLiteral("/usr/bin/thunderbird"),
                QStringLiteral("/Applications/Thunderbird.app/Contents/MacOS/thunderbird-bin")};
    default:
        return {};
    }
}

} // namespace MailPrograms

EmailSettingsItem readEmailSettings(QSettings *settings, int databaseNumber)
{
    const auto read = [settings](EmailSettingsItem &item) {
        item.app = settings->value(QStringLiteral("app")).toString();
        item.appPath = settings->value(QStringLiteral("appPath")).toString();
        item.appArgs = settings->value(QStringLiteral("appArgs")).toString();
    };
    EmailSettingsItem item;
    settings->beginGroup(QStringLiteral("email"));
    read(item);
    // Numbers below 1 read only the general settings. A database's entry overwrites all three
    // fields, so a key missing there gives an empty string, not the general value.
    if (databaseNumber >= 1) {
        const QVector<int> entries = SettingsFileWrite::listIndexes(settings, QStringLiteral("databases"));
        settings->beginReadArray(QStringLiteral("databases"));
        for (const int i : entries) {
            settings->setArrayIndex(i);
            // The first entry whose number matches wins. A missing number reads as 0, which never
            // matches, because databaseNumber is at least 1 here.
            if (settings->value(QStringLiteral("number"), 0).toInt() == databaseNumber) {
                read(item);
                break;
            }
        }
        settings->endArray();
    }
    settings->endGroup();
    return item;
}
