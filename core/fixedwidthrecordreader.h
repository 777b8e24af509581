#ifndef NORVELA_FIXEDWIDTHRECORDREADER_H
#define NORVELA_FIXEDWIDTHRECORDREADER_H

#include <QObject>
#include <QString>
#include <QTextStream>

class QDate;
class QIODevice;
class QTime;

// Common ground of the Finnish bank files made of fixed-width text records,
// one record a line: the stream, the current line, the read position and the
// field primitives that cut and convert the fields at that position. A field
// that cannot be converted sets the error flag and the error text; reading
// goes on with the next record.
class FixedWidthRecordReader : public QObject
{
    Q_OBJECT
public:
    // False at the end of the input; true once a record was parsed, with or
    // without error.
    bool readRecord();

    void setDevice(QIODevice *device);
    QIODevice *device() const;

    bool hasError() const { return m_hasError; }
    QString errorString() const { return m_errorString; }

protected:
    FixedWidthRecordReader(int maxLineLength, bool trimStrings, QIODevice *device,
                           QObject *parent);

    virtual void parseRecord() = 0;

    const QString &line() const { return m_line; }
    void skip(int width) { m_position += width; }

    bool readChar(QChar *value);
    // The field's characters at the read position, trimmed when the file
    // format trims its text fields.
    QStringRef readField(int width);
    bool readString(int width, QString *value);
    bool readNumber(const char *fieldName, int width, int *value);
    bool readDate(const char *fieldName, QDate *value);
    bool readTime(const char *fieldName, QTime *value);
    void buildErrorMessage(const char *fieldName, const QString &text);

    // Assigns only when the text differs: consecutive records mostly repeat
    // the account number, and the copy it saves matters on large files.
    static void assign(QString *target, const QStringRef &text);
    static QStringRef withoutLeadingZeros(const QStringRef &text);

private:
    QTextStream m_stream;
    QString m_line;
    int m_position = 0;
    const int m_maxLineLength;
    const bool m_trimStrings;
    bool m_hasError = false;
    QString m_errorString;
};

#endif
