/*
 * Tests CustomerListPrintModel against customers the test itself owns through unique_ptr, handing
 * the model raw pointers by addCustomer or by copying them from a Registry. Rows are read back
 * only through key paths such as "customers/length" and "customers/i/name", the same way a report
 * would read them. The tests check stable sorting by each column, which key paths answer and which
 * stay invalid, copying live customers from the registry, and the semicolon CSV export with its
 * failure path.
 */
#include "reporttesting.h"

#include "print/customerlistcolumn.h"
#include "print/customerlistprintmodel.h"

#include "core/customer.h"
#include "core/settings.h"
#include "db/registry.h"

#include <QTemporaryDir>
#include <QLoggingCategory>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

// Only number and name are set; every other field keeps the Customer default, which is empty in
// the rows that tests compare.
std::unique_ptr<Customer> makeCustomer(int number, const QString &name)
{
    std::unique_ptr<Customer> customer(new Customer);
    customer->number = number;
    customer->name = name;
    return customer;
}

// Makes one "customers/length" lookup and then one name lookup per index, so three rows give the
// names of indexes 0, 1 and 2 in model order.
QStringList names(CustomerListPrintModel *model)
{
    QStringList result;
    const int count = model->value(QStringLiteral("customers/length")).toInt();
    for (int i = 0; i < count; ++i)
        result.append(model->value(QStringLiteral("customers/%1/name").arg(i)).toString());
    return result;
}

} // namespace

class tst_CustomerListPrintModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sortByColumn_data();
    void sortByColumn();
    void keyPaths();
    void copyFromRegistry();
    void csvExport();
};

void tst_CustomerListPrintModel::sortByColumn_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("expected");
    // Rows in the model: first (10, "b"), second (2, "B"), third (2, "a").
    QTest::newRow("number, equal numbers keep their order") << 0 << QStringList({"B", "a", "b"});
    // Compared by code unit, "B" (0x42) sorts before "a" and "b", so case is not folded.
    QTest::newRow("name by code unit") << 1 << QStringList({"B", "a", "b"});
    // "Katu 10" < "Katu 2" < "katu 1": digits compare as characters, not numbers, and uppercase
    // "K" sorts before lowercase "k".
    QTest::newRow("street name") << 2 << QStringList({"a", "b", "B"});
    // Post codes compare as text, so "10" sorts before "9", and the two "10" rows keep their
    // insertion order, second before third.
    QTest::newRow("post code as text") << 3 << QStringList({"B", "a", "b"});
    // All three towns are "Espoo", so a stable sort must return the insertion order b, B, a
    // unchanged.
    QTest::newRow("town name, ties keep order") << 4 << QStringList({"b", "B", "a"});
    // Norja, Ruotsi, Suomi map to rows a, B, b.
    QTest::newRow("country") << 5 << QStringList({"a", "B", "b"});
    // "Aino" < "Bertta" < "aino", because every uppercase letter sorts before every lowercase one.
    QTest::newRow("contact") << 6 << QStringList({"B", "b", "a"});
    // Index 7 is past the last column used here; the rows must come back in insertion order.
    QTest::newRow("unknown column keeps order") << 7 << QStringList({"b", "B", "a"});
}

void tst_CustomerListPrintModel::sortByColumn()
{
    QFETCH(int, column);
    QFETCH(QStringList, expected);

    std::unique_ptr<Customer> first = makeCustomer(10, QStringLiteral("b"));
    std::unique_ptr<Customer> second = makeCustomer(2, QStringLiteral("B"));
    std::unique_ptr<Customer> third = makeCustomer(2, QStringLiteral("a"));
    first->streetName = QStringLiteral("Katu 2");
    second->streetName = QStringLiteral("katu 1");
    third->streetName = QStringLiteral("Katu 10");
    first->postCode = QStringLiteral("9");
    second->postCode = QStringLiteral("10");
    third->postCode = QStringLiteral("10");
    first->townName = QStringLiteral("Espoo");
    second->townName = QStringLiteral("Espoo");
    third->townName = QStringLiteral("Espoo");
    first->country = QStringLiteral("Suomi");
    second->country = QStringLiteral("Ruotsi");
    third->country = QStringLiteral("Norja");
    first->contact = QStringLiteral("Bertta");
    second->contact = QStringLiteral("Aino");
    third->contact = QStringLiteral("aino");

    Registry registry;
    CustomerListPrintModel model(&registry);
    model.addCustomer(first.get());
    model.addCustomer(second.get());
    model.addCustomer(third.get());
    model.sort(column);
    QCOMPARE(names(&model), expected);
    // Checks that the whole row moved, not only its name: a first row "b" must have number 10,
    // while "B" and "a" both have 2.
    QCOMPARE(model.value(QStringLiteral("customers/0/number")).toInt(),
             expected.first() == QLatin1String("b") ? 10 : 2);
}

