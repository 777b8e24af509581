/*
 * Checks the exact text CommandResponse writes to a QTextStream. Each test starts one or more
 * responses, prints records or single values between startResponse and endResponse, and then
 * compares the whole captured output with one expected string. init gives every test a fresh
 * output string, stream and response, so each expected string begins at that test's first
 * response. The expected texts pin the framing of responses and records, the escaping done by
 * formatJsonString, and how the integer fields of each domain type are scaled into decimal
 * numbers.
 */
#include "cli/commandresponse.h"
#include "core/bankaccount.h"
#include "core/customer.h"
#include "core/invoice.h"
#include "core/invoiceitem.h"
#include "core/payment.h"
#include "core/product.h"

#include <QtTest>

#include <memory>

class tst_CommandResponse : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void documentedExample();
    void emptyFind();
    void formatJsonString_data();
    void formatJsonString();
    void payment();
    void invoice();
    void customerCustomFields_data();
    void customerCustomFields();
    void invoiceItem();
    void product();

private:
    // Collects everything the stream writes; each test compares it only after its last
    // endResponse.
    QString m_output;
    // Writes into m_output. It is declared before m_response, so members are destroyed in reverse
    // order and the response goes before the stream it was given a raw pointer to.
    std::unique_ptr<QTextStream> m_stream;
    std::unique_ptr<CommandResponse> m_response;
};

void tst_CommandResponse::init()
{
    // The numbers are written for programs: the locale must not matter.
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
    // Clearing the text and rebuilding the stream and response before each test keeps one test's
    // output or open response out of the next. The Finnish default uses a comma as decimal
    // separator, so any locale-dependent formatting would show up as commas in the expected
    // numbers.
    m_output.clear();
    m_stream = std::make_unique<QTextStream>(&m_output);
    m_response = std::make_unique<CommandResponse>(m_stream.get());
}

// Three responses in a row show the frame. The status opens the line; a record list follows as `,
// "records": [` and closes with `]}`. A single value such as removed or message is added on the
// status line instead, and the response closes with a newline and `}`. Every response is followed
// by an empty line.
void tst_CommandResponse::documentedExample()
{
    // Only id, name and shortName are set, so the empty iban and bic and the rowNumber of 0 in the
    // expected text are what a fresh BankAccount prints.
    BankAccount bankAccount;
    bankAccount.id = 1;
    bankAccount.name = QStringLiteral("Pankkitili");
    bankAccount.shortName = QStringLiteral("Pankkitili");

    m_response->startResponse(QStringLiteral("OK"));
    m_response->printBankAccount(&bankAccount);
    m_response->endResponse();
    m_response->startResponse(QStringLiteral("OK"));
    m_response->printNumRemoved(2);
    m_response->endResponse();
    m_response->startResponse(QStringLiteral("ERROR"));
    m_response->printMessage(QStringLiteral("add-bank-account: Nimi puuttuu"));
    m_response->endResponse();

    QCOMPARE(m_output, QStringLiteral("{ \"status\": \"OK\", \"records\": [\n"
                                      "  {\n"
                                      "    \"recordType\": \"bankAccount\",\n"
                                      "    \"id\": 1,\n"
                                      "    \"name\": \"Pankkitili\",\n"
                                      "    \"shortName\": \"Pankkitili\",\n"
                                      "    \"iban\": \"\",\n"
                                      "    \"bic\": \"\",\n"
                                      "    \"rowNumber\": 0\n"
                                      "  }\n"
                                      "]}\n"
                                      "\n"
                                      "{ \"status\": \"OK\", \"removed\": 2\n"
                                      "}\n"
                                      "\n"
                                      "{ \"status\": \"ERROR\", \"message\": \"add-bank-account: Nimi puuttuu\"\n"
                                      "}\n"
                                      "\n"));
}

