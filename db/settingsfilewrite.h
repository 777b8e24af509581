#ifndef NORVELA_SETTINGSFILEWRITE_H
#define NORVELA_SETTINGSFILEWRITE_H

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

class QSettings;

// One write of the settings file. Every writer of the file goes through it:
// the writer gives the values as they are to be, in QSettings's own terms
// (groups, arrays, keys relative to where the settings object stands), and
// write() puts into the file only those that this program changed against
// what it read of the file and that the file does not hold already, leaving
// the file untouched when there are none. What another program wrote since
// stays, unless this program changed the same value: as with the company's
// settings record, this program's value wins there. QSettings writes a new
// file and renames it into place, so the write is atomic.
//
// Each write is judged by its own outcome. QSettings::status() keeps the
// first error its object met for as long as the object lives, so it cannot
// tell a later write apart: after the write, the file is read back (a copy
// of it, so that the program's shared view of the file stays as it is) and
// the write succeeded when the file holds what was written. A write that
// fails leaves the settings object's values as they were before it, so
// nothing of the failed change is used or written later.
class SettingsFileWrite
{
public:
    // Writes through the settings object (not owned), relative to the group
    // or array entry it stands in now.
    explicit SettingsFileWrite(QSettings *settings);
    ~SettingsFileWrite();
    SettingsFileWrite(const SettingsFileWrite &) = delete;
    SettingsFileWrite &operator=(const SettingsFileWrite &) = delete;

    // As in QSettings.
    void beginGroup(const QString &prefix);
    void endGroup();
    void beginWriteArray(const QString &prefix, int size = -1);
    void setArrayIndex(int index);
    void endArray();
    void setValue(const QString &key, const QVariant &value);
    // The key and every key under it; an empty key removes the current group.
    void remove(const QString &key);

    // Writes the values that this program changed against what it read of
    // the file and that the file does not hold already. True when they are
    // in the file now, also when there were none and nothing was written. A
    // failure is logged.
    bool write();

    QString fileName() const;

    // Whether two values read the same from a settings file: what was read
    // from the file is text where what was set may be a number or a flag.
    static bool sameValue(const QVariant &stored, const QVariant &wanted);

private:
    struct Level
    {
        QString prefix;
        bool array = false;
        // The array entry written now, from one; -1 before the first.
        int number = -1;
        // The size an array gets at its end, when none was given.
        int largestNumber = -1;
    };
    struct Step
    {
        bool remove = false;
        QString key;
        QVariant value;
    };
    struct Difference
    {
        QString key;
        bool remove = false;
        QVariant value;
        bool existed = false;
        QVariant old;
    };

    QString currentPrefix() const;
    QString keyFor(const QString &key) const;
    // Keys relative to where the settings object stands: what the file
    // holds now, and what the program read of it (or last wrote).
    QVector<Difference> differences(const QMap<QString, QVariant> &held,
                                    const QMap<QString, QVariant> &read) const;
    QMap<QString, QVariant> programValues() const;
    // False when the file exists but cannot be read.
    bool readFile(QMap<QString, QVariant> *values) const;
    bool fileHolds(const QVector<Difference> &written) const;
    void forgetLaterSync();

    QSettings *m_settings;
    QVector<Level> m_levels;
    QVector<Step> m_steps;
};

#endif
