/*
 * Tests ECMAScriptEngine, the Duktape-based script engine: how native functions read arguments and
 * push values, require() of stored scripts through a ScriptLoader, time and memory limits, and how
 * the text of a thrown value is formed, cut and bounded in time. TestEngine registers a set of
 * native functions whose results are gathered in reports. FixedScriptLoader serves scripts from a
 * hash and records each name it is asked for, which shows how often a module is loaded. Nearly
 * every test builds a fresh engine, and run() turns an evaluation into one comparable string.
 */
#include "util/duktapemoduleloader.h"
#include "util/ecmascriptengine.h"
#include "util/scriptloader.h"
#include "core/decimal.h"
#include "tests/support/testenvironment.h"

#include <QtTest>

#include <duktape.h>

namespace {

// Stored scripts by name, as the database would hold them.
class FixedScriptLoader : public ScriptLoader
{
public:
    // Records every request, though the method is const, so tests can count loads and see the
    // module cache at work. An unknown name gives an empty QByteArray.
    QByteArray loadScriptByName(const QString &name) const override
    {
        requests.append(name);
        return scripts.value(name);
    }

    QHash<QString, QByteArray> scripts;
    mutable QStringList requests;
};

// Script functions that show how arguments are read and values pushed:
// report() collects what a script hands back.
class TestEngine : public ECMAScriptEngine
{
    Q_OBJECT
public:
    using ECMAScriptEngine::ECMAScriptEngine;
    using ECMAScriptEngine::isEvaluated;

    // What report() received, in call order; run() clears it before each evaluation.
    QStringList reports;
    // The value that variant() hands to the script.
    QVariant variant;
    // Backs the script's counter property in both directions.
    int counter = 0;

protected:
    void initialize() override
    {
        ECMAScriptEngine::initialize();
        // The global object stays on top of the value stack while the functions and the property
        // are registered, and is popped afterwards so the stack is left as it was.
        duk_push_global_object(context());
        registerFunc("report", this, "envReport()");
        registerFunc("needTwo", this, "envNeedTwo()");
        registerFunc("fail", this, "envFail()");
        registerFunc("variant", this, "envVariant()");
        registerFunc("stringArgument", this, "envStringArgument()");
        registerFunc("intArgument", this, "envIntArgument()");
        registerFunc("longLongArgument", this, "envLongLongArgument()");
        registerFunc("boolArgument", this, "envBoolArgument()");
        registerFunc("dateArgument", this, "envDateArgument()");
        // The named slot does not exist; unboundSignatureGivesUndefined shows that calling it
        // gives undefined.
        registerFunc("missing", this, "envNoSuchMethod()");
        registerProperty("counter", this, "envCounter()", "envSetCounter()");
        duk_pop(context());
    }

private:
    Q_INVOKABLE int envReport()
    {
        // As the script would write the value, whatever its type.
        reports.append(QString::fromUtf8(duk_safe_to_string(context(), 0)));
        return 0;
    }
    Q_INVOKABLE int envNeedTwo()
    {
        // Fewer than two arguments raise a TypeError that carries a stack trace; argumentCount
        // shows that extra arguments are accepted.
        if (checkArgCount(2) < 0)
            return ScriptError;
        pushString(QStringLiteral("ok"));
        return 1;
    }
    Q_INVOKABLE int envFail()
    {
        // argumentCount and runtimeErrorIsCatchableTypeError show that the message becomes a
        // TypeError the script can catch.
        return runtimeError(stringArg(0));
    }
    Q_INVOKABLE int envVariant()
    {
        pushVariant(variant);
        return 1;
    }
    Q_INVOKABLE int envStringArgument()
    {
        const QString text = stringArg(0);
        // stringArg gives a null QString for booleans, null and objects, which this turns into
        // undefined. An empty string is not null and is passed through.
        if (text.isNull())
            return 0;
        pushString(text);
        return 1;
    }
    Q_INVOKABLE int envIntArgument()
    {
        bool ok = false;
        // ok is false for text, so '5' gives undefined. NaN gives 0 with ok set, and values out of
        // range are clamped.
        const int value = intArg(0, ok);
        if (!ok)
            return 0;
        duk_push_int(context(), value);
        return 1;
    }
    Q_INVOKABLE int envLongLongArgument()
    {
        bool ok = false;
        const long long value = longLongArg(0, ok);
        if (!ok)
            return 0;
        // Pushed as text so the script sees every digit C++ holds; a number like
        // 9223372036854775807 is beyond exact double range.
        pushString(QString::number(value));
        return 1;
    }
    Q_INVOKABLE int envBoolArgument()
    {
        // Only a true boolean gives true: 1 and 'true' both read as false.
        duk_push_boolean(context(), boolArg(0));
        return 1;
    }
    Q_INVOKABLE int envDateArgument()
    {
        const QDate date = dateArg(0);
        if (!date.isValid())
            return 0;
        // An ISO date such as 2024-02-29 comes back as 29.2.2024; an impossible date such as
        // 2023-02-29 is invalid and gives undefined.
        pushString(date.toString(QStringLiteral("d.M.yyyy")));
        return 1;
    }
    Q_INVOKABLE int envCounter()
    {
        duk_push_int(context(), counter);
        return 1;
    }
    Q_INVOKABLE int envSetCounter()
    {
        bool ok = false;
        const int value = intArg(0, ok);
        // A non-number leaves the counter unchanged and the assignment still succeeds.
        if (ok)
            counter = value;
        return 0;
    }
};

} // namespace

class tst_ECMAScriptEngine : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void evaluate_data();
    void evaluate();
    void failedEvaluationKeepsEarlierScript();
    void clearStartsFreshHeap();
    void finalizersReachNoNativeFunction();

    void argumentCount();
    void runtimeErrorIsCatchableTypeError();
    void unboundSignatureGivesUndefined();
    void nativeCallsFromCoroutine();
    void arguments_data();
    void arguments();
    void pushVariant_data();
    void pushVariant();
    void accessorProperty();

    void resolveModuleId_data();
    void resolveModuleId();
    void requireRunsStoredScriptOnce();
    void requireOfUnknownScript_data();
    void requireOfUnknownScript();
    void requireResolvesRelativeIds();
    void requireCycleSeesPartialExports();
    void requireForgetsFailedModule();
    void requireReplacedExports();
    void requireSurvivesReplacedGlobals();
    void evaluateScript();

    void limitsStopScript_data();
    void limitsStopScript();
    void memoryOfNativeResultsCounts();
    void nativeReservations_data();
    void nativeReservations();
    void limitsFromEnvironment();
    void thrownValueWithinLimits_data();
    void thrownValueWithinLimits();
    void errorTextAsStack_data();
    void errorTextAsStack();
    void errorTextCut_data();
    void errorTextCut();
    void errorTextBudgets_data();
    void errorTextBudgets();
    void finalizersWithinLimits_data();
    void finalizersWithinLimits();
    void stoppedByUser_data();
    void stoppedByUser();

private:
    QString run(TestEngine &engine, const char *source);
};

void tst_ECMAScriptEngine::initTestCase()
{
    // Registered before any data row builds a Decimal variant.
    Decimal::registerMetaType();
    // Errors are logged as warnings; they are the expected outcome here.
    QLoggingCategory::setFilterRules(QStringLiteral("norvela.script.warning=false"));
}

// Evaluates source and gives the reports joined by "|", or "ERROR: " and the
// first line of lastError when the evaluation fails.
QString tst_ECMAScriptEngine::run(TestEngine &engine, const char *source)
{
    // Cleared first so the result holds only this evaluation's reports.
    engine.reports.clear();
    if (!engine.evaluate(QByteArray(source)))
        return QStringLiteral("ERROR: ") + engine.lastError().section(QLatin1Char('\n'), 0, 0);
    return engine.reports.join(QLatin1Char('|'));
}

