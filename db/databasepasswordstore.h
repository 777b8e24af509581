#ifndef NORVELA_DATABASEPASSWORDSTORE_H
#define NORVELA_DATABASEPASSWORDSTORE_H

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <QVector>

#include <functional>
#include <optional>

class QJsonObject;
class QSettings;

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
// "settings", index of the entry). The company list changes the passwords of
// the entries it changed (updateEntryPasswords()) and marks those entries
// (markEntry()); the passwords of other entries stay as the file holds them,
// also those that another program stored meanwhile.
//
// Every change of the file reads it, changes it and writes it anew while
// holding its lock file ("<store>.lock"), so two programs never write over
// each other's passwords.
//
// Passwords are never logged; error texts name only the file.
class DatabasePasswordStore
{
    Q_DECLARE_TR_FUNCTIONS(DatabasePasswordStore)

public:
    // Changes of the protected file, key by key (entryKey()); the keys that
    // none of them names stay as the file holds them.
    struct Changes
    {
        // Stored whatever the key holds now.
        QHash<QString, QString> set;
        // Stored only where the key holds no other password: a new company's
        // key, which another program's new company of the same number may
        // hold already.
        QHash<QString, QString> add;
        QSet<QString> remove;
        // Each key takes the password that the file holds, before these
        // changes, under the first of its listed keys that holds one: an
        // entry's password following the entry to its new key. Where none
        // of them holds one, the key is left as it is; set wins over it.
        QHash<QString, QStringList> moved;
        // When given, every other key that set, add and moved do not name
        // goes too: the keys that the entries of the company list use.
        std::optional<QSet<QString>> keepOnly;

        bool isEmpty() const
        {
            return set.isEmpty() && add.isEmpty() && remove.isEmpty() && moved.isEmpty() && !keepOnly;
        }
    };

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
    // The key of the entry of the company list with these fields (keyed
    // relative to the entry, as read from the file or as to be written).
    static QString entryKey(const QVariantMap &entry);
    // The key under which an older version kept one password for every
    // entry of the number; entryPassword() still reads it.
    static QString numberKey(int number);
    // The keys under which the store may hold a password of the entries:
    // each one's own key and the older key of its number.
    static QSet<QString> keysUsedBy(const QVector<QVariantMap> &entries);

    // The password stored for a company database number (by an older
    // version, or for any entry of that number); empty when none.
    QString password(int number);
    // Stores the password of the number; an empty password removes it.
    bool setPassword(int number, const QString &password);
    // Sets, adds, moves and removes the passwords of those keys in the file
    // as it is now; an empty password removes its key. Writes only when
    // something changes, and does not even create the file for removals and
    // moves alone.
    bool updateEntryPasswords(const Changes &changes);

    // Records in the entry of the company list whether a password of it is
    // in the store, and which store that is: a settings file moved or copied
    // elsewhere finds it there, or says that the password must be entered
    // again. A plain "password" value of an older file goes.
    void markEntry(QVariantMap *entry, bool hasPassword) const;

    // The password of the entry the settings object is positioned on: a plain
    // "password" value still in the settings file wins (it is the newer one
    // until it is moved), else the protected one. When a password was
    // stored but is not found, lastError() says it must be entered again.
    QString entryPassword();
    // Stores the password of the entry the settings object is positioned on
    // (its "number" already set) and removes any plain "password" value there.
    bool setEntryPassword(const QString &password);

    // Moves every plain "password" of the company list into the protected
    // file and removes it from the settings file, entry by entry: an entry
    // that another program changed meanwhile keeps a password that was not
    // moved, for the next start. On failure nothing is removed, so the
    // password still opens its database.
    bool movePlainPasswords();

    QString lastError() const;

private:
    QString currentEntryKey() const;
    QString mark() const;
    QString settingsWriteError() const;
    static bool readPasswordFile(const QString &fileName, QJsonObject *passwords, QString *error);
    bool readPasswords(QJsonObject *passwords);
    bool writePasswords(const QJsonObject &passwords);
    // Reads the file, lets change() change the passwords and writes them
    // when they changed, all under the file's lock.
    bool changePasswords(const std::function<void(QJsonObject *passwords)> &change);

    QSettings *m_settings;
    QString m_lastError;
};

#endif
