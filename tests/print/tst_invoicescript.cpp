/*
 * Drives the invoice print script end to end. Each test changes settings or customer data in a
 * shared fixture database, runs an InvoicePrintModel over a range of invoice numbers, lets
 * PrintScriptEngine evaluate the bundled script and paint onto a QPdfWriter, then inspects the PDF
 * with external poppler and zbar command-line tools. Six invoices are added once in initTestCase.
 * Before every test, init clears the customer language and the form settings, so each test starts
 * from the script's defaults. The checks cover Finnish, Swedish and English labels, print types 0
 * to 5, page numbering, table columns, the barcode, the logo and the embedded fonts.
 */
#include "print/invoiceprintmodel.h"
#include "print/printscriptengine.h"

#include "core/customer.h"
#include "core/decimal.h"
#include "core/invoice.h"
#include "core/invoicecriteria.h"
#include "core/invoiceitem.h"
#include "core/settings.h"
#include "support/invoicefixture.h"

#include <QBuffer>
#include <QDate>
#include <QImage>
#include <QFile>
#include <QLocale>
#include <QLoggingCategory>
#include <QPageSize>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Compared character for character with what zbarimg reads from the first page of invoice 1, so
// any change in how the script builds the bank barcode shows up here.
const char *const exampleBarcode = "479440520200360820048831500000000868516259619897100612";

// Outcome of one external tool run; a process that never finishes or crashes leaves the defaults.
struct ProcessResult
{
    // Stays -1 when the tool timed out or did not exit normally, which no real exit code of these
    // tools produces.
    int exitCode = -1;
    QString output;
};

// Starts the program, waits up to 60 seconds and collects its standard output as UTF-8. On timeout
// or a crash it returns before reading anything, so callers see empty output and exit code -1 and
// their text checks then fail.
ProcessResult runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    ProcessResult result;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = process.exitCode();
    result.output = QString::fromUtf8(process.readAllStandardOutput());
    return result;
}

// The page's words as pdftotext reads them, with the no-break spaces of
// Finnish number grouping as plain spaces and runs of blanks as one.
QString pdfText(const QString &pdf)
{
    // The "-" argument makes pdftotext write the text of every page to standard output instead of
    // to a file.
    QString text = runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).output;
    text.replace(QChar(0x00A0), QLatin1Char(' '));
    text.replace(QChar(0x202F), QLatin1Char(' '));
    return text.simplified();
}

} // namespace

// Qt Test case whose slots each write one or more PDFs into a temporary folder and check them with
// the helper tools. All slots share one fixture database and one loaded script, so settings a test
// changes must be cleared by init or by the test itself.
class tst_InvoiceScript : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void documentInfoAndBarcode();
    void barcodeSwitchedOff();
    void documentTypesAndLanguages_data();
    void documentTypesAndLanguages();
    void reminderDueToday();
    void pageNumbersRestartForEachInvoice();
    void noVatColumnsWithoutVat();
    void itemOptions_data();
    void itemOptions();
    void tableBelowTheFormMovesTheFormToANewPage();
    void logo();
    void fontsResolveToMetricCompatibleFace();

private:
    // Runs a model over the invoices numbered from first to last and writes
    // its PDF as the programs do.
    bool writePdf(const QString &fileName, int first, int last, int printType, QString *error);
    QString pdfPath(const QString &name) const { return m_folder.filePath(name); }
    QString decodeBarcode(const QString &pdf);
    QStringList pageTexts(const QString &pdf);

    // Opened in initTestCase and released in cleanupTestCase; every test reads and changes
    // settings through its registry.
    std::unique_ptr<InvoiceFixture> m_fixture;
    // Holds every PDF and PNG the tests write, and is removed with the test object; pdfPath joins
    // names onto it.
    QTemporaryDir m_folder;
    // Script source read once from the resource and evaluated afresh by each engine.
    QByteArray m_script;
};