void tst_ECMAScriptEngine::evaluate_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("errorStart");

    // Empty source is a successful evaluation.
    QTest::newRow("empty source") << QByteArray() << true << QString();
    QTest::newRow("statements") << QByteArray("var a = 1; function f() { return a; } f();") << true << QString();
    QTest::newRow("syntax error") << QByteArray("var = ;") << false << QStringLiteral("SyntaxError");
    // Arrow functions and let do not parse, so the engine accepts only ES5 syntax.
    QTest::newRow("ES6 is a syntax error") << QByteArray("let a = () => 1;") << false << QStringLiteral("SyntaxError");
    QTest::newRow("thrown string") << QByteArray("throw 'boom';") << false << QStringLiteral("boom");
    QTest::newRow("thrown error") << QByteArray("throw new Error('boom');") << false << QStringLiteral("Error: boom\n    at ");
    QTest::newRow("reference error") << QByteArray("undefinedFunction();") << false << QStringLiteral("ReferenceError");
    // No print function is defined, so calling it is a ReferenceError.
    QTest::newRow("no print built in") << QByteArray("print('x');") << false << QStringLiteral("ReferenceError");
}

void tst_ECMAScriptEngine::evaluate()
{
    QFETCH(QByteArray, source);
    QFETCH(bool, result);
    QFETCH(QString, errorStart);

    TestEngine engine;
    // isEvaluated() is false on a new engine and, by the next check, becomes true only after a
    // successful evaluation.
    QVERIFY(!engine.isEvaluated());
    QCOMPARE(engine.evaluate(source), result);
    QCOMPARE(engine.isEvaluated(), result);
    if (result)
        QVERIFY(engine.lastError().isEmpty());
    else
        QVERIFY2(engine.lastError().startsWith(errorStart), qPrintable(engine.lastError()));
    // A thrown string carries no stack, so lastError() is exactly the string.
    if (errorStart == QLatin1String("boom"))
        QCOMPARE(engine.lastError(), QStringLiteral("boom"));
}

// A failed evaluation leaves earlier definitions in the heap and keeps isEvaluated() true.
void tst_ECMAScriptEngine::failedEvaluationKeepsEarlierScript()
{
    TestEngine engine;
    QVERIFY(engine.evaluate("function entry() { report('still here'); }"));
    QVERIFY(!engine.evaluate("throw new Error('second');"));
    QVERIFY(engine.isEvaluated());
    QVERIFY(engine.lastError().startsWith(QLatin1String("Error: second")));
    // A success does not clear the error of the failure before it.
    QVERIFY(engine.evaluate("entry();"));
    QVERIFY(engine.lastError().startsWith(QLatin1String("Error: second")));
    QCOMPARE(engine.reports, QStringList { QStringLiteral("still here") });
}

// clear() gives a new heap: globals of the old one are gone, while the native functions are
// registered again, so typeof report is still function.
void tst_ECMAScriptEngine::clearStartsFreshHeap()
{
    TestEngine engine;
    QVERIFY(engine.evaluate("var kept = 'first heap';"));
    QCOMPARE(run(engine, "report(typeof kept);"), QStringLiteral("string"));
    engine.clear();
    QVERIFY(!engine.isEvaluated());
    QCOMPARE(run(engine, "report(typeof kept); report(typeof report);"), QStringLiteral("undefined|function"));
}

// The finalizer on kept would call report() and require(). After clear(), both lists stay empty,
// so neither was reached.
void tst_ECMAScriptEngine::finalizersReachNoNativeFunction()
{
    FixedScriptLoader loader;
    loader.scripts.insert(QStringLiteral("lib"), "report('lib runs');");
    TestEngine engine;
    engine.setScriptLoader(&loader);
    QVERIFY(engine.evaluate("var kept = {};"
                            "Duktape.fin(kept, function () { report('finalizer'); require('lib'); });"));
    engine.clear();
    QVERIFY(engine.reports.isEmpty());
    QVERIFY(loader.requests.isEmpty());
}

void tst_ECMAScriptEngine::argumentCount()
{
    TestEngine engine;
    QCOMPARE(run(engine, "report(needTwo(1, 2));"), QStringLiteral("ok"));
    QCOMPARE(run(engine, "needTwo(1);"), QStringLiteral("ERROR: TypeError: vähintään 2 parametria"));
    QVERIFY2(engine.lastError().contains(QLatin1String("\n    at ")), qPrintable(engine.lastError()));
    // Five arguments where two are checked: extra arguments pass.
    QCOMPARE(run(engine, "report(needTwo(1, 2, 3, 4, 5));"), QStringLiteral("ok"));
}

void tst_ECMAScriptEngine::runtimeErrorIsCatchableTypeError()
{
    TestEngine engine;
    // Text with non-ASCII letters and an emoji crosses from script to C++ and back unchanged, and
    // the error is a TypeError.
    QCOMPARE(run(engine,
                 "try { fail('ääkköset ja 😀'); } catch (e) {"
                 "  report(e instanceof TypeError); report(e.message);"
                 "}"
                 "report('after');"),
             QStringLiteral("true|ääkköset ja 😀|after"));
    // Thousands of raised errors: each one unwinds cleanly and the heap stays usable.
    QCOMPARE(run(engine,
                 "var caught = 0;"
                 "for (var i = 0; i < 5000; ++i) { try { needTwo(); } catch (e) { ++caught; } }"
                 "report(caught);"),
             QStringLiteral("5000"));
}

void tst_ECMAScriptEngine::unboundSignatureGivesUndefined()
{
    TestEngine engine;
    // The slot does not exist, yet the call raises no error.
    QCOMPARE(run(engine, "report(typeof missing(1));"), QStringLiteral("undefined"));
}

void tst_ECMAScriptEngine::nativeCallsFromCoroutine()
{
    // A coroutine runs on its own value stack; arguments must be read from it.
    TestEngine engine;
    // Expected order: the resume value start, the native result inside, the caught message, then
    // 7, which yield hands back as resume's result.
    QCOMPARE(run(engine,
                 "var thread = new Duktape.Thread(function (value) {"
                 "  report(value); report(stringArgument('inside'));"
                 "  try { needTwo(); } catch (e) { report(e.message); }"
                 "  Duktape.Thread.yield(intArgument(7));"
                 "});"
                 "report(Duktape.Thread.resume(thread, 'start'));"),
             QStringLiteral("start|inside|vähintään 2 parametria|7"));
}

void tst_ECMAScriptEngine::arguments_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QString>("expected");

    QTest::newRow("string") << QByteArray("report(stringArgument('abc'));") << QStringLiteral("abc");
    QTest::newRow("empty string is not null") << QByteArray("report(typeof stringArgument(''));") << QStringLiteral("string");
    QTest::newRow("number as text") << QByteArray("report(stringArgument(5));") << QStringLiteral("5");
    // Numbers become text with six significant digits, so 1234567 becomes 1.23457e+06.
    QTest::newRow("number with six digits") << QByteArray("report(stringArgument(1234567));") << QStringLiteral("1.23457e+06");
    QTest::newRow("fraction as text") << QByteArray("report(stringArgument(0.5));") << QStringLiteral("0.5");
    QTest::newRow("boolean is no text") << QByteArray("report(typeof stringArgument(true));") << QStringLiteral("undefined");
    QTest::newRow("null is no text") << QByteArray("report(typeof stringArgument(null));") << QStringLiteral("undefined");
    QTest::newRow("object is no text") << QByteArray("report(typeof stringArgument({}));") << QStringLiteral("undefined");
    QTest::newRow("surrogate escapes") << QByteArray("report(stringArgument('\\uD83D\\uDE00!'));") << QStringLiteral("😀!");
    QTest::newRow("int") << QByteArray("report(intArgument(42.9));") << QStringLiteral("42");
    QTest::newRow("int truncates toward zero") << QByteArray("report(intArgument(-42.9));") << QStringLiteral("-42");
    // 1e12 is past the int range and becomes 2147483647.
    QTest::newRow("int clamps") << QByteArray("report(intArgument(1e12));") << QStringLiteral("2147483647");
    QTest::newRow("int of NaN") << QByteArray("report(intArgument(NaN));") << QStringLiteral("0");
    QTest::newRow("int of text") << QByteArray("report(typeof intArgument('5'));") << QStringLiteral("undefined");
    QTest::newRow("long long keeps large amounts") << QByteArray("report(longLongArgument(99999999990000));") << QStringLiteral("99999999990000");
    // The fraction is dropped toward zero, so -2147483648.7 gives -2147483648, one below the int
    // range, which long long still holds.
    QTest::newRow("long long truncates") << QByteArray("report(longLongArgument(-2147483648.7));") << QStringLiteral("-2147483648");
    // 1e300 is clamped to the largest long long, 9223372036854775807.
    QTest::newRow("long long clamps") << QByteArray("report(longLongArgument(1e300));") << QStringLiteral("9223372036854775807");
    QTest::newRow("long long of NaN") << QByteArray("report(longLongArgument(NaN));") << QStringLiteral("0");
    QTest::newRow("bool true") << QByteArray("report(boolArgument(true));") << QStringLiteral("true");
    QTest::newRow("bool of 1") << QByteArray("report(boolArgument(1));") << QStringLiteral("false");
    QTest::newRow("bool of 'true'") << QByteArray("report(boolArgument('true'));") << QStringLiteral("false");
    QTest::newRow("date") << QByteArray("report(dateArgument('2024-02-29'));") << QStringLiteral("29.2.2024");
    QTest::newRow("no such date") << QByteArray("report(typeof dateArgument('2023-02-29'));") << QStringLiteral("undefined");
    QTest::newRow("date of number") << QByteArray("report(typeof dateArgument(20240229));") << QStringLiteral("undefined");
}

