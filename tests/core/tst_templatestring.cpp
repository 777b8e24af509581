/*
 * Checks TemplateString's two kinds of variables. Named ones sit in double braces and are looked
 * up through a VariableLookup callback. Short ones sit in single braces and give the invoice
 * number (I) or the customer number (C), with an optional width and alignment. The data rows pin
 * the syntax edges: which blanks are allowed, and which brace groups stay as text or vanish. Other
 * slots check that substitute() makes a second pass over inserted values while substituteOnce()
 * does not, that placeholders() and valueOfPlaceholder() rebuild what substituteOnce() gives, and
 * that the quoting flag of substitute() works.
 */
#include "core/templatestring.h"

#include <QMap>
#include <QtTest>

#include <optional>

// Lets std::optional<int> be a test-data column and be read back with QFETCH.
Q_DECLARE_METATYPE(std::optional<int>)

namespace {

TemplateString::VariableLookup lookupIn(const QMap<QString, QString> &values)
{
    // The map is captured by copy, so the callback stays valid after the caller's map is gone.
    // QMap::value returns an empty string for a missing name, which is why unknown variables
    // vanish.
    return [values](const QString &name) { return values.value(name); };
}

} // namespace

class tst_TemplateString : public QObject
{
    Q_OBJECT
private slots:
    void namedVariables_data();
    void namedVariables();
    void shortVariables_data();
    void shortVariables();
    void insertedValuesAndPasses_data();
    void insertedValuesAndPasses();
    void placeholders_data();
    void placeholders();
    void escaping();
};

void tst_TemplateString::namedVariables_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << "Lasku {{number}}" << "Lasku 42";
    // One blank or tab may stand on either side of the name. Two blanks before it leave the whole
    // text as it is.
    QTest::newRow("blanks both sides") << "{{ number }}" << "42";
    QTest::newRow("blank after") << "{{number }}" << "42";
    QTest::newRow("tab before") << "{{\tnumber}}" << "42";
    QTest::newRow("two blanks is no variable") << "{{  number }}" << "{{  number }}";
    QTest::newRow("unknown vanishes") << "a{{unknown}}b" << "ab";
    QTest::newRow("slash in name") << "{{customer/name}}" << "Oy Ab";
    // Names are case-sensitive, so {{Number}} is unknown and becomes empty.
    QTest::newRow("case-sensitive") << "{{Number}}" << "";
    QTest::newRow("non-ASCII name") << "{{päivä}}" << "ma";
    // Only the inner pair forms the variable. The outer braces stay as text, giving {42}.
    QTest::newRow("third brace stays") << "{{{number}}}" << "{42}";
    QTest::newRow("two in a row") << "{{number}}{{number}}" << "4242";
    // A '-' in the name, or no name at all, makes no variable, and the text stays.
    QTest::newRow("punctuation in name") << "{{a-b}}" << "{{a-b}}";
    QTest::newRow("empty name") << "{{}}" << "{{}}";
}

void tst_TemplateString::namedVariables()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const QMap<QString, QString> values{{QStringLiteral("number"), QStringLiteral("42")},
                                        {QStringLiteral("customer/name"), QStringLiteral("Oy Ab")},
                                        {QStringLiteral("päivä"), QStringLiteral("ma")}};
    QCOMPARE(TemplateString::substituteNamedVariables(text, lookupIn(values), false), expected);
}

