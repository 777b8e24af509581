/*
 * Renders the invoice, payment, customer and product list reports into A4 PDF files through their
 * scripts, then checks the page count, the title and the page text with the pdfinfo and pdftotext
 * tools. Each test fills a print model, either from a database fixture for invoices and payments
 * or from customers and products it owns itself. renderPdf then loads the named script from the
 * compiled-in resources, evaluates it in a PrintScriptEngine bound to the model, and prints to a
 * QPdfWriter. The tools' output is read back one page at a time, so a test can check which texts
 * stay on page 1 and which move to page 2. initTestCase must run first: it registers the script
 * resources and fails the run when either tool is missing.
 */
#include "reporttesting.h"

#include "print/customerlistprintmodel.h"
#include "print/invoicelistcolumn.h"
#include "print/invoicelistprintmodel.h"
#include "print/paymentlistcolumn.h"
#include "print/paymentprintmodel.h"
#include "print/printscriptengine.h"
#include "print/productlistprintmodel.h"

#include "core/customer.h"
#include "core/invoicecriteria.h"
#include "core/paymentcriteria.h"
#include "core/product.h"
#include "util/scriptloader.h"

#include <QFile>
#include <QLoggingCategory>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

// Invoice date shared by the invoice list tests and by the payment list test's invoices.
const QDate march1(2024, 3, 1);

// Every column of a report shown.
const int allInvoiceListColumns = (1 << InvoiceListColumnCount) - 1;
// With N columns the mask has N one bits, bit i for column i; for example, 3 columns give (1 << 3)
// - 1 = 7, binary 111.
const int allPaymentListColumns = (1 << PaymentListColumnCount) - 1;

// Returns the tool's standard output as UTF-8, or an empty string when the tool fails to start,
// runs past 60 seconds or exits non-zero; an empty result then fails the later text checks instead
// of stopping the test here.
QString runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The value of one "Key: value" line of pdfinfo.
QString pdfInfo(const QString &fileName, const QString &key)
{
    const QStringList lines = runTool(QStringLiteral("pdfinfo"), {fileName}).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        // For the line "Pages: 2" and the key "Pages", the prefix "Pages:" matches, mid(6) gives "
        // 2", and trimming leaves "2"; the colon keeps a key from matching a longer key that
        // starts with it.
        if (line.startsWith(key + QLatin1Char(':')))
            return line.mid(key.size() + 1).trimmed();
    }
    // A missing key, or a failed run of pdfinfo, gives an empty string.
    return QString();
}

// Extracts one page (counted from 1) by passing the same number as first and last page; -layout
// keeps each printed line together, and "-" sends the text to standard output, where runTool reads
// it.
QString pageText(const QString &fileName, int page)
{
    const QString number = QString::number(page);
    return runTool(QStringLiteral("pdftotext"),
                   {QStringLiteral("-layout"), QStringLiteral("-f"), number, QStringLiteral("-l"), number, fileName,
                    QStringLiteral("-")});
}

// Draws the model with its compiled-in script into an A4 PDF file, as the
// programs write report PDFs.
bool renderPdf(PrintModel *model, const QString &scriptName, const QString &fileName,
               QPageLayout::Orientation orientation, QString *error)
{
    // The script comes from the resources registered by Q_INIT_RESOURCE(scripts) in initTestCase,
    // so this open fails if that call has not run; the open error is passed back through error.
    QFile script(QStringLiteral(":/scripts/%1.js").arg(scriptName));
    if (!script.open(QIODevice::ReadOnly)) {
        *error = script.errorString();
        return false;
    }
    ScriptLoader loader;
    // A fresh loader and engine for each call, so every render starts from a newly evaluated
    // script; the loader and the model are attached before the script is evaluated.
    PrintScriptEngine engine;
    engine.setScriptLoader(&loader);
    engine.setModel(model);
    if (!engine.evaluate(script.readAll())) {
        *error = engine.lastError();
        return false;
    }
    // A4 with zero margins in the chosen orientation; the title comes from the model, and the
    // tests read it back as the PDF Title.
    QPdfWriter writer(fileName);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), orientation, QMarginsF(0, 0, 0, 0)));
    writer.setTitle(model->title());
    writer.setCreator(QStringLiteral("Norvela 1.26.2"));
    // A failure while drawing is reported through error, the same way as a failed evaluation.
    if (!engine.print(&writer)) {
        *error = engine.lastError();
        return false;
    }
    return true;
}

} // namespace

