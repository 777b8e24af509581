/*
 * Tests the plain record types without a database: their default and cleared states, copy(), the
 * string-keyed property map and its text form, two enum numberings, and two helper calculations on
 * Settings and Invoice. filledInvoice and filledCustomer set every field to a non-default value,
 * so a field that clear() or copy() misses shows up. The verifyNew helpers hold the fresh state
 * that both a new object and a cleared one must match. Text fields differ by type: new Invoice and
 * Settings texts are null, while Customer, Product and BankAccount texts are empty but not null.
 */
#include "core/bankaccount.h"
#include "core/customer.h"
#include "core/documenttype.h"
#include "core/invoice.h"
#include "core/invoiceitem.h"
#include "core/invoicetype.h"
#include "core/payment.h"
#include "core/product.h"
#include "core/settings.h"

#include <QtTest>

using PropertyMap = QMap<QString, QVariant>;

namespace {

// Null texts are bound as SQL NULL, which the text columns refuse.
bool isEmptyNotNull(const QString &text)
{
    // Both conditions must hold: a null string is also empty, so a default QString() left in a
    // Customer, Product or BankAccount field fails this check.
    return text.isEmpty() && !text.isNull();
}

// Every field differs from what verifyNewInvoice expects. This includes the type (a credit note,
// not the default invoice) and one property.
Invoice filledInvoice()
{
    Invoice invoice;
    invoice.id = 12;
    invoice.customerId = 3;
    invoice.type = InvoiceTypeCreditNote;
    invoice.number = 1042;
    invoice.date = QDate(2024, 3, 1);
    invoice.paymentTerms = QStringLiteral("14 päivää netto");
    invoice.delivery = QStringLiteral("Nouto");
    invoice.deliveryDate = QDate(2024, 2, 28);
    invoice.buyerRef = QStringLiteral("Tilaus 5");
    invoice.sellerRef = QStringLiteral("Myyjä");
    invoice.interestOnArrears = 1150;
    invoice.dueDate = QDate(2024, 3, 15);
    invoice.referenceNumber = QStringLiteral("10420");
    invoice.totalAmount = 12400;
    invoice.balance = 2400;
    invoice.setProperty(QStringLiteral("t1"), QStringLiteral("Kiitos"));
    return invoice;
}

Customer filledCustomer()
{
    Customer customer;
    customer.id = 4;
    customer.number = 1001;
    customer.name = QStringLiteral("Asiakas Oy");
    customer.streetName = QStringLiteral("Katu 1");
    customer.postCode = QStringLiteral("00100");
    customer.townName = QStringLiteral("Helsinki");
    customer.country = QStringLiteral("Suomi");
    customer.contact = QStringLiteral("Matti");
    customer.vatNumber = QStringLiteral("FI12345678");
    customer.referenceNumber = QStringLiteral("13");
    customer.emailAddress = QStringLiteral("a@example.com");
    customer.phoneNumber = QStringLiteral("040 123");
    customer.paymentTerms = QStringLiteral("7 pv");
    // Set to true because a new customer's deleted flag is false.
    customer.deleted = true;
    customer.setProperty(QStringLiteral("c1"), QStringLiteral("x"));
    return customer;
}

void verifyNewInvoice(const Invoice &invoice)
{
    // The fresh invoice state: ids -1, type InvoiceTypeInvoice, number and amounts 0, invalid
    // dates, null texts and no properties.
    QCOMPARE(invoice.id, -1);
    QCOMPARE(invoice.customerId, -1);
    QCOMPARE(invoice.type, int(InvoiceTypeInvoice));
    QCOMPARE(invoice.number, 0);
    QVERIFY(!invoice.date.isValid());
    QVERIFY(!invoice.deliveryDate.isValid());
    QVERIFY(!invoice.dueDate.isValid());
    // These invoice texts must be null, not merely empty, unlike the customer texts checked
    // through isEmptyNotNull.
    for (const QString &text : {invoice.paymentTerms, invoice.delivery, invoice.buyerRef, invoice.sellerRef,
                                invoice.referenceNumber})
        QVERIFY(text.isNull());
    QCOMPARE(invoice.interestOnArrears, 0);
    QCOMPARE(invoice.totalAmount, 0);
    QCOMPARE(invoice.balance, 0);
    QVERIFY(invoice.properties.isEmpty());
}

void verifyNewCustomer(const Customer &customer)
{
    QCOMPARE(customer.id, -1);
    // A new customer's number is -1, whereas a new invoice's number is 0.
    QCOMPARE(customer.number, -1);
    for (const QString &text : {customer.name, customer.streetName, customer.postCode, customer.townName,
                                customer.country, customer.contact, customer.vatNumber, customer.referenceNumber,
                                customer.emailAddress, customer.phoneNumber, customer.paymentTerms})
        QVERIFY(isEmptyNotNull(text));
    QVERIFY(!customer.deleted);
    QVERIFY(customer.properties.isEmpty());
}

void verifyNewProduct(const Product &product)
{
    QCOMPARE(product.id, -1);
    for (const QString &text : {product.number, product.name, product.unitCode, product.category})
        QVERIFY(isEmptyNotNull(text));
    // The expected value is a long long literal, so both QCOMPARE arguments have the same type as
    // amount.
    QCOMPARE(product.amount, 0LL);
    QCOMPARE(product.vatRate, 0);
    QVERIFY(!product.vatExcluded);
}

void verifyNewSettings(const Settings &settings)
{
    for (const QString &text : {settings.sellerName, settings.sellerStreetName, settings.sellerPostCode,
                                settings.sellerTownName, settings.sellerCountry, settings.sellerBusinessId})
        QVERIFY(text.isNull());
    // The logo is raw bytes and is checked only for emptiness.
    QVERIFY(settings.sellerLogo.isEmpty());
    QVERIFY(settings.properties.isEmpty());
}

} // namespace

