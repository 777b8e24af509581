#include "core/bankaccount.h"
#include "core/customer.h"
#include "core/invoice.h"
#include "core/invoicecriteria.h"
#include "core/invoiceitem.h"
#include "core/printscript.h"
#include "core/settings.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/main/mainmodel.h"
#include "gui/widgets/scripterrordialog.h"
#include "gui/workflow/exportdialog.h"
#include "gui/workflow/finvoicedialog.h"
#include "tests/gui/support/keyboarduser.h"
#include "tests/gui/support/modalanswerer.h"
#include "tests/gui/support/testcompany.h"
#include "tests/support/testenvironment.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QToolBox>
#include <QtTest>

#include <csignal>
#include <memory>

#include <sys/resource.h>

// The export dialog on a company of three invoices: the files it writes
// (checked with pdfinfo and xmllint), the folders it opens (through a
// recording xdg-open first on PATH), its questions and what it stores.
class TestExportDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void pdfFiles_data();
    void pdfFiles();
    void finvoiceInOneFile_data();
    void finvoiceInOneFile();
    void finvoiceWriteFails_data();
    void finvoiceWriteFails();
    void validationFindingsAfterAccept_data();
    void validationFindingsAfterAccept();
    void findingsOfIncompleteCompany_data();
    void findingsOfIncompleteCompany();
    void missingFolder();
    void failureAnsweredByKey_data();
    void failureAnsweredByKey();
    void emptyTemplates();
    void unstoredSampleWritesNothing();
    void examples();

private:
    struct Fixture {
        std::unique_ptr<TestCompany> company;
        std::unique_ptr<Registry> registry;
        std::unique_ptr<MainModel> model;
        QList<int> invoiceIds;
        std::unique_ptr<Invoice> sample;
    };
    bool setUp(Fixture &fixture, const QString &backend);
    // The dialog set to export every invoice into the folder.
    static void prepare(ExportDialog *dialog, bool pdf, bool finvoice, const QString &folder);
    static void clickOk(ExportDialog *dialog);
    // Clicks OK and closes each script error dialog the export shows on the
    // way (a progress dialog closes by itself); returns the error dialogs'
    // texts in the order shown.
    QStringList clickOkCollectingErrors(ExportDialog *dialog);
    // The folders the opener was asked to show, once it has recorded the
    // number expected.
    QStringList openedFolders(int expected) const;
    static QMap<QString, QString> pdfInfo(const QString &path);
    static void addBackendColumn();

    QTemporaryDir m_dir;
    QByteArray m_path;
    QString m_openerOutput;
    std::unique_ptr<ModalAnswerer> m_answerer;
};

void TestExportDialog::addBackendColumn()
{
    QTest::addColumn<QString>("backend");
}

void TestExportDialog::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
    QLoggingCategory::setFilterRules(QStringLiteral("norvela.*.debug=false"));
    QVERIFY(m_dir.isValid());
    for (const char *tool : {"pdfinfo", "xmllint"})
        QVERIFY2(!QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty(), tool);
    // The folder opener records each folder it is asked to show, one per
    // line, appended.
    const QString bin = m_dir.filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(bin));
    m_openerOutput = m_dir.filePath(QStringLiteral("opened.txt"));
    QFile script(bin + QStringLiteral("/xdg-open"));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$*\" >> '%1'\n").arg(m_openerOutput).toUtf8());
    script.close();
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    m_path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin) + ":/usr/bin:/bin");
    qputenv("HOME", QFile::encodeName(m_dir.path()));
}

void TestExportDialog::cleanupTestCase()
{
    qputenv("PATH", m_path);
}

void TestExportDialog::init()
{
    QFile::remove(m_openerOutput);
    m_answerer = std::make_unique<ModalAnswerer>(QMessageBox::No);
}

void TestExportDialog::cleanup()
{
    m_answerer.reset();
}

