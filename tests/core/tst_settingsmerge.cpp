/*
 * Checks the three-way merge of seller settings and the equality test that decides whether a save
 * writes. Each merge row is compact text that record() turns into base, mine and theirs records.
 * merge() runs SettingsMerge::merge and compares the result with the expected record through
 * stored(), which flattens every field and property into one string. Rows expect merging field by
 * field and property by property, with mine winning a conflict. For the imported payment, file and
 * timestamp lists, rows expect the entries of both sides joined and cut to a limit. sameAsStored
 * checks same() in both argument orders.
 */
#include "core/importedlists.h"
#include "core/settings.h"
#include "core/settingsmerge.h"

#include <QtTest>

#include <algorithm>

namespace {

// Keys of the three imported-list properties. Rows put them into record text with arg(), and they
// become properties because record() sets no field by these names.
const char payments[] = "irp/importedPayments";
const char files[] = "irp/importedFiles";
const char timestamps[] = "irp/importedTimestamps";

// A record from "field=value" parts separated by "|": the seller's fields
// by the names below, anything else a property. A list is given with ","
// between its entries.
Settings record(const QString &text)
{
    Settings settings;
    // SkipEmptyParts makes an empty text a record with nothing set, which rows use as an empty
    // base or an empty side.
    for (const QString &part : text.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        // The key is the text before the first '=' and the value is everything after it, so "p="
        // gives a property with empty text.
        const QString key = part.section(QLatin1Char('='), 0, 0);
        QString value = part.section(QLatin1Char('='), 1);
        // Four keys set seller fields. Every other key becomes a property, with each ',' turned
        // into a newline so a list property holds one entry per line.
        if (key == QLatin1String("name"))
            settings.sellerName = value;
        else if (key == QLatin1String("street"))
            settings.sellerStreetName = value;
        else if (key == QLatin1String("businessId"))
            settings.sellerBusinessId = value;
        else if (key == QLatin1String("logo"))
            settings.sellerLogo = value.toLatin1();
        else
            settings.setProperty(key, value.replace(QLatin1Char(','), QLatin1Char('\n')));
    }
    return settings;
}

// The entries "prefix first" to "prefix last", as a list property's text.
QString entries(const QString &prefix, int first, int last)
{
    QStringList list;
    // Both ends are included: entries("p", 0, 3999) gives 4000 entries, p0 to p3999.
    for (int i = first; i <= last; ++i)
        list << prefix + QString::number(i);
    return list.join(QLatin1Char(','));
}

// The record as it would be stored: every field and every property as text.
QString stored(const Settings &settings)
{
    // Joins all seven seller fields, then the properties after a newline. A single QCOMPARE of two
    // stored() strings then shows any difference in any field, property or list order.
    return QStringList{settings.sellerName, settings.sellerStreetName, settings.sellerPostCode,
                       settings.sellerTownName, settings.sellerCountry, settings.sellerBusinessId,
                       QString::fromLatin1(settings.sellerLogo)}
               .join(QLatin1Char('|'))
           + QLatin1Char('\n') + settings.propertiesToString();
}

} // namespace

// The record a save stores when another program stored the record since
// this one read it: base is what this program read, mine what it has now,
// theirs what is stored now.
class tst_SettingsMerge : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs each _data slot first to build its table, then runs the slot of the same name
    // once per row.
    void merge_data();
    void merge();
    void sameAsStored_data();
    void sameAsStored();
};

