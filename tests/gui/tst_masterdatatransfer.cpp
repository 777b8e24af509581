#include "core/customer.h"
#include "core/product.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/main/mainmodel.h"
#include "gui/settings/editablecustomertablemodel.h"
#include "gui/settings/editableproducttablemodel.h"
#include "gui/settings/masterdatatransfer.h"
#include "tests/gui/support/modalanswerer.h"
#include "tests/gui/support/testcompany.h"

#include <QBuffer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <memory>

// The settings dialog's import and export buttons, run on the working-copy
// models with a plain widget standing in for the dialog.
class TestMasterDataTransfer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void customerCSV_data();
    void customerCSV();
    void productCSV_data();
    void productCSV();
    void customerXML_data();
    void customerXML();
    void productXML_data();
    void productXML();
    void importAsksForFile_data();
    void importAsksForFile();
    void cancelledImportChangesNothing();
    void unreadableFileSays();
    void exportsInOrderShown();
    void cancelledExportChangesNothing();
    void failedExportSays();
    void importedRecordsSave_data();
    void importedRecordsSave();

private:
    void addStoredCustomer();
    void addStoredProduct();
    QStringList customerRows() const;
    QStringList productRows() const;
    QString writeFile(const QString &name, const QByteArray &content) const;
    QString message() const;

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<Registry> m_registry;
    std::unique_ptr<QWidget> m_parent;
    std::unique_ptr<EditableCustomerTableModel> m_customers;
    std::unique_ptr<EditableProductTableModel> m_products;
    std::unique_ptr<ModalAnswerer> m_answerer;
};

namespace {

const char *const title = "Asetukset";

// The number and the fields that have text, each with a tag, then the
// properties: compact enough for a table of cases.
QString describe(const Customer *customer)
{
    QStringList parts{QString::number(customer->number)};
    const QList<QPair<const char *, QString>> fields{
        {"name", customer->name},         {"street", customer->streetName},  {"post", customer->postCode},
        {"town", customer->townName},     {"country", customer->country},    {"contact", customer->contact},
        {"email", customer->emailAddress}, {"phone", customer->phoneNumber}, {"vat", customer->vatNumber},
        {"ref", customer->referenceNumber}, {"terms", customer->paymentTerms}};
    for (const auto &field : fields) {
        if (!field.second.isEmpty())
            parts << QStringLiteral("%1=%2").arg(QLatin1String(field.first), field.second);
    }
    for (auto it = customer->properties.cbegin(); it != customer->properties.cend(); ++it)
        parts << QStringLiteral("%1=%2").arg(it.key(), it.value().toString());
    return parts.join(QLatin1Char(' '));
}

// Number, name, unit, price with "x" (VAT excluded) or "i", VAT rate, category.
QString describe(const Product *product)
{
    return QStringLiteral("%1|%2|%3|%4%5|%6|%7")
        .arg(product->number, product->name, product->unitCode)
        .arg(product->amount)
        .arg(QLatin1String(product->vatExcluded ? "x" : "i"))
        .arg(product->vatRate)
        .arg(product->category);
}

const QString storedCustomer = QStringLiteral("7 name=Vanha post=00100 c2=Y e1=X l=sv");
const QString storedProduct = QStringLiteral("P1|Vanha|kpl|100000x|2400|Palvelut");

QByteArray readFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

const QString commaFilter = QStringLiteral("CSV-tiedostot, erottimena pilkku (*.csv)");
const QString semicolonFilter = QStringLiteral("CSV-tiedostot, erottimena puolipiste (*.csv)");
const QString xmlFilter = QStringLiteral("XML-tiedostot (*.xml)");

} // namespace

void TestMasterDataTransfer::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
}

void TestMasterDataTransfer::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    m_registry = std::make_unique<Registry>();
    m_registry->loadSettings(m_folder->filePath(QStringLiteral("norvela.conf")));
    m_parent = std::make_unique<QWidget>();
    m_parent->setWindowTitle(QLatin1String(title));
    m_customers = std::make_unique<EditableCustomerTableModel>(m_registry.get());
    m_products = std::make_unique<EditableProductTableModel>(m_registry.get());
    m_answerer = std::make_unique<ModalAnswerer>(QMessageBox::Ok);
}

void TestMasterDataTransfer::cleanup()
{
    m_answerer.reset();
    m_customers.reset();
    m_products.reset();
    m_parent.reset();
    m_registry.reset();
    m_folder.reset();
}

