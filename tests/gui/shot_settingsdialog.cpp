/*
 * Prepares one SQLite company with customers, products, bank accounts, seller settings, a drawn
 * logo and two fake printers. The settings dialog is then opened afresh for each test: one
 * screenshot per tab, one of the discard question after an edit, and one of the wait window while
 * another connection holds the database locked. initTestCase must run before the rest, since all
 * tests use the shared registry, and cleanupTestCase releases the members in reverse order. Each
 * screenshot test also checks what the picture should show: translated buttons and unclipped
 * labels, the question text and the dialog staying open, or the wait window and an accepted
 * dialog.
 */
#include "core/bankaccount.h"
#include "core/customer.h"
#include "core/settings.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/main/mainmodel.h"
#include "gui/main/qttranslation.h"
#include "gui/settings/settingsdialog.h"
#include "tests/gui/support/fakeprintercatalogue.h"
#include "tests/gui/support/testcompany.h"
#include "tests/gui/support/windowfixture.h"

#include <QBuffer>
#include <QDialogButtonBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTranslator>
#include <QtTest>

#include <memory>

// Shows every tab of the settings dialog on a real X server (run under
// xvfb-run) for a company with some customers, products and bank accounts,
// and saves one screenshot per tab as a build artefact for a person to look
// at.
class ShotSettingsDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void screenshot_data();
    void screenshot();
    void discardQuestion();
    void waitingForDatabase();

private:
    // Stays installed on the application, so it lives as a member for the whole run.
    QTranslator m_translator;
    std::unique_ptr<TestCompany> m_company;
    std::unique_ptr<Registry> m_registry;
    std::unique_ptr<MainModel> m_mainModel;
    std::unique_ptr<FakePrinterCatalogue> m_printers;
};

