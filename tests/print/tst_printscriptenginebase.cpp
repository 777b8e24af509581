/*
 * Checks the functions that the base print engine gives to scripts. Each case runs a small script
 * in a TestEngine, whose report() collects values as text. The reports, joined with '|', or the
 * first line of the error, are compared with the expected text. A TestPrintModel filled in init()
 * supplies the values that get, getCurrency, getNumber and getDateTime read, and it records which
 * keys it was asked for. init() resets the default locale before every test so that the separators
 * are known. Locale changes, default grouping, running without a model, the current date and the
 * scale constants each have their own test.
 */
#include "print/printscriptenginebase.h"
#include "support/testprintmodel.h"
#include "core/decimal.h"

#include <QtTest>

#include <duktape.h>

namespace {

// Adds report(), which collects what a script hands back as the script
// would write it.
class TestEngine : public PrintScriptEngineBase
{
    Q_OBJECT
public:
    using PrintScriptEngineBase::PrintScriptEngineBase;
    using PrintScriptEngineBase::setDefaultGrouping;

    // Filled by envReport in call order; run() empties it before each script, so one run's reports
    // never mix with another's.
    QStringList reports;

protected:
    // The base's registrations are made first and report is added on top, so scripts see every
    // base function plus report.
    void initialize() override
    {
        PrintScriptEngineBase::initialize();
        // Exposes envReport to scripts under the name "report", naming the invokable by its
        // signature text.
        registerFunc("report", this, "envReport()");
    }

private:
    Q_INVOKABLE int envReport()
    {
        // Only the first argument is read; duk_safe_to_string coerces it the way String() would
        // and catches a throwing toString, so report() with no argument records "undefined".
        reports.append(QString::fromUtf8(duk_safe_to_string(context(), 0)));
        return 0;
    }
};

// Finnish formats group digits with this character, as localeChangesFormats expects.
const QChar noBreakSpace(0x00A0);
// Negative amounts are written with this minus sign rather than the ASCII hyphen.
const QChar minusSign(0x2212);

} // namespace

class tst_PrintScriptEngineBase : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void functions_data();
    void functions();
    void getAsksModelForTextKeysOnly();
    void withoutModel();
    void localeChangesFormats();
    void currentDateAndTime();
    void scaleConstantsAreReadOnly();
    void defaultGrouping();

private:
    QString run(TestEngine &engine, const QByteArray &source);
    // Shared by every test; init() refills it and clears its recorded requests.
    TestPrintModel m_model;
};

void tst_PrintScriptEngineBase::initTestCase()
{
    // init() stores Decimal values in QVariants, so the type is registered once before any test
    // runs.
    Decimal::registerMetaType();
    // Error rows are expected to fail, so script warnings are silenced to keep the log readable.
    QLoggingCategory::setFilterRules(QStringLiteral("norvela.script.warning=false"));
}

void tst_PrintScriptEngineBase::init()
{
    // The formats start from the default locale; English gives "." and ",".
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Amounts are Decimal(raw, scale): 1250 at scale 2 is 12.50, and 125000 at scale 4 is also
    // 12.50. bigTotal, 2147483648, is one past the largest 32-bit int, so it tests that nothing is
    // cut to int.
    m_model.values.clear();
    m_model.values.insert(QStringLiteral("total"), Decimal(1250, 2).toVariant());
    m_model.values.insert(QStringLiteral("bigTotal"), Decimal(2147483648LL, 2).toVariant());
    m_model.values.insert(QStringLiteral("unitPrice"), Decimal(125000, 4).toVariant());
    m_model.values.insert(QStringLiteral("exactPrice"), Decimal(123456, 4).toVariant());
    m_model.values.insert(QStringLiteral("maxPrice"), Decimal(9999999999LL, 4).toVariant());
    m_model.values.insert(QStringLiteral("negative"), Decimal(-5, 2).toVariant());
    m_model.values.insert(QStringLiteral("quantity"), Decimal(15000, 4).toVariant());
    m_model.values.insert(QStringLiteral("vatRate"), Decimal(2400, 2).toVariant());
    m_model.values.insert(QStringLiteral("number"), 1234567);
    m_model.values.insert(QStringLiteral("long"), 12345678901LL);
    m_model.values.insert(QStringLiteral("text"), QStringLiteral("Asiakas Oy"));
    m_model.values.insert(QStringLiteral("date"), QDate(2024, 2, 29));
    m_model.values.insert(QStringLiteral("time"), QTime(14, 7, 9));
    m_model.values.insert(QStringLiteral("dateTime"), QDateTime(QDate(2024, 3, 5), QTime(8, 0)));
    // A text key "5" lets getAsksModelForTextKeysOnly show that get(5) is looked up as "5".
    m_model.values.insert(QStringLiteral("5"), QStringLiteral("five"));
    // Cleared so that the request check sees only the keys its own script asked for.
    m_model.requests.clear();
}

