#include "core/bankaccount.h"
#include "core/invoice.h"
#include "core/payment.h"
#include "core/paymentfilereader.h"
#include "core/paymentlistener.h"
#include "core/settings.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/main/mainmodel.h"
#include "gui/workflow/irpdialog.h"
#include "gui/workflow/irptablemodel.h"
#include "gui/workflow/paymentprintpreviewdialog.h"
#include "print/paymentprintmodel.h"
#include "tests/core/support/bankrecords.h"
#include "tests/gui/support/modalanswerer.h"
#include "tests/gui/support/otherprogram.h"
#include "tests/gui/support/paymentfiles.h"
#include "tests/gui/support/paymentimportcompany.h"
#include "tests/gui/support/storedinvoices.h"
#include "tests/gui/support/testcompany.h"
#include "tests/support/testenvironment.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace BankRecords;

using PaymentFiles::checkMarks;
using PaymentFiles::companyBban;
using PaymentFiles::irpFile;
using PaymentFiles::notes;
using PaymentFiles::opFile;
using PaymentFiles::opLine;
using PaymentFiles::savedBeforeNote;

namespace {

// The bank's archive ID of the payment tells it from every other: one of
// its own for each reference and amount.
QString irpPayment(const QString &reference, int cents, const QString &account = QLatin1String(companyBban))
{
    return PaymentFiles::irpPayment(reference, cents,
                                    QStringLiteral("200115%1%2")
                                        .arg(reference.right(5), 5, QLatin1Char('0'))
                                        .arg(cents, 5, 10, QLatin1Char('0')),
                                    account);
}

const char savedBeforeQuestion[] = "Sähköisen aineiston tiedot on jo tallennettu aiemmin. "
                                   "Haluatko varmasti tallentaa tiedot uudelleen?";

// Answers every message box that opens while it runs with a Return key
// press on it, as the user would, noting its text and default button.
class ReturnPresser
{
public:
    ReturnPresser()
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this]() {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            texts << box->text();
            defaults << box->standardButton(box->defaultButton());
            QTest::keyClick(box, Qt::Key_Return);
        });
        m_timer.start();
    }
    void clear()
    {
        texts.clear();
        defaults.clear();
    }
    void stop() { m_timer.stop(); }

    QStringList texts;
    QList<QMessageBox::StandardButton> defaults;

private:
    QTimer m_timer;
};

} // namespace

class tst_IRPDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void tableModel();
    void statusLine_data();
    void statusLine();
    void matching();
    void save_data();
    void save();
    void failedSaveStoresNothing_data();
    void failedSaveStoresNothing();
    void uncheckedRowIsNotSaved_data();
    void uncheckedRowIsNotSaved();
    void bankAccountChoice_data();
    void bankAccountChoice();
    void fileWithoutMatchIsNotRemembered();
    void savedFileAsksAgain_data();
    void savedFileAsksAgain();
    void returnDoesNotSaveAgain_data();
    void returnDoesNotSaveAgain();
    void savedByAnotherProgramAsks_data();
    void savedByAnotherProgramAsks();
    void importsKeptByEarlierVersions_data();
    void importsKeptByEarlierVersions();
    void paymentSavedBefore_data();
    void paymentSavedBefore();
    void fileWithoutTimestamp_data();
    void fileWithoutTimestamp();
    void fileLargerThanKeysKept();

private:
    bool openCompany(const QString &backend);
    // Invoice 1 (reference 12345, 100,00) and a file of the content saved
    // once as viitteet.txt, its payments booked; the invoice's id, or -1.
    int invoiceWithFileSaved(const QByteArray &content);
    std::unique_ptr<IRPDialog> openDialog(const QString &fileName);
    QList<Payment> payments(int invoiceId);
    int balance(int invoiceId);
    QPushButton *saveButton(IRPDialog *dialog);
    // From now on the database refuses every change of the settings record.
    bool refuseSettingsUpdates();

    std::unique_ptr<PaymentImportCompany> m_import;
    std::unique_ptr<ModalAnswerer> m_answerer;
};

void tst_IRPDialog::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
}

void tst_IRPDialog::init()
{
    m_answerer = std::make_unique<ModalAnswerer>(QMessageBox::No);
}

void tst_IRPDialog::cleanup()
{
    m_answerer.reset();
    m_import.reset();
}

bool tst_IRPDialog::openCompany(const QString &backend)
{
    m_import = std::make_unique<PaymentImportCompany>(backend);
    return m_import->open();
}

int tst_IRPDialog::invoiceWithFileSaved(const QByteArray &content)
{
    const int invoiceId = m_import->addInvoice(1, QStringLiteral("12345"), 10000);
    if (invoiceId < 0)
        return -1;
    m_answerer->setDefaultAnswer(QMessageBox::Ok);
    const auto dialog = openDialog(m_import->writeFile(QStringLiteral("viitteet.txt"), content));
    saveButton(dialog.get())->click();
    return invoiceId;
}

std::unique_ptr<IRPDialog> tst_IRPDialog::openDialog(const QString &fileName)
{
    return m_import->openDialog(fileName);
}

QList<Payment> tst_IRPDialog::payments(int invoiceId)
{
    QList<Payment> result;
    const std::unique_ptr<Query> query(m_import->registry()->database()->query());
    if (!query->fetchPayments(invoiceId))
        return result;
    while (query->next()) {
        Payment payment;
        query->payment(&payment);
        result << payment;
    }
    return result;
}

int tst_IRPDialog::balance(int invoiceId)
{
    return StoredInvoices::balance(m_import->registry(), invoiceId);
}

QPushButton *tst_IRPDialog::saveButton(IRPDialog *dialog)
{
    return PaymentFiles::saveButton(dialog);
}

bool tst_IRPDialog::refuseSettingsUpdates()
{
    TestCompany *company = m_import->company();
    if (company->isPostgreSQL())
        return company->runStatement(QStringLiteral("CREATE FUNCTION refuse_settings() RETURNS trigger AS $$ BEGIN "
                                                    "RAISE EXCEPTION 'kielletty'; END $$ LANGUAGE plpgsql"))
               && company->runStatement(QStringLiteral("CREATE TRIGGER refuse_settings BEFORE UPDATE ON settings "
                                                       "FOR EACH ROW EXECUTE FUNCTION refuse_settings()"));
    return company->runStatement(QStringLiteral("CREATE TRIGGER refuse_settings BEFORE UPDATE ON settings "
                                                "BEGIN SELECT RAISE(ABORT, 'kielletty'); END"));
}

