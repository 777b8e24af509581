/*
 * Checks how ScriptHelper picks a print script and loads it into an engine. An invoice layout is
 * picked by the id in the invoice setting, a finvoice by the first stored finvoice script, and the
 * list layouts always come from compiled-in scripts read through a ScriptLoader. RecordingLoader
 * swaps each compiled-in script for one that sets chosen, and each stored script from storedSource
 * sets chosen too, so ProbeEngine::chosen() shows which one ran and loader.resources shows whether
 * a compiled-in one was asked for. Most tests run once per backend through OPEN_COMPANY, with
 * PostgreSQL rows guarded by REQUIRE_POSTGRESQL. A few tests load the real compiled-in scripts
 * through a real loader.
 */
#include "print/scripthelper.h"
#include "core/printscripttype.h"
#include "db/registry.h"
#include "print/printscriptengine.h"
#include "util/scriptloader.h"
#include "tests/db/support/testregistry.h"
#include "tests/support/testenvironment.h"

#include <QFile>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QtTest>

#include <duktape.h>

#include <climits>
#include <map>
#include <memory>

namespace {

// The settings property that invoiceScriptChoice and the failure tests set to a script id.
const char invoiceScriptProperty[] = "printScripts/invoice";

// A drawing engine whose globals a test can read back after a script ran.
class ProbeEngine : public PrintScriptEngine
{
    Q_OBJECT
public:
    using PrintScriptEngine::PrintScriptEngine;

    // The expression's value as a script would write it; "ERROR" when it
    // throws or nothing was evaluated.
    QString valueOf(const char *expression)
    {
        // Before any script has been evaluated there may be no context yet.
        duk_context *ctx = context();
        if (!ctx)
            return QStringLiteral("ERROR");
        // duk_peval_string catches the error and leaves either the result or the error on the
        // stack, so exactly one value is popped in both cases.
        const bool failed = duk_peval_string(ctx, expression) != 0;
        const QString value = failed ? QStringLiteral("ERROR") : QString::fromUtf8(duk_safe_to_string(ctx, -1));
        duk_pop(ctx);
        return value;
    }

    // Which script ran: every script of these tests sets "chosen".
    QString chosen() { return valueOf("typeof chosen === 'undefined' ? 'nothing' : chosen"); }
};

// The database's stored scripts as they are, and in place of each compiled-in
// script one that says which it was, so that the choice shows whether or not
// the real scripts are compiled in.
class RecordingLoader : public ScriptLoader
{
public:
    using ScriptLoader::ScriptLoader;

    QByteArray loadResource(const QString &name) const override
    {
        // Records each name asked for, so a test can tell whether the compiled-in script was
        // requested, and how often.
        resources.append(name);
        return QStringLiteral("var chosen = 'compiled-in %1';").arg(name).toUtf8();
    }

    // Mutable because loadResource is const.
    mutable QStringList resources;
};

QByteArray storedSource(const QString &name)
{
    // For example, "Oma" gives a script that sets chosen to 'stored Oma'.
    return QStringLiteral("var chosen = 'stored %1';").arg(name).toUtf8();
}

QString pdfPath(const QTemporaryDir &folder)
{
    return folder.filePath(QStringLiteral("out.pdf"));
}

} // namespace

class tst_ScriptHelper : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void invoiceScriptChoice_data();
    void invoiceScriptChoice();
    void storedInvoiceScriptFails_data();
    void storedInvoiceScriptFails();
    // Runs once for SQLite and once for PostgreSQL.
    void emptyStoredScriptCannotPrint_data() { backends(); }
    void emptyStoredScriptCannotPrint();
    void finvoiceScriptChoice_data();
    void finvoiceScriptChoice();
    void storedFinvoiceScriptFails_data() { backends(); }
    void storedFinvoiceScriptFails();
    void listScriptsAreAlwaysCompiledIn_data() { backends(); }
    void listScriptsAreAlwaysCompiledIn();
    void engineWithoutLoader_data() { backends(); }
    void engineWithoutLoader();
    void missingResource();
    void compiledInScripts_data();
    void compiledInScripts();
    void defaultInvoiceLayout();
    void compiledInScriptCannotBeRequired_data() { backends(); }
    void compiledInScriptCannotBeRequired();