void tst_ECMAScriptEngine::arguments()
{
    QFETCH(QByteArray, source);
    QFETCH(QString, expected);

    TestEngine engine;
    QVERIFY2(engine.evaluate(source), qPrintable(engine.lastError()));
    // Exactly one report, so a native function that pushed nothing would also show.
    QCOMPARE(engine.reports.size(), 1);
    QCOMPARE(engine.reports.first(), expected);
}

void tst_ECMAScriptEngine::pushVariant_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");

    // An invalid QVariant gives undefined.
    QTest::newRow("invalid") << QVariant() << QStringLiteral("undefined:undefined");
    QTest::newRow("string") << QVariant(QStringLiteral("Äijä")) << QStringLiteral("string:Äijä");
    // A null QString gives an empty string, not null or undefined.
    QTest::newRow("null string") << QVariant(QString()) << QStringLiteral("string:");
    QTest::newRow("bool") << QVariant(true) << QStringLiteral("boolean:true");
    QTest::newRow("int") << QVariant(-7) << QStringLiteral("number:-7");
    QTest::newRow("double") << QVariant(12.5) << QStringLiteral("number:12.5");
    QTest::newRow("long long past 32 bits") << QVariant(99999999990000LL) << QStringLiteral("number:99999999990000");
    // Dates and date-times reach the script as ISO text, not as Date objects.
    QTest::newRow("date") << QVariant(QDate(2024, 3, 5)) << QStringLiteral("string:2024-03-05");
    QTest::newRow("invalid date") << QVariant(QDate()) << QStringLiteral("string:");
    QTest::newRow("date and time") << QVariant(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)))
                                   << QStringLiteral("string:2024-03-05T14:07:09");
    // A Decimal is pushed as the number of its smallest units: Decimal(1250, 2), 12.50, gives
    // 1250.
    QTest::newRow("total in cents") << Decimal(1250, 2).toVariant() << QStringLiteral("number:1250");
    // 2147483648 is one past the int range and still arrives exact.
    QTest::newRow("total above 21 474 836,47") << Decimal(2147483648LL, 2).toVariant() << QStringLiteral("number:2147483648");
    QTest::newRow("largest unit price") << Decimal(9999999999LL, 4).toVariant() << QStringLiteral("number:9999999999");
    QTest::newRow("negative large amount") << Decimal(-9999999999LL, 4).toVariant() << QStringLiteral("number:-9999999999");
    // A type with no conversion gives undefined.
    QTest::newRow("other type") << QVariant(QStringList { QStringLiteral("a") }) << QStringLiteral("undefined:undefined");
}

void tst_ECMAScriptEngine::pushVariant()
{
    QFETCH(QVariant, value);
    QFETCH(QString, expected);

    TestEngine engine;
    engine.variant = value;
    // typeof and the value joined by a colon tell a number from its text, e.g. number:1250 against
    // string:1250.
    QCOMPARE(run(engine, "var v = variant(); report(typeof v + ':' + v);"), expected);
}

void tst_ECMAScriptEngine::accessorProperty()
{
    TestEngine engine;
    engine.counter = 3;
    // The getter reads 3; after the setter stores 41, counter + 1 reports 42.
    QCOMPARE(run(engine, "report(counter); counter = 41; report(counter + 1);"), QStringLiteral("3|42"));
    // The script's assignment reached the C++ field.
    QCOMPARE(engine.counter, 41);
}

void tst_ECMAScriptEngine::resolveModuleId_data()
{
    QTest::addColumn<QString>("requested");
    QTest::addColumn<QString>("base");
    // Rows with a null expected id must fail to resolve.
    QTest::addColumn<QString>("expected"); // null: cannot be resolved

    QTest::newRow("top level") << "lib" << "" << "lib";
    // A top-level id ignores the base module.
    QTest::newRow("top level from a module") << "lib" << "a/b" << "lib";
    QTest::newRow("nested") << "a/b/c" << "" << "a/b/c";
    QTest::newRow("space in name") << "Oma kirjasto" << "" << "Oma kirjasto";
    QTest::newRow("dot at top level") << "./lib" << "" << "lib";
    // ./c is taken relative to the base's folder: a/b has folder a, so it gives a/c.
    QTest::newRow("sibling") << "./c" << "a/b" << "a/c";
    // From a/b/x the folder is a/b, and .. climbs to a, so ../c gives a/c.
    QTest::newRow("parent") << "../c" << "a/b/x" << "a/c";
    QTest::newRow("dots inside") << "a/./b/../c" << "" << "a/c";
    // Climbing above the root fails instead of stopping at the top.
    QTest::newRow("above the root") << "../lib" << "" << QString();
    QTest::newRow("above the root from a module") << "../../lib" << "a/b" << QString();
    QTest::newRow("empty") << "" << "" << QString();
    QTest::newRow("only a dot") << "." << "" << QString();
    QTest::newRow("leading slash") << "/lib" << "" << QString();
    // An empty segment fails, as do a leading slash and a trailing slash.
    QTest::newRow("double slash") << "a//b" << "" << QString();
    QTest::newRow("trailing slash") << "lib/" << "" << QString();
    // 255 characters resolve; 257 do not.
    QTest::newRow("longest") << QString(255, QLatin1Char('x')) << "" << QString(255, QLatin1Char('x'));
    QTest::newRow("too long") << QString(257, QLatin1Char('x')) << "" << QString();
}

void tst_ECMAScriptEngine::resolveModuleId()
{
    QFETCH(QString, requested);
    QFETCH(QString, base);
    QFETCH(QString, expected);

    const QByteArray requestedUtf8 = requested.toUtf8();
    const QByteArray baseUtf8 = base.toUtf8();
    char resolved[256];
    std::size_t length = 0;
    // The output buffer is 256 bytes, passed with its size; on success length tells how many bytes
    // to read, so no terminator is needed.
    const bool ok = DuktapeModuleLoader::resolveId(requestedUtf8.constData(), std::size_t(requestedUtf8.size()),
                                                   baseUtf8.constData(), std::size_t(baseUtf8.size()),
                                                   resolved, sizeof resolved, &length);
    QCOMPARE(ok, !expected.isNull());
    if (ok)
        QCOMPARE(QString::fromUtf8(resolved, int(length)), expected);
}

void tst_ECMAScriptEngine::requireRunsStoredScriptOnce()
{
    FixedScriptLoader loader;
    loader.scripts.insert(QStringLiteral("lib"),
                          "report('lib runs'); exports.twice = function (x) { return 2 * x; };"
                          "exports.id = module.id; exports.requireId = require.id;");
    TestEngine engine;
    engine.setScriptLoader(&loader);
    // lib runs once for both calls, a and b are the same exports object, and module.id and
    // require.id both equal the resolved id lib.
    QCOMPARE(run(engine,
                 "var a = require('lib'); var b = require('lib');"
                 "report(a === b); report(a.twice(21)); report(a.id); report(a.requireId);"
                 "report(typeof Duktape.modLoaded.lib);"),
             QStringLiteral("lib runs|true|42|lib|lib|object"));
    // The loader was asked once; the second require came from Duktape.modLoaded.
    QCOMPARE(loader.requests, QStringList { QStringLiteral("lib") });
    // Still cached for the next evaluation in the same heap.
    QCOMPARE(run(engine, "report(require('lib').twice(2));"), QStringLiteral("4"));
    // Still one request: the cache outlives the evaluation that filled it.
    QCOMPARE(loader.requests.size(), 1);
}

