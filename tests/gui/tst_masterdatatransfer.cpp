/*
 * Exercises the import and export of customers and products between files and the settings
 * dialog's working-copy models, without the dialog itself. Each test starts from fresh, empty
 * models on a Registry whose settings file lives in a temporary folder, with a plain QWidget
 * titled like the dialog as parent, and a ModalAnswerer that answers each box with Ok and records
 * it. Most cases feed bytes through a QBuffer into an import function, then compare the model
 * rows, flattened by describe, and the one box read by message(). The file-dialog cases queue a
 * handler that picks a file and a filter. Some tests open a real company on SQLite or PostgreSQL
 * to check that imported rows save, or are refused on save.
 */
#include "core/constants.h"
#include "core/customer.h"
#include "core/decimalformat.h"
#include "core/product.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/main/mainmodel.h"
#include "gui/settings/editablecustomertablemodel.h"
#include "gui/settings/editableproducttablemodel.h"
#include "gui/settings/masterdatatransfer.h"
#include "tests/gui/support/keyboarduser.h"
#include "tests/gui/support/modalanswerer.h"
#include "tests/gui/support/testcompany.h"

#include <QApplication>
#include <QBuffer>
#include <QXmlStreamWriter>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>
#include <QTimer>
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
    void longImportMessageAnsweredByKey();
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
    void exportedCustomerLayout_data();
    void exportedCustomerLayout();
    void firstOfTwoRowsTakesImport_data();
    void firstOfTwoRowsTakesImport();
    void faultyFiles_data();
    void faultyFiles();
    void overlongValuesRefusedOnSave_data();
    void overlongValuesRefusedOnSave();
    void roundTrip_data();
    void roundTrip();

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

// The parent's title. message() accepts a box only with this title, so every box must take its
// title from the parent.
const char *const title = "Asetukset";

// The number and the fields that have text, each with a tag, then the
// properties: compact enough for a table of cases.
QString describe(const Customer *customer)
{
    // The number always comes first, even 0; since empty fields are left out, "8" alone describes
    // a customer with only a number.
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
    // The expectations list properties sorted by key, for example c2, e1, l for the stored
    // customer although they are set as l, e1, c2, so the properties come out in key order.
    for (auto it = customer->properties.cbegin(); it != customer->properties.cend(); ++it)
        parts << QStringLiteral("%1=%2").arg(it.key(), it.value().toString());
    return parts.join(QLatin1Char(' '));
}

// Number, name, unit, price with "x" (VAT excluded) or "i", VAT rate, category.
QString describe(const Product *product)
{
    // The amount is printed as the stored integer and the VAT rate in hundredths. In the cases
    // below a price of 12,5 becomes 125000 and 1.23456 becomes 12345, so the amount keeps four
    // decimals and the fifth is cut off; a rate of 24 becomes 2400.
    return QStringLiteral("%1|%2|%3|%4%5|%6|%7")
        .arg(product->number, product->name, product->unitCode)
        .arg(product->amount)
        .arg(QLatin1String(product->vatExcluded ? "x" : "i"))
        .arg(product->vatRate)
        .arg(product->category);
}

// What describe gives for the records made by addStoredCustomer; a row that expects the stored
// record untouched lists this string.
const QString storedCustomer = QStringLiteral("7 name=Vanha post=00100 c2=Y e1=X l=sv");
// The same for addStoredProduct: 100000x is 10 at four decimals without VAT, and 2400 is a rate of
// 24.
const QString storedProduct = QStringLiteral("P1|Vanha|kpl|100000x|2400|Palvelut");

// Empty when the file cannot be opened, so a missing export shows up as a wrong line count in the
// caller.
QByteArray readFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Every field, empty ones too, and every property, one per entry, so that
// a comparison names the field that differs.
QStringList fieldsOf(const Customer *customer)
{
    QStringList fields{QStringLiteral("number=%1").arg(customer->number),
                       QStringLiteral("name=") + customer->name,
                       QStringLiteral("street=") + customer->streetName,
                       QStringLiteral("post=") + customer->postCode,
                       QStringLiteral("town=") + customer->townName,
                       QStringLiteral("country=") + customer->country,
                       QStringLiteral("contact=") + customer->contact,
                       QStringLiteral("email=") + customer->emailAddress,
                       QStringLiteral("phone=") + customer->phoneNumber,
                       QStringLiteral("vat=") + customer->vatNumber,
                       QStringLiteral("ref=") + customer->referenceNumber,
                       QStringLiteral("terms=") + customer->paymentTerms};
    for (auto it = customer->properties.cbegin(); it != customer->properties.cend(); ++it)
        fields << QStringLiteral("property %1=%2").arg(it.key(), it.value().toString());
    return fields;
}

// The same for products, with vatExcluded as 0 or 1.
QStringList fieldsOf(const Product *product)
{
    return {QStringLiteral("number=") + product->number,
            QStringLiteral("name=") + product->name,
            QStringLiteral("unit=") + product->unitCode,
            QStringLiteral("amount=%1").arg(product->amount),
            QStringLiteral("vatExcluded=%1").arg(int(product->vatExcluded)),
            QStringLiteral("vatRate=%1").arg(product->vatRate),
            QStringLiteral("category=") + product->category};
}

// Built from the source-folder macro as a string literal, so the fixtures are read from the source
// tree in place.
QString fixture(const char *name)
{
    return QStringLiteral(NORVELA_SOURCE_DIR "/tests/gui/fixtures/") + QLatin1String(name);
}

// The bytes of a literal up to its closing NUL, NUL characters inside it
// included.
template<size_t size>
QByteArray bytes(const char (&text)[size])
{
    // size includes the literal's terminating NUL, so size - 1 keeps every byte before it.
    // Building a QByteArray from the plain pointer would stop at the first NUL inside.
    return QByteArray(text, int(size - 1));
}

// These must match the file dialog's filter texts exactly: the handlers select filters by text,
// and the tests compare the preselected filter with them.
const QString commaFilter = QStringLiteral("CSV-tiedostot, erottimena pilkku (*.csv)");
const QString semicolonFilter = QStringLiteral("CSV-tiedostot, erottimena puolipiste (*.csv)");
const QString xmlFilter = QStringLiteral("XML-tiedostot (*.xml)");

} // namespace

// The expected messages and number texts assume the Finnish locale.
void TestMasterDataTransfer::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
}

void TestMasterDataTransfer::init()
{
    // A new folder per test, so the settings file and the written files never leak from one test
    // into the next.
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    m_registry = std::make_unique<Registry>();
    // A fresh settings file, so csvDirectory and csvFormat start absent.
    m_registry->loadSettings(m_folder->filePath(QStringLiteral("norvela.conf")));
    m_parent = std::make_unique<QWidget>();
    m_parent->setWindowTitle(QLatin1String(title));
    m_customers = std::make_unique<EditableCustomerTableModel>(m_registry.get());
    m_products = std::make_unique<EditableProductTableModel>(m_registry.get());
    // Ok answers every box, and the answerer keeps what was shown for message() to read.
    m_answerer = std::make_unique<ModalAnswerer>(QMessageBox::Ok);
}

// Reverse order of dependency: the answerer first, the models before the registry they were built
// on, and the folder last.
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
    // insertRow adds an empty record. Setting an id makes it look like a record already in the
    // database, and the tests check that imports keep id 70.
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
    // Id 5, a price of 10 without VAT stored as 100000, VAT 24 stored as 2400, and a category: the
    // values storedProduct spells out.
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

// One describe string per model row, in model order, so the expectations also pin where the import
// puts new rows: after the existing ones.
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

// Returns the full path, or an empty string when the open or the complete write fails; callers
// check for empty.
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
    // More than one box, another title or another icon gives a text that no expectation matches,
    // so such a case fails with the boxes' texts in the report.
    if (messages.size() > 1 || messages.first().title != QLatin1String(title)
        || messages.first().icon != QMessageBox::Information)
        return QStringLiteral("unexpected messages: ") + m_answerer->texts().join(QLatin1String(" / "));
    return messages.first().text;
}

