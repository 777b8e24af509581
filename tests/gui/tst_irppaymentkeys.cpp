#include "core/invoice.h"
#include "core/paymentfilereader.h"
#include "core/paymentlistener.h"
#include "core/settings.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/main/mainmodel.h"
#include "gui/workflow/irpdialog.h"
#include "gui/workflow/irptablemodel.h"
#include "tests/db/support/commitfailure.h"
#include "tests/gui/support/modalanswerer.h"
#include "tests/gui/support/paymentfiles.h"
#include "tests/gui/support/paymentimportcompany.h"
#include "tests/gui/support/storedinvoices.h"
#include "tests/gui/support/testcompany.h"
#include "tests/support/testenvironment.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QtTest>

#include <memory>

using namespace PaymentFiles;

// The keys of the payments saved by the payment import, which tell a payment
// of any later file as one saved before: what tells two payments apart, whose
// keys are kept, and how the list of them stays within its bound. Through the
// import dialog with the user's keys, on both backends.
class TestIrpPaymentKeys : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void samePaymentOfAnotherCustomer_data();
    void samePaymentOfAnotherCustomer();
    void keysOfSavedRowsOnly_data();
    void keysOfSavedRowsOnly();
    void fullListDropsOldest_data();
    void fullListDropsOldest();
    void keysOnlyWithCommit_data();
    void keysOnlyWithCommit();

private:
    bool openCompany(const QString &backend);
    std::unique_ptr<IRPDialog> openDialog(const QString &name, const QByteArray &content);
    // Saves the payments as the user does, with the Space key on Tallenna.
    static void save(IRPDialog *dialog);
    // The keys of the payments of the file, in their order.
    QStringList paymentKeys(const QByteArray &content);
    // The list of keys in the settings record as stored in the database.
    QStringList storedKeys();

    std::unique_ptr<PaymentImportCompany> m_import;
    std::unique_ptr<ModalAnswerer> m_answerer;
};

namespace {

// For each row, whether it tells that its payment was saved before.
QList<bool> savedBefore(const IRPTableModel *model)
{
    QList<bool> marks;
    for (int row = 0; row < model->rowCount(); ++row)
        marks << (model->data(model->index(row, 4)).toString() == QLatin1String(savedBeforeNote));
    return marks;
}

QString added(int count)
{
    return count == 1 ? QStringLiteral("Tietokantaan lisättiin 1 maksusuoritus.")
                      : QStringLiteral("Tietokantaan lisättiin %1 maksusuoritusta.").arg(count);
}

} // namespace

void TestIrpPaymentKeys::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
    QLoggingCategory::setFilterRules(QStringLiteral("norvela.*.debug=false"));
}

void TestIrpPaymentKeys::init()
{
    m_answerer = std::make_unique<ModalAnswerer>(QMessageBox::Ok);
    m_answerer->setAnswerByKeys(true);
}

void TestIrpPaymentKeys::cleanup()
{
    m_answerer.reset();
    m_import.reset();
}

bool TestIrpPaymentKeys::openCompany(const QString &backend)
{
    m_import = std::make_unique<PaymentImportCompany>(backend);
    return m_import->open();
}

std::unique_ptr<IRPDialog> TestIrpPaymentKeys::openDialog(const QString &name, const QByteArray &content)
{
    return m_import->openDialog(m_import->writeFile(name, content));
}

void TestIrpPaymentKeys::save(IRPDialog *dialog)
{
    QPushButton *button = saveButton(dialog);
    QVERIFY(button->isEnabled());
    QTest::keyClick(button, Qt::Key_Space);
}

QStringList TestIrpPaymentKeys::paymentKeys(const QByteArray &content)
{
    struct Listener : PaymentListener {
        void accountRead() override {}
        void paymentRead() override { keys << reader->paymentKey(); }
        PaymentFileReader *reader = nullptr;
        QStringList keys;
    } listener;
    PaymentFileReader reader(&listener);
    listener.reader = &reader;
    QFile file(m_import->writeFile(QStringLiteral("avaimet.dat"), content));
    if (!file.open(QIODevice::ReadOnly) || !reader.readFile(file))
        return QStringList();
    return listener.keys;
}

QStringList TestIrpPaymentKeys::storedKeys()
{
    const std::unique_ptr<Query> query(m_import->registry()->database()->query());
    Settings stored;
    if (!query->fetchSettings() || !query->next())
        return QStringList();
    query->settings(&stored);
    return stored.property(QLatin1String(importedPaymentsKey)).toString().split(QLatin1Char('\n'),
                                                                                 Qt::SkipEmptyParts);
}