class tst_Records : public QObject
{
    Q_OBJECT

private slots:
    void newAndCleared()
    {
        // Each type is checked twice: once default-constructed and once filled and then cleared.
        // Both must match the same fresh state.
        verifyNewInvoice(Invoice());
        Invoice invoice = filledInvoice();
        invoice.clear();
        verifyNewInvoice(invoice);

        verifyNewCustomer(Customer());
        Customer customer = filledCustomer();
        customer.clear();
        verifyNewCustomer(customer);

        verifyNewProduct(Product());
        // Every Product field is set to a non-default value before clear().
        Product product;
        product.id = 5;
        product.number = QStringLiteral("P1");
        product.name = QStringLiteral("Ruuvi");
        product.unitCode = QStringLiteral("kpl");
        product.amount = 100;
        product.vatRate = 2400;
        product.vatExcluded = true;
        product.category = QStringLiteral("Rauta");
        product.clear();
        verifyNewProduct(product);

        verifyNewSettings(Settings());
        Settings settings;
        settings.sellerName = QStringLiteral("Myyjä Oy");
        settings.sellerBusinessId = QStringLiteral("1234567-8");
        // A few bytes and one property are enough to see clear() empty the logo and the property
        // map. The other seller texts stay null.
        settings.sellerLogo = QByteArray("\x89PNG");
        settings.setProperty(QStringLiteral("settings/paymentTerms"), QStringLiteral("14"));
        settings.clear();
        verifyNewSettings(settings);
    }

    void newPaymentAndBankAccount()
    {
        // Only default values are checked for Payment and BankAccount. A new account is visible
        // and not deleted.
        const Payment payment;
        QCOMPARE(payment.id, -1);
        QCOMPARE(payment.invoiceId, -1);
        QVERIFY(!payment.date.isValid());
        QCOMPARE(payment.bankAccountId, -1);
        QCOMPARE(payment.amount, 0);

        const BankAccount account;
        QCOMPARE(account.id, -1);
        for (const QString &text : {account.name, account.shortName, account.iban, account.bic})
            QVERIFY(isEmptyNotNull(text));
        QCOMPARE(account.rowNumber, 0);
        QVERIFY(account.visible);
        QVERIFY(!account.deleted);
    }

    void enumValues()
    {
        // Pins each enumerator's integer value, so reordering either enum fails here. The two
        // numberings agree for the first three kinds but not after: a delivery note is 3 as an
        // InvoiceType and 5 as a DocumentType, so a value of one cannot be cast to the other.
        QCOMPARE(int(InvoiceTypeInvoice), 0);
        QCOMPARE(int(InvoiceTypeInterestOnArrearsInvoice), 1);
        QCOMPARE(int(InvoiceTypeCreditNote), 2);
        QCOMPARE(int(InvoiceTypeDeliveryNote), 3);
        QCOMPARE(int(DocumentTypeInvoice), 0);
        QCOMPARE(int(DocumentTypeInterestOnArrearsInvoice), 1);
        QCOMPARE(int(DocumentTypeCreditNote), 2);
        QCOMPARE(int(DocumentTypePaymentReminder), 3);
        QCOMPARE(int(DocumentTypeReceipt), 4);
        QCOMPARE(int(DocumentTypeDeliveryNote), 5);
    }