class tst_ListScripts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void invoiceListPages();
    void invoiceListEmpty();
    void invoiceListLargeTotals();
    void paymentListPages();
    void customerListPages();
    void customerListPhoneColumn();
    void productListPages();

private:
    // Holds every PDF the tests write; QTemporaryDir removes it together with the test object.
    QTemporaryDir m_folder;
};

void tst_ListScripts::initTestCase()
{
    // Makes the compiled-in scripts reachable under :/scripts/ for renderPdf.
    Q_INIT_RESOURCE(scripts);
    Decimal::registerMetaType();
    // Turns off debug output of the program's logging categories, keeping test output short.
    QLoggingCategory::setFilterRules(QStringLiteral("norvela.*.debug=false"));
    // A failure here stops the whole run, because QtTest runs no test function after initTestCase
    // fails, and every test needs both tools.
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty()
                 && !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(),
             "pdfinfo and pdftotext (poppler-utils) are needed");
    QVERIFY(m_folder.isValid());
}

// 40 rows under two criteria lines fill page 1 to its bottom limit, so the
// totals line and the VAT breakdown go to page 2 under a new page head.
void tst_ListScripts::invoiceListPages()
{
    // Each test opens its own SQLite fixture, so invoices from other tests never appear.
    OPEN_REPORT_FIXTURE(fixture, QStringLiteral("sqlite"));
    const int customerId = fixture->addCustomer(17, QStringLiteral("Asiakas Oy"));
    // 41 invoices are added but the criteria stop at number 40, so the 41st checks that the range
    // is applied and the page split is counted with 40 rows.
    for (int number = 1; number <= 41; ++number) {
        const int invoiceId = fixture->addInvoice(number, customerId, march1, 2340, 2340);
        QVERIFY(invoiceId > 0);
        // Every invoice has a line at VAT 2400 and one at 1000, shown as "24 %" and "10 %" in the
        // page 2 breakdown; the "ruuvi" line lets every invoice pass the text search.
        QVERIFY(fixture->addItem(invoiceId, 1, 1240, 2400, QStringLiteral("ruuvi")));
        QVERIFY(fixture->addItem(invoiceId, 2, 1100, 1000, QStringLiteral("mutteri")));
    }
    QString error;
    QVERIFY2(fixture->refresh(&error), qPrintable(error));
    fixture->registry()->settings()->sellerName = QStringLiteral("Myyjä Oy");

    InvoiceListPrintModel model(fixture->registry());
    model.setColumnFlags(allInvoiceListColumns);
    // balanceMode 1 with the number range gives the open-invoice line for 1 - 40; the search text
    // gives a second criteria line that shows the word without its asterisks.
    model.criteria()->balanceMode = 1;
    model.criteria()->numberFrom = 1;
    model.criteria()->numberTo = 40;
    model.criteria()->text = QStringLiteral("*ruuvi*");
    QVERIFY2(model.run(), qPrintable(model.lastError()));
    // Checked before drawing, so a wrong page count points at pagination rather than at the query.
    QCOMPARE(model.value(QStringLiteral("invoices/length")).toInt(), 40);

    const QString fileName = m_folder.filePath(QStringLiteral("laskuluettelo.pdf"));
    QVERIFY2(renderPdf(&model, QStringLiteral("invoice-list"), fileName, QPageLayout::Portrait, &error),
             qPrintable(error));
    QCOMPARE(pdfInfo(fileName, QStringLiteral("Title")), QStringLiteral("Laskuluettelo"));
    QCOMPARE(pdfInfo(fileName, QStringLiteral("Pages")), QStringLiteral("2"));

    // With all columns on, page 1 must carry the head, both criteria lines and every caption.
    const QString first = pageText(fileName, 1);
    for (const char *text : {"Laskuluettelo", "Myyjä Oy", "Sivu 1", "Avoimet laskut väliltä 1 - 40",
                             "Hakusanalla ruuvi", "Nro", "Päivämäärä", "Saaja", "Veroton", "ALV", "Verollinen",
                             "Avoin saldo", "Viitenumero", "Asiakas"})
        QVERIFY2(first.contains(QString::fromUtf8(text)), text);
    // Neither the totals nor a second page number may show on page 1.
    QVERIFY(!first.contains(QStringLiteral("Yhteensä")));
    QVERIFY(!first.contains(QStringLiteral("Sivu 2")));

    // Page 2 repeats the head and the criteria line under its own page number, and holds the
    // totals and both VAT rates.
    const QString second = pageText(fileName, 2);
    for (const char *text : {"Laskuluettelo", "Sivu 2", "Avoimet laskut väliltä 1 - 40", "Yhteensä",
                             "ALV-erittely", "10 %", "24 %", "Vero"})
        QVERIFY2(second.contains(QString::fromUtf8(text)), text);
}