bool TestExportDialog::setUp(Fixture &fixture, const QString &backend)
{
    fixture.company = std::make_unique<TestCompany>(backend);
    fixture.registry = std::make_unique<Registry>();
    fixture.model = std::make_unique<MainModel>(fixture.registry.get());
    Registry *registry = fixture.registry.get();
    if (!fixture.company->open(registry, fixture.model.get()))
        return false;
    std::unique_ptr<Query> query(registry->database()->query());
    Settings *settings = registry->settings();
    settings->sellerName = QStringLiteral("Norvela Testi Oy");
    settings->sellerStreetName = QStringLiteral("Laskukatu 5");
    settings->sellerPostCode = QStringLiteral("00100");
    settings->sellerTownName = QStringLiteral("Helsinki");
    settings->sellerCountry = QStringLiteral("Suomi");
    settings->sellerBusinessId = QStringLiteral("1234567-1");
    BankAccount account;
    account.name = QStringLiteral("Testipankki");
    account.shortName = QStringLiteral("Pankki");
    account.iban = QStringLiteral("FI7944052020036082");
    account.bic = QStringLiteral("HELSFIHH");
    if (!query->saveSettings(settings) || !query->saveBankAccount(&account))
        return false;
    const char *const names[] = {"Alfa Oy", "Beta Ky", "Gamma Tmi"};
    for (int i = 0; i < 3; ++i) {
        Customer customer;
        customer.number = i + 1;
        customer.name = QString::fromUtf8(names[i]);
        customer.streetName = QStringLiteral("Tie %1").arg(i + 1);
        customer.postCode = QStringLiteral("0210%1").arg(i);
        customer.townName = QStringLiteral("Espoo");
        customer.country = QStringLiteral("Suomi");
        customer.vatNumber = QStringLiteral("7654321-2");
        for (QString *field : {&customer.contact, &customer.referenceNumber, &customer.emailAddress,
                               &customer.phoneNumber, &customer.paymentTerms})
            *field = QLatin1String("");
        customer.setProperty(QStringLiteral("e1"), QStringLiteral("NDEAFIHH"));
        customer.setProperty(QStringLiteral("e2"), QStringLiteral("00377654321%1").arg(i));
        if (!query->saveCustomer(&customer))
            return false;

        Invoice invoice;
        invoice.customerId = customer.id;
        invoice.number = i + 1;
        invoice.date = QDate(2026, 3, 1 + i);
        invoice.dueDate = invoice.date.addDays(14);
        invoice.paymentTerms = QStringLiteral("14 päivää netto");
        invoice.delivery = QLatin1String("");
        invoice.buyerRef = QLatin1String("");
        invoice.sellerRef = QLatin1String("");
        invoice.interestOnArrears = 800;
        invoice.referenceNumber = QString::number(13 * (i + 1));
        invoice.totalAmount = 10000;
        invoice.balance = 10000;
        if (!query->saveInvoice(&invoice))
            return false;
        fixture.invoiceIds << invoice.id;
        InvoiceItem item;
        item.invoiceId = invoice.id;
        item.productNumber = QStringLiteral("P2");
        item.productName = QStringLiteral("Asennustyö");
        item.quantity = 20000;
        item.unitCode = QStringLiteral("h");
        item.setAmountVatIncluded(50000);
        item.vatRate = 2400;
        item.rowNumber = 1;
        item.text = QLatin1String("");
        if (!query->saveInvoiceItem(&item))
            return false;
        if (i == 0) {
            fixture.sample = std::make_unique<Invoice>();
            invoice.copy(fixture.sample.get());
        }
    }
    query.reset();
    return fixture.model->fetchData();
}

void TestExportDialog::prepare(ExportDialog *dialog, bool pdf, bool finvoice, const QString &folder)
{
    dialog->findChild<QRadioButton *>(QStringLiteral("allInvoicesRadioButton"))->setChecked(true);
    dialog->criteria()->clear();
    dialog->findChild<QCheckBox *>(QStringLiteral("pdfCheckBox"))->setChecked(pdf);
    dialog->findChild<QCheckBox *>(QStringLiteral("finvoiceCheckBox"))->setChecked(finvoice);
    dialog->findChild<QLineEdit *>(QStringLiteral("pdfDirectoryLineEdit"))->setText(folder);
    dialog->findChild<QLineEdit *>(QStringLiteral("xmlDirectoryLineEdit"))->setText(folder);
    dialog->findChild<QLineEdit *>(QStringLiteral("senderIdLineEdit"))->setText(QStringLiteral("003712345671"));
    dialog->findChild<QLineEdit *>(QStringLiteral("intermediatorIdLineEdit"))->setText(QStringLiteral("HELSFIHH"));
    dialog->findChild<QLineEdit *>(QStringLiteral("defaultReceiverIdLineEdit"))->setText(QStringLiteral("003799999999"));
}

void TestExportDialog::clickOk(ExportDialog *dialog)
{
    dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->click();
}

QStringList TestExportDialog::clickOkCollectingErrors(ExportDialog *dialog)
{
    // A copy of the collector stays queued when no error dialog comes, so it
    // keeps the texts by shared value rather than pointing into this call.
    struct ErrorCollector {
        ModalAnswerer *answerer;
        std::shared_ptr<QStringList> shown;
        void operator()(QWidget *modal) const
        {
            // A slow run shows its progress first; it closes by itself.
            if (qobject_cast<QProgressDialog *>(modal)) {
                answerer->queueHandler(*this);
                return;
            }
            auto *errors = qobject_cast<ScriptErrorDialog *>(modal);
            QVERIFY(errors);
            *shown << errors->findChild<QTextEdit *>()->toPlainText();
            errors->reject();
        }
    };
    const ErrorCollector collector{m_answerer.get(), std::make_shared<QStringList>()};
    m_answerer->queueHandler(collector);
    clickOk(dialog);
    return *collector.shown;
}

