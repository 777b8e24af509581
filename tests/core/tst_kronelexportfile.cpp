/*
 * Tests KronelExportFile. entryLines() turns raw bytes into entry lines after a header that ends
 * at the second empty line. parseLine() splits a tab-separated line into a KronelEntry, using
 * parseDateTime() and parseMinutes() for its fields. toHours() and formatMinutes() turn minutes
 * into a quantity in 1/10000 hours and an h:mm text. fileNames() and readEntryLines() apply this
 * to the files of a folder, with readEntryLines() keeping its failure reason in lastError().
 */
#include "core/kronelexportfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Kronel export files: the header, the entry lines, the date-times and
// minutes of their fields, the files of a folder, and the quantities and
// texts that the minutes become.
class tst_KronelExportFile : public QObject
{
    Q_OBJECT
private slots:
    void entryLines_data();
    void entryLines();
    void parseLine_data();
    void parseLine();
    void parseDateTime_data();
    void parseDateTime();
    void parseMinutes_data();
    void parseMinutes();
    void toHours_data();
    void toHours();
    void formatMinutes_data();
    void formatMinutes();
    void fileNames();
    void readEntryLines();
};

namespace {

// The header has two empty lines, and the second one is its last line, so any bytes appended form
// entry lines.
const QByteArray header("Kronel 3.2\nTuntikirjaus\n\nJakso 1.3.2020 - 31.3.2020\n\n");

} // namespace

void tst_KronelExportFile::entryLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("headerEnded");
    // After the standard header, the single tab-separated line is returned without its line end.
    QTest::newRow("header ends after the second empty line")
        << header + "A\tB\t\t\t5\n" << QStringList{QStringLiteral("A\tB\t\t\t5")} << true;
    // With only one empty line the header never ends. No lines come back, and headerEnded is
    // false.
    QTest::newRow("one empty line only: all header")
        << QByteArray("Kronel\n\nA\tB\t\t\t5\nC\tD\t\t\t5\n") << QStringList() << false;
    QTest::newRow("no empty line: all header")
        << QByteArray("A\tB\t\t\t5\r\nC\tD\t\t\t5\r\n") << QStringList() << false;
    // The very first line is already empty, so the second empty line after "A" ends the header,
    // and "A" counts as header.
    QTest::newRow("empty lines count anywhere in the header")
        << QByteArray("\nA\tB\t\t\t5\n\nC\tD\t\t\t5") << QStringList{QStringLiteral("C\tD\t\t\t5")} << true;
    // Once the header has ended, the later empty lines are dropped instead of returned.
    QTest::newRow("third and later empty lines are skipped")
        << header + "A\n\n\nB\n" << QStringList{QStringLiteral("A"), QStringLiteral("B")} << true;
    // The CR of each CR LF is removed. "x" and the two empty lines form the header.
    QTest::newRow("CR LF ends a line")
        << QByteArray("x\r\n\r\n\r\nA\tB\r\nC\r\n") << QStringList{QStringLiteral("A\tB"), QStringLiteral("C")}
        << true;
    // A line holding only a blank is a header line, not an empty one; the two empty lines after it
    // end the header.
    QTest::newRow("a line of blanks is not empty")
        << QByteArray(" \n\n\nA\n") << QStringList{QStringLiteral("A")} << true;
    // Bytes are decoded as ISO-8859-15, not UTF-8, and the expected string shows the decoded
    // characters.
    QTest::newRow("ISO-8859-15")
        << header + "M\xe4k\xe4r\xe4inen\t\xa4\n" << QStringList{QStringLiteral("Mäkäräinen\t€")} << true;
    // Lines longer than 1000 characters are cut into pieces of 1000, each returned as its own
    // line: 2500 gives 1000, 1000 and 500.
    QTest::newRow("long line in pieces of 1000")
        << header + QByteArray(2500, 'x') + "\n"
        << QStringList{QString(1000, 'x'), QString(1000, 'x'), QString(500, 'x')} << true;
    // A line of exactly 1000 characters gives one piece, with no empty piece after it.
    QTest::newRow("a line of exactly 1000 is one piece")
        << header + QByteArray(1000, 'y') + "\nZ\n" << QStringList{QString(1000, 'y'), QStringLiteral("Z")} << true;
    QTest::newRow("header and no entries") << header << QStringList() << true;
    // Empty input never ends a header, so headerEnded is false.
    QTest::newRow("empty file") << QByteArray() << QStringList() << false;
}

