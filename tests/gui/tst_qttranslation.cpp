/*
 * Checks that loadQtTranslation finds Qt's own Finnish catalogue, that installing it turns the
 * standard Yes, No and Cancel button texts into Finnish, and that it returns false for a locale
 * with no catalogue.
 */
#include "gui/main/qttranslation.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTranslator>
#include <QtTest>

// Qt's own texts in Finnish: the translation is found where Qt keeps its
// catalogues (package qttranslations5-l10n on Debian).
class TestQtTranslation : public QObject
{
    Q_OBJECT

private slots:
    void dialogButtonsInFinnish();
};

void TestQtTranslation::dialogButtonsInFinnish()
{
    QTranslator translator;
    QVERIFY(loadQtTranslation(&translator, QLocale(QLocale::Finnish, QLocale::Finland)));
    QVERIFY(QApplication::installTranslator(&translator));
    QDialogButtonBox buttons(QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Cancel);
    // The ampersands that mark shortcut letters are removed, so the comparison holds wherever the
    // translation puts the marker.
    QCOMPARE(buttons.button(QDialogButtonBox::Yes)->text().remove(QLatin1Char('&')), QStringLiteral("Kyllä"));
    QCOMPARE(buttons.button(QDialogButtonBox::No)->text().remove(QLatin1Char('&')), QStringLiteral("Ei"));
    QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&')), QStringLiteral("Peru"));
    QApplication::removeTranslator(&translator);

    QTranslator none;
    // No Qt catalogue is expected for Zulu, so loading reports failure.
    QVERIFY(!loadQtTranslation(&none, QLocale(QLocale::Zulu)));
}

QTEST_MAIN(TestQtTranslation)
#include "tst_qttranslation.moc"