void tst_SettingsMerge::merge_data()
{
    QTest::addColumn<Settings>("base");
    QTest::addColumn<Settings>("mine");
    QTest::addColumn<Settings>("theirs");
    QTest::addColumn<Settings>("merged");
    // Whether the merged record differs from what is stored: a save writes
    // only then.
    QTest::addColumn<bool>("written");
    // row() takes the records as text so each case reads as one call, and record() builds the four
    // Settings values from it.
    const auto row = [](const char *name, const QString &base, const QString &mine, const QString &theirs,
                        const QString &merged, bool written) {
        QTest::newRow(name) << record(base) << record(mine) << record(theirs) << record(merged) << written;
    };

    row("nothing changed", "name=A|p=1", "name=A|p=1", "name=A|p=1", "name=A|p=1", false);
    // Only theirs moved away from base, so the merge takes theirs unchanged. Being equal to what
    // is stored, it needs no write.
    row("nothing changed here", "name=A|p=1", "name=A|p=1", "name=C|p=3|q=4", "name=C|p=3|q=4", false);
    row("field changed here", "name=A", "name=B", "name=A", "name=B", true);
    row("field changed there", "name=A", "name=A", "name=C", "name=C", false);
    row("field changed in both, mine wins", "name=A", "name=B", "name=C", "name=B", true);
    // The business id changed here and the name changed there, so both changes survive in the
    // merge.
    row("business id here, name there", "name=A|businessId=1", "name=A|businessId=2", "name=C|businessId=1",
        "name=C|businessId=2", true);
    row("logo changed here", "name=A|logo=x", "name=A|logo=y", "name=C|logo=x", "name=C|logo=y", true);
    row("property added here", "", "p=1", "q=2", "p=1|q=2", true);
    row("property added there", "", "", "q=2", "q=2", false);
    row("property added in both, mine wins", "", "p=1", "p=2", "p=1", true);
    // A property with empty text counts as present, so it is added like any other.
    row("empty text added here", "", "p=", "q=2", "p=|q=2", true);
    row("property changed here", "p=1", "p=2", "p=1|q=3", "p=2|q=3", true);
    row("property changed there", "p=1", "p=1", "p=3", "p=3", false);
    row("property changed in both, mine wins", "p=1", "p=2", "p=3", "p=2", true);
    // p was removed here and left alone there, so it goes. q changed only there, so it takes
    // theirs.
    row("property removed here", "p=1|q=1", "q=1", "p=1|q=2", "q=2", true);
    row("property removed there", "p=1|q=1", "p=1|q=1", "q=1", "q=1", false);
    // A removal here counts as this side's change and beats the change there.
    row("removed here, changed there", "p=1", "", "p=3", "", true);
    row("changed here, removed there", "p=1", "p=2", "", "p=2", true);
    row("one field and one property here, others there", "name=A|p=1|q=1", "name=B|p=1|q=2",
        "name=A|street=Tie 1|p=3|q=1|r=1", "name=B|street=Tie 1|p=3|q=2|r=1", true);

    row("payments added here", QStringLiteral("%1=k1").arg(payments), QStringLiteral("%1=k1,k2").arg(payments),
        QStringLiteral("%1=k1").arg(payments), QStringLiteral("%1=k1,k2").arg(payments), true);
    row("payments added there", QStringLiteral("%1=k1").arg(payments), QStringLiteral("%1=k1").arg(payments),
        QStringLiteral("%1=k1,k3").arg(payments), QStringLiteral("%1=k1,k3").arg(payments), false);
    // Entries new on both sides are all kept: theirs in their order first, then mine's new ones
    // after them.
    row("payments added in both, mine the newest", QStringLiteral("%1=k1").arg(payments),
        QStringLiteral("%1=k1,k2").arg(payments), QStringLiteral("%1=k1,k3").arg(payments),
        QStringLiteral("%1=k1,k3,k2").arg(payments), true);
    row("first payments in both", "", QStringLiteral("%1=k2").arg(payments),
        QStringLiteral("%1=k3").arg(payments), QStringLiteral("%1=k3,k2").arg(payments), true);
    // Mine moved k2 to the end, so the merge keeps it last, after theirs's new k4.
    row("payment saved again here moves to the end", QStringLiteral("%1=k1,k2,k3").arg(payments),
        QStringLiteral("%1=k1,k3,k2").arg(payments), QStringLiteral("%1=k1,k2,k3,k4").arg(payments),
        QStringLiteral("%1=k1,k3,k4,k2").arg(payments), true);
    // Unlike a plain property removed here, a removed list keeps theirs's entries, and nothing is
    // written.
    row("payments list removed here, added there", QStringLiteral("%1=k1").arg(payments), "",
        QStringLiteral("%1=k1,k3").arg(payments), QStringLiteral("%1=k1,k3").arg(payments), false);
    // Both saved to a full list: the oldest go, the newest of each stay.
    row("payments over the limit in both", QStringLiteral("%1=%2").arg(payments, entries("p", 0, 3999)),
        QStringLiteral("%1=%2,n1").arg(payments, entries("p", 1, 3999)),
        QStringLiteral("%1=%2,t1").arg(payments, entries("p", 1, 3999)),
        QStringLiteral("%1=%2,t1,n1").arg(payments, entries("p", 2, 3999)), true);
    // A save of more payments than the limit keeps all of its own.
    row("a save larger than the limit", "", QStringLiteral("%1=%2").arg(payments, entries("m", 0, 4000)),
        QStringLiteral("%1=t1").arg(payments), QStringLiteral("%1=%2").arg(payments, entries("m", 0, 4000)),
        true);
    // Base holds f0 to f999, and each side drops f0 and adds one entry. The merge also drops f1,
    // so 998 old entries plus t1 and n1 make 1 000.
    row("files added in both, at most 1 000", QStringLiteral("%1=%2").arg(files, entries("f", 0, 999)),
        QStringLiteral("%1=%2,n1").arg(files, entries("f", 1, 999)),
        QStringLiteral("%1=%2,t1").arg(files, entries("f", 1, 999)),
        QStringLiteral("%1=%2,t1,n1").arg(files, entries("f", 2, 999)), true);
    row("timestamps added in both", "irp/importedTimestamps=a", "irp/importedTimestamps=a,b",
        "irp/importedTimestamps=a,c", "irp/importedTimestamps=a,c,b", true);
    row("file saved again here moves to the end", QStringLiteral("%1=k1,k2,k3").arg(files),
        QStringLiteral("%1=k1,k3,k2").arg(files), QStringLiteral("%1=k1,k2,k3,k4").arg(files),
        QStringLiteral("%1=k1,k3,k4,k2").arg(files), true);
    row("timestamp saved again here moves to the end", QStringLiteral("%1=k1,k2,k3").arg(timestamps),
        QStringLiteral("%1=k1,k3,k2").arg(timestamps), QStringLiteral("%1=k1,k2,k3,k4").arg(timestamps),
        QStringLiteral("%1=k1,k3,k4,k2").arg(timestamps), true);
    // A file saved again takes no room of its own: only the oldest other
    // file goes for the new one.
    row("file saved again here at 1 000", QStringLiteral("%1=%2").arg(files, entries("f", 0, 999)),
        QStringLiteral("%1=%2,%3,f5,n1").arg(files, entries("f", 1, 4), entries("f", 6, 999)),
        QStringLiteral("%1=%2,t1").arg(files, entries("f", 1, 999)),
        QStringLiteral("%1=%2,%3,t1,f5,n1").arg(files, entries("f", 2, 4), entries("f", 6, 999)), true);
    // The list merge and the field merge work side by side: the payment added here and the name
    // changed there both survive.
    row("payments here, seller there", QStringLiteral("name=A|%1=k1").arg(payments),
        QStringLiteral("name=A|%1=k1,k2").arg(payments), QStringLiteral("name=C|%1=k1").arg(payments),
        QStringLiteral("name=C|%1=k1,k2").arg(payments), true);
}