// A customer as if fetched from the database: id 70, with a language and
// two of the properties that the CSV columns hold.
void TestMasterDataTransfer::addStoredCustomer()
{
    m_customers->insertRow(0);
    Customer *customer = m_customers->customer(0);
    customer->id = 70;
    customer->number = 7;
    customer->name = QStringLiteral("Vanha");
    customer->postCode = QStringLiteral("00100");
    customer->setProperty(QStringLiteral("l"), QStringLiteral("sv"));
    customer->setProperty(QStringLiteral("e1"), QStringLiteral("X"));
    customer->setProperty(QStringLiteral("c2"), QStringLiteral("Y"));
}

void TestMasterDataTransfer::addStoredProduct()
{
    m_products->insertRow(0);
    Product *product = m_products->product(0);
    product->id = 5;
    product->number = QStringLiteral("P1");
    product->name = QStringLiteral("Vanha");
    product->unitCode = QStringLiteral("kpl");
    product->vatRate = 2400;
    product->setAmountVatExcluded(100000);
    product->category = QStringLiteral("Palvelut");
}

QStringList TestMasterDataTransfer::customerRows() const
{
    QStringList rows;
    for (int row = 0; row < m_customers->rowCount(); ++row)
        rows << describe(m_customers->customer(row));
    return rows;
}

QStringList TestMasterDataTransfer::productRows() const
{
    QStringList rows;
    for (int row = 0; row < m_products->rowCount(); ++row)
        rows << describe(m_products->product(row));
    return rows;
}

QString TestMasterDataTransfer::writeFile(const QString &name, const QByteArray &content) const
{
    const QString fileName = m_folder->filePath(name);
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return QString();
    return fileName;
}

// The one message box shown, checked for its title and icon; empty when none.
QString TestMasterDataTransfer::message() const
{
    const QList<ModalAnswerer::Message> &messages = m_answerer->messages();
    if (messages.isEmpty())
        return QString();
    if (messages.size() > 1 || messages.first().title != QLatin1String(title)
        || messages.first().icon != QMessageBox::Information)
        return QStringLiteral("unexpected messages: ") + m_answerer->texts().join(QLatin1String(" / "));
    return messages.first().text;
}

void TestMasterDataTransfer::customerCSV_data()
{
    QTest::addColumn<int>("csvFormat");
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("message");

    const QStringList unchanged{storedCustomer};
    QTest::newRow("dot is empty") << 0 << QByteArray("8,.,Katu 1,.,Kaupunki\n")
                                  << QStringList{storedCustomer, QStringLiteral("8 street=Katu 1 town=Kaupunki")}
                                  << QString();
    QTest::newRow("padded line empties the rest")
        << 0 << QByteArray("7,Uusi\n") << QStringList{QStringLiteral("7 name=Uusi l=sv")} << QString();
    QTest::newRow("every column")
        << 0 << QByteArray("7,N,S,P,T,C,Co,E,Ph,V,R,Te,i1,i2,i3,o1,o2,extra\n")
        << QStringList{QStringLiteral("7 name=N street=S post=P town=T country=C contact=Co email=E phone=Ph vat=V "
                                      "ref=R terms=Te c1=o1 c2=o2 e1=i1 e2=i2 e3=i3 l=sv")}
        << QString();
    QTest::newRow("16 columns") << 0 << QByteArray("7,N,,,,,,,,,,,i1,i2,i3,o1\n")
                                << QStringList{QStringLiteral("7 name=N c1=o1 e1=i1 e2=i2 e3=i3 l=sv")} << QString();
    QTest::newRow("post code of 10") << 0 << QByteArray("9,A,,0123456789\n")
                                     << QStringList{storedCustomer, QStringLiteral("9 name=A post=0123456789")}
                                     << QString();
    QTest::newRow("post code of 11") << 0 << QByteArray("9,A\n10,B,,01234567890\n11,C\n")
                                     << QStringList{storedCustomer, QStringLiteral("9 name=A")}
                                     << QStringLiteral("Virheellinen postinumero tiedoston rivillä 3: \"01234567890\".");
    QTest::newRow("bad number") << 0 << QByteArray("9,A\nx1,B\n12,C\n")
                                << QStringList{storedCustomer, QStringLiteral("9 name=A")}
                                << QStringLiteral("Virheellinen asiakasnumero tiedoston rivillä 3: \"x1\".");
    // Empty lines count in the line number that the message gives.
    QTest::newRow("dot as number after empty lines")
        << 0 << QByteArray("\r\n\r\n.,B\r\n") << unchanged
        << QStringLiteral("Virheellinen asiakasnumero tiedoston rivillä 4: \"\".");
    QTest::newRow("line break in a quoted field")
        << 0 << QByteArray("22,\"Rivi\nkaksi\"\nx,B\n") << QStringList{storedCustomer, QStringLiteral("22 name=Rivi\nkaksi")}
        << QStringLiteral("Virheellinen asiakasnumero tiedoston rivillä 4: \"x\".");
    QTest::newRow("semicolons") << 1 << QByteArray("12;Puoli;\"Katu, 2\"\n")
                                << QStringList{storedCustomer, QStringLiteral("12 name=Puoli street=Katu, 2")}
                                << QString();
    QTest::newRow("semicolon filter on a comma file")
        << 1 << QByteArray("12,A,B\n") << unchanged
        << QStringLiteral("Virheellinen asiakasnumero tiedoston rivillä 2: \"12,A,B\".");
    QTest::newRow("number twice: later wins") << 0 << QByteArray("20,A\n20,B\n7,C\n7,D\n")
                                              << QStringList{QStringLiteral("7 name=D l=sv"), QStringLiteral("20 name=B")}
                                              << QString();
    QTest::newRow("quoted quotes") << 0 << QByteArray("21,\"Oy \"\"Ab\"\"\"\n")
                                   << QStringList{storedCustomer, QStringLiteral("21 name=Oy \"Ab\"")} << QString();
    QTest::newRow("header only") << 0 << QByteArray() << unchanged << QString();
}

