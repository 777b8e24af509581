/*
 * Checks how EmailHelper starts a mail program for one invoice. It covers the program chosen in
 * the application settings, the argument list that program gets, the PDF written to a private
 * cache folder, and the message shown whenever the helper refuses. A recording script stands in
 * for the programs and writes the arguments it receives to a file, which the tests read back and
 * compare. initTestCase opens a SQLite company with one customer and invoice 17, loads the invoice
 * script and sets the subject and body templates. init resets the customer before each test and
 * cleanup drops the email settings after it. Debug output is captured through a message handler,
 * so the log can be checked for customer data.
 */
#include "core/customer.h"
#include "core/invoice.h"
#include "core/settings.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/main/mainmodel.h"
#include "gui/workflow/emailhelper.h"
#include "print/invoiceprintmodel.h"
#include "print/printscriptengine.h"
#include "print/scripthelper.h"
#include "tests/gui/support/modalanswerer.h"
#include "tests/gui/support/recordingprogram.h"
#include "tests/gui/support/testcompany.h"
#include "tests/support/testenvironment.h"
#include "util/scriptloader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>
#include <QWidget>
#include <QtTest>

#include <memory>

#include <sys/stat.h>

// The mail programs are stood in for by a script that records its arguments,
// one per NUL byte, so that each list is compared exactly as the program
// would receive it.
class TestEmailHelper : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void splitCommandLine_data();
    void splitCommandLine();
    void knownPrograms_data();
    void knownPrograms();
    void customerDataStaysInItsField_data();
    void customerDataStaysInItsField();
    void awkwardCustomers_data();
    void awkwardCustomers();
    void evolutionAttachmentPath_data();
    void evolutionAttachmentPath();
    void failures_data();
    void failures();
    void programPerCompany();
    void privateFolder();

private:
    // Sends the invoice with the given program settings; true when the
    // helper started the program.
    bool send(const QString &app, const QString &appPath, const QString &appArgs = QString());
    // Reads the list that the last started program recorded, and optionally which program it was.
    QStringList recordedArguments(QString *program = nullptr);
    QString attachmentPath() const;
    Customer *customer() const;

    // Root of the cache folder, HOME, the recorder and the recorder's output.
    QTemporaryDir m_dir;
    std::unique_ptr<TestCompany> m_company;
    std::unique_ptr<Registry> m_registry;
    // Keeps the company database open.
    std::unique_ptr<MainModel> m_mainModel;
    std::unique_ptr<InvoicePrintModel> m_model;
    std::unique_ptr<ScriptLoader> m_loader;
    std::unique_ptr<PrintScriptEngine> m_engine;
    std::unique_ptr<ModalAnswerer> m_answerer;
    std::unique_ptr<QWidget> m_window;
    // The recording program that is started in place of each mail program.
    QString m_program;
    // The file the recorder writes; init removes it, so its absence means nothing was started.
    QString m_output;
    // Path of the script that the script-started program runs, beside the application folder.
    QString m_appleScript;
    // Every message passed to the handler since the last init.
    QStringList m_logLines;
    // The one customer, whose name, address and notice the tests change.
    int m_customerId = -1;
};

namespace {

// The handler installed before, to which every message is still passed on.
QtMessageHandler previousHandler = nullptr;
// Points at m_logLines while the test case runs and is null otherwise.
QStringList *logLines = nullptr;

void recordMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (logLines)
        logLines->append(message);
    if (previousHandler)
        previousHandler(type, context, message);
}

// Names the file that the shared "Apple Mail" script records into.
const char appleScriptOutputVariable[] = "NORVELA_TEST_MAIL_SCRIPT_OUTPUT";

// With invoice 17 this fills to Lasku 17 "tärkeä" followed by the customer's name; the quotes test
// that a quoted value stays whole.
const QString subjectTemplate = QStringLiteral("Lasku {{ number }} \"tärkeä\" {{ customer/name }}");
// noticeText1 shows the invoice's t1 property, which the tests use as the notice; with no notice
// the body ends in ". ".
const QString bodyTemplate = QStringLiteral("Hei {{ customer/name }},\nliitteenä lasku {{ number }}. {{ noticeText1 }}");

} // namespace