QStringList TestExportDialog::openedFolders(int expected) const
{
    const auto recorded = [this]() {
        QFile file(m_openerOutput);
        if (!file.open(QIODevice::ReadOnly))
            return QStringList();
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    };
    // The opener is started detached: it writes in its own time, which on
    // a busy machine may be long. A moment more shows one not expected.
    if (QTest::qWaitFor([&]() { return recorded().size() >= expected; }, 30000))
        QTest::qWait(300);
    return recorded();
}

QMap<QString, QString> TestExportDialog::pdfInfo(const QString &path)
{
    QProcess process;
    process.start(QStringLiteral("pdfinfo"), {path});
    process.waitForFinished(30000);
    QMap<QString, QString> fields;
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const int colon = line.indexOf(QLatin1Char(':'));
        if (colon > 0)
            fields.insert(line.left(colon), line.mid(colon + 1).trimmed());
    }
    return fields;
}

void TestExportDialog::pdfFiles_data()
{
    addBackendColumn();
    QTest::addColumn<bool>("separate");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<int>("pages");
    QTest::newRow("separate, sqlite") << "sqlite" << true << QStringList{"lasku-1.pdf", "lasku-2.pdf", "lasku.pdf"} << 1;
    QTest::newRow("separate, postgresql") << "postgresql" << true
                                          << QStringList{"lasku-1.pdf", "lasku-2.pdf", "lasku.pdf"} << 1;
    QTest::newRow("one file, sqlite") << "sqlite" << false << QStringList{"lasku.pdf"} << 3;
}

// A template without codes gives each further file the first free suffix.
void TestExportDialog::pdfFiles()
{
    QFETCH(QString, backend);
    QFETCH(bool, separate);
    QFETCH(QStringList, files);
    QFETCH(int, pages);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    Fixture fixture;
    QVERIFY(setUp(fixture, backend));
    QTemporaryDir folder;
    ExportDialog dialog(fixture.registry.get());
    dialog.setSampleInvoice(fixture.sample.get());
    prepare(&dialog, true, false, folder.path());
    dialog.findChild<QLineEdit *>(QStringLiteral("pdfTemplateLineEdit"))->setText(QStringLiteral("lasku.pdf"));
    dialog.findChild<QCheckBox *>(QStringLiteral("separatePdfFilesCheckBox"))->setChecked(separate);
    clickOk(&dialog);
    QVERIFY2(m_answerer->texts().isEmpty(), qPrintable(m_answerer->texts().join('\n')));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files, QDir::Name), files);
    for (const QString &file : files) {
        const QMap<QString, QString> info = pdfInfo(QDir(folder.path()).filePath(file));
        QCOMPARE(info.value(QStringLiteral("Pages")), QString::number(pages));
        QVERIFY2(info.value(QStringLiteral("Page size")).contains(QStringLiteral("A4")),
                 qPrintable(info.value(QStringLiteral("Page size"))));
    }
    QCOMPARE(openedFolders(1), QStringList{folder.path()});

    // The choices are kept for the next time.
    QSettings *settings = fixture.registry->appSettings();
    QCOMPARE(settings->value(QStringLiteral("exportInvoicesWindow/pdfTemplate")).toString(), QStringLiteral("lasku.pdf"));
    QCOMPARE(settings->value(QStringLiteral("exportInvoicesWindow/pdfSeparateFiles")).toBool(), separate);
    QCOMPARE(settings->value(QStringLiteral("exportInvoicesWindow/pdfDirectory")).toString(), folder.path());
}

void TestExportDialog::finvoiceInOneFile_data()
{
    addBackendColumn();
    QTest::addColumn<int>("versionIndex");
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("nameTaken"); // a file of the run's name is there already
    QTest::newRow("3.0, sqlite") << "sqlite" << 2 << "3.0" << false;
    QTest::newRow("3.0, postgresql") << "postgresql" << 2 << "3.0" << false;
    QTest::newRow("2.01, sqlite") << "sqlite" << 1 << "2.01" << false;
    QTest::newRow("1.3, sqlite") << "sqlite" << 0 << "1.3" << false;
    QTest::newRow("3.0, name taken, sqlite") << "sqlite" << 2 << "3.0" << true;
}