void TestMasterDataTransfer::customerCSV()
{
    QFETCH(int, csvFormat);
    QFETCH(QByteArray, lines);
    QFETCH(QStringList, rows);
    QFETCH(QString, message);

    addStoredCustomer();
    QByteArray content = "Nro,Nimi,Osoite\n" + lines;
    QBuffer buffer(&content);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    MasterDataTransfer::importCustomersFromCSV(m_parent.get(), m_customers.get(), &buffer, csvFormat);

    QCOMPARE(customerRows(), rows);
    QCOMPARE(m_customers->customer(0)->id, 70);
    for (int row = 1; row < m_customers->rowCount(); ++row)
        QCOMPARE(m_customers->customer(row)->id, -1);
    QCOMPARE(this->message(), message);
}

void TestMasterDataTransfer::productCSV_data()
{
    QTest::addColumn<int>("csvFormat");
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("message");

    const QStringList unchanged{storedProduct};
    QTest::newRow("VAT 24") << 0 << QByteArray("R,Rate,h,,,24\n")
                            << QStringList{storedProduct, QStringLiteral("R|Rate|h|0i|2400|")} << QString();
    QTest::newRow("VAT 25,5") << 0 << QByteArray("R,Rate,h,,,\"25,5\"\n")
                              << QStringList{storedProduct, QStringLiteral("R|Rate|h|0i|2550|")} << QString();
    QTest::newRow("price 12,5") << 0 << QByteArray("R,Rate,h,\"12,5\"\n")
                                << QStringList{storedProduct, QStringLiteral("R|Rate|h|125000x|0|")} << QString();
    QTest::newRow("price 1.23456") << 0 << QByteArray("R,Rate,h,1.23456\n")
                                   << QStringList{storedProduct, QStringLiteral("R|Rate|h|12345x|0|")} << QString();
    QTest::newRow("both prices: with VAT wins")
        << 0 << QByteArray("R,Rate,h,10,12.4,24\n") << QStringList{storedProduct, QStringLiteral("R|Rate|h|124000i|2400|")}
        << QString();
    QTest::newRow("empty columns keep the old values")
        << 0 << QByteArray("P1,Uusi,kpl,,,,\n") << QStringList{QStringLiteral("P1|Uusi|kpl|100000x|2400|Palvelut")}
        << QString();
    QTest::newRow("missing columns keep the old values")
        << 0 << QByteArray("P1\n") << unchanged << QString();
    QTest::newRow("empty name and unit inside the line")
        << 0 << QByteArray("P1,,,,99,,Muut\n") << QStringList{QStringLiteral("P1|||990000i|2400|Muut")} << QString();
    QTest::newRow("number compared exactly")
        << 0 << QByteArray("p1,a\n P1,b\n")
        << QStringList{storedProduct, QStringLiteral("p1|a||0i|0|"), QStringLiteral(" P1|b||0i|0|")} << QString();
    // The bad line changes nothing, not even its name.
    QTest::newRow("thousands separator") << 0 << QByteArray("P1,X,kpl,\"1 000,00\"\n") << unchanged
                                         << QStringLiteral("Virheellinen veroton hinta tiedoston rivillä 2: \"1 000,00\".");
    QTest::newRow("bad price with VAT")
        << 0 << QByteArray("Q,Q\nP1,X,kpl,5,abc\nS,S\n") << QStringList{storedProduct, QStringLiteral("Q|Q||0i|0|")}
        << QStringLiteral("Virheellinen verollinen hinta tiedoston rivillä 3: \"abc\".");
    QTest::newRow("bad VAT rate") << 0 << QByteArray("P1,X,kpl,5,6,24%\n") << unchanged
                                  << QStringLiteral("Virheellinen ALV-kanta tiedoston rivillä 2: \"24%\".");
    QTest::newRow("VAT rate beyond an int") << 0 << QByteArray("P1,X,kpl,,,99999999\n") << unchanged
                                            << QStringLiteral("Virheellinen ALV-kanta tiedoston rivillä 2: \"99999999\".");
    QTest::newRow("semicolon filter on a comma file")
        << 1 << QByteArray("A,B,C\n") << QStringList{storedProduct, QStringLiteral("A,B,C|||0i|0|")} << QString();
}