private:
    // One opened company per backend with the ids of its stored scripts, built by the first
    // invoice-choice row of that backend.
    struct ChoiceCompany
    {
        explicit ChoiceCompany(const QString &backend) : company(backend) {}
        TestRegistry company;
        QHash<QString, int> ids; // by script name
    };

    static void backends();

    // Kept across rows so the companies are created once, and released in cleanupTestCase.
    std::map<QString, std::unique_ptr<ChoiceCompany>> m_choiceCompanies;
};

// Opens a company of its own on the row's backend as "company".
#define OPEN_COMPANY(company)                                                    \
    QFETCH(QString, backend);                                                    \
    if (backend == QLatin1String("postgresql"))                                  \
        REQUIRE_POSTGRESQL();                                                    \
    TestRegistry company(backend);                                               \
    do {                                                                         \
        QString openError;                                                       \
        QVERIFY2(company.open(&openError), qPrintable(openError));               \
    } while (false)

void tst_ScriptHelper::initTestCase()
{
    // Failed script runs are logged as warnings; here they are expected.
    QLoggingCategory::setFilterRules(QStringLiteral("norvela.script.warning=false\nnorvela.database.debug=false"));
}

void tst_ScriptHelper::cleanupTestCase()
{
    m_choiceCompanies.clear();
}

void tst_ScriptHelper::backends()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}

void tst_ScriptHelper::invoiceScriptChoice_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QVariant>("setting"); // invalid: absent; "{Oma}" stands for the id of "Oma"
    QTest::addColumn<QString>("chosen");

    const QString builtIn = QStringLiteral("compiled-in invoice");
    struct Row
    {
        const char *name;
        QVariant setting;
        QString chosen;
    };
    // Every setting that names no usable stored script falls back to the compiled-in invoice.
    // "{Poistettu}" is the id of a script that was removed after it was added.
    const Row rows[] = {
        {"absent", QVariant(), builtIn},
        {"-1", QStringLiteral("-1"), builtIn},
        {"0", QStringLiteral("0"), builtIn},
        {"not a number", QStringLiteral("Oma"), builtIn},
        {"empty", QStringLiteral(""), builtIn},
        {"not an integer", QStringLiteral("1.5"), builtIn},
        {"deleted", QStringLiteral("{Poistettu}"), builtIn},
        // Only one compiled-in layout: entry 1 and beyond are entry 0.
        {"-2", QStringLiteral("-2"), builtIn},
        {"most negative", QString::number(INT_MIN), builtIn},
        {"stored", QStringLiteral("{Oma}"), QStringLiteral("stored Oma")},
        {"other stored", QStringLiteral("{Toinen}"), QStringLiteral("stored Toinen")},
        // Any stored script, whatever its type.
        {"stored finvoice", QStringLiteral("{Verkkolasku}"), QStringLiteral("stored Verkkolasku")},
    };
    // Every row runs on both backends, with the backend name as a prefix.
    for (const char *backend : {"sqlite", "postgresql"}) {
        for (const Row &row : rows)
            QTest::addRow("%s %s", backend, row.name) << QString::fromLatin1(backend) << row.setting << row.chosen;
    }
}