QString tst_PrintScriptEngineBase::run(TestEngine &engine, const QByteArray &source)
{
    engine.reports.clear();
    // Only the first line of the error is kept; a thrown error also carries stack lines starting "
    // at ", which would make the expected text depend on the engine.
    if (!engine.evaluate(source))
        return QStringLiteral("ERROR: ") + engine.lastError().section(QLatin1Char('\n'), 0, 0);
    // Several reports become one string, so a row compares them all with a single QCOMPARE.
    return engine.reports.join(QLatin1Char('|'));
}

void tst_PrintScriptEngineBase::functions_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QString>("expected");

    // get returns the raw unscaled integer: 1250, not 12.5.
    QTest::newRow("get total") << QByteArray("report(get('total'));") << QStringLiteral("1250");
    QTest::newRow("get quantity") << QByteArray("report(get('quantity'));") << QStringLiteral("15000");
    QTest::newRow("get VAT rate") << QByteArray("report(get('vatRate'));") << QStringLiteral("2400");
    QTest::newRow("get above 32 bits") << QByteArray("report(get('bigTotal'));") << QStringLiteral("2147483648");
    // 9999999999 does not fit 32 bits; === checks that the script gets exactly that number.
    QTest::newRow("get largest price") << QByteArray("report(get('maxPrice') === 9999999999);") << QStringLiteral("true");
    QTest::newRow("get long long") << QByteArray("report(get('long'));") << QStringLiteral("12345678901");
    QTest::newRow("get date") << QByteArray("report(get('date'));") << QStringLiteral("2024-02-29");
    QTest::newRow("get unknown") << QByteArray("report(typeof get('nothing'));") << QStringLiteral("undefined");
    QTest::newRow("get without key") << QByteArray("get();") << QStringLiteral("ERROR: TypeError: vähintään 1 parametri");

    // getCurrency trims extra zero decimals down to two: unitPrice 125000 at scale 4 prints 12.50,
    // while exactPrice 123456 keeps all four, 12.3456.
    QTest::newRow("getCurrency of total") << QByteArray("report(getCurrency('total'));") << QStringLiteral("12.50");
    QTest::newRow("getCurrency of two-decimal price") << QByteArray("report(getCurrency('unitPrice'));") << QStringLiteral("12.50");
    QTest::newRow("getCurrency of four-decimal price") << QByteArray("report(getCurrency('exactPrice'));") << QStringLiteral("12.3456");
    // Grouping is on by default; a false second argument turns it off, as the next row shows.
    QTest::newRow("getCurrency above 21 474 836,47") << QByteArray("report(getCurrency('bigTotal'));") << QStringLiteral("21,474,836.48");
    QTest::newRow("getCurrency without grouping") << QByteArray("report(getCurrency('bigTotal', false));") << QStringLiteral("21474836.48");
    QTest::newRow("getCurrency of largest price") << QByteArray("report(getCurrency('maxPrice'));") << QStringLiteral("999,999.9999");
    QTest::newRow("getCurrency negative") << QByteArray("report(getCurrency('negative'));") << QString(minusSign) + QStringLiteral("0.05");
    // getNumber drops trailing zeros: 15000 at scale 4 is 1.5; a second argument of 3 pads it to
    // 1.500.
    QTest::newRow("getNumber of quantity") << QByteArray("report(getNumber('quantity'));") << QStringLiteral("1.5");
    QTest::newRow("getNumber with minimum digits") << QByteArray("report(getNumber('quantity', 3));") << QStringLiteral("1.500");
    QTest::newRow("getNumber of int") << QByteArray("report(getNumber('number'));") << QStringLiteral("1,234,567");
    QTest::newRow("getNumber of long long") << QByteArray("report(getNumber('long', 0, false));") << QStringLiteral("12345678901");
    // A minimum that is not a number counts as none: 2400 at scale 2 prints 24.
    QTest::newRow("getNumber minimum not a number") << QByteArray("report(getNumber('vatRate', 'x'));") << QStringLiteral("24");
    // Text and unknown keys give an empty string, since the result shows as "[]" and not
    // "[undefined]", whereas a boolean key gives undefined.
    QTest::newRow("getNumber of text") << QByteArray("report('[' + getNumber('text') + ']');") << QStringLiteral("[]");
    QTest::newRow("getNumber of unknown") << QByteArray("report('[' + getNumber('nothing') + ']');") << QStringLiteral("[]");
    QTest::newRow("getNumber of boolean key") << QByteArray("report(typeof getNumber(true));") << QStringLiteral("undefined");

    // The second argument is a date format pattern applied to the model's date, time or date-time
    // value.
    QTest::newRow("getDateTime of date") << QByteArray("report(getDateTime('date', 'd.M.yyyy'));") << QStringLiteral("29.2.2024");
    QTest::newRow("getDateTime of time") << QByteArray("report(getDateTime('time', 'HH.mm'));") << QStringLiteral("14.07");
    QTest::newRow("getDateTime of date and time") << QByteArray("report(getDateTime('dateTime', 'd.M. H:mm'));") << QStringLiteral("5.3. 8:00");
    QTest::newRow("getDateTime of text") << QByteArray("report('[' + getDateTime('text', 'yyyy') + ']');") << QStringLiteral("[]");
    QTest::newRow("getDateTime with one argument") << QByteArray("getDateTime('date');") << QStringLiteral("ERROR: TypeError: vähintään 2 parametria");

    // formatCurrency takes an integer number of cents: 123456789 is 1,234,567.89.
    QTest::newRow("formatCurrency") << QByteArray("report(formatCurrency(123456789));") << QStringLiteral("1,234,567.89");
    QTest::newRow("formatCurrency above 32 bits") << QByteArray("report(formatCurrency(2147483648));") << QStringLiteral("21,474,836.48");
    QTest::newRow("formatCurrency of text") << QByteArray("report(typeof formatCurrency('12'));") << QStringLiteral("undefined");
    // formatNumber(value, scale, minimum decimals, grouping): 150050 at scale 4 is 15.0050,
    // trimmed to 15.005 while keeping at least two decimals.
    QTest::newRow("formatNumber") << QByteArray("report(formatNumber(150050, 4, 2));") << QStringLiteral("15.005");
    QTest::newRow("formatNumber largest amount") << QByteArray("report(formatNumber(9999999999, 4, 2, false));") << QStringLiteral("999999.9999");
    QTest::newRow("formatNumber with two arguments") << QByteArray("formatNumber(1, 2);") << QStringLiteral("ERROR: TypeError: vähintään 3 parametria");
    QTest::newRow("formatNumber of text") << QByteArray("report(typeof formatNumber('1', 2, 0));") << QStringLiteral("undefined");
    // The expected text shows 5 written with nine decimals, 0.000000005, for a scale of 99; the
    // minimum of -3 adds no padding.
    QTest::newRow("formatNumber with absurd digits") << QByteArray("report(formatNumber(5, 99, -3));") << QStringLiteral("0.000000005");

    // formatDate takes ISO date text; a day that does not exist, or a number instead of text,
    // gives undefined.
    QTest::newRow("formatDate") << QByteArray("report(formatDate('2024-02-29', 'd.M.yyyy'));") << QStringLiteral("29.2.2024");
    QTest::newRow("formatDate of no real day") << QByteArray("report(typeof formatDate('2024-02-30', 'd.M.yyyy'));") << QStringLiteral("undefined");
    QTest::newRow("formatDate of number") << QByteArray("report(typeof formatDate(20240229, 'yyyy'));") << QStringLiteral("undefined");
}

