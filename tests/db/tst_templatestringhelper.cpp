/*
 * Checks how TemplateStringHelper fills templates from an invoice, its customer and the Registry's
 * settings and bank accounts. init builds one fixed invoice and customer before every test and
 * gives the registry a single visible account, so each test starts from the same values. Tests
 * that need other accounts call setBankAccounts again. Named variables are written {{name}} or
 * {{customer/name}}, short ones {I} and {C}, and file-name templates use $ letters through
 * substituteShortVariables. The expected strings rely on the Finnish locale that initTestCase sets
 * once.
 */
#include "core/bankaccount.h"
#include "core/customer.h"
#include "core/invoice.h"
#include "core/settings.h"
#include "db/registry.h"
#include "db/templatestringhelper.h"

#include <QLocale>
#include <QtTest>

class tst_TemplateStringHelper : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void variables_data();
    void variables();
    void recordsMissing();
    void extraVariables();
    void escaping();
    void barcodeNeedsAVisibleAccount();
    void fileNames();

private:
    void setBankAccounts(const QList<bool> &visible);

    Registry m_registry;
    Invoice m_invoice;
    Customer m_customer;
};

void tst_TemplateStringHelper::initTestCase()
{
    // The Finnish locale gives the decimal comma, the non-breaking group separator and
    // day.month.year dates without leading zeros that the expected strings use, e.g. 5.3.2024.
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
    m_registry.settings()->setProperty(QStringLiteral("settings/periodForComplaints"), QStringLiteral("7 päivää"));
}

void tst_TemplateStringHelper::init()
{
    m_invoice = Invoice();
    m_invoice.number = 42;
    m_invoice.date = QDate(2024, 3, 5);
    // The due date lies before the invoice date. The barcode rows below end with its digits
    // 100612.
    m_invoice.dueDate = QDate(2010, 6, 12);
    m_invoice.paymentTerms = QStringLiteral("14 päivää netto");
    m_invoice.delivery = QStringLiteral("Nouto");
    m_invoice.buyerRef = QStringLiteral("Tilaus 9");
    m_invoice.sellerRef = QStringLiteral("MM");
    // Amounts are kept in hundredths: 750 prints as 7,5 and 488315 as 4 883,15.
    m_invoice.interestOnArrears = 750;
    m_invoice.referenceNumber = QStringLiteral("868516259619897");
    m_invoice.totalAmount = 488315;
    m_invoice.balance = 12345;
    m_invoice.setProperty(QStringLiteral("t1"), QStringLiteral("Huomautus"));

    m_customer = Customer();
    m_customer.number = 7;
    m_customer.name = QStringLiteral("Matti Meikäläinen Oy");
    m_customer.streetName = QStringLiteral("Kauppakatu 1");
    m_customer.postCode = QStringLiteral("00100");
    m_customer.townName = QStringLiteral("Helsinki");
    m_customer.country = QStringLiteral("Suomi");
    m_customer.contact = QStringLiteral("Matti");
    m_customer.vatNumber = QStringLiteral("FI12345671");
    m_customer.emailAddress = QStringLiteral("matti.ä+x@esimerkki.fi");
    m_customer.phoneNumber = QStringLiteral("040 123");
    m_customer.setProperty(QStringLiteral("c2"), QStringLiteral("oma"));

    setBankAccounts({true});
}

void tst_TemplateStringHelper::setBankAccounts(const QList<bool> &visible)
{
    QList<BankAccount *> accounts;
    QList<BankAccount *> deleted;
    for (int i = 0; i < visible.size(); ++i) {
        // Ids start from 1. Only the first account gets the first IBAN; every later one gets the
        // second.
        auto *account = new BankAccount;
        account->id = i + 1;
        account->iban = i == 0 ? QStringLiteral("FI2112345600000785") : QStringLiteral("FI7944052020036082");
        account->visible = visible.at(i);
        accounts.append(account);
    }
    // A deleted account is never the barcode's account, visible or not.
    auto *gone = new BankAccount;
    gone->id = 99;
    gone->iban = QStringLiteral("FI2112345600000785");
    gone->deleted = true;
    deleted.append(gone);
    // The deleted account shares the first account's IBAN, so while the first account is hidden,
    // that IBAN showing in a barcode would mean the deleted account was used.
    m_registry.copyBankAccountsFrom(&accounts, &deleted);
}