void tst_ScriptHelper::invoiceScriptChoice()
{
    QFETCH(QString, backend);
    QFETCH(QVariant, setting);
    QFETCH(QString, chosen);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();

    // The rows differ only in the setting: they share one company per backend.
    std::unique_ptr<ChoiceCompany> &shared = m_choiceCompanies[backend];
    if (!shared) {
        auto created = std::make_unique<ChoiceCompany>(backend);
        QString openError;
        QVERIFY2(created->company.open(&openError), qPrintable(openError));
        // Three invoice scripts and one finvoice script, with their ids kept by name for the
        // setting text.
        for (const QString &name : {QStringLiteral("Oma"), QStringLiteral("Poistettu"), QStringLiteral("Toinen")})
            created->ids.insert(name, created->company.addPrintScript(PrintScriptType::invoice(), name,
                                                                      storedSource(name)));
        const QString finvoiceName = QStringLiteral("Verkkolasku");
        created->ids.insert(finvoiceName, created->company.addPrintScript(PrintScriptType::finvoice(), finvoiceName,
                                                                          storedSource(finvoiceName)));
        QVERIFY(!created->ids.values().contains(-1));
        // Removed after it was chosen, by another program: still listed here.
        QVERIFY(created->company.removePrintScript(created->ids.value(QStringLiteral("Poistettu")), false));
        shared = std::move(created);
    }
    TestRegistry &company = shared->company;

    QString text = setting.toString();
    // Replaces "{Name}" with that script's id, so with Oma at id 3, "{Oma}" becomes "3"; other
    // settings pass through unchanged.
    for (auto it = shared->ids.constBegin(); it != shared->ids.constEnd(); ++it)
        text.replace(QLatin1Char('{') + it.key() + QLatin1Char('}'), QString::number(it.value()));
    // An invalid QVariant clears the property, which gives the "absent" row.
    QVERIFY(company.setSettingsProperty(QLatin1String(invoiceScriptProperty),
                                        setting.isValid() ? QVariant(text) : QVariant()));

    // A new loader and engine for each row, so the recorded resources and chosen belong to this
    // row only.
    RecordingLoader loader(company.registry());
    ProbeEngine engine;
    engine.setScriptLoader(&loader);
    ScriptHelper helper(company.registry());
    QVERIFY2(helper.loadInvoiceScript(&engine), qPrintable(engine.lastError()));
    QCOMPARE(engine.chosen(), chosen);
    QCOMPARE(engine.lastError(), QString());
    // A compiled-in choice asks the loader exactly once; a stored choice never asks it.
    QCOMPARE(loader.resources.size(), chosen.startsWith(QLatin1String("compiled-in")) ? 1 : 0);
}

void tst_ScriptHelper::storedInvoiceScriptFails_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QString>("error");

    for (const char *backend : {"sqlite", "postgresql"}) {
        const QString name = QString::fromLatin1(backend);
        // A syntax error is matched only by its prefix; runtime errors also carry a stack line
        // starting "    at ".
        QTest::addRow("%s syntax error", backend) << name << QByteArray("function print( {") << "SyntaxError: ";
        QTest::addRow("%s missing require", backend)
            << name << QByteArray("var apu = require('puuttuva');")
            << "TypeError: skriptiä puuttuva ei löytynyt\n    at ";
        QTest::addRow("%s thrown error", backend)
            << name << QByteArray("throw new Error('rikki');") << "Error: rikki\n    at ";
    }
}

// A stored script that fails is never replaced by the compiled-in one: the
// user sees why the chosen layout does not work.
void tst_ScriptHelper::storedInvoiceScriptFails()
{
    // These rows open their own company so that the broken script does not affect the shared
    // companies.
    QFETCH(QByteArray, source);
    QFETCH(QString, error);
    OPEN_COMPANY(company);
    const int id = company.addPrintScript(PrintScriptType::invoice(), QStringLiteral("Rikki"), source);
    QVERIFY(id > 0);
    QVERIFY(company.setSettingsProperty(QLatin1String(invoiceScriptProperty), QString::number(id)));

    RecordingLoader loader(company.registry());
    ProbeEngine engine;
    engine.setScriptLoader(&loader);
    ScriptHelper helper(company.registry());
    QVERIFY(!helper.loadInvoiceScript(&engine));
    QVERIFY2(engine.lastError().startsWith(error), qPrintable(engine.lastError()));
    // No compiled-in script was asked for as a fallback.
    QVERIFY(loader.resources.isEmpty());

    // The same through the id given directly.
    engine.clear();
    // An explicit id skips the setting and fails in the same way.
    QVERIFY(!helper.loadInvoiceScript(&engine, id));
    QVERIFY2(engine.lastError().startsWith(error), qPrintable(engine.lastError()));
    QVERIFY(loader.resources.isEmpty());
}