void TestIrpPaymentKeys::samePaymentOfAnotherCustomer_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QByteArray>("first"); // the first customer's payment
    QTest::addColumn<QByteArray>("second"); // the second customer's payment, then the first's again
    const QString none;
    for (const char *backend : {"sqlite", "postgresql"}) {
        QTest::addRow("reference payments without archive IDs, %s", backend)
            << backend << irpFile({irpPayment(QStringLiteral("1009"), 1240, none)}, 16, QStringLiteral("1200"))
            << irpFile({irpPayment(QStringLiteral("1012"), 1240, none), irpPayment(QStringLiteral("1009"), 1240, none)},
                       16, QStringLiteral("1201"));
        QTest::addRow("OP export without archive IDs, %s", backend)
            << backend << opFile({opLine("12,40", "1009", "MAKSAJA OY")})
            << opFile({opLine("12,40", "1012", "VIRTANEN LIISA"), opLine("12,40", "1009", "MAKSAJA OY")});
    }
}

// Two customers pay the same sum on the same day, and the bank gives no
// archive ID: the second payment, in a later file that also brings the
// first again, is a payment of its own and is booked to its invoice.
void TestIrpPaymentKeys::samePaymentOfAnotherCustomer()
{
    QFETCH(QString, backend);
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    QVERIFY(openCompany(backend));
    const int firstId = m_import->addInvoice(1, QStringLiteral("1009"), 1240);
    const int secondId = m_import->addInvoice(2, QStringLiteral("1012"), 1240);
    QVERIFY(firstId > 0 && secondId > 0);
    {
        const auto dialog = openDialog(QStringLiteral("maksut.dat"), first);
        save(dialog.get());
    }
    QCOMPARE(m_answerer->texts(), QStringList{added(1)});
    QCOMPARE(StoredInvoices::balance(m_import->registry(), firstId), 0);

    m_answerer->clear();
    const auto dialog = openDialog(QStringLiteral("maksut.dat"), second);
    QCOMPARE(savedBefore(dialog->model()), (QList<bool>{false, true}));
    QCOMPARE(checkMarks(dialog->model()), QStringLiteral("x-"));
    save(dialog.get());
    QCOMPARE(m_answerer->texts(), QStringList{added(1)});
    QCOMPARE(StoredInvoices::paymentCount(m_import->registry(), firstId), 1);
    QCOMPARE(StoredInvoices::paymentCount(m_import->registry(), secondId), 1);
    QCOMPARE(StoredInvoices::balance(m_import->registry(), secondId), 0);
}

void TestIrpPaymentKeys::keysOfSavedRowsOnly_data()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}

// Of three payments, one is saved, one the user unchecks and one finds no
// invoice (checked or not, it is not saved): only the saved one counts as
// saved before when the file comes again, and the other two are booked then,
// the third to the invoice made meanwhile.
void TestIrpPaymentKeys::keysOfSavedRowsOnly()
{
    QFETCH(QString, backend);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    QVERIFY(openCompany(backend));
    const int firstId = m_import->addInvoice(1, QStringLiteral("1009"), 10000);
    const int secondId = m_import->addInvoice(2, QStringLiteral("1012"), 10000);
    QVERIFY(firstId > 0 && secondId > 0);
    const QStringList payments{irpPayment(QStringLiteral("1009"), 1000, QStringLiteral("200115ARK0000001")),
                               irpPayment(QStringLiteral("1012"), 2000, QStringLiteral("200115ARK0000002")),
                               irpPayment(QStringLiteral("1025"), 3000, QStringLiteral("200115ARK0000003"))};
    {
        const auto dialog = openDialog(QStringLiteral("viitteet.txt"), irpFile(payments, 16, QStringLiteral("1200")));
        QCOMPARE(checkMarks(dialog->model()), QStringLiteral("xx-"));
        QCOMPARE(dialog->model()->chosenInvoice(2), nullptr);
        // The user unchecks the second row and checks the third, which
        // stays without an invoice.
        auto *view = dialog->findChild<QTableView *>(QStringLiteral("tableView"));
        view->setCurrentIndex(dialog->model()->index(1, 0));
        QTest::keyClick(view, Qt::Key_Space);
        view->setCurrentIndex(dialog->model()->index(2, 0));
        QTest::keyClick(view, Qt::Key_Space);
        QCOMPARE(checkMarks(dialog->model()), QStringLiteral("x-x"));
        save(dialog.get());
    }
    QCOMPARE(m_answerer->texts(), QStringList{added(1)});
    QCOMPARE(storedKeys().size(), 1);

    const int thirdId = m_import->addInvoice(3, QStringLiteral("1025"), 10000);
    QVERIFY(thirdId > 0);
    m_answerer->clear();
    const auto dialog = openDialog(QStringLiteral("viitteet.txt"), irpFile(payments, 16, QStringLiteral("1201")));
    QCOMPARE(savedBefore(dialog->model()), (QList<bool>{true, false, false}));
    QCOMPARE(checkMarks(dialog->model()), QStringLiteral("-xx"));
    save(dialog.get());
    QCOMPARE(m_answerer->texts(), QStringList{added(2)});
    QCOMPARE(StoredInvoices::balance(m_import->registry(), firstId), 9000);
    QCOMPARE(StoredInvoices::balance(m_import->registry(), secondId), 8000);
    QCOMPARE(StoredInvoices::balance(m_import->registry(), thirdId), 7000);
    QCOMPARE(storedKeys().size(), 3);
}

