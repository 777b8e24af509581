/*
 * Tests the CSV reader and writer over a QTextStream, writing with writeField and writeLine and
 * reading a record at a time with readLine, which returns an empty list at the end of the stream.
 * Rows cover quoting on write, parsing on read, round trips through text and through an ISO-8859-1
 * file, handing the stream back and forth with QTextStream::readLine, raw header lines, the line
 * each record began on, streams ending inside quotes, and a mode where a lone CR is text.
 * Delimiters set with setDelimiters apply both ways; by default commas are written and both comma
 * and semicolon are read.
 */
#include "core/csv.h"

#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

using Records = QList<QStringList>;

class tst_CSV : public QObject
{
    Q_OBJECT
private slots:
    void write_data();
    void write();
    void read_data();
    void read();
    void roundTrip_data();
    void roundTrip();
    void roundTripThroughFile();
    void readContinuesAfterRecord();
    void rawLineThenRecords_data();
    void rawLineThenRecords();
    void lineNumbers_data();
    void lineNumbers();
    void unclosedQuote_data();
    void unclosedQuote();
    void loneCarriageReturnAsText_data();
    void loneCarriageReturnAsText();
};

namespace {

// A null delimiters string keeps the defaults; each record ends with writeLine, and the stream is
// flushed before the text is returned.
QString writeRecords(const Records &records, const QString &delimiters)
{
    QString text;
    QTextStream stream(&text);
    CSV csv(&stream);
    if (!delimiters.isNull())
        csv.setDelimiters(delimiters);
    for (const QStringList &record : records) {
        for (const QString &field : record)
            csv.writeField(field);
        csv.writeLine();
    }
    stream.flush();
    return text;
}

Records readRecords(QString text, const QString &delimiters)
{
    QTextStream stream(&text);
    CSV csv(&stream);
    if (!delimiters.isNull())
        csv.setDelimiters(delimiters);
    Records records;
    // Reading stops at the first empty record; as empty lines are skipped, that is the end of the
    // stream.
    for (QStringList record = csv.readLine(); !record.isEmpty(); record = csv.readLine())
        records.append(record);
    return records;
}

} // namespace

void tst_CSV::write_data()
{
    QTest::addColumn<Records>("records");
    QTest::addColumn<QString>("delimiters");
    QTest::addColumn<QString>("expected");

    const QString defaults;
    // With the default delimiters a field holding a space, comma, semicolon, quote, CR or LF is
    // quoted, and every record ends with CR LF.
    QTest::newRow("space and delimiter quoted")
        << Records{{"a", "b c", "x;y"}} << defaults << "a,\"b c\",\"x;y\"\r\n";
    QTest::newRow("lone quote") << Records{{"\""}} << defaults << "\"\"\"\"\r\n";
    QTest::newRow("decimal comma") << Records{{"12,50"}} << defaults << "\"12,50\"\r\n";
    QTest::newRow("line feed") << Records{{"first\nsecond"}} << defaults << "\"first\nsecond\"\r\n";
    QTest::newRow("carriage return") << Records{{"a\rb"}} << defaults << "\"a\rb\"\r\n";
    QTest::newRow("empty field") << Records{{"a", "", "b"}} << defaults << "a,,b\r\n";
    QTest::newRow("quotes doubled") << Records{{"say \"hi\""}} << defaults << "\"say \"\"hi\"\"\"\r\n";
    // With only ; as delimiter the decimal comma needs no quotes.
    QTest::newRow("semicolon delimiter")
        << Records{{"12,50", "a;b", "c"}} << ";" << "12,50;\"a;b\";c\r\n";
    QTest::newRow("tab delimiter") << Records{{"a b", "c"}} << "\t" << "\"a b\"\tc\r\n";
    QTest::newRow("new line starts without delimiter")
        << Records{{"a", "b"}, {"c"}} << defaults << "a,b\r\nc\r\n";
}

void tst_CSV::write()
{
    QFETCH(Records, records);
    QFETCH(QString, delimiters);
    QFETCH(QString, expected);
    QCOMPARE(writeRecords(records, delimiters), expected);
}