// A response without records prints no records key at all, not an empty array. Inside one
// response, records are separated by a comma after the closing brace, and the last one has none.
void tst_CommandResponse::emptyFind()
{
    m_response->startResponse(QStringLiteral("OK"));
    m_response->endResponse();
    // A later response must not inherit the records of an earlier one.
    m_response->startResponse(QStringLiteral("OK"));
    m_response->startRecord(QStringLiteral("file"));
    m_response->printProperty(QStringLiteral("filename"), QStringLiteral("/tmp/a.pdf"));
    m_response->endRecord();
    m_response->startRecord(QStringLiteral("file"));
    m_response->printProperty(QStringLiteral("filename"), QStringLiteral("/tmp/b.pdf"));
    m_response->endRecord();
    m_response->endResponse();
    // This response comes after one with records and must again print the short form.
    m_response->startResponse(QStringLiteral("OK"));
    m_response->endResponse();

    QCOMPARE(m_output, QStringLiteral("{ \"status\": \"OK\"\n}\n\n"
                                      "{ \"status\": \"OK\", \"records\": [\n"
                                      "  {\n"
                                      "    \"recordType\": \"file\",\n"
                                      "    \"filename\": \"/tmp/a.pdf\"\n"
                                      "  },\n"
                                      "  {\n"
                                      "    \"recordType\": \"file\",\n"
                                      "    \"filename\": \"/tmp/b.pdf\"\n"
                                      "  }\n"
                                      "]}\n\n"
                                      "{ \"status\": \"OK\"\n}\n\n"));
}

// The rows cover the whole escaping rule: only line feed, carriage return, double quote and
// backslash get backslash escapes. The result is always wrapped in quotes, and a null string
// becomes an empty quoted string.
void tst_CommandResponse::formatJsonString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("quoted");

    QTest::newRow("null") << QString() << QStringLiteral("\"\"");
    QTest::newRow("line feed, quote, backslash")
        << QStringLiteral("a\nb\"c\\d") << QStringLiteral("\"a\\nb\\\"c\\\\d\"");
    QTest::newRow("carriage return") << QStringLiteral("a\r\n") << QStringLiteral("\"a\\r\\n\"");
    // Tab, U+0001 and U+007F are expected unescaped; invoiceItem relies on the same rule for its
    // text field.
    QTest::newRow("tab and other controls stay raw")
        << QStringLiteral("a\tb\u0001c\u007f") << QStringLiteral("\"a\tb\u0001c\u007f\"");
    QTest::newRow("non-ASCII stays raw") << QStringLiteral("Äö \u2212 €/")
                                         << QStringLiteral("\"Äö \u2212 €/\"");
}

void tst_CommandResponse::formatJsonString()
{
    QFETCH(QString, text);
    QFETCH(QString, quoted);
    QCOMPARE(CommandResponse::formatJsonString(text), quoted);
}

void tst_CommandResponse::payment()
{
    Payment payment;
    payment.id = 7;
    payment.invoiceId = 3;
    // A leap day checks the ISO yyyy-MM-dd form, printed as a quoted string.
    payment.date = QDate(2024, 2, 29);
    // Amounts are stored in hundredths: -1550 prints as −15.50, with two fixed decimals.
    payment.amount = -1550;

    // bankAccountId is never set here, so the -1 in the output is what a fresh Payment carries.
    m_response->startResponse(QStringLiteral("OK"));
    m_response->printPayment(&payment);
    m_response->endResponse();

    // The id is a plain integer with an ASCII minus, the amount a decimal
    // number with the minus sign U+2212.
    QCOMPARE(m_output, QStringLiteral("{ \"status\": \"OK\", \"records\": [\n"
                                      "  {\n"
                                      "    \"recordType\": \"payment\",\n"
                                      "    \"id\": 7,\n"
                                      "    \"invoiceId\": 3,\n"
                                      "    \"date\": \"2024-02-29\",\n"
                                      "    \"bankAccountId\": -1,\n"
                                      "    \"amount\": \u221215.50\n"
                                      "  }\n"
                                      "]}\n\n"));
}