// csvFormat is 0 for commas and 1 for semicolons, the values importAsksForFile sees stored for the
// two CSV filters.
void TestMasterDataTransfer::customerCSV_data()
{
    QTest::addColumn<int>("csvFormat");
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("message");

    // The stored customer alone: nothing merged.
    const QStringList unchanged{storedCustomer};
    // A lone dot reads as an empty field, so the new customer 8 has no name and no post code.
    QTest::newRow("dot is empty") << 0 << QByteArray("8,.,Katu 1,.,Kaupunki\n")
                                  << QStringList{storedCustomer, QStringLiteral("8 street=Katu 1 town=Kaupunki")}
                                  << QString();
    // An existing number takes the line's value for each column, and a short line empties the
    // fields it lacks. Here post, c2 and e1 go, but l=sv stays because no column holds the
    // language.
    QTest::newRow("padded line empties the rest")
        << 0 << QByteArray("7,Uusi\n") << QStringList{QStringLiteral("7 name=Uusi l=sv")} << QString();
    // The column order these rows reveal: number, name, street, post code, town, country, contact,
    // email, phone, VAT number, reference, terms, then e1, e2, e3, c1, c2. An 18th column is
    // ignored.
    QTest::newRow("every column")
        << 0 << QByteArray("7,N,S,P,T,C,Co,E,Ph,V,R,Te,i1,i2,i3,o1,o2,extra\n")
        << QStringList{QStringLiteral("7 name=N street=S post=P town=T country=C contact=Co email=E phone=Ph vat=V "
                                      "ref=R terms=Te c1=o1 c2=o2 e1=i1 e2=i2 e3=i3 l=sv")}
        << QString();
    // Sixteen columns fill e1 to e3 and c1; c2, not given, is emptied.
    QTest::newRow("16 columns") << 0 << QByteArray("7,N,,,,,,,,,,,i1,i2,i3,o1\n")
                                << QStringList{QStringLiteral("7 name=N c1=o1 e1=i1 e2=i2 e3=i3 l=sv")} << QString();
    QTest::newRow("post code of 10") << 0 << QByteArray("9,A,,0123456789\n")
                                     << QStringList{storedCustomer, QStringLiteral("9 name=A post=0123456789")}
                                     << QString();
    // The lines before a bad line stay merged; it and the lines after it
    // change nothing.
    QTest::newRow("post code of 11") << 0 << QByteArray("9,A\n10,B,,01234567890\n11,C\n")
                                     << QStringList{storedCustomer, QStringLiteral("9 name=A")}
                                     << QStringLiteral("Virheellinen postinumero tiedoston rivillä 3: \"01234567890\".");
    QTest::newRow("bad number") << 0 << QByteArray("9,A\n7,Muutettu\nx1,B\n12,C\n")
                                << QStringList{QStringLiteral("7 name=Muutettu l=sv"), QStringLiteral("9 name=A")}
                                << QStringLiteral("Virheellinen asiakasnumero tiedoston rivillä 4: \"x1\".");
    // Empty lines count in the line number that the message gives.
    QTest::newRow("dot as number after empty lines")
        << 0 << QByteArray("\r\n\r\n.,B\r\n") << unchanged
        << QStringLiteral("Virheellinen asiakasnumero tiedoston rivillä 4: \"\".");
    // A line break inside quotes stays in the name, and the next line still becomes its own
    // record.
    QTest::newRow("line break in a quoted field")
        << 0 << QByteArray("22,\"Rivi\nkaksi\"\n23,B\n")
        << QStringList{storedCustomer, QStringLiteral("22 name=Rivi\nkaksi"), QStringLiteral("23 name=B")} << QString();
    QTest::newRow("line break in a quoted field, then a bad line")
        << 0 << QByteArray("22,\"Rivi\nkaksi\"\nx,B\n")
        << QStringList{storedCustomer, QStringLiteral("22 name=Rivi\nkaksi")}
        << QStringLiteral("Virheellinen asiakasnumero tiedoston rivillä 4: \"x\".");
    // Without the check the rest of the file would become the name of
    // customer 10: the line where the quote opened is the bad one.
    QTest::newRow("unclosed quote") << 0 << QByteArray("9,A\n10,\"Oy B,Katu 1\n11,C\n7,D\n")
                                    << QStringList{storedCustomer, QStringLiteral("9 name=A")}
                                    << QStringLiteral("Sulkematon lainausmerkki tiedoston rivillä 3: kenttä jatkuu "
                                                      "tiedoston loppuun asti. Tarkista rivin lainausmerkit.");
    QTest::newRow("unclosed quote closed by a later line")
        << 0 << QByteArray("10,\"Oy B\n11,\"C\",x\n") << unchanged
        << QStringLiteral("Sulkematon lainausmerkki tiedoston rivillä 2: kenttä jatkuu tiedoston loppuun asti. "
                          "Tarkista rivin lainausmerkit.");
    // With semicolons a comma inside quotes stays part of the street.
    QTest::newRow("semicolons") << 1 << QByteArray("12;Puoli;\"Katu, 2\"\n")
                                << QStringList{storedCustomer, QStringLiteral("12 name=Puoli street=Katu, 2")}
                                << QString();
    // Read with semicolons, the whole comma line is one field, the number, which is not a number.
    QTest::newRow("semicolon filter on a comma file")
        << 1 << QByteArray("12,A,B\n") << unchanged
        << QStringLiteral("Virheellinen asiakasnumero tiedoston rivillä 2: \"12,A,B\".");
    // When a number appears twice in one file, the later line wins, both for a new number (20) and
    // a stored one (7), with no message.
    QTest::newRow("number twice: later wins") << 0 << QByteArray("20,A\n20,B\n7,C\n7,D\n")
                                              << QStringList{QStringLiteral("7 name=D l=sv"), QStringLiteral("20 name=B")}
                                              << QString();
    // Doubled quotes inside a quoted field become one quote.
    QTest::newRow("quoted quotes") << 0 << QByteArray("21,\"Oy \"\"Ab\"\"\"\n")
                                   << QStringList{storedCustomer, QStringLiteral("21 name=Oy \"Ab\"")} << QString();
    // A file with only the header changes nothing and shows no box.
    QTest::newRow("header only") << 0 << QByteArray() << unchanged << QString();
    // Neither database keeps a NUL character as given.
    QTest::newRow("NUL in a name") << 0 << bytes("9,A\n10,B\0C\n11,D\n")
                                   << QStringList{storedCustomer, QStringLiteral("9 name=A")}
                                   << QStringLiteral("Virheellinen arvo tiedoston rivillä 3: Nimi sisältää NUL-merkin.");
    QTest::newRow("NUL in a custom field")
        << 1 << bytes("7;Uusi;;;;;;;;;;;;;;o\0\n") << unchanged
        << QStringLiteral("Virheellinen arvo tiedoston rivillä 2: Oma 1 sisältää NUL-merkin.");
    // A NUL past the seventeenth column is never read, so it is no error.
    QTest::newRow("NUL in a column past the last") << 0 << bytes("9,A,,,,,,,,,,,,,,,,x\0\n")
                                                   << QStringList{storedCustomer, QStringLiteral("9 name=A")} << QString();
    // Windows-1252 has no character for 0x81, 0x8D, 0x8F, 0x90 and 0x9D:
    // such a byte is no letter of any file the import can read.
    QTest::newRow("byte undefined in Windows-1252")
        << 0 << QByteArray("9,A\n10,K\xe4p\x8f\n") << unchanged
        << QStringLiteral("Virheellinen merkki tiedoston rivillä 3: tiedosto ei ole UTF-8- eikä "
                          "Windows-1252-merkistössä. Tallenna se UTF-8-muodossa ja tuo uudelleen.");
    QTest::newRow("byte undefined in Windows-1252, CR line ends")
        << 0 << QByteArray("9,A\r10,B\r\n11,\x90\r") << unchanged
        << QStringLiteral("Virheellinen merkki tiedoston rivillä 4: tiedosto ei ole UTF-8- eikä "
                          "Windows-1252-merkistössä. Tallenna se UTF-8-muodossa ja tuo uudelleen.");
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
    // Imports into the working copy only; nothing reaches a database.
    MasterDataTransfer::importCustomersFromCSV(m_parent.get(), m_customers.get(), &buffer, csvFormat);

    QCOMPARE(customerRows(), rows);
    // The stored customer keeps id 70 even when updated, and each added row has -1, the id of a
    // record never saved.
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
    // Column order from these rows: number, name, unit, price without VAT, price with VAT, VAT
    // rate, category. A new product without a price gets 0 marked as VAT included.
    QTest::newRow("VAT 24") << 0 << QByteArray("R,Rate,h,,,24\n")
                            << QStringList{storedProduct, QStringLiteral("R|Rate|h|0i|2400|")} << QString();
    // A decimal comma in the rate: 25,5 becomes 2550.
    QTest::newRow("VAT 25,5") << 0 << QByteArray("R,Rate,h,,,\"25,5\"\n")
                              << QStringList{storedProduct, QStringLiteral("R|Rate|h|0i|2550|")} << QString();
    QTest::newRow("price 12,5") << 0 << QByteArray("R,Rate,h,\"12,5\"\n")
                                << QStringList{storedProduct, QStringLiteral("R|Rate|h|125000x|0|")} << QString();
    // A point also works as the decimal separator; digits past the fourth are cut, so 1.23456
    // becomes 12345.
    QTest::newRow("price 1.23456") << 0 << QByteArray("R,Rate,h,1.23456\n")
                                   << QStringList{storedProduct, QStringLiteral("R|Rate|h|12345x|0|")} << QString();
    // With both prices given, the price with VAT is kept: 12.4 becomes 124000 marked as VAT
    // included, and 10 is dropped.
    QTest::newRow("both prices: with VAT wins")
        << 0 << QByteArray("R,Rate,h,10,12.4,24\n") << QStringList{storedProduct, QStringLiteral("R|Rate|h|124000i|2400|")}
        << QString();
    // For a stored product, empty price, VAT and category columns keep the old values, unlike
    // customers, whose empty columns are cleared.
    QTest::newRow("empty columns keep the old values")
        << 0 << QByteArray("P1,Uusi,kpl,,,,\n") << QStringList{QStringLiteral("P1|Uusi|kpl|100000x|2400|Palvelut")}
        << QString();
    // Columns the line lacks keep their values as well.
    QTest::newRow("missing columns keep the old values")
        << 0 << QByteArray("P1\n") << unchanged << QString();
    // Empty name and unit inside the line do clear them; the price of 99 arrives with VAT as
    // 990000.
    QTest::newRow("empty name and unit inside the line")
        << 0 << QByteArray("P1,,,,99,,Muut\n") << QStringList{QStringLiteral("P1|||990000i|2400|Muut")} << QString();
    // Numbers match exactly: the lower-case "p1" and " P1" with a leading blank are new products
    // next to P1.
    QTest::newRow("number compared exactly")
        << 0 << QByteArray("p1,a\n P1,b\n")
        << QStringList{storedProduct, QStringLiteral("p1|a||0i|0|"), QStringLiteral(" P1|b||0i|0|")} << QString();
    // The bad line changes nothing, not even its name; the lines before it
    // stay merged.
    QTest::newRow("thousands separator") << 0 << QByteArray("P1,X,kpl,\"1 000,00\"\n") << unchanged
                                         << QStringLiteral("Virheellinen veroton hinta tiedoston rivillä 2: \"1 000,00\".");
    QTest::newRow("bad price with VAT")
        << 0 << QByteArray("Q,Q\nP1,X,kpl,5,abc\nS,S\n") << QStringList{storedProduct, QStringLiteral("Q|Q||0i|0|")}
        << QStringLiteral("Virheellinen verollinen hinta tiedoston rivillä 3: \"abc\".");
    // The sign the program writes in front of a negative price: the lines
    // after it are read too.
    QTest::newRow("minus sign U+2212")
        << 0 << QByteArray("H,Hyvitys,kpl,\"\xe2\x88\x92" "5,00\",,24\nP1,Uusi\n")
        << QStringList{QStringLiteral("P1|Uusi|kpl|100000x|2400|Palvelut"), QStringLiteral("H|Hyvitys|kpl|-50000x|2400|")}
        << QString();
    QTest::newRow("unclosed quote") << 0 << QByteArray("Q,\"Q\nP1,X\n") << unchanged
                                    << QStringLiteral("Sulkematon lainausmerkki tiedoston rivillä 2: kenttä jatkuu "
                                                      "tiedoston loppuun asti. Tarkista rivin lainausmerkit.");
    // A percent sign makes the rate invalid.
    QTest::newRow("bad VAT rate") << 0 << QByteArray("P1,X,kpl,5,6,24%\n") << unchanged
                                  << QStringLiteral("Virheellinen ALV-kanta tiedoston rivillä 2: \"24%\".");
    // 99999999 in hundredths would be 9999999900, past the int range, and the rate is refused.
    QTest::newRow("VAT rate beyond an int") << 0 << QByteArray("P1,X,kpl,,,99999999\n") << unchanged
                                            << QStringLiteral("Virheellinen ALV-kanta tiedoston rivillä 2: \"99999999\".");
    // A comma line read with semicolons is one field, taken as the product number "A,B,C". Product
    // numbers are text, so unlike the customer row this is no error.
    QTest::newRow("semicolon filter on a comma file")
        << 1 << QByteArray("A,B,C\n") << QStringList{storedProduct, QStringLiteral("A,B,C|||0i|0|")} << QString();
    QTest::newRow("NUL in a product number")
        << 0 << bytes("Q,Q\nP\0" "2,X\nS,S\n") << QStringList{storedProduct, QStringLiteral("Q|Q||0i|0|")}
        << QStringLiteral("Virheellinen arvo tiedoston rivillä 3: Nro sisältää NUL-merkin.");
    QTest::newRow("NUL in a category")
        << 0 << bytes("P1,X,kpl,,,,Pal\0velut\n") << unchanged
        << QStringLiteral("Virheellinen arvo tiedoston rivillä 2: Tuoteryhmä sisältää NUL-merkin.");
    QTest::newRow("CR line ends")
        << 0 << QByteArray("\rQ,Q\rP1,X\r\rS,\"S\rT\"\rx,y,,abc\r")
        << QStringList{QStringLiteral("P1|X|kpl|100000x|2400|Palvelut"), QStringLiteral("Q|Q||0i|0|"),
                       QStringLiteral("S|S\rT||0i|0|")}
        << QStringLiteral("Virheellinen veroton hinta tiedoston rivillä 8: \"abc\".");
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
    // The stored product keeps its id 5 whether it was updated or left alone.
    QCOMPARE(m_products->product(0)->id, 5);
    QCOMPARE(this->message(), message);
}