void tst_CSV::read_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("delimiters");
    QTest::addColumn<Records>("expected");

    const QString defaults;
    // By default both comma and semicolon separate fields on read.
    QTest::newRow("mixed delimiters")
        << "a,\"b c\";\"x,y\"" << defaults << Records{{"a", "b c", "x,y"}};
    QTest::newRow("four quotes") << "\"\"\"\"" << defaults << Records{{"\""}};
    QTest::newRow("empty middle field") << "a,,b" << defaults << Records{{"a", "", "b"}};
    // A last empty field, plain or quoted, is dropped, while an empty middle field stays.
    QTest::newRow("trailing delimiter drops last") << "a,b," << defaults << Records{{"a", "b"}};
    QTest::newRow("trailing empty quoted drops last") << "a,\"\"" << defaults << Records{{"a"}};
    QTest::newRow("empty lines skipped") << "\n\nx" << defaults << Records{{"x"}};
    QTest::newRow("empty CR LF lines skipped") << "\r\n\r\nx\r\n\r\ny\r\n" << defaults << Records{{"x"}, {"y"}};
    QTest::newRow("end of stream") << "" << defaults << Records{};
    // A line whose only field is an empty quoted one counts as empty and is passed over.
    QTest::newRow("only an empty quoted field is passed over")
        << "\"\"\r\nx\r\n" << defaults << Records{{"x"}};
    // Quotes can open and close mid-field: the comma between them is text and the quotes vanish,
    // so ab"c,d"e reads as abc,de.
    QTest::newRow("quote inside field") << "ab\"c,d\"e,f" << defaults << Records{{"abc,de", "f"}};
    QTest::newRow("line break in quotes")
        << "\"first\nsecond\",b\r\nnext\r\n" << defaults << Records{{"first\nsecond", "b"}, {"next"}};
    QTest::newRow("CR LF in quotes") << "\"a\r\nb\"\r\n" << defaults << Records{{"a\r\nb"}};
    // As spreadsheet programs write lines: CR alone ends a line.
    QTest::newRow("lone CR ends the line") << "a\rb,c\n" << defaults << Records{{"a"}, {"b", "c"}};
    QTest::newRow("CR line ends") << "a,b\rc;d\r" << defaults << Records{{"a", "b"}, {"c", "d"}};
    QTest::newRow("empty CR lines skipped") << "\r\rx\r\r\ry" << defaults << Records{{"x"}, {"y"}};
    QTest::newRow("lone CR in quotes") << "\"a\rb\",c\rd\r" << defaults << Records{{"a\rb", "c"}, {"d"}};
    // CR then CR LF is a lone CR ending the line followed by an empty CR LF line, which is
    // skipped.
    QTest::newRow("CR before CR LF") << "a\r\r\nb" << defaults << Records{{"a"}, {"b"}};
    QTest::newRow("CR at end of stream") << "a,b\r" << defaults << Records{{"a", "b"}};
    QTest::newRow("LF line ends") << "a,b\nc\n" << defaults << Records{{"a", "b"}, {"c"}};
    // With only tab set, the comma is plain text.
    QTest::newRow("tab only") << "a,b\tc" << "\t" << Records{{"a,b", "c"}};
    // An unclosed quote runs to the end of the stream, and its text, line break included, becomes
    // the last field.
    QTest::newRow("unterminated quote") << "a,\"b\nc" << defaults << Records{{"a", "b\nc"}};
}

void tst_CSV::read()
{
    QFETCH(QString, text);
    QFETCH(QString, delimiters);
    QFETCH(Records, expected);
    QCOMPARE(readRecords(text, delimiters), expected);
}

void tst_CSV::roundTrip_data()
{
    QTest::addColumn<Records>("records");
    QTest::addColumn<QString>("delimiters");

    // The rows mix what quoting must handle: delimiters, quotes, leading and trailing blanks, LF,
    // CR LF and lone CR, empty fields that are not last, non-ASCII text and a tab field.
    const Records awkward{
        {"Oy Yritys Ab", "Kauppakatu 1, 2. krs", "\"Paras\" tuote", "12,50"},
        {"first\nsecond", "a\r\nb", "tail\r", "\r\n", "\n"},
        {"a;b", "\"", "\"\"", " ", " lead", "trail "},
        {"", "middle empty", "", "x"},
        {"ääkköset €", "\t", "end"},
    };
    QTest::newRow("default delimiters") << awkward << QString();
    QTest::newRow("semicolon") << awkward << ";";
    QTest::newRow("tab") << awkward << "\t";
}

void tst_CSV::roundTrip()
{
    QFETCH(Records, records);
    QFETCH(QString, delimiters);
    QCOMPARE(readRecords(writeRecords(records, delimiters), delimiters), records);
}