void tst_KronelExportFile::entryLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QFETCH(bool, headerEnded);
    // This is the overload without the out-parameter, which must return the same lines.
    QCOMPARE(KronelExportFile::entryLines(bytes), lines);
    // Set to the wrong answer first: the call must write it.
    bool found = !headerEnded;
    QCOMPARE(KronelExportFile::entryLines(bytes, &found), lines);
    QCOMPARE(found, headerEnded);
}

void tst_KronelExportFile::parseLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("entry");
    QTest::addColumn<QString>("customer");
    QTest::addColumn<QString>("workType");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<qlonglong>("minutes");
    QTest::addColumn<bool>("minutesValid");
    // There are five fields: customer, work type, start, end and minutes. The minutes here are
    // read as given and not derived from the two times.
    QTest::newRow("five fields")
        << QStringLiteral("Asiakas Oy\tSuunnittelu\t7.3.2020 8.05\t7.3.2020 9.35\t90") << true
        << QStringLiteral("Asiakas Oy") << QStringLiteral("Suunnittelu") << QDateTime(QDate(2020, 3, 7), QTime(8, 5))
        << QDateTime(QDate(2020, 3, 7), QTime(9, 35)) << 90LL << true;
    // With fewer than five fields the line is not an entry. parseLine() returns false and must
    // leave the entry untouched.
    QTest::newRow("four fields are no entry") << QStringLiteral("A\tB\t7.3.2020 8.05\t7.3.2020 9.35") << false
                                              << QString() << QString() << QDateTime() << QDateTime() << 0LL << true;
    // Empty date fields give null date-times, but the line still counts as an entry.
    QTest::newRow("sixth field ignored") << QStringLiteral("A\tB\t\t\t15\tmuistiinpano") << true << QStringLiteral("A")
                                         << QStringLiteral("B") << QDateTime() << QDateTime() << 15LL << true;
    // Names are not trimmed, and empty fields stay empty rather than failing the line.
    QTest::newRow("names kept exactly, empty fields kept")
        << QStringLiteral(" a \t\t\t\t0") << true << QStringLiteral(" a ") << QString("") << QDateTime() << QDateTime()
        << 0LL << true;
    // Minutes that cannot be read, or are negative: the entry is read, but
    // unchecked and marked, never a silent row of 0 or less.
    QTest::newRow("minutes as text") << QStringLiteral("A\tB\t\t\t1h30") << true << QStringLiteral("A")
                                     << QStringLiteral("B") << QDateTime() << QDateTime() << 0LL << false;
    // Fourteen digits do not fit in an int, so the minutes read as 0 and are marked invalid.
    QTest::newRow("minutes of 14 digits") << QStringLiteral("A\tB\t\t\t12345678901234") << true << QStringLiteral("A")
                                          << QStringLiteral("B") << QDateTime() << QDateTime() << 0LL << false;
    QTest::newRow("no minutes") << QStringLiteral("A\tB\t\t\t") << true << QStringLiteral("A") << QStringLiteral("B")
                                << QDateTime() << QDateTime() << 0LL << false;
    // parseMinutes() accepts "-30", yet the entry keeps -30 and is marked invalid, so parseLine()
    // itself refuses values below zero.
    QTest::newRow("negative minutes") << QStringLiteral("A\tB\t\t\t-30") << true << QStringLiteral("A")
                                      << QStringLiteral("B") << QDateTime() << QDateTime() << -30LL << false;
    // The largest int is the top of the accepted range.
    QTest::newRow("largest int") << QStringLiteral("A\tB\t\t\t2147483647") << true << QStringLiteral("A")
                                 << QStringLiteral("B") << QDateTime() << QDateTime() << 2147483647LL << true;
}

