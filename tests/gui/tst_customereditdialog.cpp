/*
 * Tests CustomerEditDialog, which loads one Customer through edit(), shows its fields and several
 * of its properties in widgets, and writes them back only when OK is pressed after edit() has been
 * given a record. The reference number is split into a base field and a read-only check-digit
 * field that is recomputed while typing. Stored values that are out of range or malformed survive
 * unless the user changes them. Other tests check the generated Ui_CustomerEditDialog form on its
 * own (labels, buddies, sizes) and, with the dialog shown and active, its mnemonics and tab order.
 * Helpers in the anonymous namespace compare whole customers, find named children and record the
 * focus chain.
 */
#include "core/customer.h"
#include "db/registry.h"
#include "gui/settings/customereditdialog.h"
#include "gui/settings/ui_customereditdialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

class TestCustomerEditDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void showsReferenceApart();
    void recomputesCheckDigit();
    void refusesWhatIsNoReferenceBase();
    void writesFieldsOnOk();
    void choosesLanguage_data();
    void choosesLanguage();
    void cancelLeavesRecord();
    void okKeepsOrTakesNumber_data();
    void okKeepsOrTakesNumber();
    void okWithoutRecordDoesNothing();
    void formLayout();
    void mnemonicsMoveFocus();
    void tabOrder();

private:
    static Customer sample();
};

namespace {

// Compares every field, the properties map included, so a test can show that a record was left
// wholly unchanged.
bool sameCustomer(const Customer &a, const Customer &b)
{
    return a.id == b.id && a.number == b.number && a.name == b.name && a.streetName == b.streetName
           && a.postCode == b.postCode && a.townName == b.townName && a.country == b.country
           && a.contact == b.contact && a.vatNumber == b.vatNumber && a.referenceNumber == b.referenceNumber
           && a.emailAddress == b.emailAddress && a.phoneNumber == b.phoneNumber
           && a.paymentTerms == b.paymentTerms && a.deleted == b.deleted && a.properties == b.properties;
}

// Finds a child by object name and type; a missing one is logged and returned as null.
template <typename Widget>
Widget *child(QWidget *dialog, const char *name)
{
    auto *widget = dialog->findChild<Widget *>(QLatin1String(name));
    if (!widget)
        qWarning("no widget %s", name);
    return widget;
}

// Makes the dialog the active window and waits for it, because the key, focus and mnemonic tests
// need keyboard focus. Returns false if the dialog never becomes active.
bool showActive(QWidget *dialog)
{
    dialog->show();
    QApplication::setActiveWindow(dialog);
    return QTest::qWaitForWindowActive(dialog);
}

// The name of the widget with the focus, then Tab. The spin box's own line
// edit and the buttons stand for their owners.
QString focusedNameAndTab()
{
    QWidget *focus = QApplication::focusWidget();
    // Walks up to the nearest ancestor whose name is set and does not start with "qt_".
    while (focus && (focus->objectName().isEmpty() || focus->objectName().startsWith(QLatin1String("qt_"))))
        focus = focus->parentWidget();
    // The name is taken before Tab is sent, so each call reports the widget that had the focus, or
    // "-" when no ancestor has a usable name.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    return focus ? focus->objectName() : QStringLiteral("-");
}

} // namespace

void TestCustomerEditDialog::initTestCase()
{
    // The expected label texts and language names are the Finnish ones.
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
}

Customer TestCustomerEditDialog::sample()
{
    Customer customer;
    customer.id = 7;
    customer.number = 12;
    customer.name = QStringLiteral("Rakennus Oy Virtanen");
    customer.streetName = QStringLiteral("Satamakatu 3");
    customer.postCode = QStringLiteral("00160");
    customer.townName = QStringLiteral("Helsinki");
    customer.country = QStringLiteral("Suomi");
    customer.contact = QStringLiteral("Matti Virtanen");
    customer.vatNumber = QStringLiteral("FI12345678");
    // Base 1234567 with check digit 2. Weighting the digits from the right by 7, 3, 1, 7, … gives
    // 49+18+5+28+9+2+7 = 118, and 120 − 118 = 2.
    customer.referenceNumber = QStringLiteral("12345672");
    customer.emailAddress = QStringLiteral("matti@example.com");
    customer.phoneNumber = QStringLiteral("040 123 4567");
    customer.paymentTerms = QStringLiteral("14 päivää netto");
    // e1 is the value intermediatorLineEdit shows.
    customer.setProperty(QStringLiteral("e1"), QStringLiteral("003721291126"));
    customer.setProperty(QStringLiteral("e2"), QStringLiteral("003712345678"));
    customer.setProperty(QStringLiteral("e3"), QStringLiteral("003712345678"));
    customer.setProperty(QStringLiteral("c1"), QStringLiteral("yksi"));
    customer.setProperty(QStringLiteral("c2"), QStringLiteral("kaksi"));
    customer.setProperty(QStringLiteral("l"), QStringLiteral("sv"));
    return customer;
}

