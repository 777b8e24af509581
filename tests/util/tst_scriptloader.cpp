/*
 * Tests ScriptLoader against a registry opened on the sqlite and postgresql backends. The tests
 * cover fetching a print script by id, loading source by id and by name, behaviour with no
 * database, resource lookup of an unknown name, and require() of stored scripts inside an engine.
 * Each data-driven test opens a fresh TestRegistry through OPEN_COMPANY, stores scripts with
 * addPrintScript and builds a ScriptLoader over that registry. ProbeEngine reads globals back
 * after evaluate, so a test can see side effects such as how often a module body ran.
 */
#include "util/scriptloader.h"
#include "core/printscript.h"
#include "core/printscripttype.h"
#include "db/registry.h"
#include "util/ecmascriptengine.h"
#include "tests/db/support/testregistry.h"
#include "tests/support/testenvironment.h"

#include <QtTest>

#include <duktape.h>

namespace {

// An engine whose globals a test can read back after a script ran.
class ProbeEngine : public ECMAScriptEngine
{
    Q_OBJECT
public:
    using ECMAScriptEngine::ECMAScriptEngine;

    // The expression's value as a script would write it; "ERROR" when it
    // throws or no script was evaluated.
    QString valueOf(const char *expression)
    {
        duk_context *ctx = context();
        if (!ctx)
            return QStringLiteral("ERROR");
        // duk_peval_string leaves either the result or the error on top of the stack, so the
        // single pop below removes it in both cases and keeps the stack balanced across calls.
        const bool failed = duk_peval_string(ctx, expression) != 0;
        // duk_safe_to_string coerces without throwing, so the number 42 comes back as "42" and
        // true as "true", matching the expected strings in the tests.
        const QString value = failed ? QStringLiteral("ERROR") : QString::fromUtf8(duk_safe_to_string(ctx, -1));
        duk_pop(ctx);
        return value;
    }
};

} // namespace

class tst_ScriptLoader : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void backends_data();
    void fetchPrintScript_data() { backends_data(); }
    void fetchPrintScript();
    void loadScriptById_data() { backends_data(); }
    void loadScriptById();
    void loadScriptByName_data() { backends_data(); }
    void loadScriptByName();
    void withoutDatabase();
    void loadResourceOfUnknownName();
    void requireStoredScript_data() { backends_data(); }
    void requireStoredScript();
};

// Runs once before every other test, so these filter rules hold for the whole run.
void tst_ScriptLoader::initTestCase()
{
    // Failed script runs are logged as warnings; here they are expected.
    QLoggingCategory::setFilterRules(QStringLiteral("norvela.script.warning=false\nnorvela.database.debug=false"));
}

void tst_ScriptLoader::backends_data()
{
    // Each test with a matching _data function runs once per row, fetching this column in
    // OPEN_COMPANY.
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}

// Must open a test whose data function adds the backend column. QFETCH and QVERIFY2 return from
// the enclosing test on failure. The registry is declared in the test's own scope, so it outlives
// the macro. The do/while lets the caller's semicolon end the expansion.
#define OPEN_COMPANY(company)                                                    \
    QFETCH(QString, backend);                                                    \
    if (backend == QLatin1String("postgresql"))                                  \
        REQUIRE_POSTGRESQL();                                                    \
    TestRegistry company(backend);                                               \
    do {                                                                         \
        QString openError;                                                       \
        QVERIFY2(company.open(&openError), qPrintable(openError));               \
    } while (false)

void tst_ScriptLoader::fetchPrintScript()
{
    OPEN_COMPANY(company);
    const int id = company.addPrintScript(PrintScriptType::invoice(), QStringLiteral("Oma lasku"),
                                          "function print() { return 'ä'; }");
    QVERIFY(id > 0);
    ScriptLoader loader(company.registry());

    PrintScript script;
    QVERIFY(loader.fetchPrintScript(id, &script));
    QCOMPARE(script.id, id);
    QCOMPARE(script.type, QStringLiteral("invoice"));
    QCOMPARE(script.name, QStringLiteral("Oma lasku"));
    QCOMPARE(script.sourceCode, QStringLiteral("function print() { return 'ä'; }"));

    // The ids of the compiled-in scripts, a row never stored (ids start at
    // 1) and one removed since.
    PrintScript missing;
    for (int missingId : {-1, -2, 0, id + 1}) {
        QVERIFY2(!loader.fetchPrintScript(missingId, &missing), qPrintable(QString::number(missingId)));
        // After each miss the reused out-parameter carries id -1, so a caller can also tell a miss
        // from the struct.
        QCOMPARE(missing.id, -1);
    }
    QVERIFY(company.removePrintScript(id, false));
    QVERIFY(!loader.fetchPrintScript(id, &missing));
}

void tst_ScriptLoader::loadScriptById()
{
    OPEN_COMPANY(company);
    const int id = company.addPrintScript(PrintScriptType::invoice(), QStringLiteral("Lasku"), "var x = 'ä€';");
    const int emptyId = company.addPrintScript(PrintScriptType::invoice(), QStringLiteral("Tyhjä"), "");
    QVERIFY(id > 0 && emptyId > 0);
    ScriptLoader loader(company.registry());

    // The loader returns the stored source as UTF-8 bytes: two for ä and three for €.
    QCOMPARE(loader.loadScriptById(id), QByteArray("var x = '\xc3\xa4\xe2\x82\xac';"));
    // An empty script is still a script: callers must not fall back on it.
    const QByteArray empty = loader.loadScriptById(emptyId);
    QVERIFY(!empty.isNull());
    QVERIFY(empty.isEmpty());
    // Both ids are positive, so their sum names no stored row. With ids 1 and 2 it looks up 3.
    QVERIFY(loader.loadScriptById(id + emptyId).isNull());
    QVERIFY(loader.loadScriptById(-1).isNull());

    // Every load reads the database again: an edit shows at once, while the
    // registry's cached summary stays as it was.
    QVERIFY(company.updatePrintScript(id, "var x = 2;"));
    QCOMPARE(loader.loadScriptById(id), QByteArray("var x = 2;"));
}