void tst_CustomerListPrintModel::keyPaths()
{
    Registry registry;
    registry.settings()->sellerName = QStringLiteral("Myyjä Oy");
    std::unique_ptr<Customer> customer = makeCustomer(5, QStringLiteral("Asiakas Oy"));
    customer->streetName = QStringLiteral("Katu 1");
    customer->postCode = QStringLiteral("00100");
    customer->townName = QStringLiteral("Helsinki");
    customer->country = QStringLiteral("Suomi");
    customer->contact = QStringLiteral("Aino");
    customer->vatNumber = QStringLiteral("FI12345671");
    customer->emailAddress = QStringLiteral("aino@example.com");
    customer->phoneNumber = QStringLiteral("040 123");
    customer->referenceNumber = QStringLiteral("1232");

    CustomerListPrintModel model(&registry);
    QCOMPARE(model.title(), QStringLiteral("Asiakasluettelo"));
    // run() must succeed on an empty list and report length 0 before any customer is added.
    QVERIFY(model.run());
    QCOMPARE(model.value(QStringLiteral("customers/length")).toInt(), 0);
    // The same pointer is added three times; duplicates are kept as separate rows at indexes 0 to
    // 2.
    for (int i = 0; i < 3; ++i)
        model.addCustomer(customer.get());

    // A top-level "name" is answered from the registry's settings, not from a customer. Extra
    // segments after a field ("name/more") still give the field. referenceNumber and paymentTerms,
    // although set, are not answered. An out-of-range, negative or non-numeric index gives
    // nothing, and so does a path that stops before a field or names an unknown list.
    const struct
    {
        const char *path;
        QVariant expected;
    } cases[] = {
        {"name", QStringLiteral("Myyjä Oy")},
        {"customers/length", 3},
        {"customers/2/number", 5},
        {"customers/0/name", QStringLiteral("Asiakas Oy")},
        {"customers/0/streetName", QStringLiteral("Katu 1")},
        {"customers/0/postCode", QStringLiteral("00100")},
        {"customers/0/townName", QStringLiteral("Helsinki")},
        {"customers/0/country", QStringLiteral("Suomi")},
        {"customers/0/contact", QStringLiteral("Aino")},
        {"customers/0/vatNumber", QStringLiteral("FI12345671")},
        {"customers/0/emailAddress", QStringLiteral("aino@example.com")},
        {"customers/0/phoneNumber", QStringLiteral("040 123")},
        {"customers/0/name/more", QStringLiteral("Asiakas Oy")},
        {"customers/0/referenceNumber", QVariant()},
        {"customers/0/paymentTerms", QVariant()},
        {"customers/3/name", QVariant()},
        {"customers/-1/name", QVariant()},
        {"customers/x/name", QVariant()},
        {"customers/0", QVariant()},
        {"customers", QVariant()},
        {"products/length", QVariant()},
    };
    for (const auto &entry : cases) {
        const QVariant actual = model.value(QString::fromUtf8(entry.path));
        // An invalid expected value means "no answer at all", so it is checked with isValid() and
        // not by comparing with ==.
        if (entry.expected.isValid())
            QVERIFY2(actual == entry.expected, entry.path);
        else
            QVERIFY2(!actual.isValid(), entry.path);
    }

    // clear() empties the rows. The test still owns the customer, which must stay readable
    // afterwards.
    model.clear();
    QCOMPARE(model.customerCount(), 0);
    QCOMPARE(customer->name, QStringLiteral("Asiakas Oy"));
}