void tst_ScriptHelper::emptyStoredScriptCannotPrint()
{
    OPEN_COMPANY(company);
    // Empty source loads without error; the failure only shows once print looks for its entry
    // function.
    const int id = company.addPrintScript(PrintScriptType::invoice(), QStringLiteral("Tyhjä"), QByteArray(""));
    QVERIFY(id > 0);
    QVERIFY(company.setSettingsProperty(QLatin1String(invoiceScriptProperty), QString::number(id)));

    RecordingLoader loader(company.registry());
    PrintScriptEngine engine;
    engine.setScriptLoader(&loader);
    ScriptHelper helper(company.registry());
    QVERIFY2(helper.loadInvoiceScript(&engine), qPrintable(engine.lastError()));
    QVERIFY(loader.resources.isEmpty());

    QTemporaryDir folder;
    QPdfWriter writer(pdfPath(folder));
    QVERIFY(!engine.print(&writer));
    QCOMPARE(engine.lastError(), QStringLiteral("function print does not exist"));
}

void tst_ScriptHelper::finvoiceScriptChoice_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QStringList>("scripts"); // "type/name"
    QTest::addColumn<QString>("deleted");     // removed from the database, still listed
    QTest::addColumn<QString>("chosen");

    const QString builtIn = QStringLiteral("compiled-in finvoice");
    for (const char *backend : {"sqlite", "postgresql"}) {
        const QString name = QString::fromLatin1(backend);
        // A stored script of type invoice does not count as a finvoice.
        QTest::addRow("%s none stored", backend) << name << QStringList{QStringLiteral("invoice/Lasku")} << QString()
                                                << builtIn;
        // The registry lists scripts by type, then name.
        QTest::addRow("%s first of two", backend)
            << name << QStringList{QStringLiteral("finvoice/Verkko B"), QStringLiteral("finvoice/Verkko A")}
            << QString() << QStringLiteral("stored Verkko A");
        // The name does not matter; only the type "finvoice" counts.
        QTest::addRow("%s named finvoice but of type invoice", backend)
            << name << QStringList{QStringLiteral("invoice/finvoice")} << QString() << builtIn;
        // The type is matched with case, so "Finvoice" is not found.
        QTest::addRow("%s type differs in case", backend)
            << name << QStringList{QStringLiteral("Finvoice/Verkko")} << QString() << builtIn;
        // The removed script is still listed but is passed over.
        QTest::addRow("%s deleted", backend)
            << name << QStringList{QStringLiteral("finvoice/Verkko")} << QStringLiteral("Verkko") << builtIn;
    }
}

void tst_ScriptHelper::finvoiceScriptChoice()
{
    QFETCH(QStringList, scripts);
    QFETCH(QString, deleted);
    QFETCH(QString, chosen);
    OPEN_COMPANY(company);
    for (const QString &script : scripts) {
        const QString type = script.section(QLatin1Char('/'), 0, 0);
        // Everything after the first slash is the name.
        const QString name = script.section(QLatin1Char('/'), 1);
        const int id = company.addPrintScript(type, name, storedSource(name));
        QVERIFY(id > 0);
        // Removal follows insertion, so the script had an id and is still listed, as in the shared
        // companies.
        if (name == deleted)
            QVERIFY(company.removePrintScript(id, false));
    }

    RecordingLoader loader(company.registry());
    ProbeEngine engine;
    engine.setScriptLoader(&loader);
    ScriptHelper helper(company.registry());
    QVERIFY2(helper.loadFinvoiceScript(&engine), qPrintable(engine.lastError()));
    QCOMPARE(engine.chosen(), chosen);
}