void tst_CommandResponse::invoice()
{
    Invoice invoice;
    invoice.id = 12;
    invoice.customerId = 4;
    invoice.type = 2;
    invoice.number = 1042;
    invoice.date = QDate(2024, 1, 5);
    invoice.paymentTerms = QStringLiteral("14 pv netto");
    // The quotes in delivery and the line feed in buyerRef must come out escaped as \" and \n.
    invoice.delivery = QStringLiteral("Nouto \"varastolta\"");
    invoice.buyerRef = QStringLiteral("rivi1\nrivi2");
    // A null sellerRef, like the never-set deliveryDate, prints as an empty quoted string, not as
    // JSON null.
    invoice.sellerRef = QString();
    // Stored in hundredths but printed without trailing zeros: 750 becomes 7.5, whereas money
    // fields keep two decimals.
    invoice.interestOnArrears = 750;
    invoice.dueDate = QDate(2024, 1, 19);
    invoice.referenceNumber = QStringLiteral("10420");
    // totalAmount is printed under the key amount: -123456 hundredths becomes −1234.56, and a
    // balance of 0 becomes 0.00.
    invoice.totalAmount = -123456;
    invoice.balance = 0;

    m_response->startResponse(QStringLiteral("OK"));
    m_response->printInvoice(&invoice);
    m_response->endResponse();

    QCOMPARE(m_output, QStringLiteral("{ \"status\": \"OK\", \"records\": [\n"
                                      "  {\n"
                                      "    \"recordType\": \"invoice\",\n"
                                      "    \"id\": 12,\n"
                                      "    \"customerId\": 4,\n"
                                      "    \"type\": 2,\n"
                                      "    \"number\": 1042,\n"
                                      "    \"date\": \"2024-01-05\",\n"
                                      "    \"paymentTerms\": \"14 pv netto\",\n"
                                      "    \"delivery\": \"Nouto \\\"varastolta\\\"\",\n"
                                      "    \"deliveryDate\": \"\",\n"
                                      "    \"buyerRef\": \"rivi1\\nrivi2\",\n"
                                      "    \"sellerRef\": \"\",\n"
                                      "    \"interestOnArrears\": 7.5,\n"
                                      "    \"dueDate\": \"2024-01-19\",\n"
                                      "    \"referenceNumber\": \"10420\",\n"
                                      "    \"amount\": \u22121234.56,\n"
                                      "    \"balance\": 0.00\n"
                                      "  }\n"
                                      "]}\n\n"));
}

// tail is the exact text expected after the paymentTerms line. An empty value stands for a
// property that is never inserted, so the none row expects nothing appended.
void tst_CommandResponse::customerCustomFields_data()
{
    QTest::addColumn<QString>("custom1");
    QTest::addColumn<QString>("custom2");
    QTest::addColumn<QString>("tail");

    QTest::newRow("none") << QString() << QString() << QString();
    QTest::newRow("only the second") << QString() << QStringLiteral("B")
                                     << QStringLiteral(",\n    \"custom2\": \"B\"");
    QTest::newRow("both") << QStringLiteral("A") << QStringLiteral("B")
                          << QStringLiteral(",\n    \"custom1\": \"A\",\n    \"custom2\": \"B\"");
}

void tst_CommandResponse::customerCustomFields()
{
    QFETCH(QString, custom1);
    QFETCH(QString, custom2);
    QFETCH(QString, tail);

    Customer customer;
    customer.id = 5;
    customer.number = 100;
    customer.name = QStringLiteral("Oy Äkäslompolo Ab");
    customer.townName = QStringLiteral("Kolari");
    // Empty values are not inserted at all, so these rows cover keys missing from properties, not
    // keys holding empty strings. Key c1 surfaces as custom1 and c2 as custom2, with custom1 first
    // and each only when present.
    if (!custom1.isEmpty())
        customer.properties.insert(QStringLiteral("c1"), custom1);
    if (!custom2.isEmpty())
        customer.properties.insert(QStringLiteral("c2"), custom2);

    m_response->startResponse(QStringLiteral("OK"));
    m_response->printCustomer(&customer);
    m_response->endResponse();

    // The fixed part ends at paymentTerms without a comma, so each present custom field brings its
    // own leading comma, and the last field before the closing brace has none.
    QCOMPARE(m_output, QStringLiteral("{ \"status\": \"OK\", \"records\": [\n"
                                      "  {\n"
                                      "    \"recordType\": \"customer\",\n"
                                      "    \"id\": 5,\n"
                                      "    \"number\": 100,\n"
                                      "    \"name\": \"Oy Äkäslompolo Ab\",\n"
                                      "    \"streetName\": \"\",\n"
                                      "    \"postCode\": \"\",\n"
                                      "    \"townName\": \"Kolari\",\n"
                                      "    \"country\": \"\",\n"
                                      "    \"contact\": \"\",\n"
                                      "    \"vatNumber\": \"\",\n"
                                      "    \"referenceNumber\": \"\",\n"
                                      "    \"emailAddress\": \"\",\n"
                                      "    \"phoneNumber\": \"\",\n"
                                      "    \"paymentTerms\": \"\"")
                           + tail + QStringLiteral("\n  }\n]}\n\n"));
}