void tst_PrintScriptEngineBase::functions()
{
    QFETCH(QByteArray, source);
    QFETCH(QString, expected);

    // A new engine for each row keeps one row's setLocale or other state out of the next.
    TestEngine engine;
    engine.setModel(&m_model);
    QCOMPARE(run(engine, source), expected);
}

void tst_PrintScriptEngineBase::getAsksModelForTextKeysOnly()
{
    TestEngine engine;
    engine.setModel(&m_model);
    // get(5) reaches the model as "5", while true and null are answered with undefined before the
    // model is asked.
    QCOMPARE(run(engine, "report(get(5)); report(typeof get(true)); report(typeof get(null));"),
             QStringLiteral("five|undefined|undefined"));
    // The model saw exactly one request, so the boolean and null keys were never passed to it.
    QCOMPARE(m_model.requests, QStringList { QStringLiteral("5") });
}

void tst_PrintScriptEngineBase::withoutModel()
{
    // Without setModel every getter returns undefined, but formatCurrency needs no model: 1 cent
    // prints 0.01.
    TestEngine engine;
    QCOMPARE(run(engine,
                 "report(typeof get('total')); report(typeof getNumber('total'));"
                 "report(typeof getCurrency('total')); report(typeof getDateTime('date', 'yyyy'));"
                 "report(formatCurrency(1));"),
             QStringLiteral("undefined|undefined|undefined|undefined|0.01"));
}