void tst_ScriptHelper::storedFinvoiceScriptFails()
{
    OPEN_COMPANY(company);
    // A syntax error in the only stored finvoice script.
    QVERIFY(company.addPrintScript(PrintScriptType::finvoice(), QStringLiteral("Verkko"), "function write( {") > 0);

    RecordingLoader loader(company.registry());
    ProbeEngine engine;
    engine.setScriptLoader(&loader);
    ScriptHelper helper(company.registry());
    // The load fails without falling back to the compiled-in finvoice, and since the broken script
    // never ran, chosen stays undefined.
    QVERIFY(!helper.loadFinvoiceScript(&engine));
    QVERIFY2(engine.lastError().startsWith(QLatin1String("SyntaxError: ")), qPrintable(engine.lastError()));
    QVERIFY(loader.resources.isEmpty());
    QCOMPARE(engine.chosen(), QStringLiteral("nothing"));
}

void tst_ScriptHelper::listScriptsAreAlwaysCompiledIn()
{
    OPEN_COMPANY(company);
    using Load = bool (ScriptHelper::*)(ECMAScriptEngine *) const;
    const QList<QPair<QString, Load>> lists{
        {QStringLiteral("invoice-list"), &ScriptHelper::loadInvoiceListScript},
        {QStringLiteral("payment-list"), &ScriptHelper::loadPaymentListScript},
        {QStringLiteral("customer-list"), &ScriptHelper::loadCustomerListScript},
        {QStringLiteral("product-list"), &ScriptHelper::loadProductListScript},
    };
    ScriptHelper helper(company.registry());
    for (const auto &list : lists) {
        // A stored script of the same name, of either type, changes nothing.
        QVERIFY(company.addPrintScript(PrintScriptType::invoice(), list.first, storedSource(list.first)) > 0);
        QVERIFY(company.addPrintScript(PrintScriptType::finvoice(), list.first, storedSource(list.first)) > 0);
        RecordingLoader loader(company.registry());
        ProbeEngine engine;
        engine.setScriptLoader(&loader);
        QVERIFY2((helper.*list.second)(&engine), qPrintable(engine.lastError()));
        QCOMPARE(engine.chosen(), QStringLiteral("compiled-in ") + list.first);
        // Exactly one resource, the list's own name, was asked for.
        QCOMPARE(loader.resources, QStringList{list.first});
    }
}

// The engine's loader is the one to use; one on the helper's registry stands
// in when a caller forgot to set it.
void tst_ScriptHelper::engineWithoutLoader()
{
    OPEN_COMPANY(company);
    const int id = company.addPrintScript(PrintScriptType::invoice(), QStringLiteral("Oma"),
                                          storedSource(QStringLiteral("Oma")));
    QVERIFY(id > 0);
    QVERIFY(company.setSettingsProperty(QLatin1String(invoiceScriptProperty), QString::number(id)));
    ProbeEngine engine;
    ScriptHelper helper(company.registry());
    QVERIFY2(helper.loadInvoiceScript(&engine), qPrintable(engine.lastError()));
    QCOMPARE(engine.chosen(), QStringLiteral("stored Oma"));
    // The engine still has no loader afterwards, so the helper did not install one on it.
    QCOMPARE(engine.scriptLoader(), nullptr);
}

// A compiled-in script that cannot be opened evaluates as empty source; the
// print run then reports the missing entry function.
void tst_ScriptHelper::missingResource()
{
    Registry registry;
    ScriptLoader loader(&registry);
    PrintScriptEngine engine;
    engine.setScriptLoader(&loader);
    ScriptHelper helper(&registry);
    // The loader gives a null array for a name that has no resource.
    QVERIFY(loader.loadResource(QStringLiteral("no-such-script")).isNull());
    QVERIFY2(helper.loadFromResource(&engine, QStringLiteral("no-such-script")), qPrintable(engine.lastError()));

    QTemporaryDir folder;
    QPdfWriter writer(pdfPath(folder));
    QVERIFY(!engine.print(&writer));
    QCOMPARE(engine.lastError(), QStringLiteral("function print does not exist"));
}