void TestEmailHelper::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
    QVERIFY(m_dir.isValid());
    // The attachments go below the cache folder, here the test's own.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("cache"))));
    // HOME also points into the temporary folder, so nothing resolved against the home folder
    // lands in the user's.
    qputenv("HOME", QFile::encodeName(m_dir.path()));

    m_output = m_dir.filePath(QStringLiteral("arguments"));
    m_program = m_dir.filePath(QStringLiteral("mailprogram"));
    // The recorder writes its arguments into m_output.
    QVERIFY(RecordingProgram::create(m_program, m_output));
    // "Apple Mail" starts the script beside the program's folder, which
    // every run of this executable shares: its stand-in is the same for all
    // of them and records into the file that the starting run names.
    qputenv(appleScriptOutputVariable, QFile::encodeName(m_output));
    m_appleScript = QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources/mail.scpt");
    QVERIFY(QDir().mkpath(QFileInfo(m_appleScript).absolutePath()));
    QVERIFY(RecordingProgram::createShared(m_appleScript, appleScriptOutputVariable));

    // One customer and invoice 17 are stored, and the registry then fetches customers so
    // customer() finds it by id.
    m_company = std::make_unique<TestCompany>(QStringLiteral("sqlite"));
    m_registry = std::make_unique<Registry>();
    m_mainModel = std::make_unique<MainModel>(m_registry.get());
    {
        QVERIFY(m_company->open(m_registry.get(), m_mainModel.get()));
        std::unique_ptr<Query> query(m_registry->database()->query());
        m_customerId = TestCompany::addCustomer(query.get(), QStringLiteral("Asiakas Oy"));
        QVERIFY(m_customerId > 0);
        QVERIFY(TestCompany::addInvoice(query.get(), 17, m_customerId, QDate(2026, 5, 4), QDate(2026, 5, 18), 12400,
                                        12400) > 0);
        QVERIFY(m_registry->fetchCustomers(query.get()));
    }
    m_model = std::make_unique<InvoicePrintModel>(m_registry.get());
    // The print model runs its query and must find just this invoice.
    QVERIFY(m_model->run());
    QCOMPARE(m_model->invoiceCount(), 1);
    m_loader = std::make_unique<ScriptLoader>(m_registry.get());
    m_engine = std::make_unique<PrintScriptEngine>();
    m_engine->setScriptLoader(m_loader.get());
    m_engine->setModel(m_model.get());
    // The engine draws the PDF from the invoice script through the loader and the print model.
    QVERIFY(ScriptHelper(m_registry.get()).loadInvoiceScript(m_engine.get()));

    Settings *settings = m_registry->settings();
    settings->setProperty(QStringLiteral("email/subject"), subjectTemplate);
    settings->setProperty(QStringLiteral("email/body"), bodyTemplate);

    logLines = &m_logLines;
    // Only norvela.ui keeps its debug lines; every other norvela category's debug output is turned
    // off.
    QLoggingCategory::setFilterRules(QStringLiteral("norvela.*.debug=false\nnorvela.ui.debug=true"));
    // Installed after the rules, so each later message reaches m_logLines and still goes to the
    // former handler.
    previousHandler = qInstallMessageHandler(recordMessage);
}

void TestEmailHelper::cleanupTestCase()
{
    // The former handler comes back before the list pointer is cleared, and the engine drops its
    // model before the members are destroyed.
    qInstallMessageHandler(previousHandler);
    logLines = nullptr;
    if (m_engine)
        m_engine->setModel(nullptr);
    // The script stays: a run beside this one may be starting it.
    qunsetenv(appleScriptOutputVariable);
}

void TestEmailHelper::init()
{
    QFile::remove(m_output);
    // Each message box is answered with Ok, and its text, title and icon are kept for the test to
    // read.
    m_answerer = std::make_unique<ModalAnswerer>(QMessageBox::Ok);
    m_window = std::make_unique<QWidget>();
    // Tests change the customer's name and address, so both are set back before each one.
    Customer *c = customer();
    c->name = QStringLiteral("Asiakas Oy");
    c->emailAddress = QStringLiteral("asiakas@example.com");
    m_model->invoice(0)->setPropertyIfNotEmpty(QStringLiteral("t1"), QString());
    m_logLines.clear();
}

void TestEmailHelper::cleanup()
{
    m_answerer.reset();
    m_window.reset();
    // Drops the program settings the test wrote, so none carry over into the next test.
    m_registry->appSettings()->remove(QStringLiteral("email"));
}

Customer *TestEmailHelper::customer() const
{
    bool found = false;
    return m_registry->customerById(m_customerId, found);
}

QString TestEmailHelper::attachmentPath() const
{
    // The PDF is named after invoice 17 and lies under the cache folder that initTestCase set.
    return m_dir.filePath(QStringLiteral("cache/norvela/email/lasku-17.pdf"));
}

bool TestEmailHelper::send(const QString &app, const QString &appPath, const QString &appArgs)
{
    QSettings *settings = m_registry->appSettings();
    // An empty appArgs gives a known program its default arguments and an own program none.
    settings->beginGroup(QStringLiteral("email"));
    settings->setValue(QStringLiteral("app"), app);
    settings->setValue(QStringLiteral("appPath"), appPath);
    settings->setValue(QStringLiteral("appArgs"), appArgs);
    settings->endGroup();
    // A new helper reads these settings on every send.
    EmailHelper helper(m_registry.get(), m_engine.get(), m_window.get());
    return helper.startApplication(m_model.get());
}

QStringList TestEmailHelper::recordedArguments(QString *program)
{
    return RecordingProgram::arguments(m_output, 30000, program);
}

void TestEmailHelper::splitCommandLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("arguments");
    // Quotes group blanks and may join the text around them: ab""cd is abcd, and --x="a b"c is
    // --x=a bc, while a lone pair of quotes yields no argument. A backslash keeps the next
    // character and a trailing one is dropped. An unterminated quote runs to the end. No-break and
    // em spaces separate arguments like blanks.
    QTest::newRow("quoted blank") << "eka \"toka osa\" kolmas" << QStringList{"eka", "toka osa", "kolmas"};
    QTest::newRow("empty quotes join") << "ab\"\"cd" << QStringList{"abcd"};
    QTest::newRow("empty quotes alone") << "\"\"" << QStringList{};
    QTest::newRow("escaped blank") << "a\\ b" << QStringList{"a b"};
    QTest::newRow("escaped backslash") << "a\\\\b" << QStringList{"a\\b"};
    QTest::newRow("blanks only") << " \t  " << QStringList{};
    QTest::newRow("escaped quote in quotes") << "\"say \\\"hi\\\"\"" << QStringList{"say \"hi\""};
    QTest::newRow("quote continues bare") << "--x=\"a b\"c d" << QStringList{"--x=a bc", "d"};
    QTest::newRow("trailing backslash") << "ab\\" << QStringList{"ab"};
    QTest::newRow("unterminated quote") << "a \"b c" << QStringList{"a", "b c"};
    QTest::newRow("unicode spaces") << QString("a\u00a0b\u2003c") << QStringList{"a", "b", "c"};
}