namespace {

// Draws a 240 x 80 logo, a filled circle beside bold text, and returns it encoded as PNG bytes for
// the seller logo setting.
QByteArray sampleLogo()
{
    QImage image(240, 80, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setBrush(QColor(47, 109, 181));
    painter.drawEllipse(8, 8, 64, 64);
    QFont font = painter.font();
    font.setPixelSize(36);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(47, 109, 181));
    painter.drawText(QRect(84, 0, 156, 80), Qt::AlignVCenter, QStringLiteral("Puu Oy"));
    // Painting is ended before the image is encoded, so everything drawn is in the saved bytes.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

void ShotSettingsDialog::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
    // Installed only if loading succeeded; the Cancel text check in screenshot depends on it.
    if (loadQtTranslation(&m_translator, QLocale()))
        QCoreApplication::installTranslator(&m_translator);
    m_company = std::make_unique<TestCompany>(QStringLiteral("sqlite"));
    m_registry = std::make_unique<Registry>();
    m_mainModel = std::make_unique<MainModel>(m_registry.get());
    QVERIFY(m_company->open(m_registry.get(), m_mainModel.get()));
    m_printers = std::make_unique<FakePrinterCatalogue>(
        m_company->folder(), QStringList{QStringLiteral("HP_LaserJet_Toimisto"), QStringLiteral("Brother_Varasto")},
        QStringLiteral("HP_LaserJet_Toimisto"));

    std::unique_ptr<Query> query(m_registry->database()->query());
    const struct
    {
        int number;
        const char *name, *street, *postCode, *town;
    } customers[] = {{1001, "Rakennus Oy Virtanen", "Satamakatu 3 B 12", "00160", "Helsinki"},
                     {1002, "Kahvila Aamu", "Kauppakatu 5", "40100", "Jyväskylä"},
                     {1003, "Tmi Laine", "Koivutie 18", "33500", "Tampere"},
                     {1004, "Metsäpalvelu Kivi Ky", "Rantatie 2", "80100", "Joensuu"}};
    for (const auto &row : customers) {
        Customer customer;
        customer.number = row.number;
        customer.name = QString::fromUtf8(row.name);
        customer.streetName = QString::fromUtf8(row.street);
        // Post codes are plain digits, so Latin-1 conversion is enough; the other fields can hold
        // non-ASCII text and are decoded as UTF-8.
        customer.postCode = QLatin1String(row.postCode);
        customer.townName = QString::fromUtf8(row.town);
        QVERIFY(query->saveCustomer(&customer));
    }
    QVERIFY(WindowFixture::addProduct(query.get(), QStringLiteral("100"), QStringLiteral("Suunnittelu"), 950000, 2550));
    QVERIFY(WindowFixture::addProduct(query.get(), QStringLiteral("101"), QStringLiteral("Asennustyö"), 650000, 2550));
    QVERIFY(WindowFixture::addProduct(query.get(), QStringLiteral("200"), QStringLiteral("Kaapeli, 10 m"), 129000,
                                      2550, false));
    QVERIFY(TestCompany::addBankAccount(query.get(), QStringLiteral("Nordea")) > 0);
    QVERIFY(TestCompany::addBankAccount(query.get(), QStringLiteral("OP")) > 0);
    // The registry's lists are refreshed so the dialog shows the rows just saved.
    QVERIFY(m_registry->fetchCustomers(query.get()));
    QVERIFY(m_registry->fetchProducts(query.get()));
    QVERIFY(m_registry->fetchBankAccounts(query.get()));

    Settings *settings = m_registry->settings();
    settings->sellerName = QStringLiteral("Puu Oy");
    settings->sellerStreetName = QStringLiteral("Teollisuustie 7");
    settings->sellerPostCode = QStringLiteral("15100");
    settings->sellerTownName = QStringLiteral("Lahti");
    settings->sellerCountry = QStringLiteral("Suomi");
    settings->sellerBusinessId = QStringLiteral("0112038-9");
    settings->sellerLogo = sampleLogo();
    settings->setProperty(QStringLiteral("seller/vatNumber"), QStringLiteral("FI01120389"));
    settings->setProperty(QStringLiteral("seller/phoneNumber"), QStringLiteral("03 123 4567"));
    settings->setProperty(QStringLiteral("seller/emailAddress"), QStringLiteral("laskutus@puu.example"));
    settings->setProperty(QStringLiteral("seller/webAddress"), QStringLiteral("www.puu.example"));
    settings->setProperty(QStringLiteral("invoiceForm/footer/text1"), QStringLiteral("Puu Oy, Teollisuustie 7, Lahti"));
    settings->setProperty(QStringLiteral("email/subject"), QStringLiteral("Lasku $i"));
    settings->setProperty(QStringLiteral("email/body"), QStringLiteral("Hei,\n\nliitteenä lasku $i.\n\nTerveisin\nPuu Oy"));
    // The invoice printer is set to the catalogue's non-default printer.
    m_registry->appSettings()->setValue(QStringLiteral("printers/invoice"), QStringLiteral("Brother_Varasto"));
    m_registry->appSettings()->setValue(QStringLiteral("email/app"), QStringLiteral("Mozilla Thunderbird"));
    m_registry->appSettings()->setValue(QStringLiteral("email/appPath"), QStringLiteral("/usr/bin/thunderbird"));
}

void ShotSettingsDialog::cleanupTestCase()
{
    m_printers.reset();
    m_mainModel.reset();
    m_registry.reset();
    m_company.reset();
}

void ShotSettingsDialog::screenshot_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("name");
    QTest::newRow("general") << 0 << "settingsdialog-general";
    QTest::newRow("customers") << 1 << "settingsdialog-customers";
    QTest::newRow("products") << 2 << "settingsdialog-products";
    QTest::newRow("bank accounts") << 3 << "settingsdialog-bankaccounts";
    QTest::newRow("print settings") << 4 << "settingsdialog-printsettings";
    // Same tab as the row above; the -lower suffix makes screenshot scroll it to the bottom.
    QTest::newRow("print settings, lower part") << 4 << "settingsdialog-printsettings-lower";
    QTest::newRow("e-mail") << 5 << "settingsdialog-email";
}