// The table on its own: checks, the invoice choice within a row's
// candidates, and what an entry-date import shows.
void tst_IRPDialog::tableModel()
{
    QVERIFY(openCompany(QStringLiteral("sqlite")));
    IRPTableModel model(m_import->registry());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    for (int number : {3, 4, 5}) {
        Invoice *invoice = model.addInvoice(0);
        invoice->number = number;
        invoice->date = QDate(2020, 1, number);
        invoice->customerId = m_import->customerId();
    }
    model.addPayment(QDate(2020, 1, 15), QDate(2020, 1, 14), 3000, -1, model.lastInvoiceIndex(), QString());
    model.addPayment(QDate(2020, 1, 15), QDate(2020, 1, 14), 500, -1, -1, QStringLiteral("Ei laskua"));

    QCOMPARE(model.data(model.index(0, 0), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QCOMPARE(model.data(model.index(1, 0), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("14.1.2020"));
    QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("30,00"));
    QCOMPARE(model.data(model.index(0, 2)).toString(), QStringLiteral("5 / 5.1.2020"));
    QCOMPARE(model.data(model.index(0, 3)).toString(), QStringLiteral("Maksaja Oy"));
    QCOMPARE(model.comboBoxItems(nullptr, model.index(0, 2)),
             (QStringList{"3 / 3.1.2020", "4 / 4.1.2020", "5 / 5.1.2020"}));
    QCOMPARE(model.comboBoxItems(nullptr, model.index(1, 2)), QStringList());

    QVERIFY(model.setData(model.index(0, 2), 0));
    QCOMPARE(model.data(model.index(0, 2), Qt::EditRole).toInt(), 0);
    QCOMPARE(model.data(model.index(0, 2)).toString(), QStringLiteral("3 / 3.1.2020"));
    // Nothing can point outside the row's own invoices.
    QVERIFY(!model.setData(model.index(0, 2), -1));
    QVERIFY(!model.setData(model.index(0, 2), 3));
    QVERIFY(!model.setData(model.index(1, 2), 0));
    QVERIFY(model.setData(model.index(1, 0), Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(model.flags(model.index(0, 2)) & Qt::ItemIsEditable, Qt::ItemIsEditable);

    // A payment saved before: no invoice, unchecked, and a note that says
    // so; choosing one of its invoices checks it again.
    model.markSavedBefore(0);
    QCOMPARE(model.data(model.index(0, 0), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    QCOMPARE(model.chosenInvoice(0), nullptr);
    QCOMPARE(model.data(model.index(0, 2)).toString(), QString());
    QCOMPARE(model.data(model.index(0, 4)).toString(), QStringLiteral("Maksu on jo tallennettu aiemmin"));
    QCOMPARE(model.comboBoxItems(nullptr, model.index(0, 2)).size(), 3);
    QVERIFY(model.setData(model.index(0, 2), 1));
    QCOMPARE(model.data(model.index(0, 2)).toString(), QStringLiteral("4 / 4.1.2020"));
    QCOMPARE(model.data(model.index(0, 0), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    // A row the user unchecked stays so when another invoice is chosen.
    QVERIFY(model.setData(model.index(0, 0), Qt::Unchecked, Qt::CheckStateRole));
    QVERIFY(model.setData(model.index(0, 2), 2));
    QCOMPARE(model.data(model.index(0, 0), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));

    model.setSaveEntryDate(true);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Kirjauspäivä"));
    QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("15.1.2020"));
    model.clear();
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.lastInvoiceIndex(), -1);
}

void tst_IRPDialog::statusLine_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("saveEnabled");

    QTest::newRow("incoming reference payments, two rows")
        << irpFile({irpPayment(QStringLiteral("12345"), 3000), irpPayment(QStringLiteral("12345"), 2000)})
        << "Tiedosto sisältää 2 tilitapahtumaa, joista 2 on viitemaksuja" << true;
    QTest::newRow("one payment") << irpFile({irpPayment(QStringLiteral("12345"), 3000)})
                                 << "Tiedosto sisältää yhden tilitapahtuman" << true;
    EasStatement statement;
    statement.accountNumber = QLatin1String(companyBban);
    EasTransaction credit;
    EasTransaction debit;
    debit.sign = QStringLiteral("-");
    QTest::newRow("account statement, one reference payment of two")
        << lines({statement.line(), credit.line(), debit.line()})
        << "Tiedosto sisältää 2 tilitapahtumaa, joista yksi on viitemaksu" << true;
    QTest::newRow("account statement, debits only") << lines({statement.line(), debit.line(), debit.line()})
                                                    << "Tiedosto sisältää 2 tilitapahtumaa" << false;
    QTest::newRow("OP export")
        << QByteArray("Kirjausp\xE4iv\xE4;Arvop\xE4iv\xE4;M\xE4\xE4r\xE4 EUROA;Laji;Selitys;Saaja/Maksaja;"
                      "Saajan tilinumero ja pankin BIC;Viite;Viesti;Arkistointitunnus\r\n"
                      "15.01.2020;15.01.2020;30,00;106;TILISIIRTO;MAKSAJA;FI12 3456 7890 1234 56 OKOYFIHH;12345;;"
                      "20200115/5TOQ/123456\r\n")
        << "Tiedosto sisältää yhden tilitapahtuman" << true;
    QTest::newRow("Nordea export")
        << QString::fromUtf8("Tilinumero\tFI21 1234 5600 0007 85\r\n\r\nKirjauspäivä\tArvopäivä\tMaksupäivä\t"
                             "Määrä\tSaaja/Maksaja\tViite\tViesti\r\n15.01.2020\t15.01.2020\t14.01.2020\t30,00\t"
                             "Maksaja\tRF18 1234 5\tx\r\n16.01.2020\t16.01.2020\t\t-3,00\tKauppa\t\t\r\n")
               .toUtf8()
        << "Tiedosto sisältää 2 tilitapahtumaa, joista yksi on viitemaksu" << true;
    QTest::newRow("ISO 20022")
        << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.054.001.02\"><BkToCstmrDbtCdtNtfctn>"
                      "<GrpHdr><MsgId>N1</MsgId><CreDtTm>2020-01-16T05:00:00</CreDtTm></GrpHdr><Ntfctn><Id>1</Id>"
                      "<Acct><Id><IBAN>FI2112345600000785</IBAN></Id></Acct><Ntry><Amt Ccy=\"EUR\">30.00</Amt>"
                      "<CdtDbtInd>CRDT</CdtDbtInd><Sts>BOOK</Sts><BookgDt><Dt>2020-01-15</Dt></BookgDt>"
                      "<NtryDtls><TxDtls><RmtInf><Strd><CdtrRefInf><Ref>12345</Ref></CdtrRefInf></Strd></RmtInf>"
                      "</TxDtls></NtryDtls></Ntry></Ntfctn></BkToCstmrDbtCdtNtfctn></Document>\n")
        << "Tiedosto sisältää yhden tilitapahtuman" << true;
    QTest::newRow("unknown format") << QByteArray("Hei maailma\n") << "Tuntematon tiedostomuoto" << false;
}

void tst_IRPDialog::statusLine()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, status);
    QFETCH(bool, saveEnabled);
    QVERIFY(openCompany(QStringLiteral("sqlite")));
    QVERIFY(m_import->addInvoice(1, QStringLiteral("12345"), 10000) > 0);

    const auto dialog = openDialog(m_import->writeFile(QStringLiteral("maksut.dat"), content));
    QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("statusLabel"))->text(), status);
    QCOMPARE(saveButton(dialog.get())->isEnabled(), saveEnabled);
    QVERIFY2(m_answerer->messages().isEmpty(), qPrintable(m_answerer->texts().join(QLatin1Char('\n'))));
}

