/*
 * Reads exported time entries from .krn files into KronelEntry values. readEntryLines() decodes a
 * file as ISO-8859-15 and keeps the lines after its header, which ends at the second empty line.
 * parseLine() then splits each line at tabs and reads its times and minutes. lastError() tells why
 * the last read failed, and the static helpers show or convert minute counts.
 */
#include "kronelexportfile.h"

#include "constants.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextCodec>

#include <algorithm>
#include <limits>

KronelExportFile::KronelExportFile()
    : m_dateTimePattern(QStringLiteral("(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4}) (\\d{1,2})\\.(\\d{2})"))
{
}

QStringList KronelExportFile::fileNames(const QString &directory)
{
    QStringList names = QDir(directory).entryList({QStringLiteral("*.krn")}, QDir::Files | QDir::NoDotAndDotDot,
                                                  QDir::NoSort);
    // NoSort leaves the order to the file system, and this sort compares names character by
    // character, so "10.krn" comes before "9.krn".
    std::sort(names.begin(), names.end());
    return names;
}

bool KronelExportFile::readEntryLines(const QString &fileName, QStringList *lines)
{
    m_lastError.clear();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        m_lastError = file.errorString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        m_lastError = file.errorString();
        return false;
    }
    bool headerEnded = false;
    const QStringList read = entryLines(bytes, &headerEnded);
    // Without a complete header nothing is appended, and lines keeps what it held.
    if (!headerEnded) {
        m_lastError = QCoreApplication::translate(
            "KronelExportFile", "otsaketta ei voitu lukea, koska sen päättäviä kahta tyhjää riviä ei löytynyt");
        return false;
    }
    *lines << read;
    return true;
}

QStringList KronelExportFile::entryLines(const QByteArray &bytes, bool *headerEnded)
{
    QTextCodec *codec = QTextCodec::codecForName("ISO-8859-15");
    const QString text = codec->toUnicode(bytes);
    QStringList lines;
    int emptyLines = 0;
    int position = 0;
    while (position < text.size()) {
        int end = text.indexOf(QLatin1Char('\n'), position);
        const bool lastLine = end < 0;
        if (lastLine)
            end = text.size();
        int lineEnd = end;
        if (!lastLine && lineEnd > position && text.at(lineEnd - 1) == QLatin1Char('\r'))
            --lineEnd;
        // A long line is read in pieces, each one a line of its own.
        int pieceStart = position;
        do {
            const int length = std::min(lineEnd - pieceStart, maxLineLength);
            // A line is empty when nothing but a carriage return stands before its newline, and a
            // line of blanks is not empty. Every empty line of the file counts, and nothing is
            // kept until two have been seen: for "H\n\n\nA\tB", H is dropped and "A\tB" kept.
            if (length == 0)
                ++emptyLines;
            else if (emptyLines >= 2)
                lines << text.mid(pieceStart, length);
            pieceStart += length;
        } while (pieceStart < lineEnd);
        position = end + 1;
    }
    if (headerEnded)
        *headerEnded = emptyLines >= 2;
    return lines;
}

QString KronelExportFile::lastError() const
{
    return m_lastError;
}

bool KronelExportFile::parseLine(const QString &line, KronelEntry *entry) const
{
    const QStringList fields = line.split(QLatin1Char('\t'));
    if (fields.size() < 5)
        return false;
    *entry = KronelEntry();
    entry->sourceCustomerName = fields.at(0);
    entry->workType = fields.at(1);
    entry->start = parseDateTime(fields.at(2));
    entry->end = parseDateTime(fields.at(3));
    bool readable = false;
    entry->minutes = parseMinutes(fields.at(4), &readable);
    // A negative or unreadable count leaves the entry invalid and unchecked, while a valid one
    // starts checked.
    entry->minutesValid = readable && entry->minutes >= 0;
    entry->checked = entry->minutesValid;
    return true;
}

QDateTime KronelExportFile::parseDateTime(const QString &text) const
{
    const QRegularExpressionMatch match = m_dateTimePattern.match(text);
    if (!match.hasMatch())
        return QDateTime();
    const QDate date(match.captured(3).toInt(), match.captured(2).toInt(), match.captured(1).toInt());
    if (!date.isValid())
        return QDateTime();
    QTime time(match.captured(4).toInt(), match.captured(5).toInt());
    // An impossible hour or minute such as 25.70 falls back to midnight, while a day that does not
    // exist has already given an invalid result.
    if (!time.isValid())
        time = QTime(0, 0);
    return QDateTime(date, time);
}

int KronelExportFile::parseMinutes(const QString &text, bool *ok)
{
    bool read = false;
    const int minutes = text.trimmed().toInt(&read, 10);
    if (ok)
        *ok = read;
    return read ? minutes : 0;
}

QString KronelExportFile::formatMinutes(long long minutes)
{
    // The negation is done in unsigned arithmetic so the smallest long long also has a magnitude:
    // -75 gives "-1:15", and 605 gives "10:05".
    const unsigned long long magnitude = minutes < 0 ? 0ULL - static_cast<unsigned long long>(minutes)
                                                     : static_cast<unsigned long long>(minutes);
    return QStringLiteral("%1%2:%3")
        .arg(minutes < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 60)
        .arg(magnitude % 60, 2, 10, QLatin1Char('0'));
}

long long KronelExportFile::toHours(long long minutes)
{
    // Whole numbers throughout: minutes * 10000 / 60 with halves rounded up,
    // that is floor((2 * minutes * 10000 + 60) / 120). Sums of any
    // realistic number of entries stay far inside 64 bits; beyond that the
    // quantity stops growing (and no invoice row takes it anyway).
    const long long limit = std::numeric_limits<long long>::max() / (4LL * Constants::quantityScale);
    // Clamping keeps 2 * minutes * scale + 60 inside long long for any input.
    minutes = std::max(-limit, std::min(limit, minutes));
    const long long twice = 2 * minutes * Constants::quantityScale + 60;
    // Integer division truncates toward zero, so a negative value takes the floor through its
    // magnitude. 90 minutes give 1800060 / 120 = 15000, and -1 minute gives -(20059 / 120) = -167.
    return twice >= 0 ? twice / 120 : -((-twice + 119) / 120);
}