void TestMasterDataTransfer::productCSV()
{
    QFETCH(int, csvFormat);
    QFETCH(QByteArray, lines);
    QFETCH(QStringList, rows);
    QFETCH(QString, message);

    addStoredProduct();
    QByteArray content = "Nro,Nimi\n" + lines;
    QBuffer buffer(&content);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    MasterDataTransfer::importProductsFromCSV(m_parent.get(), m_products.get(), &buffer, csvFormat);

    QCOMPARE(productRows(), rows);
    QCOMPARE(m_products->product(0)->id, 5);
    QCOMPARE(this->message(), message);
}

void TestMasterDataTransfer::customerXML_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QStringList>("rows");
    // The start of the message; empty when none is shown.
    QTest::addColumn<QString>("message");

    const QStringList unchanged{storedCustomer};
    QTest::newRow("names in any case")
        << QByteArray("<Asiakkaat><CUSTOMER><CustNo>5</CustNo><Name>Iso</Name></CUSTOMER></Asiakkaat>")
        << QStringList{storedCustomer, QStringLiteral("5 name=Iso")} << QString();
    QTest::newRow("aliases")
        << QByteArray("<r><customer><number>1</number><company>C</company><contactPerson>K</contactPerson>"
                      "<address>A</address><postCode>P</postCode><city>T</city><phone>F</phone><email>E</email>"
                      "<termOfPayment>M</termOfPayment><vatNumber>FI1</vatNumber></customer>"
                      "<customer><custNo>2</custNo><person>Pe</person><streetName>S</streetName>"
                      "<townName>To</townName><phoneNumber>Ph</phoneNumber><emailAddress>Em</emailAddress>"
                      "<termsOfPayment>Tp</termsOfPayment></customer>"
                      "<customer><number>3</number><paymentTerms>Pt</paymentTerms></customer></r>")
        << QStringList{storedCustomer,
                       QStringLiteral("1 name=C street=A post=P town=T contact=K email=E phone=F vat=FI1 terms=M"),
                       QStringLiteral("2 name=Pe street=S town=To email=Em phone=Ph terms=Tp"),
                       QStringLiteral("3 terms=Pt")}
        << QString();
    QTest::newRow("business ID")
        << QByteArray("<r><customer><number>6</number><vatNumber>SE1</vatNumber><businessID>1234567-1</businessID>"
                      "</customer><customer><number>8</number><businessID>12345671</businessID></customer></r>")
        << QStringList{storedCustomer, QStringLiteral("6 vat=FI12345671"), QStringLiteral("8")} << QString();
    QTest::newRow("records only below the root")
        << QByteArray("<r><group><customer><number>6</number></customer></group><customer><number>8</number>"
                      "<extra><customer><number>9</number></customer></extra></customer></r>")
        << QStringList{storedCustomer, QStringLiteral("8")} << QString();
    QTest::newRow("root named customer")
        << QByteArray("<customer><number>5</number><name>Juuri</name></customer>") << unchanged
        << QString();
    QTest::newRow("numbers -5 and none ignored, 0 merged")
        << QByteArray("<r><customer><number>-5</number><name>A</name></customer><customer><name>B</name></customer>"
                      "<customer><number>0</number><name>C</name></customer></r>")
        << QStringList{storedCustomer, QStringLiteral("0 name=C")} << QString();
    // Every field comes from the file, the properties too; the id stays.
    QTest::newRow("existing number updated in place")
        << QByteArray("<r><customer><number>7</number><name>Uusi</name><country>X</country></customer>"
                      "<customer><number>9</number></customer></r>")
        << QStringList{QStringLiteral("7 name=Uusi"), QStringLiteral("9")} << QString();
    QTest::newRow("bad number")
        << QByteArray("<r>\n<customer>\n<number>5</number>\n</customer>\n<customer>\n<number>\nx</number>\n</customer>\n"
                      "<customer><number>6</number></customer></r>")
        << QStringList{storedCustomer, QStringLiteral("5")}
        << QStringLiteral("Virheellinen asiakasnumero tiedoston rivillä 7: \"\nx\".");
    QTest::newRow("malformed document")
        << QByteArray("<r>\n<customer><number>5</number></customer>\n<customer><number>6</number>\n</r>")
        << QStringList{storedCustomer, QStringLiteral("5")} << QStringLiteral("Virheellinen XML-tiedosto rivillä 4: ");
    QTest::newRow("element inside a field")
        << QByteArray("<r><customer><number>5</number></customer>\n<customer><number>6</number><name><b>x</b></name>"
                      "</customer></r>")
        << QStringList{storedCustomer, QStringLiteral("5")} << QStringLiteral("Virheellinen XML-tiedosto rivillä 2: ");
    QTest::newRow("empty file") << QByteArray() << unchanged << QStringLiteral("Virheellinen XML-tiedosto rivillä 1: ");
    QTest::newRow("UTF-8 and entities")
        << QByteArray("<?xml version=\"1.0\"?><r><customer><number>4</number><name>K\xc3\xa4p&amp;\xc3\xa4</name>"
                      "</customer></r>")
        << QStringList{storedCustomer, QString::fromUtf8("4 name=K\xc3\xa4p&\xc3\xa4")} << QString();
}