void TestIrpPaymentKeys::fullListDropsOldest_data()
{
    QTest::addColumn<QString>("backend");
    // The oldest payment is saved once more (the user chooses its invoice)
    // before the new one.
    QTest::addColumn<bool>("savedAgain");
    for (const char *backend : {"sqlite", "postgresql"}) {
        QTest::addRow("new payment, %s", backend) << backend << false;
        QTest::addRow("oldest payment saved again, %s", backend) << backend << true;
    }
}

// The list holds the keys of the last 4 000 payments saved. Full, it takes
// a new payment's key by dropping the oldest; a payment saved again counts
// as the newest, so it is not the one dropped.
void TestIrpPaymentKeys::fullListDropsOldest()
{
    QFETCH(QString, backend);
    QFETCH(bool, savedAgain);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    QVERIFY(openCompany(backend));
    const int invoiceId = m_import->addInvoice(1, QStringLiteral("1009"), 100000);
    QVERIFY(invoiceId > 0);
    const QString oldest = irpPayment(QStringLiteral("1009"), 100, QStringLiteral("200115ARK0000001"));
    const QString newest = irpPayment(QStringLiteral("1009"), 200, QStringLiteral("200115ARK0000002"));
    const QString next = irpPayment(QStringLiteral("1009"), 300, QStringLiteral("200115ARK0000003"));
    const QStringList keys = paymentKeys(irpFile({oldest, newest, next}, 16, QStringLiteral("0900")));
    QCOMPARE(keys.size(), 3);

    // A full list: the oldest payment's key first, the newest one's last.
    QStringList full{keys.at(0)};
    for (int i = 1; i < 3999; ++i)
        full << QStringLiteral("avain%1").arg(i, 17, 10, QLatin1Char('0'));
    full << keys.at(1);
    QCOMPARE(full.size(), 4000);
    Settings *settings = m_import->registry()->settings();
    settings->setProperty(QLatin1String(importedPaymentsKey), full.join(QLatin1Char('\n')));
    {
        const std::unique_ptr<Query> query(m_import->registry()->database()->query());
        QVERIFY(query->saveSettings(settings));
    }

    if (savedAgain) {
        const auto dialog = openDialog(QStringLiteral("vanha.txt"), irpFile({oldest}, 16, QStringLiteral("1000")));
        QCOMPARE(savedBefore(dialog->model()), QList<bool>{true});
        // The user chooses the invoice in the row's box, and answers Kyllä
        // to the question about a file saved before.
        QVERIFY(chooseFirstInvoice(dialog.get(), 0));
        m_answerer->queueAnswer(QMessageBox::Yes);
        save(dialog.get());
        QCOMPARE(m_answerer->texts(), (QStringList{QStringLiteral("Sähköisen aineiston tiedot on jo tallennettu "
                                                                  "aiemmin. Haluatko varmasti tallentaa tiedot "
                                                                  "uudelleen?"),
                                                   added(1)}));
        QCOMPARE(storedKeys().size(), 4000);
        m_answerer->clear();
    }
    {
        const auto dialog = openDialog(QStringLiteral("uusi.txt"), irpFile({next}, 16, QStringLiteral("1100")));
        QCOMPARE(checkMarks(dialog->model()), QStringLiteral("x"));
        save(dialog.get());
    }
    QCOMPARE(m_answerer->texts(), QStringList{added(1)});
    QCOMPARE(storedKeys().size(), 4000);
    QCOMPARE(storedKeys().last(), keys.at(2));

    // All three in a later file: the oldest is dropped unless it was saved
    // again; the other two are known.
    m_answerer->clear();
    const auto dialog = openDialog(QStringLiteral("kaikki.txt"), irpFile({oldest, newest, next}, 16, QStringLiteral("1200")));
    QCOMPARE(savedBefore(dialog->model()), (QList<bool>{savedAgain, true, true}));
    QCOMPARE(checkMarks(dialog->model()), savedAgain ? QStringLiteral("---") : QStringLiteral("x--"));
}