void tst_SettingsMerge::merge()
{
    QFETCH(Settings, base);
    QFETCH(Settings, mine);
    QFETCH(Settings, theirs);
    QFETCH(Settings, merged);
    QFETCH(bool, written);
    const Settings result = SettingsMerge::merge(base, mine, theirs);
    QCOMPARE(stored(result), stored(merged));
    // written must be true exactly when the merged record differs from theirs, the record a save
    // stores over.
    QCOMPARE(!SettingsMerge::same(result, theirs), written);
    // The list of payments never holds more than the limit, or the save's own.
    QVERIFY(ImportedLists::entries(result, QLatin1String(payments)).size()
            <= std::max(int(ImportedLists::paymentsLimit), ImportedLists::entries(mine, QLatin1String(payments)).size()));
}

void tst_SettingsMerge::sameAsStored_data()
{
    QTest::addColumn<Settings>("a");
    QTest::addColumn<Settings>("b");
    QTest::addColumn<bool>("same");
    // The same key is set first from text and then as the number 800. Rows expect same() to match
    // it with the text "800" but not with "900".
    Settings number = record("p=800");
    number.setProperty(QStringLiteral("p"), 800);
    QTest::newRow("a number and its text") << number << record("p=800") << true;
    QTest::newRow("another number") << number << record("p=900") << false;
    Settings noLogo = record("name=A");
    // A null byte array and an empty one as logo count as the same.
    noLogo.sellerLogo = QByteArray();
    Settings emptyLogo = record("name=A");
    emptyLogo.sellerLogo = QByteArray("");
    QTest::newRow("no logo and an empty one") << noLogo << emptyLogo << true;
    // An empty property is not the same as no property, which matches the merge keeping "p=".
    QTest::newRow("an empty property and none") << record("p=") << record("") << false;
    QTest::newRow("another field") << record("name=A|street=B") << record("name=A|street=C") << false;
}

void tst_SettingsMerge::sameAsStored()
{
    QFETCH(Settings, a);
    QFETCH(Settings, b);
    QFETCH(bool, same);
    // Both argument orders must agree, so same() stays symmetric.
    QCOMPARE(SettingsMerge::same(a, b), same);
    QCOMPARE(SettingsMerge::same(b, a), same);
}

// QTEST_APPLESS_MAIN creates no application object; these tests use only core types.
QTEST_APPLESS_MAIN(tst_SettingsMerge)
#include "tst_settingsmerge.moc"
