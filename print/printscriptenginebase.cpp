/*
 * Exposes print model values, number, currency and date formatting, and three read-only scale
 * constants to a Duktape script. initialize() binds each script name to one env* method. An env*
 * method checks its arguments, calls the public C++ method of the same role, pushes the text or
 * value, and returns 1. It returns 0, which Duktape turns into undefined, when an argument is
 * missing, wrong or does not fit the script's memory. m_numberFormat is shared: every getNumber(),
 * getCurrency() and formatNumber() call resets its digits and grouping. m_currencyFormat keeps its
 * digits and changes only with setLocale() or setDecimalPoint().
 */
#include "printscriptenginebase.h"

#include "printmodel.h"
#include "core/constants.h"
#include "core/decimal.h"
#include "core/loggingcategories.h"

#include <QDateTime>
#include <QLocale>

#include <duktape.h>

#include <algorithm>

namespace {

// DecimalFormat takes 0 to 9 fraction digits (its divisor is an int); a
// script may ask for anything.
int boundedFractionDigits(int digits)
{
    // Examples: 12 becomes 9 and -1 becomes 0, so DecimalFormat never gets a negative count or one
    // past its int divisor.
    return std::clamp(digits, 0, 9);
}

// Index -3 expects the target object just beneath the pushed name and value. The flags make the
// property non-writable, non-enumerable and non-configurable, so a script cannot reassign the
// constant.
void defineConstant(duk_context *ctx, const char *name, int value)
{
    duk_push_string(ctx, name);
    duk_push_int(ctx, value);
    duk_def_prop(ctx, -3, DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_CLEAR_WEC);
}

} // namespace

PrintScriptEngineBase::PrintScriptEngineBase(QObject *parent)
    : ECMAScriptEngine(parent)
    , m_currencyFormat(Constants::totalAmountFractionDigits, Constants::totalAmountMinFractionDigits)
    , m_numberFormat(Constants::totalAmountFractionDigits, 0)
{
}

PrintModel *PrintScriptEngineBase::model() const
{
    return m_model;
}

void PrintScriptEngineBase::setModel(PrintModel *model)
{
    m_model = model;
}

bool PrintScriptEngineBase::defaultGrouping() const
{
    return m_defaultGrouping;
}

void PrintScriptEngineBase::setDefaultGrouping(bool grouping)
{
    m_defaultGrouping = grouping;
}

void PrintScriptEngineBase::setDecimalPoint(const QString &decimalPoint)
{
    m_currencyFormat.setDecimalPoint(decimalPoint);
    m_numberFormat.setDecimalPoint(decimalPoint);
}

void PrintScriptEngineBase::setAsciiMinusSign(bool ascii)
{
    m_asciiMinusSign = ascii;
}

QString PrintScriptEngineBase::withMinusSign(QString text) const
{
    // Only U+2212 is swapped; any other dash the format produces stays as it is.
    if (m_asciiMinusSign)
        text.replace(QChar(0x2212), QLatin1Char('-'));
    return text;
}

void PrintScriptEngineBase::initialize()
{
    ECMAScriptEngine::initialize();
    duk_context *ctx = context();
    // Without a context there is nothing to register on, so the functions and constants are left
    // out.
    if (!ctx)
        return;
    // defineConstant() below finds the global object here, at -3 once its name and value are
    // pushed.
    duk_push_global_object(ctx);
    registerFunc("get", this, "envGet()");
    registerFunc("formatCurrency", this, "envFormatCurrency()");
    registerFunc("formatNumber", this, "envFormatNumber()");
    registerFunc("formatDate", this, "envFormatDate()");
    registerFunc("currentDate", this, "envCurrentDate()");
    registerFunc("currentDateTime", this, "envCurrentDateTime()");
    registerFunc("getDateTime", this, "envGetDateTime()");
    registerFunc("getNumber", this, "envGetNumber()");
    registerFunc("getCurrency", this, "envGetCurrency()");
    registerFunc("setLocale", this, "envSetLocale()");
    defineConstant(ctx, "AMOUNT_SCALE", Constants::amountFractionDigits);
    defineConstant(ctx, "QUANTITY_SCALE", Constants::quantityFractionDigits);
    defineConstant(ctx, "PERCENTAGE_SCALE", Constants::percentageFractionDigits);
}