void tst_CSV::roundTripThroughFile()
{
    // The imports read files in ISO-8859-1 and UTF-8 through a device-backed
    // stream, whose buffering differs from a string's.
    const Records records{{"Tuote \"A\"", "rivi 1\r\nrivi 2", "12,50"}, {"Päivä", "x"}};
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath("list.csv"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    {
        QTextStream out(&file);
        out.setCodec("ISO-8859-1");
        CSV csv(&out);
        // 3000 copies of the two records, 40 + 9 = 49 bytes a pair in ISO-8859-1, make 147 000
        // bytes, so quoted line breaks fall at many offsets of the file stream's buffered reads.
        for (int i = 0; i < 3000; ++i) {
            for (const QStringList &record : records) {
                for (const QString &field : record)
                    csv.writeField(field);
                csv.writeLine();
            }
        }
    }
    file.close();

    QVERIFY(file.open(QIODevice::ReadOnly));
    QTextStream in(&file);
    in.setCodec("ISO-8859-1");
    CSV csv(&in);
    for (int i = 0; i < 3000; ++i) {
        QCOMPARE(csv.readLine(), records.at(0));
        QCOMPARE(csv.readLine(), records.at(1));
    }
    // At the end readLine keeps returning an empty list.
    QVERIFY(csv.readLine().isEmpty());
    QVERIFY(csv.readLine().isEmpty());
}

void tst_CSV::readContinuesAfterRecord()
{
    // A header skipped by the caller with QTextStream::readLine() leaves the
    // stream where the reader takes over.
    QString text = QStringLiteral("Nimi;Hinta\r\n\"Ruuvi\";\"1,50\"\r\nMutteri;2\r\n");
    QTextStream stream(&text);
    QCOMPARE(stream.readLine(), QStringLiteral("Nimi;Hinta"));
    CSV csv(&stream);
    csv.setDelimiters(";");
    QCOMPARE(csv.delimiters(), QStringLiteral(";"));
    QCOMPARE(csv.readLine(), (QStringList{"Ruuvi", "1,50"}));
    // After readLine takes a record, the stream stands just past that record's line end, so
    // QTextStream::readLine gets the next line whole.
    QCOMPARE(stream.readLine(), QStringLiteral("Mutteri;2"));
}

void tst_CSV::rawLineThenRecords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("raw");
    QTest::addColumn<Records>("records");
    QTest::addColumn<QList<int>>("lines");

    QTest::newRow("LF") << QStringLiteral("Nro;\"Nimi\"\nA;B\n") << QStringLiteral("Nro;\"Nimi\"")
                        << Records{{"A", "B"}} << QList<int>{2};
    QTest::newRow("CR LF") << QStringLiteral("Nro\r\nA\r\n\r\nB") << QStringLiteral("Nro") << Records{{"A"}, {"B"}}
                           << QList<int>{2, 4};
    QTest::newRow("lone CR") << QStringLiteral("Nro\rA\rB\r") << QStringLiteral("Nro") << Records{{"A"}, {"B"}}
                             << QList<int>{2, 3};
    // The line is taken as it stands: an open quote in it runs no further.
    QTest::newRow("open quote") << QStringLiteral("Nro;\"Ni\nA;B\n") << QStringLiteral("Nro;\"Ni")
                                << Records{{"A", "B"}} << QList<int>{2};
    // An empty first line reads as empty text, not null; null means the stream had no line.
    QTest::newRow("empty first line") << QStringLiteral("\nA") << QString(QLatin1String("")) << Records{{"A"}}
                                      << QList<int>{2};
    QTest::newRow("only the line, no end") << QStringLiteral("Nro") << QStringLiteral("Nro") << Records{}
                                           << QList<int>{};
    QTest::newRow("empty stream") << QString() << QString() << Records{} << QList<int>{};
}

// The header line of an import, read as it stands before the records.
void tst_CSV::rawLineThenRecords()
{
    QFETCH(QString, text);
    QFETCH(QString, raw);
    QFETCH(Records, records);
    QFETCH(QList<int>, lines);

    QTextStream stream(&text);
    CSV csv(&stream);
    csv.setDelimiters(";");
    const QString line = csv.readRawLine();
    QCOMPARE(line, raw);
    QCOMPARE(line.isNull(), raw.isNull());
    Records read;
    QList<int> readLines;
    for (QStringList record = csv.readLine(); !record.isEmpty(); record = csv.readLine()) {
        read << record;
        readLines << csv.lineNumber();
    }
    QCOMPARE(read, records);
    QCOMPARE(readLines, lines);
    // Once the records are exhausted, readRawLine returns null.
    QVERIFY(csv.readRawLine().isNull());
}

