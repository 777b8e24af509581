#include "core/invoice.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/main/mainmodel.h"
#include "gui/main/mainwindow.h"
#include "gui/workflow/copydialog.h"
#include "tests/gui/support/groupinvoicingkeys.h"
#include "tests/gui/support/keyboarduser.h"
#include "tests/gui/support/storedinvoices.h"
#include "tests/gui/support/testcompany.h"
#include "tests/gui/support/windowfixture.h"
#include "tests/gui/support/writelockholder.h"
#include "tests/support/testenvironment.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QUuid>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

const QString waitText = QStringLiteral("Odotetaan toista ohjelmaa, joka käyttää yrityksen tietokantaa…");

QProgressDialog *visibleProgress()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QLatin1String("workProgressDialog") && window->isVisible())
            return qobject_cast<QProgressDialog *>(window);
    }
    return nullptr;
}

// Watches the windows while a save waits for the lock. Once the wait window
// is up it notes what the window says, asks the waiting window for a paint
// and, once that is done (the save still waiting), lets the user act and
// then the other program end. Gives up after 20 seconds, so that a wait
// window that never comes ends the test rather than hangs it.
class WaitObserver : public QObject
{
public:
    WaitObserver(QWidget *waitingWindow, const std::function<void()> &user, const std::function<void()> &release)
        : m_window(waitingWindow),
          m_user(user),
          m_release(release)
    {
        m_window->installEventFilter(this);
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, &WaitObserver::poll);
        m_timer.start();
        m_clock.start();
    }

    ~WaitObserver() override
    {
        if (m_window)
            m_window->removeEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Paint)
            ++m_paints;
        return false;
    }

    QString label;
    QString title;
    // The window that the wait window came up over, and its title then.
    const QWidget *owner = nullptr;
    QString ownerTitle;
    bool repainted = false;
    // Whether the waiting window was still up after the user's keys.
    bool stayed = false;
    bool released = false;

private:
    void poll()
    {
        QProgressDialog *progress = visibleProgress();
        const bool waiting = m_clock.elapsed() < 20000;
        if (!progress && waiting)
            return;
        if (progress && m_paintsAsked < 0) {
            label = progress->labelText();
            title = progress->windowTitle();
            owner = progress->parentWidget();
            ownerTitle = owner ? owner->windowTitle() : QString();
            m_paintsAsked = m_paints;
            m_window->update();
            return;
        }
        if (progress && m_paints == m_paintsAsked && waiting)
            return;
        repainted = progress && m_paints > m_paintsAsked;
        m_timer.stop();
        m_user();
        stayed = m_window && m_window->isVisible();
        released = true;
        m_release();
    }

    QPointer<QWidget> m_window;
    std::function<void()> m_user;
    std::function<void()> m_release;
    QTimer m_timer;
    QElapsedTimer m_clock;
    int m_paints = 0;
    int m_paintsAsked = -1;
};

// Notes the first message box and when it came.
class MessageWatcher : public QObject
{
public:
    MessageWatcher()
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this]() {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            m_timer.stop();
            text = box->text();
            detailedText = box->detailedText();
            cameAfter = m_clock.elapsed();
        });
        m_timer.start();
        m_clock.start();
    }

    QString text;
    QString detailedText;
    qint64 cameAfter = -1;

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
};

} // namespace

// A save of the windows while another program holds the company's write
// lock: the save waits for it as before, and meanwhile the windows stay
// painted, take no input and, after half a second, show the program's wait
// window. The outcome is the one without the wait.
class TestDatabaseWaitProgress : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void saveWaitsForAnotherProgram_data();
    void saveWaitsForAnotherProgram();
    void waitPastTheLimit();

private:
    // Customers A, B and C, and A's invoice 1 with one row, shown in the
    // window; its id, -1 when any of it failed.
    static int openCompany(WindowFixture &fixture, const QString &backend);
    // The keys and clicks a user tries while the window waits.
    static void typeIntoWaitingWindow(MainWindow *window);
    static QString storedBuyerRef(WindowFixture &fixture, int invoiceId);
    static int busyTimeout(WindowFixture &fixture);
};

void TestDatabaseWaitProgress::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
}

int TestDatabaseWaitProgress::openCompany(WindowFixture &fixture, const QString &backend)
{
    int invoiceId = -1;
    const QDate date = QDate::currentDate();
    const bool opened = fixture.open(backend, [&](Query *query) {
        const int customerId = TestCompany::addCustomer(query, QStringLiteral("Aakkonen Oy"));
        if (customerId < 0 || TestCompany::addCustomer(query, QStringLiteral("Bertta Ky")) < 0
            || TestCompany::addCustomer(query, QStringLiteral("Cecilia Tmi")) < 0)
            return false;
        invoiceId = TestCompany::addInvoice(query, 1, customerId, date, date.addDays(14), 12400, 12400);
        return invoiceId >= 0
               && TestCompany::addInvoiceItem(query, invoiceId, QStringLiteral(""), QStringLiteral("Työ"), 10000,
                                              1000000, 2400) >= 0;
    });
    return opened && fixture.showInvoice(invoiceId) ? invoiceId : -1;
}