// No invoices: the head, the captions and a totals line of zeros, and no
// breakdown.
void tst_ListScripts::invoiceListEmpty()
{
    // No invoices and default criteria; landscape covers the other orientation.
    OPEN_REPORT_FIXTURE(fixture, QStringLiteral("sqlite"));
    InvoiceListPrintModel model(fixture->registry());
    model.setColumnFlags(allInvoiceListColumns);
    QVERIFY2(model.run(), qPrintable(model.lastError()));

    QString error;
    const QString fileName = m_folder.filePath(QStringLiteral("tyhja.pdf"));
    QVERIFY2(renderPdf(&model, QStringLiteral("invoice-list"), fileName, QPageLayout::Landscape, &error),
             qPrintable(error));
    // An empty list still gives exactly one page.
    QCOMPARE(pdfInfo(fileName, QStringLiteral("Pages")), QStringLiteral("1"));
    const QString text = pageText(fileName, 1);
    QVERIFY(text.contains(QStringLiteral("Laskut")));
    QVERIFY(text.contains(QStringLiteral("Yhteensä")));
    // Zero totals read as 0, the system locale's decimal point and 00; the check assumes the
    // report formats amounts with the system locale.
    QVERIFY(text.contains(QStringLiteral("0") + QLocale::system().decimalPoint() + QStringLiteral("00")));
    QVERIFY(!text.contains(QStringLiteral("ALV-erittely")));
}

// Totals past 21 474 836,47 are drawn as they are.
void tst_ListScripts::invoiceListLargeTotals()
{
    OPEN_REPORT_FIXTURE(fixture, QStringLiteral("sqlite"));
    const int customerId = fixture->addCustomer(1, QStringLiteral("Asiakas"));
    // Three invoices of 900 000 000 cents, each with one VAT-free line, add up to 2 700 000 000
    // cents, more than a 32-bit int (2 147 483 647) can hold.
    for (int number = 1; number <= 3; ++number) {
        const int invoiceId = fixture->addInvoice(number, customerId, march1, 900000000, 900000000);
        QVERIFY(fixture->addItem(invoiceId, 1, 900000000, 0));
    }
    InvoiceListPrintModel model(fixture->registry());
    model.setColumnFlags(allInvoiceListColumns);
    QVERIFY2(model.run(), qPrintable(model.lastError()));

    QString error;
    const QString fileName = m_folder.filePath(QStringLiteral("suuri.pdf"));
    QVERIFY2(renderPdf(&model, QStringLiteral("invoice-list"), fileName, QPageLayout::Landscape, &error),
             qPrintable(error));
    const QLocale locale = QLocale::system();
    // 2 700 000 000 cents as text: 27 000 000 formatted by the system locale, then its decimal
    // point and 00.
    const QString total = locale.toString(27000000) + locale.decimalPoint() + QStringLiteral("00");
    const QString text = pageText(fileName, 1);
    // Each row shows 9 000 000 and its decimals, so the larger figure can only come from the
    // totals; it must appear in at least three places, and the page text is printed on failure.
    QVERIFY2(text.count(total) >= 3, qPrintable(text));
}