void tst_TemplateStringHelper::variables_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("number") << "{{number}}" << "42";
    QTest::newRow("number with blanks") << "{{ number }}" << "42";
    // Only one blank is taken on each side of a name. With two blanks the text is left as written
    // instead of being emptied like an unknown name.
    QTest::newRow("number, two blanks") << "{{  number }}" << "{{  number }}";
    QTest::newRow("date") << "{{date}}" << "5.3.2024";
    QTest::newRow("payment terms") << "{{paymentTerms}}" << "14 päivää netto";
    QTest::newRow("delivery and references") << "{{delivery}}/{{buyerRef}}/{{sellerRef}}" << "Nouto/Tilaus 9/MM";
    QTest::newRow("interest") << "{{interestOnArrears}} %" << "7,5 %";
    QTest::newRow("total") << "{{totalAmount}}" << QString::fromUtf8("4\u00a0883,15");
    QTest::newRow("balance") << "{{balance}}" << "123,45";
    QTest::newRow("period for complaints") << "{{periodForComplaints}}" << "7 päivää";
    // The 15-digit reference is shown in groups of five. The spy form pads it with zeros to 20
    // digits, and the RF form groups it in fours after its prefix.
    QTest::newRow("reference") << "{{referenceNumber}}" << "86851 62596 19897";
    QTest::newRow("reference raw") << "{{referenceNumberRaw}}" << "868516259619897";
    QTest::newRow("reference spy") << "{{referenceNumberSpy}}" << "00000868516259619897";
    QTest::newRow("reference RF") << "{{referenceNumberRf}}" << "RF09 8685 1625 9619 897";
    QTest::newRow("reference RF raw") << "{{referenceNumberRfRaw}}" << "RF09868516259619897";
    // noticeText1 comes from the invoice's t1 property. No t2 is set, so noticeText2 becomes
    // empty.
    QTest::newRow("notice texts") << "{{noticeText1}}|{{noticeText2}}" << "Huomautus|";
    QTest::newRow("customer") << "{{customer/number}} {{customer/name}}, {{customer/streetName}}, "
                                 "{{customer/postCode}} {{customer/townName}}, {{customer/country}}"
                              << "7 Matti Meikäläinen Oy, Kauppakatu 1, 00100 Helsinki, Suomi";
    QTest::newRow("customer contact") << "{{customer/contact}} {{customer/vatNumber}} {{customer/phoneNumber}}"
                                      << "Matti FI12345671 040 123";
    QTest::newRow("e-mail") << "{{customer/emailAddress}}" << "matti.ä+x@esimerkki.fi";
    QTest::newRow("e-mail encoded") << "{{customer/emailAddressEncoded}}" << "matti.%C3%A4%2Bx@esimerkki.fi";
    // custom2 is read from the customer's c2 property. custom1 has none and yields nothing.
    QTest::newRow("custom fields") << "[{{customer/custom1}}][{{customer/custom2}}]" << "[][oma]";
    QTest::newRow("unknown") << "a{{unknown}}b" << "ab";
    // {I} is the invoice number as is, and {C3} is the customer number padded to three digits: 42
    // and 7 give 42007. {I6} pads 42 with zeros on the left to 000042, and {I6<} pads it on the
    // right to 420000.
    QTest::newRow("reference template") << "{I}{C3}" << "42007";
    QTest::newRow("padded invoice number") << "{I6}/{I6<}" << "000042/420000";
}

void tst_TemplateStringHelper::variables()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    TemplateStringHelper helper(&m_registry);
    QCOMPARE(helper.substituteVariables(text, &m_invoice, &m_customer), expected);
}

void tst_TemplateStringHelper::recordsMissing()
{
    TemplateStringHelper helper(&m_registry);
    // Without an invoice, its named and short variables become empty and {C} still gives 7.
    // Without a customer the same holds the other way round, leaving 42.
    QCOMPARE(helper.substituteVariables(QStringLiteral("<{{number}}{I}{C}>"), nullptr, &m_customer),
             QStringLiteral("<7>"));
    QCOMPARE(helper.substituteVariables(QStringLiteral("<{{customer/name}}{C}{I}>"), &m_invoice, nullptr),
             QStringLiteral("<42>"));
    // An invalid date prints as nothing.
    m_invoice.dueDate = QDate();
    QCOMPARE(helper.substituteVariables(QStringLiteral("<{{dueDate}}>"), &m_invoice, &m_customer),
             QStringLiteral("<>"));
}