void TestCustomerEditDialog::showsReferenceApart()
{
    Registry registry;
    CustomerEditDialog dialog(&registry);
    Customer customer = sample();
    dialog.edit(&customer);
    // edit() splits the stored reference: all but the last character go to the base field, and the
    // last goes to the check-digit field.
    QCOMPARE(child<QLineEdit>(&dialog, "refNumberLineEdit")->text(), QStringLiteral("1234567"));
    QCOMPARE(child<QLineEdit>(&dialog, "checkDigitLineEdit")->text(), QStringLiteral("2"));
    QCOMPARE(child<QLineEdit>(&dialog, "nameLineEdit")->text(), customer.name);
    QCOMPARE(child<QSpinBox>(&dialog, "numberSpinBox")->value(), 12);
    QCOMPARE(child<QLineEdit>(&dialog, "intermediatorLineEdit")->text(), QStringLiteral("003721291126"));

    const Customer before = customer;
    // OK with nothing changed leaves every field and property as it was.
    child<QDialogButtonBox>(&dialog, "buttonBox")->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(sameCustomer(customer, before));

    // A wrong check digit is shown and kept as stored.
    customer.referenceNumber = QStringLiteral("12345679");
    dialog.edit(&customer);
    // The stored digit 9 is shown, not the computed 2.
    QCOMPARE(child<QLineEdit>(&dialog, "checkDigitLineEdit")->text(), QStringLiteral("9"));
    // What the validator would refuse is shown and written back as stored.
    const QString odd = QStringLiteral("AB1234567890123456789012");
    customer.referenceNumber = odd;
    dialog.edit(&customer);
    // Even 24 characters with letters are split with only the last character apart.
    QCOMPARE(child<QLineEdit>(&dialog, "refNumberLineEdit")->text(), odd.chopped(1));
    child<QDialogButtonBox>(&dialog, "buttonBox")->button(QDialogButtonBox::Ok)->click();
    // Left untouched, the odd value comes back whole, not rebuilt from the base and a computed
    // digit.
    QCOMPARE(customer.referenceNumber, odd);
    customer.referenceNumber.clear();
    dialog.edit(&customer);
    QCOMPARE(child<QLineEdit>(&dialog, "refNumberLineEdit")->text(), QString());
    QCOMPARE(child<QLineEdit>(&dialog, "checkDigitLineEdit")->text(), QString());
}

void TestCustomerEditDialog::recomputesCheckDigit()
{
    Registry registry;
    CustomerEditDialog dialog(&registry);
    Customer customer = sample();
    customer.referenceNumber = QStringLiteral("12345679");
    dialog.edit(&customer);
    auto *base = child<QLineEdit>(&dialog, "refNumberLineEdit");
    auto *checkDigit = child<QLineEdit>(&dialog, "checkDigitLineEdit");
    QVERIFY(checkDigit->isReadOnly());

    base->setFocus();
    base->end(false);
    // Backspace drops the 7, leaving base 123456: 6·7+5·3+4·1+3·7+2·3+1·1 = 89, so the digit is 90
    // − 89 = 1.
    QTest::keyClick(base, Qt::Key_Backspace);
    QCOMPARE(checkDigit->text(), QStringLiteral("1")); // 123456
    QTest::keyClicks(base, QStringLiteral("7"));
    // Typing 7 restores base 1234567 and its digit 2.
    QCOMPARE(checkDigit->text(), QStringLiteral("2"));
    base->selectAll();
    QTest::keyClick(base, Qt::Key_Delete);
    // An empty base gives no check digit, and OK then stores an empty reference.
    QCOMPARE(checkDigit->text(), QString());
    child<QDialogButtonBox>(&dialog, "buttonBox")->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(customer.referenceNumber, QString());
    // QCOMPARE treats null and empty QStrings as equal, so the non-null case is checked
    // separately.
    QVERIFY(!customer.referenceNumber.isNull());
}

