/*
 * A stress test of invoice numbering while other programs write. For each backend and each desktop
 * path, two norvela-cli writers keep adding invoices for Aakkonen Oy while the path runs 30 times
 * against the same company database. Each round sends every writer a batch of commands and then
 * runs the path once. Afterwards the test checks that the writers reported no error and one OK per
 * command. It also checks that the invoice table repeats no number and that the path's invoices
 * fall among the writers' ones.
 */
#include "core/invoice.h"
#include "core/invoiceitem.h"
#include "core/product.h"
#include "core/settings.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/main/mainmodel.h"
#include "gui/workflow/copydialog.h"
#include "gui/workflow/kroneldialog.h"
#include "tests/gui/support/cliprocess.h"
#include "tests/gui/support/modalanswerer.h"
#include "tests/gui/support/testcompany.h"
#include "tests/support/testenvironment.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

// Numbering while other programs write: the desktop program's paths that
// read the highest invoice number and then insert (the window's save, group
// invoicing and the Kronel import) run again and again while norvela-cli
// processes add invoices to the same company database. Every invoice keeps
// a number of its own, and no write fails because another program holds
// the database.
class TestConcurrentNumbering : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void numbersStayDistinct_data();
    void numbersStayDistinct();

private:
    // Members are destroyed in reverse order, so the model goes before the registry it was given
    // and the company goes last. Customer ids stay -1 until setUp adds them, and source holds
    // invoice 1 as read back from the database.
    struct Fixture {
        std::unique_ptr<TestCompany> company;
        std::unique_ptr<Registry> registry;
        std::unique_ptr<MainModel> model;
        int aakkonen = -1;
        int bertta = -1;
        int cecilia = -1;
        Invoice source;
    };
    // Three customers and a product, Aakkonen Oy's invoice 1 with one row
    // (the source of group invoicing), and a Kronel file with work for
    // Bertta Ky and Cecilia Tmi in the folder the Kronel import remembers.
    bool setUp(Fixture &fixture, const QString &backend);
    // One run of the path; false with the reason when it failed, true when
    // it saved its invoices or was refused for a number taken meanwhile.
    bool runPath(Fixture &fixture, const QString &path, QString *failure);
    // Starts a norvela-cli that reads its commands from a pipe, its
    // responses going into a file of the folder.
    QProcess *startWriter(const Fixture &fixture, int index);

    // Handed to every writer as its runtime folder. initTestCase limits it to its owner.
    QTemporaryDir m_runtimeDir;
    // Made again for each test function by init. runPath counts the message boxes it records in
    // each run.
    std::unique_ptr<ModalAnswerer> m_answerer;
    // Kept here so that cleanup can kill writers that a failed QVERIFY left running.
    std::vector<std::unique_ptr<QProcess>> m_writers;
};

namespace {

// Each writer gets its own output file, for example cli-0.out and cli-1.out.
const int writerCount = 2;
// Each run of the desktop program's path has this many more invoices for
// each writer to add meanwhile, so that the writers are busy throughout.
const int invoicesPerRun = 25;
// With 25 invoices per run, each writer must report 30 × 25 = 750 OK responses.
const int runs = 30;

// Accepts the dialog the way a user does, through the Ok button of its child named buttonBox.
void clickOk(QDialog &dialog)
{
    dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->click();
}

// For example, index 1 gives <folder>/cli-1.out. The writer's stderr goes to the same name with
// .err added.
QString outputName(const QString &folder, int index)
{
    return QDir(folder).filePath(QStringLiteral("cli-%1.out").arg(index));
}

} // namespace