void TestIrpPaymentKeys::keysOnlyWithCommit_data()
{
    keysOfSavedRowsOnly_data();
}

// The database refuses the COMMIT of the save, after the payment and the
// settings record were written: the payment is not booked, and its key is
// neither stored nor the program's. The file opened again offers the
// payment as new, and saving it then books it and stores its key.
void TestIrpPaymentKeys::keysOnlyWithCommit()
{
    QFETCH(QString, backend);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    QVERIFY(openCompany(backend));
    Registry *registry = m_import->registry();
    const int invoiceId = m_import->addInvoice(1, QStringLiteral("1009"), 10000);
    QVERIFY(invoiceId > 0);
    const QByteArray file
        = irpFile({irpPayment(QStringLiteral("1009"), 1000, QStringLiteral("200115ARK0000001"))}, 16,
                  QStringLiteral("1200"));
    const QStringList keys = paymentKeys(file);
    QCOMPARE(keys.size(), 1);
    const auto heldKeys = [](const Settings *settings) {
        return settings->property(QLatin1String(importedPaymentsKey)).toString();
    };
    const TestCompany *company = m_import->company();
    CommitFailure failure(registry->database(),
                          [company](const QString &statement) { return company->runStatement(statement); });
    QVERIFY(failure.install(QStringLiteral("settings")));
    QVERIFY(failure.arm());

    {
        const auto dialog = openDialog(QStringLiteral("viitteet.txt"), file);
        QCOMPARE(checkMarks(dialog->model()), QStringLiteral("x"));
        save(dialog.get());
    }
    QCOMPARE(m_answerer->messages().size(), 1);
    const ModalAnswerer::Message refused = m_answerer->messages().first();
    QCOMPARE(refused.icon, QMessageBox::Critical);
    QVERIFY2(refused.text.startsWith(QStringLiteral("Maksusuoritusten tallentaminen epäonnistui. "))
                 && refused.text.contains(failure.refusal()),
             qPrintable(refused.text));
    QVERIFY(!registry->database()->isInTransaction());
    QCOMPARE(StoredInvoices::paymentCount(registry, invoiceId), 0);
    QCOMPARE(storedKeys(), QStringList());
    QVERIFY2(!heldKeys(registry->settings()).contains(keys.first()), qPrintable(heldKeys(registry->settings())));
    QVERIFY2(!heldKeys(registry->storedSettings()).contains(keys.first()),
             qPrintable(heldKeys(registry->storedSettings())));
    QVERIFY(!registry->hasSettingsChanges());

    // The user opens the file again, the database allowing the save now.
    QVERIFY(failure.disarm());
    m_answerer->clear();
    {
        const auto dialog = openDialog(QStringLiteral("viitteet.txt"), file);
        QCOMPARE(savedBefore(dialog->model()), QList<bool>{false});
        QCOMPARE(checkMarks(dialog->model()), QStringLiteral("x"));
        save(dialog.get());
    }
    QCOMPARE(m_answerer->texts(), QStringList{added(1)});
    QCOMPARE(StoredInvoices::paymentCount(registry, invoiceId), 1);
    QCOMPARE(StoredInvoices::balance(registry, invoiceId), 9000);
    QCOMPARE(storedKeys(), keys);
    QCOMPARE(heldKeys(registry->settings()), keys.first());
    QVERIFY(!registry->hasSettingsChanges());
    const auto again = openDialog(QStringLiteral("viitteet.txt"), file);
    QCOMPARE(savedBefore(again->model()), QList<bool>{true});
}

QTEST_MAIN(TestIrpPaymentKeys)
#include "tst_irppaymentkeys.moc"