// Three invoices with one reference: the newest is chosen and the note
// says so; a reference in lower case still matches; an account that is
// none of the company's brings up the bank account choice.
void tst_IRPDialog::matching()
{
    QVERIFY(openCompany(QStringLiteral("sqlite")));
    for (int number : {7, 9, 8})
        QVERIFY(m_import->addInvoice(number, QStringLiteral("12345"), 10000) > 0);
    QVERIFY(m_import->addInvoice(10, QStringLiteral("1232"), 10000) > 0);
    const QByteArray camt(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.054.001.02\"><BkToCstmrDbtCdtNtfctn>"
        "<GrpHdr><MsgId>N1</MsgId></GrpHdr><Ntfctn><Id>1</Id>"
        "<Acct><Id><IBAN>FI2112345600000785</IBAN></Id></Acct>"
        "<Ntry><Amt Ccy=\"EUR\">30.00</Amt><CdtDbtInd>CRDT</CdtDbtInd><BookgDt><Dt>2020-01-15</Dt></BookgDt>"
        "<NtryDtls><TxDtls><RmtInf><Strd><CdtrRefInf><Ref>12345</Ref></CdtrRefInf></Strd></RmtInf></TxDtls>"
        "</NtryDtls></Ntry>"
        "<Ntry><Amt Ccy=\"EUR\">5.00</Amt><CdtDbtInd>CRDT</CdtDbtInd><BookgDt><Dt>2020-01-15</Dt></BookgDt>"
        "<NtryDtls><TxDtls><RmtInf><Strd><CdtrRefInf><Ref>rf111232</Ref></CdtrRefInf></Strd></RmtInf></TxDtls>"
        "</NtryDtls></Ntry></Ntfctn>"
        "</BkToCstmrDbtCdtNtfctn></Document>\n");
    auto dialog = openDialog(m_import->writeFile(QStringLiteral("camt.xml"), camt));
    IRPTableModel *model = dialog->model();
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->data(model->index(0, 2)).toString(), QStringLiteral("9 / 2.1.2020"));
    QCOMPARE(model->comboBoxItems(nullptr, model->index(0, 2)).size(), 3);
    QCOMPARE(model->data(model->index(0, 4)).toString(),
             QStringLiteral("3 laskulla on viitenumero %1").arg(Invoice::formatReferenceNumber(QStringLiteral("12345"))));
    QCOMPARE(model->data(model->index(1, 2)).toString(), QStringLiteral("10 / 2.1.2020"));
    QVERIFY(dialog->findChild<QComboBox *>(QStringLiteral("bankAccountComboBox"))->isHidden());

    const QString unknown = m_import->writeFile(
        QStringLiteral("muu.dat"), irpFile({irpPayment(QStringLiteral("55555"), 100, QStringLiteral("47912300012345"))}));
    dialog = openDialog(unknown);
    QVERIFY(!dialog->findChild<QComboBox *>(QStringLiteral("bankAccountComboBox"))->isHidden());
    QCOMPARE(dialog->model()->data(dialog->model()->index(0, 4)).toString(),
             QStringLiteral("Laskua ei löytynyt viitenumerolla 55555"));
    QCOMPARE(dialog->model()->transaction(0).bankAccountId, -1);
}

void tst_IRPDialog::save_data()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}