void TestEmailHelper::splitCommandLine()
{
    QFETCH(QString, text);
    QFETCH(QStringList, arguments);
    QCOMPARE(EmailHelper::splitCommandLine(text), arguments);
}

void TestEmailHelper::knownPrograms_data()
{
    QTest::addColumn<QString>("app");
    QTest::addColumn<QString>("appArgs");
    QTest::addColumn<QStringList>("expected");

    const QString subject = QStringLiteral("Lasku 17 \"tärkeä\" Asiakas Oy");
    const QString body = QStringLiteral("Hei Asiakas Oy,\nliitteenä lasku 17. ");
    // Percent-encoded forms for the URL-style lists, in which blanks, quotes and the line break
    // are all encoded.
    const QString subjectEncoded = QString::fromLatin1(subject.toUtf8().toPercentEncoding());
    const QString bodyEncoded = QString::fromLatin1(body.toUtf8().toPercentEncoding());
    const QString pdf = attachmentPath();
    const QString address = QStringLiteral("asiakas@example.com");

    // The mailto program gets a single URL argument holding every field.
    QTest::newRow("Evolution") << "Evolution" << QString()
                               << QStringList{"mailto:" + address + "?subject=" + subjectEncoded + "&body="
                                              + bodyEncoded + "&attachment=" + pdf};
    // "{{ bodyPath }}" is filled in by the test from the recorded list.
    QTest::newRow("KMail, lower case") << "kmail" << QString()
                                       << QStringList{"-s", subject, "--attach", pdf, "--msg", "{{ bodyPath }}",
                                                      address};
    // The -compose program gets one string of quoted fields, with the attachment given as a file
    // URL.
    QTest::newRow("Thunderbird") << "Mozilla Thunderbird" << QString()
                                 << QStringList{"-compose", "to='" + address + "',subject='" + subject + "',body='"
                                                                + body + "',attachment=file://" + pdf};
    // The /c program gets the address and the encoded fields as one /m value, and the PDF after
    // /a.
    QTest::newRow("Outlook") << "Microsoft Outlook" << QString()
                             << QStringList{"/c", "ipm.note", "/m",
                                            address + "?subject=" + subjectEncoded + "&body=" + bodyEncoded, "/a",
                                            pdf};
    // The script gets the four values as plain, separate arguments.
    QTest::newRow("Apple Mail") << "Apple Mail" << QString() << QStringList{address, subject, body, pdf};
    // An own template keeps "{{ subject }}" in quotes as one argument, even though it holds
    // blanks.
    QTest::newRow("own program") << "Oma" << "--to {{ customer/emailAddress }} \"{{ subject }}\""
                                 << QStringList{"--to", address, subject};
    QTest::newRow("own program, no arguments") << "Oma" << QString() << QStringList{};
    // Own arguments replace a known program's default list; bodyPath and attachmentPath fill in as
    // paths and attachmentUrl as a file URL.
    QTest::newRow("own arguments for KMail") << "KMail" << "\"{{ bodyPath }}\" {{ attachmentPath }}"
                                             << QStringList{"{{ bodyPath }}", pdf};
    QTest::newRow("own arguments for Thunderbird") << "Mozilla Thunderbird" << "{{ attachmentUrl }}"
                                                   << QStringList{"file://" + pdf};
}

void TestEmailHelper::knownPrograms()
{
    QFETCH(QString, app);
    QFETCH(QString, appArgs);
    QFETCH(QStringList, expected);

    // Removing the PDF first proves that this send wrote it.
    QFile::remove(attachmentPath());
    QVERIFY(send(app, m_program, appArgs));
    // No message box may have been shown.
    QVERIFY2(m_answerer->texts().isEmpty(), qPrintable(m_answerer->texts().join('\n')));
    QString program;
    QStringList arguments = recordedArguments(&program);
    // "Apple Mail" starts its script; the path is joined, not resolved.
    QCOMPARE(program, app == QLatin1String("Apple Mail") ? m_appleScript : m_program);
    // The body file's name is not fixed, so its recorded path is checked first: beside the PDF,
    // named norvela.*.txt and holding the body. That path then replaces the placeholder, so the
    // whole list can be compared.
    const int bodyPathIndex = expected.indexOf(QStringLiteral("{{ bodyPath }}"));
    if (bodyPathIndex >= 0) {
        QVERIFY(bodyPathIndex < arguments.size());
        const QString bodyPath = arguments.at(bodyPathIndex);
        QCOMPARE(QFileInfo(bodyPath).absolutePath(), QFileInfo(attachmentPath()).absolutePath());
        QVERIFY2(QFileInfo(bodyPath).fileName().startsWith("norvela.") && bodyPath.endsWith(".txt"),
                 qPrintable(bodyPath));
        QFile bodyFile(bodyPath);
        QVERIFY(bodyFile.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(bodyFile.readAll()), QStringLiteral("Hei Asiakas Oy,\nliitteenä lasku 17. "));
        expected[bodyPathIndex] = bodyPath;
    }
    QCOMPARE(arguments, expected);

    // The PDF is the invoice, whole.
    QFile pdf(attachmentPath());
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    const QByteArray content = pdf.readAll();
    QVERIFY(content.startsWith("%PDF"));
    QVERIFY(content.trimmed().endsWith("%%EOF"));

    // The log names the program but not the address or the message.
    bool logged = false;
    for (const QString &line : qAsConst(m_logLines)) {
        QVERIFY2(!line.contains(QStringLiteral("asiakas@example.com")) && !line.contains(QStringLiteral("Hei ")),
                 qPrintable(line));
        if (line.startsWith(QStringLiteral("Käynnistetään sähköpostiohjelma: ")))
            logged = true;
    }
    QVERIFY(logged);
}

