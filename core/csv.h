#ifndef NORVELA_CSV_H
#define NORVELA_CSV_H

#include <QObject>
#include <QString>
#include <QStringList>

class QTextStream;

// Delimited text with doubled-quote quoting and CR LF record ends. The caller
// owns the stream and keeps it alive while the CSV object is used.
class CSV : public QObject
{
    Q_OBJECT
public:
    explicit CSV(QTextStream *stream, QObject *parent = nullptr);

    // The first character is written between fields; every character
    // separates fields when reading. Default ",;".
    void setDelimiters(const QString &delimiters);
    QString delimiters() const;
    // Whether a lone CR ends a line for readLine() (default true). Turned
    // off, a lone CR outside quotes is text of its field, as for a caller
    // that hands over lines it has already split at LF and CR LF.
    void setLoneCarriageReturnEndsLine(bool ends);

    void writeField(const QString &text);
    void writeLine();

    // The fields of the next record, skipping empty lines; an empty list at
    // the end of the stream. A line ends at LF, at CR LF or at a lone CR (as
    // spreadsheet programs write it; see setLoneCarriageReturnEndsLine()).
    // A quoted field may span line breaks, which it keeps as they are
    // written. A record's last field is returned only when it is not empty.
    QStringList readLine();
    // The next line as it stands, quotes and delimiters included, without
    // its line end (which is found as readLine() finds it); a null text at
    // the end of the stream.
    QString readRawLine();
    // The line on which the record last returned by readLine() began,
    // counting the lines this reader has read (readRawLine() included), the
    // first being 1. Line breaks inside quoted fields count.
    int lineNumber() const;
    // Whether the stream ended inside a quoted field: the record that
    // readLine() last returned (or the empty list at the end) then holds
    // everything from its opening quote on, and lineNumber() is where that
    // record began. Such a file was cut short or has a stray quote.
    bool unclosedQuote() const;

private:
    bool needsQuoting(const QString &text) const;
    bool readChar(QChar *c);
    void unreadChar(QChar c);
    // After a CR: passes over the LF of a CR LF pair.
    void skipLineFeed();

    QTextStream *m_stream;
    QString m_delimiters;
    bool m_fieldWritten = false;
    bool m_loneCarriageReturnEndsLine = true;
    // One character read ahead to tell a doubled quote or a CR LF pair from
    // a lone one; QTextStream cannot put a character back.
    QChar m_pending;
    bool m_hasPending = false;
    int m_linesEnded = 0;
    int m_recordLine = 0;
    bool m_unclosedQuote = false;
};

#endif