void TestCustomerEditDialog::refusesWhatIsNoReferenceBase()
{
    Registry registry;
    CustomerEditDialog dialog(&registry);
    Customer customer = sample();
    customer.referenceNumber.clear();
    dialog.edit(&customer);
    auto *base = child<QLineEdit>(&dialog, "refNumberLineEdit");
    base->setFocus();
    // Letters and the dash are refused, so "12a3-" becomes "123".
    QTest::keyClicks(base, QStringLiteral("12a3-"));
    QCOMPARE(base->text(), QStringLiteral("123"));
    // The base is capped at 19 digits, so the trailing "0" is refused.
    QTest::keyClicks(base, QStringLiteral("45678901234567890"));
    QCOMPARE(base->text(), QStringLiteral("1234567890123456789"));
    // Weighting 1234567890123456789 from the right by 7, 3, 1 sums to 336, so the digit is 340 −
    // 336 = 4. OK then stores the 20 characters of base plus digit.
    QCOMPARE(child<QLineEdit>(&dialog, "checkDigitLineEdit")->text(), QStringLiteral("4"));
    child<QDialogButtonBox>(&dialog, "buttonBox")->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(customer.referenceNumber, QStringLiteral("12345678901234567894"));
}

void TestCustomerEditDialog::writesFieldsOnOk()
{
    Registry registry;
    CustomerEditDialog dialog(&registry);
    Customer customer = sample();
    dialog.edit(&customer);
    child<QSpinBox>(&dialog, "numberSpinBox")->setValue(99);
    // The leading and trailing spaces, and the VAT number's case and spacing, come back exactly as
    // typed.
    child<QLineEdit>(&dialog, "nameLineEdit")->setText(QStringLiteral(" Uusi nimi "));
    child<QLineEdit>(&dialog, "vatNumberLineEdit")->setText(QStringLiteral("fi 1234 5678"));
    child<QLineEdit>(&dialog, "townNameLineEdit")->setText(QStringLiteral("Espoo"));
    for (const char *name : {"intermediatorLineEdit", "receiverIdLineEdit", "ediLineEdit", "custom1LineEdit"})
        child<QLineEdit>(&dialog, name)->clear();
    child<QLineEdit>(&dialog, "custom2LineEdit")->setText(QStringLiteral("uusi"));
    // Clearing the country stores an empty string that is not null.
    child<QLineEdit>(&dialog, "countryLineEdit")->clear();

    child<QDialogButtonBox>(&dialog, "buttonBox")->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(customer.number, 99);
    QCOMPARE(customer.name, QStringLiteral(" Uusi nimi "));
    QCOMPARE(customer.vatNumber, QStringLiteral("fi 1234 5678"));
    QCOMPARE(customer.townName, QStringLiteral("Espoo"));
    QCOMPARE(customer.country, QString());
    QVERIFY(!customer.country.isNull());
    // The reference fields were not touched, so the stored reference stays.
    QCOMPARE(customer.referenceNumber, QStringLiteral("12345672"));
    // After those four fields are cleared, none of e1, e2, e3 and c1 remain. c2 takes its new
    // text, and l stays "sv" because the combo box was not changed.
    for (const char *key : {"e1", "e2", "e3", "c1"})
        QVERIFY2(!customer.properties.contains(QLatin1String(key)), key);
    QCOMPARE(customer.property(QStringLiteral("c2")).toString(), QStringLiteral("uusi"));
    QCOMPARE(customer.property(QStringLiteral("l")).toString(), QStringLiteral("sv"));
    // The id is not written by the dialog and stays 7.
    QCOMPARE(customer.id, 7);
}

