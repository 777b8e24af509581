#ifndef NORVELA_STOREDSEARCHES_H
#define NORVELA_STOREDSEARCHES_H

#include <QList>
#include <QString>
#include <QVariantMap>

// The remembered invoice searches of the companies (group "search", array
// "databases") as the settings file holds them, and another program's write
// of that list. Each entry has its keys relative to the entry and its
// values as text, as the file holds them.
namespace StoredSearches {

using Entry = QVariantMap;

// The list as the file holds it, read from a copy: a settings object on the
// file itself would share, and refresh, the program's view of the file.
// An empty list with a warning when the file cannot be read.
QList<Entry> read(const QString &fileName);

// Another program's write of the file, as QSettings makes it: the file read,
// the list laid anew as given (nothing else changed), written as a new file
// beside it and renamed into place. False with a warning.
bool writeAsOtherProgram(const QString &fileName, const QList<Entry> &entries);

// The list as another program leaves it after its user chose a search:
// that company's entry first, as given, the others as they were.
QList<Entry> chosen(const QList<Entry> &held, const Entry &entry);

// The list as one line of text, for comparing and for messages: the
// entries in their order, each as its keys and values.
QString text(const QList<Entry> &entries);

} // namespace StoredSearches

#endif