void tst_InvoiceScript::initTestCase()
{
    // Registers the compiled-in "scripts" resource so the ":/scripts/invoice.js" path used below
    // can be opened.
    Q_INIT_RESOURCE(scripts);
    Decimal::registerMetaType();
    // Keeps the program's own debug logging categories quiet during the run.
    QLoggingCategory::setFilterRules(QStringLiteral("norvela.*.debug=false"));
    // The script sets its own number locale; the rest of the program may
    // run in any.
    QLocale::setDefault(QLocale::c());

    // Every check below shells out to one of these tools, so a missing one aborts the whole test
    // case at once with a message naming it, instead of failing later through empty output.
    for (const char *tool : {"pdfinfo", "pdftotext", "pdftoppm", "pdffonts", "pdfimages", "zbarimg"}) {
        QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(),
                 qPrintable(QStringLiteral("%1 missing: tools/test.sh installs it").arg(QString::fromLatin1(tool))));
    }

    // The script is read before the fixture is built; if the resource is absent, QVERIFY stops
    // initTestCase here.
    QFile script(QStringLiteral(":/scripts/invoice.js"));
    QVERIFY(script.open(QIODevice::ReadOnly));
    m_script = script.readAll();

    // 1: the bank barcode example; 2 and 3: two-page invoices; 4: rows
    // without VAT; 5: a table that fits the first page but not above the
    // form; 6: row texts and a discount.
    m_fixture = std::make_unique<InvoiceFixture>();
    QString error;
    QVERIFY2(m_fixture->open(&error), qPrintable(error));
    // Invoice 1 gets the two custom texts t1 and t2, which the Finnish invoice row of
    // documentTypesAndLanguages expects to find on the page.
    Invoice example = m_fixture->exampleInvoice(1);
    example.setProperty(QStringLiteral("t1"), QStringLiteral("Kiitos kaupoista"));
    example.setProperty(QStringLiteral("t2"), QStringLiteral("Lasku 1"));
    QVERIFY2(m_fixture->addInvoice(&example, InvoiceFixture::exampleItems(), &error), qPrintable(error));
    // Invoices 2 and 3 get 30 rows each, enough for two pages, which the page number test relies
    // on.
    for (int number : {2, 3}) {
        Invoice invoice = m_fixture->exampleInvoice(number);
        QList<InvoiceItem> items;
        for (int row = 0; row < 30; ++row)
            items.append(InvoiceFixture::item(QStringLiteral("R%1").arg(row), QStringLiteral("Rivi %1").arg(row),
                                              10000, 10000, 2400));
        QVERIFY2(m_fixture->addInvoice(&invoice, items, &error), qPrintable(error));
    }
    Invoice vatFree = m_fixture->exampleInvoice(4);
    QVERIFY2(m_fixture->addInvoice(&vatFree,
                                   {InvoiceFixture::item(QStringLiteral("V-1"), QStringLiteral("Palvelu"), 10000,
                                                         48831500, 0)},
                                   &error),
             qPrintable(error));
    // Invoice 5 gets 20 rows: the table fits on the first page, but there is no room left for the
    // payment form below it.
    Invoice twentyRows = m_fixture->exampleInvoice(5);
    QList<InvoiceItem> rows;
    for (int row = 0; row < 20; ++row)
        rows.append(InvoiceFixture::item(QStringLiteral("R%1").arg(row), QStringLiteral("Rivi %1").arg(row), 10000,
                                         10000, 2400));
    QVERIFY2(m_fixture->addInvoice(&twentyRows, rows, &error), qPrintable(error));
    // Invoice 6 has a single row carrying a discount and a row text, which itemOptions shows or
    // hides depending on the chosen option.
    Invoice described = m_fixture->exampleInvoice(6);
    InvoiceItem discounted = InvoiceFixture::item(QStringLiteral("A-1"), QStringLiteral("Alennettu"), 10000,
                                                  1000000, 2400);
    discounted.discount = 1500;
    discounted.text = QStringLiteral("Lisätieto riville");
    QVERIFY2(m_fixture->addInvoice(&described, {discounted}, &error), qPrintable(error));
}

void tst_InvoiceScript::cleanupTestCase()
{
    m_fixture.reset();
}

