#include "csv.h"

#include <QTextStream>

namespace {

const QChar quote = QLatin1Char('"');
const QChar carriageReturn = QLatin1Char('\r');
const QChar lineFeed = QLatin1Char('\n');

} // namespace

CSV::CSV(QTextStream *stream, QObject *parent)
    : QObject(parent)
    , m_stream(stream)
    , m_delimiters(QStringLiteral(",;"))
{
}

void CSV::setDelimiters(const QString &delimiters)
{
    m_delimiters = delimiters;
}

QString CSV::delimiters() const
{
    return m_delimiters;
}

void CSV::setLoneCarriageReturnEndsLine(bool ends)
{
    m_loneCarriageReturnEndsLine = ends;
}

bool CSV::needsQuoting(const QString &text) const
{
    for (const QChar c : text) {
        if (c == quote || c == QLatin1Char(' ') || c == lineFeed || c == carriageReturn
            || m_delimiters.contains(c))
            return true;
    }
    return false;
}

void CSV::writeField(const QString &text)
{
    if (m_fieldWritten)
        *m_stream << m_delimiters.left(1);
    else
        m_fieldWritten = true;

    if (!needsQuoting(text)) {
        *m_stream << text;
        return;
    }
    QString quoted = text;
    quoted.replace(quote, QStringLiteral("\"\""));
    *m_stream << quote << quoted << quote;
}

void CSV::writeLine()
{
    *m_stream << QStringLiteral("\r\n");
    m_fieldWritten = false;
}

bool CSV::readChar(QChar *c)
{
    if (m_hasPending) {
        m_hasPending = false;
        *c = m_pending;
        return true;
    }
    const QString next = m_stream->read(1);
    if (next.isEmpty())
        return false;
    *c = next.at(0);
    return true;
}

void CSV::unreadChar(QChar c)
{
    m_pending = c;
    m_hasPending = true;
}

QStringList CSV::readLine()
{
    // Read character by character rather than with QTextStream::readLine():
    // a quoted field may hold a line break, which must neither end the record
    // nor lose a carriage return written inside the field; and a lone CR,
    // which QTextStream takes for text, ends a line as spreadsheet programs
    // write it.
    QStringList fields;
    QString field;
    bool quoted = false;
    QChar c;
    m_recordLine = m_linesEnded + 1;
    m_unclosedQuote = false;
    while (readChar(&c)) {
        if (quoted) {
            if (c != quote) {
                field.append(c);
                if (c == carriageReturn) {
                    // CR LF is one line break in the field, as is a lone CR.
                    QChar next;
                    if (readChar(&next)) {
                        if (next == lineFeed)
                            field.append(next);
                        else
                            unreadChar(next);
                    }
                    ++m_linesEnded;
                } else if (c == lineFeed) {
                    ++m_linesEnded;
                }
                continue;
            }
            QChar next;
            if (readChar(&next)) {
                if (next == quote) {
                    field.append(quote);
                    continue;
                }
                unreadChar(next);
            }
            quoted = false;
            continue;
        }

        if (c == quote) {
            quoted = true;
            continue;
        }
        if (m_delimiters.contains(c)) {
            fields.append(field);
            field.clear();
            continue;
        }
        if (c == carriageReturn && !m_loneCarriageReturnEndsLine) {
            QChar next;
            const bool more = readChar(&next);
            if (!more || next != lineFeed) {
                if (more)
                    unreadChar(next);
                field.append(c);
                continue;
            }
            unreadChar(next);
            continue;
        }
        if (c == carriageReturn || c == lineFeed) {
            if (c == carriageReturn)
                skipLineFeed();
            ++m_linesEnded;
            if (!field.isEmpty())
                fields.append(field);
            field.clear();
            // A line that gives no field at all (an empty line, or one holding
            // only "") is passed over, so that an empty list always means the
            // end of the stream.
            if (!fields.isEmpty())
                return fields;
            m_recordLine = m_linesEnded + 1;
            continue;
        }
        field.append(c);
    }

    m_unclosedQuote = quoted;
    if (!field.isEmpty())
        fields.append(field);
    return fields;
}

void CSV::skipLineFeed()
{
    QChar next;
    if (readChar(&next) && next != lineFeed)
        unreadChar(next);
}

QString CSV::readRawLine()
{
    QChar c;
    if (!readChar(&c))
        return QString();
    // Empty, not null, for an empty line.
    QString line(QLatin1String(""));
    do {
        if (c == carriageReturn || c == lineFeed) {
            if (c == carriageReturn)
                skipLineFeed();
            ++m_linesEnded;
            break;
        }
        line.append(c);
    } while (readChar(&c));
    return line;
}

int CSV::lineNumber() const
{
    return m_recordLine;
}

bool CSV::unclosedQuote() const
{
    return m_unclosedQuote;
}