// Two payments to one invoice lower its balance by both; both are stored
// with the company's account and the payment date.
void tst_IRPDialog::save()
{
    QFETCH(QString, backend);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    QVERIFY(openCompany(backend));
    const int invoiceId = m_import->addInvoice(1, QStringLiteral("12345"), 10000);
    QVERIFY(invoiceId > 0);

    const auto dialog = openDialog(m_import->writeFile(QStringLiteral("maksut.dat"),
                                                       irpFile({irpPayment(QStringLiteral("12345"), 3000),
                                                                irpPayment(QStringLiteral("12345"), 2000)})));
    // Meanwhile the invoice is changed elsewhere: the save goes from the
    // stored balance, not from the copy read with the file.
    {
        const std::unique_ptr<Query> query(m_import->registry()->database()->query());
        QVERIFY(query->reduceInvoiceBalance(invoiceId, 1000));
    }
    m_answerer->setDefaultAnswer(QMessageBox::Ok);
    saveButton(dialog.get())->click();
    QCOMPARE(m_answerer->texts(), QStringList{QStringLiteral("Tietokantaan lisättiin 2 maksusuoritusta.")});
    QCOMPARE(m_answerer->messages().first().icon, QMessageBox::Information);
    QCOMPARE(balance(invoiceId), 4000);
    const QList<Payment> stored = payments(invoiceId);
    QCOMPARE(stored.size(), 2);
    for (const Payment &payment : stored) {
        QCOMPARE(payment.bankAccountId, m_import->bankAccountId());
        QCOMPARE(payment.date, QDate(2020, 1, 14));
    }
    QCOMPARE(dialog->model()->firstPaymentId(), stored.first().id);
    QCOMPARE(dialog->model()->lastPaymentId(), stored.last().id);
    QVERIFY(dialog->isAccepted());
    QVERIFY(!saveButton(dialog.get())->isEnabled());
    QVERIFY(dialog->findChild<QPushButton *>(QStringLiteral("printPushButton"))->isEnabled());

    // Print shows the payment journal of this import alone: a payment made
    // before it stays out.
    {
        const std::unique_ptr<Query> query(m_import->registry()->database()->query());
        QVERIFY(TestCompany::addPayment(query.get(), invoiceId, QDate(2020, 1, 2), 100) > 0);
    }
    int journalPayments = -1;
    m_answerer->queueHandler([&journalPayments](QWidget *modal) {
        if (auto *preview = qobject_cast<PaymentPrintPreviewDialog *>(modal)) {
            journalPayments = preview->paymentPrintModel()->value(QStringLiteral("payments/length")).toInt();
            preview->reject();
        }
    });
    dialog->findChild<QPushButton *>(QStringLiteral("printPushButton"))->click();
    QCOMPARE(journalPayments, 2);
}

void tst_IRPDialog::failedSaveStoresNothing_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<bool>("settingsRefused"); // else a payment's invoice is gone
    QTest::newRow("payment, sqlite") << QStringLiteral("sqlite") << false;
    QTest::newRow("payment, postgresql") << QStringLiteral("postgresql") << false;
    QTest::newRow("settings record, sqlite") << QStringLiteral("sqlite") << true;
    QTest::newRow("settings record, postgresql") << QStringLiteral("postgresql") << true;
}

// The second payment's invoice is gone when the user saves, or the settings
// record cannot be stored after the payments: the payments go back with the
// transaction, and the settings record in memory too, so that a later
// attempt does not take the file for one saved before.
void tst_IRPDialog::failedSaveStoresNothing()
{
    QFETCH(QString, backend);
    QFETCH(bool, settingsRefused);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    QVERIFY(openCompany(backend));
    const int first = m_import->addInvoice(1, QStringLiteral("12345"), 10000);
    const int second = m_import->addInvoice(2, QStringLiteral("1232"), 10000);
    QVERIFY(first > 0 && second > 0);
    // Values of an earlier import, which a failed save must leave as they were.
    Settings *settings = m_import->registry()->settings();
    settings->setProperty(QStringLiteral("irp/lastTimestamp"), QStringLiteral("vanha.dat:2020-01-01T08:00"));
    settings->setProperty(QStringLiteral("irp/bankAccount"), 77);
    const Settings before = *settings;
    const auto dialog = openDialog(m_import->writeFile(QStringLiteral("maksut.dat"),
                                                       irpFile({irpPayment(QStringLiteral("12345"), 3000),
                                                                irpPayment(QStringLiteral("1232"), 2000)})));
    if (settingsRefused) {
        QVERIFY(refuseSettingsUpdates());
    } else {
        const std::unique_ptr<Query> query(m_import->registry()->database()->query());
        QVERIFY(query->deleteInvoice(second));
    }
    m_answerer->setDefaultAnswer(QMessageBox::Ok);
    saveButton(dialog.get())->click();
    QCOMPARE(m_answerer->messages().size(), 1);
    QVERIFY2(m_answerer->texts().first().startsWith(QStringLiteral("Maksusuoritusten tallentaminen epäonnistui. ")),
             qPrintable(m_answerer->texts().first()));
    QCOMPARE(m_answerer->messages().first().icon, QMessageBox::Critical);
    QCOMPARE(payments(first).size(), 0);
    QCOMPARE(balance(first), 10000);
    QVERIFY(!dialog->isAccepted());
    QVERIFY(saveButton(dialog.get())->isEnabled());
    QCOMPARE(settings->propertiesToString(), before.propertiesToString());
}

void tst_IRPDialog::uncheckedRowIsNotSaved_data()
{
    save_data();
}

// A matched row that the user unchecks is not saved and leaves its
// invoice's balance alone.
void tst_IRPDialog::uncheckedRowIsNotSaved()
{
    QFETCH(QString, backend);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    QVERIFY(openCompany(backend));
    const int first = m_import->addInvoice(1, QStringLiteral("12345"), 10000);
    const int second = m_import->addInvoice(2, QStringLiteral("1232"), 10000);
    QVERIFY(first > 0 && second > 0);
    const auto dialog = openDialog(m_import->writeFile(QStringLiteral("maksut.dat"),
                                                       irpFile({irpPayment(QStringLiteral("12345"), 3000),
                                                                irpPayment(QStringLiteral("1232"), 2000)})));
    auto *view = dialog->findChild<QTableView *>(QStringLiteral("tableView"));
    view->setCurrentIndex(dialog->model()->index(1, 0));
    QTest::keyClick(view, Qt::Key_Space);
    QCOMPARE(dialog->model()->data(dialog->model()->index(1, 0), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));

    m_answerer->setDefaultAnswer(QMessageBox::Ok);
    saveButton(dialog.get())->click();
    QCOMPARE(m_answerer->texts(), QStringList{QStringLiteral("Tietokantaan lisättiin 1 maksusuoritus.")});
    QCOMPARE(payments(first).size(), 1);
    QCOMPARE(balance(first), 7000);
    QCOMPARE(payments(second).size(), 0);
    QCOMPARE(balance(second), 10000);
}