void TestMasterDataTransfer::customerXML()
{
    QFETCH(QByteArray, xml);
    QFETCH(QStringList, rows);
    QFETCH(QString, message);

    addStoredCustomer();
    QBuffer buffer(&xml);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    MasterDataTransfer::importCustomersFromXML(m_parent.get(), m_customers.get(), &buffer);

    QCOMPARE(customerRows(), rows);
    QCOMPARE(m_customers->customer(0)->id, 70);
    const QString shown = this->message();
    if (message.isEmpty())
        QCOMPARE(shown, QString());
    else
        QVERIFY2(shown.startsWith(message), qPrintable(shown));
}

void TestMasterDataTransfer::productXML_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("message");

    const QStringList unchanged{storedProduct};
    QTest::newRow("comma and point")
        << QByteArray("<products><product><code>A</code><price>12,5</price><vat>24</vat><category>C</category>"
                      "</product><ITEM><Number>B</Number><amount>12.5</amount><vatRate>25,5</vatRate>"
                      "<unitCode>h</unitCode></ITEM><product><code>C</code><unit>kg</unit><name>N</name></product>"
                      "</products>")
        << QStringList{storedProduct, QStringLiteral("A|||125000i|2400|"), QStringLiteral("B||h|125000i|2550|"),
                       QStringLiteral("C|N|kg|0i|0|")}
        << QString();
    QTest::newRow("existing number updated in place")
        << QByteArray("<r><product><code>P1</code><name>N</name></product></r>") << QStringList{QStringLiteral("P1|N||0i|0|")}
        << QString();
    QTest::newRow("record without a number ignored")
        << QByteArray("<r><product><name>N</name><price>1</price></product></r>") << unchanged << QString();
    QTest::newRow("bad price") << QByteArray("<r>\n<product><code>A</code></product>\n<product><code>B</code>\n"
                                             "<price>abc</price></product><product><code>C</code></product></r>")
                               << QStringList{storedProduct, QStringLiteral("A|||0i|0|")}
                               << QStringLiteral("Virheellinen à-hinta tiedoston rivillä 4: \"abc\".");
    QTest::newRow("bad VAT rate") << QByteArray("<r><product><code>B</code><vat>24 %</vat></product></r>") << unchanged
                                  << QStringLiteral("Virheellinen ALV-kanta tiedoston rivillä 1: \"24 %\".");
    QTest::newRow("malformed document")
        << QByteArray("<r><product><code>A</code></product><product>") << QStringList{storedProduct, QStringLiteral("A|||0i|0|")}
        << QStringLiteral("Virheellinen XML-tiedosto rivillä 1: ");
}

