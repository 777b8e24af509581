/*
 * Tests the key-path language that print models answer, using a small in-memory model.
 * PrintModelKeyPath::split turns a slash-separated key into its elements. value() then takes
 * elements off the front of that list one at a time, and each level hands the rest of the list
 * down to the next. InvoiceTreeModel holds two invoice numbers and the item quantities of each
 * invoice, and every key it does not know gives an invalid QVariant. Other cases check that a
 * model with no images returns null images and runs cleanly, and how CSV format codes map to
 * delimiters.
 */
#include "print/printmodel.h"
#include "print/printmodelkeypath.h"
#include "core/decimal.h"

#include <QtTest>

namespace {

// Two invoices with items, read by the key language as every model reads it.
class InvoiceTreeModel : public PrintModel
{
public:
    using PrintModel::image;
    using PrintModel::value;

    QString title() const override { return QStringLiteral("Laskut"); }
    bool exportToCSV(const QString &, const QString &) override { return false; }

    // The path is consumed from the front. The first element must be exactly "invoices", and case
    // matters. takeListElement then reads the next element either as a length request or as an
    // index below numbers.size(). For "invoices/1/number" the index is 1, and invoiceValue gets
    // the remaining ["number"].
    QVariant value(QStringList &path) override
    {
        if (path.isEmpty())
            return QVariant();
        const QString key = path.takeFirst();
        if (key == QLatin1String("invoices")) {
            int index = 0;
            // A length request returns the count straight away, so anything after "length" is
            // ignored: "invoices/length/x" still gives 2. Negative, fractional, text and
            // out-of-range indexes end in Invalid, which falls through to an invalid QVariant.
            switch (PrintModelKeyPath::takeListElement(path, numbers.size(), &index)) {
            case PrintModelKeyPath::ListElementLength:
                return numbers.size();
            case PrintModelKeyPath::ListElementEntry:
                return invoiceValue(index, path);
            case PrintModelKeyPath::ListElementInvalid:
                break;
            }
        }
        return QVariant();
    }

    // Follows the same scheme one level down, for an invoice whose index has already been checked.
    // A leaf key returns without looking at the rest of the path, so "invoices/0/number/more"
    // gives 1001.
    QVariant invoiceValue(int invoice, QStringList &path)
    {
        if (path.isEmpty())
            return QVariant();
        const QString key = path.takeFirst();
        if (key == QLatin1String("number"))
            return numbers.at(invoice);
        if (key == QLatin1String("items")) {
            int index = 0;
            switch (PrintModelKeyPath::takeListElement(path, quantities.at(invoice).size(), &index)) {
            case PrintModelKeyPath::ListElementLength:
                return quantities.at(invoice).size();
            case PrintModelKeyPath::ListElementEntry:
                // Quantities are stored as integers and returned as a Decimal of scale 4, so 15000
                // goes out as Decimal(15000, 4). The value test compares both the integer and the
                // scale.
                if (path.takeFirst() == QLatin1String("quantity"))
                    return Decimal(quantities.at(invoice).at(index), 4).toVariant();
                break;
            case PrintModelKeyPath::ListElementInvalid:
                break;
            }
        }
        return QVariant();
    }

    // The second invoice has no items, which covers a nested list of length 0.
    QList<int> numbers { 1001, 1002 };
    QList<QList<long long>> quantities { { 10000, 15000 }, {} };
};

} // namespace

class tst_PrintModel : public QObject
{
    Q_OBJECT
private slots:
    void split_data();
    void split();
    void value_data();
    void value();
    void noImages();
    void csvFormatToDelimiter_data();
    void csvFormatToDelimiter();
};

void tst_PrintModel::split_data()
{
    QTest::addColumn<QString>("keyPath");
    QTest::addColumn<QStringList>("elements");

    // Splitting keeps empty elements: an empty key gives one empty element, and a lone slash gives
    // two.
    QTest::newRow("empty") << QString() << QStringList { QString() };
    QTest::newRow("slash") << "/" << QStringList { QString(), QString() };
    QTest::newRow("path") << "invoices/0/items/2/quantity"
                          << QStringList { "invoices", "0", "items", "2", "quantity" };
    QTest::newRow("empty inside") << "a//b" << QStringList { "a", QString(), "b" };
    QTest::newRow("trailing slash") << "a/" << QStringList { "a", QString() };
}

