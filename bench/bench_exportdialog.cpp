// Exports INVOICES invoices (three rows each) of an SQLite company to one PDF
// file per invoice twice: through the export dialog, in this process, as the
// user's OK runs it, and with the built norvela-cli (--export-invoices
// format=pdf), timed from start to exit. Prints the best of ROUNDS runs of
// each side and their ratio, and the longest pause of the dialog's event
// loop during its run (how long the window went without answering). Exits
// with 1 when the ratio is above 3, with 2 when a run failed.
//
//     bench_exportdialog [INVOICES] [ROUNDS]

#include "eventgap.h"
#include "core/customer.h"
#include "core/invoice.h"
#include "core/invoiceitem.h"
#include "core/invoicecriteria.h"
#include "core/bankaccount.h"
#include "core/settings.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/main/mainmodel.h"
#include "gui/workflow/exportdialog.h"
#include "tests/cli/support/companydatabases.h"
#include "tests/gui/support/testcompany.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

// The program exits with 1 when the best dialog time divided by the best norvela-cli time exceeds
// this value.
const double targetRatio = 3.0;
QTextStream out(stdout);

// Writes seller settings, one bank account, 200 customers and invoiceCount invoices of three rows
// each, all in one transaction. It then closes the database, so the registry and the CLI open it
// afresh.
bool seed(const CompanyDatabases::Entry &entry, const QString &scratch, int invoiceCount)
{
    QString error;
    std::unique_ptr<Database> database(CompanyDatabases::open(entry, scratch, &error));
    if (!database) {
        out << error << Qt::endl;
        return false;
    }
    std::unique_ptr<Query> query(database->query());
    Settings settings;
    // The stored settings are read first when a row exists, so only the seller fields set below
    // change.
    if (query->fetchSettings() && query->next())
        query->settings(&settings);
    settings.sellerName = QStringLiteral("Norvela Testi Oy");
    settings.sellerStreetName = QStringLiteral("Laskukatu 5");
    settings.sellerPostCode = QStringLiteral("00100");
    settings.sellerTownName = QStringLiteral("Helsinki");
    settings.sellerBusinessId = QStringLiteral("1234567-1");
    BankAccount account;
    account.name = QStringLiteral("Testipankki");
    account.shortName = QStringLiteral("Pankki");
    account.iban = QStringLiteral("FI7944052020036082");
    account.bic = QStringLiteral("HELSFIHH");
    bool ok = database->transaction() && query->saveSettings(&settings) && query->saveBankAccount(&account);
    QList<int> customers;
    // Each loop tests ok, so the first failed insert stops all further seeding and the commit is
    // skipped.
    for (int i = 0; ok && i < 200; ++i) {
        const int id = TestCompany::addCustomer(query.get(), QStringLiteral("Asiakas %1 Oy").arg(i));
        ok = id > 0;
        customers << id;
    }
    const QDate first(2026, 1, 1);
    for (int number = 1; ok && number <= invoiceCount; ++number) {
        // The dates spread over 300 days from 1 January 2026. Invoice 300 falls on 1 January, and
        // invoice 301 on 2 January.
        const QDate date = first.addDays(number % 300);
        // Invoices cycle through the 200 customers: invoice 1 goes to customers[1], and invoice
        // 200 to customers[0].
        const int invoiceId = TestCompany::addInvoice(query.get(), number, customers.at(number % customers.size()),
                                                      date, date.addDays(14), 37200, 37200);
        ok = invoiceId > 0;
        for (int row = 0; ok && row < 3; ++row) {
            InvoiceItem item;
            item.invoiceId = invoiceId;
            item.productNumber = QStringLiteral("P%1").arg(row + 1);
            item.productName = QStringLiteral("Tuote %1").arg(row + 1);
            item.quantity = 10000 * (row + 1);
            item.unitCode = QStringLiteral("kpl");
            item.setAmountVatIncluded(100000);
            item.vatRate = 2400;
            // The rows of an invoice are numbered 0, 1 and 2, in the order they are saved.
            item.rowNumber = row;
            item.text = QLatin1String("");
            ok = query->saveInvoiceItem(&item);
        }
    }
    ok = ok && database->commit();
    if (!ok)
        out << "seeding failed: " << query->lastError() << Qt::endl;
    // The query is released before its database is closed.
    query.reset();
    database->close();
    return ok;
}

