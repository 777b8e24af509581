/*
 * Checks CommandLineSplitter::split, a static function that turns one QString line into a
 * QStringList of arguments, with a data-driven Qt test. split_data registers one row for each rule
 * of quoting, escaping and blank handling. split then runs once per row, fetching that row's line
 * and comparing the split result with the expected list.
 */
#include "cli/commandlinesplitter.h"

#include <QtTest>

class tst_CommandLineSplitter : public QObject
{
    Q_OBJECT

private slots:
    void split_data();
    void split();
};

// Each row pairs an input line with the exact list expected. QCOMPARE on QStringList also checks
// count and order, so rows with empty arguments pin where each empty entry must appear.
void tst_CommandLineSplitter::split_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("arguments");

    // A null input must yield an empty list, not a list holding one empty argument.
    QTest::newRow("empty line") << QString() << QStringList();
    QTest::newRow("words") << QStringLiteral("--find-customers findByName=Oy")
                           << QStringList{QStringLiteral("--find-customers"),
                                          QStringLiteral("findByName=Oy")};
    QTest::newRow("quotes group and vanish")
        << QStringLiteral("--find-customers findByName=\"A B\"")
        << QStringList{QStringLiteral("--find-customers"), QStringLiteral("findByName=A B")};
    QTest::newRow("quotes inside a word") << QStringLiteral("a\"b c\"d")
                                          << QStringList{QStringLiteral("ab cd")};
    // Contrast with the next row: an empty quote pair at the very end adds nothing, but with a
    // blank after it, it yields one empty argument.
    QTest::newRow("empty quotes give nothing at the end") << QStringLiteral("a \"\"")
                                                          << QStringList{QStringLiteral("a")};
    QTest::newRow("empty quotes between blanks give an empty argument")
        << QStringLiteral("a \"\" b")
        << QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")};
    QTest::newRow("trailing blank adds nothing") << QStringLiteral("a ")
                                                 << QStringList{QStringLiteral("a")};
    // Each blank ends the current argument even when that argument is empty, so doubled or leading
    // blanks produce empty entries, while a single trailing blank does not.
    QTest::newRow("two blanks give an empty argument")
        << QStringLiteral("a  b") << QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")};
    QTest::newRow("leading blank gives an empty argument")
        << QStringLiteral(" a") << QStringList{QString(), QStringLiteral("a")};
    // Separation is not limited to the ASCII space: tab, U+00A0 and U+2003 all split here.
    QTest::newRow("tab, no-break space and em space separate")
        << QStringLiteral("a\tb\u00a0c\u2003d")
        << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                       QStringLiteral("d")};
    QTest::newRow("blank inside quotes is kept") << QStringLiteral("\"a\tb\"")
                                                 << QStringList{QStringLiteral("a\tb")};
    // The backslash escapes t, n and r map to the control characters and a doubled backslash gives
    // one; any other escaped character stands for itself, as the later rows show.
    QTest::newRow("escaped control characters")
        << QStringLiteral("text=a\\tb\\nc\\rd")
        << QStringList{QStringLiteral("text=a\tb\nc\rd")};
    QTest::newRow("two backslashes give one") << QStringLiteral("a\\\\b")
                                              << QStringList{QStringLiteral("a\\b")};
    QTest::newRow("after an escaped n the next character is plain")
        << QStringLiteral("\\nn") << QStringList{QStringLiteral("\nn")};
    QTest::newRow("escaped quote is a character")
        << QStringLiteral("name=\\\"Oy\\\"") << QStringList{QStringLiteral("name=\"Oy\"")};
    QTest::newRow("escaped other character is itself") << QStringLiteral("\\a\\-")
                                                       << QStringList{QStringLiteral("a-")};
    QTest::newRow("escape inside quotes") << QStringLiteral("\"a\\\"b\\\\\"")
                                          << QStringList{QStringLiteral("a\"b\\")};
    // Outside quotes an escaped blank is not taken literally: it still ends the argument, and the
    // pending escape applies to the next character, so the n becomes a line feed.
    QTest::newRow("escaped blank still separates, escape carries over")
        << QStringLiteral("a\\ nb") << QStringList{QStringLiteral("a"), QStringLiteral("\nb")};
    QTest::newRow("escaped blank inside quotes is kept") << QStringLiteral("\"a\\ b\"")
                                                         << QStringList{QStringLiteral("a b")};
    // Malformed input is tolerated rather than rejected: an open quote lasts to the end of the
    // line, and a lone backslash at the end disappears.
    QTest::newRow("unterminated quote runs to the end")
        << QStringLiteral("a \"b c") << QStringList{QStringLiteral("a"), QStringLiteral("b c")};
    QTest::newRow("trailing backslash is dropped") << QStringLiteral("a\\")
                                                   << QStringList{QStringLiteral("a")};
    // Non-ASCII letters and U+2212 must pass through untouched, neither splitting nor being
    // escaped.
    QTest::newRow("non-ASCII text") << QStringLiteral("name=Äijä\u2212x")
                                    << QStringList{QStringLiteral("name=Äijä\u2212x")};
}

void tst_CommandLineSplitter::split()
{
    QFETCH(QString, line);
    QFETCH(QStringList, arguments);

    QCOMPARE(CommandLineSplitter::split(line), arguments);
}

QTEST_GUILESS_MAIN(tst_CommandLineSplitter)
#include "tst_commandlinesplitter.moc"