// Without separate files the three invoices are three documents of one
// file, each after its own envelope, and each valid by its schema. PDF and
// Finvoice into one folder open it once. A file of the same name, say that
// of an earlier export, stays as it was: the run starts a file of its own,
// so that no invoice in it could be sent twice.
void TestExportDialog::finvoiceInOneFile()
{
    QFETCH(QString, backend);
    QFETCH(int, versionIndex);
    QFETCH(QString, version);
    QFETCH(bool, nameTaken);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    Fixture fixture;
    QVERIFY(setUp(fixture, backend));
    QTemporaryDir folder;
    const QByteArray earlier("<?xml version=\"1.0\"?>\n<Finvoice><InvoiceNumber>1</InvoiceNumber></Finvoice>\n");
    const QString takenName = QDir(folder.path()).filePath(QStringLiteral("finvoice-1.xml"));
    if (nameTaken) {
        QFile taken(takenName);
        QVERIFY(taken.open(QIODevice::WriteOnly));
        QCOMPARE(taken.write(earlier), qint64(earlier.size()));
    }
    ExportDialog dialog(fixture.registry.get());
    dialog.setSampleInvoice(fixture.sample.get());
    prepare(&dialog, true, true, folder.path());
    dialog.findChild<QLineEdit *>(QStringLiteral("xmlTemplateLineEdit"))->setText(QStringLiteral("finvoice-$i.xml"));
    dialog.findChild<QCheckBox *>(QStringLiteral("separateFinvoiceFilesCheckBox"))->setChecked(false);
    dialog.findChild<QComboBox *>(QStringLiteral("versionComboBox"))->setCurrentIndex(versionIndex);
    clickOk(&dialog);
    QVERIFY2(m_answerer->texts().isEmpty(), qPrintable(m_answerer->texts().join('\n')));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(openedFolders(1), QStringList{folder.path()});

    if (nameTaken) {
        QFile taken(takenName);
        QVERIFY(taken.open(QIODevice::ReadOnly));
        QCOMPARE(taken.readAll(), earlier);
    }
    QFile file(QDir(folder.path()).filePath(nameTaken ? QStringLiteral("finvoice-1-1.xml")
                                                      : QStringLiteral("finvoice-1.xml")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    QVERIFY2(content.startsWith("<SOAP-ENV:Envelope"), content.left(200).constData());
    const QList<QByteArray> parts = content.split('\0');
    QCOMPARE(parts.size(), 1);
    QCOMPARE(content.count("<SOAP-ENV:Envelope"), 3);
    QCOMPARE(content.count("<?xml version"), 3);
    const QString schema = QStringLiteral(NORVELA_SOURCE_DIR "/resources/xsd/Finvoice%1.xsd").arg(version);
    int from = 0;
    for (int i = 0; i < 3; ++i) {
        const int start = content.indexOf("<?xml version", from);
        const int next = content.indexOf("<SOAP-ENV:Envelope", start);
        const QByteArray document = content.mid(start, next < 0 ? -1 : next - start);
        from = start + 1;
        QVERIFY2(document.contains("<InvoiceNumber>" + QByteArray::number(i + 1) + "</InvoiceNumber>"),
                 document.constData());
        QVERIFY2(document.contains("Version=\"" + version.toLatin1() + '"'), document.left(300).constData());
        const QString documentPath = folder.filePath(QStringLiteral("document-%1.xml").arg(i));
        QFile part(documentPath);
        QVERIFY(part.open(QIODevice::WriteOnly));
        part.write(document);
        part.close();
        QProcess xmllint;
        xmllint.setProcessChannelMode(QProcess::MergedChannels);
        xmllint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--schema"), schema,
                                                  documentPath});
        QVERIFY(xmllint.waitForFinished(60000));
        QVERIFY2(xmllint.exitCode() == 0, xmllint.readAll().constData());
    }
    // The company's values reach the settings record.
    const Settings *settings = fixture.registry->settings();
    QCOMPARE(settings->property(QStringLiteral("finvoice/senderId")).toString(), QStringLiteral("003712345671"));
    QCOMPARE(settings->property(QStringLiteral("finvoice/xmlSchema")).toString(),
             QStringLiteral("Finvoice") + version);
}

void TestExportDialog::finvoiceWriteFails_data()
{
    addBackendColumn();
    QTest::addColumn<int>("failing"); // the invoice whose document no longer fits
    QTest::newRow("first invoice, sqlite") << "sqlite" << 0;
    QTest::newRow("first invoice, postgresql") << "postgresql" << 0;
    QTest::newRow("second invoice, sqlite") << "sqlite" << 1;
    QTest::newRow("second invoice, postgresql") << "postgresql" << 1;
}