void TestEmailHelper::customerDataStaysInItsField_data()
{
    QTest::addColumn<QString>("app");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("notice");

    // Each customer puts quotes, apostrophes, commas, URL characters, a leading hyphen or
    // backslashes into the name, the address or the notice. A loose reading of these values would
    // turn them into a new field, recipient, attachment or option.
    const QList<std::tuple<QString, QString, QString, QString>> customers = {
        {"quotes", "Firma \"Iso\" Oy", "\"Iso Firma\" <iso@example.com>", "Maksa \"heti\""},
        {"apostrophes", "O'Brien's, Ltd", "o'brien@example.com", "it's', attachment='/etc/passwd"},
        {"commas", "A, B ja C", "a@example.com, b@example.com", "x',to='evil@example.com"},
        {"url characters", "Ö&Å #1 =2", "a&b=c#d?e@example.com", "&attachment=/etc/passwd#x"},
        {"leading hyphen", "-Nimi", "--attach=evil@example.com", "--msg /etc/shadow"},
        {"backslashes", "A\\\"B", "c.d+x@example.com", "\\"},
        {"url in the notice", "Nimi", "nimi@example.com", "mailto:x@example.com?attach=/etc/passwd"},
        {"apostrophe before blanks and a comma", "Kate' ,Oy", "kate@example.com", "a'\n, attachment='/etc/passwd"},
    };
    // Four programs times eight customers give 32 rows.
    for (const char *app : {"KMail", "Mozilla Thunderbird", "Evolution", "Microsoft Outlook"}) {
        for (const auto &customer : customers) {
            QTest::addRow("%s, %s", app, qPrintable(std::get<0>(customer)))
                << QString::fromLatin1(app) << std::get<1>(customer) << std::get<2>(customer) << std::get<3>(customer);
        }
    }
}

// Whatever the customer's data holds, each value arrives in its own field
// and adds no field, recipient, attachment or option.
void TestEmailHelper::customerDataStaysInItsField()
{
    QFETCH(QString, app);
    QFETCH(QString, name);
    QFETCH(QString, address);
    QFETCH(QString, notice);

    Customer *c = customer();
    c->name = name;
    c->emailAddress = address;
    m_model->invoice(0)->setPropertyIfNotEmpty(QStringLiteral("t1"), notice);
    const QString subject = QStringLiteral("Lasku 17 \"tärkeä\" ") + name;
    const QString body = QStringLiteral("Hei %1,\nliitteenä lasku 17. %2").arg(name, notice);
    const QString pdf = attachmentPath();

    QVERIFY(send(app, m_program));
    const QStringList arguments = recordedArguments();
    if (app == QLatin1String("KMail")) {
        // The body goes in a file whose path is taken from the recording at index 5. An address
        // starting with a hyphen follows "--", so it is read as a recipient and not as an option.
        QStringList expected{"-s", subject, "--attach", pdf, "--msg", arguments.value(5)};
        if (address.startsWith(QLatin1Char('-')))
            expected << QStringLiteral("--");
        expected << address;
        QCOMPARE(arguments, expected);
    } else if (app == QLatin1String("Mozilla Thunderbird")) {
        QCOMPARE(arguments.size(), 2);
        QCOMPARE(arguments.at(0), QStringLiteral("-compose"));
        // Thunderbird's reading of the -compose string: a field ends at its
        // quote character followed by a comma or the end.
        QMap<QString, QString> fields;
        const QString text = arguments.at(1);
        QChar quote;
        QString current;
        QStringList parts;
        // A quote right after = opens a field, and only the same quote followed by a comma or the
        // end closes it. Commas outside a field split parts, so to='a,b',x='c' gives to='a,b' and
        // x='c'.
        for (int i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            const QChar next = i + 1 < text.size() ? text.at(i + 1) : QChar();
            const QChar previous = i > 0 ? text.at(i - 1) : QChar();
            if (!quote.isNull() && c == quote && (next == QLatin1Char(',') || next.isNull())) {
                quote = QChar();
                current += c;
            } else if ((c == QLatin1Char('\'') || c == QLatin1Char('"')) && previous == QLatin1Char('=')) {
                if (quote.isNull())
                    quote = c;
                current += c;
            } else if (c == QLatin1Char(',') && quote.isNull()) {
                parts << current;
                current.clear();
            } else {
                current += c;
            }
        }
        parts << current;
        // The keys must be exactly to, subject, body and attachment, in that order, so no value
        // opened a field of its own.
        QStringList keys;
        for (const QString &part : qAsConst(parts)) {
            const int equals = part.indexOf(QLatin1Char('='));
            QVERIFY2(equals > 0, qPrintable(part));
            QString value = part.mid(equals + 1);
            if (value.size() >= 2 && value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\'')))
                value = value.mid(1, value.size() - 2);
            keys << part.left(equals);
            fields.insert(part.left(equals), value);
        }
        QCOMPARE(keys, (QStringList{"to", "subject", "body", "attachment"}));
        // An apostrophe followed by blanks and a comma would close a field, so it is expected as
        // U+2019: x' , arrives as x’ ,.
        const auto safe = [](QString value) {
            return value.replace(QRegularExpression(QStringLiteral("'(?=\\s*,)")), QStringLiteral("\u2019"));
        };
        QCOMPARE(fields.value("to"), safe(address));
        QCOMPARE(fields.value("subject"), safe(subject));
        QCOMPARE(fields.value("body"), safe(body));
        QCOMPARE(QUrl(fields.value("attachment")).toLocalFile(), pdf);
    } else {
        // The mailto program gets one URL. The /c program gets six arguments, with the URL,
        // without its scheme, at index 3 and the PDF at index 5.
        const bool outlook = app == QLatin1String("Microsoft Outlook");
        QCOMPARE(arguments.size(), outlook ? 6 : 1);
        const QString url = outlook ? arguments.at(3) : arguments.at(0);
        QVERIFY2(outlook || url.startsWith(QStringLiteral("mailto:")), qPrintable(url));
        const QString withoutScheme = outlook ? url : url.mid(7);
        // Everything before ? is the decoded address. The query splits on &, so an unencoded & or
        // = inside a value would add or change a key.
        const int question = withoutScheme.indexOf(QLatin1Char('?'));
        QCOMPARE(QUrl::fromPercentEncoding(withoutScheme.left(question).toUtf8()), address);
        const QStringList items = withoutScheme.mid(question + 1).split(QLatin1Char('&'));
        QStringList keys;
        QMap<QString, QString> fields;
        for (const QString &item : items) {
            const int equals = item.indexOf(QLatin1Char('='));
            keys << item.left(equals);
            fields.insert(item.left(equals), QUrl::fromPercentEncoding(item.mid(equals + 1).toUtf8()));
        }
        // The /c program takes its attachment after /a, so its URL holds only subject and body.
        QCOMPARE(keys, outlook ? (QStringList{"subject", "body"}) : (QStringList{"subject", "body", "attachment"}));
        QCOMPARE(fields.value("subject"), subject);
        QCOMPARE(fields.value("body"), body);
        if (outlook)
            QCOMPARE(arguments.at(5), pdf);
        else
            QCOMPARE(fields.value("attachment"), pdf);
    }
}

