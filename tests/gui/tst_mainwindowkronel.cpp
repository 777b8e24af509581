/*
 * Runs the main window's Kronel import command against SQLite and, where a server is available,
 * PostgreSQL. The seed is one customer, one product and invoice 1, and a two-line Kronel file is
 * written into the company folder. The command is then triggered twice: ModalAnswerer first
 * cancels the import dialog, then accepts it and answers Yes to the confirmation that follows.
 * After each run the test reads back the stored settings record and the invoice count.
 */
#include "core/settings.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/main/mainmodel.h"
#include "gui/main/mainwindow.h"
#include "gui/workflow/kroneldialog.h"
#include "gui/workflow/kroneltablemodel.h"
#include "tests/gui/support/modalanswerer.h"
#include "tests/gui/support/testcompany.h"
#include "tests/gui/support/windowfixture.h"
#include "tests/support/testenvironment.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QtTest>

#include <memory>

// The main window's Kronel import command: the settings record is stored
// whatever closed the dialog, and the invoice list shows the new invoices.
class TestMainWindowKronel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void importFromKronel_data();
    void importFromKronel();
};

void TestMainWindowKronel::initTestCase()
{
    // The texts compared in this test, and the dates in the Kronel file, use Finnish conventions,
    // so the default locale is set before any test row runs.
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
}

void TestMainWindowKronel::importFromKronel_data()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}

void TestMainWindowKronel::importFromKronel()
{
    QFETCH(QString, backend);
    // The PostgreSQL row needs a database server, and REQUIRE_POSTGRESQL decides whether that row
    // goes on.
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    ModalAnswerer answerer(QMessageBox::No);
    WindowFixture fixture;
    int customerId = -1;
    // The lambda keeps the customer id for the settings checks further down. The && chain stops at
    // the first failed step, and that makes open fail.
    QVERIFY(fixture.open(backend, [&](Query *query) {
        customerId = TestCompany::addCustomer(query, QStringLiteral("Aakkonen Oy"));
        return customerId >= 0 && WindowFixture::addProduct(query, QStringLiteral("1"), QStringLiteral("Työ"), 600000, 2400)
               && TestCompany::addInvoice(query, 1, customerId, QDate(2026, 1, 5), QDate(2026, 1, 19), 100, 100) >= 0;
    }));
    Registry *registry = fixture.registry();
    // The Kronel file goes into a "kronel" folder under the company folder, which is created first
    // because mkpath makes every missing level.
    const QString folder = fixture.company()->folder() + QStringLiteral("/kronel");
    QVERIFY(QDir().mkpath(folder));
    QFile file(folder + QStringLiteral("/a.krn"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // After the header come two data lines. The first names the seeded customer; the second names
    // "Muu Oy", which the company does not have. The dialog is expected to list both lines.
    file.write("Kronel\n\n\nAakkonen Oy\tTy\xf6\t5.1.2026 8.00\t5.1.2026 9.00\t60\nMuu Oy\tTy\xf6\t\t\t30\n");
    file.close();
    // Points the dialog's remembered directory at this folder, so the import reads a.krn from it.
    registry->appSettings()->setValue(QStringLiteral("kronelDialog/directory"), folder);

    MainWindow *window = fixture.window();
    QAction *command = window->findChild<QAction *>(QStringLiteral("actionKronelImport"));
    QVERIFY(command->isEnabled());
    QCOMPARE(window->mainModel()->invoiceCount(), 1);

    // Cancel: the automatic matches reach the database all the same.
    int handled = 0;
    // The handler checks that the modal window is the Kronel dialog with both file lines as rows,
    // then presses Cancel. The handled counter proves that it ran exactly once.
    answerer.queueHandler([&](QWidget *modal) {
        auto *dialog = qobject_cast<KronelDialog *>(modal);
        QVERIFY(dialog);
        ++handled;
        QCOMPARE(dialog->model()->rowCount(), 2);
        dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
    });
    command->trigger();
    QCOMPARE(handled, 1);
    // Fetches the settings row from the database on every call, so the checks see what was stored,
    // not what the window holds. When no row comes back it returns a default-constructed Settings.
    auto stored = [registry] {
        Settings settings;
        std::unique_ptr<Query> query(registry->database()->query());
        if (query->fetchSettings() && query->next())
            query->settings(&settings);
        return settings;
    };
    // Even after Cancel, the customer matched by name is stored as customer entry 0, mapped to the
    // seeded id, and no invoice is added.
    QCOMPARE(stored().property(QStringLiteral("kronel/customers/0/key")).toString(), QStringLiteral("Aakkonen Oy"));
    QCOMPARE(stored().property(QStringLiteral("kronel/customers/0/value")).toInt(), customerId);
    QCOMPARE(window->mainModel()->invoiceCount(), 1);

    // OK and Yes: the new invoice is in the list. The click waits until the
    // handler has returned, so that the question box gets its answer.
    answerer.queueHandler([&](QWidget *modal) {
        ++handled;
        QPushButton *ok = modal->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
        QTimer::singleShot(0, ok, &QPushButton::click);
    });
    // Answers the confirmation that follows OK. The count of 1 in its text and the stored numbers
    // {1, 2} show that one new invoice came from the two lines.
    answerer.queueAnswer(QMessageBox::Yes);
    command->trigger();
    QCOMPARE(handled, 2);
    QCOMPARE(answerer.texts(), QStringList{QStringLiteral("Tehdään 1 lasku. Haluatko jatkaa?")});
    QCOMPARE(fixture.storedInvoiceNumbers(), (QList<int>{1, 2}));
    QCOMPARE(window->mainModel()->invoiceCount(), 2);
    // After OK the product name read from the file is stored as product entry 0 as well.
    QCOMPARE(stored().property(QStringLiteral("kronel/products/0/key")).toString(), QStringLiteral("Työ"));
}

QTEST_MAIN(TestMainWindowKronel)
#include "tst_mainwindowkronel.moc"
