#ifndef NORVELA_MAILPROGRAMS_H
#define NORVELA_MAILPROGRAMS_H

#include <QString>
#include <QStringList>

// The e-mail programs that the settings dialog offers and the e-mail
// sending knows how to start. Entry 0 is "no program"; the others are
// stored in the settings file by their display names ("KMail"), which
// are compared without regard to case when read back ("kmail").
namespace MailPrograms {

enum Program { None = 0, Evolution = 1, KMail = 2, Outlook = 3, Thunderbird = 4 };

// "", "Evolution", "KMail", "Microsoft Outlook", "Mozilla Thunderbird".
QStringList names();
// The entry whose name equals the text in any letter case; None when the
// text is empty or names no known program.
Program fromName(const QString &name);
// The program files tried, in order, when the program is chosen; none for
// None or an unknown entry.
QStringList candidatePaths(int program);

} // namespace MailPrograms

// One e-mail program choice as the settings file group "email" keeps it:
// the last choice under "app", "appPath" and "appArgs", and one item per
// company database in the array "databases".
struct EmailSettingsItem
{
    int number = 0; // the company database number
    QString app;     // the program's display name
    QString appPath; // the program file, with "/" separators
    QString appArgs; // the argument template
};

class QSettings;

// The choice in force for the company database `databaseNumber`: its own
// item of "email/databases" when it has one, else the last choice.
EmailSettingsItem readEmailSettings(QSettings *settings, int databaseNumber);

#endif