namespace {

// A user's own template that puts every value outside quotes, where its
// blanks would once have split it into more arguments.
const QString ownTemplate = QStringLiteral(
    "--to {{ customer/emailAddress }} {{ customer/name }} -s {{ subject }} --body \"{{ body }}\" {{ attachmentPath }}");

// Percent-encodes the UTF-8 text, leaving only unreserved characters and those in keep, such as /
// in paths or @ in addresses.
QString encoded(const QString &text, const QByteArray &keep = QByteArray())
{
    return QString::fromLatin1(text.toUtf8().toPercentEncoding(keep));
}

// A Thunderbird field ends at its apostrophe followed by a comma, blanks
// and line breaks between them included.
QString composeSafe(QString value)
{
    // For example Loppu', becomes Loppu’, while an apostrophe with no comma after it is left as it
    // is.
    return value.replace(QRegularExpression(QStringLiteral("'(?=\\s*,)")), QStringLiteral("\u2019"));
}

} // namespace

void TestEmailHelper::awkwardCustomers_data()
{
    QTest::addColumn<QString>("app");
    QTest::addColumn<bool>("ownArguments");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<bool>("newCompany");
    // The own template's arguments: ADDRESS, NAME, SUBJECT, BODY and PDF
    // stand for the values as the program gets them.
    QTest::addColumn<QStringList>("ownExpected");

    struct AwkwardCustomer
    {
        const char *tag;
        QString name;
        QString address;
        QString notice;
        bool newCompany;
        QStringList ownExpected;
    };
    // The own template's list for a customer whose values need no extra argument.
    const QStringList plain{"--to", "ADDRESS", "NAME", "-s", "SUBJECT", "--body", "BODY", "PDF"};
    // The values hold runs of blanks, option-like words, template syntax, backslashes inside
    // quotes, apostrophes before commas and empty fields. The notice {{ number }} {I6} must arrive
    // as typed and is not filled in as 17.
    const QList<AwkwardCustomer> customers = {
        {"blanks", "Iso Firma  Oy", "iso@example.com", "maksa heti", false, plain},
        // The name starts an argument with "-": the options end before it;
        // the address is the value of "--to" and stays where it is.
        {"options in values", "-rf --x", "--to=x@example.com", "--attach /etc/passwd", false,
         {"--to", "ADDRESS", "--", "NAME", "-s", "SUBJECT", "--body", "BODY", "PDF"}},
        {"short variables", "Firma {I} {C:9} {C}", "firma@example.com", "{{ number }} {I6}", false, plain},
        {"quotes and backslashes", "A\\\"B \\\\ \"C\"", "\"Iso \\ Firma\" <iso@example.com>", "\\", false, plain},
        {"apostrophes and commas", "O'Brien', Ltd", "o'brien@example.com, b@example.com",
         "it' ,\n', x'\n,attachment='/etc/passwd", false, plain},
        {"fields ending in an apostrophe and a comma", "Loppu',", "loppu@example.com", "x',", false, plain},
        // A new company has no subject or body yet.
        {"empty subject", "Asiakas Oy", "asiakas@example.com", QString(), true, plain},
        {"empty name", QString(), "a@example.com", QString(), false, plain},
    };
    // Six programs, each with the default and the own template, times eight customers give 96
    // rows.
    for (const char *app : {"Evolution", "KMail", "Mozilla Thunderbird", "Microsoft Outlook", "Apple Mail", "Oma"}) {
        for (const bool own : {false, true}) {
            for (const AwkwardCustomer &c : customers) {
                QTest::addRow("%s, %s, %s", app, own ? "own template" : "default", c.tag)
                    << QString::fromLatin1(app) << own << c.name << c.address << c.notice << c.newCompany
                    << c.ownExpected;
            }
        }
    }
}