void TestCustomerEditDialog::choosesLanguage_data()
{
    // Columns: the stored code, the combo box index and text expected after edit(), the index to
    // pick before OK (-1 for none), and the expected "l" property.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("currentIndex");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<QVariant>("written");

    // "fi" is item 3, shown as "fi - suomi".
    QTest::newRow("fi") << QStringLiteral("fi") << 3 << QStringLiteral("fi - suomi") << -1
                        << QVariant(QStringLiteral("fi"));
    // A code not in the list shows as the editable combo box's text at index 0 and is written back
    // as it was.
    QTest::newRow("unknown code") << QStringLiteral("de") << 0 << QStringLiteral("de") << -1
                                  << QVariant(QStringLiteral("de"));
    QTest::newRow("none") << QString() << 0 << QString() << -1 << QVariant();
    // Picking the empty item 0 writes no "l" at all.
    QTest::newRow("empty entry chosen") << QStringLiteral("en") << 1 << QStringLiteral("en - englanti") << 0
                                        << QVariant();
    QTest::newRow("sv chosen") << QString() << 0 << QString() << 2 << QVariant(QStringLiteral("sv"));
}

void TestCustomerEditDialog::choosesLanguage()
{
    QFETCH(QString, stored);
    QFETCH(int, currentIndex);
    QFETCH(QString, shown);
    QFETCH(int, chosen);
    QFETCH(QVariant, written);

    Registry registry;
    CustomerEditDialog dialog(&registry);
    Customer customer = sample();
    // The rows with an empty stored code expect index 0 and empty text.
    customer.setPropertyIfNotEmpty(QStringLiteral("l"), stored);
    dialog.edit(&customer);
    auto *combo = child<QComboBox>(&dialog, "languageComboBox");
    // edit() fills the combo box with an empty entry and three languages; the bare form has no
    // items.
    QCOMPARE(combo->count(), 4);
    QCOMPARE(combo->itemText(0), QString());
    QCOMPARE(combo->itemText(1), QStringLiteral("en - englanti"));
    QCOMPARE(combo->itemText(2), QStringLiteral("sv - ruotsi"));
    QCOMPARE(combo->currentIndex(), currentIndex);
    QCOMPARE(combo->currentText(), shown);
    if (chosen >= 0)
        combo->setCurrentIndex(chosen);
    child<QDialogButtonBox>(&dialog, "buttonBox")->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(customer.properties.value(QStringLiteral("l")), written);
}

void TestCustomerEditDialog::cancelLeavesRecord()
{
    Registry registry;
    CustomerEditDialog dialog(&registry);
    Customer customer = sample();
    const Customer before = customer;
    dialog.edit(&customer);
    // Every line edit gets new text, the check-digit field included, and the number and language
    // change too, before Cancel.
    for (QLineEdit *lineEdit : dialog.findChildren<QLineEdit *>())
        lineEdit->setText(QStringLiteral("muutettu"));
    child<QSpinBox>(&dialog, "numberSpinBox")->setValue(1);
    child<QComboBox>(&dialog, "languageComboBox")->setCurrentIndex(0);
    child<QDialogButtonBox>(&dialog, "buttonBox")->button(QDialogButtonBox::Cancel)->click();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // Cancel rejects and writes nothing back.
    QVERIFY(sameCustomer(customer, before));
}

void TestCustomerEditDialog::okKeepsOrTakesNumber_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("expected");
    // The spin box's range is 0 to 9999999; the first two rows store numbers outside it.
    QTest::newRow("negative, untouched") << -5 << QString() << -5;
    QTest::newRow("above the range, untouched") << 12345678 << QString() << 12345678;
    QTest::newRow("lowest, untouched") << 0 << QString() << 0;
    QTest::newRow("highest, untouched") << 9999999 << QString() << 9999999;
    QTest::newRow("negative, typed over") << -5 << QStringLiteral("77") << 77;
    QTest::newRow("above the range, typed over") << 12345678 << QStringLiteral("4321") << 4321;
    QTest::newRow("in range, typed over") << 12 << QStringLiteral("9999999") << 9999999;
}

void TestCustomerEditDialog::okKeepsOrTakesNumber()
{
    QFETCH(int, stored);
    QFETCH(QString, typed);
    QFETCH(int, expected);
    Registry registry;
    CustomerEditDialog dialog(&registry);
    Customer customer = sample();
    customer.number = stored;
    dialog.edit(&customer);
    QVERIFY(showActive(&dialog));
    auto *number = child<QSpinBox>(&dialog, "numberSpinBox");
    number->setFocus();
    if (!typed.isEmpty()) {
        // Ctrl+A selects the spin box's text, so the typed digits replace it. The focus widget
        // here is the spin box's inner line edit.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), typed);
    }
    // Return presses OK, the default button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(customer.number, expected);
    // The other fields are written back unchanged.
    QCOMPARE(customer.name, sample().name);
}