QVariant PrintScriptEngineBase::get(const QString &key)
{
    // Without a model every key reads as an invalid QVariant, which getDateTime() and getNumber()
    // turn into empty text.
    if (!m_model)
        return QVariant();
    const QVariant value = m_model->value(key);
    qCDebug(logScript) << key << "=" << value;
    return value;
}

QString PrintScriptEngineBase::getDateTime(const QString &key, const QString &format)
{
    const QVariant value = get(key);
    // Only date, time and date-time values are formatted; a string that merely looks like a date
    // gives empty text.
    switch (value.userType()) {
    case QMetaType::QDate:
        return value.toDate().toString(format);
    case QMetaType::QTime:
        return value.toTime().toString(format);
    case QMetaType::QDateTime:
        return value.toDateTime().toString(format);
    default:
        return QString();
    }
}

QString PrintScriptEngineBase::getNumber(const QString &key, int minFractionDigits, bool grouping)
{
    const QVariant value = get(key);
    long long number = 0;
    int scale = 0;
    const int type = value.userType();
    // Integers are whole numbers (scale 0). A Decimal passes its unscaled integer and scale; for
    // example raw 12345 with scale 2 gives 2 fraction digits. Every other type gives empty text.
    if (type == QMetaType::Int || type == QMetaType::LongLong) {
        number = value.toLongLong();
    } else if (type == qMetaTypeId<Decimal>()) {
        const Decimal decimal = value.value<Decimal>();
        number = decimal.toLongLong();
        scale = decimal.scale();
    } else {
        return QString();
    }
    m_numberFormat.setFractionDigits(boundedFractionDigits(scale));
    m_numberFormat.setMinFractionDigits(boundedFractionDigits(minFractionDigits));
    m_numberFormat.setGrouping(grouping);
    return withMinusSign(m_numberFormat.format(number));
}

QString PrintScriptEngineBase::getCurrency(const QString &key, bool grouping)
{
    // This goes through the shared number format with the value's own scale, not through
    // m_currencyFormat.
    return getNumber(key, Constants::totalAmountMinFractionDigits, grouping);
}

QString PrintScriptEngineBase::formatCurrency(long long amount)
{
    // Uses the fraction digits set in the constructor; only the locale or decimal point can change
    // them later.
    return withMinusSign(m_currencyFormat.format(amount));
}

QString PrintScriptEngineBase::formatNumber(long long value, int fractionDigits, int minFractionDigits, bool grouping)
{
    m_numberFormat.setFractionDigits(boundedFractionDigits(fractionDigits));
    m_numberFormat.setMinFractionDigits(boundedFractionDigits(minFractionDigits));
    m_numberFormat.setGrouping(grouping);
    return withMinusSign(m_numberFormat.format(value));
}

QString PrintScriptEngineBase::formatDate(const QDate &date, const QString &format) const
{
    return date.toString(format);
}

QString PrintScriptEngineBase::currentDateTime(const QString &format) const
{
    return QDateTime::currentDateTime().toString(format);
}

QDate PrintScriptEngineBase::currentDate() const
{
    return QDate::currentDate();
}

void PrintScriptEngineBase::setLocale(const QString &name)
{
    // The QLocale(name) constructor is used as is; the same locale goes to both formats.
    const QLocale locale(name);
    m_currencyFormat.setLocale(locale);
    m_numberFormat.setLocale(locale);
}

int PrintScriptEngineBase::envGet()
{
    if (checkArgCount(1) < 0)
        return ScriptError;
    const QString key = stringArg(0);
    // A null key, as stringArg() gives for a non-string argument, or a missing model yields
    // undefined.
    if (key.isNull() || !m_model)
        return 0;
    pushVariant(get(key));
    return 1;
}

int PrintScriptEngineBase::envGetDateTime()
{
    if (checkArgCount(2) < 0)
        return ScriptError;
    const QString key = stringArg(0);
    const QString format = stringArg(1);
    // reserveFormatted() runs before the text is built, so a format too large for the script's
    // memory ends the call without a value.
    if (key.isNull() || format.isNull() || !m_model || !reserveFormatted(format))
        return 0;
    pushString(getDateTime(key, format));
    return 1;
}