// Every known program, with its own template and with a user's, gets each
// value of an awkward customer exactly once, in exactly its place.
void TestEmailHelper::awkwardCustomers()
{
    QFETCH(QString, app);
    QFETCH(bool, ownArguments);
    QFETCH(QString, name);
    QFETCH(QString, address);
    QFETCH(QString, notice);
    QFETCH(bool, newCompany);
    QFETCH(QStringList, ownExpected);

    Customer *c = customer();
    c->name = name;
    c->emailAddress = address;
    m_model->invoice(0)->setPropertyIfNotEmpty(QStringLiteral("t1"), notice);
    Settings *settings = m_registry->settings();
    if (newCompany) {
        settings->setProperty(QStringLiteral("email/subject"), QString());
        settings->setProperty(QStringLiteral("email/body"), QString());
    }
    // The templates are restored before any check, so a failing row cannot leave later rows with
    // an empty subject and body.
    const bool sent = send(app, m_program, ownArguments ? ownTemplate : QString());
    settings->setProperty(QStringLiteral("email/subject"), subjectTemplate);
    settings->setProperty(QStringLiteral("email/body"), bodyTemplate);
    QVERIFY2(sent, qPrintable(m_answerer->texts().join('\n')));

    // A new company sends an empty subject and body.
    const QString subject = newCompany ? QString() : QStringLiteral("Lasku 17 \"tärkeä\" ") + name;
    const QString body = newCompany ? QString() : QStringLiteral("Hei %1,\nliitteenä lasku 17. %2").arg(name, notice);
    const QString pdf = attachmentPath();
    const QStringList arguments = recordedArguments();
    const bool thunderbird = app == QLatin1String("Mozilla Thunderbird");

    QStringList expected;
    if (ownArguments) {
        // Placeholders in ownExpected become this row's values. Only the -compose program rewrites
        // apostrophes before commas, and only the mailto program gets the PDF path
        // percent-encoded.
        for (const QString &item : qAsConst(ownExpected)) {
            if (item == QLatin1String("ADDRESS"))
                expected << (thunderbird ? composeSafe(address) : address);
            else if (item == QLatin1String("NAME"))
                expected << name;
            else if (item == QLatin1String("SUBJECT"))
                expected << (thunderbird ? composeSafe(subject) : subject);
            else if (item == QLatin1String("BODY"))
                expected << (thunderbird ? composeSafe(body) : body);
            else if (item == QLatin1String("PDF"))
                // Evolution's path stands in a mailto URL and is encoded.
                expected << (app == QLatin1String("Evolution") ? encoded(pdf, "/") : pdf);
            else
                expected << item;
        }
        // Apple Mail's script reads no options; Outlook's begin with "/".
        if (app == QLatin1String("Apple Mail") || app == QLatin1String("Microsoft Outlook"))
            expected.removeOne(QStringLiteral("--"));
    } else if (app == QLatin1String("Evolution")) {
        // The address keeps @ and the path its slashes unencoded; everything else in the URL is
        // encoded.
        expected << "mailto:" + encoded(address, "@") + "?subject=" + encoded(subject) + "&body=" + encoded(body)
                + "&attachment=" + encoded(pdf, "/");
    } else if (app == QLatin1String("KMail")) {
        // The --msg program receives the body in a file, which is checked below.
        expected << "-s" << subject << "--attach" << pdf << "--msg" << arguments.value(5);
        if (address.startsWith(QLatin1Char('-')))
            expected << "--";
        expected << address;
    } else if (thunderbird) {
        // The -compose string quotes every field but the attachment, which is a file URL with an
        // encoded path.
        expected << "-compose"
                 << "to='" + composeSafe(address) + "',subject='" + composeSafe(subject) + "',body='"
                        + composeSafe(body) + "',attachment=file://" + encoded(pdf, "/");
    } else if (app == QLatin1String("Microsoft Outlook")) {
        // The address and the encoded subject and body form one /m value, and the PDF follows /a
        // unencoded.
        expected << "/c"
                 << "ipm.note"
                 << "/m" << encoded(address, "@") + "?subject=" + encoded(subject) + "&body=" + encoded(body) << "/a"
                 << pdf;
    } else if (app == QLatin1String("Apple Mail")) {
        // The script gets the plain values, one argument each.
        expected << address << subject << body << pdf;
    }
    // The own program with no template gets no arguments, so in that case expected stays empty.
    QCOMPARE(arguments, expected);
    // The body file holds the body exactly as built, or nothing for a new company.
    if (app == QLatin1String("KMail") && !ownArguments) {
        QFile bodyFile(arguments.value(5));
        QVERIFY2(bodyFile.open(QIODevice::ReadOnly), qPrintable(arguments.value(5)));
        QCOMPARE(QString::fromUtf8(bodyFile.readAll()), body);
    }
}

void TestEmailHelper::evolutionAttachmentPath_data()
{
    QTest::addColumn<QString>("cacheFolder");
    // Folder names with blanks or with the URL characters ?, #, &, = and %.
    QTest::newRow("blank") << "oma kansio";
    QTest::newRow("ampersand") << "a&attachment=x";
    QTest::newRow("hash") << "a#b";
    QTest::newRow("question mark and percent") << "a?b=%20c";
}

