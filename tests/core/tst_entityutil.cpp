/*
 * Checks the text form used to store property maps. escapeString turns backslash, line feed and
 * carriage return into two-character sequences so that a value fits on one line, and
 * unescapeString reverses that. propertiesToString and propertiesFromString write and read sorted
 * key=value lines built on these two. The round-trip test ties both directions together.
 */
#include "core/entityutil.h"

#include <QtTest>

using PropertyMap = QMap<QString, QVariant>;

class tst_EntityUtil : public QObject
{
    Q_OBJECT

private slots:
    void escape_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("escaped");
        QTest::addColumn<QString>("readBack");

        // Each row gives an input, its expected escaped form and what unescaping that form must
        // give back; readBack equals value in every row, so escaping loses nothing.
        QTest::newRow("plain") << "abc" << "abc" << "abc";
        QTest::newRow("empty") << "" << "" << "";
        QTest::newRow("CR LF") << "line1\r\nline2" << "line1\\r\\nline2" << "line1\r\nline2";
        QTest::newRow("lone CR") << "a\rb" << "a\\rb" << "a\rb";
        QTest::newRow("backslash and r") << "\\r" << "\\\\r" << "\\r";
        // A backslash followed by a line feed becomes the doubled backslash and then \n; reading
        // pairs from the left keeps the two apart.
        QTest::newRow("backslash before LF") << "\\\n" << "\\\\\\n" << "\\\n";
        QTest::newRow("path") << "C:\\new" << "C:\\\\new" << "C:\\new";
        QTest::newRow("trailing backslash") << "end\\" << "end\\\\" << "end\\";
        QTest::newRow("backslash and n") << "\\n" << "\\\\n" << "\\n";
        QTest::newRow("LF at both ends") << "\nx\n" << "\\nx\\n" << "\nx\n";
        QTest::newRow("equals sign") << "a=b" << "a=b" << "a=b";
        QTest::newRow("non-ASCII") << "Hyvää päivää €" << "Hyvää päivää €" << "Hyvää päivää €";
    }

    void escape()
    {
        QFETCH(QString, value);
        QFETCH(QString, escaped);
        QFETCH(QString, readBack);
        QCOMPARE(EntityUtil::escapeString(value), escaped);
        // The escaped form must hold no raw line break, since each property takes exactly one line
        // in propertiesToString.
        QVERIFY(!escaped.contains(QLatin1Char('\n')));
        QVERIFY(!escaped.contains(QLatin1Char('\r')));
        QCOMPARE(EntityUtil::unescapeString(escaped), readBack);
    }

    // Text that escaping never writes still reads sensibly.
    void unescapeLoneBackslash()
    {
        QCOMPARE(EntityUtil::unescapeString(QStringLiteral("a\\tb")), QStringLiteral("a\\tb"));
        QCOMPARE(EntityUtil::unescapeString(QStringLiteral("a\\")), QStringLiteral("a\\"));
        // Three backslashes read as one escaped pair, giving one backslash, plus a trailing lone
        // backslash kept as it is, so two in all.
        QCOMPARE(EntityUtil::unescapeString(QStringLiteral("\\\\\\")), QStringLiteral("\\\\"));
    }

    void toString()
    {
        // An empty map gives an empty string, with no trailing line feed.
        QCOMPARE(EntityUtil::propertiesToString(PropertyMap()), QString());

        PropertyMap map;
        map.insert(QStringLiteral("b"), QStringLiteral("x"));
        map.insert(QStringLiteral("a"), 1);
        // Values go through their string form, so the int 1 is written as 1; every line, the last
        // one included, ends in a line feed.
        QCOMPARE(EntityUtil::propertiesToString(map), QStringLiteral("a=1\nb=x\n"));

        // Code-unit order: upper case before lower case, "a/" before "a0".
        map.clear();
        map.insert(QStringLiteral("a0"), true);
        map.insert(QStringLiteral("a/b"), false);
        map.insert(QStringLiteral("B"), 12.5);
        map.insert(QStringLiteral("n"), QStringLiteral("1\n2"));
        map.insert(QStringLiteral("e"), QString());
        // The bool, double and empty string become true, false, 12.5 and nothing after '='; the
        // line feed inside n is written escaped.
        QCOMPARE(EntityUtil::propertiesToString(map), QStringLiteral("B=12.5\na/b=false\na0=true\ne=\nn=1\\n2\n"));
    }

    void fromString()
    {
        PropertyMap map;
        map.insert(QStringLiteral("old"), 1);
        // Reading clears the target first, so old disappears. It splits each line at its first
        // '=', skips empty lines and lines without '=', and accepts an empty key.
        EntityUtil::propertiesFromString(QStringLiteral("a=1=2\n\njunk\n=x"), map);
        PropertyMap expected;
        expected.insert(QStringLiteral("a"), QStringLiteral("1=2"));
        expected.insert(QString(), QStringLiteral("x"));
        QCOMPARE(map, expected);
        // Read values are always strings and are not parsed back into numbers.
        QCOMPARE(map.value(QStringLiteral("a")).userType(), int(QMetaType::QString));

        // A repeated key keeps its last value, and blanks around keys and values are kept, so " k
        // " is a separate key.
        EntityUtil::propertiesFromString(QStringLiteral("k=1\nk=2\n k = 3 \n"), map);
        expected.clear();
        expected.insert(QStringLiteral("k"), QStringLiteral("2"));
        expected.insert(QStringLiteral(" k "), QStringLiteral(" 3 "));
        QCOMPARE(map, expected);

        // An empty input still clears the map.
        EntityUtil::propertiesFromString(QString(), map);
        QVERIFY(map.isEmpty());
    }

    void roundTrip()
    {
        PropertyMap map;
        map.insert(QStringLiteral("t1"), QStringLiteral("Kiitos!\nMaksathan ajallaan.\\"));
        map.insert(QStringLiteral("t2"), QStringLiteral("\\\n\\\\n"));
        map.insert(QStringLiteral("v"), QStringLiteral("1"));
        map.insert(QStringLiteral("attributes/Tilausnumero"), QStringLiteral("A=B"));
        map.insert(QStringLiteral("empty"), QString());
        map.insert(QStringLiteral("flag"), true);
        map.insert(QStringLiteral("number"), 42);

        PropertyMap back;
        EntityUtil::propertiesFromString(EntityUtil::propertiesToString(map), back);
        QCOMPARE(back.keys(), map.keys());
        for (auto it = map.constBegin(); it != map.constEnd(); ++it)
            QCOMPARE(back.value(it.key()).toString(), it.value().toString());
        // Non-string values come back in their string form: the bool true reads back as the string
        // "true", which is why the loop compares toString results.
        QCOMPARE(back.value(QStringLiteral("flag")), QVariant(QStringLiteral("true")));
    }
};

QTEST_GUILESS_MAIN(tst_EntityUtil)
#include "tst_entityutil.moc"
