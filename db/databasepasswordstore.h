#ifndef NORVELA_DATABASEPASSWORDSTORE_H
#define NORVELA_DATABASEPASSWORDSTORE_H

#include <QCoreApplication>
#include <QHash>
#include <QString>

class QJsonObject;
class QSettings;

// The PostgreSQL passwords of the company list. They are kept out of the
// settings file, which is often readable by others and copied around, in a
// file of their own beside it that only the user can read (mode 0600), keyed
// by the "number" of the company database entry. A plain "password" value that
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

    // "<settings file>.passwords".
    static QString fileNameFor(const QString &settingsFileName);
    QString fileName() const;

    // The password stored for a company database number; empty when none.
    QString password(int number);
    // Stores the password of the number; an empty password removes it.
    bool setPassword(int number, const QString &password);
    // Makes the protected file hold exactly these passwords (empty ones
    // left out), so that a company removed from the list or given another
    // number leaves no password behind. Writes only when something changes.
    bool replacePasswords(const QHash<int, QString> &passwords);

    // The password of the entry the settings object is positioned on: a plain
    // "password" value still in the settings file wins (it is the newer one
    // until it is moved), else the protected one.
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
    bool readPasswords(QJsonObject *passwords);
    bool writePasswords(const QJsonObject &passwords);

    QSettings *m_settings;
    QString m_lastError;
};

#endif