void TestMasterDataTransfer::customerXML_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QStringList>("rows");
    // The start of the message; empty when none is shown.
    QTest::addColumn<QString>("message");

    // For an existing number, XML replaces every field, l=sv included. The XML format has no
    // country, so country=X in the update row below is dropped.
    const QStringList unchanged{storedCustomer};
    // Element names match in any case, and the root's name does not matter.
    QTest::newRow("names in any case")
        << QByteArray("<Asiakkaat><CUSTOMER><CustNo>5</CustNo><Name>Iso</Name></CUSTOMER></Asiakkaat>")
        << QStringList{storedCustomer, QStringLiteral("5 name=Iso")} << QString();
    // Aliases, as the expectations show: company and person give the name, contactPerson the
    // contact, address or streetName the street, city or townName the town, and three spellings of
    // payment terms give the terms.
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
    // A business ID with its hyphen becomes an FI VAT number, 1234567-1 giving FI12345671, and
    // replaces the given SE1; without the hyphen it is dropped.
    QTest::newRow("business ID")
        << QByteArray("<r><customer><number>6</number><vatNumber>SE1</vatNumber><businessID>1234567-1</businessID>"
                      "</customer><customer><number>8</number><businessID>12345671</businessID></customer></r>")
        << QStringList{storedCustomer, QStringLiteral("6 vat=FI12345671"), QStringLiteral("8")} << QString();
    // Only direct children of the root are records: a customer inside another element is skipped,
    // and so is one nested inside a record.
    QTest::newRow("records only below the root")
        << QByteArray("<r><group><customer><number>6</number></customer></group><customer><number>8</number>"
                      "<extra><customer><number>9</number></customer></extra></customer></r>")
        << QStringList{storedCustomer, QStringLiteral("8")} << QString();
    // A root that is itself a customer is no record, so nothing merges and no box is shown.
    QTest::newRow("root named customer")
        << QByteArray("<customer><number>5</number><name>Juuri</name></customer>") << unchanged
        << QString();
    // A record numbered -5 or without a number is skipped silently; 0 is a valid number.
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
    // The record after a bad one is not merged.
    QTest::newRow("bad number before a good record")
        << QByteArray("<r><customer><number>x</number></customer><customer><number>7</number><name>B</name>"
                      "</customer><customer><number>6</number></customer></r>")
        << unchanged << QStringLiteral("Virheellinen asiakasnumero tiedoston rivillä 1: \"x\".");
    QTest::newRow("malformed document")
        << QByteArray("<r>\n<customer><number>5</number></customer>\n<customer><number>6</number>\n</r>")
        << QStringList{storedCustomer, QStringLiteral("5")} << QStringLiteral("Virheellinen XML-tiedosto rivillä 4: ");
    QTest::newRow("element inside a field")
        << QByteArray("<r><customer><number>5</number></customer>\n<customer><number>6</number><name><b>x</b></name>"
                      "</customer></r>")
        << QStringList{storedCustomer, QStringLiteral("5")} << QStringLiteral("Virheellinen XML-tiedosto rivillä 2: ");
    QTest::newRow("empty file") << QByteArray() << unchanged << QStringLiteral("Virheellinen XML-tiedosto rivillä 1: ");
    // XML says how it is encoded; bytes that are not what it says are an
    // error, never a U+FFFD in a name.
    QTest::newRow("Latin-1 bytes in a UTF-8 document")
        << QByteArray("<r><customer><number>4</number><name>K\xe4p</name></customer></r>") << unchanged
        << QStringLiteral("Virheellinen XML-tiedosto rivillä 1: ");
    // With the declaration, the same kind of bytes are read in that encoding. The expected text is
    // given as UTF-8 bytes for fromUtf8.
    QTest::newRow("declared Windows-1252")
        << QByteArray("<?xml version=\"1.0\" encoding=\"windows-1252\"?><r><customer><number>4</number>"
                      "<name>K\xe4p \x80</name></customer></r>")
        << QStringList{storedCustomer, QString::fromUtf8("4 name=K\xc3\xa4p \xe2\x82\xac")} << QString();
    // XML has no NUL character, written as it is or as a reference.
    QTest::newRow("NUL reference") << QByteArray("<r><customer><number>4</number><name>a&#0;b</name></customer></r>")
                                   << unchanged << QStringLiteral("Virheellinen XML-tiedosto rivillä 1: ");
    // A raw NUL byte fails the same way as the reference in the row before.
    QTest::newRow("NUL byte") << bytes("<r><customer><number>4</number><name>a\0b</name></customer></r>")
                              << unchanged << QStringLiteral("Virheellinen XML-tiedosto rivillä 1: ");
    // Without an encoding in the declaration the text is read as UTF-8, and &amp; is resolved to
    // &.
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
    // Prefix comparison, because the parser's error text ends the message.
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
    // Aliases: code or Number give the number, price or amount the price, which XML takes as
    // including VAT, vat or vatRate the rate, and unit or unitCode the unit. Any record element
    // name works, and both 12,5 and 12.5 give 125000.
    QTest::newRow("comma and point")
        << QByteArray("<products><product><code>A</code><price>12,5</price><vat>24</vat><category>C</category>"
                      "</product><ITEM><Number>B</Number><amount>12.5</amount><vatRate>25,5</vatRate>"
                      "<unitCode>h</unitCode></ITEM><product><code>C</code><unit>kg</unit><name>N</name></product>"
                      "</products>")
        << QStringList{storedProduct, QStringLiteral("A|||125000i|2400|"), QStringLiteral("B||h|125000i|2550|"),
                       QStringLiteral("C|N|kg|0i|0|")}
        << QString();
    // An update replaces every field: P1 loses the unit, price, rate and category it was not
    // given.
    QTest::newRow("existing number updated in place")
        << QByteArray("<r><product><code>P1</code><name>N</name></product></r>") << QStringList{QStringLiteral("P1|N||0i|0|")}
        << QString();
    // A product without a number is skipped silently.
    QTest::newRow("record without a number ignored")
        << QByteArray("<r><product><name>N</name><price>1</price></product></r>") << unchanged << QString();
    QTest::newRow("bad price") << QByteArray("<r>\n<product><code>A</code></product>\n<product><code>B</code>\n"
                                             "<price>abc</price></product><product><code>C</code></product></r>")
                               << QStringList{storedProduct, QStringLiteral("A|||0i|0|")}
                               << QStringLiteral("Virheellinen à-hinta tiedoston rivillä 4: \"abc\".");
    // The bad record comes first, so P1 after it is never updated.
    QTest::newRow("bad VAT rate before a good record")
        << QByteArray("<r><item><code>B</code><vat>x</vat></item><product><code>P1</code><name>N</name></product></r>")
        << unchanged << QStringLiteral("Virheellinen ALV-kanta tiedoston rivillä 1: \"x\".");
    QTest::newRow("bad VAT rate") << QByteArray("<r><product><code>B</code><vat>24 %</vat></product></r>") << unchanged
                                  << QStringLiteral("Virheellinen ALV-kanta tiedoston rivillä 1: \"24 %\".");
    // A truncated document keeps the record read before the end.
    QTest::newRow("malformed document")
        << QByteArray("<r><product><code>A</code></product><product>")
        << QStringList{storedProduct, QStringLiteral("A|||0i|0|")} << QStringLiteral("Virheellinen XML-tiedosto rivillä 1: ");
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

    // Each row gives the file name, its content, the filter picked in the dialog, and the
    // csvFormat the import must store.
    QTest::newRow("comma") << QStringLiteral("a.csv") << QByteArray("Nro\n5,Viisi\n") << commaFilter << 0;
    QTest::newRow("semicolon") << QStringLiteral("a.csv") << QByteArray("Nro\n5;Viisi\n") << semicolonFilter << 1;
    // An .XML extension, in any case, makes the file read as XML whatever the filter, and the
    // stored format still follows the filter: 1 for semicolons.
    QTest::newRow(".XML under a CSV filter")
        << QStringLiteral("a.XML") << QByteArray("<r><customer><number>5</number><name>Viisi</name></customer></r>")
        << semicolonFilter << 1;
    // The XML filter reads a .txt file as XML and stores format 0.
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

    // A subfolder, so the stored folder of the chosen file differs visibly from the starting
    // csvDirectory.
    QDir(m_folder->path()).mkdir(QStringLiteral("tiedostot"));
    const QString path = writeFile(QStringLiteral("tiedostot/") + fileName, content);
    QVERIFY(!path.isEmpty());
    QSettings *settings = m_registry->appSettings();
    settings->setValue(QStringLiteral("settingsWindow/csvDirectory"), m_folder->path());
    // Picks path in the next file dialog and selects the row's filter.
    m_answerer->queueHandler(ModalAnswerer::chooseFile(path, filter));
    MasterDataTransfer::importCustomers(m_parent.get(), m_registry.get(), m_customers.get());

    QCOMPARE(customerRows(), QStringList{QStringLiteral("5 name=Viisi")});
    QCOMPARE(message(), QString());
    // The chosen file's folder replaces the stored csvDirectory.
    QCOMPARE(settings->value(QStringLiteral("settingsWindow/csvDirectory")).toString(),
             QFileInfo(path).absolutePath());
    QCOMPARE(settings->value(QStringLiteral("settingsWindow/csvFormat")).toInt(), csvFormat);

    // The products' button reads its own format.
    const QString products = writeFile(QStringLiteral("tuotteet.csv"), "Nro\nA,Aa\n");
    // No filter is given, so the dialog's preselected one is taken. csvFormat ends at 0, although
    // the customer import left 1.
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
    // Checks that a file dialog with the product import's title came up, then rejects it.
    m_answerer->queueHandler([](QWidget *modal) {
        QVERIFY(qobject_cast<QFileDialog *>(modal));
        QCOMPARE(modal->windowTitle(), QStringLiteral("Tuo tuotetiedot tiedostosta"));
        static_cast<QFileDialog *>(modal)->reject();
    });
    MasterDataTransfer::importProducts(m_parent.get(), m_registry.get(), m_products.get());
    QCOMPARE(m_products->rowCount(), 0);
    // The cancel stores no folder and leaves csvFormat at 1.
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
        // The semicolon filter is picked, so the test can check that the format was stored before
        // the open failed.
        dialog->selectNameFilter(semicolonFilter);
        // Typed, not selected: selecting a folder would open it.
        dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(folder);
        // Accepted with the typed folder path as the chosen file.
        static_cast<QDialog *>(dialog)->done(QDialog::Accepted);
    });
    MasterDataTransfer::importCustomers(m_parent.get(), m_registry.get(), m_customers.get());
    const QList<ModalAnswerer::Message> &messages = m_answerer->messages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.first().icon, QMessageBox::Critical);
    QCOMPARE(messages.first().title, QLatin1String(title));
    QVERIFY2(messages.first().text.startsWith(QStringLiteral("Tiedoston lukeminen epäonnistui. ")),
             qPrintable(messages.first().text));
    // Nothing was imported.
    QCOMPARE(m_customers->rowCount(), 0);
    // The choice was stored before the file was opened.
    QCOMPARE(m_registry->appSettings()->value(QStringLiteral("settingsWindow/csvFormat")).toInt(), 1);
}