void tst_IRPDialog::bankAccountChoice_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<int>("downKeys"); // presses of the down arrow in the bank account box
    QTest::addColumn<QString>("account"); // short name of the account stored, empty for none
    QTest::newRow("the empty entry, sqlite") << QStringLiteral("sqlite") << 0 << QString();
    QTest::newRow("first account, sqlite") << QStringLiteral("sqlite") << 1 << QStringLiteral("Aktia");
    QTest::newRow("last account, sqlite") << QStringLiteral("sqlite") << 3 << QStringLiteral("OP");
    QTest::newRow("second account, postgresql") << QStringLiteral("postgresql") << 2 << QStringLiteral("Nordea");
}

// A file from an account the company does not know: the payments go to the
// account the user picks in the bank account box, which the next import
// offers first.
void tst_IRPDialog::bankAccountChoice()
{
    QFETCH(QString, backend);
    QFETCH(int, downKeys);
    QFETCH(QString, account);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    QVERIFY(openCompany(backend));
    QMap<QString, int> accountIds{{QStringLiteral("Aktia"), m_import->bankAccountId()}};
    {
        const std::unique_ptr<Query> query(m_import->registry()->database()->query());
        for (const QString &name : {QStringLiteral("Nordea"), QStringLiteral("OP")})
            accountIds.insert(name, TestCompany::addBankAccount(query.get(), name));
    }
    QVERIFY(m_import->model()->fetchData());
    QCOMPARE(m_import->registry()->bankAccountCount(), 3);
    const int invoiceId = m_import->addInvoice(1, QStringLiteral("12345"), 10000);
    QVERIFY(invoiceId > 0);

    const QString fileName = m_import->writeFile(
        QStringLiteral("muu.dat"), irpFile({irpPayment(QStringLiteral("12345"), 3000, QStringLiteral("47912300012345"))}));
    const auto dialog = openDialog(fileName);
    auto *box = dialog->findChild<QComboBox *>(QStringLiteral("bankAccountComboBox"));
    QVERIFY(!box->isHidden());
    QCOMPARE(box->count(), 4);
    QCOMPARE(box->currentIndex(), 0);
    for (int i = 0; i < downKeys; ++i)
        QTest::keyClick(box, Qt::Key_Down);
    QCOMPARE(box->currentText(), account);

    m_answerer->setDefaultAnswer(QMessageBox::Ok);
    saveButton(dialog.get())->click();
    const QList<Payment> stored = payments(invoiceId);
    QCOMPARE(stored.size(), 1);
    const int expectedId = account.isEmpty() ? -1 : accountIds.value(account);
    QCOMPARE(stored.first().bankAccountId, expectedId);
    QCOMPARE(m_import->registry()->settings()->property(QStringLiteral("irp/bankAccount")).toInt(), expectedId);

    // The next import of such a file offers the same account.
    const auto next = openDialog(m_import->writeFile(
        QStringLiteral("muu2.dat"),
        irpFile({irpPayment(QStringLiteral("12345"), 100, QStringLiteral("47912300012345"))}, 17)));
    QCOMPARE(next->findChild<QComboBox *>(QStringLiteral("bankAccountComboBox"))->currentText(), account);
}

// Saving a file of which no payment found its invoice stores nothing and
// does not count the file as imported: once the invoice exists, the file is
// saved without the question about an earlier import.
void tst_IRPDialog::fileWithoutMatchIsNotRemembered()
{
    QVERIFY(openCompany(QStringLiteral("sqlite")));
    const QString fileName =
        m_import->writeFile(QStringLiteral("maksut.dat"), irpFile({irpPayment(QStringLiteral("12345"), 3000)}));
    m_answerer->setDefaultAnswer(QMessageBox::Ok);
    {
        const auto dialog = openDialog(fileName);
        QVERIFY(saveButton(dialog.get())->isEnabled());
        saveButton(dialog.get())->click();
        QCOMPARE(m_answerer->texts(), QStringList{QStringLiteral("Tietokantaan lisättiin 0 maksusuoritusta.")});
    }
    QVERIFY(m_import->registry()->settings()->property(QStringLiteral("irp/lastTimestamp")).toString().isEmpty());

    const int invoiceId = m_import->addInvoice(1, QStringLiteral("12345"), 10000);
    QVERIFY(invoiceId > 0);
    m_answerer->clear();
    const auto dialog = openDialog(fileName);
    saveButton(dialog.get())->click();
    QCOMPARE(m_answerer->texts(), QStringList{QStringLiteral("Tietokantaan lisättiin 1 maksusuoritus.")});
    QCOMPARE(balance(invoiceId), 7000);
}

namespace {

// The file as a copy through another system or an editor passes it on.
QByteArray lineFeeds(QByteArray content)
{
    return content.replace("\r\n", "\n");
}

} // namespace

void tst_IRPDialog::savedFileAsksAgain_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("again"); // the name under which the first file is read again
    QTest::addColumn<int>("copy"); // 0 the same bytes, 1 line feeds alone, 2 line feeds and no last line end
    for (const char *backend : {"sqlite", "postgresql"}) {
        QTest::addRow("the same file, %s", backend) << backend << QStringLiteral("eka.dat") << 0;
        // As a browser names a second download of the same file.
        QTest::addRow("a copy under another name, %s", backend) << backend << QStringLiteral("eka(1).dat") << 0;
        QTest::addRow("line feeds under another name, %s", backend) << backend << QStringLiteral("viitteet(1).txt")
                                                                    << 1;
        QTest::addRow("line feeds in place, %s", backend) << backend << QStringLiteral("eka.dat") << 1;
        QTest::addRow("no last line end, %s", backend) << backend << QStringLiteral("viitteet(1).txt") << 2;
    }
}