void tst_ECMAScriptEngine::requireOfUnknownScript_data()
{
    QTest::addColumn<bool>("withLoader");
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QString>("expected");

    // The compiled-in scripts are no stored scripts.
    QTest::newRow("compiled-in name") << true << QByteArray("require('invoice');")
                                      << QStringLiteral("ERROR: TypeError: skriptiä invoice ei löytynyt");
    QTest::newRow("case differs") << true << QByteArray("require('LIB');")
                                  << QStringLiteral("ERROR: TypeError: skriptiä LIB ei löytynyt");
    // toString exists on every object, yet it is not taken as a stored script.
    QTest::newRow("name of an Object method") << true << QByteArray("require('toString');")
                                              << QStringLiteral("ERROR: TypeError: skriptiä toString ei löytynyt");
    // Without a loader every name is not found, with the same TypeError text.
    QTest::newRow("no loader") << false << QByteArray("require('lib');")
                               << QStringLiteral("ERROR: TypeError: skriptiä lib ei löytynyt");
    QTest::newRow("caught") << true
                            << QByteArray("try { require('invoice'); } catch (e) { report(e instanceof TypeError); report(e.message); }")
                            << QStringLiteral("true|skriptiä invoice ei löytynyt");
    QTest::newRow("not a string") << true << QByteArray("try { require(5); } catch (e) { report(e.name); }")
                                  << QStringLiteral("TypeError");
    // An id that cannot be resolved fails before the loader is asked, with a message of its own.
    QTest::newRow("above the root") << true << QByteArray("require('../lib');")
                                    << QStringLiteral("ERROR: TypeError: cannot resolve module id: ../lib");
}

void tst_ECMAScriptEngine::requireOfUnknownScript()
{
    QFETCH(bool, withLoader);
    QFETCH(QByteArray, source);
    QFETCH(QString, expected);

    FixedScriptLoader loader;
    loader.scripts.insert(QStringLiteral("lib"), "exports.ok = true;");
    TestEngine engine;
    if (withLoader)
        engine.setScriptLoader(&loader);
    // The engine and loader are built fresh for each row, so no module is cached between rows.
    QCOMPARE(run(engine, source.constData()), expected);
}

void tst_ECMAScriptEngine::requireResolvesRelativeIds()
{
    FixedScriptLoader loader;
    loader.scripts.insert(QStringLiteral("pkg/main"), "exports.value = require('./util').value + require('../top').value;");
    loader.scripts.insert(QStringLiteral("pkg/util"), "exports.value = 'util+';");
    loader.scripts.insert(QStringLiteral("top"), "exports.value = 'top';");
    TestEngine engine;
    engine.setScriptLoader(&loader);
    // ./util from pkg/main resolves to pkg/util, and ../top climbs out of pkg to top.
    QCOMPARE(run(engine, "report(require('pkg/main').value);"), QStringLiteral("util+top"));
    // Requests come in loading order: main first, then its dependencies as it requires them.
    QCOMPARE(loader.requests, (QStringList { QStringLiteral("pkg/main"), QStringLiteral("pkg/util"), QStringLiteral("top") }));
}

void tst_ECMAScriptEngine::requireCycleSeesPartialExports()
{
    FixedScriptLoader loader;
    loader.scripts.insert(QStringLiteral("a"), "exports.early = 'a early'; var b = require('b'); exports.fromB = b.seen;");
    loader.scripts.insert(QStringLiteral("b"), "exports.seen = require('a').early;");
    TestEngine engine;
    engine.setScriptLoader(&loader);
    // b requires a while a is still running and sees only what a had exported before its
    // require('b').
    QCOMPARE(run(engine, "report(require('a').fromB);"), QStringLiteral("a early"));
}

void tst_ECMAScriptEngine::requireForgetsFailedModule()
{
    FixedScriptLoader loader;
    loader.scripts.insert(QStringLiteral("broken"), "report('runs'); throw new Error('broken module');");
    loader.scripts.insert(QStringLiteral("syntax"), "exports.x = ;");
    TestEngine engine;
    engine.setScriptLoader(&loader);
    // The module's report ran, but run() returns only the error.
    QCOMPARE(run(engine, "require('broken');"), QStringLiteral("ERROR: Error: broken module"));
    QVERIFY2(engine.lastError().contains(QLatin1String("broken")), qPrintable(engine.lastError()));
    QCOMPARE(run(engine, "report(typeof Duktape.modLoaded.broken); require('broken');"),
             QStringLiteral("ERROR: Error: broken module"));
    // Two requests: the failed module was dropped from the cache, so the second require loaded it
    // again.
    QCOMPARE(loader.requests.count(QStringLiteral("broken")), 2);
    // A syntax error in a stored script is reported as a SyntaxError.
    QCOMPARE(run(engine, "require('syntax');").left(18), QStringLiteral("ERROR: SyntaxError"));
}

void tst_ECMAScriptEngine::requireReplacedExports()
{
    FixedScriptLoader loader;
    loader.scripts.insert(QStringLiteral("fn"), "module.exports = function () { return 'called'; };");
    loader.scripts.insert(QStringLiteral("this"), "this.viaThis = 1; exports.viaExports = 2;");
    TestEngine engine;
    engine.setScriptLoader(&loader);
    // A replaced module.exports is what require returns, and this inside a module is the exports
    // object, so 1 + 2 gives 3.
    QCOMPARE(run(engine, "report(require('fn')()); var t = require('this'); report(t.viaThis + t.viaExports);"),
             QStringLiteral("called|3"));
}

void tst_ECMAScriptEngine::requireSurvivesReplacedGlobals()
{
    FixedScriptLoader loader;
    loader.scripts.insert(QStringLiteral("lib"), "exports.ok = 'yes';");
    TestEngine engine;
    engine.setScriptLoader(&loader);
    // A setter on Object.prototype must not see the loader's own objects.
    QCOMPARE(run(engine,
                 "Object.defineProperty(Object.prototype, 'exports', { set: function () { throw new Error('setter'); } });"
                 "var r = require; Duktape = null; report(r('lib').ok);"),
             QStringLiteral("yes"));
}

void tst_ECMAScriptEngine::evaluateScript()
{
    FixedScriptLoader loader;
    loader.scripts.insert(QStringLiteral("stored"), "report('stored runs');");
    TestEngine engine;
    QVERIFY(!engine.evaluate("throw 'earlier';"));
    // Without a loader evaluateScript fails and leaves the earlier error in place, as the next
    // check shows.
    QVERIFY(!engine.evaluateScript(QStringLiteral("stored")));
    QCOMPARE(engine.lastError(), QStringLiteral("earlier"));

    engine.setScriptLoader(&loader);
    QVERIFY(engine.evaluateScript(QStringLiteral("stored")));
    QCOMPARE(engine.reports, QStringList { QStringLiteral("stored runs") });
    // An unknown name is empty source, which evaluates.
    QVERIFY(engine.evaluateScript(QStringLiteral("unknown")));
}