void tst_ScriptHelper::compiledInScripts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("entryFunction");
    // Layout scripts must define print; the finvoice script defines write.
    QTest::newRow("invoice") << QStringLiteral("invoice") << QStringLiteral("print");
    QTest::newRow("invoice-list") << QStringLiteral("invoice-list") << QStringLiteral("print");
    QTest::newRow("payment-list") << QStringLiteral("payment-list") << QStringLiteral("print");
    QTest::newRow("customer-list") << QStringLiteral("customer-list") << QStringLiteral("print");
    QTest::newRow("product-list") << QStringLiteral("product-list") << QStringLiteral("print");
    QTest::newRow("finvoice") << QStringLiteral("finvoice") << QStringLiteral("write");
}

// The real compiled-in scripts, read as the program reads them.
void tst_ScriptHelper::compiledInScripts()
{
    QFETCH(QString, name);
    QFETCH(QString, entryFunction);
    Registry registry;
    ScriptHelper helper(&registry); // registers the compiled-in scripts
    // The Qt resource path that the loader is expected to read.
    const QString path = QStringLiteral(":/scripts/%1.js").arg(name);

    ScriptLoader loader(&registry);
    const QByteArray source = loader.loadResource(name);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    // The loader turns CRLF into LF and drops lone CRs, so the file bytes are normalized the same
    // way before comparing.
    QCOMPARE(source, bytes.replace("\r\n", "\n").replace('\r', ""));
    // Non-empty, so the comparison above proves the resource was really read.
    QVERIFY(!source.isEmpty());

    ProbeEngine engine;
    engine.setScriptLoader(&loader);
    QVERIFY2(helper.loadFromResource(&engine, name), qPrintable(engine.lastError()));
    // Loading must leave the entry function defined.
    QCOMPARE(engine.valueOf(qPrintable(QStringLiteral("typeof ") + entryFunction)), QStringLiteral("function"));
}

// With no choice stored, the real compiled-in layout, through a real loader.
void tst_ScriptHelper::defaultInvoiceLayout()
{
    Registry registry;
    ScriptLoader loader(&registry);
    ProbeEngine engine;
    engine.setScriptLoader(&loader);
    ScriptHelper helper(&registry);
    // No stored setting exists in a fresh Registry, so the helper loads the compiled-in invoice.
    QVERIFY2(helper.loadInvoiceScript(&engine), qPrintable(engine.lastError()));
    QCOMPARE(engine.valueOf("typeof print"), QStringLiteral("function"));
}

void tst_ScriptHelper::compiledInScriptCannotBeRequired()
{
    OPEN_COMPANY(company);
    const int id = company.addPrintScript(PrintScriptType::invoice(), QStringLiteral("Oma"),
                                          "var lasku = require('invoice');");
    QVERIFY(id > 0);
    ScriptHelper helper(company.registry());
    ScriptLoader loader(company.registry());
    ProbeEngine engine;
    engine.setScriptLoader(&loader);
    // The stored script's require('invoice') fails, so compiled-in scripts cannot be reached
    // through require.
    QVERIFY(!helper.loadInvoiceScript(&engine, id));
    QVERIFY2(engine.lastError().startsWith(QStringLiteral("TypeError: skriptiä invoice ei löytynyt\n    at ")),
             qPrintable(engine.lastError()));
    // Even though the same loader loads it directly.
    QVERIFY(!loader.loadResource(QStringLiteral("invoice")).isEmpty());
}

// QTEST_MAIN rather than the GUI-less variant, since the tests paint through QPdfWriter.
QTEST_MAIN(tst_ScriptHelper)
#include "tst_scripthelper.moc"