void tst_InvoiceScript::init()
{
    // Undoes whatever the previous test set: the customer's "l" property (the language) and the
    // four form settings, so defaults apply unless a test sets them again.
    Registry *registry = m_fixture->registry();
    bool found = false;
    // The found flag is not checked; the fixture's customer is taken to exist.
    registry->customerById(m_fixture->customerId, found)->removeProperties(QStringLiteral("l"));
    Settings *settings = registry->settings();
    settings->removeProperty(QStringLiteral("invoiceForm/barcodeVisible"));
    settings->removeProperty(QStringLiteral("invoiceForm/language"));
    settings->removeProperty(QStringLiteral("invoiceForm/reminderText"));
    settings->removeProperty(QStringLiteral("invoiceForm/invoiceItemOptions"));
}

// Order matters: the model must run before the engine gets it, and the script must be evaluated
// before print is called. The first failure copies that object's lastError into error and stops,
// so the caller's message says which step went wrong.
bool tst_InvoiceScript::writePdf(const QString &fileName, int first, int last, int printType, QString *error)
{
    InvoicePrintModel model(m_fixture->registry());
    // A range of invoice numbers; the same value in both selects one invoice, as most tests do.
    model.criteria()->numberFrom = first;
    model.criteria()->numberTo = last;
    model.setPrintType(printType);
    if (!model.run()) {
        *error = model.lastError();
        return false;
    }

    PrintScriptEngine engine;
    engine.setModel(&model);
    if (!engine.evaluate(m_script)) {
        *error = engine.lastError();
        return false;
    }
    // The title comes from the model and the creator from build-time macros;
    // documentInfoAndBarcode checks both in the PDF metadata.
    QPdfWriter writer(pdfPath(fileName));
    writer.setPageSize(QPageSize(QPageSize::A4));
    // Zero margins make the page size in the PDF the full A4 sheet.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setTitle(model.title());
    writer.setCreator(QStringLiteral("%1 %2").arg(QStringLiteral(NORVELA_APPLICATION_NAME),
                                                   QStringLiteral(NORVELA_VERSION)));
    if (!engine.print(&writer)) {
        *error = engine.lastError();
        return false;
    }
    return true;
}

// Renders only page 1 at 300 dpi. With -singlefile, pdftoppm writes exactly prefix plus ".png"
// with no page suffix, which is the name zbarimg is given. The text returned when rendering fails
// can never equal a real or an empty decode, so a broken render cannot pass barcodeSwitchedOff,
// which expects an empty string.
QString tst_InvoiceScript::decodeBarcode(const QString &pdf)
{
    const QString prefix = pdf + QStringLiteral("-page");
    const ProcessResult render = runTool(QStringLiteral("pdftoppm"),
                                         {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"),
                                          QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                          QStringLiteral("1"), QStringLiteral("-singlefile"), pdf, prefix});
    if (render.exitCode != 0)
        return QStringLiteral("pdftoppm failed");
    // With -q and --raw, zbarimg prints only the decoded digits; trimmed drops the trailing
    // newline. When no barcode is found the output is empty.
    return runTool(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("--raw"), prefix + ".png"})
        .output.trimmed();
}

// Splits pdftotext's output on the form feed it writes after each page. The text after the last
// form feed is empty and is dropped, so the list length equals the page count. Each page is then
// collapsed to single spaces, as pdfText does for the whole document.
QStringList tst_InvoiceScript::pageTexts(const QString &pdf)
{
    QString text = runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).output;
    text.replace(QChar(0x00A0), QLatin1Char(' '));
    QStringList pages = text.split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    for (QString &page : pages)
        page = page.simplified();
    return pages;
}