void ShotSettingsDialog::screenshot()
{
    QFETCH(int, tab);
    QFETCH(QString, name);
    SettingsDialog dialog(m_registry.get());
    // The tab is chosen before showing, so the first exposed frame is already on it.
    dialog.setCurrentTab(tab);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    if (name.endsWith(QLatin1String("-lower"))) {
        // Scrolled after exposure, when layout has set the bar's maximum.
        QScrollBar *bar = dialog.findChild<QScrollArea *>(QStringLiteral("scrollArea_2"))->verticalScrollBar();
        bar->setValue(bar->maximum());
    }
    QTest::qWait(300);
    const auto *buttons = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    // "Peru" as the Cancel text shows that the Qt translation loaded in initTestCase is active.
    QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Peru"));
    // Every label shows its whole text.
    for (QLabel *label : dialog.findChildren<QLabel *>()) {
        // Hidden, empty and word-wrapped labels are skipped, since a wrapping label can be
        // narrower than its one-line hint without cutting its text.
        if (!label->isVisible() || label->text().isEmpty() || label->wordWrap())
            continue;
        // A label narrower than its minimum size hint would cut its text; the failure message
        // names the label.
        QVERIFY2(label->width() >= label->minimumSizeHint().width(), qPrintable(label->objectName()));
    }

    const QString folder = QStringLiteral(NORVELA_BINARY_DIR "/artifacts");
    QVERIFY(QDir().mkpath(folder));
    const QPixmap shot = dialog.screen()->grabWindow(dialog.winId());
    QVERIFY(!shot.isNull());
    QVERIFY(shot.save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
}

void ShotSettingsDialog::discardQuestion()
{
    SettingsDialog dialog(m_registry.get());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Makes the dialog active so the key clicks below reach it.
    QApplication::setActiveWindow(&dialog);
    auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("nameLineEdit"));
    name->setFocus();
    QTest::keyClick(name, Qt::Key_End);
    // Appending to the name field changes the settings, so the Escape below asks whether to
    // discard the changes.
    QTest::keyClicks(name, " Ab");

    // The question over the dialog, as the user sees it; then No.
    QString text;
    QPixmap shot;
    QTimer poll;
    poll.setInterval(50);
    int shownFor = 0;
    // Polls every 50 ms; the box must be seen visible on six ticks, about 300 ms, before the grab,
    // so that it is fully drawn.
    connect(&poll, &QTimer::timeout, this, [&]() {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || ++shownFor < 6)
            return;
        poll.stop();
        text = box->text();
        const QRect area = dialog.frameGeometry().united(box->frameGeometry());
        // Window 0 grabs from the whole screen, so the area covering both frames captures the
        // dialog and the question together.
        shot = dialog.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
        // Answers No; the checks below expect the dialog to stay visible.
        box->button(QMessageBox::No)->click();
    });
    poll.start();
    // The question is modal, so this call returns only after it closes. The timer fires inside the
    // question's own event loop, which is why text and shot are already set when the comparisons
    // run.
    QTest::keyClick(name, Qt::Key_Escape);
    QCOMPARE(text, QStringLiteral("Hylätäänkö tehdyt muutokset?"));
    QVERIFY(dialog.isVisible());
    QVERIFY(!shot.isNull());
    const QString folder = QStringLiteral(NORVELA_BINARY_DIR "/artifacts");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(shot.save(folder + QStringLiteral("/settingsdialog-discardquestion.png")));
}

void ShotSettingsDialog::waitingForDatabase()
{
    SettingsDialog dialog(m_registry.get());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QApplication::setActiveWindow(&dialog);

    // Another program holds the company file while OK is pressed.
    const QString connection = QStringLiteral("lockHolder");
    {
        // Kept inside a block so that no QSqlDatabase handle is alive when removeDatabase is
        // called at the end.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        other.setDatabaseName(m_company->sqliteFileName());
        QVERIFY(other.open());
        QSqlQuery lock(other);
        // BEGIN IMMEDIATE takes the SQLite write lock and keeps it on the named connection after
        // this block ends, until COMMIT.
        QVERIFY(lock.exec(QStringLiteral("BEGIN IMMEDIATE")));
    }
    QPixmap shot;
    QTimer poll;
    poll.setInterval(50);
    int shownFor = 0;
    QElapsedTimer waited;
    waited.start();
    connect(&poll, &QTimer::timeout, this, [&]() {
        QWidget *progress = nullptr;
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->objectName() == QLatin1String("workProgressDialog") && window->isVisible())
                progress = window;
        }
        // Waits until the wait window has been seen on six ticks, or gives up after 20 seconds so
        // the lock is released in any case and the OK click can finish.
        if ((!progress || ++shownFor < 6) && waited.elapsed() < 20000)
            return;
        poll.stop();
        // The screen where the dialog is, with the wait window over it.
        const QRect area = dialog.frameGeometry();
        // Grabs from screen window 0 over the dialog's frame, so the wait window on top of it is
        // included.
        shot = dialog.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
        QSqlQuery release(QSqlDatabase::database(connection));
        // COMMIT on the same named connection releases the lock so the dialog's save can go
        // through.
        release.exec(QStringLiteral("COMMIT"));
    });
    poll.start();
    // The poll fires during this call, and the result check right after relies on it returning
    // only once the dialog has finished.
    dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->click();
    // Closes before removing; the handle returned by database here is a temporary that is gone by
    // the next line.
    QSqlDatabase::database(connection).close();
    QSqlDatabase::removeDatabase(connection);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // Six or more ticks means the wait window was actually seen, not that the 20-second limit ran
    // out.
    QVERIFY(shownFor >= 6);
    QVERIFY(!shot.isNull());
    const QString folder = QStringLiteral(NORVELA_BINARY_DIR "/artifacts");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(shot.save(folder + QStringLiteral("/settingsdialog-waitingfordatabase.png")));
}

QTEST_MAIN(ShotSettingsDialog)
#include "shot_settingsdialog.moc"