void TestMasterDataTransfer::exportsInOrderShown()
{
    addStoredCustomer();
    // Rows: stored customer 7; a new, unsaved one with only a name, numbered 8 by insertRow as the
    // export shows; one numbered 3; and a fourth added and removed again, which must not appear.
    m_customers->insertRow(1);
    m_customers->customer(1)->name = QStringLiteral("Uusi, tallentamaton");
    m_customers->insertRow(2);
    m_customers->customer(2)->number = 3;
    m_customers->insertRow(3);
    m_customers->removeRow(3);
    // The proxy sorts column 0 in descending order, 8, 7, 3. The export follows this view, passed
    // as the last argument, not the model's order.
    QSortFilterProxyModel shown;
    shown.setSourceModel(m_customers.get());
    shown.sort(0, Qt::DescendingOrder);

    const QString first = m_folder->filePath(QStringLiteral("asiakkaat.csv"));
    QString preselected;
    // preselected receives the filter the dialog offered; the handler then picks the semicolon
    // filter.
    m_answerer->queueHandler(ModalAnswerer::chooseFile(first, semicolonFilter, &preselected));
    MasterDataTransfer::exportCustomers(m_parent.get(), m_registry.get(), m_customers.get(), &shown);
    // With no format stored, the comma filter is preselected.
    QCOMPARE(preselected, commaFilter);
    QCOMPARE(message(), QString());
    QList<QByteArray> lines = readFile(first).split('\n');
    // A header, three records and the empty piece after the last newline make five parts.
    QCOMPARE(lines.size(), 5);
    QVERIFY(lines.at(0).startsWith("Nro;Nimi;"));
    // A name with a comma is quoted even in semicolon format.
    QVERIFY(lines.at(1).startsWith("8;\"Uusi, tallentamaton\";"));
    // Customer 7's empty street leaves an empty field between the name and the post code.
    QVERIFY(lines.at(2).startsWith("7;Vanha;;00100;"));
    QVERIFY(lines.at(3).startsWith("3;;"));
    // The picked filter is stored as format 1.
    QCOMPARE(m_registry->appSettings()->value(QStringLiteral("settingsWindow/csvFormat")).toInt(), 1);

    // The semicolon is preselected next time; the products' order is that
    // of the working copy when shown without a proxy.
    addStoredProduct();
    // A second product, with only the number A0.
    m_products->insertRow(1);
    m_products->product(1)->number = QStringLiteral("A0");
    QDir(m_folder->path()).mkdir(QStringLiteral("muualla"));
    const QString second = m_folder->filePath(QStringLiteral("muualla/tuotteet.csv"));
    m_answerer->queueHandler(ModalAnswerer::chooseFile(second, QString(), &preselected));
    // The model passed as its own view gives working-copy order: P1, then A0.
    MasterDataTransfer::exportProducts(m_parent.get(), m_registry.get(), m_products.get(), m_products.get());
    // The stored semicolon format is preselected now.
    QCOMPARE(preselected, semicolonFilter);
    lines = readFile(second).split('\n');
    QCOMPARE(lines.size(), 4);
    // Only the start of the price is pinned here; the rest of its text is not.
    QVERIFY(lines.at(1).startsWith("P1;Vanha;kpl;10"));
    QVERIFY(lines.at(2).startsWith("A0;"));
    // csvDirectory follows the folder of the latest export.
    QCOMPARE(m_registry->appSettings()->value(QStringLiteral("settingsWindow/csvDirectory")).toString(),
             QFileInfo(second).absolutePath());

    // What was exported reads back.
    m_products->removeRow(1);
    // Row 1 goes first so that index 0 still means P1.
    m_products->removeRow(0);
    QFile file(second);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Read with format 1, as written; both products return as new rows with the values exported.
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
    // A rejected export dialog writes no file and stores no settingsWindow key at all.
    QVERIFY(m_registry->appSettings()->allKeys().filter(QStringLiteral("settingsWindow")).isEmpty());
    QCOMPARE(QDir(m_folder->path()).entryList(QStringList{QStringLiteral("*.csv")}), QStringList());
    QVERIFY(m_answerer->messages().isEmpty());
}