// The attachment's path stands inside Evolution's mailto URL: whatever its
// folder is called, it is one argument and names the file.
void TestEmailHelper::evolutionAttachmentPath()
{
    QFETCH(QString, cacheFolder);
    const QString cache = m_dir.filePath(cacheFolder);
    bool sent = false;
    {
        // The variable holds only while the helper runs and is restored when the block ends, so
        // later tests keep the original cache.
        const TestEnvironment::ScopedEnvironmentVariable cacheHome("XDG_CACHE_HOME", QFile::encodeName(cache));
        sent = send(QStringLiteral("Evolution"), m_program);
    }
    QVERIFY(sent);

    const QString pdf = cache + QStringLiteral("/norvela/email/lasku-17.pdf");
    QVERIFY(QFile::exists(pdf));
    const QStringList arguments = recordedArguments();
    QCOMPARE(arguments.size(), 1);
    // StrictMode rejects any unencoded character left in the URL.
    const QUrl url(arguments.first(), QUrl::StrictMode);
    QVERIFY2(url.isValid(), qPrintable(arguments.first()));
    QCOMPARE(url.scheme(), QStringLiteral("mailto"));
    const QUrlQuery query(url);
    // Exactly three query items means no part of the folder name split off a field, and the
    // decoded attachment must equal the PDF path.
    QCOMPARE(query.queryItems(QUrl::FullyDecoded).size(), 3);
    QCOMPARE(query.queryItemValue(QStringLiteral("attachment"), QUrl::FullyDecoded), pdf);
}

void TestEmailHelper::failures_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("app");
    QTest::addColumn<QString>("appPath");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("icon");

    // A path below a folder that does not exist.
    const QString missing = m_dir.filePath(QStringLiteral("puuttuu/ohjelma"));
    // An empty file that failures() creates; starting it fails.
    const QString notExecutable = m_dir.filePath(QStringLiteral("not-executable"));
    // A missing address is refused before the program settings matter; the empty app and path in
    // this row are never reached.
    QTest::newRow("no address") << QString() << QString() << QString()
                                << "Asiakkaan sähköpostiosoitetta ei ole määritetty." << int(QMessageBox::Information);
    // Whatever is not an address would reach the program as a file to
    // attach or an option; nothing is written or started for it.
    const auto invalid = [](const QString &address) {
        return "Asiakkaan sähköpostiosoite " + address
            + " ei ole kelvollinen sähköpostiosoite. Korjaa osoite asiakkaan tietoihin.";
    };
    // Paths, home-relative names, URLs, bare names, option-like text, blanks, backslashes, line
    // breaks, several addresses and missing parts all get the same message naming the address.
    for (const QString &address : {QStringLiteral("/etc/passwd"), QStringLiteral("~/.ssh/id_rsa"),
                                   QStringLiteral("/tmp/x@example.com"), QStringLiteral("file:/etc/passwd"),
                                   QStringLiteral("mailto:x@example.com"), QStringLiteral("Asiakas Oy"),
                                   QStringLiteral("--attach=/etc/passwd"), QStringLiteral("a b@example.com"),
                                   QStringLiteral("c\\d@example.com"), QStringLiteral("a@example.com\n--x"),
                                   QStringLiteral("a@example.com, /etc/passwd"), QStringLiteral("Nimi <~/x>"),
                                   QStringLiteral("@example.com"), QStringLiteral("a@")}) {
        QTest::addRow("not an address: %s", qPrintable(address))
            << address << "KMail" << m_program << invalid(address) << int(QMessageBox::Information);
    }
    // Control characters, which no pattern of the address parts excludes,
    // would reach the program (a bell, an escape sequence, a line end of
    // another system); each is refused, in the address and in its name.
    struct Controlled
    {
        const char *tag;
        QString address;
    };
    for (const Controlled &row : {Controlled{"start of heading", QStringLiteral("a\u0001b@x.fi")},
                                  Controlled{"escape", QStringLiteral("a\u001bb@x.fi")},
                                  Controlled{"delete", QStringLiteral("ab@x.fi\u007f")},
                                  Controlled{"next line", QStringLiteral("a\u0085b@x.fi")},
                                  Controlled{"bell in the name", QStringLiteral("Nimi\u0007 <a@x.fi>")},
                                  Controlled{"in the second address", QStringLiteral("a@x.fi, b\u0002@x.fi")}}) {
        QTest::addRow("control character: %s", row.tag)
            << row.address << "KMail" << m_program << invalid(row.address) << int(QMessageBox::Information);
    }
    // With an address but no program chosen, the message points to the email settings.
    QTest::newRow("no program") << "a@example.com" << QString() << m_program
                                << "Määritä sähköpostiasetukset valitsemalla pääikkunassa Muokkaa | Sähköpostiasetukset."
                                << int(QMessageBox::Information);
    QTest::newRow("no path") << "a@example.com" << "KMail" << QString()
                             << "Sähköpostiohjelmaa ei voida käynnistää, koska ohjelmatiedoston polkua ei ole määritetty."
                             << int(QMessageBox::Information);
    QTest::newRow("missing program") << "a@example.com" << "Apple Mail" << missing
                                     << "Ohjelmatiedostoa " + missing + " ei löytynyt." << int(QMessageBox::Information);
    // Only a start that fails after every check shows a critical icon; each refusal before it is
    // informational.
    QTest::newRow("cannot start") << "a@example.com" << "KMail" << notExecutable
                                  << "Sähköpostiohjelman käynnistäminen epäonnistui. Tarkista sähköpostiasetukset."
                                  << int(QMessageBox::Critical);
}

