/*
 * Checks that the build defines NORVELA_VERSION as the expected version text.
 */
#include <QtTest>

class tst_Build : public QObject
{
    Q_OBJECT
private slots:
    void version() { QCOMPARE(QStringLiteral(NORVELA_VERSION), QStringLiteral("1.26.2")); }
};

QTEST_GUILESS_MAIN(tst_Build)
#include "tst_build.moc"
