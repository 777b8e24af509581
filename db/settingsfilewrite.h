#ifndef NORVELA_SETTINGSFILEWRITE_H
#define NORVELA_SETTINGSFILEWRITE_H

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QVector>

#include <functional>

class QSettings;

// One write of the settings file. Every writer of the file goes through it:
// the writer gives the values as they are to be, in QSettings's own terms
// (groups, arrays, keys relative to where the settings object stands), and
// write() puts into the file only those that this program changed against
// what it read of the file, leaving the file untouched when there are none.
// What another program wrote since stays, unless this program changed the
// same value: as with the company's settings record, this program's value
// wins there.
//
// Lists whose entries belong to one company each (the company list, the
// e-mail choices, the remembered searches) are changed entry by entry
// through editList(): the writer hands the list as the file holds it at the
// moment of writing, and the owner of the list finds its own entries there
// by what they are (their number), never by where they stand.
//
// write() reads the file and writes it anew while holding the lock file that
// QSettings takes for its own writes (beside the file that a link leads to),
// so two programs never write over each other. The file is checked as the start checks it: one that cannot be
// read as it was written is left as it is and the write fails. The new file
// is written beside the old one and renamed into place, so the write is
// atomic (a link keeps pointing at it, the file keeps its mode), and the
// write is judged by that rename alone: another program's later value is
// not this write's failure. The settings object is never given the values
// itself: it reads the file anew after a write, so a failed write leaves
// nothing of itself behind to be written later. Values that a caller set
// into the settings object directly go into the file before the write.
class SettingsFileWrite
{
public:
    // The fields of one list entry, keyed relative to the entry. Values read
    // from the file are text, a number too: compare them with sameValue().
    using Entry = QVariantMap;
    using Entries = QVector<Entry>;
    // Gets the entries as the file (or the program's view of it) holds them
    // and returns them as they are to be.
    using ListEdit = std::function<Entries(const Entries &held)>;
    // The same for the values of one group (not those of its subgroups).
    using ValuesEdit = std::function<Entry(const Entry &held)>;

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

    // Changes the array (relative to where the write stands) entry by entry.
    // The edit is called once on the program's view of the list, to find
    // whether there is anything to write at all, and once more on the list
    // as the file holds it, under the file's lock: what the last call
    // returns is written, so an edit that records what it decided keeps the
    // last call's decision. The edits run after the plain values are set.
    void editList(const QString &array, ListEdit edit);
    // Changes the values of a group in the same way, in turn with the
    // lists: an edit can take what an earlier list edit decided under the
    // same lock. Values missing from what the edit returns are removed.
    void editValues(const QString &group, ValuesEdit edit);

    // A step run once the file holds what write() wrote there (also when it
    // held it already, or there was nothing to write), while the file's lock
    // is still held: no other program's write of the file comes between.
    // Not run when write() fails.
    void whileLocked(std::function<void()> step);

    // Writes the values that this program changed against what it read of
    // the file. True when they are in the file now, also when there were
    // none and nothing was written. A failure is logged.
    bool write();
    // Why the last write() left the file as it is because the file cannot
    // be used as it was written (as fileProblem() tells it, in Finnish);
    // empty when it failed for another reason or did not fail.
    QString lastFileProblem() const;

    QString fileName() const;

    // Whether two values read the same from a settings file: what was read
    // from the file is text where what was set may be a number or a flag.
    static bool sameValue(const QVariant &stored, const QVariant &wanted);
    // Whether two entries have the same fields, each reading the same.
    static bool sameEntry(const Entry &stored, const Entry &wanted);

    // The entries of the list under the array key (relative to where the
    // settings object stands), as every reader of a list and the writer
    // take them: their indexes for QSettings::setArrayIndex(), in order,
    // those that have any key and are not past the size written. A size
    // typed by hand far past the entries, or a key far past the others,
    // makes no list of that many. Costs one walk over the keys under the
    // array. Readers go on with beginReadArray() and setArrayIndex().
    static QVector<int> listIndexes(QSettings *settings, const QString &array);

    // Why the settings file cannot be used as it was written: it is not a
    // regular file, cannot be read, holds a NUL byte or an odd quote that
    // would swallow the lines after it, or QSettings refuses its format.
    // Empty when it can be used, also when it does not exist yet.
    static QString fileProblem(const QString &fileName);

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
    struct EditStep
    {
        QString key;
        // A list's edit, or else a group's.
        ListEdit list;
        ValuesEdit values;
    };
    struct Change
    {
        QString key;
        bool remove = false;
        QVariant value;
    };
    QString currentPrefix() const;
    QString keyFor(const QString &key) const;
    // The plain values that differ from the program's view.
    QVector<Change> plainChanges() const;
    // The program's view of the keys under a key (relative, and the key itself).
    QStringList programKeysUnder(const QString &key) const;
    Entries programEntries(const QString &array) const;
    Entry programValues(const QString &group) const;
    // Whether the edit changes what the program's view holds.
    bool changesProgramView(const EditStep &step) const;
    // checked: the file's bytes as they passed the check before the lock.
    bool writeLocked(const QVector<Change> &changes, const QByteArray &checked, bool *readable);
    void fail(const QString &reason) const;

    QSettings *m_settings;
    QVector<Level> m_levels;
    QVector<Step> m_steps;
    QVector<EditStep> m_edits;
    QVector<std::function<void()>> m_lockedSteps;
    QString m_fileProblem;
};

#endif