// The registry's customers in its order, those marked deleted left out;
// sorting the report leaves the registry's order alone.
void tst_CustomerListPrintModel::copyFromRegistry()
{
    Registry registry;
    QList<Customer *> customers;
    QList<Customer *> deletedCustomers;
    const char *const givenNames[] = {"c", "a", "b"};
    for (int i = 0; i < 3; ++i) {
        // release() hands the raw pointers to the lists given to the registry, so these
        // unique_ptrs no longer delete them.
        Customer *customer = makeCustomer(i + 1, QString::fromLatin1(givenNames[i])).release();
        customer->id = i + 1;
        customers.append(customer);
    }
    // Customer "b" stays in the live list but is marked deleted, so the report must skip it. The
    // customer in deletedCustomers must not show up either.
    customers.at(2)->deleted = true;
    Customer *removed = makeCustomer(9, QStringLiteral("poistettu")).release();
    removed->id = 9;
    removed->deleted = true;
    deletedCustomers.append(removed);
    registry.copyCustomersFrom(&customers, &deletedCustomers);

    CustomerListPrintModel model(&registry);
    model.copyCustomersFromRegistry();
    QCOMPARE(names(&model), QStringList({"c", "a"}));
    model.sort(CustomerListColumnName);
    QCOMPARE(names(&model), QStringList({"a", "c"}));
    // Sorting the report to a, c must leave the registry's own first customer as "c".
    QCOMPARE(registry.customer(0)->name, QStringLiteral("c"));
}

void tst_CustomerListPrintModel::csvExport()
{
    Registry registry;
    CustomerListPrintModel model(&registry);
    QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("asiakkaat.csv"));
    const QString header = QStringLiteral(
        "Nro;Nimi;Lähiosoite;Postinumero;Postitoimipaikka;Maa;Yhteyshenkilö;Sähköpostiosoite;Puhelinnumero;"
        "VAT-numero;Viitenumero;Maksuehdot;\"Verkkolaskuvälittäjän tunnus\";Verkkolaskuosoite;\"Oma 1\";\"Oma 2\"");

    // With no rows, the file holds only the header. The header shows the quoting rule: fields that
    // hold a space are quoted, and the others are not.
    QVERIFY2(model.exportToCSV(fileName, QStringLiteral(";")), qPrintable(model.lastError()));
    QCOMPARE(csvLines(fileName), QStringList({header}));

    std::unique_ptr<Customer> full = makeCustomer(12, QStringLiteral("Asiakas; Oy"));
    full->streetName = QStringLiteral("Katu");
    full->postCode = QStringLiteral("00100");
    full->townName = QStringLiteral("Helsinki");
    full->country = QStringLiteral("Suomi");
    full->contact = QStringLiteral("Aino");
    full->emailAddress = QStringLiteral("aino@example.com");
    full->phoneNumber = QStringLiteral("040123");
    full->vatNumber = QStringLiteral("FI12345671");
    full->referenceNumber = QStringLiteral("1232");
    full->paymentTerms = QStringLiteral("14pv");
    // The four properties map to CSV columns: e1 fills the intermediator column, e2 the e-invoice
    // address, and c2 fills "Oma 2". e3 appears in no column, and "Oma 1" stays empty.
    full->setProperty(QStringLiteral("e1"), QStringLiteral("NDEAFIHH"));
    full->setProperty(QStringLiteral("e2"), QStringLiteral("003712345671"));
    full->setProperty(QStringLiteral("e3"), QStringLiteral("EDI"));
    full->setProperty(QStringLiteral("c2"), QStringLiteral("oma"));
    std::unique_ptr<Customer> bare = makeCustomer(3, QStringLiteral("Toinen"));
    model.addCustomer(full.get());
    model.addCustomer(bare.get());

    QVERIFY2(model.exportToCSV(fileName, QStringLiteral(";")), qPrintable(model.lastError()));
    // The name holds both the separator and a space, so it comes back quoted. The bare customer
    // gives 16 fields: number, name and 14 empty ones.
    QCOMPARE(csvLines(fileName),
             QStringList({header,
                          QStringLiteral("12;\"Asiakas; Oy\";Katu;00100;Helsinki;Suomi;Aino;aino@example.com;040123;"
                                         "FI12345671;1232;14pv;NDEAFIHH;003712345671;;oma"),
                          QStringLiteral("3;Toinen;;;;;;;;;;;;;;")}));

    // The subfolder does not exist, so opening the file fails; the export must return false and
    // leave a message in lastError().
    QVERIFY(!model.exportToCSV(folder.filePath(QStringLiteral("puuttuva/asiakkaat.csv")), QStringLiteral(";")));
    QVERIFY(!model.lastError().isEmpty());
}

void tst_CustomerListPrintModel::initTestCase()
{
    // Runs once before all test functions.
    Decimal::registerMetaType();
    // Debug output of every norvela category is switched off so that test logs show only results.
    QLoggingCategory::setFilterRules(QStringLiteral("norvela.*.debug=false"));
}

QTEST_GUILESS_MAIN(tst_CustomerListPrintModel)
#include "tst_customerlistprintmodel.moc"