// Milliseconds of one command-line export; -1 on failure.
double runCli(const QString &settingsPath, const QString &folder, const QString &home)
{
    // HOME points at the temporary folder, so any path the child process derives from HOME lies
    // inside it.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    QProcess process;
    process.setProcessEnvironment(environment);
    // The CLI's standard output is discarded. Standard error is kept for the failure message.
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    // The timer starts before start(), so launching the process counts toward the CLI's time.
    timer.start();
    process.start(QStringLiteral(NORVELA_CLI_PATH),
                  {QStringLiteral("-c"), settingsPath, QStringLiteral("--export-invoices"), QStringLiteral("format=pdf"),
                   QStringLiteral("filename=") + folder + QStringLiteral("/lasku-$i.pdf")});
    // The CLI gets 30 s to start and unlimited time to finish. A non-zero exit code counts as a
    // failure.
    if (!process.waitForStarted(30000) || !process.waitForFinished(-1) || process.exitCode() != 0) {
        out << "norvela-cli failed: " << process.readAllStandardError() << Qt::endl;
        return -1;
    }
    return timer.nsecsElapsed() / 1e6;
}

// Milliseconds of one export run of the dialog, and the longest pause of
// the event loop in it; -1 on failure.
double runDialog(Registry *registry, const QString &folder, double *longestPauseMs)
{
    // Each run builds a fresh dialog. It clears the criteria and sets the widgets by object name:
    // all invoices, PDF only, one file per invoice, no folder opened afterwards.
    ExportDialog dialog(registry);
    dialog.criteria()->clear();
    dialog.findChild<QRadioButton *>(QStringLiteral("allInvoicesRadioButton"))->setChecked(true);
    dialog.findChild<QCheckBox *>(QStringLiteral("pdfCheckBox"))->setChecked(true);
    dialog.findChild<QCheckBox *>(QStringLiteral("finvoiceCheckBox"))->setChecked(false);
    dialog.findChild<QCheckBox *>(QStringLiteral("openPdfDirCheckBox"))->setChecked(false);
    dialog.findChild<QCheckBox *>(QStringLiteral("separatePdfFilesCheckBox"))->setChecked(true);
    dialog.findChild<QLineEdit *>(QStringLiteral("pdfDirectoryLineEdit"))->setText(folder);
    dialog.findChild<QLineEdit *>(QStringLiteral("pdfTemplateLineEdit"))->setText(QStringLiteral("lasku-$i.pdf"));
    dialog.show();

    EventGapMeter gaps;
    // The meter starts before the click. click() emits its signal synchronously, so the whole OK
    // runs before it returns, and a tick is recorded only when the OK lets the event loop run.
    gaps.start();
    QElapsedTimer timer;
    timer.start();
    dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->click();
    // The elapsed time is read before the meter stops, so stopping it is not timed.
    const double elapsed = timer.nsecsElapsed() / 1e6;
    gaps.stop();
    *longestPauseMs = gaps.longestMs();
    if (dialog.result() != QDialog::Accepted) {
        out << "the dialog's run failed" << Qt::endl;
        return -1;
    }
    return elapsed;
}

} // namespace