    void copyInvoice()
    {
        const Invoice invoice = filledInvoice();
        Invoice target;
        // The stale property on the target must be gone after the copy. The equal maps checked
        // below show that copy() replaces the property map rather than merging into it.
        target.setProperty(QStringLiteral("stale"), 1);
        invoice.copy(&target);

        QCOMPARE(target.id, 12);
        QCOMPARE(target.customerId, 3);
        QCOMPARE(target.type, int(InvoiceTypeCreditNote));
        QCOMPARE(target.number, 1042);
        QCOMPARE(target.date, QDate(2024, 3, 1));
        QCOMPARE(target.paymentTerms, QStringLiteral("14 päivää netto"));
        QCOMPARE(target.delivery, QStringLiteral("Nouto"));
        QCOMPARE(target.deliveryDate, QDate(2024, 2, 28));
        QCOMPARE(target.buyerRef, QStringLiteral("Tilaus 5"));
        QCOMPARE(target.sellerRef, QStringLiteral("Myyjä"));
        QCOMPARE(target.interestOnArrears, 1150);
        QCOMPARE(target.dueDate, QDate(2024, 3, 15));
        QCOMPARE(target.referenceNumber, QStringLiteral("10420"));
        QCOMPARE(target.totalAmount, 12400);
        QCOMPARE(target.balance, 2400);
        QCOMPARE(target.properties, invoice.properties);

        // Changing the copy afterwards leaves the source unchanged, so the two objects do not
        // share their property map.
        target.setProperty(QStringLiteral("t1"), QStringLiteral("Muutettu"));
        QCOMPARE(invoice.property(QStringLiteral("t1")).toString(), QStringLiteral("Kiitos"));
    }

    void copyCustomer()
    {
        const Customer customer = filledCustomer();
        Customer target;
        customer.copy(&target);
        QCOMPARE(target.id, 4);
        QCOMPARE(target.number, 1001);
        QCOMPARE(target.name, QStringLiteral("Asiakas Oy"));
        QCOMPARE(target.streetName, QStringLiteral("Katu 1"));
        QCOMPARE(target.postCode, QStringLiteral("00100"));
        QCOMPARE(target.townName, QStringLiteral("Helsinki"));
        QCOMPARE(target.country, QStringLiteral("Suomi"));
        QCOMPARE(target.contact, QStringLiteral("Matti"));
        QCOMPARE(target.vatNumber, QStringLiteral("FI12345678"));
        QCOMPARE(target.referenceNumber, QStringLiteral("13"));
        QCOMPARE(target.emailAddress, QStringLiteral("a@example.com"));
        QCOMPARE(target.phoneNumber, QStringLiteral("040 123"));
        QCOMPARE(target.paymentTerms, QStringLiteral("7 pv"));
        QVERIFY(target.deleted);
        QCOMPARE(target.properties, customer.properties);

        // Removing the c-prefixed properties from the copy must leave the source's c1 in place.
        target.removeProperties(QStringLiteral("c"));
        QCOMPARE(customer.property(QStringLiteral("c1")).toString(), QStringLiteral("x"));
    }

    void copyProductAndBankAccount()
    {
        Product product;
        product.id = 5;
        product.number = QStringLiteral("P1");
        product.name = QStringLiteral("Ruuvi");
        product.unitCode = QStringLiteral("kpl");
        product.amount = 125000;
        product.vatRate = 2400;
        product.vatExcluded = true;
        product.category = QStringLiteral("Rauta");
        Product productCopy;
        product.copy(&productCopy);
        QCOMPARE(productCopy.id, 5);
        QCOMPARE(productCopy.number, QStringLiteral("P1"));
        QCOMPARE(productCopy.name, QStringLiteral("Ruuvi"));
        QCOMPARE(productCopy.unitCode, QStringLiteral("kpl"));
        QCOMPARE(productCopy.amount, 125000LL);
        QCOMPARE(productCopy.vatRate, 2400);
        QVERIFY(productCopy.vatExcluded);
        QCOMPARE(productCopy.category, QStringLiteral("Rauta"));

        BankAccount account;
        account.id = 2;
        account.name = QStringLiteral("Pankki");
        account.shortName = QStringLiteral("P");
        account.iban = QStringLiteral("FI2112345600000785");
        account.bic = QStringLiteral("NDEAFIHH");
        account.rowNumber = 3;
        // visible and deleted are set opposite to their defaults, so copy() is seen to carry both
        // flags.
        account.visible = false;
        account.deleted = true;
        BankAccount accountCopy;
        account.copy(&accountCopy);
        QCOMPARE(accountCopy.id, 2);
        QCOMPARE(accountCopy.name, QStringLiteral("Pankki"));
        QCOMPARE(accountCopy.shortName, QStringLiteral("P"));
        QCOMPARE(accountCopy.iban, QStringLiteral("FI2112345600000785"));
        QCOMPARE(accountCopy.bic, QStringLiteral("NDEAFIHH"));
        QCOMPARE(accountCopy.rowNumber, 3);
        QVERIFY(!accountCopy.visible);
        QVERIFY(accountCopy.deleted);
    }