// A file saved before asks first, also when another file was saved in
// between, and also when it comes again under another name or with other
// line ends; No saves nothing.
void tst_IRPDialog::savedFileAsksAgain()
{
    QFETCH(QString, backend);
    QFETCH(QString, again);
    QFETCH(int, copy);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    QVERIFY(openCompany(backend));
    const int invoiceId = m_import->addInvoice(1, QStringLiteral("12345"), 10000);
    QVERIFY(invoiceId > 0);
    const QByteArray firstContent = irpFile({irpPayment(QStringLiteral("12345"), 1000)}, 16);
    const QString first = m_import->writeFile(QStringLiteral("eka.dat"), firstContent);
    const QString second =
        m_import->writeFile(QStringLiteral("toka.dat"), irpFile({irpPayment(QStringLiteral("12345"), 500)}, 17));

    m_answerer->setDefaultAnswer(QMessageBox::Ok);
    for (const QString &fileName : {first, second}) {
        const auto dialog = openDialog(fileName);
        saveButton(dialog.get())->click();
    }
    QCOMPARE(payments(invoiceId).size(), 2);
    QCOMPARE(m_answerer->messages().size(), 2);

    QByteArray againContent = copy == 0 ? firstContent : lineFeeds(firstContent);
    if (copy == 2)
        againContent.chop(1);
    m_answerer->clear();
    m_answerer->queueAnswer(QMessageBox::No);
    const auto dialog = openDialog(m_import->writeFile(again, againContent));
    QCOMPARE(dialog->model()->rowCount(), 1);
    saveButton(dialog.get())->click();
    QCOMPARE(m_answerer->texts(), QStringList{QStringLiteral("Sähköisen aineiston tiedot on jo tallennettu aiemmin. "
                                                             "Haluatko varmasti tallentaa tiedot uudelleen?")});
    QCOMPARE(m_answerer->messages().first().icon, QMessageBox::Question);
    QCOMPARE(payments(invoiceId).size(), 2);
    QCOMPARE(balance(invoiceId), 8500);
    QVERIFY(saveButton(dialog.get())->isEnabled());
    QVERIFY(!dialog->isAccepted());
}

void tst_IRPDialog::returnDoesNotSaveAgain_data()
{
    save_data();
}

// The question about a file saved before takes Return as No: a user who
// presses Return out of habit books nothing twice.
void tst_IRPDialog::returnDoesNotSaveAgain()
{
    QFETCH(QString, backend);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    QVERIFY(openCompany(backend));
    const QByteArray content = irpFile({irpPayment(QStringLiteral("12345"), 1000)});
    const int invoiceId = invoiceWithFileSaved(content);
    QVERIFY(invoiceId > 0);
    QCOMPARE(balance(invoiceId), 9000);

    // Every message box from here on is answered by a Return key press on
    // it, as the user would.
    m_answerer.reset();
    ReturnPresser presser;
    const auto dialog = openDialog(m_import->writeFile(QStringLiteral("viitteet(1).txt"), lineFeeds(content)));
    QTest::keyClick(saveButton(dialog.get()), Qt::Key_Space);
    presser.stop();

    QCOMPARE(presser.texts, QStringList{QStringLiteral("Sähköisen aineiston tiedot on jo tallennettu aiemmin. "
                                               "Haluatko varmasti tallentaa tiedot uudelleen?")});
    QCOMPARE(presser.defaults, QList<QMessageBox::StandardButton>{QMessageBox::No});
    QCOMPARE(payments(invoiceId).size(), 1);
    QCOMPARE(balance(invoiceId), 9000);
    QVERIFY(!dialog->isAccepted());
}

void tst_IRPDialog::savedByAnotherProgramAsks_data()
{
    save_data();
}

// Another program saved the file after this one read the settings record:
// the question comes all the same, and No books nothing twice.
void tst_IRPDialog::savedByAnotherProgramAsks()
{
    QFETCH(QString, backend);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    QVERIFY(openCompany(backend));
    const QByteArray content = irpFile({irpPayment(QStringLiteral("12345"), 1000)});
    Settings *settings = m_import->registry()->settings();
    const int invoiceId = m_import->addInvoice(1, QStringLiteral("12345"), 10000);
    QVERIFY(invoiceId > 0);
    {
        // This program still holds the settings record as it read it before.
        OtherProgram other(m_import->company());
        QVERIFY(other.open());
        other.registry()->appSettings()->setValue(QStringLiteral("incomingReferencePayments/filename"),
                                                  m_import->writeFile(QStringLiteral("viitteet.txt"), content));
        m_answerer->setDefaultAnswer(QMessageBox::Ok);
        IRPDialog dialog(other.registry());
        saveButton(&dialog)->click();
    }
    QCOMPARE(balance(invoiceId), 9000);

    m_answerer->clear();
    m_answerer->queueAnswer(QMessageBox::No);
    const auto dialog = openDialog(m_import->writeFile(QStringLiteral("viitteet(1).txt"), lineFeeds(content)));
    saveButton(dialog.get())->click();
    QCOMPARE(m_answerer->texts(), QStringList{QStringLiteral("Sähköisen aineiston tiedot on jo tallennettu aiemmin. "
                                                             "Haluatko varmasti tallentaa tiedot uudelleen?")});
    QCOMPARE(payments(invoiceId).size(), 1);
    QCOMPARE(balance(invoiceId), 9000);
    QVERIFY(!dialog->isAccepted());

    // The row tells that its payment was saved, and has no invoice chosen.
    QCOMPARE(notes(dialog->model()), QStringList{QLatin1String(savedBeforeNote)});
    QCOMPARE(checkMarks(dialog->model()), QStringLiteral("-"));
    QCOMPARE(dialog->model()->chosenInvoice(0), nullptr);

    // The user chooses the invoice in the row's box, which checks the row,
    // and Yes books the payment again; its key stays listed once.
    QVERIFY(PaymentFiles::chooseFirstInvoice(dialog.get(), 0));
    QCOMPARE(dialog->model()->chosenInvoice(0)->id, invoiceId);
    QCOMPARE(checkMarks(dialog->model()), QStringLiteral("x"));
    m_answerer->clear();
    m_answerer->queueAnswer(QMessageBox::Yes);
    m_answerer->setDefaultAnswer(QMessageBox::Ok);
    saveButton(dialog.get())->click();
    QCOMPARE(m_answerer->texts(), (QStringList{QString::fromUtf8(savedBeforeQuestion),
                                               QStringLiteral("Tietokantaan lisättiin 1 maksusuoritus.")}));
    QCOMPARE(payments(invoiceId).size(), 2);
    QCOMPARE(balance(invoiceId), 8000);
    QCOMPARE(settings->property(QStringLiteral("irp/importedPayments")).toString().split(QLatin1Char('\n')).size(),
             1);
}