void tst_ScriptLoader::loadScriptByName()
{
    OPEN_COMPANY(company);
    const int invoiceId = company.addPrintScript(PrintScriptType::invoice(), QStringLiteral("Apu"), "var apu = 1;");
    const int finvoiceId =
        company.addPrintScript(PrintScriptType::finvoice(), QStringLiteral("Verkkolasku"), "var verkko = 1;");
    QVERIFY(invoiceId > 0 && finvoiceId > 0);
    ScriptLoader loader(company.registry());

    QCOMPARE(loader.loadScriptByName(QStringLiteral("Apu")), QByteArray("var apu = 1;"));
    // Any type.
    QCOMPARE(loader.loadScriptByName(QStringLiteral("Verkkolasku")), QByteArray("var verkko = 1;"));
    // Name lookup is exact: a different case or a trailing space misses, and a null name gives a
    // null result.
    QVERIFY(loader.loadScriptByName(QStringLiteral("apu")).isNull());
    QVERIFY(loader.loadScriptByName(QStringLiteral("Apu ")).isNull());
    QVERIFY(loader.loadScriptByName(QString()).isNull());
    // Names of the compiled-in scripts are no stored scripts.
    QVERIFY(loader.loadScriptByName(QStringLiteral("invoice")).isNull());

    // Deleted by another program while the summaries still list it.
    QVERIFY(company.removePrintScript(invoiceId, false));
    // The registry's summary still indexes the name, so a null result below shows the loader asks
    // the database rather than trusting the summary.
    QVERIFY(company.registry()->printScriptIndexByName(QStringLiteral("Apu")) >= 0);
    QVERIFY(loader.loadScriptByName(QStringLiteral("Apu")).isNull());
}

void tst_ScriptLoader::withoutDatabase()
{
    // This registry never opens a database but holds a summary for id 1 named Apu.
    Registry registry;
    QList<PrintScript *> summaries{new PrintScript};
    summaries.first()->id = 1;
    summaries.first()->name = QStringLiteral("Apu");
    registry.copyPrintScripts(&summaries);

    PrintScript script;
    // Both a loader without a registry and one over the unopened registry must miss, so a summary
    // alone never yields a script.
    for (const ScriptLoader &loader : {ScriptLoader(), ScriptLoader(&registry)}) {
        QVERIFY(!loader.fetchPrintScript(1, &script));
        QVERIFY(loader.loadScriptById(1).isNull());
        QVERIFY(loader.loadScriptByName(QStringLiteral("Apu")).isNull());
    }
}

void tst_ScriptLoader::loadResourceOfUnknownName()
{
    ScriptLoader loader;
    // Unknown and empty names both give a null array, not an empty one.
    QVERIFY(loader.loadResource(QStringLiteral("no-such-script")).isNull());
    QVERIFY(loader.loadResource(QString()).isNull());
}

void tst_ScriptLoader::requireStoredScript()
{
    OPEN_COMPANY(company);
    // The lib module counts its own runs in a global, so the test can see how many times its body
    // executed.
    QVERIFY(company.addPrintScript(PrintScriptType::invoice(), QStringLiteral("lib"),
                                   "runs = (typeof runs === 'number' ? runs : 0) + 1;"
                                   "exports.twice = function (x) { return 2 * x; };")
            > 0);
    QVERIFY(company.addPrintScript(PrintScriptType::finvoice(), QStringLiteral("invoice"),
                                   "exports.name = 'stored invoice';")
            > 0);
    ScriptLoader loader(company.registry());
    ProbeEngine engine;
    engine.setScriptLoader(&loader);

    QVERIFY2(engine.evaluate("var a = require('lib'); var b = require('lib');"), qPrintable(engine.lastError()));
    // A runs value of 1 after two requires shows the second one was served from the cache and
    // returned the same exports object.
    QCOMPARE(engine.valueOf("runs"), QStringLiteral("1"));
    QCOMPARE(engine.valueOf("a === b && a.twice(21)"), QStringLiteral("42"));
    QVERIFY2(engine.evaluate("var c = require('lib');"), qPrintable(engine.lastError()));
    // A later, separate evaluate still finds the cached module, so the cache outlives a single
    // evaluate.
    QCOMPARE(engine.valueOf("runs"), QStringLiteral("1"));

    // A stored script of any type may take a compiled-in script's name.
    QVERIFY2(engine.evaluate("var stored = require('invoice').name;"), qPrintable(engine.lastError()));
    QCOMPARE(engine.valueOf("stored"), QStringLiteral("stored invoice"));

    // Lookup is case-sensitive, so 'Lib' misses and the error is a TypeError followed by a stack
    // trace.
    QVERIFY(!engine.evaluate("require('Lib');"));
    QVERIFY2(engine.lastError().startsWith(QStringLiteral("TypeError: skriptiä Lib ei löytynyt\n    at ")),
             qPrintable(engine.lastError()));
}

// The moc include is needed because both classes in this file declare Q_OBJECT.
QTEST_GUILESS_MAIN(tst_ScriptLoader)
#include "tst_scriptloader.moc"