void tst_ECMAScriptEngine::limitsStopScript_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<int>("timeLimit");
    QTest::addColumn<QString>("message");

    // The expected time-limit text names the 300 ms that each time row sets.
    const QString time = QStringLiteral("Skriptin suoritus keskeytettiin, koska se kesti yli 300 millisekuntia. "
                                        "Tarkista, ettei skriptissä ole päättymätöntä silmukkaa.");
    // The expected memory text names the 16 MiB that limitsStopScript sets.
    const QString memory = QStringLiteral("Skriptin suoritus keskeytettiin, koska se tarvitsi muistia yli 16 Mt. "
                                          "Tarkista, ettei skripti kokoa kohtuuttoman suuria arvoja.");
    QTest::newRow("endless loop") << QByteArray("for (;;) {}") << 300 << time;
    // A catch that swallows everything does not keep the script running past the limit.
    QTest::newRow("endless loop that catches everything")
        << QByteArray("function f() { for (;;) { try { for (;;) {} } catch (e) { report('caught'); } } } f();") << 300 << time;
    QTest::newRow("endless loop in a finally")
        << QByteArray("try { throw new Error('x'); } finally { while (true) { Math.sqrt(2); } }") << 300 << time;
    // Each pass spends its time in a built-in join of 20000 slots, not in script code.
    QTest::newRow("loop of slow built-ins") << QByteArray("for (;;) { new Array(20000).join('x'); }") << 300 << time;
    QTest::newRow("loop of native calls") << QByteArray("for (;;) { stringArgument(1); }") << 300 << time;
    // Where the time goes inside one built-in that runs no script code.
    QTest::newRow("backtracking regular expression")
        << QByteArray("var s = ''; for (var i = 0; i < 40; ++i) s += 'a'; /^(a+)+$/.test(s + '!');") << 300 << time;
    // h doubles to 1 << 21 = 2097152 characters and n is its first 65536 plus a b that never
    // occurs, so the search compares a long prefix at each start.
    QTest::newRow("long string search")
        << QByteArray("var h = 'a'; while (h.length < (1 << 21)) h += h; var n = h.substring(0, 1 << 16) + 'b';"
                      "h.indexOf(n);")
        << 300 << time;
    QTest::newRow("long split")
        << QByteArray("var h = 'a'; while (h.length < (1 << 21)) h += h; var n = h.substring(0, 1 << 16) + 'b';"
                      "h.split(n);")
        << 300 << time;
    // 1 << 26 = 67108864 empty slots: a long join that builds only an empty string.
    QTest::newRow("join of a long sparse array") << QByteArray("var a = []; a.length = 1 << 26; a.join('');") << 300 << time;
    // The memory rows have time enough to reach the ceiling on a busy machine:
    // ten minutes, where the slowest needs two seconds here.
    QTest::newRow("doubling string") << QByteArray("var s = 'x'; for (;;) { s += s; }") << 600000 << memory;
    QTest::newRow("growing array") << QByteArray("var a = []; for (var i = 0; ; ++i) { a.push({ i: i }); }") << 600000 << memory;
    // Exhausted memory ends the call whatever the script catches.
    QTest::newRow("memory error caught and retried")
        << QByteArray("var keep = []; for (var i = 0; ; ++i) { try { keep.push(new Array(1e5).join('y') + i); } catch (e) { report('caught'); } }")
        << 600000 << memory;
    // Every result of a native call is kept, so the heap also grows through native pushes.
    QTest::newRow("native results kept") << QByteArray("var keep = []; for (var i = 0; ; ++i) { keep.push(stringArgument('z' + i)); }")
                                          << 600000 << memory;
    // One buffer that grows in place, past the ceiling.
    QTest::newRow("JSON of a large array")
        << QByteArray("var s = 'x'.repeat(1 << 16); var a = []; for (var i = 0; i < 1024; ++i) a.push(s); JSON.stringify(a);")
        << 600000 << memory;
}

void tst_ECMAScriptEngine::limitsStopScript()
{
    QFETCH(QByteArray, source);
    QFETCH(int, timeLimit);
    QFETCH(QString, message);

    TestEngine engine;
    engine.setTimeLimit(timeLimit);
    engine.setMemoryLimit(16 * 1024 * 1024);
    // Defined before the failing call, to show afterwards that the heap survived.
    QVERIFY(engine.evaluate("function next() { report('next'); }"));

    QElapsedTimer timer;
    timer.start();
    QVERIFY(!engine.evaluate(source));
    const qint64 elapsed = timer.elapsed();
    // The message and a newline come first, then where the script stopped.
    QVERIFY2(engine.lastError().startsWith(message + QLatin1Char('\n')), qPrintable(engine.lastError()));
    // Where it stopped follows the reason.
    QVERIFY2(engine.lastError().contains(QLatin1String("Error")), qPrintable(engine.lastError()));
    // The heap never went past its ceiling by more than one native result.
    QVERIFY2(engine.peakMemoryUsed() <= engine.memoryLimit() + 64 * 1024,
             qPrintable(QString::number(engine.peakMemoryUsed())));
    // Logged only, as timings vary with the machine.
    qDebug() << "stopped after" << elapsed << "ms";

    // The same heap goes on: the earlier script is there and runs, and the
    // limits start anew for it.
    QCOMPARE(run(engine, "next(); var t = ''; for (var i = 0; i < 1000; ++i) t += i; report(t.length);"),
             QStringLiteral("next|2890"));
    // After the stop the heap is back under its ceiling.
    QVERIFY(engine.memoryUsed() < engine.memoryLimit());
}

void tst_ECMAScriptEngine::memoryOfNativeResultsCounts()
{
    // A native function may hand a script more than the limit allows, but
    // the script does not go on with it.
    TestEngine engine;
    engine.setMemoryLimit(4 * 1024 * 1024);
    QVERIFY(engine.evaluate("var kept = null;"));
    engine.variant = QString(3 * 1024 * 1024, QLatin1Char('w'));
    // 3145728 characters is 3 MiB, accepted under the 4 MiB limit.
    QCOMPARE(run(engine, "kept = variant(); report(kept.length);"), QStringLiteral("3145728"));
    // (Equal strings are one string in the heap.)
    engine.variant = QString(3 * 1024 * 1024, QLatin1Char('v'));
    // A second 3 MiB string of another letter cannot share storage with the first, so the heap
    // passes 4 MiB and the call stops before report.
    const QString result = run(engine, "var second = variant(); report('went on');");
    QVERIFY2(result.startsWith(QStringLiteral("ERROR: Skriptin suoritus keskeytettiin, koska se tarvitsi muistia")),
             qPrintable(result));
    // The message names the limit that was set.
    QVERIFY2(engine.lastError().contains(QLatin1String("4 Mt")), qPrintable(engine.lastError()));
    // Garbage does not count once it is collected.
    QCOMPARE(run(engine, "kept = null; for (var i = 0; i < 5; ++i) { var v = variant(); } report('collected');"),
             QStringLiteral("collected"));
}

// A native function sets aside what it converts for the script while it
// runs (a text takes two bytes a character), and gives it back when it
// returns.
void tst_ECMAScriptEngine::nativeReservations_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QString>("result");

    const QString memory = QStringLiteral("ERROR: Skriptin suoritus keskeytettiin, koska se tarvitsi muistia yli 8 Mt. "
                                          "Tarkista, ettei skripti kokoa kohtuuttoman suuria arvoja.");
    // 3 MiB in the heap, and 6 MiB more for its conversion.
    QTest::newRow("converted text past the limit")
        << QByteArray("report(stringArgument('x'.repeat(3 << 20)).length);") << memory;
    QTest::newRow("converted text within the limit")
        << QByteArray("report(stringArgument('x'.repeat(1 << 20)).length);") << QStringLiteral("1048576");
    // 20 MiB converted in all, a little at a time.
    QTest::newRow("thousands of conversions")
        << QByteArray("var t = 'y'.repeat(1024); for (var i = 0; i < 10000; ++i) stringArgument(t); report(i);")
        << QStringLiteral("10000");
}

void tst_ECMAScriptEngine::nativeReservations()
{
    QFETCH(QByteArray, source);
    QFETCH(QString, result);

    TestEngine engine;
    // A generous time limit, so that only memory can stop these rows.
    engine.setTimeLimit(60000);
    engine.setMemoryLimit(8 * 1024 * 1024);
    QCOMPARE(run(engine, source.constData()), result);
}

void tst_ECMAScriptEngine::limitsFromEnvironment()
{
    using TestEnvironment::ScopedEnvironmentVariable;
    {
        // A null value unsets the variable for this block; the engine then uses the defaults.
        ScopedEnvironmentVariable time("NORVELA_SCRIPT_TIME_LIMIT_MS", QByteArray());
        ScopedEnvironmentVariable memory("NORVELA_SCRIPT_MEMORY_LIMIT_MB", QByteArray());
        TestEngine engine;
        QCOMPARE(engine.timeLimit(), ECMAScriptEngine::defaultTimeLimit);
        QCOMPARE(engine.memoryLimit(), ECMAScriptEngine::defaultMemoryLimit);
    }
    {
        // The limits are read when the engine is built, so the variables must be set before it
        // exists.
        ScopedEnvironmentVariable time("NORVELA_SCRIPT_TIME_LIMIT_MS", "2000");
        ScopedEnvironmentVariable memory("NORVELA_SCRIPT_MEMORY_LIMIT_MB", "8");
        TestEngine engine;
        QCOMPARE(engine.timeLimit(), 2000);
        QCOMPARE(engine.memoryLimit(), std::size_t(8 * 1024 * 1024));
        const QString result = run(engine, "for (;;) {}");
        // The message gives the 2000 ms limit as 2 in a larger unit.
        QVERIFY2(result.startsWith(QStringLiteral("ERROR: Skriptin suoritus keskeytettiin, koska se kesti yli 2 sekuntia. ")),
                 qPrintable(result));
    }
}

