#include "fixedwidthrecordreader.h"

#include <QDate>
#include <QIODevice>
#include <QTime>

namespace {

const int dateWidth = 6;
const int timeWidth = 4;

// QStringRef::toInt() goes through the locale machinery, which costs more
// than the rest of a record together. Fields of plain digits, by far the most
// common, are converted here; anything else (blanks, letters) is left to
// toInt(), so that both ways accept exactly the same texts. The numbers of
// these files are unsigned (an amount has a sign field of its own): a sign
// inside a field makes it no number.
int toInt(const QStringRef &text, bool *ok)
{
    if (text.contains(QLatin1Char('-')) || text.contains(QLatin1Char('+'))) {
        *ok = false;
        return 0;
    }
    const int size = text.size();
    if (size > 0 && size <= 9) {
        int value = 0;
        int i = 0;
        for (; i < size; ++i) {
            const ushort c = text.at(i).unicode();
            if (c < '0' || c > '9')
                break;
            value = value * 10 + (c - '0');
        }
        if (i == size) {
            *ok = true;
            return value;
        }
    }
    return text.toInt(ok, 10);
}

} // namespace

FixedWidthRecordReader::FixedWidthRecordReader(int maxLineLength, bool trimStrings,
                                               QIODevice *device, QObject *parent)
    : QObject(parent), m_maxLineLength(maxLineLength), m_trimStrings(trimStrings)
{
    if (device)
        m_stream.setDevice(device);
}

void FixedWidthRecordReader::setDevice(QIODevice *device)
{
    m_stream.setDevice(device);
}

QIODevice *FixedWidthRecordReader::device() const
{
    return m_stream.device();
}

bool FixedWidthRecordReader::readRecord()
{
    m_hasError = false;
    if (!m_stream.device())
        return false;
    // A line longer than any record is cut, its rest read as the next line:
    // a damaged file never makes the reader hold an unbounded line.
    do {
        if (!m_stream.readLineInto(&m_line, m_maxLineLength))
            return false;
    } while (m_line.isEmpty());
    m_position = 0;
    parseRecord();
    return true;
}

bool FixedWidthRecordReader::readChar(QChar *value)
{
    *value = m_position < m_line.size() ? m_line.at(m_position) : QChar();
    ++m_position;
    return true;
}

QStringRef FixedWidthRecordReader::readField(int width)
{
    QStringRef field = m_line.midRef(m_position, width);
    m_position += width;
    return m_trimStrings ? field.trimmed() : field;
}

bool FixedWidthRecordReader::readString(int width, QString *value)
{
    assign(value, readField(width));
    return true;
}

bool FixedWidthRecordReader::readNumber(const char *fieldName, int width, int *value)
{
    const QStringRef text = readField(width);
    bool ok = false;
    *value = toInt(text, &ok);
    if (!ok) {
        *value = 0;
        buildErrorMessage(fieldName, text.toString());
    }
    return ok;
}

bool FixedWidthRecordReader::readDate(const char *fieldName, QDate *value)
{
    const QStringRef text = readField(dateWidth);
    if (text == QLatin1String("000000")) {
        *value = QDate();
        return true;
    }
    bool yearOk = false;
    bool monthOk = false;
    bool dayOk = false;
    const int year = toInt(text.mid(0, 2), &yearOk);
    const int month = toInt(text.mid(2, 2), &monthOk);
    const int day = toInt(text.mid(4, 2), &dayOk);
    if (!yearOk || !monthOk || !dayOk) {
        *value = QDate();
        buildErrorMessage(fieldName, text.toString());
        return false;
    }
    // A date that is no calendar day is an error, but its digits were there:
    // the rest of the record is still worth reading.
    *value = QDate(2000 + year, month, day);
    if (!value->isValid())
        buildErrorMessage(fieldName, text.toString());
    return true;
}

bool FixedWidthRecordReader::readTime(const char *fieldName, QTime *value)
{
    const QStringRef text = readField(timeWidth);
    bool hoursOk = false;
    bool minutesOk = false;
    const int hours = toInt(text.mid(0, 2), &hoursOk);
    const int minutes = toInt(text.mid(2, 2), &minutesOk);
    if (!hoursOk || !minutesOk) {
        *value = QTime();
        buildErrorMessage(fieldName, text.toString());
        return false;
    }
    *value = QTime::isValid(hours, minutes, 0) ? QTime(hours, minutes) : QTime();
    if (!value->isValid())
        buildErrorMessage(fieldName, text.toString());
    return true;
}

void FixedWidthRecordReader::buildErrorMessage(const char *fieldName, const QString &text)
{
    m_hasError = true;
    m_errorString = QStringLiteral("Invalid %1: %2").arg(QLatin1String(fieldName), text);
}

void FixedWidthRecordReader::assign(QString *target, const QStringRef &text)
{
    if (*target != text)
        *target = text.toString();
}

QStringRef FixedWidthRecordReader::withoutLeadingZeros(const QStringRef &text)
{
    int start = 0;
    while (start < text.size() && text.at(start) == QLatin1Char('0'))
        ++start;
    return text.mid(start);
}