    void invoiceProperties()
    {
        Invoice invoice;
        // property() with a default returns that default for a missing key. Without a default it
        // returns an invalid QVariant.
        QCOMPARE(invoice.property(QStringLiteral("v"), QStringLiteral("0")).toString(), QStringLiteral("0"));
        QVERIFY(!invoice.property(QStringLiteral("v")).isValid());

        invoice.setProperty(QStringLiteral("v"), QStringLiteral("1"));
        // The second setProperty overwrites the first even with a different type: the stored value
        // becomes the int 2, not the text.
        invoice.setProperty(QStringLiteral("v"), 2);
        QCOMPARE(invoice.property(QStringLiteral("v")), QVariant(2));

        invoice.setPropertyIfNotEmpty(QStringLiteral("t1"), QStringLiteral("Huomautus"));
        QCOMPARE(invoice.property(QStringLiteral("t1")).toString(), QStringLiteral("Huomautus"));
        // An empty text removes an existing key instead of storing it. A null text on a missing
        // key adds nothing.
        invoice.setPropertyIfNotEmpty(QStringLiteral("t1"), QStringLiteral(""));
        QVERIFY(!invoice.properties.contains(QStringLiteral("t1")));
        invoice.setPropertyIfNotEmpty(QStringLiteral("t2"), QString());
        QVERIFY(!invoice.properties.contains(QStringLiteral("t2")));

        PropertyMap attributes;
        attributes.insert(QStringLiteral("attributes/Tilaus"), QStringLiteral("A1"));
        attributes.insert(QStringLiteral("attributes/Projekti"), QStringLiteral("P"));
        attributes.insert(QStringLiteral("v"), QStringLiteral("1"));
        invoice.setProperty(QStringLiteral("attributes/Vanha"), QStringLiteral("pysyy"));
        invoice.setProperty(QStringLiteral("attributesX"), QStringLiteral("ei etuliitettä"));
        // setProperties merges: keys in the map are inserted or overwritten, and other keys stay.
        // Before the call the invoice holds v, attributes/Vanha and attributesX. The map adds two
        // attributes/ keys and overwrites v, giving 5 entries with v now "1".
        invoice.setProperties(attributes);
        QCOMPARE(invoice.properties.size(), 5);
        QCOMPARE(invoice.property(QStringLiteral("v")).toString(), QStringLiteral("1"));

        const PropertyMap withPrefix = invoice.propertiesWithPrefix(QStringLiteral("attributes/"));
        // Keys come back sorted. The prefix match is case-sensitive, so "Attributes/" finds
        // nothing. An empty prefix matches every key.
        QCOMPARE(withPrefix.keys(), (QStringList{QStringLiteral("attributes/Projekti"), QStringLiteral("attributes/Tilaus"),
                                                 QStringLiteral("attributes/Vanha")}));
        QCOMPARE(invoice.propertiesWithPrefix(QStringLiteral("Attributes/")).size(), 0);
        QCOMPARE(invoice.propertiesWithPrefix(QString()).size(), 5);

        // Only keys starting with attributes/ are removed; attributesX and v remain.
        invoice.removePropertiesWithPrefix(QStringLiteral("attributes/"));
        QCOMPARE(invoice.properties.keys(), (QStringList{QStringLiteral("attributesX"), QStringLiteral("v")}));

        // Reading from text replaces the whole map, so attributesX and v are dropped. Each line is
        // key=value, and a backslash followed by n in a value becomes a newline.
        // propertiesToString writes the newline back escaped and ends each line with a newline.
        invoice.propertiesFromString(QStringLiteral("t1=a\\nb\n"));
        QCOMPARE(invoice.properties.keys(), QStringList{QStringLiteral("t1")});
        QCOMPARE(invoice.property(QStringLiteral("t1")).toString(), QStringLiteral("a\nb"));
        QCOMPARE(invoice.propertiesToString(), QStringLiteral("t1=a\\nb\n"));
    }