void tst_CommandResponse::invoiceItem()
{
    InvoiceItem item;
    item.id = 30;
    item.invoiceId = 12;
    item.productNumber = QStringLiteral("P-1");
    item.productName = QStringLiteral("Työ");
    // Quantity is in ten-thousandths: 15000 prints as 1.5, with trailing zeros dropped.
    item.quantity = 15000;
    item.unitCode = QStringLiteral("h");
    item.amount = 620000; // 62 euros without VAT
    // With vatExcluded true, the stored amount is the VAT-free price. It is printed directly as
    // 62.00, and the VAT-included price is the derived one.
    item.vatExcluded = true;
    // vatRate and discount are in hundredths: 2400 prints as 24 and 1050 as 10.5.
    item.vatRate = 2400;
    item.discount = 1050;
    // The tab stays raw in the output, following the formatJsonString rule tested above.
    item.text = QStringLiteral("a\tb");

    m_response->startResponse(QStringLiteral("OK"));
    m_response->printInvoiceItem(&item);
    m_response->endResponse();

    // The price with VAT is derived by the row: 62 * 1.24 = 76.88.
    QCOMPARE(m_output, QStringLiteral("{ \"status\": \"OK\", \"records\": [\n"
                                      "  {\n"
                                      "    \"recordType\": \"invoiceItem\",\n"
                                      "    \"id\": 30,\n"
                                      "    \"invoiceId\": 12,\n"
                                      "    \"productNumber\": \"P-1\",\n"
                                      "    \"productName\": \"Työ\",\n"
                                      "    \"quantity\": 1.5,\n"
                                      "    \"unitCode\": \"h\",\n"
                                      "    \"amountVatIncluded\": 76.88,\n"
                                      "    \"amountVatExcluded\": 62.00,\n"
                                      "    \"vatRate\": 24,\n"
                                      "    \"vatExcluded\": true,\n"
                                      "    \"discount\": 10.5,\n"
                                      "    \"text\": \"a\tb\"\n"
                                      "  }\n"
                                      "]}\n\n"));
}

void tst_CommandResponse::product()
{
    Product product;
    product.id = 2;
    product.number = QStringLiteral("10");
    product.name = QStringLiteral("Ruuvi");
    product.unitCode = QStringLiteral("kpl");
    product.amount = 123456; // 12.3456 with VAT
    // With vatExcluded false, the stored amount is the VAT-included price, the reverse of
    // invoiceItem, so here the VAT-excluded price is the derived one.
    product.vatExcluded = false;
    // 1000 hundredths is a rate of 10, which gives the 1.10 divisor in the comment below.
    product.vatRate = 1000;
    product.category = QStringLiteral("Rauta");

    // Product prices keep four decimals both ways (12.3456 and 11.2233), unlike the two decimals
    // printed for invoice item amounts.
    m_response->startResponse(QStringLiteral("OK"));
    m_response->printProduct(&product);
    m_response->endResponse();

    // 12.3456 / 1.10 = 11.22327..., kept at four digits like the stored price.
    QCOMPARE(m_output, QStringLiteral("{ \"status\": \"OK\", \"records\": [\n"
                                      "  {\n"
                                      "    \"recordType\": \"product\",\n"
                                      "    \"id\": 2,\n"
                                      "    \"number\": \"10\",\n"
                                      "    \"name\": \"Ruuvi\",\n"
                                      "    \"unitCode\": \"kpl\",\n"
                                      "    \"amountVatIncluded\": 12.3456,\n"
                                      "    \"amountVatExcluded\": 11.2233,\n"
                                      "    \"vatRate\": 10,\n"
                                      "    \"vatExcluded\": false,\n"
                                      "    \"category\": \"Rauta\"\n"
                                      "  }\n"
                                      "]}\n\n"));
}

QTEST_GUILESS_MAIN(tst_CommandResponse)
#include "tst_commandresponse.moc"