void tst_InvoiceScript::documentInfoAndBarcode()
{
    QString error;
    QVERIFY2(writePdf(QStringLiteral("lasku.pdf"), 1, 1, 0, &error), qPrintable(error));
    const QString pdf = pdfPath(QStringLiteral("lasku.pdf"));

    const QString info = runTool(QStringLiteral("pdfinfo"), {pdf}).output;
    // MultilineOption lets ^ and $ match at each line of pdfinfo's "Key: value" listing, so each
    // field is checked on its own line.
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("^Title: +Lasku$"), QRegularExpression::MultilineOption)),
             qPrintable(info));
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("^Creator: +Norvela 1\\.26\\.2$"),
                                              QRegularExpression::MultilineOption)),
             qPrintable(info));
    // A4 is 595.28 by 841.89 points, and tools round or truncate that differently, so the pattern
    // accepts 841 or 842 and an optional fraction.
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("^Page size: +595(\\.\\d+)? x 84[12](\\.\\d+)? pts \\(A4\\)$"),
                                              QRegularExpression::MultilineOption)),
             qPrintable(info));
    // Invoice 1 has few rows and must fit on a single page.
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("^Pages: +1$"), QRegularExpression::MultilineOption)),
             qPrintable(info));

    QCOMPARE(decodeBarcode(pdf), QString::fromLatin1(exampleBarcode));
}

void tst_InvoiceScript::barcodeSwitchedOff()
{
    // Settings hold strings, so the flag is the text "false", not a boolean.
    m_fixture->registry()->settings()->setProperty(QStringLiteral("invoiceForm/barcodeVisible"), QStringLiteral("false"));
    QString error;
    QVERIFY2(writePdf(QStringLiteral("ilman-viivakoodia.pdf"), 1, 1, 0, &error), qPrintable(error));
    const QString pdf = pdfPath(QStringLiteral("ilman-viivakoodia.pdf"));
    // An empty decode means zbarimg found no barcode, as opposed to the failure text decodeBarcode
    // returns when rendering fails.
    QCOMPARE(decodeBarcode(pdf), QString());
    // Only the bars are gone: the form is still there.
    QVERIFY(pdfText(pdf).contains(QStringLiteral("Saajan tilinumero")));
}