void tst_TemplateString::shortVariables_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<int>>("invoiceNumber");
    QTest::addColumn<std::optional<int>>("customerNumber");
    QTest::addColumn<QString>("expected");

    const std::optional<int> none;
    QTest::newRow("I") << "{I}" << std::optional<int>(42) << none << "42";
    // A width pads with zeros: 42 at width 6 is 000042 with the default right alignment, and '<'
    // puts the zeros after it, giving 420000.
    QTest::newRow("I6") << "{I6}" << std::optional<int>(42) << none << "000042";
    QTest::newRow("I6>") << "{I6>}" << std::optional<int>(42) << none << "000042";
    QTest::newRow("I6<") << "{I6<}" << std::optional<int>(42) << none << "420000";
    // A width below the digit count never cuts the number.
    QTest::newRow("I1 narrower than number") << "{I1}" << std::optional<int>(42) << none << "42";
    // An unknown alignment character drops the padding but still expands the number. A letter
    // where the width goes makes the group unknown, so it becomes empty.
    QTest::newRow("I6x unknown alignment") << "{I6x}" << std::optional<int>(42) << none << "42";
    QTest::newRow("Ia5 no width") << "{Ia5}" << std::optional<int>(42) << none << "";
    QTest::newRow("I< alignment only") << "{I<}" << std::optional<int>(42) << none << "42";
    QTest::newRow("I12 three digits") << "{I12}" << std::optional<int>(7) << none << "000000000007";
    QTest::newRow("lower-case letter") << "{i}" << std::optional<int>(42) << none << "";
    QTest::newRow("unknown letter") << "{X}" << std::optional<int>(42) << none << "";
    QTest::newRow("C") << "{C}" << none << std::optional<int>(7) << "7";
    QTest::newRow("C3> padded") << "{C3>}" << none << std::optional<int>(7) << "007";
    // A missing number gives empty text, with no padding zeros.
    QTest::newRow("C without customer") << "{C}" << std::optional<int>(42) << none << "";
    QTest::newRow("I6 without invoice is not padded") << "{I6}" << none << none << "";
    QTest::newRow("blank inside") << "{ I6 }" << std::optional<int>(42) << none << "000042";
    // Traced: {I} gives 42, {C3} pads 5 to 005, and the literal 0 follows, so the result is
    // 420050.
    QTest::newRow("reference template") << "{I}{C3}0" << std::optional<int>(42) << std::optional<int>(5)
                                        << "420050";
    // Five characters between the braces are too many for a short variable, so the group stays as
    // text.
    QTest::newRow("five characters is no group") << "{I6<xy}" << std::optional<int>(42) << none
                                                  << "{I6<xy}";
    // The first closing brace ends the group, so the second one stays.
    QTest::newRow("shortest group wins") << "{I}}" << std::optional<int>(42) << none << "42}";
    QTest::newRow("any group of one to four vanishes") << "a{ab}b" << std::optional<int>(42) << none
                                                      << "ab";
    QTest::newRow("empty braces stay") << "{}" << std::optional<int>(42) << none << "{}";
}

void tst_TemplateString::shortVariables()
{
    QFETCH(QString, text);
    QFETCH(std::optional<int>, invoiceNumber);
    QFETCH(std::optional<int>, customerNumber);
    QFETCH(QString, expected);
    QCOMPARE(TemplateString::substituteShortVariables(text, invoiceNumber, customerNumber), expected);
}

void tst_TemplateString::insertedValuesAndPasses_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    // substituteOnce(): one pass over the text, never over a value.
    QTest::addColumn<QString>("once");

    // The second pass searches inserted values; the first pass never does.
    QTest::newRow("short variable in value") << "asiakas {C}" << "<asiakas 7>" << "<asiakas {C}>";
    // Named variables inside an inserted value are never expanded, by either function.
    QTest::newRow("named variable in value") << "{{number}}" << "<{{number}}>" << "<{{number}}>";
    // The second pass treats {C:9} like any unknown short group and removes it.
    QTest::newRow("invalid short variable in value") << "Firma {C:9}" << "<Firma >" << "<Firma {C:9}>";
    QTest::newRow("both kinds in value") << "{I} {{number}}" << "<42 {{number}}>" << "<{I} {{number}}>";
}

void tst_TemplateString::insertedValuesAndPasses()
{
    QFETCH(QString, value);
    QFETCH(QString, expected);
    const QMap<QString, QString> values{{QStringLiteral("v"), value},
                                        {QStringLiteral("number"), QStringLiteral("42")}};
    // substitute() expands {{v}} and then makes a second pass over the result. Short variables
    // inside the value are therefore expanded with invoice 42 and customer 7.
    QCOMPARE(TemplateString::substitute(QStringLiteral("<{{v}}>"), lookupIn(values), 42, 7, false),
             expected);
    QFETCH(QString, once);
    QCOMPARE(TemplateString::substituteOnce(QStringLiteral("<{{v}}>"), lookupIn(values), 42, 7), once);
    // The template's own variables of both kinds are expanded.
    QCOMPARE(TemplateString::substituteOnce(QStringLiteral("{I6}-{{number}}-{C3}-{{v}}"), lookupIn(values), 42, 7),
             QStringLiteral("000042-42-007-") + value);
}