void tst_IRPDialog::importsKeptByEarlierVersions_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("key"); // the settings record key as an earlier version kept it
    // "DIGEST" stands for the SHA-256 of the file as saved, "CONTENT" for its
    // content key
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("asked");
    for (const char *backend : {"sqlite", "postgresql"}) {
        // The creation time of the batch record is 16 January 2020, 05:30.
        QTest::addRow("last timestamp, %s", backend)
            << backend << "irp/lastTimestamp" << "/home/kirjanpito/Lataukset/viitteet.txt:2020-01-16T05:30" << true;
        QTest::addRow("last timestamp of another file, %s", backend)
            << backend << "irp/lastTimestamp" << "/home/kirjanpito/Lataukset/viitteet.txt:2020-01-16T05:31" << false;
        QTest::addRow("list of timestamps, %s", backend)
            << backend << "irp/importedTimestamps"
            << "C:\\Lataukset\\v.txt:2020-01-15T05:30\nC:\\Lataukset\\viitteet.txt:2020-01-16T05:30" << true;
        QTest::addRow("digest of the bytes, %s", backend)
            << backend << "irp/importedContents" << "0123\nDIGEST" << true;
        QTest::addRow("content keys of files, %s", backend)
            << backend << "irp/importedFiles"
            << "0123 C:\\Lataukset\\v.txt:2020-01-15T05:30\nCONTENT C:\\Lataukset\\viitteet.txt:2020-01-16T05:30"
            << true;
    }
}

// A company that an earlier version kept its imports for still gets the
// question for a file saved then, when it comes again with line feeds under
// another name, also after another file was saved meanwhile; a file of
// another creation time does not.
void tst_IRPDialog::importsKeptByEarlierVersions()
{
    QFETCH(QString, backend);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(bool, asked);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    QVERIFY(openCompany(backend));
    const int invoiceId = m_import->addInvoice(1, QStringLiteral("12345"), 10000);
    QVERIFY(invoiceId > 0);
    const QByteArray saved = irpFile({irpPayment(QStringLiteral("12345"), 1000)}, 16);
    Settings *settings = m_import->registry()->settings();
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(saved, QCryptographicHash::Sha256).toHex());
    QString contentKey;
    {
        struct : PaymentListener {
            void accountRead() override {}
            void paymentRead() override {}
        } listener;
        PaymentFileReader reader(&listener);
        QFile file(m_import->writeFile(QStringLiteral("viitteet.txt"), saved));
        QVERIFY(file.open(QIODevice::ReadOnly) && reader.readFile(file));
        contentKey = reader.contentKey();
    }
    settings->setProperty(
        key, QString(value).replace(QStringLiteral("DIGEST"), digest).replace(QStringLiteral("CONTENT"), contentKey));
    {
        const std::unique_ptr<Query> query(m_import->registry()->database()->query());
        QVERIFY(query->saveSettings(settings));
    }

    m_answerer->setDefaultAnswer(QMessageBox::Ok);
    {
        const auto dialog = openDialog(
            m_import->writeFile(QStringLiteral("muu.txt"), irpFile({irpPayment(QStringLiteral("12345"), 500)}, 18)));
        saveButton(dialog.get())->click();
    }
    QCOMPARE(m_answerer->texts(), QStringList{QStringLiteral("Tietokantaan lisättiin 1 maksusuoritus.")});
    QCOMPARE(balance(invoiceId), 9500);

    m_answerer->clear();
    m_answerer->setDefaultAnswer(QMessageBox::No);
    m_answerer->queueAnswer(asked ? QMessageBox::No : QMessageBox::Ok);
    const auto dialog = openDialog(m_import->writeFile(QStringLiteral("viitteet(1).txt"), lineFeeds(saved)));
    saveButton(dialog.get())->click();
    const QString question = QStringLiteral("Sähköisen aineiston tiedot on jo tallennettu aiemmin. "
                                            "Haluatko varmasti tallentaa tiedot uudelleen?");
    QCOMPARE(m_answerer->texts(),
             QStringList{asked ? question : QStringLiteral("Tietokantaan lisättiin 1 maksusuoritus.")});
    QCOMPARE(balance(invoiceId), asked ? 9500 : 8500);
}

void tst_IRPDialog::paymentSavedBefore_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QByteArray>("first"); // saved first
    QTest::addColumn<QByteArray>("second"); // read and saved next, under the same name
    QTest::addColumn<QStringList>("notes"); // of the second file's rows
    QTest::addColumn<QString>("checks"); // of the second file's rows, "x" checked
    QTest::addColumn<QString>("message"); // at the second save, answered with Return
    QTest::addColumn<int>("payments"); // of the invoice of 12,40 in the end
    QTest::addColumn<int>("otherPayments"); // of the invoice of 5,00 in the end

    const QByteArray payment = opLine("12,40", "1009", "MAKSAJA OY", "20200115/5TOQ/123456");
    for (const char *backend : {"sqlite", "postgresql"}) {
        // A bank writes a new creation time on every download.
        QTest::addRow("reference payments downloaded again, %s", backend)
            << backend << irpFile({irpPayment(QStringLiteral("1009"), 1240)}, 16, QStringLiteral("1200"))
            << irpFile({irpPayment(QStringLiteral("1009"), 1240)}, 16, QStringLiteral("1201"))
            << QStringList{QLatin1String(savedBeforeNote)} << "-" << savedBeforeQuestion << 1 << 0;
        QTest::addRow("OP export of an overlapping period, %s", backend)
            << backend << opFile({payment})
            << opFile({opLine("5,00", "1012", "KAUPPA KY", "20200115/5TOQ/200001"), payment})
            << QStringList{QString(), QLatin1String(savedBeforeNote)} << "x-"
            << "Tietokantaan lisättiin 1 maksusuoritus." << 1 << 1;
        QTest::addRow("OP export of another payer's transfer of the same values, %s", backend)
            << backend << opFile({payment})
            << opFile({opLine("12,40", "1009", "VIRTANEN LIISA", "20200115/5TOQ/654321")}) << QStringList{QString()}
            << "x" << "Tietokantaan lisättiin 1 maksusuoritus." << 2 << 0;
    }
}