// Each row gives a print type, an optional customer language and an optional company default
// language, plus phrases that must and must not appear in the page text. The row names show the
// mapping of print types: 0 invoice, 1 interest invoice, 2 credit note, 3 reminder, 4 receipt, 5
// delivery note.
void tst_InvoiceScript::documentTypesAndLanguages_data()
{
    QTest::addColumn<int>("printType");
    QTest::addColumn<QString>("customerLanguage");
    QTest::addColumn<QString>("defaultLanguage");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");

    // The form lines pair Finnish and Swedish labels, so the text extraction puts them next to
    // each other, separated by one space.
    const QStringList finnishForm = {"Saajan tilinumero Mottagarens kontonummer", "Maksajan nimi ja osoite",
                                     "Viitenumero Ref.nr", "Eräpäivä Förfallodag"};
    const QStringList finnishInvoice = QStringList(finnishForm)
        << "Laskun numero" << "Päivämäärä" << "29.5.2010" << "Viitteenne" << "Tilaus 77" << "Asiakasnumero"
        << "1001" << "Maksuehdot" << "14 päivää netto" << "Huomautusaika" << "7 päivää" << "Viivästyskorko"
        << "Tuote" << "Konsultointi" << "3 000,00" << "ALV-erittely" << "24 %" << "14 %" << "ERÄPÄIVÄ"
        << "12.6.2010" << "VIITENUMERO" << "86851 62596 19897" << "YHTEENSÄ" << "4 883,15" << "Kiitos kaupoista"
        << "Lasku 1" << "IBAN: FI79 4405 2020 0360 82" << "Y-tunnus: 1234567-1" << "Puh. 09 555 1234"
        << "Kiitos tilauksesta";

    QTest::newRow("invoice, fi") << 0 << "" << "" << (QStringList(finnishInvoice) << "LASKU")
                                 << QStringList{"MAKSETTU", "HETI", "VAT-numero"};
    QTest::newRow("interest invoice, fi") << 1 << "" << "" << (QStringList(finnishForm) << "KORKOLASKU")
                                          << QStringList{"MAKSETTU"};
    QTest::newRow("credit note, fi") << 2 << "" << "" << (QStringList(finnishForm) << "HYVITYSLASKU")
                                     << QStringList{"MAKSETTU"};
    QTest::newRow("reminder, fi") << 3 << "fi" << "" << (QStringList(finnishForm) << "MAKSUMUISTUTUS" << "HETI"
                                                                                   << "Maksathan pian")
                                  << QStringList{"MAKSETTU"};
    QTest::newRow("receipt, fi") << 4 << "" << "" << (QStringList(finnishForm) << "KUITTI" << "MAKSETTU")
                                 << QStringList{"HETI", "Maksathan pian"};
    // A delivery note leaves out the payment form and the payment fields, but still lists the rows
    // and the total.
    QTest::newRow("delivery note, fi")
        << 5 << "" << ""
        << QStringList{"LÄHETE", "Lähetteen numero", "Päivämäärä", "Huomautusaika", "7 päivää", "Toimitus",
                       "Konsultointi", "YHTEENSÄ", "4 883,15"}
        << (QStringList(finnishForm) << "ERÄPÄIVÄ" << "VIITENUMERO" << "Maksuehdot" << "ALV-erittely"
                                     << "Laskun numero");
    // A customer language the script does not know falls back to Finnish, even though the company
    // default here is English.
    QTest::newRow("unknown language") << 0 << "de" << "en" << QStringList{"LASKU", "Laskun numero"}
                                      << QStringList{"INVOICE"};

    // Swedish switches the labels and business ID line but keeps the bilingual Finnish-Swedish
    // payment form.
    QTest::newRow("invoice, sv")
        << 0 << "sv" << ""
        << QStringList{"FAKTURA", "Fakturans nummer", "Datum", "29.5.2010", "Er referens", "Kundnummer",
                       "Betalningsvillkor", "14 dagar netto", "Anmärkningstid", "7 dagar", "Dröjsmålsränta",
                       "Produkt", "Moms uppdelning", "FÖRFALLODAG", "REFERENSNUMMER", "TOTALT", "4 883,15",
                       "VAT-nummer: FI12345671", "Tel: 09 555 1234", "Saajan tilinumero Mottagarens kontonummer"}
        << QStringList{"LASKU", "Laskun numero", "päivää", "Y-tunnus"};
    QTest::newRow("reminder, sv") << 3 << "sv" << "" << QStringList{"BETALNINGSPÅMINNELSE", "OMEDELBART"}
                                  << QStringList{"HETI"};
    QTest::newRow("receipt, sv") << 4 << "sv" << "" << QStringList{"KVITTO", "BETALD"} << QStringList{"MAKSETTU"};
    QTest::newRow("delivery note, sv") << 5 << "sv" << "" << QStringList{"FÖLJEBREV", "Följebrevs nummer"}
                                       << QStringList{"Mottagarens", "FÖRFALLODAG"};

    // English changes the date format in the header and translates the form, while the decimal
    // comma in amounts stays; the absent "4 883.15" guards against a decimal point.
    QTest::newRow("invoice, en")
        << 0 << "en" << ""
        << QStringList{"INVOICE", "Invoice number", "Date", "2010-05-29", "Your reference", "Customer number",
                       "Terms of payment", "14 days net", "Period for complaints", "7 days",
                       "Interest on arrears", "Product", "Breakdown of VAT", "DUE DATE", "2010-06-12",
                       "REFERENCE NUMBER", "TOTAL", "4 883,15", "VAT number: FI12345671", "Tel.: 09 555 1234",
                       "Recipient's account number", "Payer's name and address", "12.6.2010",
                       "The payment will be cleared for the recipient in"}
        << QStringList{"LASKU", "päivää", "Saajan", "29.5.2010", "4 883.15"};
    QTest::newRow("interest invoice, en") << 1 << "en" << "" << QStringList{"INTEREST INVOICE"} << QStringList();
    QTest::newRow("credit note, en") << 2 << "en" << "" << QStringList{"CREDIT NOTE"} << QStringList();
    QTest::newRow("reminder, en") << 3 << "en" << "" << QStringList{"REMINDER", "IMMEDIATELY"} << QStringList();
    QTest::newRow("receipt, en") << 4 << "en" << "" << QStringList{"RECEIPT", "PAID"} << QStringList{"IMMEDIATELY"};
    QTest::newRow("delivery note, en") << 5 << "en" << "" << QStringList{"DELIVERY NOTE", "Delivery note number"}
                                       << QStringList{"Recipient", "DUE DATE"};
    // With no customer language set, the company-wide setting decides the language.
    QTest::newRow("company default language") << 0 << "" << "en" << QStringList{"INVOICE", "14 days net"}
                                              << QStringList{"LASKU"};
}