void tst_TemplateString::placeholders_data()
{
    QTest::addColumn<QString>("text");
    // The variables found, left to right, and the value of each.
    QTest::addColumn<QStringList>("found");
    QTest::addColumn<QStringList>("values");

    QTest::newRow("none") << "Lasku ilman muuttujia" << QStringList() << QStringList();
    QTest::newRow("both kinds") << "Lasku {{number}}, viite {I6}" << QStringList{"{{number}}", "{I6}"}
                                << QStringList{"42", "000042"};
    QTest::newRow("blanks inside") << "{{ number }}{ C3 }" << QStringList{"{{ number }}", "{ C3 }"}
                                   << QStringList{"42", "007"};
    // The outer braces are plain text, so the only placeholder starts one character in.
    QTest::newRow("third brace is text") << "{{{number}}}" << QStringList{"{{number}}"} << QStringList{"42"};
    QTest::newRow("unknown variables are empty") << "{{muu}}-{X}" << QStringList{"{{muu}}", "{X}"}
                                                 << QStringList{"", ""};
    QTest::newRow("five characters is no variable") << "{I6<xy} {}" << QStringList() << QStringList();
}

// placeholders() finds each variable of a text as substituteOnce() expands
// it, and valueOfPlaceholder() gives the value it puts there.
void tst_TemplateString::placeholders()
{
    QFETCH(QString, text);
    QFETCH(QStringList, found);
    QFETCH(QStringList, values);
    const QMap<QString, QString> variables{{QStringLiteral("number"), QStringLiteral("42")}};
    const TemplateString::VariableLookup lookup = lookupIn(variables);

    QStringList texts;
    QStringList valuesFound;
    QString expanded;
    int position = 0;
    for (const TemplateString::Placeholder &place : TemplateString::placeholders(text)) {
        // Placeholders come left to right and never overlap: each starts at or after the end of
        // the one before.
        QVERIFY(place.start >= position);
        const QString placeholder = text.mid(place.start, place.length);
        texts << placeholder;
        valuesFound << TemplateString::valueOfPlaceholder(placeholder, lookup, 42, 7);
        // Copies the text between placeholders, then the placeholder's value, so expanded rebuilds
        // substituteOnce() by hand.
        expanded += text.mid(position, place.start - position) + valuesFound.last();
        position = place.start + place.length;
    }
    // Adds whatever follows the last placeholder, or the whole text when none was found.
    expanded += text.mid(position);
    QCOMPARE(texts, found);
    QCOMPARE(valuesFound, values);
    QCOMPARE(TemplateString::substituteOnce(text, lookup, 42, 7), expanded);

    // Anything but one whole variable comes back as it is.
    for (const QString &other : {text + QStringLiteral(" "), QStringLiteral("x") + text})
        QCOMPARE(TemplateString::valueOfPlaceholder(other, lookup, 42, 7), other);
}

void tst_TemplateString::escaping()
{
    const QMap<QString, QString> values{{QStringLiteral("name"), QStringLiteral("A \"B\" C:\\x")}};
    const QString text = QStringLiteral("--subject \"{{name}} {I}\"");
    // With the flag true, the quotes and the backslash inside the inserted value are escaped with
    // a backslash, while the template's own quotes stay. std::nullopt passes no customer number.
    QCOMPARE(TemplateString::substitute(text, lookupIn(values), 42, std::nullopt, true),
             QStringLiteral("--subject \"A \\\"B\\\" C:\\\\x 42\""));
    // With the flag false, the value goes in unchanged.
    QCOMPARE(TemplateString::substitute(text, lookupIn(values), 42, std::nullopt, false),
             QStringLiteral("--subject \"A \"B\" C:\\x 42\""));
}

QTEST_GUILESS_MAIN(tst_TemplateString)
#include "tst_templatestring.moc"