void TestMasterDataTransfer::failedExportSays()
{
    addStoredProduct();
    // A folder in place of the file: the dialog takes the name, the write fails.
    const QString taken = m_folder->filePath(QStringLiteral("varattu.csv"));
    // The name is a folder, so the dialog takes it but the write fails.
    QVERIFY(QDir().mkpath(taken));
    m_answerer->queueHandler([taken](QWidget *modal) {
        auto *dialog = static_cast<QFileDialog *>(modal);
        // Typed, not selected: selecting a folder would open it.
        dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(taken);
        static_cast<QDialog *>(dialog)->done(QDialog::Accepted);
    });
    // The failure is shown as a critical box with the dialog's title.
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
    // A real company on the row's backend, opened through a registry and a main model.
    TestCompany company(backend);
    Registry registry;
    MainModel mainModel(&registry);
    QVERIFY(company.open(&registry, &mainModel));
    std::unique_ptr<Query> query(registry.database()->query());
    Customer stored;
    stored.number = 7;
    stored.name = QStringLiteral("Vanha");
    stored.setProperty(QStringLiteral("l"), QStringLiteral("sv"));
    // saveCustomer gives stored its id, compared at the end to show that 7 was updated and not
    // added again.
    QVERIFY(query->saveCustomer(&stored));
    Product product;
    product.number = QStringLiteral("P1");
    product.name = QStringLiteral("Vanha");
    QVERIFY(query->saveProduct(&product));
    // The registry is filled from the database, so copyFromRegistry starts the working copies from
    // stored records.
    QVERIFY(registry.fetchCustomers(query.get()));
    QVERIFY(registry.fetchProducts(query.get()));

    EditableCustomerTableModel customers(&registry);
    customers.copyFromRegistry();
    EditableProductTableModel products(&registry);
    products.copyFromRegistry();
    // Customer 7 gets name Uusi and c2 set to "c2", with every other column empty; 8 has only
    // empty fields after its number.
    QByteArray customerFile("Nro\n7,Uusi,,,,,,,,,,,,,,,c2\n8,,\n");
    QBuffer customerBuffer(&customerFile);
    QVERIFY(customerBuffer.open(QIODevice::ReadOnly));
    MasterDataTransfer::importCustomersFromCSV(m_parent.get(), &customers, &customerBuffer, 0);
    // The empty name element gives P2 an empty name, which must be saved as empty text.
    QByteArray productFile("<r><product><code>P1</code><price>2,5</price></product><product><code>P2</code>"
                           "<name/></product></r>");
    QBuffer productBuffer(&productFile);
    QVERIFY(productBuffer.open(QIODevice::ReadOnly));
    MasterDataTransfer::importProductsFromXML(m_parent.get(), &products, &productBuffer);
    QCOMPARE(message(), QString());

    // Both saves run in one transaction. committed tells the models about the commit only after
    // the database's own commit succeeded.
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
    // Sorted, so the registry's order does not matter. The CSV update kept l=sv, while the columns
    // left empty stored nothing for the cleared fields.
    QCOMPARE(stored2, (QStringList{QStringLiteral("7 name=Uusi c2=c2 l=sv"), QStringLiteral("8")}));
    bool found = false;
    // The same id as the record saved before the import, so the row was updated in place.
    QCOMPARE(registry.customerByNumber(7, found)->id, stored.id);
    QStringList storedProducts;
    // A new company comes with a product of its own.
    for (int i = 0; i < registry.productCount(); ++i) {
        // Only the products numbered with P are compared.
        if (registry.product(i)->number.startsWith(QLatin1Char('P')))
            storedProducts << describe(registry.product(i));
    }
    storedProducts.sort();
    // The XML price 2,5 includes VAT: 25000, marked as VAT included.
    QCOMPARE(storedProducts, (QStringList{QStringLiteral("P1|||25000i|0|"), QStringLiteral("P2|||0i|0|")}));
    QCOMPARE(registry.productByNumber(QStringLiteral("P1"), found)->id, product.id);
}

void TestMasterDataTransfer::exportedCustomerLayout_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("row");

    // As the customer list export writes it.
    const QByteArray exported("Nro,Nimi,L\xc3\xa4hiosoite,Postinumero,Postitoimipaikka,Maa,Yhteyshenkil\xc3\xb6,"
                              "S\xc3\xa4hk\xc3\xb6postiosoite,Puhelinnumero,VAT-numero,Viitenumero,Maksuehdot,"
                              "Verkkolaskuv\xc3\xa4litt\xc3\xa4j\xc3\xa4n tunnus,Verkkolaskuosoite,Oma 1,Oma 2");
    // Under this header the 16 columns skip e3: i1 and i2 go to e1 and e2, o1 and o2 to c1 and c2,
    // and the stored e3 OVT7 is kept.
    QTest::newRow("export header: no EDI code column")
        << exported << QByteArray("7,N,,,,,,,,,,,i1,i2,o1,o2")
        << QStringLiteral("7 name=N c1=o1 c2=o2 e1=i1 e2=i2 e3=OVT7 l=sv");
    // The header is still recognised in upper case and with blanks around the commas.
    QTest::newRow("export header in other case, with blanks")
        << exported.toUpper().replace(",", " , ") << QByteArray("7,N,,,,,,,,,,,i1,i2,o1,o2")
        << QStringLiteral("7 name=N c1=o1 c2=o2 e1=i1 e2=i2 e3=OVT7 l=sv");
    // A short line empties e2, c1 and c2, and e3 is still kept.
    QTest::newRow("export header, empty columns at the end")
        << exported << QByteArray("7,N,,,,,,,,,,,i1") << QStringLiteral("7 name=N e1=i1 e3=OVT7 l=sv");
    // Files of the import's own layout read as before, whatever the header.
    QTest::newRow("17 columns") << QByteArray("Nro,Nimi,Osoite") << QByteArray("7,N,,,,,,,,,,,i1,i2,i3,o1,o2")
                                << QStringLiteral("7 name=N c1=o1 c2=o2 e1=i1 e2=i2 e3=i3 l=sv");
    // One header column more, and the file is read in the 17-column layout, so e3 takes i3.
    QTest::newRow("export header and one more column")
        << exported + ",OVT" << QByteArray("7,N,,,,,,,,,,,i1,i2,i3,o1")
        << QStringLiteral("7 name=N c1=o1 e1=i1 e2=i2 e3=i3 l=sv");
    // One column fewer does the same.
    QTest::newRow("export header without the last column")
        << exported.left(exported.lastIndexOf(',')) << QByteArray("7,N,,,,,,,,,,,i1,i2,i3,o1")
        << QStringLiteral("7 name=N c1=o1 e1=i1 e2=i2 e3=i3 l=sv");
}