void tst_KronelExportFile::parseLine()
{
    QFETCH(QString, line);
    QFETCH(bool, entry);
    KronelExportFile file;
    KronelEntry parsed;
    // -7 serves as a marker: a line that is not an entry must leave it unchanged.
    parsed.minutes = -7;
    QCOMPARE(file.parseLine(line, &parsed), entry);
    if (!entry) {
        QCOMPARE(parsed.minutes, -7);
        return;
    }
    QTEST(parsed.sourceCustomerName, "customer");
    QTEST(parsed.workType, "workType");
    QTEST(parsed.start, "start");
    QTEST(parsed.end, "end");
    QTEST(qlonglong(parsed.minutes), "minutes");
    QTEST(parsed.minutesValid, "minutesValid");
    // An entry starts out checked only when its minutes are valid.
    QCOMPARE(parsed.checked, parsed.minutesValid);
    // parseLine() only reads the text, so the customer and product ids stay at -1 and the customer
    // name stays null.
    QCOMPARE(parsed.customerId, -1);
    QCOMPARE(parsed.productId, -1);
    QVERIFY(parsed.customerName.isNull());
}

void tst_KronelExportFile::parseDateTime_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("dateTime");
    const QDateTime march7(QDate(2020, 3, 7), QTime(8, 5));
    // The format is day.month.year hour.minutes with one space between; leading zeros in the date
    // and hour are optional.
    QTest::newRow("short") << QStringLiteral("7.3.2020 8.05") << march7;
    QTest::newRow("leading zeros") << QStringLiteral("07.03.2020 08.05") << march7;
    // The minutes need two digits, so "8.5" does not parse.
    QTest::newRow("one-digit minutes") << QStringLiteral("7.3.2020 8.5") << QDateTime();
    // Text before and after is ignored; the date-time is found inside the string.
    QTest::newRow("text around") << QStringLiteral("la 7.3.2020 8.05 (kesä)") << march7;
    // A date that does not exist gives a null QDateTime.
    QTest::newRow("no day") << QStringLiteral("31.2.2020 8.05") << QDateTime();
    // An impossible time keeps the valid date and falls back to midnight rather than failing the
    // whole value.
    QTest::newRow("impossible time") << QStringLiteral("7.3.2020 25.70") << QDateTime(QDate(2020, 3, 7), QTime(0, 0));
    // Two spaces between date and time are not accepted.
    QTest::newRow("two spaces") << QStringLiteral("7.3.2020  8.05") << QDateTime();
    QTest::newRow("empty") << QString() << QDateTime();
}

void tst_KronelExportFile::parseDateTime()
{
    QFETCH(QString, text);
    KronelExportFile file;
    QTEST(file.parseDateTime(text), "dateTime");
}

void tst_KronelExportFile::parseMinutes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<bool>("readable");
    QTest::newRow("plain") << QStringLiteral("45") << 45 << true;
    // Surrounding white space is ignored.
    QTest::newRow("white space") << QStringLiteral(" 45\t") << 45 << true;
    QTest::newRow("text") << QStringLiteral("45 min") << 0 << false;
    QTest::newRow("hours and minutes") << QStringLiteral("1h30") << 0 << false;
    QTest::newRow("decimal") << QStringLiteral("1,5") << 0 << false;
    QTest::newRow("empty") << QString() << 0 << false;
    QTest::newRow("beyond int") << QStringLiteral("99999999999") << 0 << false;
    // A sign is allowed here; parseLine() is where negative minutes are refused.
    QTest::newRow("negative") << QStringLiteral("-5") << -5 << true;
    QTest::newRow("zero") << QStringLiteral("0") << 0 << true;
}

void tst_KronelExportFile::parseMinutes()
{
    QFETCH(QString, text);
    QFETCH(bool, readable);
    QTEST(KronelExportFile::parseMinutes(text), "minutes");
    // ok starts out at the wrong answer, so the call must write it.
    bool ok = !readable;
    QTEST(KronelExportFile::parseMinutes(text, &ok), "minutes");
    QCOMPARE(ok, readable);
}