void TestCustomerEditDialog::okWithoutRecordDoesNothing()
{
    Registry registry;
    CustomerEditDialog dialog(&registry);
    // -1 marks the result as untouched, so any change by OK would show.
    dialog.setResult(-1);
    child<QDialogButtonBox>(&dialog, "buttonBox")->button(QDialogButtonBox::Ok)->click();
    // With no record given to edit(), OK does not accept.
    QCOMPARE(dialog.result(), -1);
}

void TestCustomerEditDialog::formLayout()
{
    // Sets up the generated form on a plain QDialog, without CustomerEditDialog's own code.
    QDialog dialog;
    Ui_CustomerEditDialog form;
    form.setupUi(&dialog);
    QCOMPARE(dialog.objectName(), QStringLiteral("CustomerEditDialog"));
    QCOMPARE(dialog.size(), QSize(597, 556));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Muokkaa asiakastietoja"));

    struct Row
    {
        const char *label;
        const char *text;
        QWidget *field;
    };
    // For each of the 17 form rows in order: the label's name, its text with & before the mnemonic
    // letter, and its buddy. The language label has neither a buddy nor a mnemonic.
    const Row rows[] = {
        {"numberLabel", "Nu&mero:", form.numberSpinBox},
        {"nameLabel", "&Nimi:", form.nameLineEdit},
        {"streetNameLabel", "&Lähiosoite:", form.streetNameLineEdit},
        {"postCodeLabel", "Postinumero ja -toimipai&kka:", form.postCodeLineEdit},
        {"contactLabel", "&Yhteyshenkilö:", form.contactLineEdit},
        {"countryLabel", "M&aa:", form.countryLineEdit},
        {"emailAddressLabel", "&Sähköpostiosoite:", form.emailAddressLineEdit},
        {"phoneNumberLabel", "Pu&helinnumero:", form.phoneNumberLineEdit},
        {"vatNumberLabel", "Y-tunnus / &VAT:", form.vatNumberLineEdit},
        {"refNumberLabel", "V&iitenumero:", form.refNumberLineEdit},
        {"paymentTermsLabel", "Maksu&ehdot:", form.paymentTermsLineEdit},
        {"languageLabel", "Laskun kieli:", nullptr},
        {"intermediatorLabel", "Verkko&laskuvälittäjä:", form.intermediatorLineEdit},
        {"receiverIdLabel", "Verkkolaskuosoite:", form.receiverIdLineEdit},
        {"ediLabel", "OVT-tunnus:", form.ediLineEdit},
        {"custom1Label", "Oma &1:", form.custom1LineEdit},
        {"custom2Label", "Oma &2:", form.custom2LineEdit},
    };
    QCOMPARE(form.formLayout->rowCount(), 17);
    for (int row = 0; row < 17; ++row) {
        auto *label = qobject_cast<QLabel *>(form.formLayout->itemAt(row, QFormLayout::LabelRole)->widget());
        QVERIFY(label);
        QCOMPARE(label->objectName(), QLatin1String(rows[row].label));
        QCOMPARE(label->text(), QString::fromUtf8(rows[row].text));
        QCOMPARE(label->buddy(), rows[row].field);
    }
    // Row 11's field is the language combo box. Rows 3 (post code) and 9 (reference) hold nested
    // layouts instead of single widgets.
    QCOMPARE(form.formLayout->itemAt(11, QFormLayout::FieldRole)->widget(), form.languageComboBox);
    QCOMPARE(form.formLayout->itemAt(3, QFormLayout::FieldRole)->layout(), form.horizontalLayout);
    QCOMPARE(form.formLayout->itemAt(9, QFormLayout::FieldRole)->layout(), form.horizontalLayout_2);

    QCOMPARE(form.numberSpinBox->minimum(), 0);
    QCOMPARE(form.numberSpinBox->maximum(), 9999999);
    QCOMPARE(form.numberSpinBox->maximumWidth(), 100);
    QCOMPARE(form.postCodeLineEdit->maximumWidth(), 100);
    QCOMPARE(form.postCodeLineEdit->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    QCOMPARE(form.refNumberLineEdit->maximumWidth(), 250);
    QCOMPARE(form.refNumberLineEdit->alignment(), Qt::AlignRight | Qt::AlignVCenter);
    // The bare reference field has no validator, so the filtering seen in
    // refusesWhatIsNoReferenceBase comes from CustomerEditDialog.
    QVERIFY(!form.refNumberLineEdit->validator());
    QVERIFY(form.checkDigitLineEdit->isReadOnly());
    QCOMPARE(form.checkDigitLineEdit->maximumWidth(), 45);
    // No length limit beyond QLineEdit's default.
    QCOMPARE(form.nameLineEdit->maxLength(), QLineEdit().maxLength());
    QVERIFY(form.languageComboBox->isEditable());
    QCOMPARE(form.languageComboBox->count(), 0);
    QCOMPARE(form.buttonBox->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);

    // The form alone: OK closes nothing, Cancel rejects.
    dialog.setResult(-1);
    form.buttonBox->button(QDialogButtonBox::Ok)->click();
    // In the bare form OK is not wired to accept, so the -1 survives, while Cancel still rejects.
    QCOMPARE(dialog.result(), -1);
    form.buttonBox->button(QDialogButtonBox::Cancel)->click();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

void TestCustomerEditDialog::mnemonicsMoveFocus()
{
    Registry registry;
    CustomerEditDialog dialog(&registry);
    Customer customer = sample();
    dialog.edit(&customer);
    QVERIFY(showActive(&dialog));

    // Sends Alt+key to the focused widget, or to the dialog when nothing has the focus, and
    // returns the widget that then has the focus.
    const auto press = [&dialog](Qt::Key key) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &dialog, key, Qt::AltModifier);
        return QApplication::focusWidget();
    };
    // Alt+I, Alt+K and Alt+2 follow the & letters in "V&iitenumero:", "Postinumero ja
    // -toimipai&kka:" and "Oma &2:".
    QCOMPARE(press(Qt::Key_I), child<QWidget>(&dialog, "refNumberLineEdit"));
    QCOMPARE(press(Qt::Key_K), child<QWidget>(&dialog, "postCodeLineEdit"));
    QCOMPARE(press(Qt::Key_2), child<QWidget>(&dialog, "custom2LineEdit"));
    // Two labels share Alt+L: pressing it again moves between them.
    QWidget *first = press(Qt::Key_L);
    QWidget *second = press(Qt::Key_L);
    // "&Lähiosoite:" and "Verkko&laskuvälittäjä:" both use L; either may come first.
    const QSet<QWidget *> sharing{child<QWidget>(&dialog, "streetNameLineEdit"),
                                  child<QWidget>(&dialog, "intermediatorLineEdit")};
    QVERIFY(sharing.contains(first));
    QVERIFY(sharing.contains(second));
    QVERIFY(first != second);
}