namespace {

// A file on a slow disk: each read takes a while and brings little.
class SlowBuffer : public QBuffer
{
public:
    using QBuffer::QBuffer;

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        QTest::qSleep(20);
        // At most 1024 bytes per read after a 20 ms pause, so the 3000-line file takes long enough
        // for the import's progress window to come up.
        return QBuffer::readData(data, qMin<qint64>(maxSize, 1024));
    }
};

} // namespace

// A long import whose progress window came up ends with its message about
// a bad record: the window is gone first, and Return closes the message.
void TestMasterDataTransfer::longImportMessageAnsweredByKey()
{
    // Only the keyboard answers here.
    m_answerer.reset();
    // The parent is shown as an application-modal window, so the progress window and the box come
    // up over a window on screen.
    m_parent->setWindowModality(Qt::ApplicationModal);
    m_parent->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_parent.get()));
    QByteArray content("Nro,Nimi\n");
    for (int number = 1; number <= 3000; ++number)
        content += QByteArray::number(number) + ",Asiakas " + QByteArray::number(number) + "\n";
    content += "x1,Virhe\n";
    SlowBuffer buffer(&content);
    QVERIFY(buffer.open(QIODevice::ReadOnly));

    bool progressShown = false;
    QTimer watcher;
    watcher.setInterval(20);
    // Every 20 ms, while no message box is the active modal, this notes whether the progress
    // window is up; once the box is there, it no longer counts.
    connect(&watcher, &QTimer::timeout, this, [&] {
        if (!QApplication::activeModalWidget() || !QApplication::activeModalWidget()->inherits("QMessageBox"))
            progressShown = progressShown || KeyboardUser::progressVisible();
    });
    watcher.start();
    // Waits for a window of class QMessageBox, answers it with Return, and records what it saw.
    KeyboardUser user(KeyboardUser::ofClass("QMessageBox"), Qt::Key_Return);
    MasterDataTransfer::importCustomersFromCSV(m_parent.get(), m_customers.get(), &buffer, 0);
    watcher.stop();

    // The progress window was seen during the import.
    QVERIFY(progressShown);
    QVERIFY(user.sawWindow());
    QCOMPARE(user.text(), QStringLiteral("Virheellinen asiakasnumero tiedoston rivillä 3002: \"x1\"."));
    QCOMPARE(user.receiver(), QStringLiteral("QMessageBox"));
    // When the box came up, the progress window was already gone, so Return went to the box alone.
    QVERIFY(!user.sawProgress());
    QVERIFY(user.closedByKey());
    QVERIFY(!KeyboardUser::progressVisible());
    // All 3000 lines before the bad one stay merged.
    QCOMPARE(m_customers->rowCount(), 3000);
    m_parent->hide();
}

// The customer list export writes 16 columns, without the EDI code: a file
// with its header is read in that layout, so that nothing slides into the
// EDI code, which Finvoice sends as the buyer's identifier.
void TestMasterDataTransfer::exportedCustomerLayout()
{
    QFETCH(QByteArray, header);
    QFETCH(QByteArray, line);
    QFETCH(QString, row);

    addStoredCustomer();
    // e3 set, so each row shows whether the line keeps or overwrites it.
    m_customers->customer(0)->setProperty(QStringLiteral("e3"), QStringLiteral("OVT7"));
    QByteArray content = header + "\r\n" + line + "\r\n";
    QBuffer buffer(&content);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    // Comma format; lines end in CR LF.
    MasterDataTransfer::importCustomersFromCSV(m_parent.get(), m_customers.get(), &buffer, 0);
    QCOMPARE(message(), QString());
    QCOMPARE(customerRows(), QStringList{row});
}

void TestMasterDataTransfer::firstOfTwoRowsTakesImport_data()
{
    QTest::addColumn<bool>("products");
    QTest::addColumn<bool>("xml");
    QTest::addColumn<QByteArray>("content");

    QTest::newRow("customer CSV") << false << false << QByteArray("Nro,Nimi\n7,Uusi\n");
    QTest::newRow("customer XML") << false << true
                                  << QByteArray("<r><customer><number>7</number><name>Uusi</name></customer></r>");
    QTest::newRow("product CSV") << true << false << QByteArray("Nro,Nimi\nP1,Uusi\n");
    QTest::newRow("product XML") << true << true
                                 << QByteArray("<r><product><code>P1</code><name>Uusi</name></product></r>");
}

// The working copy may hold one number twice (typed in, or stored so
// before): the import updates the first of the rows, as a lookup of the
// number does, and leaves the second alone.
void TestMasterDataTransfer::firstOfTwoRowsTakesImport()
{
    QFETCH(bool, products);
    QFETCH(bool, xml);
    QFETCH(QByteArray, content);

    QBuffer buffer(&content);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QStringList names;
    if (products) {
        // Rows P1, P0, P1 with ids 10 to 12. An import of P1 must change row 0 only.
        for (int row = 0; row < 3; ++row) {
            m_products->insertRow(row);
            m_products->product(row)->id = 10 + row;
            m_products->product(row)->number = row == 1 ? QStringLiteral("P0") : QStringLiteral("P1");
            m_products->product(row)->name = QStringLiteral("Rivi %1").arg(row);
        }
        if (xml)
            MasterDataTransfer::importProductsFromXML(m_parent.get(), m_products.get(), &buffer);
        else
            MasterDataTransfer::importProductsFromCSV(m_parent.get(), m_products.get(), &buffer, 0);
        for (int row = 0; row < m_products->rowCount(); ++row)
            names << m_products->product(row)->number + QLatin1Char(' ') + m_products->product(row)->name;
        // Row 2, the second P1, keeps its name.
        QCOMPARE(names, (QStringList{QStringLiteral("P1 Uusi"), QStringLiteral("P0 Rivi 1"), QStringLiteral("P1 Rivi 2")}));
    } else {
        // The same for customers: numbers 7, 6, 7.
        for (int row = 0; row < 3; ++row) {
            m_customers->insertRow(row);
            m_customers->customer(row)->id = 10 + row;
            m_customers->customer(row)->number = row == 1 ? 6 : 7;
            m_customers->customer(row)->name = QStringLiteral("Rivi %1").arg(row);
        }
        if (xml)
            MasterDataTransfer::importCustomersFromXML(m_parent.get(), m_customers.get(), &buffer);
        else
            MasterDataTransfer::importCustomersFromCSV(m_parent.get(), m_customers.get(), &buffer, 0);
        for (int row = 0; row < m_customers->rowCount(); ++row)
            names << QString::number(m_customers->customer(row)->number) + QLatin1Char(' ') + m_customers->customer(row)->name;
        QCOMPARE(names, (QStringList{QStringLiteral("7 Uusi"), QStringLiteral("6 Rivi 1"), QStringLiteral("7 Rivi 2")}));
    }
    QCOMPARE(message(), QString());
}

void TestMasterDataTransfer::faultyFiles_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("csvFormat");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("message");

    // The stored customer as describe gives it after e3 is set below.
    const QStringList unchanged{QStringLiteral("7 name=Vanha post=00100 c2=Y e1=X e3=OVT7 l=sv")};
    QTest::newRow("unclosed quote")
        << fixture("customers-unclosed-quote.csv") << 0
        << QStringList{unchanged.first(), QStringLiteral("9 name=Alku Oy street=Katu 1")}
        << QStringLiteral("Sulkematon lainausmerkki tiedoston rivillä 3: kenttä jatkuu tiedoston loppuun asti. "
                          "Tarkista rivin lainausmerkit.");
    // An exported list saved again by a spreadsheet program on Windows:
    // read as Windows-1252, and still in the export's layout.
    QTest::newRow("Windows-1252")
        << fixture("customers-windows-1252.csv") << 1
        << QStringList{QString::fromUtf8("7 name=Mäkelä Oy street=Härkätie 5 post=00100 town=Hämeenlinna country=Suomi "
                                         "contact=Åsa Öhman email=asa@example.com phone=040 1 vat=FI12345678 "
                                         "ref=12344 terms=14 pv c1=Hinta 5 € e3=OVT7 l=sv"),
                       QString::fromUtf8("8 name=Kööpenhamina \"Ab\" c2=Ää e1=003721291126 e2=0037123")}
        << QString();
    // A file that mixes the two encodings is refused as a whole: nothing merges, and the line
    // given is that of the first byte that fits neither.
    QTest::newRow("UTF-8 and Windows-1252 mixed")
        << fixture("customers-mixed-encodings.csv") << 0 << unchanged
        << QStringLiteral("Virheellinen merkki tiedoston rivillä 3: tiedosto ei ole UTF-8- eikä "
                          "Windows-1252-merkistössä. Tallenna se UTF-8-muodossa ja tuo uudelleen.");
    // A list saved by a spreadsheet program that ends its lines in CR alone.
    QTest::newRow("CR line ends")
        << fixture("customers-cr-line-ends.csv") << 1
        << QStringList{QString::fromUtf8("7 name=Mäkelä Oy street=Katu 1\rB 2 l=sv"), QStringLiteral("8 name=Ab")}
        << QStringLiteral("Virheellinen asiakasnumero tiedoston rivillä 5: \"x\".");
    // Over-long values are read; saving refuses them (below).
    QTest::newRow("too long")
        << fixture("customers-too-long.csv") << 0
        << QStringList{unchanged.first(), QStringLiteral("9 name=Sopiva Oy street=Katu 1"),
                       QString::fromUtf8("10 name=%1 street=Katu 2").arg(QString::fromUtf8("Pitkä").repeated(60))}
        << QString();
}

