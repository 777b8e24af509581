#ifndef NORVELA_DATABASEPASSWORDSTORE_H
#define NORVELA_DATABASEPASSWORDSTORE_H

#include <QCoreApplication>
#include <QHash>
#include <QString>

class QJsonObject;
class QSettings;
class SettingsFileWrite;

// The PostgreSQL passwords of the company list. They are kept out of the
// settings file, which is often readable by others and copied around, in a
// file of their own beside it that only the user can read (mode 0600), keyed
// by the entry's number and connection (user, server, port and database), so
// that two entries that share a number keep their own. A plain "password" value that
// an older settings file still holds is read too, and movePlainPasswords()
// moves it into the protected file.
//
// Both programs read an entry's password through entryPassword() while the
// settings object is positioned on the entry (group "databases", array
// "settings", index of the entry), and the company list writes it through
// setEntryPassword() at the same position.
//
// Passwords are never logged; error texts name only the file.
class DatabasePasswordStore
{
    Q_DECLARE_TR_FUNCTIONS(DatabasePasswordStore)

public:
    // The store beside the given settings file (not owned, must outlive this).
    explicit DatabasePasswordStore(QSettings *settings);

    // "<settings file>.passwords", beside the file that the name leads to:
    // a settings file reached through a link keeps the passwords of the
    // file it points to.
    static QString fileNameFor(const QString &settingsFileName);
    QString fileName() const;

    // The key of one entry's password.
    static QString entryKey(int number, const QString &host, int port, const QString &databaseName,
                            const QString &userName);

    // The password stored for a company database number (by an older
    // version, or for any entry of that number); empty when none.
    QString password(int number);
    // Stores the password of the number; an empty password removes it.
    bool setPassword(int number, const QString &password);
    // Makes the protected file hold exactly these passwords, keyed by
    // entryKey() (empty ones left out), so that a company removed from the
    // list or given another number or connection leaves no password behind.
    // Writes only when something changes.
    bool replaceEntryPasswords(const QHash<QString, QString> &passwords);

    // Records at the entry the write is positioned on whether a password of
    // it is in the store, and which store that is: a settings file moved or
    // copied elsewhere finds it there, or says that the password must be
    // entered again.
    void markEntry(SettingsFileWrite *write, bool hasPassword) const;

    // The password of the entry the settings object is positioned on: a plain
    // "password" value still in the settings file wins (it is the newer one
    // until it is moved), else the protected one. When a password was
    // stored but is not found, lastError() says it must be entered again.
    QString entryPassword();
    // Stores the password of the entry the settings object is positioned on
    // (its "number" already set) and removes any plain "password" value there.
    bool setEntryPassword(const QString &password);

    // Moves every plain "password" of the company list into the protected
    // file and removes it from the settings file. On failure nothing is
    // removed, so the password still opens its database.
    bool movePlainPasswords();

    QString lastError() const;

private:
    QString currentEntryKey() const;
    QString settingsWriteError() const;
    static bool readPasswordFile(const QString &fileName, QJsonObject *passwords, QString *error);
    bool readPasswords(QJsonObject *passwords);
    bool writePasswords(const QJsonObject &passwords);

    QSettings *m_settings;
    QString m_lastError;
};

#endif
