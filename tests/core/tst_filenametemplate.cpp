/*
 * Tests FileNameTemplate, which fills a file name template from an invoice and a customer and
 * cleans the result so that it stays a single file name. The substitute rows pin down each $ code.
 * They also show that the whole result, template text included, loses path separators, dot runs,
 * leading hyphens and control characters in the way safeFileName does. toAscii,
 * removeInvalidCharacters and safeFileName are also checked on their own, and addSuffixToFilename
 * is tested against real files in a temporary folder.
 */
#include "core/customer.h"
#include "core/filenametemplate.h"
#include "core/invoice.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class tst_FileNameTemplate : public QObject
{
    Q_OBJECT
private slots:
    void substitute_data();
    void substitute();
    void nullRecordsLeaveTheTemplate();
    void toAscii_data();
    void toAscii();
    void removeInvalidCharacters();
    void safeFileName_data();
    void safeFileName();
    void addSuffixToFilename();
};

void tst_FileNameTemplate::substitute_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("invoiceType");
    QTest::addColumn<int>("documentType");
    QTest::addColumn<QString>("customerName");
    QTest::addColumn<QString>("referenceNumber");
    QTest::addColumn<QString>("expected");

    const QString company = QStringLiteral("Matti Meikäläinen Oy");
    const QString reference = QStringLiteral("1232");
    // $h names the document by invoice type: 2 gives hyvityslasku, 0 gives lasku and 3 gives
    // lahete, all as toAscii would write them.
    QTest::newRow("credit note") << "$h-$i.pdf" << 2 << 0 << company << reference << "hyvityslasku-17.pdf";
    QTest::newRow("invoice") << "lasku-$i-$n.pdf" << 0 << 0 << company << reference
                             << "lasku-17-matti-meikalainen-oy.pdf";
    QTest::newRow("stored delivery note") << "$h-$i.pdf" << 3 << 0 << company << reference << "lahete-17.pdf";
    // A document type of 3 or 4 overrides the name from the invoice type; an unknown one such as 9
    // falls back to it.
    QTest::newRow("reminder of any invoice") << "$h-$i.pdf" << 0 << 3 << company << reference
                                             << "maksumuistutus-17.pdf";
    QTest::newRow("receipt") << "$h" << 2 << 4 << company << reference << "kuitti";
    QTest::newRow("type outside the names") << "$h" << 0 << 9 << company << reference << "lasku";
    // $H keeps the name as written, capital and umlaut included.
    QTest::newRow("document name unchanged") << "$H" << 3 << 0 << company << reference << "Lähete";
    // $J and $j give the customer number and $N the name through removeInvalidCharacters. $P, $V
    // and $T give the post code, VAT number and town unchanged, and $s gives the street through
    // toAscii.
    QTest::newRow("customer codes") << "$J-$j-$N-$P-$V-$T-$s" << 0 << 0 << "A/B: C?" << reference
                                    << "5-5-AB C-00100-FI12345671-Helsinki-mannerheimintie-1";
    // $E gives the address unchanged, and $e gives it with '@' and '.' removed.
    QTest::newRow("e-mail") << "$E $e" << 0 << 0 << company << reference << "matti@example.fi mattiexamplefi";
    QTest::newRow("reference number") << "$R$r" << 0 << 0 << company << reference << "12321232";
    // $$ is an escaped dollar, and the character after it is not read as a code.
    QTest::newRow("dollar dollar") << "$$" << 0 << 0 << company << reference << "$";
    QTest::newRow("dollar dollar i") << "$$i" << 0 << 0 << company << reference << "$i";
    // An unknown code is dropped together with its letter, and a lone dollar at the end is
    // dropped.
    QTest::newRow("unknown code") << "a$xb" << 0 << 0 << company << reference << "ab";
    QTest::newRow("trailing dollar") << "a$" << 0 << 0 << company << reference << "a";

    // Customer and invoice data must not lead the file out of its folder or
    // make it look like an option to the program that gets it.
    QTest::newRow("name climbing up") << "$N-$i.pdf" << 0 << 0 << "../../etc" << reference << ".etc-17.pdf";
    // A name made only of dots becomes empty.
    QTest::newRow("name of dots") << "$N" << 0 << 0 << ".." << reference << "";
    QTest::newRow("reference with path") << "$R.pdf" << 0 << 0 << company << "../../x/y" << ".xy.pdf";
    QTest::newRow("reference as option") << "$R.pdf" << 0 << 0 << company << "--help" << "help.pdf";
    QTest::newRow("control characters") << "$R.pdf" << 0 << 0 << company << "12\n3\t4\x7f" << "1234.pdf";
    QTest::newRow("name as option") << "$N.pdf" << 0 << 0 << "-rf x" << reference << "rf x.pdf";
    // Separators written in the template itself are removed too, not only those coming from the
    // data.
    QTest::newRow("separator in template") << "../$i/$n.pdf" << 0 << 0 << company << reference
                                           << ".17matti-meikalainen-oy.pdf";
}

void tst_FileNameTemplate::substitute()
{
    QFETCH(QString, text);
    QFETCH(int, invoiceType);
    QFETCH(int, documentType);
    QFETCH(QString, customerName);
    QFETCH(QString, referenceNumber);
    QFETCH(QString, expected);

    // Number 17 and customer number 5 appear in the expected names through $i and $J.
    Invoice invoice;
    invoice.type = invoiceType;
    invoice.number = 17;
    invoice.referenceNumber = referenceNumber;
    Customer customer;
    customer.number = 5;
    customer.name = customerName;
    customer.streetName = QStringLiteral("Mannerheimintie 1");
    customer.postCode = QStringLiteral("00100");
    customer.townName = QStringLiteral("Helsinki");
    customer.vatNumber = QStringLiteral("FI12345671");
    customer.emailAddress = QStringLiteral("matti@example.fi");

    QCOMPARE(FileNameTemplate::substitute(text, &invoice, &customer, documentType), expected);
}