// 40 payments under two criteria lines fill page 1; the totals line goes
// to page 2.
void tst_ListScripts::paymentListPages()
{
    OPEN_REPORT_FIXTURE(fixture, QStringLiteral("sqlite"));
    // The customer and the bank account exist before refresh, so the registry knows them when the
    // rows are drawn.
    const int customerId = fixture->addCustomer(17, QStringLiteral("Maksaja Oy"));
    const int accountId = fixture->addBankAccount(QStringLiteral("Nordea"), QStringLiteral("NDA"),
                                                  QStringLiteral("FI2112345600000785"));
    QString error;
    QVERIFY2(fixture->refresh(&error), qPrintable(error));
    fixture->registry()->settings()->sellerName = QStringLiteral("Myyjä Oy");
    // 40 invoices of 1000 cents, each paid in full on March 10 into that account, so every payment
    // passes the March range and the account filter.
    for (int number = 1; number <= 40; ++number) {
        const int invoiceId = fixture->addInvoice(number, customerId, march1, 1000, 0);
        QVERIFY(fixture->addPayment(invoiceId, QDate(2024, 3, 10), 1000, accountId) > 0);
    }

    PaymentPrintModel model(fixture->registry());
    model.setColumnFlags(allPaymentListColumns);
    model.paymentCriteria()->dateFrom = QDate(2024, 3, 1);
    model.paymentCriteria()->dateTo = QDate(2024, 3, 31);
    model.paymentCriteria()->bankAccountId = accountId;
    QVERIFY2(model.run(), qPrintable(model.lastError()));

    const QString fileName = m_folder.filePath(QStringLiteral("suoritukset.pdf"));
    QVERIFY2(renderPdf(&model, QStringLiteral("payment-list"), fileName, QPageLayout::Portrait, &error),
             qPrintable(error));
    QCOMPARE(pdfInfo(fileName, QStringLiteral("Title")), QStringLiteral("Suorituspäiväkirja"));
    QCOMPARE(pdfInfo(fileName, QStringLiteral("Pages")), QStringLiteral("2"));

    // The date line is read from the model, so the check does not depend on the locale's date
    // format.
    const QString criteria = model.value(QStringLiteral("criteria/0")).toString();
    const QString first = pageText(fileName, 1);
    // The account criteria line shows the bank's name and its IBAN in groups of four; the short
    // name and the customer appear in the rows.
    for (const QString &text : {QStringLiteral("Suorituspäiväkirja"), QStringLiteral("Myyjä Oy"),
                                QStringLiteral("Sivu 1"), criteria, QStringLiteral("Nordea FI21 1234 5600 0007 85"),
                                QStringLiteral("Maksaja"), QStringLiteral("Loppusumma"), QStringLiteral("Suoritus"),
                                QStringLiteral("Maksupäivä"), QStringLiteral("Pankkitili"), QStringLiteral("NDA"),
                                QStringLiteral("Maksaja Oy")})
        QVERIFY2(first.contains(text), qPrintable(text));
    // The totals line must not fit on page 1.
    QVERIFY(!first.contains(QStringLiteral("Yhteensä")));

    const QString second = pageText(fileName, 2);
    for (const QString &text : {QStringLiteral("Suorituspäiväkirja"), QStringLiteral("Sivu 2"), criteria,
                                QStringLiteral("Yhteensä")})
        QVERIFY2(second.contains(text), qPrintable(text));
}

// 42 customers fill a portrait page down to 282 mm; the 43rd starts page 2.
void tst_ListScripts::customerListPages()
{
    // No database: a bare Registry supplies the seller name, and the model is filled by hand.
    Registry registry;
    registry.settings()->sellerName = QStringLiteral("Myyjä Oy");
    // The vector owns the customers while the model gets raw pointers; declared before the model,
    // it is destroyed after it, so the pointers stay valid for the model's whole life.
    std::vector<std::unique_ptr<Customer>> customers;
    CustomerListPrintModel model(&registry);
    for (int i = 1; i <= 43; ++i) {
        customers.emplace_back(new Customer);
        customers.back()->number = i;
        customers.back()->name = QStringLiteral("Asiakas %1").arg(i);
        customers.back()->townName = QStringLiteral("Espoo");
        model.addCustomer(customers.back().get());
    }

    QString error;
    const QString fileName = m_folder.filePath(QStringLiteral("asiakkaat.pdf"));
    QVERIFY2(renderPdf(&model, QStringLiteral("customer-list"), fileName, QPageLayout::Portrait, &error),
             qPrintable(error));
    QCOMPARE(pdfInfo(fileName, QStringLiteral("Title")), QStringLiteral("Asiakasluettelo"));
    QCOMPARE(pdfInfo(fileName, QStringLiteral("Pages")), QStringLiteral("2"));
    const QString first = pageText(fileName, 1);
    for (const char *text : {"Asiakasluettelo", "Myyjä Oy", "Sivu 1", "Nro", "Nimi", "Lähiosoite",
                             "Postitoimipaikka", "Yhteyshenkilö", "Asiakas 42"})
        QVERIFY2(first.contains(QString::fromUtf8(text)), text);
    QVERIFY(!first.contains(QStringLiteral("Asiakas 43")));
    // No customer has a phone number, so the phone caption must be absent.
    QVERIFY(!first.contains(QStringLiteral("Puhelinnumero")));
    const QString second = pageText(fileName, 2);
    QVERIFY(second.contains(QStringLiteral("Sivu 2")));
    QVERIFY(second.contains(QStringLiteral("Asiakas 43")));
}