// A disk that fills up during a run into one Finvoice file (here a file
// size limit, which fails the writes past it as a full disk does) ends the
// run with the error and leaves no file of the run, neither an empty one
// nor one with only the first invoices, which would pass for the whole run
// and be sent beside the file of the next run. A file of an earlier run
// stays as it was.
void TestExportDialog::finvoiceWriteFails()
{
    QFETCH(QString, backend);
    QFETCH(int, failing);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    Fixture fixture;
    QVERIFY(setUp(fixture, backend));
    const auto prepareRun = [&fixture](ExportDialog *dialog, const QString &folder) {
        dialog->setSampleInvoice(fixture.sample.get());
        prepare(dialog, false, true, folder);
        auto *xmlTemplate = dialog->findChild<QLineEdit *>(QStringLiteral("xmlTemplateLineEdit"));
        xmlTemplate->setText(QStringLiteral("finvoice-$i.xml"));
        dialog->findChild<QCheckBox *>(QStringLiteral("separateFinvoiceFilesCheckBox"))->setChecked(false);
        dialog->findChild<QCheckBox *>(QStringLiteral("openXmlDirCheckBox"))->setChecked(false);
    };
    // A whole run tells how large the file of three invoices is.
    QTemporaryDir whole;
    {
        ExportDialog dialog(fixture.registry.get());
        prepareRun(&dialog, whole.path());
        clickOk(&dialog);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    const qint64 size = QFileInfo(whole.filePath(QStringLiteral("finvoice-1.xml"))).size();
    QVERIFY(size > 3000);

    QTemporaryDir folder;
    const QByteArray earlier("<?xml version=\"1.0\"?>\n<Finvoice><InvoiceNumber>1</InvoiceNumber></Finvoice>\n");
    {
        QFile file(folder.filePath(QStringLiteral("finvoice-1.xml")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(earlier), qint64(earlier.size()));
    }
    ExportDialog dialog(fixture.registry.get());
    prepareRun(&dialog, folder.path());
    m_answerer->setDefaultAnswer(QMessageBox::Ok);

    struct rlimit saved;
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto savedHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = saved;
    // A third of the file is one document: a sixth fits none, a half one.
    limit.rlim_cur = rlim_t(failing == 0 ? size / 6 : size / 2);
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    const QStringList errors = clickOkCollectingErrors(&dialog);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedHandler);

    QCOMPARE(errors.size(), 1);
    QVERIFY(!errors.first().isEmpty());
    QVERIFY2(m_answerer->texts().isEmpty(), qPrintable(m_answerer->texts().join('\n')));
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // The earlier file stays as it was. A first write that fails leaves no
    // file of the run; a later one leaves the run's file with the documents
    // written before it, each whole.
    QStringList expected{QStringLiteral("finvoice-1.xml")};
    if (failing > 0)
        expected.prepend(QStringLiteral("finvoice-1-1.xml"));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
    QFile file(folder.filePath(QStringLiteral("finvoice-1.xml")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), earlier);
    if (failing > 0) {
        QFile partial(folder.filePath(QStringLiteral("finvoice-1-1.xml")));
        QVERIFY(partial.open(QIODevice::ReadOnly));
        const QByteArray written = partial.readAll();
        QCOMPARE(written.count("</Finvoice>"), failing);
        QVERIFY2(written.trimmed().endsWith("</Finvoice>"), written.right(80).constData());
    }
}

void TestExportDialog::validationFindingsAfterAccept_data()
{
    addBackendColumn();
    QTest::newRow("sqlite") << "sqlite";
    QTest::newRow("postgresql") << "postgresql";
}

// A Finvoice script edited in the editor is stored and used by the next
// export; what its schema finds is shown once the files are written.
void TestExportDialog::validationFindingsAfterAccept()
{
    QFETCH(QString, backend);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    Fixture fixture;
    QVERIFY(setUp(fixture, backend));
    QTemporaryDir folder;
    ExportDialog dialog(fixture.registry.get());
    dialog.setSampleInvoice(fixture.sample.get());
    prepare(&dialog, false, true, folder.path());

    m_answerer->queueHandler([](QWidget *modal) {
        auto *editor = qobject_cast<FinvoiceDialog *>(modal);
        QVERIFY(editor);
        editor->findChild<QPushButton *>(QStringLiteral("editPushButton"))->setChecked(true);
        editor->findChild<QPlainTextEdit *>(QStringLiteral("sourceTextEdit"))
            ->setPlainText(QStringLiteral("function write() { startElement(\"Finvoice\"); "
                                          "attribute(\"Version\", \"3.0\"); textElement(\"Tuntematon\", \"x\"); "
                                          "endElement(\"Finvoice\"); }"));
        editor->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->click();
    });
    dialog.findChild<QPushButton *>(QStringLiteral("editFinvoicePushButton"))->click();
    QVERIFY(fixture.registry->printScriptIndexByType(QStringLiteral("finvoice")) >= 0);

    const QStringList shown = clickOkCollectingErrors(&dialog);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(shown.size(), 1);
    // One finding for each file, in the order written.
    const QStringList files{"lasku-1-alfa-oy.xml", "lasku-2-beta-ky.xml", "lasku-3-gamma-tmi.xml"};
    int position = 0;
    for (const QString &file : files) {
        const int found = shown.first().indexOf(folder.filePath(file) + QStringLiteral(", rivi "), position);
        QVERIFY2(found >= position, qPrintable(shown.first()));
        position = found;
    }
    QCOMPARE(openedFolders(1), QStringList{folder.path()});
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files).size(), 3);
}

