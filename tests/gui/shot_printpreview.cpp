/*
 * Seeds one SQLite company in initTestCase with four customers, twenty-four invoices and three
 * rows on the last invoice. It then shows four windows and saves a screenshot of each: the invoice
 * preview, the invoice list preview, the search dialog filled from criteria and the script error
 * dialog. The company, registry and model live in members shared by all tests and are released in
 * cleanupTestCase in reverse order of creation. Every screenshot goes through save, which shows
 * the window and waits before grabbing it.
 */
#include "core/invoice.h"
#include "core/invoicecriteria.h"
#include "core/invoiceitem.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/main/mainmodel.h"
#include "gui/widgets/scripterrordialog.h"
#include "gui/workflow/invoicelistprintpreviewdialog.h"
#include "gui/workflow/invoiceprintpreviewdialog.h"
#include "gui/workflow/searchdialog.h"
#include "print/invoiceprintmodel.h"
#include "print/printscriptengine.h"
#include "print/scripthelper.h"
#include "tests/gui/support/testcompany.h"

#include <QDir>
#include <QLineEdit>
#include <QScreen>
#include <QtTest>

// The report previews (an invoice and the invoice list), the search dialog
// and the script error window on a real X server (run under xvfb-run),
// saved as build artefacts for a person to look at.
class ShotPrintPreview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void invoicePreview();
    void invoiceListPreview();
    void searchDialog();
    void scriptErrorWindow();

private:
    void save(QWidget *window, const QString &name);

    // Created in initTestCase; holding it in a unique_ptr lets cleanupTestCase choose the order of
    // destruction.
    std::unique_ptr<TestCompany> m_company;
    std::unique_ptr<Registry> m_registry;
    std::unique_ptr<MainModel> m_model;
    // Id of the last seeded invoice, which gets the rows and is the one previewed.
    int m_invoiceId = -1;
};

void ShotPrintPreview::initTestCase()
{
    Q_INIT_RESOURCE(images);
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
    m_company = std::make_unique<TestCompany>(QStringLiteral("sqlite"));
    QVERIFY(qputenv("HOME", m_company->folder().toLocal8Bit()));
    m_registry = std::make_unique<Registry>();
    m_model = std::make_unique<MainModel>(m_registry.get());
    QVERIFY(m_company->open(m_registry.get(), m_model.get()));
    std::unique_ptr<Query> query(m_registry->database()->query());
    const QStringList names{"Kahvila Aamukaste", "Rakennus Oy Virtanen", "Tmi Laaksonen", "Meriharju Ky"};
    QList<int> customers;
    for (const QString &name : names)
        customers << TestCompany::addCustomer(query.get(), name);
    const QDate today = QDate::currentDate();
    for (int number = 1; number <= 24; ++number) {
        // Invoices lie five days apart: number 24 is dated today and number 1 is 115 days earlier.
        const QDate date = today.addDays(-5 * (24 - number));
        // The last one gets rows below; its total is theirs.
        const int total = number == 24 ? 160891 : 12000 + number * 4575;
        const int id = TestCompany::addInvoice(query.get(), number, customers.at(number % customers.size()), date,
                                               date.addDays(14), total, number % 3 == 0 ? 0 : total);
        QVERIFY(id >= 0);
        // Overwritten on each pass, so it ends as the id of invoice 24.
        m_invoiceId = id;
    }
    QVERIFY(m_registry->fetchCustomers(query.get()));
    const struct
    {
        const char *name;
        long long quantity, price;
    } rows[] = {{"Suunnittelutyö", 120000, 850000}, {"Asennus", 35000, 620000}, {"Matkakulut", 10000, 450000}};
    int rowNumber = 0;
    for (const auto &row : rows) {
        InvoiceItem item;
        item.invoiceId = m_invoiceId;
        item.productName = QString::fromUtf8(row.name);
        item.productNumber = QStringLiteral("");
        item.unitCode = QStringLiteral("h");
        item.quantity = row.quantity;
        item.amount = row.price;
        item.vatRate = 2550;
        item.vatExcluded = true;
        item.text = QStringLiteral("");
        // Rows get numbers 0, 1 and 2 in array order.
        item.rowNumber = rowNumber++;
        QVERIFY2(query->saveInvoiceItem(&item), qPrintable(query->lastError()));
    }
}

void ShotPrintPreview::cleanupTestCase()
{
    // Model first, then registry, then company: the reverse of creation, since each later object
    // was built on an earlier one.
    m_model.reset();
    m_registry.reset();
    m_company.reset();
}

void ShotPrintPreview::save(QWidget *window, const QString &name)
{
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // Pauses so the window has painted before the grab.
    QTest::qWait(700);
    const QString folder = QStringLiteral(NORVELA_BINARY_DIR "/artifacts");
    QVERIFY(QDir().mkpath(folder));
    const QPixmap shot = window->screen()->grabWindow(window->winId());
    QVERIFY(!shot.isNull());
    QVERIFY(shot.save(folder + QLatin1Char('/') + name));
}

void ShotPrintPreview::invoicePreview()
{
    InvoicePrintPreviewDialog dialog(m_registry.get());
    dialog.addSendMailButton();
    // Parented to the dialog, so it is deleted with the dialog at the end of this scope.
    auto *model = new InvoicePrintModel(m_registry.get(), &dialog);
    model->criteria()->id = m_invoiceId;
    // The invoice script must be in the dialog's engine before the preview is updated.
    QVERIFY(ScriptHelper(m_registry.get()).loadInvoiceScript(dialog.scriptEngine()));
    dialog.setInvoicePrintModel(model);
    QVERIFY(dialog.updatePrintPreview(model));
    dialog.resize(1000, 760);
    save(&dialog, QStringLiteral("printpreview-invoice.png"));
}

void ShotPrintPreview::invoiceListPreview()
{
    InvoiceListPrintPreviewDialog dialog(m_registry.get());
    QVERIFY(ScriptHelper(m_registry.get()).loadInvoiceListScript(dialog.scriptEngine()));
    // Fetches the list only after its script is loaded.
    dialog.findInvoices();
    dialog.resize(1000, 760);
    save(&dialog, QStringLiteral("printpreview-invoicelist.png"));
}

void ShotPrintPreview::searchDialog()
{
    SearchDialog dialog(m_registry.get());
    dialog.setPaymentCriteriaEnabled(true);
    InvoiceCriteria criteria;
    criteria.dateFrom = QDate(QDate::currentDate().year(), 3, 1);
    criteria.dateTo = QDate(QDate::currentDate().year(), 3, 31);
    criteria.numberFrom = 10;
    criteria.numberTo = 24;
    criteria.text = QStringLiteral("asennus*");
    criteria.balanceMode = 1;
    // Copies the criteria into the dialog's fields after payment criteria have been enabled.
    dialog.fromCriteria(&criteria);
    save(&dialog, QStringLiteral("searchdialog.png"));
}

void ShotPrintPreview::scriptErrorWindow()
{
    ScriptErrorDialog dialog;
    dialog.appendText(QStringLiteral("ReferenceError: identifier 'laskunSumma' undefined\n"
                                     "    at print (laskupohja:42)\n    at [anon] (duk_js_call.c:2917) internal"));
    // Contains HTML tags, so the screenshot shows how markup in a message is displayed.
    dialog.appendText(QStringLiteral("Virheellinen merkintä: <b>lihavoitu</b> näkyy sellaisenaan."));
    save(&dialog, QStringLiteral("scripterrordialog.png"));
}

QTEST_MAIN(ShotPrintPreview)
#include "shot_printpreview.moc"