    void customerProperties()
    {
        Customer customer;
        customer.setProperty(QStringLiteral("c1"), QStringLiteral("eka"));
        customer.setPropertyIfNotEmpty(QStringLiteral("c2"), QStringLiteral("toka"));
        customer.setPropertyIfNotEmpty(QStringLiteral("l"), QStringLiteral("sv"));
        // The null value removes l, which was set just above, so property() falls back to the
        // given default.
        customer.setPropertyIfNotEmpty(QStringLiteral("l"), QString());
        QCOMPARE(customer.property(QStringLiteral("l"), QStringLiteral("fi")).toString(), QStringLiteral("fi"));
        // Only c1 and c2 are stored, written in key order as one key=value line each.
        QCOMPARE(customer.propertiesToString(), QStringLiteral("c1=eka\nc2=toka\n"));

        customer.setProperty(QStringLiteral("e1"), QStringLiteral("OKOYFIHH"));
        // Removal matches by key prefix: c1 and c2 go, e1 stays.
        customer.removeProperties(QStringLiteral("c"));
        QCOMPARE(customer.properties.keys(), QStringList{QStringLiteral("e1")});

        // The text replaces the map rather than merging, so e1 is dropped.
        customer.propertiesFromString(QStringLiteral("e2=003712345678\ne3=x\n"));
        QCOMPARE(customer.properties.keys(), (QStringList{QStringLiteral("e2"), QStringLiteral("e3")}));
    }

    void settingsProperties()
    {
        Settings settings;
        settings.setProperty(QStringLiteral("copy/date"), QStringLiteral("2024-03-01"));
        settings.setProperty(QStringLiteral("copy/firstId"), 17);
        settings.setProperty(QStringLiteral("copyTest"), true);
        // Plain setProperty keeps a key with an empty value, unlike setPropertyIfNotEmpty.
        settings.setProperty(QStringLiteral("settings/paymentTerms"), QStringLiteral(""));
        QVERIFY(settings.properties.contains(QStringLiteral("settings/paymentTerms")));

        // Because the prefix includes the slash, copy/date and copy/firstId are removed but
        // copyTest stays.
        settings.removeProperties(QStringLiteral("copy/"));
        QCOMPARE(settings.properties.keys(),
                 (QStringList{QStringLiteral("copyTest"), QStringLiteral("settings/paymentTerms")}));

        // The null value removes the empty-valued key, and removing a missing key does nothing, so
        // the map ends empty.
        settings.setPropertyIfNotEmpty(QStringLiteral("settings/paymentTerms"), QString());
        settings.removeProperty(QStringLiteral("copyTest"));
        settings.removeProperty(QStringLiteral("missing"));
        QVERIFY(settings.properties.isEmpty());

        settings.setProperty(QStringLiteral("invoiceForm/roundingMode"), 2);
        settings.setProperty(QStringLiteral("finvoice/validate"), true);
        const QString text = settings.propertiesToString();
        // Non-string values are written as text, true as "true" and 2 as "2". Sorted keys put
        // finvoice before invoiceForm.
        QCOMPARE(text, QStringLiteral("finvoice/validate=true\ninvoiceForm/roundingMode=2\n"));
        Settings read;
        // The stale key shows that propertiesFromString replaces the map. The values read back
        // still convert with toInt and toBool.
        read.setProperty(QStringLiteral("stale"), 1);
        read.propertiesFromString(text);
        QCOMPARE(read.property(QStringLiteral("invoiceForm/roundingMode"), 1).toInt(), 2);
        QVERIFY(read.property(QStringLiteral("finvoice/validate")).toBool());
        QVERIFY(!read.properties.contains(QStringLiteral("stale")));
    }

