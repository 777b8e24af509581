/*
 * Tests for Decimal: a default value is zero with scale 0, and a copy keeps both value and scale.
 * The value must travel through QVariant and QDebug. toVariant is expected to register the
 * metatype on first use, and registering again must change nothing. The debug stream prints the
 * value with a point, without trailing fractional zeros and without grouping, whatever the default
 * locale is.
 */
#include "core/decimal.h"

#include <QtTest>

class tst_Decimal : public QObject
{
    Q_OBJECT

private slots:
    void values()
    {
        const Decimal zero;
        QCOMPARE(zero.toLongLong(), 0LL);
        QCOMPARE(zero.scale(), 0);

        const Decimal amount(-9999999999LL, 4);
        const Decimal copy(amount);
        QCOMPARE(copy.toLongLong(), -9999999999LL);
        QCOMPARE(copy.scale(), 4);
    }

    // Must run before anything registers the type explicitly.
    void toVariantRegistersOnFirstUse()
    {
        // Qt Test runs slots in declaration order, and no earlier slot calls toVariant or
        // registerMetaType, so this call is the type's first registration.
        const QVariant variant = Decimal(1250, 2).toVariant();
        QCOMPARE(QMetaType::type("Decimal"), qMetaTypeId<Decimal>());
        QCOMPARE(variant.userType(), qMetaTypeId<Decimal>());
        QCOMPARE(QString::fromLatin1(variant.typeName()), QStringLiteral("Decimal"));
        QVERIFY(variant.canConvert<Decimal>());
        const Decimal back = variant.value<Decimal>();
        QCOMPARE(back.toLongLong(), 1250LL);
        QCOMPARE(back.scale(), 2);
        QVERIFY(QMetaType::hasRegisteredDebugStreamOperator<Decimal>());
    }

    void registerTwiceIsHarmless()
    {
        Decimal::registerMetaType();
        Decimal::registerMetaType();
        QCOMPARE(QMetaType::type("Decimal"), qMetaTypeId<Decimal>());
        const QMetaType::TypeFlags flags = QMetaType::typeFlags(qMetaTypeId<Decimal>());
        // Registration records Decimal as movable and as needing construction and destruction.
        QVERIFY(flags & QMetaType::MovableType);
        QVERIFY(flags & QMetaType::NeedsConstruction);
        QVERIFY(flags & QMetaType::NeedsDestruction);
    }

    void debugStream_data()
    {
        QTest::addColumn<qlonglong>("value");
        QTest::addColumn<int>("scale");
        QTest::addColumn<QString>("expected");
        // The scale counts fraction digits: 1250 at scale 2 is 12.50, printed as 12.5, and 150050
        // at scale 4 is 15.0050, printed as 15.005.
        QTest::newRow("total") << 1250LL << 2 << "12.5";
        QTest::newRow("whole") << 1200LL << 2 << "12";
        QTest::newRow("no grouping") << 123456789LL << 2 << "1234567.89";
        QTest::newRow("unit price") << 150050LL << 4 << "15.005";
        // Negative values start with U+2212, not a hyphen.
        QTest::newRow("negative") << -5LL << 2 << QString(QChar(0x2212)) + "0.05";
        QTest::newRow("scale 0") << 42LL << 0 << "42";
    }

    void debugStream()
    {
        QFETCH(qlonglong, value);
        QFETCH(int, scale);
        QFETCH(QString, expected);

        // The system locale must not bring in its decimal point or grouping.
        QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
        QString text;
        QDebug(&text) << Decimal(value, scale);
        QDebug(&text) << "[" << Decimal(value, scale) << "]";
        QString spaceless;
        QDebug(&spaceless).nospace() << "[" << Decimal(value, scale) << "]";
        // Restores the C locale so that later slots do not inherit the Finnish default.
        QLocale::setDefault(QLocale::c());

        // Spaced like any Qt type: the stream puts the space, not the operator.
        QCOMPARE(text, expected + QStringLiteral(" [ ") + expected + QStringLiteral(" ] "));
        QCOMPARE(spaceless, QStringLiteral("[") + expected + QStringLiteral("]"));
    }

    void debugStreamThroughVariant()
    {
        Decimal::registerMetaType();
        QString text;
        QDebug(&text) << Decimal(1250, 2).toVariant();
        // Through a QVariant, the registered debug operator prints the value inside the
        // QVariant(Decimal, ...) wrapper.
        QCOMPARE(text, QStringLiteral("QVariant(Decimal, 12.5) "));
    }
};

QTEST_GUILESS_MAIN(tst_Decimal)
#include "tst_decimal.moc"
