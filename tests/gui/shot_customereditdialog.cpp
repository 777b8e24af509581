/*
 * Builds a fully filled customer under the Finnish locale with Qt's Finnish translation installed
 * and opens it in the customer edit dialog. It checks that the Cancel button is translated and
 * that four long fields fit their text, then saves a screenshot under the build directory's
 * artifacts folder. The registry here has no database opened, so the customer exists only in
 * memory.
 */
#include "core/customer.h"
#include "db/registry.h"
#include "gui/settings/customereditdialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTranslator>
#include <QtTest>

// Shows the customer form on a real X server (run under xvfb-run) with a
// filled-in customer and saves a screenshot as a build artefact for a
// person to look at.
class ShotCustomerEditDialog : public QObject
{
    Q_OBJECT

private slots:
    void screenshot();
};

void ShotCustomerEditDialog::screenshot()
{
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
    // The buttons in Qt's own Finnish, as the program shows them.
    QTranslator translator;
    // This fails if Qt's own Finnish catalogue is missing from the Qt translations path, and the
    // comparison with "Peru" below depends on it. The translator lives on this stack frame, so it
    // stays installed only until the function returns.
    QVERIFY(translator.load(QStringLiteral("qt_fi"), QLibraryInfo::location(QLibraryInfo::TranslationsPath)));
    QCoreApplication::installTranslator(&translator);
    Registry registry;
    Customer customer;
    customer.number = 1042;
    customer.name = QStringLiteral("Rakennus Oy Virtanen");
    customer.streetName = QStringLiteral("Satamakatu 3 B 12");
    customer.postCode = QStringLiteral("00160");
    customer.townName = QStringLiteral("Helsinki");
    customer.country = QStringLiteral("Suomi");
    customer.contact = QStringLiteral("Matti Virtanen");
    customer.vatNumber = QStringLiteral("FI12345678");
    customer.referenceNumber = QStringLiteral("12345672");
    customer.emailAddress = QStringLiteral("laskut@virtanen.example");
    customer.phoneNumber = QStringLiteral("040 123 4567");
    customer.paymentTerms = QStringLiteral("14 päivää netto");
    customer.setProperty(QStringLiteral("e1"), QStringLiteral("003721291126"));
    customer.setProperty(QStringLiteral("e2"), QStringLiteral("003712345678"));
    customer.setProperty(QStringLiteral("l"), QStringLiteral("fi"));

    CustomerEditDialog dialog(&registry);
    dialog.edit(&customer);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::qWait(300);
    const auto *buttons = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Peru"));
    // Every field shows its whole text.
    for (const char *name : {"nameLineEdit", "streetNameLineEdit", "emailAddressLineEdit", "paymentTermsLineEdit"}) {
        auto *lineEdit = dialog.findChild<QLineEdit *>(QLatin1String(name));
        // This compares the pixel width of the text in the field's own font with the field's
        // width. On failure, the field's object name is the message.
        QVERIFY2(lineEdit->fontMetrics().horizontalAdvance(lineEdit->text()) < lineEdit->width(), name);
    }

    const QString folder = QStringLiteral(NORVELA_BINARY_DIR "/artifacts");
    QVERIFY(QDir().mkpath(folder));
    // The window's area is grabbed from the screen, so this needs a real display, and the pixmap
    // is null if grabbing failed.
    const QPixmap shot = dialog.screen()->grabWindow(dialog.winId());
    QVERIFY(!shot.isNull());
    QVERIFY(shot.save(folder + QStringLiteral("/customereditdialog.png")));
}

QTEST_MAIN(ShotCustomerEditDialog)
#include "shot_customereditdialog.moc"