void tst_InvoiceScript::documentTypesAndLanguages()
{
    QFETCH(int, printType);
    QFETCH(QString, customerLanguage);
    QFETCH(QString, defaultLanguage);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);

    Registry *registry = m_fixture->registry();
    bool found = false;
    // Empty columns leave the value that init cleared, so the script's own default applies.
    if (!customerLanguage.isEmpty())
        registry->customerById(m_fixture->customerId, found)->setProperty(QStringLiteral("l"), customerLanguage);
    if (!defaultLanguage.isEmpty())
        registry->settings()->setProperty(QStringLiteral("invoiceForm/language"), defaultLanguage);
    // Set for every row: reminders must print it, and the receipt rows check that it stays out.
    registry->settings()->setProperty(QStringLiteral("invoiceForm/reminderText"), QStringLiteral("Maksathan pian"));

    QString error;
    // The data tag is part of the file name, so each row writes its own PDF and a failing row's
    // file can be inspected afterwards.
    const QString name = QStringLiteral("tyyppi-%1-%2.pdf").arg(printType).arg(QLatin1String(QTest::currentDataTag()));
    QVERIFY2(writePdf(name, 1, 1, printType, &error), qPrintable(error));
    const QString text = pdfText(pdfPath(name));
    // Plain substring checks on the whole document text, so a phrase may appear on any page and in
    // any position.
    for (const QString &expected : present)
        QVERIFY2(text.contains(expected), qPrintable(QStringLiteral("missing \"%1\" in: %2").arg(expected, text)));
    for (const QString &unexpected : absent)
        QVERIFY2(!text.contains(unexpected), qPrintable(QStringLiteral("unexpected \"%1\" in: %2").arg(unexpected, text)));
}

void tst_InvoiceScript::reminderDueToday()
{
    // Invoice 1 moved to fall due today: still a date on the form, not
    // "HETI".
    InvoicePrintModel source(m_fixture->registry());
    // A single number, not a range, selects invoice 1 for the source model.
    source.criteria()->number = 1;
    QVERIFY2(source.run(), qPrintable(source.lastError()));
    InvoicePrintModel model(m_fixture->registry());
    // The invoice is copied into a second model so its due date can be changed after loading
    // without writing to the fixture database; writePdf cannot be used because it loads and prints
    // in one step.
    model.copyInvoice(&source, 0);
    model.invoice(0)->dueDate = QDate::currentDate();
    model.setPrintType(3);

    PrintScriptEngine engine;
    engine.setModel(&model);
    QVERIFY2(engine.evaluate(m_script), qPrintable(engine.lastError()));
    QPdfWriter writer(pdfPath(QStringLiteral("muistutus.pdf")));
    writer.setPageSize(QPageSize(QPageSize::A4));
    // No margins, title or creator are set here; this test only looks at the text.
    QVERIFY2(engine.print(&writer), qPrintable(engine.lastError()));
    const QString text = pdfText(pdfPath(QStringLiteral("muistutus.pdf")));
    QVERIFY2(!text.contains(QStringLiteral("HETI")), qPrintable(text));
    // The "d.M.yyyy" format has no leading zeros, matching the Finnish dates the script prints
    // elsewhere.
    QVERIFY2(text.contains(QDate::currentDate().toString(QStringLiteral("d.M.yyyy"))), qPrintable(text));
}