void TestDatabaseWaitProgress::typeIntoWaitingWindow(MainWindow *window)
{
    auto *buyerRef = window->findChild<QLineEdit *>(QStringLiteral("buyerRefLineEdit"));
    QTest::keyClicks(buyerRef, QStringLiteral("zz"));
    QTest::keyClick(buyerRef, Qt::Key_Backspace);
    // Another save, and Escape to every window, the wait window too.
    QTest::keyClick(window, Qt::Key_F6);
    for (QWidget *shown : QApplication::topLevelWidgets()) {
        if (shown->isVisible())
            QTest::keyClick(shown, Qt::Key_Escape);
    }
}

QString TestDatabaseWaitProgress::storedBuyerRef(WindowFixture &fixture, int invoiceId)
{
    const std::unique_ptr<Query> query(fixture.registry()->database()->query());
    Invoice invoice;
    return StoredInvoices::fetch(query.get(), invoiceId, &invoice) ? invoice.buyerRef : QStringLiteral("?");
}

int TestDatabaseWaitProgress::busyTimeout(WindowFixture &fixture)
{
    QSqlQuery pragma(QSqlDatabase::database(fixture.registry()->database()->connectionName(), false));
    return pragma.exec(QStringLiteral("PRAGMA busy_timeout")) && pragma.next() ? pragma.value(0).toInt() : -1;
}

void TestDatabaseWaitProgress::saveWaitsForAnotherProgram_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<bool>("groupInvoicing"); // else F6 on an edited invoice
    QTest::newRow("sqlite, F6") << QStringLiteral("sqlite") << false;
    QTest::newRow("sqlite, group invoicing") << QStringLiteral("sqlite") << true;
    QTest::newRow("postgresql, F6") << QStringLiteral("postgresql") << false;
    QTest::newRow("postgresql, group invoicing") << QStringLiteral("postgresql") << true;
}

// F6, or group invoicing (Ctrl+R, OK, Kyllä), while another program holds
// the write lock until the wait window has been seen.
void TestDatabaseWaitProgress::saveWaitsForAnotherProgram()
{
    QFETCH(QString, backend);
    QFETCH(bool, groupInvoicing);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    WindowFixture fixture;
    const int invoiceId = openCompany(fixture, backend);
    QVERIFY(invoiceId >= 0);
    MainWindow *window = fixture.window();
    MainModel *model = window->mainModel();
    auto *buyerRef = window->findChild<QLineEdit *>(QStringLiteral("buyerRefLineEdit"));
    const QString connection = fixture.registry()->database()->connectionName();
    if (fixture.company()->isPostgreSQL()) {
        // A save that blocked the event loop would wait for good: the
        // server ends it instead, and the test fails rather than hangs.
        QVERIFY(QSqlQuery(QSqlDatabase::database(connection, false)).exec(QStringLiteral("SET lock_timeout = '40s'")));
    }
    WriteLockHolder other(fixture.company());

    std::unique_ptr<WaitObserver> observer;
    const auto startObserving = [&](QWidget *waitingWindow) {
        observer = std::make_unique<WaitObserver>(
            waitingWindow, [window]() { typeIntoWaitingWindow(window); },
            [&]() { QVERIFY2(other.commit(), "the other program could not commit"); });
    };
    // Only the user's keys answer the windows here; a message other than
    // the question is taken down and fails the test.
    KeyboardUser question(
        [](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            return box && box->text() == QLatin1String("Laskusta 1 luodaan 2 kopiota. Jatketaanko?");
        },
        Qt::Key_Return);
    KeyboardUser failure(
        [](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            return box && !box->text().startsWith(QLatin1String("Laskusta 1 luodaan"));
        },
        Qt::Key_Escape, 0);

    if (groupInvoicing) {
        // The group-invoicing window by keys: two customers in by Return,
        // then Return outside the tables is OK.
        const CopyDialog *dialog = nullptr;
        GroupInvoicingKeys user(2, [&](CopyDialog *shown) {
            dialog = shown;
            QVERIFY(other.hold());
            startObserving(shown);
        });
        QTest::keyClick(window, Qt::Key_R, Qt::ControlModifier);
        QVERIFY(user.sawWindow());
        QVERIFY2(user.pressedOk(), qPrintable(user.okReceiver()));
        QVERIFY(observer);
        QVERIFY(question.closedByKey());
        QCOMPARE(observer->owner, dialog);
        // The run goes on as without the wait: two copies.
        QCOMPARE(fixture.storedInvoiceNumbers(), (QList<int>{1, 2, 3}));
        QCOMPARE(model->invoiceCount(), 3);
    } else {
        QTest::keyClick(window, Qt::Key_F6);
        QVERIFY(model->isEditable());
        buyerRef->setFocus();
        QTest::keyClicks(buyerRef, QStringLiteral("Tilaus 78"));
        QVERIFY(other.hold());
        startObserving(window);
        QTest::keyClick(window, Qt::Key_F6);
        QCOMPARE(observer->owner, window);
        // The save goes on as without the wait: the edit is stored.
        QVERIFY(!model->isEditable());
        QCOMPARE(storedBuyerRef(fixture, invoiceId), QStringLiteral("Tilaus 78"));
    }
    QVERIFY(observer->released);
    QCOMPARE(observer->label, waitText);
    QCOMPARE(observer->title, observer->ownerTitle);
    QVERIFY(observer->repainted);
    QVERIFY(observer->stayed);
    QVERIFY2(!failure.sawWindow(), qPrintable(failure.text()));
    QVERIFY(!KeyboardUser::progressVisible());
    // Nothing the user typed meanwhile reached the window.
    QCOMPARE(buyerRef->text(), groupInvoicing ? QString() : QStringLiteral("Tilaus 78"));
    QVERIFY(window->isVisible());
    if (!fixture.company()->isPostgreSQL())
        QCOMPARE(busyTimeout(fixture), 30000);
}