// What the script threw becomes the error's text within limits of its own:
// the script's toString() and getters are stopped, a long text is cut, and
// the place where an error was thrown is kept.
void tst_ECMAScriptEngine::thrownValueWithinLimits_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QString>("errorStart");
    // cut: the text ends its first line with the cut mark.
    QTest::addColumn<bool>("cut");
    // located: the text contains where f threw.
    QTest::addColumn<bool>("located");

    const QString notFormed = QStringLiteral("virheen tekstiä ei voitu muodostaa");
    const QString time = QStringLiteral("Skriptin suoritus keskeytettiin, koska se kesti yli 300 millisekuntia. "
                                        "Tarkista, ettei skriptissä ole päättymätöntä silmukkaa.\n");
    QTest::newRow("toString that never returns")
        << QByteArray("function f() { throw { toString: function () { for (;;) {} } }; } f();") << notFormed << false << false;
    QTest::newRow("message getter that never returns")
        << QByteArray("function f() { var e = new Error('x');"
                      "  Object.defineProperty(e, 'message', { get: function () { for (;;) {} } }); throw e; } f();")
        << QStringLiteral("Error: ") + notFormed << false << true;
    QTest::newRow("stack getter that never returns")
        << QByteArray("function f() { var e = new Error('pino');"
                      "  Object.defineProperty(e, 'stack', { get: function () { for (;;) {} } }); throw e; } f();")
        << QStringLiteral("Error: ") + notFormed << false << true;
    QTest::newRow("name whose toString never returns")
        << QByteArray("function f() { var e = new TypeError('x'); e.name = { toString: function () { for (;;) {} } };"
                      "  throw e; } f();")
        << QStringLiteral("TypeError: ") + notFormed << false << true;
    QTest::newRow("stack getter of every error replaced")
        << QByteArray("Object.defineProperty(Error.prototype, 'stack', { get: function () { for (;;) {} } });"
                      "function f() { throw new RangeError('kaikki'); } f();")
        << QStringLiteral("RangeError: ") + notFormed << false << true;
    // Texts many times longer than the cut, made far within the limits
    // (the call's, and the 300 ms that the text of the error then has).
    QTest::newRow("long message")
        << QByteArray("function f() { throw new Error('x'.repeat(1 << 18)); } f();") << QStringLiteral("Error: xxxx") << true << true;
    QTest::newRow("toString giving a long text")
        << QByteArray("function f() { throw { toString: function () { return 'y'.repeat(1 << 18); } }; } f();")
        << QStringLiteral("yyyy") << true << false;
    // Memory taken while the text is made counts as the heap's: the script
    // frees it afterwards (below), and the count must not drop below zero.
    QTest::newRow("toString keeping a long text")
        << QByteArray("function f() { throw { toString: function () { kept = 'k'.repeat(1 << 20); return 'pidetty'; } }; } f();")
        << QStringLiteral("pidetty") << false << false;
    QTest::newRow("thrown string") << QByteArray("throw 'lyhyt';") << QStringLiteral("lyhyt") << false << false;
    QTest::newRow("time spent, then caught at every level")
        << QByteArray("function f() { for (;;) { try { for (;;) { try { for (;;) {} } catch (e) { throw e; } } }"
                      "  catch (e) { new Array(1000).join('x'); } } } f();")
        << time + QStringLiteral("RangeError: execution timeout\n") << false << true;
    QTest::newRow("time spent in a loop that throws its own errors")
        << QByteArray("function f() { for (var i = 0; ; ++i) { try { throw new Error('e' + i); } catch (e) {} } } f();")
        << time + QStringLiteral("RangeError: execution timeout\n") << false << true;
}

void tst_ECMAScriptEngine::thrownValueWithinLimits()
{
    QFETCH(QByteArray, source);
    QFETCH(QString, errorStart);
    QFETCH(bool, cut);
    QFETCH(bool, located);

    TestEngine engine;
    engine.setTimeLimit(300);
    engine.setMemoryLimit(64 * 1024 * 1024);
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!engine.evaluate(source));
    const qint64 elapsed = timer.elapsed();
    const QString error = engine.lastError();
    QVERIFY2(error.startsWith(errorStart), qPrintable(error.left(500)));
    // The call's time and each of the two parts of the text's time, with room
    // for a busy machine.
    QVERIFY2(elapsed < 300 * 3 + 3000, qPrintable(QString::number(elapsed)));
    // Even a cut text stays under three times the longest length, trace and mark included.
    QVERIFY2(error.size() < 3 * ECMAScriptEngine::maximumErrorTextLength, qPrintable(QString::number(error.size())));
    const QString mark = QStringLiteral("… (teksti katkaistu)");
    QCOMPARE(error.contains(mark), cut);
    if (cut)
        QVERIFY(error.section(QLatin1Char('\n'), 0, 0).endsWith(mark));
    QCOMPARE(error.contains(QLatin1String("\n    at f (eval:1)")), located);
    // Forming the text never led to a second error while the first was being handled.
    QVERIFY2(!error.contains(QLatin1String("DoubleError")), qPrintable(error));

    // The heap goes on with its limits as before, also once what the text
    // kept is freed.
    QCOMPARE(run(engine, "kept = null; report('next');"), QStringLiteral("next"));
    QVERIFY(engine.memoryUsed() < engine.memoryLimit());
}

namespace {

// Where f() of a one-line script threw, as Duktape writes it.
const QString traceOfF = QStringLiteral("\n    at f (eval:1)\n    at eval (eval:1) preventsyield");
// Appended where a text was cut.
const QString cutMark = QStringLiteral("… (teksti katkaistu)");

} // namespace

// The error text is what the thrown error's stack gives: its own
// toString() before the trace, or the whole stack that the script gave it.
void tst_ECMAScriptEngine::errorTextAsStack_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QString>("error");

    const QString notFormed = QStringLiteral("virheen tekstiä ei voitu muodostaa");
    QTest::newRow("error") << QByteArray("function f() { throw new Error('boom'); } f();")
                           << QStringLiteral("Error: boom") + traceOfF;
    QTest::newRow("error with a name of its own")
        << QByteArray("function f() { var e = new RangeError('boom'); e.name = 'Laskuvirhe'; throw e; } f();")
        << QStringLiteral("Laskuvirhe: boom") + traceOfF;
    QTest::newRow("toString of the error's own")
        << QByteArray("function f() { var e = new Error('boom'); e.toString = function () { return 'oma: ' + this.message; };"
                      "  throw e; } f();")
        << QStringLiteral("oma: boom") + traceOfF;
    QTest::newRow("toString of the error's class")
        << QByteArray("function Laskuvirhe(m) { this.message = m; } Laskuvirhe.prototype = Object.create(Error.prototype);"
                      "Laskuvirhe.prototype.toString = function () { return 'Laskuvirhe<' + this.message + '>'; };"
                      "function f() { throw new Laskuvirhe('boom'); } f();")
        << QStringLiteral("Laskuvirhe<boom>") + traceOfF;
    QTest::newRow("toString of every error replaced")
        << QByteArray("Error.prototype.toString = function () { return 'kaikki: ' + this.message; };"
                      "function f() { throw new TypeError('boom'); } f();")
        << QStringLiteral("kaikki: boom") + traceOfF;
    QTest::newRow("toString giving a number")
        << QByteArray("function f() { var e = new Error('boom'); e.toString = function () { return 42; }; throw e; } f();")
        << QStringLiteral("42") + traceOfF;
    QTest::newRow("toString that throws")
        << QByteArray("function f() { var e = new URIError('boom'); e.toString = function () { throw new Error('sisä'); };"
                      "  throw e; } f();")
        << QStringLiteral("URIError: ") + notFormed + traceOfF;
    QTest::newRow("stack set by the script")
        << QByteArray("function f() { var e = new Error('boom'); e.stack = 'oma pino'; throw e; } f();")
        << QStringLiteral("oma pino");
    QTest::newRow("stack set to a number")
        << QByteArray("function f() { var e = new Error('boom'); e.stack = 42; throw e; } f();") << QStringLiteral("42");
    QTest::newRow("stack getter of the error's own")
        << QByteArray("function f() { var e = new Error('boom');"
                      "  Object.defineProperty(e, 'stack', { get: function () { return 'haettu ' + this.message; } });"
                      "  throw e; } f();")
        << QStringLiteral("haettu boom");
    QTest::newRow("stack getter of every error replaced")
        << QByteArray("Object.defineProperty(Error.prototype, 'stack', { get: function () { return 'kaikki ' + this.name; } });"
                      "function f() { throw new RangeError('boom'); } f();")
        << QStringLiteral("kaikki RangeError");
    QTest::newRow("stack getter that throws")
        << QByteArray("function f() { var e = new EvalError('boom');"
                      "  Object.defineProperty(e, 'stack', { get: function () { throw 'ei'; } }); throw e; } f();")
        << QStringLiteral("EvalError: ") + notFormed + traceOfF;
    QTest::newRow("Duktape's own stack getter copied to the error")
        << QByteArray("function f() { var e = new Error('boom');"
                      "  Object.defineProperty(e, 'stack', Object.getOwnPropertyDescriptor(Error.prototype, 'stack'));"
                      "  e.toString = function () { return 'kopio'; }; throw e; } f();")
        << QStringLiteral("kopio") + traceOfF;
    QTest::newRow("object with a stack") << QByteArray("throw { stack: 'ei virhe', toString: function () { return 'olio'; } };")
                                         << QStringLiteral("olio");
}