// In landscape the phone column appears only when a customer has a number.
void tst_ListScripts::customerListPhoneColumn()
{
    Registry registry;
    // The model keeps a pointer to this customer, so the phone number set before the second render
    // is seen without adding the customer again.
    Customer first;
    first.number = 1;
    first.name = QStringLiteral("Ensimmäinen");
    first.emailAddress = QStringLiteral("eka@example.com");
    CustomerListPrintModel model(&registry);
    model.addCustomer(&first);

    QString error;
    const QString fileName = m_folder.filePath(QStringLiteral("vaaka.pdf"));
    QVERIFY2(renderPdf(&model, QStringLiteral("customer-list"), fileName, QPageLayout::Landscape, &error),
             qPrintable(error));
    QString text = pageText(fileName, 1);
    // Landscape shows the e-mail column together with the address.
    QVERIFY(text.contains(QStringLiteral("Sähköpostiosoite")));
    QVERIFY(text.contains(QStringLiteral("eka@example.com")));
    QVERIFY(!text.contains(QStringLiteral("Puhelinnumero")));

    first.phoneNumber = QStringLiteral("040 1234567");
    // The second render overwrites the same file.
    QVERIFY2(renderPdf(&model, QStringLiteral("customer-list"), fileName, QPageLayout::Landscape, &error),
             qPrintable(error));
    text = pageText(fileName, 1);
    QVERIFY(text.contains(QStringLiteral("Puhelinnumero")));
    QVERIFY(text.contains(QStringLiteral("040 1234567")));
}

// 40 products fill page 1 down to 277 mm; the 41st starts page 2.
void tst_ListScripts::productListPages()
{
    Registry registry;
    registry.settings()->sellerName = QStringLiteral("Myyjä Oy");
    // Declared before the model for the same reason as the customers above.
    std::vector<std::unique_ptr<Product>> products;
    ProductListPrintModel model(&registry);
    for (int i = 1; i <= 41; ++i) {
        products.emplace_back(new Product);
        products.back()->number = QStringLiteral("P%1").arg(i);
        products.back()->name = QStringLiteral("Tuote %1").arg(i);
        products.back()->unitCode = QStringLiteral("kpl");
        // 123456 is drawn as 12, the decimal point and 3456, so product amounts carry four
        // decimals: 123456 / 10000 = 12.3456.
        products.back()->amount = 123456;
        products.back()->vatRate = 2400;
        model.addProduct(products.back().get());
    }

    QString error;
    const QString fileName = m_folder.filePath(QStringLiteral("tuotteet.pdf"));
    QVERIFY2(renderPdf(&model, QStringLiteral("product-list"), fileName, QPageLayout::Portrait, &error),
             qPrintable(error));
    QCOMPARE(pdfInfo(fileName, QStringLiteral("Title")), QStringLiteral("Tuoteluettelo"));
    QCOMPARE(pdfInfo(fileName, QStringLiteral("Pages")), QStringLiteral("2"));
    const QString point = QLocale::system().decimalPoint();
    const QString first = pageText(fileName, 1);
    for (const QString &text : {QStringLiteral("Tuoteluettelo"), QStringLiteral("Myyjä Oy"), QStringLiteral("Sivu 1"),
                                QStringLiteral("Yksikkö"), QStringLiteral("Verollinen"), QStringLiteral("ALV-%"),
                                QStringLiteral("Tuote 40"), QStringLiteral("12") + point + QStringLiteral("3456")})
        QVERIFY2(first.contains(text), qPrintable(text));
    QVERIFY(!first.contains(QStringLiteral("Tuote 41")));
    const QString second = pageText(fileName, 2);
    QVERIFY(second.contains(QStringLiteral("Sivu 2")));
    QVERIFY(second.contains(QStringLiteral("Tuote 41")));
}

// QTEST_MAIN rather than the GUI-less variant, because drawing text into a PDF needs a GUI
// application for fonts.
QTEST_MAIN(tst_ListScripts)
#include "tst_listscripts.moc"