void tst_PrintModel::split()
{
    QFETCH(QString, keyPath);
    QFETCH(QStringList, elements);
    QCOMPARE(PrintModelKeyPath::split(keyPath), elements);
}

void tst_PrintModel::value_data()
{
    QTest::addColumn<QString>("keyPath");
    QTest::addColumn<QVariant>("expected");

    // Every row that expects an invalid QVariant is a key that stops at a list or record level,
    // has a bad index, differs in case or names an unknown key.
    QTest::newRow("empty") << QString() << QVariant();
    QTest::newRow("slash") << "/" << QVariant();
    QTest::newRow("length") << "invoices/length" << QVariant(2);
    QTest::newRow("past length") << "invoices/length/x" << QVariant(2);
    QTest::newRow("entry") << "invoices/1/number" << QVariant(1002);
    QTest::newRow("leaf ignores the rest") << "invoices/0/number/more" << QVariant(1001);
    QTest::newRow("nested length") << "invoices/0/items/length" << QVariant(2);
    QTest::newRow("empty nested list") << "invoices/1/items/length" << QVariant(0);
    QTest::newRow("nested entry") << "invoices/0/items/1/quantity" << Decimal(15000, 4).toVariant();
    QTest::newRow("negative index") << "invoices/-1/number" << QVariant();
    QTest::newRow("index past the end") << "invoices/2/number" << QVariant();
    QTest::newRow("fraction index") << "invoices/1.0/number" << QVariant();
    QTest::newRow("text index") << "invoices/x/number" << QVariant();
    QTest::newRow("index ends the path") << "invoices/0" << QVariant();
    QTest::newRow("list level ends the path") << "invoices" << QVariant();
    QTest::newRow("record level ends the path") << "invoices/0/items/0" << QVariant();
    QTest::newRow("case differs") << "Invoices/length" << QVariant();
    QTest::newRow("unknown key") << "invoices/0/total" << QVariant();
}

void tst_PrintModel::value()
{
    QFETCH(QString, keyPath);
    QFETCH(QVariant, expected);

    InvoiceTreeModel model;
    const QVariant actual = model.value(keyPath);
    // The types must match before the values are compared, so an int row cannot be satisfied by
    // another numeric type. Decimal values are then compared by raw integer and by scale.
    QCOMPARE(actual.userType(), expected.userType());
    if (expected.userType() == qMetaTypeId<Decimal>()) {
        QCOMPARE(actual.value<Decimal>().toLongLong(), expected.value<Decimal>().toLongLong());
        QCOMPARE(actual.value<Decimal>().scale(), expected.value<Decimal>().scale());
    } else {
        QCOMPARE(actual, expected);
    }
}

void tst_PrintModel::noImages()
{
    InvoiceTreeModel model;
    // A model that supplies no images returns a null image for any key, and a plain run() must
    // succeed with lastError left empty.
    QVERIFY(model.image(QStringLiteral("seller/logo")).isNull());
    QVERIFY(model.run());
    QVERIFY(model.lastError().isEmpty());
}

void tst_PrintModel::csvFormatToDelimiter_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("delimiter");

    // Code 0 gives a comma; every other code tried, negative ones included, gives a semicolon.
    QTest::newRow("0") << 0 << ",";
    QTest::newRow("1") << 1 << ";";
    QTest::newRow("2") << 2 << ";";
    QTest::newRow("-1") << -1 << ";";
}

void tst_PrintModel::csvFormatToDelimiter()
{
    QFETCH(int, code);
    QFETCH(QString, delimiter);
    QCOMPARE(PrintModel::csvFormatToDelimiter(code), delimiter);
}

QTEST_GUILESS_MAIN(tst_PrintModel)
#include "tst_printmodel.moc"