// Files as they come from elsewhere: none of them may put a U+FFFD or a
// swallowed line into the working copy.
void TestMasterDataTransfer::faultyFiles()
{
    QFETCH(QString, fileName);
    QFETCH(int, csvFormat);
    QFETCH(QStringList, rows);
    QFETCH(QString, message);

    // The same stored customer as in the other cases, with e3 set too.
    addStoredCustomer();
    m_customers->customer(0)->setProperty(QStringLiteral("e3"), QStringLiteral("OVT7"));
    QFile file(fileName);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(fileName));
    // The fixture files are read straight from disk.
    MasterDataTransfer::importCustomersFromCSV(m_parent.get(), m_customers.get(), &file, csvFormat);
    QCOMPARE(this->message(), message);
    QCOMPARE(customerRows(), rows);
    // Checked on every row, because a replacement character would show only as one changed letter.
    for (const QString &row : customerRows())
        QVERIFY2(!row.contains(QChar(QChar::ReplacementCharacter)), qPrintable(row));
}

void TestMasterDataTransfer::overlongValuesRefusedOnSave_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<bool>("products");
    QTest::addColumn<QString>("error");

    // The same words on both backends. The customer name in the fixture repeats a five-letter word
    // 60 times, 300 characters against a limit of 200; the product name has 101 against 100.
    for (const char *backend : {"sqlite", "postgresql"}) {
        QTest::addRow("%s customers", backend)
            << QString::fromLatin1(backend) << false
            << QStringLiteral("Asiakkaan 10 kenttä \"Nimi\" on liian pitkä: 300 merkkiä, enintään 200.");
        QTest::addRow("%s products", backend)
            << QString::fromLatin1(backend) << true
            << QStringLiteral("Tuotteen T2 kenttä \"Nimi\" on liian pitkä: 101 merkkiä, enintään 100.");
    }
}

