#ifndef NORVELA_OTHERPROGRAMWRITE_H
#define NORVELA_OTHERPROGRAMWRITE_H

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>

class QSettings;
class QTextCodec;

// Another program's write of a settings file, as QSettings makes it: the
// file (when there is one) copied beside itself, changed through a settings
// object of its own, and the new file renamed into place. A settings object
// of this process on the file shares no view with it. False, with a
// warning, when a step fails.
bool writeAsOtherProgram(const QString &fileName, const std::function<void(QSettings &)> &change,
                         QTextCodec *codec = nullptr);

// Another program's file of these bytes (one that may not read as it was
// meant to) written beside the file and renamed into place.
bool writeBytesAsOtherProgram(const QString &fileName, const QByteArray &contents);

// The array written whole, as QSettings writes one: what stood there before
// removed, then each entry's fields.
void writeList(QSettings &settings, const QString &array, const QList<QVariantMap> &entries);

// The array written whole without its entries of that "number", as a
// program that removed a company writes its lists.
void removeListEntries(QSettings &settings, const QString &array, int number);

#endif