void tst_InvoiceScript::pageNumbersRestartForEachInvoice()
{
    QString error;
    // Invoices 1 to 3 go into one PDF: one page for invoice 1 and two each for invoices 2 and 3,
    // five pages in all.
    QVERIFY2(writePdf(QStringLiteral("sivut.pdf"), 1, 3, 0, &error), qPrintable(error));

    // Words in the page number's box at the top right corner, page by page.
    const QString boxes = runTool(QStringLiteral("pdftotext"),
                                  {QStringLiteral("-bbox"), pdfPath(QStringLiteral("sivut.pdf")), QStringLiteral("-")})
                              .output;
    // Matches each word element of pdftotext's -bbox XHTML output, capturing its left edge, its
    // top edge and its text.
    const QRegularExpression word(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"[0-9.]+\">([^<]*)</word>"));
    QStringList numbers;
    // Text before the first "<page " is the document head, so the loop starts at index 1, one
    // entry per page.
    const QStringList pages = boxes.split(QStringLiteral("<page "));
    for (int i = 1; i < pages.size(); ++i) {
        QString number;
        auto matches = word.globalMatch(pages.at(i));
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            // 185 mm and 20 mm in points.
            if (match.captured(1).toDouble() >= 524.0 && match.captured(2).toDouble() < 56.7)
                number += match.captured(3);
        }
        numbers.append(number);
    }
    // Invoice 1 is a single page and prints no number. Each two-page invoice counts from 1 again,
    // giving 1, 2 and then 1, 2.
    QCOMPARE(numbers, (QStringList{"", "1", "2", "1", "2"}));
}