int PrintScriptEngineBase::envGetNumber()
{
    const int count = checkArgCount(1);
    if (count < 0)
        return ScriptError;
    const QString key = stringArg(0);
    if (key.isNull() || !m_model)
        return 0;
    bool ok = false;
    // The optional second argument is read only when the script passed it; when it is absent or
    // not an integer, 0 is used.
    int minFractionDigits = count >= 2 ? intArg(1, ok) : 0;
    if (!ok)
        minFractionDigits = 0;
    // Grouping falls back to the engine's default, which XmlScriptEngine turns off.
    const bool grouping = count >= 3 ? boolArg(2) : m_defaultGrouping;
    pushString(getNumber(key, minFractionDigits, grouping));
    return 1;
}

int PrintScriptEngineBase::envGetCurrency()
{
    const int count = checkArgCount(1);
    if (count < 0)
        return ScriptError;
    const QString key = stringArg(0);
    if (key.isNull() || !m_model)
        return 0;
    const bool grouping = count >= 2 ? boolArg(1) : m_defaultGrouping;
    pushString(getCurrency(key, grouping));
    return 1;
}

int PrintScriptEngineBase::envFormatCurrency()
{
    if (checkArgCount(1) < 0)
        return ScriptError;
    bool ok = false;
    const long long amount = longLongArg(0, ok);
    // Non-integer amounts give undefined rather than a rounded value.
    if (!ok)
        return 0;
    pushString(formatCurrency(amount));
    return 1;
}

int PrintScriptEngineBase::envFormatNumber()
{
    const int count = checkArgCount(3);
    if (count < 0)
        return ScriptError;
    bool valueOk = false;
    bool digitsOk = false;
    bool minDigitsOk = false;
    const long long value = longLongArg(0, valueOk);
    const int fractionDigits = intArg(1, digitsOk);
    const int minFractionDigits = intArg(2, minDigitsOk);
    // One bad numeric argument out of the three gives undefined.
    if (!valueOk || !digitsOk || !minDigitsOk)
        return 0;
    const bool grouping = count >= 4 ? boolArg(3) : m_defaultGrouping;
    pushString(formatNumber(value, fractionDigits, minFractionDigits, grouping));
    return 1;
}

int PrintScriptEngineBase::envFormatDate()
{
    if (checkArgCount(2) < 0)
        return ScriptError;
    const QDate date = dateArg(0);
    const QString format = stringArg(1);
    if (!date.isValid() || format.isNull() || !reserveFormatted(format))
        return 0;
    pushString(formatDate(date, format));
    return 1;
}

int PrintScriptEngineBase::envCurrentDate()
{
    return pushCurrentDateTime(true);
}

int PrintScriptEngineBase::envCurrentDateTime()
{
    return pushCurrentDateTime(false);
}

int PrintScriptEngineBase::pushCurrentDateTime(bool dateOnly)
{
    const int count = checkArgCount(0);
    if (count < 0)
        return ScriptError;
    // With no argument the script gets a date or date-time value, not text, so it can pass the
    // value on to formatDate().
    if (count == 0) {
        if (dateOnly)
            pushVariant(currentDate());
        else
            pushVariant(QDateTime::currentDateTime());
        return 1;
    }
    const QString format = stringArg(0);
    // A format given in the wrong type gives undefined instead of the unformatted value.
    if (format.isNull() || !reserveFormatted(format))
        return 0;
    pushString(currentDateTime(format));
    return 1;
}

bool PrintScriptEngineBase::reserveFormatted(const QString &format)
{
    // A format letter gives at most three characters ("dddd" a weekday's
    // name of up to eleven), two bytes each.
    return reserveMemory(std::size_t(format.size()) * 6);
}

int PrintScriptEngineBase::envSetLocale()
{
    if (checkArgCount(1) < 0)
        return ScriptError;
    const QString name = stringArg(0);
    // A non-string name is ignored. The function always returns 0, so it yields undefined in the
    // script.
    if (!name.isNull())
        setLocale(name);
    return 0;
}