void TestConcurrentNumbering::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
    QLoggingCategory::setFilterRules(QStringLiteral("norvela.*.debug=false"));
    QVERIFY(m_runtimeDir.isValid());
    // Only the owner may read, write and enter the folder the writers use at run time.
    QVERIFY(QFile::setPermissions(m_runtimeDir.path(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
}

void TestConcurrentNumbering::init()
{
    // Every question is answered Yes, so the copy of group invoicing and the Kronel import go
    // ahead.
    m_answerer = std::make_unique<ModalAnswerer>(QMessageBox::Yes);
}

void TestConcurrentNumbering::cleanup()
{
    // Writers still running, for example after a test row stopped early, are killed and waited for
    // up to 30 s.
    for (const auto &writer : m_writers) {
        if (writer->state() != QProcess::NotRunning) {
            writer->kill();
            writer->waitForFinished(30000);
        }
    }
    m_writers.clear();
    m_answerer.reset();
}

bool TestConcurrentNumbering::setUp(Fixture &fixture, const QString &backend)
{
    fixture.company = std::make_unique<TestCompany>(backend);
    fixture.registry = std::make_unique<Registry>();
    fixture.model = std::make_unique<MainModel>(fixture.registry.get());
    Registry *registry = fixture.registry.get();
    if (!fixture.company->open(registry, fixture.model.get()))
        return false;
    {
        // The query lives only in this block, so it is gone before the model fetches its data.
        const std::unique_ptr<Query> query(registry->database()->query());
        fixture.aakkonen = TestCompany::addCustomer(query.get(), QStringLiteral("Aakkonen Oy"));
        fixture.bertta = TestCompany::addCustomer(query.get(), QStringLiteral("Bertta Ky"));
        fixture.cecilia = TestCompany::addCustomer(query.get(), QStringLiteral("Cecilia Tmi"));
        Product product;
        product.number = QStringLiteral("T1");
        product.name = QStringLiteral("Työ");
        product.unitCode = QStringLiteral("h");
        product.amount = 500000;
        product.vatRate = 2400;
        if (fixture.cecilia < 0 || !query->saveProduct(&product))
            return false;

        // Invoice number 1 for Aakkonen Oy. Group invoicing later copies it to the chosen
        // customers.
        const int sourceId = TestCompany::addInvoice(query.get(), 1, fixture.aakkonen, QDate(2026, 5, 4),
                                                     QDate(2026, 5, 18), 12400, 12400);
        if (sourceId < 0 || !query->fetchInvoiceDetails(sourceId) || !query->nextInvoice())
            return false;
        query->invoiceDetails(&fixture.source);
        InvoiceItem item;
        item.invoiceId = sourceId;
        item.productNumber = QStringLiteral("T1");
        item.productName = QStringLiteral("Työ");
        item.quantity = 10000;
        item.unitCode = QStringLiteral("h");
        item.amount = 100000;
        item.vatRate = 2400;
        item.text = QStringLiteral("");
        if (!query->saveInvoiceItem(&item))
            return false;
    }
    // Loaded after the inserts, so the model knows the three customers.
    if (!fixture.model->fetchData())
        return false;

    const QString folder = fixture.company->folder() + QStringLiteral("/kronel");
    if (!QDir().mkpath(folder))
        return false;
    QFile file(folder + QStringLiteral("/a.krn"));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The header is followed by two tab-separated lines whose customer names match Bertta Ky and
    // Cecilia Tmi added above.
    file.write("Kronel\r\n\r\n\r\n"
               "Bertta Ky\tTy\xf6\t4.5.2026 8.00\t4.5.2026 9.00\t60\r\n"
               "Cecilia Tmi\tTy\xf6\t4.5.2026 10.00\t4.5.2026 10.30\t30\r\n");
    file.close();
    QSettings *settings = registry->appSettings();
    // A KronelDialog built in runPath opens on this folder without being told a file.
    settings->setValue(QStringLiteral("kronelDialog/directory"), folder);
    // norvela-cli takes the type as the company list dialog writes it.
    if (fixture.company->isPostgreSQL())
        settings->setValue(QStringLiteral("databases/settings/1/type"), QStringLiteral("postgresql"));
    // Written to disk so that the writer processes, which read the same settings file, find the
    // company.
    settings->sync();
    return settings->status() == QSettings::NoError;
}

QProcess *TestConcurrentNumbering::startWriter(const Fixture &fixture, int index)
{
    const QString folder = fixture.company->folder();
    // The caller owns the process; numbersStayDistinct keeps it in m_writers.
    auto *process = new QProcess;
    CliProcess::prepare(process, folder, m_runtimeDir.path());
    process->setStandardOutputFile(outputName(folder, index));
    process->setStandardErrorFile(outputName(folder, index) + QStringLiteral(".err"));
    process->start(QStringLiteral(NORVELA_CLI_PATH), {QStringLiteral("-c"), fixture.company->settingsFileName()});
    // Queued right after start, this first command selects database 1 of the settings file before
    // any invoice command arrives.
    process->write("--database 1\n");
    return process;
}

bool TestConcurrentNumbering::runPath(Fixture &fixture, const QString &path, QString *failure)
{
    Registry *registry = fixture.registry.get();
    // Cleared so that only this run's message boxes are counted below.
    m_answerer->clear();
    if (path == QLatin1String("window save")) {
        MainModel *model = fixture.model.get();
        // The window proposes the number after the highest when the invoice
        // is made, and its save refuses a number taken since.
        if (model->createInvoice() < 0) {
            *failure = model->lastError();
            return false;
        }
        model->invoice()->customerId = fixture.bertta;
        if (model->saveInvoice())
            return true;
        // A refusal counts as a success only when its text names the number the model proposed.
        // Any other error is a failure.
        if (model->lastError() == QStringLiteral("Laskun numero %1 on jo käytössä.").arg(model->invoice()->number))
            return true;
        *failure = model->lastError();
        return false;
    }
    if (path == QLatin1String("group invoicing")) {
        CopyDialog dialog(registry);
        dialog.setSourceInvoice(&fixture.source);
        dialog.loadGroups();
        dialog.populateLists();
        auto *available = dialog.findChild<QTableWidget *>(QStringLiteral("availableTableWidget"));
        available->clearSelection();
        for (int row = 0; row < available->rowCount(); ++row) {
            // Column 0 carries the customer id in Qt::UserRole. Only the rows of Bertta and
            // Cecilia are selected.
            const int id = available->item(row, 0)->data(Qt::UserRole).toInt();
            if (id == fixture.bertta || id == fixture.cecilia)
                available->selectionModel()->select(available->model()->index(row, 0),
                                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        // Moves the selected rows to the chosen customers. Ok then starts the copy and its
        // question.
        dialog.findChild<QToolButton *>(QStringLiteral("selectToolButton"))->click();
        clickOk(dialog);
    } else {
        KronelDialog dialog(registry);
        clickOk(dialog);
        // If the dialog was not accepted but recorded two or more messages, it is not reported
        // here. It fails in the check below instead, with all the texts as its reason.
        if (dialog.result() != QDialog::Accepted && m_answerer->messages().size() < 2) {
            *failure = QStringLiteral("Kronel import not accepted: %1").arg(m_answerer->texts().join(QLatin1Char('|')));
            return false;
        }
    }
    // The run's question, answered Yes, and nothing else.
    if (m_answerer->messages().size() != 1 || m_answerer->messages().first().icon != QMessageBox::Question) {
        *failure = m_answerer->texts().join(QLatin1Char('|'));
        return false;
    }
    return true;
}

void TestConcurrentNumbering::numbersStayDistinct_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("path");
    // Six rows, named for example "group invoicing, postgresql".
    for (const char *backend : {"sqlite", "postgresql"}) {
        for (const char *path : {"window save", "group invoicing", "Kronel import"})
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(path), QLatin1String(backend))))
                << QString::fromLatin1(backend) << QString::fromLatin1(path);
    }
}