void TestMasterDataTransfer::productXML()
{
    QFETCH(QByteArray, xml);
    QFETCH(QStringList, rows);
    QFETCH(QString, message);

    addStoredProduct();
    QBuffer buffer(&xml);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    MasterDataTransfer::importProductsFromXML(m_parent.get(), m_products.get(), &buffer);

    QCOMPARE(productRows(), rows);
    QCOMPARE(m_products->product(0)->id, 5);
    const QString shown = this->message();
    if (message.isEmpty())
        QCOMPARE(shown, QString());
    else
        QVERIFY2(shown.startsWith(message), qPrintable(shown));
}

void TestMasterDataTransfer::importAsksForFile_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("csvFormat");

    QTest::newRow("comma") << QStringLiteral("a.csv") << QByteArray("Nro\n5,Viisi\n") << commaFilter << 0;
    QTest::newRow("semicolon") << QStringLiteral("a.csv") << QByteArray("Nro\n5;Viisi\n") << semicolonFilter << 1;
    QTest::newRow(".XML under a CSV filter")
        << QStringLiteral("a.XML") << QByteArray("<r><customer><number>5</number><name>Viisi</name></customer></r>")
        << semicolonFilter << 1;
    QTest::newRow("XML filter") << QStringLiteral("a.txt")
                                << QByteArray("<r><customer><number>5</number><name>Viisi</name></customer></r>")
                                << xmlFilter << 0;
}

void TestMasterDataTransfer::importAsksForFile()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, content);
    QFETCH(QString, filter);
    QFETCH(int, csvFormat);

    QDir(m_folder->path()).mkdir(QStringLiteral("tiedostot"));
    const QString path = writeFile(QStringLiteral("tiedostot/") + fileName, content);
    QVERIFY(!path.isEmpty());
    QSettings *settings = m_registry->appSettings();
    settings->setValue(QStringLiteral("settingsWindow/csvDirectory"), m_folder->path());
    m_answerer->queueHandler(ModalAnswerer::chooseFile(path, filter));
    MasterDataTransfer::importCustomers(m_parent.get(), m_registry.get(), m_customers.get());

    QCOMPARE(customerRows(), QStringList{QStringLiteral("5 name=Viisi")});
    QCOMPARE(message(), QString());
    QCOMPARE(settings->value(QStringLiteral("settingsWindow/csvDirectory")).toString(),
             QFileInfo(path).absolutePath());
    QCOMPARE(settings->value(QStringLiteral("settingsWindow/csvFormat")).toInt(), csvFormat);

    // The products' button reads its own format.
    const QString products = writeFile(QStringLiteral("tuotteet.csv"), "Nro\nA,Aa\n");
    m_answerer->queueHandler(ModalAnswerer::chooseFile(products));
    MasterDataTransfer::importProducts(m_parent.get(), m_registry.get(), m_products.get());
    QCOMPARE(productRows(), QStringList{QStringLiteral("A|Aa||0i|0|")});
    QCOMPARE(settings->value(QStringLiteral("settingsWindow/csvDirectory")).toString(), m_folder->path());
    QCOMPARE(settings->value(QStringLiteral("settingsWindow/csvFormat")).toInt(), 0);
}

void TestMasterDataTransfer::cancelledImportChangesNothing()
{
    QSettings *settings = m_registry->appSettings();
    settings->setValue(QStringLiteral("settingsWindow/csvFormat"), 1);
    m_answerer->queueHandler([](QWidget *modal) {
        QVERIFY(qobject_cast<QFileDialog *>(modal));
        QCOMPARE(modal->windowTitle(), QStringLiteral("Tuo tuotetiedot tiedostosta"));
        static_cast<QFileDialog *>(modal)->reject();
    });
    MasterDataTransfer::importProducts(m_parent.get(), m_registry.get(), m_products.get());
    QCOMPARE(m_products->rowCount(), 0);
    QVERIFY(!settings->contains(QStringLiteral("settingsWindow/csvDirectory")));
    QCOMPARE(settings->value(QStringLiteral("settingsWindow/csvFormat")).toInt(), 1);
    QVERIFY(m_answerer->messages().isEmpty());
}