int main(int argc, char *argv[])
{
    // The offscreen platform is used unless the caller chose one, so the dialog can run without a
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Norvela"));
    QLoggingCategory::setFilterRules(QStringLiteral("norvela.*=false"));
    const QStringList arguments = QCoreApplication::arguments();
    // std::max keeps both values at least 1. Text that is not a number, such as "abc", gives 0 and
    // becomes 1.
    const int invoiceCount = arguments.size() > 1 ? std::max(1, arguments.at(1).toInt()) : 1000;
    const int rounds = arguments.size() > 2 ? std::max(1, arguments.at(2).toInt()) : 3;

    QTemporaryDir dir;
    // Company number 1 here matches setDatabaseNumber(1) and the QVariant(1) written to the
    // settings file.
    const CompanyDatabases::Entry entry = CompanyDatabases::sqliteEntry(1, dir.filePath(QStringLiteral("yritys.sqlite")));
    QString error;
    if (!CompanyDatabases::create(entry, &error)) {
        out << error << Qt::endl;
        return 2;
    }
    const QString settingsPath = dir.filePath(QStringLiteral("norvela.conf"));
    // The registry and the CLI (through -c) both read this settings file, so both sides export the
    // same company.
    CompanyDatabases::writeSettings(settingsPath, {entry}, QVariant(1));
    if (!seed(entry, dir.path(), invoiceCount))
        return 2;

    Registry registry;
    registry.loadSettings(settingsPath);
    registry.setDatabaseNumber(1);
    MainModel model(&registry);
    // A non-zero result from openDatabase, or a failed fetch, ends the run with 2 before any
    // timing.
    if (model.openDatabase(0, false) != 0 || !model.fetchData()) {
        out << "opening the company failed: " << model.lastError() << Qt::endl;
        return 2;
    }

    out << invoiceCount << " invoices, one PDF file each" << Qt::endl;
    double bestDialog = -1;
    double bestCli = -1;
    double pauseOfBest = 0;
    for (int round = 0; round < rounds; ++round) {
        // Each round gets its own folders, so the file counts below belong to one side and one
        // round.
        const QString dialogFolder = dir.filePath(QStringLiteral("dialog-%1").arg(round));
        const QString cliFolder = dir.filePath(QStringLiteral("cli-%1").arg(round));
        QDir().mkpath(dialogFolder);
        QDir().mkpath(cliFolder);
        double pause = 0;
        double dialogMs = -1;
        double cliMs = -1;
        // The two sides take turns at going first.
        for (int side = 0; side < 2; ++side) {
            // Round 0 runs the dialog first, round 1 the CLI first, and so on, so neither side
            // always gets the warmer caches.
            if ((side + round) % 2 == 0)
                dialogMs = runDialog(&registry, dialogFolder, &pause);
            else
                cliMs = runCli(settingsPath, cliFolder, dir.path());
        }
        if (dialogMs < 0 || cliMs < 0)
            return 2;
        // Each side must have written exactly one file per invoice, otherwise the run counts as
        // failed.
        const int dialogFiles = QDir(dialogFolder).entryList(QDir::Files).size();
        const int cliFiles = QDir(cliFolder).entryList(QDir::Files).size();
        if (dialogFiles != invoiceCount || cliFiles != invoiceCount) {
            out << "files: dialog " << dialogFiles << ", norvela-cli " << cliFiles << Qt::endl;
            return 2;
        }
        out << "  round " << round + 1 << ": dialog " << QString::number(dialogMs / 1000.0, 'f', 3)
            << " s (longest pause " << QString::number(pause, 'f', 0) << " ms), norvela-cli "
            << QString::number(cliMs / 1000.0, 'f', 3) << " s, ratio " << QString::number(dialogMs / cliMs, 'f', 2)
            << Qt::endl;
        // The pause kept is the one from the fastest dialog run, not the smallest pause of any
        // round.
        if (bestDialog < 0 || dialogMs < bestDialog) {
            bestDialog = dialogMs;
            pauseOfBest = pause;
        }
        if (bestCli < 0 || cliMs < bestCli)
            bestCli = cliMs;
        // The folders are removed after every round, so the files do not pile up in the temporary
        // folder.
        QDir(dialogFolder).removeRecursively();
        QDir(cliFolder).removeRecursively();
    }
    // The two bests may come from different rounds. Their quotient decides the exit code.
    const double ratio = bestDialog / bestCli;
    out << "best: dialog " << QString::number(bestDialog / 1000.0, 'f', 3) << " s (longest pause "
        << QString::number(pauseOfBest, 'f', 0) << " ms), norvela-cli " << QString::number(bestCli / 1000.0, 'f', 3)
        << " s, ratio " << QString::number(ratio, 'f', 2) << " (target at most " << targetRatio << ")" << Qt::endl;
    return ratio <= targetRatio ? 0 : 1;
}