void TestExportDialog::findingsOfIncompleteCompany_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("guide");
    QTest::newRow("own e-invoice address")
        << "senderIdLineEdit"
        << "Oma verkkolaskuosoite puuttuu tai on virheellinen. Kirjoita se Laskujen vienti -ikkunan "
           "Finvoice-asetusten kenttään Oma verkkolaskuosoite.";
    QTest::newRow("own intermediator")
        << "intermediatorIdLineEdit"
        << "Välittäjän tunnus puuttuu tai on virheellinen. Kirjoita se Laskujen vienti -ikkunan "
           "Finvoice-asetusten kenttään Välittäjän tunnus.";
}

// A company without one of its own e-invoicing identifiers: the finding says
// in Finnish which field it is and where it is entered, before the
// validator's own words.
void TestExportDialog::findingsOfIncompleteCompany()
{
    QFETCH(QString, field);
    QFETCH(QString, guide);
    Fixture fixture;
    QVERIFY(setUp(fixture, QStringLiteral("sqlite")));
    QTemporaryDir folder;
    ExportDialog dialog(fixture.registry.get());
    dialog.setSampleInvoice(fixture.sample.get());
    prepare(&dialog, false, true, folder.path());
    dialog.findChild<QCheckBox *>(QStringLiteral("openXmlDirCheckBox"))->setChecked(false);
    dialog.findChild<QRadioButton *>(QStringLiteral("selectedInvoiceRadioButton"))->setChecked(true);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    dialog.findChild<QToolBox *>(QStringLiteral("toolBox"))->setCurrentIndex(1);
    // The user empties the identifier and picks the last version.
    auto *edit = dialog.findChild<QLineEdit *>(field);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QVERIFY(edit->text().isEmpty());
    auto *version = dialog.findChild<QComboBox *>(QStringLiteral("versionComboBox"));
    version->setFocus();
    QTest::keyClick(version, Qt::Key_End);
    QCOMPARE(version->currentText(), QStringLiteral("Finvoice 3.0"));
    QVERIFY(dialog.findChild<QCheckBox *>(QStringLiteral("validateCheckBox"))->isChecked());

    const QStringList errors = clickOkCollectingErrors(&dialog);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(errors.size(), 1);
    const QString &shown = errors.first();
    // The validator stops at the first finding of a document.
    const QString prefix = folder.filePath(QStringLiteral("lasku-1-alfa-oy.xml")) + QStringLiteral(", rivi ");
    QVERIFY2(shown.startsWith(prefix), qPrintable(shown));
    QVERIFY2(shown.contains(QStringLiteral(": ") + guide + QStringLiteral(" (Tarkistus: Content of element ")),
             qPrintable(shown));
    QCOMPARE(shown.count(prefix), 1);
}

void TestExportDialog::missingFolder()
{
    Fixture fixture;
    QVERIFY(setUp(fixture, QStringLiteral("sqlite")));
    QTemporaryDir folder;
    const QString missing = folder.filePath(QStringLiteral("uusi/kansio"));
    ExportDialog dialog(fixture.registry.get());
    dialog.setSampleInvoice(fixture.sample.get());
    prepare(&dialog, true, false, missing);
    dialog.findChild<QLineEdit *>(QStringLiteral("pdfTemplateLineEdit"))->setText(QStringLiteral("x-$i.pdf"));

    m_answerer->queueAnswer(QMessageBox::No);
    clickOk(&dialog);
    QCOMPARE(m_answerer->texts(),
             QStringList{QStringLiteral("Hakemistoa %1 ei löytynyt. Luodaanko hakemisto?").arg(missing)});
    QCOMPARE(m_answerer->messages().first().title, QStringLiteral("Laskujen vienti"));
    QCOMPARE(m_answerer->messages().first().icon, QMessageBox::Question);
    QVERIFY(!QFileInfo::exists(missing));
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(openedFolders(0), QStringList{});
    // The choices are saved all the same.
    QCOMPARE(fixture.registry->appSettings()->value(QStringLiteral("exportInvoicesWindow/pdfTemplate")).toString(),
             QStringLiteral("x-$i.pdf"));

    m_answerer->clear();
    m_answerer->queueAnswer(QMessageBox::Yes);
    clickOk(&dialog);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(QDir(missing).entryList(QDir::Files), (QStringList{"x-1.pdf", "x-2.pdf", "x-3.pdf"}));
}