// A payment saved before, from whatever file, is not booked again unless
// the user chooses its invoice; the new payments of the file are booked as
// usual, and only a file of payments all saved before asks about the file.
void tst_IRPDialog::paymentSavedBefore()
{
    QFETCH(QString, backend);
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(QStringList, notes);
    QFETCH(QString, checks);
    QFETCH(QString, message);
    QFETCH(int, payments);
    QFETCH(int, otherPayments);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    QVERIFY(openCompany(backend));
    const int invoiceId = m_import->addInvoice(1, QStringLiteral("1009"), 1240);
    const int otherId = m_import->addInvoice(2, QStringLiteral("1012"), 500);
    QVERIFY(invoiceId > 0 && otherId > 0);

    m_answerer.reset();
    ReturnPresser presser;
    {
        const auto dialog = openDialog(m_import->writeFile(QStringLiteral("tapahtumat.csv"), first));
        QCOMPARE(checkMarks(dialog->model()), QStringLiteral("x"));
        QTest::keyClick(saveButton(dialog.get()), Qt::Key_Space);
    }
    QCOMPARE(presser.texts, QStringList{QStringLiteral("Tietokantaan lisättiin 1 maksusuoritus.")});
    QCOMPARE(balance(invoiceId), 0);

    presser.clear();
    const auto dialog = openDialog(m_import->writeFile(QStringLiteral("tapahtumat.csv"), second));
    QCOMPARE(::notes(dialog->model()), notes);
    QCOMPARE(checkMarks(dialog->model()), checks);
    QTest::keyClick(saveButton(dialog.get()), Qt::Key_Space);
    QCOMPARE(presser.texts, QStringList{message});
    if (message == QString::fromUtf8(savedBeforeQuestion))
        QCOMPARE(presser.defaults.first(), QMessageBox::No);
    QCOMPARE(this->payments(invoiceId).size(), payments);
    QCOMPARE(balance(invoiceId), 1240 - 1240 * payments);
    QCOMPARE(this->payments(otherId).size(), otherPayments);
    QCOMPARE(balance(otherId), 500 - 500 * otherPayments);
}

void tst_IRPDialog::fileWithoutTimestamp_data()
{
    save_data();
}

// A file for which the reader gives no timestamp (a notification without a
// creation time) is not taken for one saved before while the last
// timestamp is empty too; once its payment is saved, it is.
void tst_IRPDialog::fileWithoutTimestamp()
{
    QFETCH(QString, backend);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    QVERIFY(openCompany(backend));
    const int invoiceId = m_import->addInvoice(1, QStringLiteral("1009"), 1240);
    QVERIFY(invoiceId > 0);
    Settings *settings = m_import->registry()->settings();
    settings->setProperty(QStringLiteral("irp/lastTimestamp"), QString());
    {
        const std::unique_ptr<Query> query(m_import->registry()->database()->query());
        QVERIFY(query->saveSettings(settings));
    }
    const QString fileName = m_import->writeFile(
        QStringLiteral("ilmoitus.xml"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.054.001.02\"><BkToCstmrDbtCdtNtfctn>"
        "<GrpHdr><MsgId>N1</MsgId></GrpHdr><Ntfctn><Id>1</Id>"
        "<Acct><Id><IBAN>FI2112345600000785</IBAN></Id></Acct>"
        "<Ntry><Amt Ccy=\"EUR\">12.40</Amt><CdtDbtInd>CRDT</CdtDbtInd><BookgDt><Dt>2020-01-15</Dt></BookgDt>"
        "<NtryDtls><TxDtls><RmtInf><Strd><CdtrRefInf><Ref>1009</Ref></CdtrRefInf></Strd></RmtInf></TxDtls>"
        "</NtryDtls></Ntry></Ntfctn></BkToCstmrDbtCdtNtfctn></Document>\n");

    m_answerer.reset();
    ReturnPresser presser;
    {
        const auto dialog = openDialog(fileName);
        QTest::keyClick(saveButton(dialog.get()), Qt::Key_Space);
    }
    QCOMPARE(presser.texts, QStringList{QStringLiteral("Tietokantaan lisättiin 1 maksusuoritus.")});
    QCOMPARE(settings->property(QStringLiteral("irp/lastTimestamp")).toString(), QString());
    QCOMPARE(balance(invoiceId), 0);

    presser.clear();
    const auto dialog = openDialog(fileName);
    QCOMPARE(::notes(dialog->model()), QStringList{QLatin1String(savedBeforeNote)});
    QTest::keyClick(saveButton(dialog.get()), Qt::Key_Space);
    QCOMPARE(presser.texts, QStringList{QString::fromUtf8(savedBeforeQuestion)});
    QCOMPARE(presser.defaults, QList<QMessageBox::StandardButton>{QMessageBox::No});
    QCOMPARE(payments(invoiceId).size(), 1);
    QCOMPARE(balance(invoiceId), 0);
}


// The keys of the payments saved are kept for the last 4 000 payments, but
// never fewer than the last save wrote: a file of more payments than that
// is recognised whole when it comes again, and none of it is booked twice.
void tst_IRPDialog::fileLargerThanKeysKept()
{
    QVERIFY(openCompany(QStringLiteral("sqlite")));
    QStringList lines;
    for (int cents = 100; cents < 4101; ++cents)
        lines << irpPayment(QStringLiteral("12345"), cents);
    const int invoiceId = invoiceWithFileSaved(irpFile(lines));
    QVERIFY(invoiceId > 0);
    QCOMPARE(payments(invoiceId).size(), 4001);

    // The same payments downloaded again, with a new creation time.
    m_answerer->clear();
    m_answerer->setDefaultAnswer(QMessageBox::Yes);
    const auto dialog =
        openDialog(m_import->writeFile(QStringLiteral("viitteet-2.txt"), irpFile(lines, 16, QStringLiteral("0531"))));
    QCOMPARE(dialog->model()->rowCount(), 4001);
    QCOMPARE(checkMarks(dialog->model()), QString(4001, QLatin1Char('-')));
    QTest::keyClick(saveButton(dialog.get()), Qt::Key_Space);
    QCOMPARE(m_answerer->texts().first(), QString::fromUtf8(savedBeforeQuestion));
    QCOMPARE(payments(invoiceId).size(), 4001);
}

QTEST_MAIN(tst_IRPDialog)
#include "tst_irpdialog.moc"