void tst_KronelExportFile::toHours_data()
{
    // The quantity is minutes × 10000 / 60, rounded to the nearest unit. For example, 1 minute is
    // 166.67, which becomes 167, and 61 minutes is 10166.67, which becomes 10167.
    QTest::addColumn<qlonglong>("minutes");
    QTest::addColumn<qlonglong>("quantity");
    QTest::newRow("none") << 0LL << 0LL;
    QTest::newRow("one minute, 0,0167") << 1LL << 167LL;
    QTest::newRow("half an hour") << 30LL << 5000LL;
    QTest::newRow("61 minutes, 1,0167") << 61LL << 10167LL;
    QTest::newRow("half rounds up") << 3LL << 500LL;
    // Past the 214 748 minutes at which minutes * 10000 leaves 32 bits.
    QTest::newRow("beyond 32 bits") << 214749LL << 35791500LL;
    // 2147483647 × 10000 / 60 is 357913941166.67, which rounds to …167, so the result is a 64-bit
    // value.
    QTest::newRow("largest int") << 2147483647LL << 357913941167LL;
    // Negative minutes round symmetrically: -166.67 becomes -167.
    QTest::newRow("negative") << -1LL << -167LL;
}

void tst_KronelExportFile::toHours()
{
    QFETCH(qlonglong, minutes);
    QTEST(KronelExportFile::toHours(minutes), "quantity");
}

void tst_KronelExportFile::formatMinutes_data()
{
    QTest::addColumn<qlonglong>("minutes");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << 0LL << QStringLiteral("0:00");
    QTest::newRow("two hours five") << 125LL << QStringLiteral("2:05");
    QTest::newRow("whole hours") << 600LL << QStringLiteral("10:00");
    // The argument is 64-bit, so 3000000000 minutes give 50000000 whole hours without an int
    // overflow.
    QTest::newRow("beyond int") << 3000000000LL << QStringLiteral("50000000:00");
    // The sign goes in front of the whole text: 65 minutes become "1:05", and -65 becomes "-1:05".
    QTest::newRow("negative") << -65LL << QStringLiteral("-1:05");
}

void tst_KronelExportFile::formatMinutes()
{
    QFETCH(qlonglong, minutes);
    QTEST(KronelExportFile::formatMinutes(minutes), "text");
}

void tst_KronelExportFile::fileNames()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QDir dir(folder.path());
    // Only regular files with a .krn suffix in any letter case are listed. The hidden
    // ".piilo.krn", the bare "krn" and the folder "kansio.krn" made below are all left out.
    for (const char *name : {"b.krn", "B.KRN", "a.Krn", ".piilo.krn", "muistio.txt", "krn"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QVERIFY(dir.mkdir(QStringLiteral("kansio.krn")));
    // The order is case-sensitive, so "B.KRN" comes before "a.Krn".
    QCOMPARE(KronelExportFile::fileNames(folder.path()),
             (QStringList{QStringLiteral("B.KRN"), QStringLiteral("a.Krn"), QStringLiteral("b.krn")}));
}

void tst_KronelExportFile::readEntryLines()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString name = QDir(folder.path()).filePath(QStringLiteral("a.krn"));
    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(header + "A\tB\t\t\t5\n");
    file.close();

    KronelExportFile reader;
    // readEntryLines() appends to the list instead of replacing it.
    QStringList lines{QStringLiteral("earlier")};
    QVERIFY(reader.readEntryLines(name, &lines));
    QCOMPARE(lines, (QStringList{QStringLiteral("earlier"), QStringLiteral("A\tB\t\t\t5")}));
    QVERIFY(reader.lastError().isEmpty());

    // A missing file gives false with a reason in lastError(), and the list keeps its two lines.
    QVERIFY(!reader.readEntryLines(name + QStringLiteral(".puuttuu"), &lines));
    QVERIFY(!reader.lastError().isEmpty());
    QCOMPARE(lines.size(), 2);

    // A file whose header never ends is refused with the reason, not read
    // as a file without entries.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // This file has only one empty line, so its header never ends.
    file.write("A\tB\t\t\t5\n\nC\tD\t\t\t5\n");
    file.close();
    QVERIFY(!reader.readEntryLines(name, &lines));
    QVERIFY2(reader.lastError().startsWith(QStringLiteral("otsaketta ei voitu lukea")), qPrintable(reader.lastError()));
    QCOMPARE(lines.size(), 2);
    // The next good file clears the error.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A file with only the header reads as a success that adds no lines.
    file.write(header);
    file.close();
    QVERIFY(reader.readEntryLines(name, &lines));
    QVERIFY(reader.lastError().isEmpty());
    QCOMPARE(lines.size(), 2);
}

QTEST_APPLESS_MAIN(tst_KronelExportFile)
#include "tst_kronelexportfile.moc"