void TestExportDialog::emptyTemplates()
{
    Fixture fixture;
    QVERIFY(setUp(fixture, QStringLiteral("sqlite")));
    QTemporaryDir folder;
    ExportDialog dialog(fixture.registry.get());
    prepare(&dialog, true, true, folder.path());
    dialog.findChild<QLineEdit *>(QStringLiteral("pdfTemplateLineEdit"))->clear();
    clickOk(&dialog);
    dialog.findChild<QLineEdit *>(QStringLiteral("pdfTemplateLineEdit"))->setText(QStringLiteral("a.pdf"));
    dialog.findChild<QLineEdit *>(QStringLiteral("xmlTemplateLineEdit"))->clear();
    clickOk(&dialog);
    QCOMPARE(m_answerer->texts(), (QStringList{QStringLiteral("Syötä PDF-tiedostonimen muoto."),
                                               QStringLiteral("Syötä Finvoice-verkkolaskun tiedostonimen muoto.")}));
    QCOMPARE(m_answerer->messages().first().icon, QMessageBox::Information);
    QVERIFY(QDir(folder.path()).isEmpty());
    QVERIFY(!fixture.registry->appSettings()->contains(QStringLiteral("exportInvoicesWindow/pdfTemplate")));
}

// The sample of a new invoice was never stored: "only the selected invoice"
// exports nothing rather than every invoice.
void TestExportDialog::unstoredSampleWritesNothing()
{
    Fixture fixture;
    QVERIFY(setUp(fixture, QStringLiteral("sqlite")));
    QTemporaryDir folder;
    Invoice unstored;
    ExportDialog dialog(fixture.registry.get());
    dialog.setSampleInvoice(&unstored);
    prepare(&dialog, true, false, folder.path());
    dialog.findChild<QRadioButton *>(QStringLiteral("selectedInvoiceRadioButton"))->setChecked(true);
    clickOk(&dialog);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(QDir(folder.path()).isEmpty());

    // The stored one is written as stored.
    dialog.setResult(0);
    dialog.setSampleInvoice(fixture.sample.get());
    clickOk(&dialog);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("lasku-1-alfa-oy.pdf")});
}

void TestExportDialog::failureAnsweredByKey_data()
{
    addBackendColumn();
    QTest::addColumn<bool>("pdf");
    QTest::addColumn<bool>("finvoice");
    QTest::addColumn<QString>("folder"); // empty: a folder of the test's own
    QTest::addColumn<QByteArray>("script"); // the company's invoice script, empty for the compiled-in one
    QTest::addColumn<QString>("error"); // what the error window's text contains
    // Root may write almost anywhere, but no one makes files in /proc/1.
    QTest::newRow("PDF into an unwritable folder, sqlite")
        << "sqlite" << true << false << "/proc/1" << QByteArray() << "Tiedoston /proc/1/lasku-1.pdf tallennus";
    QTest::newRow("PDF into an unwritable folder, postgresql")
        << "postgresql" << true << false << "/proc/1" << QByteArray() << "Tiedoston /proc/1/lasku-1.pdf tallennus";
    QTest::newRow("failing invoice script, sqlite")
        << "sqlite" << true << false << QString() << QByteArray("function print(){ eiOleOlemassa(); }")
        << "eiOleOlemassa";
    QTest::newRow("failing invoice script, postgresql")
        << "postgresql" << true << false << QString() << QByteArray("function print(){ eiOleOlemassa(); }")
        << "eiOleOlemassa";
    QTest::newRow("Finvoice into an unwritable folder, sqlite")
        << "sqlite" << false << true << "/proc/1" << QByteArray() << "/proc/1/lasku-1.xml";
    // The progress window is up when the error comes, and the script that
    // keeps the run busy serves the window meanwhile.
    QTest::newRow("invoice script failing after a second and a half, sqlite")
        << "sqlite" << true << false << QString()
        << QByteArray("function print(){ for (var t = Date.now(); Date.now() - t < 1500;) {} eiOleOlemassa(); }")
        << "eiOleOlemassa";
}