void tst_ECMAScriptEngine::errorTextAsStack()
{
    QFETCH(QByteArray, source);
    QFETCH(QString, error);

    TestEngine engine;
    engine.setTimeLimit(60000);
    QVERIFY(!engine.evaluate(source));
    QCOMPARE(engine.lastError(), error);
}

// The error's text and its trace are each cut at the longest length, never
// inside a character: a pair of surrogates stays whole or goes whole.
void tst_ECMAScriptEngine::errorTextCut_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QString>("error");

    const int longest = ECMAScriptEngine::maximumErrorTextLength;
    // x(n) builds the expected text of n x characters.
    const auto x = [](int count) { return QString(count, QLatin1Char('x')); };
    // repeatX(n) builds the script expression that makes the same text at run time.
    const auto repeatX = [](int count) { return QByteArray("'x'.repeat(") + QByteArray::number(count) + ')'; };
    // U+1F600 as two escaped surrogates, and as the four bytes of UTF-8.
    const QByteArray escapedPair = "'\\uD83D\\uDE00'";
    const QByteArray literalPair = "'\xF0\x9F\x98\x80'";
    const QString pair = QString::fromUtf8("\xF0\x9F\x98\x80");

    QTest::newRow("text one short of the longest") << QByteArray("throw " + repeatX(longest - 1) + ";") << x(longest - 1);
    QTest::newRow("text of the longest length") << QByteArray("throw " + repeatX(longest) + ";") << x(longest);
    // One past the longest length is cut back to the longest, then the mark follows.
    QTest::newRow("text one over the longest") << QByteArray("throw " + repeatX(longest + 1) + ";") << x(longest) + cutMark;
    QTest::newRow("long text") << QByteArray("throw " + repeatX(1 << 20) + ";") << x(longest) + cutMark;
    // "Error: " and the message.
    QTest::newRow("error of the longest length")
        << QByteArray("function f() { throw new Error(" + repeatX(longest - 7) + "); } f();")
        << QStringLiteral("Error: ") + x(longest - 7) + traceOfF;
    QTest::newRow("error one over the longest")
        << QByteArray("function f() { throw new Error(" + repeatX(longest - 6) + "); } f();")
        << QStringLiteral("Error: ") + x(longest - 7) + cutMark + traceOfF;
    QTest::newRow("toString of the longest length")
        << QByteArray("function f() { var e = new Error('x'); e.toString = function () { return " + repeatX(longest)
                      + "; }; throw e; } f();")
        << x(longest) + traceOfF;
    QTest::newRow("toString one over the longest")
        << QByteArray("function f() { var e = new Error('x'); e.toString = function () { return " + repeatX(longest + 1)
                      + "; }; throw e; } f();")
        << x(longest) + cutMark + traceOfF;
    QTest::newRow("stack of the longest length")
        << QByteArray("function f() { var e = new Error('x'); e.stack = " + repeatX(longest) + "; throw e; } f();") << x(longest);
    QTest::newRow("stack one over the longest")
        << QByteArray("function f() { var e = new Error('x'); e.stack = " + repeatX(longest + 1) + "; throw e; } f();")
        << x(longest) + cutMark;

    QTest::newRow("pair split by the cut")
        << QByteArray("throw " + repeatX(longest - 1) + " + " + escapedPair + " + 'y';") << x(longest - 1) + cutMark;
    QTest::newRow("pair of UTF-8 split by the cut")
        << QByteArray("throw " + repeatX(longest - 1) + " + " + literalPair + " + 'y';") << x(longest - 1) + cutMark;
    // Here the pair ends exactly at longest and stays; the y after it causes the cut.
    QTest::newRow("pair before the cut")
        << QByteArray("throw " + repeatX(longest - 2) + " + " + escapedPair + " + 'y';") << x(longest - 2) + pair + cutMark;
    // Without the y the text is exactly the longest length and has no mark.
    QTest::newRow("pair ending the longest text")
        << QByteArray("throw " + repeatX(longest - 2) + " + " + escapedPair + ";") << x(longest - 2) + pair;
    QTest::newRow("pair split in an error's message")
        << QByteArray("function f() { throw new Error(" + repeatX(longest - 8) + " + " + escapedPair + " + 'y'); } f();")
        << QStringLiteral("Error: ") + x(longest - 8) + cutMark + traceOfF;

    // The trace names f by a long name: "\n    at ", the name and the rest.
    const QString afterName = traceOfF.mid(traceOfF.indexOf(QLatin1String(" (eval:1)")));
    // 8 for "\n    at " plus the name plus afterName makes exactly the longest length.
    const int nameOfLongest = longest - 8 - afterName.size();
    // Gives f a name of the script's choosing; that name appears in the trace.
    const auto namedF = [](const QByteArray &name) {
        return QByteArray("function f() { throw new Error('x'); } Object.defineProperty(f, 'name', { value: ") + name
            + " }); f();";
    };
    QTest::newRow("trace of the longest length")
        << namedF(repeatX(nameOfLongest)) << QStringLiteral("Error: x\n    at ") + x(nameOfLongest) + afterName;
    QTest::newRow("trace one over the longest")
        << namedF(repeatX(nameOfLongest + 1))
        << QStringLiteral("Error: x\n    at ") + x(nameOfLongest + 1) + afterName.left(afterName.size() - 1) + cutMark;
    QTest::newRow("pair split in the trace")
        << namedF(repeatX(longest - 9) + " + " + escapedPair + " + 'y'")
        << QStringLiteral("Error: x\n    at ") + x(longest - 9) + cutMark;
    QTest::newRow("long trace")
        << namedF(repeatX(1 << 20)) << QStringLiteral("Error: x\n    at ") + x(longest - 8) + cutMark;
}

void tst_ECMAScriptEngine::errorTextCut()
{
    QFETCH(QByteArray, source);
    QFETCH(QString, error);

    TestEngine engine;
    engine.setTimeLimit(60000);
    // 64 MiB, so that the long texts fit within the memory limit.
    engine.setMemoryLimit(64 * 1024 * 1024);
    QVERIFY(!engine.evaluate(source));
    QCOMPARE(engine.lastError(), error);
}