// The lock is held past the limit: the wait ends with the error it ended
// with before, and the wait window is gone before it.
void TestDatabaseWaitProgress::waitPastTheLimit()
{
    WindowFixture fixture;
    const int invoiceId = openCompany(fixture, QStringLiteral("sqlite"));
    QVERIFY(invoiceId >= 0);
    MainWindow *window = fixture.window();
    MainModel *model = window->mainModel();
    QTest::keyClick(window, Qt::Key_F6);
    QVERIFY(model->isEditable());
    auto *buyerRef = window->findChild<QLineEdit *>(QStringLiteral("buyerRefLineEdit"));
    buyerRef->setFocus();
    QTest::keyClicks(buyerRef, QStringLiteral("Tilaus 78"));
    // The window waits 30 seconds; the test a limit of its own, long
    // enough for the wait window to come.
    const int limitMs = 2500;
    QVERIFY(QSqlQuery(QSqlDatabase::database(fixture.registry()->database()->connectionName(), false))
                .exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(limitMs)));
    WriteLockHolder other(fixture.company());
    QVERIFY(other.hold());

    struct Run
    {
        QString text;
        QString detailedText;
        qint64 cameAfter = -1;
        bool progressSeen = false;
        bool progressOverMessage = true;
        QString receiver;
    };
    const auto save = [&]() {
        Run run;
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window))
            return run;
        QTimer progressWatch;
        connect(&progressWatch, &QTimer::timeout, this, [&]() {
            run.progressSeen = run.progressSeen || visibleProgress();
        });
        progressWatch.start(20);
        // The failure is logged as well as shown.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^Tietokantavirhe: .*database is locked")));
        MessageWatcher message;
        KeyboardUser user(KeyboardUser::ofClass("QMessageBox"), Qt::Key_Return);
        QTest::keyClick(window, Qt::Key_F6);
        run.text = message.text;
        run.detailedText = message.detailedText;
        run.cameAfter = message.cameAfter;
        run.progressOverMessage = user.sawProgress() || !user.closedByKey();
        run.receiver = user.receiver();
        return run;
    };

    const Run shown = save();
    QVERIFY(shown.progressSeen);
    QVERIFY2(shown.cameAfter >= limitMs, qPrintable(QString::number(shown.cameAfter)));
    QCOMPARE(shown.receiver, QStringLiteral("QMessageBox"));
    QVERIFY(!shown.progressOverMessage);
    QCOMPARE(shown.text, QStringLiteral("Laskun tallentaminen epäonnistui. Toinen ohjelma käyttää yrityksen "
                                        "tietokantaa eikä vapauttanut sitä odotettaessa. Yritä hetken kuluttua "
                                        "uudelleen tai sulje toinen ohjelma."));
    QCOMPARE(busyTimeout(fixture), limitMs);
    QVERIFY(model->isEditable());

    // The same wait without the wait window ends with the same error.
    fixture.registry()->database()->setWaitHandler(nullptr);
    const Run unseen = save();
    QVERIFY(!unseen.progressSeen);
    QCOMPARE(unseen.text, shown.text);
    QCOMPARE(unseen.detailedText, shown.detailedText);
    QVERIFY(model->isEditable());

    // The other program done, the edit is saved.
    QVERIFY(other.commit());
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_F6);
    QVERIFY(!model->isEditable());
    QCOMPARE(storedBuyerRef(fixture, invoiceId), QStringLiteral("Tilaus 78"));
}

QTEST_MAIN(TestDatabaseWaitProgress)
#include "tst_databasewaitprogress.moc"