// A run that fails ends with the script error window, which the user reads
// and closes with Return; no progress window comes over it meanwhile (its
// show timer would otherwise fire in the error window's event loop and take
// the keys), none stays behind, and the dialog stays open for another try.
void TestExportDialog::failureAnsweredByKey()
{
    QFETCH(QString, backend);
    QFETCH(bool, pdf);
    QFETCH(bool, finvoice);
    QFETCH(QString, folder);
    QFETCH(QByteArray, script);
    QFETCH(QString, error);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    QVERIFY2(QFileInfo(QStringLiteral("/proc/1")).isDir(), "no /proc/1");
    // Only the keyboard answers here.
    m_answerer.reset();
    Fixture fixture;
    QVERIFY(setUp(fixture, backend));
    if (!script.isEmpty()) {
        PrintScript stored;
        stored.type = QStringLiteral("invoice");
        stored.name = QStringLiteral("Rikki");
        stored.sourceCode = QString::fromUtf8(script);
        std::unique_ptr<Query> query(fixture.registry->database()->query());
        QVERIFY2(query->savePrintScript(&stored), qPrintable(query->lastError()));
        fixture.registry->settings()->setProperty(QStringLiteral("printScripts/invoice"), QString::number(stored.id));
        QVERIFY2(query->saveSettings(fixture.registry->settings()), qPrintable(query->lastError()));
    }
    QTemporaryDir own;
    ExportDialog dialog(fixture.registry.get());
    dialog.setSampleInvoice(fixture.sample.get());
    prepare(&dialog, pdf, finvoice, folder.isEmpty() ? own.path() : folder);
    dialog.findChild<QLineEdit *>(QStringLiteral("pdfTemplateLineEdit"))->setText(QStringLiteral("lasku-$i.pdf"));
    dialog.findChild<QLineEdit *>(QStringLiteral("xmlTemplateLineEdit"))->setText(QStringLiteral("lasku-$i.xml"));
    // As the main window runs it.
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(QApplication::activeModalWidget(), &dialog);

    KeyboardUser user(KeyboardUser::ofClass("ScriptErrorDialog"), Qt::Key_Return);
    // Whether the event loop ran while the run was busy, and whether the
    // run's progress window came up meanwhile.
    int servedTicks = 0;
    bool progressShown = false;
    QTimer watcher;
    watcher.setInterval(20);
    connect(&watcher, &QTimer::timeout, this, [&] {
        if (!user.sawWindow()) {
            ++servedTicks;
            progressShown = progressShown || KeyboardUser::progressVisible();
        }
    });
    watcher.start();
    QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Return);
    watcher.stop();

    QVERIFY(user.sawWindow());
    QVERIFY2(user.text().contains(error), qPrintable(user.text()));
    QCOMPARE(user.receiver(), QStringLiteral("ScriptErrorDialog"));
    QVERIFY(!user.sawProgress());
    QVERIFY(user.closedByKey());
    QVERIFY(!KeyboardUser::progressVisible());
    QVERIFY(dialog.isVisible());
    QCOMPARE(QApplication::activeModalWidget(), &dialog);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(QDir(own.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    if (script.contains("Date.now")) {
        // Again and again, as often as the machine lets the run go on (a
        // run that serves nothing from within the script gives none).
        QVERIFY2(servedTicks >= 2, qPrintable(QString::number(servedTicks)));
        QVERIFY(progressShown);
    }
    dialog.hide();
}

void TestExportDialog::examples()
{
    Fixture fixture;
    QVERIFY(setUp(fixture, QStringLiteral("sqlite")));
    ExportDialog dialog(fixture.registry.get());
    auto *pdfExample = dialog.findChild<QLabel *>(QStringLiteral("pdfExampleLabel"));
    auto *xmlExample = dialog.findChild<QLabel *>(QStringLiteral("xmlExampleLabel"));
    QCOMPARE(pdfExample->text(), QString());
    dialog.setSampleInvoice(fixture.sample.get());
    QCOMPARE(pdfExample->text(), QStringLiteral("Esimerkki: lasku-1-alfa-oy.pdf"));
    QCOMPARE(xmlExample->text(), QStringLiteral("Esimerkki: lasku-1-alfa-oy.xml"));
    auto *field = dialog.findChild<QLineEdit *>(QStringLiteral("pdfTemplateLineEdit"));
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("$N-$I"));
    QCOMPARE(pdfExample->text(), QStringLiteral("Esimerkki: Alfa Oy-1"));
    // A setting that names no version selects the first.
    fixture.registry->settings()->setProperty(QStringLiteral("finvoice/xmlSchema"), QStringLiteral("Finvoice9"));
    ExportDialog second(fixture.registry.get());
    QCOMPARE(second.findChild<QComboBox *>(QStringLiteral("versionComboBox"))->currentIndex(), 0);
    QCOMPARE(second.windowTitle(), QStringLiteral("Laskujen vienti"));
}

QTEST_MAIN(TestExportDialog)
#include "tst_exportdialog.moc"