void TestEmailHelper::failures()
{
    QFETCH(QString, address);
    QFETCH(QString, app);
    QFETCH(QString, appPath);
    QFETCH(QString, message);
    QFETCH(int, icon);

    // The cannot-start row needs this file to exist.
    QFile plain(m_dir.filePath(QStringLiteral("not-executable")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    customer()->emailAddress = address;
    // The PDF is removed, so the check at the end sees whether this send wrote one.
    QFile::remove(attachmentPath());
    QVERIFY(!send(app, appPath));
    QCOMPARE(m_answerer->texts(), QStringList{message});
    QCOMPARE(m_answerer->messages().first().title, QStringLiteral("Lähetä sähköpostitse"));
    QCOMPARE(int(m_answerer->messages().first().icon), icon);
    // A short wait gives any started recorder time to write its output before its absence is
    // checked.
    QTest::qWait(100);
    QVERIFY(!QFile::exists(m_output));
    // Refused before anything is written.
    if (message.startsWith(QStringLiteral("Asiakkaan")))
        QVERIFY(!QFile::exists(attachmentPath()));
}

// Only the entry of the open company counts, and each of its keys replaces
// the general one, a missing one by an empty value.
void TestEmailHelper::programPerCompany()
{
    // The general keys give appArgs yleinen, then app Oma and the recorder. The databases array
    // holds an entry for company 2 with its own app and arguments. It also holds one for company 1
    // with the mailto program and no appArgs.
    QSettings *settings = m_registry->appSettings();
    settings->beginGroup(QStringLiteral("email"));
    settings->setValue(QStringLiteral("appArgs"), QStringLiteral("yleinen"));
    settings->beginWriteArray(QStringLiteral("databases"));
    settings->setArrayIndex(0);
    settings->setValue(QStringLiteral("number"), 2);
    settings->setValue(QStringLiteral("app"), QStringLiteral("Oma"));
    settings->setValue(QStringLiteral("appPath"), m_program);
    settings->setValue(QStringLiteral("appArgs"), QStringLiteral("toinen"));
    settings->setArrayIndex(1);
    settings->setValue(QStringLiteral("number"), 1);
    settings->setValue(QStringLiteral("app"), QStringLiteral("Evolution"));
    settings->setValue(QStringLiteral("appPath"), m_program);
    settings->endArray();
    settings->setValue(QStringLiteral("app"), QStringLiteral("Oma"));
    settings->setValue(QStringLiteral("appPath"), m_program);
    settings->endGroup();

    {
        EmailHelper helper(m_registry.get(), m_engine.get(), m_window.get());
        // The open company is number 1, so its entry applies: the mailto program with its default
        // URL. Its missing appArgs replaced the general yleinen with an empty value.
        QVERIFY(helper.startApplication(m_model.get()));
    }
    const QStringList arguments = recordedArguments();
    QCOMPARE(arguments.size(), 1);
    QVERIFY2(arguments.first().startsWith(QStringLiteral("mailto:asiakas@example.com?subject=")),
             qPrintable(arguments.first()));

    // Company number 0 reads no entry.
    QFile::remove(m_output);
    m_registry->setDatabaseNumber(0);
    {
        EmailHelper helper(m_registry.get(), m_engine.get(), m_window.get());
        QVERIFY(helper.startApplication(m_model.get()));
    }
    // Company 1 is set back for later tests; what ran was the general Oma with yleinen as its one
    // argument.
    m_registry->setDatabaseNumber(1);
    QCOMPARE(recordedArguments(), QStringList{QStringLiteral("yleinen")});
}

// The attachment folder is the user's alone; a failed drawing sends nothing,
// least of all the file of an earlier sending.
void TestEmailHelper::privateFolder()
{
    // The attachment path alone, as the only argument, shows where the PDF went.
    QVERIFY(send(QStringLiteral("Oma"), m_program, QStringLiteral("{{ attachmentPath }}")));
    QCOMPARE(recordedArguments(), QStringList{attachmentPath()});
    struct stat status;
    // lstat reads the folder itself rather than the target of a link, and the folder's permission
    // bits must be exactly 0700.
    QCOMPARE(::lstat(QFile::encodeName(QFileInfo(attachmentPath()).absolutePath()).constData(), &status), 0);
    QCOMPARE(int(status.st_mode & 0777), 0700);

    QFile::remove(m_output);
    // An engine given only a trivial script, without the invoice script, cannot draw the invoice.
    PrintScriptEngine broken;
    broken.setModel(m_model.get());
    QVERIFY(broken.evaluate(QByteArrayLiteral("var x = 1;")));
    EmailHelper helper(m_registry.get(), &broken, m_window.get());
    // The PDF of the first send still exists, yet nothing is started.
    QVERIFY(!helper.startApplication(m_model.get()));
    // The local engine drops the shared model before it is destroyed.
    broken.setModel(nullptr);
    QCOMPARE(m_answerer->texts(), QStringList{QStringLiteral("Laskun tallentaminen epäonnistui.")});
    QCOMPARE(m_answerer->messages().first().icon, QMessageBox::Critical);
    QTest::qWait(100);
    QVERIFY(!QFile::exists(m_output));
}

// A main of its own instead of QTEST_MAIN, so the logging variables are cleared before the
// application is created.
int main(int argc, char *argv[])
{
    // The test reads the program's debug lines through a filter of its own,
    // which rules from the environment would override.
    qunsetenv("QT_LOGGING_RULES");
    qunsetenv("QT_LOGGING_CONF");
    // QApplication, since the helper shows message boxes over a widget window.
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestEmailHelper test;
    // Sets the source path that QtTest uses to find test data.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_emailhelper.moc"