void TestMasterDataTransfer::unreadableFileSays()
{
    // A folder in place of the file: it cannot be opened for reading.
    const QString folder = m_folder->filePath(QStringLiteral("kansio.csv"));
    QVERIFY(QDir().mkpath(folder));
    m_answerer->queueHandler([folder](QWidget *modal) {
        auto *dialog = static_cast<QFileDialog *>(modal);
        dialog->selectNameFilter(semicolonFilter);
        // Typed, not selected: selecting a folder would open it.
        dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(folder);
        static_cast<QDialog *>(dialog)->done(QDialog::Accepted);
    });
    MasterDataTransfer::importCustomers(m_parent.get(), m_registry.get(), m_customers.get());
    const QList<ModalAnswerer::Message> &messages = m_answerer->messages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.first().icon, QMessageBox::Critical);
    QCOMPARE(messages.first().title, QLatin1String(title));
    QVERIFY2(messages.first().text.startsWith(QStringLiteral("Tiedoston lukeminen epäonnistui. ")),
             qPrintable(messages.first().text));
    QCOMPARE(m_customers->rowCount(), 0);
    // The choice was stored before the file was opened.
    QCOMPARE(m_registry->appSettings()->value(QStringLiteral("settingsWindow/csvFormat")).toInt(), 1);
}

void TestMasterDataTransfer::exportsInOrderShown()
{
    addStoredCustomer();
    m_customers->insertRow(1);
    m_customers->customer(1)->name = QStringLiteral("Uusi, tallentamaton");
    m_customers->insertRow(2);
    m_customers->customer(2)->number = 3;
    m_customers->insertRow(3);
    m_customers->removeRow(3);
    QSortFilterProxyModel shown;
    shown.setSourceModel(m_customers.get());
    shown.sort(0, Qt::DescendingOrder);

    const QString first = m_folder->filePath(QStringLiteral("asiakkaat.csv"));
    QString preselected;
    m_answerer->queueHandler(ModalAnswerer::chooseFile(first, semicolonFilter, &preselected));
    MasterDataTransfer::exportCustomers(m_parent.get(), m_registry.get(), m_customers.get(), &shown);
    QCOMPARE(preselected, commaFilter);
    QCOMPARE(message(), QString());
    QList<QByteArray> lines = readFile(first).split('\n');
    QCOMPARE(lines.size(), 5);
    QVERIFY(lines.at(0).startsWith("Nro;Nimi;"));
    QVERIFY(lines.at(1).startsWith("8;\"Uusi, tallentamaton\";"));
    QVERIFY(lines.at(2).startsWith("7;Vanha;;00100;"));
    QVERIFY(lines.at(3).startsWith("3;;"));
    QCOMPARE(m_registry->appSettings()->value(QStringLiteral("settingsWindow/csvFormat")).toInt(), 1);

    // The semicolon is preselected next time; the products' order is that
    // of the working copy when shown without a proxy.
    addStoredProduct();
    m_products->insertRow(1);
    m_products->product(1)->number = QStringLiteral("A0");
    QDir(m_folder->path()).mkdir(QStringLiteral("muualla"));
    const QString second = m_folder->filePath(QStringLiteral("muualla/tuotteet.csv"));
    m_answerer->queueHandler(ModalAnswerer::chooseFile(second, QString(), &preselected));
    MasterDataTransfer::exportProducts(m_parent.get(), m_registry.get(), m_products.get(), m_products.get());
    QCOMPARE(preselected, semicolonFilter);
    lines = readFile(second).split('\n');
    QCOMPARE(lines.size(), 4);
    QVERIFY(lines.at(1).startsWith("P1;Vanha;kpl;10"));
    QVERIFY(lines.at(2).startsWith("A0;"));
    QCOMPARE(m_registry->appSettings()->value(QStringLiteral("settingsWindow/csvDirectory")).toString(),
             QFileInfo(second).absolutePath());

    // What was exported reads back.
    m_products->removeRow(1);
    m_products->removeRow(0);
    QFile file(second);
    QVERIFY(file.open(QIODevice::ReadOnly));
    MasterDataTransfer::importProductsFromCSV(m_parent.get(), m_products.get(), &file, 1);
    QCOMPARE(productRows(), (QStringList{storedProduct, QStringLiteral("A0|||0i|0|")}));
}

void TestMasterDataTransfer::cancelledExportChangesNothing()
{
    addStoredCustomer();
    m_answerer->queueHandler([](QWidget *modal) {
        QCOMPARE(modal->windowTitle(), QStringLiteral("Vie asiakastiedot CSV-tiedostoon"));
        static_cast<QDialog *>(modal)->reject();
    });
    MasterDataTransfer::exportCustomers(m_parent.get(), m_registry.get(), m_customers.get(), m_customers.get());
    QVERIFY(m_registry->appSettings()->allKeys().filter(QStringLiteral("settingsWindow")).isEmpty());
    QCOMPARE(QDir(m_folder->path()).entryList(QStringList{QStringLiteral("*.csv")}), QStringList());
    QVERIFY(m_answerer->messages().isEmpty());
}

