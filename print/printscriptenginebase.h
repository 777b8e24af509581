#ifndef NORVELA_PRINTSCRIPTENGINEBASE_H
#define NORVELA_PRINTSCRIPTENGINEBASE_H

#include "util/ecmascriptengine.h"
#include "core/decimalformat.h"

#include <QDate>
#include <QString>
#include <QVariant>

class PrintModel;

// A script engine that reads a print model: the functions that every print
// script has (get, getNumber, getCurrency, getDateTime, formatCurrency,
// formatNumber, formatDate, currentDate, currentDateTime, setLocale) and the
// read-only constants AMOUNT_SCALE, QUANTITY_SCALE and PERCENTAGE_SCALE.
class PrintScriptEngineBase : public ECMAScriptEngine
{
    Q_OBJECT
public:
    explicit PrintScriptEngineBase(QObject *parent = nullptr);

    // Not owned; the engine only reads it.
    PrintModel *model() const;
    void setModel(PrintModel *model);

    QVariant get(const QString &key);
    QString getDateTime(const QString &key, const QString &format);
    QString getNumber(const QString &key, int minFractionDigits, bool grouping);
    QString getCurrency(const QString &key, bool grouping);
    QString formatCurrency(long long amount);
    QString formatNumber(long long value, int fractionDigits, int minFractionDigits, bool grouping);
    QString formatDate(const QDate &date, const QString &format) const;
    QString currentDateTime(const QString &format) const;
    QDate currentDate() const;
    void setLocale(const QString &name);

protected:
    void initialize() override;

    // Grouping when a script leaves the argument out.
    bool defaultGrouping() const;
    void setDefaultGrouping(bool grouping);
    // The decimal point of both number formats, until a script picks a
    // locale with setLocale().
    void setDecimalPoint(const QString &decimalPoint);
    // Negative numbers begin with the ASCII hyphen-minus instead of U+2212,
    // for documents whose encoding has no minus sign.
    void setAsciiMinusSign(bool ascii);

private:
    QString withMinusSign(QString text) const;
    // Sets aside from the script's memory what a date or time formatted
    // with format takes; false when it does not fit (the call then ends).
    bool reserveFormatted(const QString &format);

    Q_INVOKABLE int envGet();
    Q_INVOKABLE int envGetDateTime();
    Q_INVOKABLE int envGetNumber();
    Q_INVOKABLE int envGetCurrency();
    Q_INVOKABLE int envFormatCurrency();
    Q_INVOKABLE int envFormatNumber();
    Q_INVOKABLE int envFormatDate();
    Q_INVOKABLE int envCurrentDate();
    Q_INVOKABLE int envCurrentDateTime();
    Q_INVOKABLE int envSetLocale();

    // currentDate() and currentDateTime() of a script: without a format the
    // date (dateOnly) or the date and time as a value, else formatted text.
    int pushCurrentDateTime(bool dateOnly);

    PrintModel *m_model = nullptr;
    DecimalFormat m_currencyFormat;
    DecimalFormat m_numberFormat;
    bool m_defaultGrouping = true;
    bool m_asciiMinusSign = false;
};

#endif