void TestCustomerEditDialog::tabOrder()
{
    Registry registry;
    CustomerEditDialog dialog(&registry);
    Customer customer = sample();
    dialog.edit(&customer);
    QVERIFY(showActive(&dialog));

    // The 17 fields in their explicit tab order, starting from the number spin box.
    const QStringList expected{"numberSpinBox",      "nameLineEdit",          "streetNameLineEdit",
                               "postCodeLineEdit",   "townNameLineEdit",      "contactLineEdit",
                               "countryLineEdit",    "emailAddressLineEdit",  "phoneNumberLineEdit",
                               "vatNumberLineEdit",  "refNumberLineEdit",     "paymentTermsLineEdit",
                               "intermediatorLineEdit", "receiverIdLineEdit", "ediLineEdit",
                               "custom1LineEdit",    "custom2LineEdit"};
    // Each loop step records the focused field's name, then presses Tab.
    child<QWidget>(&dialog, "numberSpinBox")->setFocus(Qt::TabFocusReason);
    QStringList visited;
    for (int i = 0; i < expected.size(); ++i)
        visited << focusedNameAndTab();
    QCOMPARE(visited, expected);
    // The chain goes on from the last field to the button box; the check
    // digit and the language follow outside the explicit order.
    // The two fields outside the explicit order follow the last one, then
    // the buttons.
    const QStringList rest{"checkDigitLineEdit", "languageComboBox", "buttonBox"};
    QStringList restVisited;
    for (int i = 0; i < rest.size(); ++i)
        restVisited << focusedNameAndTab();
    QCOMPARE(restVisited, rest);
}

QTEST_MAIN(TestCustomerEditDialog)
#include "tst_customereditdialog.moc"