void tst_PrintScriptEngineBase::localeChangesFormats()
{
    TestEngine engine;
    engine.setModel(&m_model);
    // The same engine is used again below, so this first run confirms the English format before
    // the locale changes.
    QCOMPARE(run(engine, "report(getCurrency('bigTotal'));"), QStringLiteral("21,474,836.48"));
    const QString finnish = QStringLiteral("21") + noBreakSpace + QStringLiteral("474") + noBreakSpace + QStringLiteral("836,48");
    // After setLocale('fi') all four formatters use a no-break space for grouping and a comma for
    // decimals, so 2147483648 at scale 2 prints as the finnish text.
    QCOMPARE(run(engine,
                 "setLocale('fi');"
                 "report(getCurrency('bigTotal')); report(getNumber('bigTotal'));"
                 "report(formatCurrency(2147483648)); report(formatNumber(2147483648, 2, 2));"),
             QStringList({ finnish, finnish, finnish, finnish }).join(QLatin1Char('|')));
    // setLocale requires an argument.
    QCOMPARE(run(engine, "setLocale();"), QStringLiteral("ERROR: TypeError: vähintään 1 parametri"));
}

void tst_PrintScriptEngineBase::currentDateAndTime()
{
    TestEngine engine;
    // The date is read before and after the run, so a run that crosses midnight still matches one
    // of the two.
    const QDate before = QDate::currentDate();
    QVERIFY(engine.evaluate("report(currentDate()); report(currentDate('yyyy'));"
                            "report(currentDateTime()); report(currentDateTime('yyyy-MM-dd'));"));
    const QDate after = QDate::currentDate();
    QCOMPARE(engine.reports.size(), 4);
    QVERIFY(engine.reports.at(0) == before.toString(Qt::ISODate) || engine.reports.at(0) == after.toString(Qt::ISODate));
    QVERIFY(engine.reports.at(1) == QString::number(before.year()) || engine.reports.at(1) == QString::number(after.year()));
    // Without a pattern currentDateTime gives ISO text to the second, with no fraction or time
    // zone.
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}$")).match(engine.reports.at(2)).hasMatch(),
             qPrintable(engine.reports.at(2)));
    // The 'yyyy-MM-dd' pattern must match the date part of the default output.
    QCOMPARE(engine.reports.at(3), engine.reports.at(2).left(10));
}

void tst_PrintScriptEngineBase::scaleConstantsAreReadOnly()
{
    TestEngine engine;
    // In sloppy code, assigning or deleting a constant is ignored, so the values stay 4, 4 and 2.
    // The constants are not enumerable (indexOf gives -1), and assigning one in strict code throws
    // a TypeError.
    QCOMPARE(run(engine,
                 "AMOUNT_SCALE = 7; delete QUANTITY_SCALE;"
                 "report(AMOUNT_SCALE); report(QUANTITY_SCALE); report(PERCENTAGE_SCALE);"
                 "report(Object.keys(this).indexOf('AMOUNT_SCALE'));"
                 "(function () { 'use strict'; try { PERCENTAGE_SCALE = 3; } catch (e) { report(e.name); } })();"),
             QStringLiteral("4|4|2|-1|TypeError"));
}

void tst_PrintScriptEngineBase::defaultGrouping()
{
    TestEngine engine;
    engine.setModel(&m_model);
    // With default grouping off, getCurrency and formatNumber print without separators, yet
    // formatCurrency still groups, as the expected text shows.
    engine.setDefaultGrouping(false);
    QCOMPARE(run(engine, "report(getCurrency('bigTotal')); report(formatNumber(123456789, 2, 2)); report(formatCurrency(123456789));"),
             QStringLiteral("21474836.48|1234567.89|1,234,567.89"));
}

QTEST_GUILESS_MAIN(tst_PrintScriptEngineBase)
#include "tst_printscriptenginebase.moc"