// A file with a value longer than its database column is imported, and the
// save refuses it with the same words on both backends; nothing of the
// save is stored, not even the records before the long one.
void TestMasterDataTransfer::overlongValuesRefusedOnSave()
{
    QFETCH(QString, backend);
    QFETCH(bool, products);
    QFETCH(QString, error);
    TestCompany company(backend);
    Registry registry;
    MainModel mainModel(&registry);
    QVERIFY(company.open(&registry, &mainModel));
    std::unique_ptr<Query> query(registry.database()->query());
    QVERIFY(registry.fetchCustomers(query.get()));
    QVERIFY(registry.fetchProducts(query.get()));
    // Counts before the import, compared with the counts after the rollback.
    const int customersBefore = registry.customerCount();
    const int productsBefore = registry.productCount();

    EditableCustomerTableModel customers(&registry);
    customers.copyFromRegistry();
    EditableProductTableModel productModel(&registry);
    productModel.copyFromRegistry();
    QFile file(fixture(products ? "products-too-long.csv" : "customers-too-long.csv"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    if (products)
        MasterDataTransfer::importProductsFromCSV(m_parent.get(), &productModel, &file, 0);
    else
        MasterDataTransfer::importCustomersFromCSV(m_parent.get(), &customers, &file, 0);
    QCOMPARE(message(), QString());
    // The file adds two records of its kind; the import itself does not check lengths.
    QCOMPARE(customers.rowCount(), customersBefore + (products ? 0 : 2));
    QCOMPARE(productModel.rowCount(), productsBefore + (products ? 2 : 0));

    QVERIFY(registry.database()->transaction());
    // && stops at the first failed save, so on the customer rows the products are never saved.
    const bool saved = customers.saveCustomers(query.get()) && productModel.saveProducts(query.get());
    QVERIFY(!saved);
    // lastError carries the refusal; the rollback then leaves the database as it was, which the
    // counts confirm.
    QCOMPARE(query->lastError(), error);
    QVERIFY(registry.database()->rollback());
    customers.rolledBack();
    productModel.rolledBack();

    QVERIFY(registry.fetchCustomers(query.get()));
    QVERIFY(registry.fetchProducts(query.get()));
    QCOMPARE(registry.customerCount(), customersBefore);
    QCOMPARE(registry.productCount(), productsBefore);
}

void TestMasterDataTransfer::roundTrip_data()
{
    // addColumn needs Customer and Product declared as Qt metatypes.
    QTest::addColumn<Customer>("customer");
    QTest::addColumn<Product>("product");

    const auto customer = [](const QString &name) {
        Customer record;
        // Cleared first, so every field starts from a known value before the few that are set.
        record.clear();
        record.id = 70;
        record.number = 7;
        record.name = name;
        return record;
    };
    // Every product is P1 with id 5, unit kpl and VAT 24, so the rows differ only in name and
    // price.
    const auto product = [](const QString &name, long long amount, bool vatExcluded) {
        Product record;
        record.clear();
        record.id = 5;
        record.number = QStringLiteral("P1");
        record.name = name;
        record.unitCode = QStringLiteral("kpl");
        record.vatRate = 2400;
        record.amount = amount;
        record.vatExcluded = vatExcluded;
        return record;
    };

    QTest::newRow("plain") << customer(QStringLiteral("Asiakas Oy")) << product(QStringLiteral("Tuote"), 125000, false);
    // A negative price without VAT; productCSV shows that the minus sign the program writes reads
    // back.
    QTest::newRow("negative price") << customer(QStringLiteral("Hyvitys Oy"))
                                    << product(QStringLiteral("Hyvitys"), -50000, true);
    // A negative price with VAT that is not a round number.
    QTest::newRow("negative price with VAT") << customer(QStringLiteral("Hyvitys Oy"))
                                             << product(QStringLiteral("Hyvitys"), -12345, false);
    // Single and doubled quotes inside the name.
    QTest::newRow("quotes") << customer(QStringLiteral("Oy \"Ab\" \"\"Ltd")) << product(QStringLiteral("\"Paras\""), 1, true);
    // Both delimiters inside the values, so each format must quote them.
    QTest::newRow("delimiters inside")
        << customer(QStringLiteral("Virtanen, Matti; Oy")) << product(QStringLiteral("a,b;c"), 99999, false);
    {
        // LF and CR LF inside the name, a break in the street, and blanks around the terms must
        // all survive.
        Customer lines = customer(QStringLiteral("Rivi 1\nRivi 2\r\nRivi 3"));
        lines.streetName = QStringLiteral("Katu 1\nB 2");
        lines.paymentTerms = QStringLiteral(" 14 pv netto ");
        QTest::newRow("line breaks and blanks") << lines << product(QStringLiteral("Rivi 1\nRivi 2"), 0, true);
    }
    {
        // Letters beyond ASCII, a euro sign, and a contact that ends with a four-byte UTF-8
        // character.
        Customer letters = customer(QString::fromUtf8("Äijälä & Öhman Åb"));
        letters.townName = QString::fromUtf8("Hämeenlinna");
        letters.country = QString::fromUtf8("Suomi €");
        letters.contact = QString::fromUtf8("Sörkkä \xf0\x9f\x98\x80");
        Product euros = product(QString::fromUtf8("Kahvi ☕ 5 €"), 50000, false);
        euros.unitCode = QString::fromUtf8("m²");
        euros.category = QString::fromUtf8("Jäätelöt");
        euros.vatRate = 1400;
        QTest::newRow("letters and signs") << letters << euros;
    }
    {
        Customer full = customer(QStringLiteral("Täysi Oy"));
        full.streetName = QStringLiteral("Katu 1 A 2");
        // Ten characters, the most a post code may have.
        full.postCode = QStringLiteral("FI-00100 H");
        full.townName = QStringLiteral("Helsinki");
        full.country = QStringLiteral("Suomi");
        full.contact = QStringLiteral("Maija Meikäläinen");
        full.emailAddress = QStringLiteral("maija@example.com");
        full.phoneNumber = QStringLiteral("+358 40 123 4567");
        full.vatNumber = QStringLiteral("FI12345678");
        full.referenceNumber = QStringLiteral("12344");
        full.paymentTerms = QStringLiteral("14 päivää netto");
        full.setProperty(QStringLiteral("e1"), QStringLiteral("003721291126"));
        full.setProperty(QStringLiteral("e2"), QStringLiteral("FI7429501800000014"));
        full.setProperty(QStringLiteral("e3"), QStringLiteral("003712345678"));
        full.setProperty(QStringLiteral("c1"), QStringLiteral("oma, \"yksi\""));
        full.setProperty(QStringLiteral("c2"), QStringLiteral("oma;kaksi\nrivi"));
        full.setProperty(QStringLiteral("l"), QStringLiteral("sv"));
        // The largest price here, 1234,5678 without VAT, with a 25,5 rate and a comma inside the
        // category.
        Product vat = product(QStringLiteral("Puolikas"), 12345678, true);
        vat.vatRate = 2550;
        vat.category = QStringLiteral("Palvelut, muut");
        QTest::newRow("every field, e-invoice and custom fields, post code of 10") << full << vat;
    }
}

// What the program exports imports back into the same records, field by
// field: into the working copy it came from (nothing changes), and into an
// empty one (every field the file holds arrives). The program exports the
// lists as CSV only; the XML readers get the same records written in their
// format, as another program would.
void TestMasterDataTransfer::roundTrip()
{
    QFETCH(Customer, customer);
    QFETCH(Product, product);

    m_customers->insertRow(0);
    // copy writes the test's record into the model's row, id 70 included.
    customer.copy(m_customers->customer(0));
    m_products->insertRow(0);
    product.copy(m_products->product(0));
    // The expected fields, taken before any import.
    const QStringList customerFields = fieldsOf(&customer);
    const QStringList productFields = fieldsOf(&product);
    // Neither the export nor the XML format has the EDI code or the language.
    Customer withoutCodes = customer;
    // Cleared from the copy used to check the import into an empty model.
    withoutCodes.properties.remove(QStringLiteral("e3"));
    withoutCodes.properties.remove(QStringLiteral("l"));

    // Each format writes its own files, so the semicolon round trip never reads the comma file.
    for (const QString &filter : {commaFilter, semicolonFilter}) {
        const int csvFormat = filter == semicolonFilter ? 1 : 0;
        const QString customerFile = m_folder->filePath(QStringLiteral("asiakkaat-%1.csv").arg(csvFormat));
        const QString productFile = m_folder->filePath(QStringLiteral("tuotteet-%1.csv").arg(csvFormat));
        m_answerer->queueHandler(ModalAnswerer::chooseFile(customerFile, filter));
        MasterDataTransfer::exportCustomers(m_parent.get(), m_registry.get(), m_customers.get(), m_customers.get());
        m_answerer->queueHandler(ModalAnswerer::chooseFile(productFile, filter));
        MasterDataTransfer::exportProducts(m_parent.get(), m_registry.get(), m_products.get(), m_products.get());
        QCOMPARE(message(), QString());

        QFile customers(customerFile);
        QVERIFY(customers.open(QIODevice::ReadOnly));
        // Back into the same working copy, matched by number 7 and P1: every field must come back
        // unchanged, and the ids must stay.
        MasterDataTransfer::importCustomersFromCSV(m_parent.get(), m_customers.get(), &customers, csvFormat);
        QFile products(productFile);
        QVERIFY(products.open(QIODevice::ReadOnly));
        MasterDataTransfer::importProductsFromCSV(m_parent.get(), m_products.get(), &products, csvFormat);
        QCOMPARE(message(), QString());
        QCOMPARE(m_customers->rowCount(), 1);
        QCOMPARE(fieldsOf(m_customers->customer(0)), customerFields);
        QCOMPARE(m_customers->customer(0)->id, 70);
        QCOMPARE(m_products->rowCount(), 1);
        QCOMPARE(fieldsOf(m_products->product(0)), productFields);
        QCOMPARE(m_products->product(0)->id, 5);

        // A fresh registry and models: every record arrives as new, with only what the file holds.
        Registry registry;
        EditableCustomerTableModel emptyCustomers(&registry);
        EditableProductTableModel emptyProducts(&registry);
        // seek(0) rereads the files that are already open.
        QVERIFY(customers.seek(0));
        MasterDataTransfer::importCustomersFromCSV(m_parent.get(), &emptyCustomers, &customers, csvFormat);
        QVERIFY(products.seek(0));
        MasterDataTransfer::importProductsFromCSV(m_parent.get(), &emptyProducts, &products, csvFormat);
        QCOMPARE(message(), QString());
        QCOMPARE(emptyCustomers.rowCount(), 1);
        // e3 and l are not exported, so the empty copy lacks them.
        QCOMPARE(fieldsOf(emptyCustomers.customer(0)), fieldsOf(&withoutCodes));
        QCOMPARE(emptyProducts.rowCount(), 1);
        QCOMPARE(fieldsOf(emptyProducts.product(0)), productFields);
    }

    // XML: the fields the format has; the price is one with VAT.
    QByteArray customerXml;
    // Written by hand with QXmlStreamWriter, as another program would write them.
    QByteArray productXml;
    {
        QXmlStreamWriter writer(&customerXml);
        writer.writeStartDocument();
        writer.writeStartElement(QStringLiteral("customers"));
        writer.writeStartElement(QStringLiteral("customer"));
        writer.writeTextElement(QStringLiteral("number"), QString::number(customer.number));
        writer.writeTextElement(QStringLiteral("name"), customer.name);
        writer.writeTextElement(QStringLiteral("contactPerson"), customer.contact);
        writer.writeTextElement(QStringLiteral("streetName"), customer.streetName);
        writer.writeTextElement(QStringLiteral("postCode"), customer.postCode);
        writer.writeTextElement(QStringLiteral("townName"), customer.townName);
        writer.writeTextElement(QStringLiteral("phoneNumber"), customer.phoneNumber);
        writer.writeTextElement(QStringLiteral("emailAddress"), customer.emailAddress);
        writer.writeTextElement(QStringLiteral("paymentTerms"), customer.paymentTerms);
        writer.writeTextElement(QStringLiteral("vatNumber"), customer.vatNumber);
        writer.writeEndDocument();

        QXmlStreamWriter products(&productXml);
        products.writeStartDocument();
        products.writeStartElement(QStringLiteral("products"));
        products.writeStartElement(QStringLiteral("product"));
        products.writeTextElement(QStringLiteral("code"), product.number);
        products.writeTextElement(QStringLiteral("name"), product.name);
        products.writeTextElement(QStringLiteral("unit"), product.unitCode);
        // Grouping is off, so a large price has no thousands separators, which the import would
        // refuse.
        DecimalFormat price(Constants::amountFractionDigits, Constants::amountMinFractionDigits);
        price.setGrouping(false);
        // The XML reader takes the price as including VAT, so the VAT-included amount is written.
        products.writeTextElement(QStringLiteral("price"), price.format(product.amountVatIncluded()));
        DecimalFormat percentage(Constants::percentageFractionDigits, Constants::percentageMinFractionDigits);
        // The rate is written as a percentage text, 2550 as 25,5.
        products.writeTextElement(QStringLiteral("vat"), percentage.format(product.vatRate));
        products.writeEndDocument();
    }
    // The writer leaves a carriage return as it is, and a reader turns a
    // CR LF in text into LF, as XML says; as a reference it stays.
    customerXml.replace("\r", "&#13;");
    // Done for both documents, since names and units in the data contain CRs.
    productXml.replace("\r", "&#13;");
    Registry registry;
    EditableCustomerTableModel xmlCustomers(&registry);
    EditableProductTableModel xmlProducts(&registry);
    QBuffer customerBuffer(&customerXml);
    QVERIFY(customerBuffer.open(QIODevice::ReadOnly));
    MasterDataTransfer::importCustomersFromXML(m_parent.get(), &xmlCustomers, &customerBuffer);
    QBuffer productBuffer(&productXml);
    QVERIFY(productBuffer.open(QIODevice::ReadOnly));
    MasterDataTransfer::importProductsFromXML(m_parent.get(), &xmlProducts, &productBuffer);
    QCOMPARE(message(), QString());
    Customer xmlFields = customer;
    // Country, reference number and properties are not in the XML format, so they are expected
    // empty.
    xmlFields.country.clear();
    xmlFields.referenceNumber.clear();
    xmlFields.properties.clear();
    QCOMPARE(xmlCustomers.rowCount(), 1);
    QCOMPARE(fieldsOf(xmlCustomers.customer(0)), fieldsOf(&xmlFields));
    Product xmlProduct = product;
    // The expected product is set to the VAT-included price, as the reader stores it; the category
    // is not in the format.
    xmlProduct.setAmountVatIncluded(product.amountVatIncluded());
    xmlProduct.category.clear();
    QCOMPARE(xmlProducts.rowCount(), 1);
    QCOMPARE(fieldsOf(xmlProducts.product(0)), fieldsOf(&xmlProduct));
}

QTEST_MAIN(TestMasterDataTransfer)
#include "tst_masterdatatransfer.moc"