// Each of the two parts of the error text, the error's own text and its
// trace, has a budget of its own of at most errorTextTimeLimit, however long
// the call's time limit is. The script's code below ends by itself after
// 20 s, so that a missing limit shows as a slow test rather than a hang.
void tst_ECMAScriptEngine::errorTextBudgets_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QString>("error");

    // spin runs for 20 s, much longer than any budget here.
    const QByteArray spin = "function spin() { var end = Date.now() + 20000; while (Date.now() < end) {} return 'valmis'; }";
    // Work that the time check interrupts hundreds of times, done in moments.
    const QByteArray slowName = "function slowName() { for (var i = 0; i < 100000; ++i) {} return 'hidas'; }";
    const QString notFormed = QStringLiteral("virheen tekstiä ei voitu muodostaa");
    // The trace as it reads when f's name comes from slowName.
    const QString traceOfSlow = QStringLiteral("\n    at hidas (eval:1)\n    at eval (eval:1) preventsyield");

    QTest::newRow("toString that does not end")
        << QByteArray(spin + "function f() { var e = new Error('x'); e.toString = spin; throw e; } f();")
        << QStringLiteral("Error: ") + notFormed + traceOfF;
    QTest::newRow("stack getter that does not end")
        << QByteArray(spin + "function f() { var e = new TypeError('x'); Object.defineProperty(e, 'stack', { get: spin });"
                             "  throw e; } f();")
        << QStringLiteral("TypeError: ") + notFormed + traceOfF;
    QTest::newRow("thrown object whose toString does not end")
        << QByteArray(spin + "throw { toString: spin };") << notFormed;
    // When the name cannot be formed, the whole trace is dropped and only the text remains.
    QTest::newRow("name in the trace that does not end")
        << QByteArray(spin + "function f() { throw new Error('x'); } Object.defineProperty(f, 'name', { get: spin }); f();")
        << QStringLiteral("Error: x");
    QTest::newRow("neither part ends")
        << QByteArray(spin + "function f() { var e = new Error('x'); e.toString = spin; throw e; }"
                             "Object.defineProperty(f, 'name', { get: spin }); f();")
        << QStringLiteral("Error: ") + notFormed;
    // Reading where the text comes from runs no code of the script but
    // within the budget: a descriptor is an object like any other.
    QTest::newRow("descriptor field whose setter does not end")
        << QByteArray(spin + "Object.defineProperty(Object.prototype, 'get', { set: spin });"
                             "function f() { throw new Error('x'); } f();")
        << QStringLiteral("Error: ") + notFormed + traceOfF;
    // The text spends all of its time; the trace still has its own.
    QTest::newRow("trace after a message that does not end")
        << QByteArray(spin + slowName + "function f() { var e = new Error('x');"
                                        "  Object.defineProperty(e, 'message', { get: spin }); throw e; }"
                                        "Object.defineProperty(f, 'name', { get: slowName }); f();")
        << QStringLiteral("Error: ") + notFormed + traceOfSlow;
    QTest::newRow("trace after a text that does not end")
        << QByteArray(spin + slowName + "function f() { var e = new Error('x'); e.toString = spin; throw e; }"
                                        "Object.defineProperty(f, 'name', { get: slowName }); f();")
        << QStringLiteral("Error: ") + notFormed + traceOfSlow;
}

void tst_ECMAScriptEngine::errorTextBudgets()
{
    QFETCH(QByteArray, source);
    QFETCH(QString, error);

    TestEngine engine;
    // 8 s for the call, so that only the text's own budgets can explain a quick end.
    engine.setTimeLimit(8000);
    engine.setMemoryLimit(64 * 1024 * 1024);
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!engine.evaluate(source));
    const qint64 elapsed = timer.elapsed();
    QCOMPARE(engine.lastError(), error);
    // Each part stops after a second, far from the call's eight (or the
    // script's own twenty), with room for a busy machine.
    QVERIFY2(elapsed < 6000, qPrintable(QString::number(elapsed)));
    // The heap still runs after both budgets were spent.
    QCOMPARE(run(engine, "report('next');"), QStringLiteral("next"));
}

// A finalizer of the script runs within the limits of a call, or not at
// all: never after the call, where nothing would stop it.
void tst_ECMAScriptEngine::finalizersWithinLimits_data()
{
    QTest::addColumn<QByteArray>("source");
    // result is what evaluate() must return for the row.
    QTest::addColumn<bool>("result");

    // The finalizer runs three seconds (where no limit stops it, the test
    // fails rather than hangs).
    QTest::newRow("result dropped after the call")
        << QByteArray("(function () { var o = {}; Duktape.fin(o, function () {"
                      "  var end = Date.now() + 3000; while (Date.now() < end) {} }); return o; })();")
        << true;
    QTest::newRow("thrown value dropped after the call")
        << QByteArray("(function () { var o = { toString: function () { return 'heitetty'; } };"
                      "  Duktape.fin(o, function () { var end = Date.now() + 3000; while (Date.now() < end) {} });"
                      "  throw o; })();")
        << false;
    // The finalizer is pending until the heap goes, through clear() or the destructor.
    QTest::newRow("kept until the heap is destroyed")
        << QByteArray("var kept = {}; Duktape.fin(kept, function () {"
                      "  var end = Date.now() + 3000; while (Date.now() < end) {} });")
        << true;
}

void tst_ECMAScriptEngine::finalizersWithinLimits()
{
    QFETCH(QByteArray, source);
    QFETCH(bool, result);

    QElapsedTimer timer;
    timer.start();
    {
        TestEngine engine;
        engine.setTimeLimit(300);
        QCOMPARE(engine.evaluate(source), result);
        // The thrown value's toString gives the error text.
        if (!result)
            QCOMPARE(engine.lastError(), QStringLiteral("heitetty"));
        // A later call on the same heap also works and may run the finalizer only within its own
        // limits.
        QCOMPARE(run(engine, "report('next');"), QStringLiteral("next"));
        // clear() destroys the heap, which would run any pending finalizer.
        engine.clear();
        // The engine is destroyed at the end of this block, a third chance for a finalizer to run.
        QVERIFY(engine.evaluate(source) == result);
    }
    // Twice the time limit and a margin; each finalizer alone takes 3 s.
    QVERIFY2(timer.elapsed() < 2500, qPrintable(QString::number(timer.elapsed())));
}

// The user's stop ends the call as the time limit would, but its error says
// that the user stopped the script.
void tst_ECMAScriptEngine::stoppedByUser_data()
{
    QTest::addColumn<int>("timeLimit");
    QTest::addColumn<int>("grace");
    QTest::addColumn<QString>("message");

    // A 20 s limit is stopped after 100 ms with 200 ms left, so the user's stop is the reason
    // given.
    QTest::newRow("stopped by the user") << 20000 << 200 << QStringLiteral("Käyttäjä keskeytti skriptin suorituksen.\n");
    // The limit comes long after the moment of the stop, so that the stop
    // is made before it however busy the machine.
    QTest::newRow("limit before the user's stop")
        << 2000 << 10000
        << QStringLiteral("Skriptin suoritus keskeytettiin, koska se kesti yli 2 sekuntia. "
                          "Tarkista, ettei skriptissä ole päättymätöntä silmukkaa.\n");
}

void tst_ECMAScriptEngine::stoppedByUser()
{
    QFETCH(int, timeLimit);
    QFETCH(int, grace);
    QFETCH(QString, message);

    TestEngine engine;
    engine.setTimeLimit(timeLimit);
    QElapsedTimer timer;
    bool stopped = false;
    // Called while the script runs; after 100 ms, and once only, it cuts the remaining time to
    // grace.
    engine.setProgressListener([&]() {
        if (!stopped && timer.elapsed() >= 100) {
            stopped = true;
            engine.shortenTimeBudget(grace);
        }
    });
    timer.start();
    QVERIFY(!engine.evaluate("function f() { for (;;) {} } f();"));
    QVERIFY(stopped);
    // The reason comes first, then the same timeout RangeError that a time limit raises.
    QVERIFY2(engine.lastError().startsWith(message + QStringLiteral("RangeError: execution timeout\n")),
             qPrintable(engine.lastError()));
    // The trace still shows f, where the loop was stopped.
    QVERIFY2(engine.lastError().contains(QLatin1String("\n    at f (eval:1)")), qPrintable(engine.lastError()));

    // The next call has its own time limit again.
    engine.setProgressListener(nullptr);
    engine.setTimeLimit(300);
    // A stop made in an earlier call does not carry over: this call ends by its own 300 ms limit.
    QVERIFY(!engine.evaluate("for (;;) {}"));
    QVERIFY2(engine.lastError().startsWith(QLatin1String("Skriptin suoritus keskeytettiin, koska se kesti yli 300 millisekuntia.")),
             qPrintable(engine.lastError()));
}

// The tests need no GUI, so a core application runs them.
QTEST_GUILESS_MAIN(tst_ECMAScriptEngine)
#include "tst_ecmascriptengine.moc"