void TestMasterDataTransfer::failedExportSays()
{
    addStoredProduct();
    // A folder in place of the file: the dialog takes the name, the write fails.
    const QString taken = m_folder->filePath(QStringLiteral("varattu.csv"));
    QVERIFY(QDir().mkpath(taken));
    m_answerer->queueHandler([taken](QWidget *modal) {
        auto *dialog = static_cast<QFileDialog *>(modal);
        // Typed, not selected: selecting a folder would open it.
        dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(taken);
        static_cast<QDialog *>(dialog)->done(QDialog::Accepted);
    });
    MasterDataTransfer::exportProducts(m_parent.get(), m_registry.get(), m_products.get(), m_products.get());
    const QList<ModalAnswerer::Message> &messages = m_answerer->messages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.first().icon, QMessageBox::Critical);
    QCOMPARE(messages.first().title, QLatin1String(title));
    QVERIFY2(messages.first().text.startsWith(QStringLiteral("Tiedoston kirjoittaminen epäonnistui. ")),
             qPrintable(messages.first().text));
}

void TestMasterDataTransfer::importedRecordsSave_data()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}

// What the import leaves in the working copy is stored as it is: the
// updated customer under its id, the new ones as new records, empty columns
// as empty texts (not NULL, which the database refuses).
void TestMasterDataTransfer::importedRecordsSave()
{
    QFETCH(QString, backend);
    TestCompany company(backend);
    Registry registry;
    MainModel mainModel(&registry);
    QVERIFY(company.open(&registry, &mainModel));
    std::unique_ptr<Query> query(registry.database()->query());
    Customer stored;
    stored.number = 7;
    stored.name = QStringLiteral("Vanha");
    stored.setProperty(QStringLiteral("l"), QStringLiteral("sv"));
    QVERIFY(query->saveCustomer(&stored));
    Product product;
    product.number = QStringLiteral("P1");
    product.name = QStringLiteral("Vanha");
    QVERIFY(query->saveProduct(&product));
    QVERIFY(registry.fetchCustomers(query.get()));
    QVERIFY(registry.fetchProducts(query.get()));

    EditableCustomerTableModel customers(&registry);
    customers.copyFromRegistry();
    EditableProductTableModel products(&registry);
    products.copyFromRegistry();
    QByteArray customerFile("Nro\n7,Uusi,,,,,,,,,,,,,,,c2\n8,,\n");
    QBuffer customerBuffer(&customerFile);
    QVERIFY(customerBuffer.open(QIODevice::ReadOnly));
    MasterDataTransfer::importCustomersFromCSV(m_parent.get(), &customers, &customerBuffer, 0);
    QByteArray productFile("<r><product><code>P1</code><price>2,5</price></product><product><code>P2</code>"
                           "<name/></product></r>");
    QBuffer productBuffer(&productFile);
    QVERIFY(productBuffer.open(QIODevice::ReadOnly));
    MasterDataTransfer::importProductsFromXML(m_parent.get(), &products, &productBuffer);
    QCOMPARE(message(), QString());

    QVERIFY(registry.database()->transaction());
    QVERIFY2(customers.saveCustomers(query.get()), qPrintable(query->lastError()));
    QVERIFY2(products.saveProducts(query.get()), qPrintable(query->lastError()));
    QVERIFY(registry.database()->commit());
    customers.committed();
    products.committed();

    QVERIFY(registry.fetchCustomers(query.get()));
    QVERIFY(registry.fetchProducts(query.get()));
    QStringList stored2;
    for (int i = 0; i < registry.customerCount(); ++i)
        stored2 << describe(registry.customer(i));
    stored2.sort();
    QCOMPARE(stored2, (QStringList{QStringLiteral("7 name=Uusi c2=c2 l=sv"), QStringLiteral("8")}));
    bool found = false;
    QCOMPARE(registry.customerByNumber(7, found)->id, stored.id);
    QStringList storedProducts;
    // A new company comes with a product of its own.
    for (int i = 0; i < registry.productCount(); ++i) {
        if (registry.product(i)->number.startsWith(QLatin1Char('P')))
            storedProducts << describe(registry.product(i));
    }
    storedProducts.sort();
    QCOMPARE(storedProducts, (QStringList{QStringLiteral("P1|||25000i|0|"), QStringLiteral("P2|||0i|0|")}));
    QCOMPARE(registry.productByNumber(QStringLiteral("P1"), found)->id, product.id);
}

QTEST_MAIN(TestMasterDataTransfer)
#include "tst_masterdatatransfer.moc"