    void referenceNumberTemplate_data()
    {
        QTest::addColumn<QVariant>("numberTemplate");
        QTest::addColumn<QVariant>("suffix");
        QTest::addColumn<QString>("expected");

        // A non-empty template is returned unchanged, and the suffix is ignored. Otherwise the
        // template is "{I}" followed by the suffix left-padded with zeros to two digits: "5" or
        // the int 7 get one zero, "123" is kept whole, and a missing or empty suffix gives
        // "{I}00".
        QTest::newRow("template wins") << QVariant(QStringLiteral("{I}{C}")) << QVariant(QStringLiteral("5")) << "{I}{C}";
        QTest::newRow("nothing") << QVariant() << QVariant() << "{I}00";
        QTest::newRow("empty texts") << QVariant(QString()) << QVariant(QString()) << "{I}00";
        QTest::newRow("one-digit suffix") << QVariant() << QVariant(QStringLiteral("5")) << "{I}05";
        QTest::newRow("suffix 7 as a number") << QVariant(QString()) << QVariant(7) << "{I}07";
        QTest::newRow("two-digit suffix") << QVariant() << QVariant(QStringLiteral("42")) << "{I}42";
        QTest::newRow("long suffix kept whole") << QVariant() << QVariant(QStringLiteral("123")) << "{I}123";
    }

    void referenceNumberTemplate()
    {
        QFETCH(QVariant, numberTemplate);
        QFETCH(QVariant, suffix);
        Settings settings;
        // Only valid variants are stored, so the "nothing" row leaves both keys absent instead of
        // storing empty texts.
        if (numberTemplate.isValid())
            settings.setProperty(QStringLiteral("settings/referenceNumberTemplate"), numberTemplate);
        if (suffix.isValid())
            settings.setProperty(QStringLiteral("settings/referenceNumberSuffix"), suffix);
        QTEST(settings.referenceNumberTemplate(), "expected");
    }

    void calculateDueDate_data()
    {
        QTest::addColumn<QString>("paymentTerms");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QDate>("expected");

        const QDate march1(2024, 3, 1);
        // The first run of digits in the terms is added to the invoice date as days. "30/60" and
        // "netto30pv" both use 30, giving 31 March 2024 from 1 March. No digits, null terms or an
        // invalid date give an invalid date. "0" gives the date itself, and a digit run too long
        // for an int counts as zero days.
        QTest::newRow("14 days") << "14 päivää netto" << march1 << QDate(2024, 3, 15);
        QTest::newRow("no digits") << "netto" << march1 << QDate();
        QTest::newRow("null terms") << QString() << march1 << QDate();
        QTest::newRow("first number") << "30/60" << march1 << QDate(2024, 3, 31);
        QTest::newRow("number inside text") << "netto30pv" << march1 << QDate(2024, 3, 31);
        QTest::newRow("zero") << "0" << march1 << march1;
        QTest::newRow("across a year") << "14" << QDate(2023, 12, 25) << QDate(2024, 1, 8);
        // 2024 is a leap year, so 1 February plus 28 days is 29 February.
        QTest::newRow("leap day") << "28 pv" << QDate(2024, 2, 1) << QDate(2024, 2, 29);
        QTest::newRow("too long for an int") << "99999999999 pv" << march1 << march1;
        QTest::newRow("no invoice date") << "14" << QDate() << QDate();
    }

    void calculateDueDate()
    {
        QFETCH(QString, paymentTerms);
        QFETCH(QDate, date);
        QFETCH(QDate, expected);
        Invoice invoice;
        invoice.paymentTerms = paymentTerms;
        invoice.date = date;
        const QDate dueDate = invoice.calculateDueDate();
        // Rows that expect an invalid date are matched on validity alone. Exact dates are compared
        // only when the expected date is valid.
        QCOMPARE(dueDate.isValid(), expected.isValid());
        if (expected.isValid())
            QCOMPARE(dueDate, expected);
        // calculateDueDate only returns the date and leaves the invoice's own dueDate field unset.
        QVERIFY(!invoice.dueDate.isValid());
    }

    void variants()
    {
        // Invoice and Customer round-trip through QVariant with their field values intact. The
        // other types are only checked to make a valid QVariant.
        const QVariant invoice = QVariant::fromValue(filledInvoice());
        QCOMPARE(invoice.value<Invoice>().number, 1042);
        const QVariant customer = QVariant::fromValue(filledCustomer());
        QCOMPARE(customer.value<Customer>().name, QStringLiteral("Asiakas Oy"));
        QVERIFY(QVariant::fromValue(InvoiceItem()).isValid());
        QVERIFY(QVariant::fromValue(Product()).isValid());
        QVERIFY(QVariant::fromValue(Payment()).isValid());
        QVERIFY(QVariant::fromValue(BankAccount()).isValid());
        QVERIFY(QVariant::fromValue(Settings()).isValid());
    }
};

QTEST_GUILESS_MAIN(tst_Records)
#include "tst_records.moc"