void tst_InvoiceScript::noVatColumnsWithoutVat()
{
    QString error;
    // Invoice 4's only row has a last argument of 0, unlike the other fixture rows.
    QVERIFY2(writePdf(QStringLiteral("veroton.pdf"), 4, 4, 0, &error), qPrintable(error));
    const QString text = pdfText(pdfPath(QStringLiteral("veroton.pdf")));
    QVERIFY2(text.contains(QStringLiteral("Palvelu")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Yhteensä")), qPrintable(text));
    // Neither VAT nor discount headings may appear, while the row and the "Yhteensä" total stay.
    for (const char *heading : {"ALV-%", "Veroton", "Verollinen", "ALV-erittely", "Ale-%"})
        QVERIFY2(!text.contains(QString::fromUtf8(heading)), heading);
}

// The option value goes straight into the invoiceItemOptions setting. Rows 0, 2 and 3 check which
// of the code, name, row text and discount columns the script prints for each value.
void tst_InvoiceScript::itemOptions_data()
{
    QTest::addColumn<int>("option");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");

    QTest::newRow("product") << 0 << QStringList{"Tuote", "A-1", "Alennettu", "Ale-%", "85,00"}
                             << QStringList{"Lisätieto", "Selite"};
    QTest::newRow("description") << 2 << QStringList{"Selite", "Lisätieto riville", "Ale-%"}
                                 << QStringList{"Alennettu", "A-1", "Tuote"};
    QTest::newRow("product and description")
        << 3 << QStringList{"Tuote / selite", "A-1", "Alennettu", "Lisätieto riville"} << QStringList();
}

void tst_InvoiceScript::itemOptions()
{
    QFETCH(int, option);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);

    // Settings are strings, so the option is stored as its decimal text.
    m_fixture->registry()->settings()->setProperty(QStringLiteral("invoiceForm/invoiceItemOptions"),
                                                   QString::number(option));
    QString error;
    const QString name = QStringLiteral("rivit-%1.pdf").arg(option);
    QVERIFY2(writePdf(name, 6, 6, 0, &error), qPrintable(error));
    const QString text = pdfText(pdfPath(name));
    for (const QString &expected : present)
        QVERIFY2(text.contains(expected), qPrintable(QStringLiteral("missing \"%1\" in: %2").arg(expected, text)));
    for (const QString &unexpected : absent)
        QVERIFY2(!text.contains(unexpected), qPrintable(QStringLiteral("unexpected \"%1\" in: %2").arg(unexpected, text)));
}

void tst_InvoiceScript::tableBelowTheFormMovesTheFormToANewPage()
{
    QString error;
    // Invoice 5's 20 rows fill the first page, which must keep the due date box but move the
    // payment form to the next page.
    QVERIFY2(writePdf(QStringLiteral("lomake-seuraavalla.pdf"), 5, 5, 0, &error), qPrintable(error));
    const QStringList pages = pageTexts(pdfPath(QStringLiteral("lomake-seuraavalla.pdf")));
    QCOMPARE(pages.size(), 2);
    QVERIFY2(pages.at(0).contains(QStringLiteral("Rivi 19")), qPrintable(pages.at(0)));
    QVERIFY2(pages.at(0).contains(QStringLiteral("ERÄPÄIVÄ")), qPrintable(pages.at(0)));
    // "Saajan" starts the form's first label, so its absence shows the form left page 1.
    QVERIFY2(!pages.at(0).contains(QStringLiteral("Saajan")), qPrintable(pages.at(0)));
    // The last page repeats the address and header, has no rows, and ends
    // with the footer and the form.
    for (const char *expected : {"Asiakas Oy", "LASKU", "Laskun numero", "ERÄPÄIVÄ", "Saajan tilinumero"})
        QVERIFY2(pages.at(1).contains(QString::fromUtf8(expected)), qPrintable(pages.at(1)));
    // Checks "Rivi" without a number, so no table row of any index appears on the second page.
    QVERIFY2(!pages.at(1).contains(QStringLiteral("Rivi")), qPrintable(pages.at(1)));
}

void tst_InvoiceScript::logo()
{
    // A plain 200 by 40 image is enough; the test only counts embedded images and the seller's
    // name.
    QImage logo(200, 40, QImage::Format_RGB32);
    logo.fill(Qt::darkBlue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(logo.save(&buffer, "PNG"));
    Settings *settings = m_fixture->registry()->settings();
    settings->sellerLogo = png;
    QString error;
    const bool written = writePdf(QStringLiteral("logo.pdf"), 1, 1, 0, &error);
    // Reset before the verification, so a failed write does not leave the logo set for the tests
    // that follow.
    settings->sellerLogo = QByteArray("");
    QVERIFY2(written, qPrintable(error));

    const QString images = runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdfPath("logo.pdf")}).output;
    // pdfimages -list prints a column header and a separator line, then one line per embedded
    // image, so three lines mean exactly one image.
    QCOMPARE(images.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 3); // two heading lines and the logo
    // The logo stands in for the seller's address lines at the top; only
    // the footer and the form still name the seller.
    const QString text = pdfText(pdfPath(QStringLiteral("logo.pdf")));
    // Invoice 1's page names the seller in the footer and on the form, giving exactly two.
    QCOMPARE(text.count(QStringLiteral("Norvela Testi Oy")), 2);
}

void tst_InvoiceScript::fontsResolveToMetricCompatibleFace()
{
    QString error;
    QVERIFY2(writePdf(QStringLiteral("fontit.pdf"), 1, 1, 0, &error), qPrintable(error));
    const QString fonts = runTool(QStringLiteral("pdffonts"), {pdfPath(QStringLiteral("fontit.pdf"))}).output;
    // "Arial" must come out as Liberation Sans, whose widths match it, and
    // never as a fallback face with other widths.
    QVERIFY2(fonts.contains(QStringLiteral("LiberationSans-Bold")), qPrintable(fonts));
    // The trailing space matches the regular face's name ending there, so the Bold face found
    // above cannot satisfy this check.
    QVERIFY2(fonts.contains(QRegularExpression(QStringLiteral("LiberationSans(-Regular)? "))), qPrintable(fonts));
    // pdffonts starts with a header line and a dashed line, so skipping two leaves one line per
    // embedded font, and each must be a Liberation Sans face.
    const QStringList lines = fonts.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    for (const QString &line : lines)
        QVERIFY2(line.contains(QStringLiteral("LiberationSans")), qPrintable(fonts));
}

// Builds the application object that QPdfWriter and font lookup need, and runs the private slots
// in the order they are declared.
QTEST_MAIN(tst_InvoiceScript)
#include "tst_invoicescript.moc"
