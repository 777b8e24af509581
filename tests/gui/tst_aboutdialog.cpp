/*
 * Tests the about dialog: its layout and texts, closing by the Close button or Escape, and that a
 * language change keeps the version in the title. initTestCase sets the application name and
 * version once for all tests, and each test builds its own dialog without a parent.
 */
#include "gui/settings/aboutdialog.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

// "Tietoja ohjelmasta": name and version, one Close button.
class tst_AboutDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void form();
    void closes_data();
    void closes();
    void languageChangeKeepsVersion();
};

void tst_AboutDialog::initTestCase()
{
    // Every check of the title label expects these two values joined by a space, "Norvela 1.26.2".
    QCoreApplication::setApplicationName(QStringLiteral("Norvela"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.26.2"));
}

void tst_AboutDialog::form()
{
    AboutDialog dialog(nullptr);
    // The Close button's text "&Sulje" carries Alt+S as its mnemonic.
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Tietoja ohjelmasta"));
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("titleLabel"))->text(), QStringLiteral("Norvela 1.26.2"));
    QVERIFY(dialog.findChild<QLabel *>(QStringLiteral("titleLabel"))->font().bold());
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("titleLabel"))->font().pointSize(), 18);
    auto *icon = dialog.findChild<QLabel *>(QStringLiteral("iconLabel"));
    QVERIFY(!icon->pixmap(Qt::ReturnByValue).isNull());
    QCOMPARE(icon->pixmap(Qt::ReturnByValue).size(), QSize(48, 48));
    auto *notice = dialog.findChild<QLabel *>(QStringLiteral("copyrightLabel"));
    QVERIFY(!notice->text().isEmpty());
    QCOMPARE(notice->alignment(), Qt::AlignCenter);
    auto *buttons = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    QCOMPARE(buttons->buttons().size(), 1);
    QCOMPARE(buttons->standardButtons(), QDialogButtonBox::Close);
    QCOMPARE(buttons->button(QDialogButtonBox::Close)->text(), QStringLiteral("&Sulje"));
    QCOMPARE(dialog.size(), QSize(450, 220));
}

void tst_AboutDialog::closes_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("Close") << false;
    QTest::newRow("Escape") << true;
}

void tst_AboutDialog::closes()
{
    QFETCH(bool, escape);
    AboutDialog dialog(nullptr);
    // Setting Accepted first makes the Rejected result below prove that closing set it.
    dialog.setResult(QDialog::Accepted);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Both rows must end the same way: the dialog hidden and its result Rejected.
    if (escape)
        QTest::keyClick(&dialog, Qt::Key_Escape);
    else
        dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Close)->click();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

void tst_AboutDialog::languageChangeKeepsVersion()
{
    AboutDialog dialog(nullptr);
    // The event is sent straight to the dialog; it must rebuild its texts and still show the
    // version and the icon.
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(&dialog, &change);
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("titleLabel"))->text(), QStringLiteral("Norvela 1.26.2"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Tietoja ohjelmasta"));
    QVERIFY(!dialog.findChild<QLabel *>(QStringLiteral("iconLabel"))->pixmap(Qt::ReturnByValue).isNull());
}

QTEST_MAIN(tst_AboutDialog)
#include "tst_aboutdialog.moc"
