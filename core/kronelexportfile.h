#ifndef NORVELA_KRONELEXPORTFILE_H
#define NORVELA_KRONELEXPORTFILE_H

#include <QDateTime>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

// One time entry of a Kronel export file, with the customer and product it is
// mapped to and how its customer's entries become invoice rows.
struct KronelEntry {
    bool checked = true;
    QString sourceCustomerName; // as Kronel writes it
    QString customerName;       // null while not mapped
    int customerId = -1;
    QString workType;
    QString productName; // null while not mapped
    int productId = -1;
    QDateTime start;
    QDateTime end;
    long long minutes = 0;
    // False when the minutes field is no whole number or is negative: such
    // an entry is read unchecked, so that it is invoiced only once the user
    // has seen it and checked it.
    bool minutesValid = true;
    int detailMode = 0;
};

// Reads the time-entry files that the time-tracking program Kronel exports:
// ISO-8859-15 text, a header that ends with the second empty line, then one
// TAB-separated entry a line (customer, work type, start, end, minutes).
class KronelExportFile
{
public:
    // Longer lines are read as several lines of at most this many characters.
    static constexpr int maxLineLength = 1000;

    KronelExportFile();

    // The Kronel files of a folder in reading order: the files (no folders,
    // no hidden files) whose names end ".krn" in any letter case, sorted by
    // character codes.
    static QStringList fileNames(const QString &directory);

    // The entry lines of a file: every non-empty line after the header.
    // False, with lastError(), when the file cannot be opened or read, or
    // when its header never ends (no two empty lines): such a file gives no
    // entries, and the user must hear of it. The lines are then left as
    // they were.
    bool readEntryLines(const QString &fileName, QStringList *lines);
    // The same for the bytes of a file; headerEnded, when given, tells
    // whether the header's second empty line was found.
    static QStringList entryLines(const QByteArray &bytes, bool *headerEnded = nullptr);
    QString lastError() const;

    // Fills the entry from an entry line; false (the entry untouched) for a
    // line of fewer than five fields. Fields after the fifth are ignored.
    bool parseLine(const QString &line, KronelEntry *entry) const;
    // The first "d.M.yyyy h.mm" in the text (day, month and hour of one or
    // two digits, minutes of two) as a local date and time; invalid when
    // there is none or it names no day; an impossible time gives midnight.
    QDateTime parseDateTime(const QString &text) const;
    // Whole minutes of 32 bits, white space around allowed; anything else
    // gives 0, and ok (when given) false.
    static int parseMinutes(const QString &text, bool *ok = nullptr);

    // "h:mm", hours without leading zeros (125 gives "2:05").
    static QString formatMinutes(long long minutes);
    // Minutes as an invoice quantity in 1/10000 hours, rounded half up.
    static long long toHours(long long minutes);

private:
    QRegularExpression m_dateTimePattern;
    QString m_lastError;
};

#endif
