// Writes 1 000 one-page invoice PDFs with the built-in invoice layout, one
// file per invoice as the PDF export does, and compares the time with a bare
// QPainter replaying each invoice's own page onto a QPdfWriter: what the
// layout drew, recorded call by call as it reached the device (the same
// texts in the same faces, the same lines, the barcode's bars), the two
// taking turns file by file. Prints both times and their ratio (the layout
// aims at 2 or below).
// Run from a release-like build: build/bench/bench_invoicepdf [invoices]

#include "bench/recordeddrawing.h"
#include "core/bankaccount.h"
#include "core/customer.h"
#include "core/decimal.h"
#include "core/heapsettings.h"
#include "core/invoice.h"
#include "core/invoiceitem.h"
#include "core/settings.h"
#include "db/query.h"
#include "db/registry.h"
#include "db/sqlitedatabase.h"
#include "print/invoiceprintmodel.h"
#include "print/printscriptengine.h"

#include <QBuffer>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPageSize>
#include <QPdfWriter>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

void fail(const char *what, const QString &error)
{
    std::fprintf(stderr, "%s: %s\n", what, qPrintable(error));
    std::exit(1);
}

InvoiceItem row(const QString &number, const QString &name, long long quantity, long long amount, int vatRate)
{
    InvoiceItem item;
    item.productNumber = number;
    item.productName = name;
    item.quantity = quantity;
    item.unitCode = QStringLiteral("kpl");
    item.setAmountVatIncluded(amount);
    item.vatRate = vatRate;
    item.text = QString(QLatin1String(""));
    return item;
}

// A company database with the given number of invoices of three rows each.
void fillDatabase(Database *database, Registry *registry, int invoices)
{
    std::unique_ptr<Query> query(database->query());
    if (!registry->fetchSettings(query.get()))
        fail("settings", query->lastError());
    Settings *settings = registry->settings();
    settings->sellerName = QStringLiteral("Norvela Testi Oy");
    settings->sellerStreetName = QStringLiteral("Laskukatu 5");
    settings->sellerPostCode = QStringLiteral("00100");
    settings->sellerTownName = QStringLiteral("Helsinki");
    settings->sellerCountry = QStringLiteral("Suomi");
    settings->sellerBusinessId = QStringLiteral("1234567-1");
    settings->setProperty(QStringLiteral("seller/phoneNumber"), QStringLiteral("09 555 1234"));
    settings->setProperty(QStringLiteral("settings/periodForComplaints"), QStringLiteral("7 päivää"));

    BankAccount account;
    account.name = QStringLiteral("Aktia");
    account.iban = QStringLiteral("FI7944052020036082");
    account.bic = QStringLiteral("HELSFIHH");
    account.visible = true;
    Customer customer;
    customer.number = 1001;
    customer.name = QStringLiteral("Asiakas Oy");
    customer.streetName = QStringLiteral("Ostajantie 2");
    customer.postCode = QStringLiteral("02100");
    customer.townName = QStringLiteral("Espoo");
    if (!database->transaction() || !query->saveSettings(settings) || !query->saveBankAccount(&account)
        || !query->saveCustomer(&customer))
        fail("company data", query->lastError());

    for (int number = 1; number <= invoices; ++number) {
        Invoice invoice;
        invoice.customerId = customer.id;
        invoice.number = number;
        invoice.date = QDate(2010, 5, 29);
        invoice.dueDate = QDate(2010, 6, 12);
        invoice.paymentTerms = QStringLiteral("14 päivää netto");
        invoice.delivery = QStringLiteral("Nouto");
        invoice.buyerRef = QStringLiteral("Tilaus %1").arg(number);
        invoice.sellerRef = QStringLiteral("MM");
        invoice.interestOnArrears = 800;
        invoice.referenceNumber = Invoice::appendCheckDigitToReferenceNumber(QString::number(1000 + number));
        invoice.totalAmount = 488315;
        invoice.balance = 488315;
        if (!query->saveInvoice(&invoice))
            fail("invoice", query->lastError());
        QList<InvoiceItem> items = {row(QStringLiteral("P-100"), QStringLiteral("Konsultointi"), 20000, 15000000, 2400),
                                    row(QStringLiteral("K-7"), QStringLiteral("Kirja"), 10000, 18831500, 1400),
                                    row(QStringLiteral("T-3"), QStringLiteral("Tarvike"), 10000, 0, 2400)};
        for (int i = 0; i < items.size(); ++i) {
            items[i].invoiceId = invoice.id;
            items[i].rowNumber = i;
            if (!query->saveInvoiceItem(&items[i]))
                fail("invoice row", query->lastError());
        }
    }
    if (!database->commit())
        fail("commit", database->lastError());
    if (!registry->fetchSettings(query.get()) || !registry->fetchCustomers(query.get())
        || !registry->fetchBankAccounts(query.get()))
        fail("registry", query->lastError());
}