void tst_FileNameTemplate::nullRecordsLeaveTheTemplate()
{
    Invoice invoice;
    Customer customer;
    const QString text = QStringLiteral("$h-$i.pdf");
    QCOMPARE(FileNameTemplate::substitute(text, nullptr, &customer, 0), text);
    QCOMPARE(FileNameTemplate::substitute(text, &invoice, nullptr, 0), text);
    // Without records the codes stay, but the cleaning still runs: ../$i.pdf becomes .$i.pdf.
    QCOMPARE(FileNameTemplate::substitute(QStringLiteral("../$i.pdf"), nullptr, nullptr, 0),
             QStringLiteral(".$i.pdf"));
}

void tst_FileNameTemplate::toAscii_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("company") << "Matti Meikäläinen Oy" << "matti-meikalainen-oy";
    // Blanks at both ends are dropped, and inner runs become one hyphen.
    QTest::newRow("blanks around") << "  Äkäslompolo  Oy " << "akaslompolo-oy";
    QTest::newRow("spaced hyphen") << "A - B" << "a-b";
    // Hyphens at the ends are trimmed, so a text made only of hyphens gives an empty result.
    QTest::newRow("hyphens only") << "---" << "";
    // Slash, colon and period are dropped without leaving a hyphen, and Å loses its ring.
    QTest::newRow("punctuation dropped") << "Åbo/Turku: 2 kpl." << "aboturku-2-kpl";
    // Letters with no plain ASCII base, such as Ø and ß, disappear rather than being replaced.
    QTest::newRow("letter without base") << "Ørsted ß" << "rsted";
    // Digits outside ASCII are kept as they are.
    QTest::newRow("other digits kept") << "nro ٣" << "nro-٣";
}

void tst_FileNameTemplate::toAscii()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(FileNameTemplate::toAscii(text), expected);
}

void tst_FileNameTemplate::removeInvalidCharacters()
{
    QCOMPARE(FileNameTemplate::removeInvalidCharacters(QStringLiteral("A/B: C?")), QStringLiteral("AB C"));
    // Every one of these characters is removed.
    QCOMPARE(FileNameTemplate::removeInvalidCharacters(QStringLiteral("|\\!?*<\":>+[]/")), QString());
    // Ampersand, period, parentheses, blanks and letters outside ASCII are allowed.
    QCOMPARE(FileNameTemplate::removeInvalidCharacters(QStringLiteral("Åke & Co. (Oy)")),
             QStringLiteral("Åke & Co. (Oy)"));
}

void tst_FileNameTemplate::safeFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << "lasku-17.pdf" << "lasku-17.pdf";
    QTest::newRow("parent") << ".." << "";
    QTest::newRow("current") << "." << "";
    // Runs of dots shrink to a single dot, so no ".." can remain inside a name.
    QTest::newRow("dots inside") << "a..b...pdf" << "a.b.pdf";
    QTest::newRow("hidden stays") << ".lasku" << ".lasku";
    QTest::newRow("separators") << "a/b\\c" << "abc";
    // Only leading hyphens go; the ones inside stay.
    QTest::newRow("leading hyphens") << "--x-y" << "x-y";
    // No leading hyphen and no ".." is left: -../x ends as .x.
    QTest::newRow("hyphen then dots") << "-../x" << ".x";
    // The escape character and the null character are removed, while the printable [0m after the
    // escape stays.
    QTest::newRow("escape and null") << QStringLiteral("a\x1b[0m") + QChar(0) + "b" << "a[0mb";
}

void tst_FileNameTemplate::safeFileName()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(FileNameTemplate::safeFileName(name), expected);
}

void tst_FileNameTemplate::addSuffixToFilename()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto touch = [&dir](const QString &name) {
        QFile file(dir.filePath(name));
        return file.open(QIODevice::WriteOnly);
    };

    const QFileInfo invoice(dir.filePath(QStringLiteral("lasku-5.pdf")));
    // Even when no file exists, the first suffix -1 is added.
    QCOMPARE(FileNameTemplate::addSuffixToFilename(invoice).filePath(), dir.filePath(QStringLiteral("lasku-5-1.pdf")));
    QVERIFY(touch(QStringLiteral("lasku-5.pdf")));
    QVERIFY(touch(QStringLiteral("lasku-5-1.pdf")));
    // With lasku-5.pdf and lasku-5-1.pdf present, the next free number 2 is chosen.
    QCOMPARE(FileNameTemplate::addSuffixToFilename(invoice).filePath(), dir.filePath(QStringLiteral("lasku-5-2.pdf")));

    // Only the last suffix stays last; a name without one gets no dot.
    QCOMPARE(FileNameTemplate::addSuffixToFilename(QFileInfo(dir.filePath(QStringLiteral("a.tar.gz")))).fileName(),
             QStringLiteral("a.tar-1.gz"));
    QCOMPARE(FileNameTemplate::addSuffixToFilename(QFileInfo(dir.filePath(QStringLiteral("lasku")))).fileName(),
             QStringLiteral("lasku-1"));
    // Percent signs in the name are not taken for placeholders.
    QCOMPARE(FileNameTemplate::addSuffixToFilename(QFileInfo(dir.filePath(QStringLiteral("%2%1.pdf")))).fileName(),
             QStringLiteral("%2%1-1.pdf"));
}

QTEST_GUILESS_MAIN(tst_FileNameTemplate)
#include "tst_filenametemplate.moc"