void TestConcurrentNumbering::numbersStayDistinct()
{
    QFETCH(QString, backend);
    QFETCH(QString, path);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    Fixture fixture;
    QVERIFY(setUp(fixture, backend));

    for (int i = 0; i < writerCount; ++i) {
        m_writers.emplace_back(startWriter(fixture, i));
        QVERIFY2(m_writers.back()->waitForStarted(30000), qPrintable(m_writers.back()->errorString()));
    }
    // Twenty-five add-invoice lines for Aakkonen Oy, sent as one batch per writer per run.
    const QByteArray command
        = QStringLiteral("--add-invoice findCustomerById=%1\n").arg(fixture.aakkonen).toUtf8().repeated(invoicesPerRun);
    QStringList failures;
    for (int run = 0; run < runs; ++run) {
        for (const auto &writer : m_writers) {
            // Each batch is in the pipe before the path reads the highest number, so the writers
            // are inserting while the path inserts.
            writer->write(command);
            writer->waitForBytesWritten(30000);
        }
        QString failure;
        // Failures are gathered rather than stopping at the first one, so all 30 runs still happen
        // and every reason is listed.
        if (!runPath(fixture, path, &failure))
            failures << failure;
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));

    for (int i = 0; i < writerCount; ++i) {
        QProcess *writer = m_writers.at(size_t(i)).get();
        // Closing stdin ends the writer's command stream. It gets up to 300 s to finish the
        // commands it has queued.
        writer->closeWriteChannel();
        if (writer->state() != QProcess::NotRunning)
            QVERIFY(writer->waitForFinished(300000));
        QFile output(outputName(fixture.company->folder(), i));
        QVERIFY(output.open(QIODevice::ReadOnly));
        const QByteArray responses = output.readAll();
        // On an error response, 300 bytes of the output, starting 20 bytes before "ERROR", are
        // shown.
        QVERIFY2(!responses.contains("\"ERROR\""),
                 responses.mid(responses.indexOf("\"ERROR\"") - 20, 300).constData());
        QCOMPARE(writer->exitStatus(), QProcess::NormalExit);
        QCOMPARE(writer->exitCode(), 0);
        QCOMPARE(responses.count("\"status\": \"OK\""), runs * invoicesPerRun);
    }

    // This reads through the registry's own connection, by its name.
    QSqlQuery query(QSqlDatabase::database(fixture.registry->database()->connectionName()));
    QVERIFY2(query.exec(QStringLiteral("SELECT number, customer_id FROM invoice")), qPrintable(query.lastError().text()));
    QList<int> numbers;
    int highestOfWriters = 0;
    int lowestOfPath = INT_MAX;
    while (query.next()) {
        const int number = query.value(0).toInt();
        numbers << number;
        // Aakkonen's invoices are the writers' ones plus source invoice 1. All other invoices, for
        // Bertta or Cecilia, came from the path.
        if (query.value(1).toInt() == fixture.aakkonen)
            highestOfWriters = std::max(highestOfWriters, number);
        else
            lowestOfPath = std::min(lowestOfPath, number);
    }
    query.finish();
    // The path's invoices came between the writers' ones, not after them.
    QVERIFY2(lowestOfPath < highestOfWriters, qPrintable(QStringLiteral("%1 %2").arg(lowestOfPath).arg(highestOfWriters)));
    // More than 1 + 2 × 30 × 25 = 1501 rows means the source invoice, the writers' 1500 and at
    // least one from the path.
    QVERIFY(numbers.size() > 1 + writerCount * runs * invoicesPerRun);
    QSet<int> distinct;
    QStringList repeated;
    for (int number : qAsConst(numbers)) {
        // A number stored three times is listed twice.
        if (distinct.contains(number))
            repeated << QString::number(number);
        distinct.insert(number);
    }
    QVERIFY2(repeated.isEmpty(), qPrintable(QStringLiteral("numbers given twice: ") + repeated.join(QLatin1Char(' '))));
}

QTEST_MAIN(TestConcurrentNumbering)
#include "tst_concurrentnumbering.moc"