void setUpWriter(QPdfWriter &writer, const QString &title)
{
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("%1 %2").arg(QStringLiteral(NORVELA_APPLICATION_NAME),
                                                   QStringLiteral(NORVELA_VERSION)));
}

} // namespace

int main(int argc, char *argv[])
{
    // Set up as the programs set themselves up; both sides run with it.
    HeapSettings::keepFreedMemory();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    Q_INIT_RESOURCE(scripts);
    Decimal::registerMetaType();
    QLoggingCategory::setFilterRules(QStringLiteral("norvela.*.debug=false"));
    const int invoices = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 1000;

    QTemporaryDir folder;
    QSettings entry(folder.filePath(QStringLiteral("Norvela.ini")), QSettings::IniFormat);
    entry.setValue(QStringLiteral("name"), QStringLiteral("Norvela Testi Oy"));
    entry.setValue(QStringLiteral("filename"), folder.filePath(QStringLiteral("company.sqlite")));
    SQLiteDatabase database;
    database.setCreateIfNotExist(true);
    if (!database.open(&entry))
        fail("opening the database", database.lastError());
    QString summary;
    double scriptSeconds = 0;
    double bareSeconds = 0;
    {
        Registry registry;
        registry.setDatabase(&database);
        fillDatabase(&database, &registry, invoices);

        InvoicePrintModel all(&registry);
        if (!all.run())
            fail("fetching the invoices", all.lastError());
        QFile scriptFile(QStringLiteral(":/scripts/invoice.js"));
        if (!scriptFile.open(QIODevice::ReadOnly))
            fail("script", scriptFile.errorString());
        PrintScriptEngine engine;
        InvoicePrintModel model(&registry);
        engine.setModel(&model);
        if (!engine.evaluate(scriptFile.readAll()))
            fail("evaluating the script", engine.lastError());

        // Both sides draw at the PDF writer's resolution.
        QBuffer probe;
        const int dpi = QPdfWriter(&probe).resolution();

        // The two sides take turns file by file, so that both meet the same
        // load on a busy machine. Each invoice's page is recorded after the
        // layout wrote it, untimed, so that the recording prepares nothing
        // for the layout's own run; every invoice is one page.
        QElapsedTimer timer;
        qint64 scriptNs = 0;
        qint64 bareNs = 0;
        for (int i = 0; i < invoices; ++i) {
            timer.start();
            model.clear();
            model.copyInvoice(&all, i);
            {
                QPdfWriter writer(folder.filePath(QStringLiteral("lasku-%1.pdf").arg(i + 1)));
                setUpWriter(writer, model.title());
                if (!engine.print(&writer))
                    fail("printing", engine.lastError());
            }
            scriptNs += timer.nsecsElapsed();

            DisplayList calls(dpi);
            if (!recordDrawing(&engine, &calls))
                fail("recording", engine.lastError());
            if (calls.engine().pageCount() != 1)
                fail("recording",
                     QStringLiteral("invoice %1 took %2 pages").arg(i + 1).arg(calls.engine().pageCount()));
            if (i == 0)
                summary = recordedDrawingSummary(calls.engine());
            const QString title = model.title();
            timer.start();
            {
                QPdfWriter writer(folder.filePath(QStringLiteral("bare-%1.pdf").arg(i + 1)));
                setUpWriter(writer, title);
                calls.engine().replay(&writer);
            }
            bareNs += timer.nsecsElapsed();
        }
        scriptSeconds = scriptNs / 1e9;
        bareSeconds = bareNs / 1e9;
    }
    database.close();

    std::printf("%d invoices, one page each: %s\n", invoices, qPrintable(summary));
    std::printf("invoice layout: %.3f s (%.2f ms per file)\n", scriptSeconds, scriptSeconds * 1000 / invoices);
    std::printf("bare QPainter replaying the page on a QPdfWriter: %.3f s (%.2f ms per file)\n", bareSeconds,
                bareSeconds * 1000 / invoices);
    std::printf("ratio: %.2f (target 2 or below)\n", scriptSeconds / bareSeconds);
    return 0;
}