void tst_CSV::lineNumbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("lines");

    QTest::newRow("one per line") << QStringLiteral("a\nb\r\nc") << QList<int>{1, 2, 3};
    QTest::newRow("empty lines counted") << QStringLiteral("\n\r\na\n\n\nb\n") << QList<int>{3, 6};
    QTest::newRow("line holding only quotes") << QStringLiteral("\"\"\na") << QList<int>{2};
    QTest::newRow("line break in a quoted field") << QStringLiteral("\"a\r\nb\",c\nd\n") << QList<int>{1, 3};
    QTest::newRow("lone CR ends a line") << QStringLiteral("a\rb\nc\r") << QList<int>{1, 2, 3};
    QTest::newRow("empty CR lines counted") << QStringLiteral("\r\ra\r\r\nb") << QList<int>{3, 5};
    QTest::newRow("CR LF and lone CR in a quoted field")
        << QStringLiteral("\"a\rb\r\nc\",d\re\r") << QList<int>{1, 4};
}

// The line on which each record began, as the import messages name it.
void tst_CSV::lineNumbers()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, lines);
    QTextStream stream(&text);
    CSV csv(&stream);
    QList<int> read;
    for (QStringList record = csv.readLine(); !record.isEmpty(); record = csv.readLine())
        read << csv.lineNumber();
    QCOMPARE(read, lines);
}

void tst_CSV::unclosedQuote_data()
{
    QTest::addColumn<QString>("text");
    // The records read whole before the stream ended inside quotes.
    QTest::addColumn<Records>("complete");
    // The line on which the cut record began; 0 when every quote closed.
    QTest::addColumn<int>("line");

    QTest::newRow("quotes closed") << QStringLiteral("1,\"A\"\n2,\"B\nC\"\n")
                                   << Records{{"1", "A"}, {"2", "B\nC"}} << 0;
    QTest::newRow("stray quote swallows the rest")
        << QStringLiteral("1,A\n2,\"Oy B\n3,C\n4,D\n") << Records{{"1", "A"}} << 2;
    // The quote opened on line 2 closes on line 3; the one opened there
    // runs to the end, and the record began on line 2.
    QTest::newRow("quote closed by a later line")
        << QStringLiteral("1,A\n2,\"Oy B\n3,\"C\",x\n") << Records{{"1", "A"}} << 2;
    QTest::newRow("lone quote on the last line") << QStringLiteral("1,A\n\"") << Records{{"1", "A"}} << 2;
    QTest::newRow("doubled quote at the end") << QStringLiteral("1,\"A\"\"") << Records{} << 1;
}

// A stream that ends inside a quoted field is told apart from a record
// whose quoted field holds line breaks.
void tst_CSV::unclosedQuote()
{
    QFETCH(QString, text);
    QFETCH(Records, complete);
    QFETCH(int, line);

    QTextStream stream(&text);
    CSV csv(&stream);
    Records read;
    int cutAt = 0;
    for (;;) {
        const QStringList record = csv.readLine();
        // unclosedQuote is checked before the record, so a cut record is never kept, and
        // lineNumber then names the line it began on.
        if (csv.unclosedQuote()) {
            cutAt = csv.lineNumber();
            break;
        }
        if (record.isEmpty())
            break;
        read << record;
    }
    QCOMPARE(read, complete);
    QCOMPARE(cutAt, line);
    // Reading on finds nothing more.
    QCOMPARE(csv.readLine(), QStringList());
}

void tst_CSV::loneCarriageReturnAsText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Records>("expected");

    QTest::newRow("in a field") << "a\rb,c\n" << Records{{"a\rb", "c"}};
    QTest::newRow("fields after it stay") << "a,b\rc,d\r\ne" << Records{{"a", "b\rc", "d"}, {"e"}};
    QTest::newRow("CR LF still ends the line") << "a,b\r\n\r\nc\r\n" << Records{{"a", "b"}, {"c"}};
    // With lone CR as text, the CR before CR LF stays in the field.
    QTest::newRow("before CR LF") << "a\r\r\nb" << Records{{"a\r"}, {"b"}};
    QTest::newRow("in quotes") << "\"a\rb\",c" << Records{{"a\rb", "c"}};
}

// For lines already split at LF and CR LF (the bank payment files), a lone
// CR is text.
void tst_CSV::loneCarriageReturnAsText()
{
    QFETCH(QString, text);
    QFETCH(Records, expected);
    QTextStream stream(&text);
    CSV csv(&stream);
    csv.setLoneCarriageReturnEndsLine(false);
    Records records;
    for (QStringList record = csv.readLine(); !record.isEmpty(); record = csv.readLine())
        records.append(record);
    QCOMPARE(records, expected);
}

QTEST_GUILESS_MAIN(tst_CSV)
#include "tst_csv.moc"
