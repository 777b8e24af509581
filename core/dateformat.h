#ifndef NORVELA_DATEFORMAT_H
#define NORVELA_DATEFORMAT_H

#include <QDate>
#include <QRegularExpression>
#include <QString>
#include <QVector>

// Reads the short date forms that users type (5.3.2024, 5.3, 05032024,
// 0503, 5) and writes dates as d.M.yyyy.
class DateFormat
{
public:
    DateFormat();

    // An invalid date gives an empty text.
    QString format(const QDate &date) const;
    // The text must be one of the forms as a whole (no trimming); a form
    // without year or month takes today's. Anything else, or a day that does
    // not exist, gives an invalid date.
    QDate parse(const QString &text) const;
    // As parse(text), but a form without year or month takes the reference
    // date's (a field that edits a date shown keeps its month and year).
    QDate parse(const QString &text, const QDate &reference) const;

private:
    enum Fields { FieldsDayMonthYear, FieldsDayMonth, FieldsDay };

    struct Form
    {
        QRegularExpression pattern;
        Fields fields;
    };

    QVector<Form> m_forms;
};

#endif