void tst_TemplateStringHelper::extraVariables()
{
    TemplateStringHelper helper(&m_registry);
    helper.appendVariable(QStringLiteral("number"), QStringLiteral("N"));
    helper.appendVariable(QStringLiteral("subject"), QStringLiteral("Lasku {C}"));
    // The second value given for subject replaces the first, as the expected output shows.
    helper.appendVariable(QStringLiteral("subject"), QStringLiteral("Lasku {{number}} {C}"));
    // Extra variables win over the invoice's own names and do not need an
    // invoice; a value is searched for short variables but not named ones.
    QCOMPARE(helper.substituteVariables(QStringLiteral("{{number}}: {{subject}}"), nullptr, &m_customer),
             QStringLiteral("N: Lasku {{number}} 7"));
    // After clearVariables the invoice's own number shows again, and subject, now unknown,
    // disappears.
    helper.clearVariables();
    QCOMPARE(helper.substituteVariables(QStringLiteral("{{subject}}{{number}}"), &m_invoice, nullptr),
             QStringLiteral("42"));
}

void tst_TemplateStringHelper::escaping()
{
    TemplateStringHelper helper(&m_registry);
    QVERIFY(!helper.escapeEnabled());
    m_customer.name = QStringLiteral("Oy \"Ab\" C:\\");
    helper.setEscapeEnabled(true);
    QVERIFY(helper.escapeEnabled());
    // Quotes and backslashes inside substituted values get a backslash before them. The template's
    // own quotes are left alone.
    QCOMPARE(helper.substituteVariables(QStringLiteral("-s \"{{customer/name}} {I}\""), &m_invoice, &m_customer),
             QStringLiteral("-s \"Oy \\\"Ab\\\" C:\\\\ 42\""));
}

void tst_TemplateStringHelper::barcodeNeedsAVisibleAccount()
{
    TemplateStringHelper helper(&m_registry);
    const QString text = QStringLiteral("{{barcode}}|{{barcode4}}|{{barcode5}}|{{balanceBarcode5}}");

    // The first account is hidden, so the barcodes must use the second: its IBAN digits follow the
    // leading version digit, 4 or 5. The total 488315 appears in the plain barcodes and the
    // balance 12345 in the balance ones.
    setBankAccounts({false, true});
    const QString v4 = QStringLiteral("479440520200360820048831500000000868516259619897100612");
    const QString v5 = QStringLiteral("579440520200360820048831509000000868516259619897100612");
    const QString balance5 = QStringLiteral("579440520200360820001234509000000868516259619897100612");
    QCOMPARE(helper.substituteVariables(text, &m_invoice, &m_customer),
             v4 + QLatin1Char('|') + v4 + QLatin1Char('|') + v5 + QLatin1Char('|') + balance5);
    // balanceBarcode without a number gives the same version 4 code as balanceBarcode4.
    const QString balance4 = QStringLiteral("479440520200360820001234500000000868516259619897100612");
    QCOMPARE(helper.substituteVariables(QStringLiteral("{{balanceBarcode}}={{balanceBarcode4}}"), &m_invoice,
                                        &m_customer),
             balance4 + QLatin1Char('=') + balance4);

    // With no visible account every barcode is empty, even though the deleted account carries an
    // IBAN.
    setBankAccounts({false});
    QCOMPARE(helper.substituteVariables(text, &m_invoice, &m_customer), QStringLiteral("|||"));
}

void tst_TemplateStringHelper::fileNames()
{
    TemplateStringHelper helper(&m_registry);
    // Type 2 turns $h into the word hyvityslasku, and $i becomes the invoice number 17.
    m_invoice.type = 2;
    m_invoice.number = 17;
    QCOMPARE(helper.substituteShortVariables(QStringLiteral("$h-$i.pdf"), &m_invoice, &m_customer, 0),
             QStringLiteral("hyvityslasku-17.pdf"));
    // Without an invoice the $ letters are left as written, not emptied.
    QCOMPARE(helper.substituteShortVariables(QStringLiteral("$h-$i.pdf"), nullptr, &m_customer, 0),
             QStringLiteral("$h-$i.pdf"));
    // toAscii lowercases, drops diacritics and joins words with hyphens. removeInvalidCharacters
    // drops /, : and ? but keeps the space.
    QCOMPARE(TemplateStringHelper::toAscii(m_customer.name), QStringLiteral("matti-meikalainen-oy"));
    QCOMPARE(TemplateStringHelper::removeInvalidCharacters(QStringLiteral("A/B: C?")), QStringLiteral("AB C"));
}

QTEST_GUILESS_MAIN(tst_TemplateStringHelper)
#include "tst_templatestringhelper.moc"
