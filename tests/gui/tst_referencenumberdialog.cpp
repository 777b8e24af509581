/*
 * Drives ReferenceNumberDialog both through its public setters and through its widgets, found by
 * object name, under the Finnish locale. For each test, init makes a fresh Registry that reads a
 * settings file named after the test function, kept in one temporary folder. It also makes a fresh
 * ModalAnswerer, whose recorded texts show whether any message box came up; cleanup drops both.
 * The sticky-key test instead opens a TestCompany on SQLite or PostgreSQL with its own Registry
 * and MainModel, and reads the stored settings back through a Query.
 */
#include "core/invoice.h"
#include "core/settings.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/main/mainmodel.h"
#include "gui/workflow/referencenumberdialog.h"
#include "tests/gui/support/modalanswerer.h"
#include "tests/gui/support/testcompany.h"
#include "tests/support/testenvironment.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include <memory>

// The reference number and additional information dialog: the three modes
// and the OK button, the reverse-charge phrase, the key choices, the sticky
// keys stored at once, and the window state kept in the settings file.
class TestReferenceNumberDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void modesAndOkButton();
    void reverseChargeText_data();
    void reverseChargeText();
    void keyChoices();
    void stickyKeyStoredAtOnce_data();
    void stickyKeyStoredAtOnce();
    void windowStateKept();

private:
    // Looks a child up by object name; it gives null when no child of that type has the name, and
    // callers dereference the result directly.
    template<typename T>
    static T *child(QObject *parent, const char *name)
    {
        return parent->findChild<T *>(QLatin1String(name));
    }
    static QPushButton *okButton(ReferenceNumberDialog &dialog)
    {
        return child<QDialogButtonBox>(&dialog, "buttonBox")->button(QDialogButtonBox::Ok);
    }

    // One temporary folder serves the whole test object; each test's settings file in it differs
    // by name.
    QTemporaryDir m_folder;
    std::unique_ptr<Registry> m_registry;
    std::unique_ptr<ModalAnswerer> m_answerer;
};

void TestReferenceNumberDialog::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
}

void TestReferenceNumberDialog::init()
{
    // A settings file of its own for every test: the window state goes there.
    m_registry = std::make_unique<Registry>();
    // The file name comes from QTest::currentTestFunction, so window state saved by one test never
    // reaches another.
    m_registry->loadSettings(m_folder.filePath(QStringLiteral("%1.conf").arg(QTest::currentTestFunction())));
    m_answerer = std::make_unique<ModalAnswerer>(QMessageBox::No);
}

void TestReferenceNumberDialog::cleanup()
{
    // Released in the reverse of the order init made them.
    m_answerer.reset();
    m_registry.reset();
}

void TestReferenceNumberDialog::modesAndOkButton()
{
    ReferenceNumberDialog dialog(m_registry.get());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Viitenumero ja lisätiedot"));
    // The first number splits into body 4100 and check digit 5 in row 0, and the second into
    // 1234567 and 2. The empty third leaves row 2 blank.
    dialog.setReferenceNumbers(QStringLiteral("41005"), QStringLiteral("12345672"), QString());
    dialog.setReferenceNumberMode(0);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto *number0 = child<QLineEdit>(&dialog, "number0LineEdit");
    auto *number1 = child<QLineEdit>(&dialog, "number1LineEdit");
    auto *number2 = child<QLineEdit>(&dialog, "number2LineEdit");
    QCOMPARE(number0->text(), QStringLiteral("4100"));
    QCOMPARE(child<QLineEdit>(&dialog, "checkDigit0LineEdit")->text(), QStringLiteral("5"));
    QCOMPARE(number1->text(), QStringLiteral("1234567"));
    QCOMPARE(child<QLineEdit>(&dialog, "checkDigit1LineEdit")->text(), QStringLiteral("2"));
    QCOMPARE(number2->text(), QString());
    QVERIFY(number0->isReadOnly());
    QVERIFY(okButton(dialog)->isEnabled());
    // In mode 0 the result is the first number whole, check digit included.
    QCOMPARE(dialog.referenceNumber(), QStringLiteral("41005"));

    // Clicking the other-number mode with an empty body.
    child<QRadioButton>(&dialog, "mode2RadioButton")->click();
    QCOMPARE(dialog.referenceNumberMode(), 2);
    QVERIFY(!okButton(dialog)->isEnabled());
    QVERIFY(number2->hasFocus());

    // Typing a body: fewer than three digits keep OK disabled.
    number1->clear();
    number1->setFocus();
    // Typing into row 1 selects mode 1 by itself, and the check digit field follows every
    // keystroke.
    QTest::keyClicks(number1, QStringLiteral("12"));
    QCOMPARE(dialog.referenceNumberMode(), 1);
    QCOMPARE(child<QLineEdit>(&dialog, "checkDigit1LineEdit")->text(),
             QString::number(Invoice::calculateReferenceNumberCheckDigit(QStringLiteral("12"))));
    QVERIFY(!okButton(dialog)->isEnabled());
    // Three digits are the fewest that enable OK, and Backspace back to two disables it again.
    QTest::keyClicks(number1, QStringLiteral("3"));
    QVERIFY(okButton(dialog)->isEnabled());
    QCOMPARE(dialog.referenceNumber(), Invoice::appendCheckDigitToReferenceNumber(QStringLiteral("123")));
    QTest::keyClick(number1, Qt::Key_Backspace);
    QVERIFY(!okButton(dialog)->isEnabled());
    // Letters are not taken.
    QTest::keyClicks(number1, QStringLiteral("a"));
    QCOMPARE(number1->text(), QStringLiteral("12"));
    child<QRadioButton>(&dialog, "mode0RadioButton")->click();
    QVERIFY(okButton(dialog)->isEnabled());
    QCOMPARE(dialog.referenceNumberMode(), 0);

    // Another number: the typed body with its computed check digit.
    number2->setFocus();
    // Typing into row 2 likewise switches to mode 2, and the result gets a computed check digit.
    QTest::keyClicks(number2, QStringLiteral("2024111"));
    QCOMPARE(dialog.referenceNumberMode(), 2);
    QVERIFY(okButton(dialog)->isEnabled());
    QCOMPARE(dialog.referenceNumber(), Invoice::appendCheckDigitToReferenceNumber(QStringLiteral("2024111")));
    child<QRadioButton>(&dialog, "mode1RadioButton")->click();
    // Mode 1 still holds the body 12, so OK is disabled and the focus moves to that row.
    QVERIFY(!okButton(dialog)->isEnabled());
    QVERIFY(number1->hasFocus());
    dialog.reject();
}

void TestReferenceNumberDialog::reverseChargeText_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    const QString phrase = QStringLiteral("Ostaja verovelvollinen, AVL 8c §");
    QTest::newRow("empty") << QString() << phrase;
    QTest::newRow("white space only") << QStringLiteral(" \n ") << phrase;
    // The leading spaces are dropped and the final newline is kept. One more newline then gives a
    // blank line before the phrase.
    QTest::newRow("text") << QStringLiteral("  Kiitos tilauksesta!\n") << QStringLiteral("Kiitos tilauksesta!\n\n") + phrase;
    // Text that already holds the phrase anywhere is left as it is.
    QTest::newRow("already there") << QStringLiteral("Alku\n\n") + phrase + QStringLiteral(" loppu")
                                   << QStringLiteral("Alku\n\n") + phrase + QStringLiteral(" loppu");
}

void TestReferenceNumberDialog::reverseChargeText()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    ReferenceNumberDialog dialog(m_registry.get());
    dialog.setNoticeText1(before);
    // VAT-free starts off, so the checks below show that the button turns it on, both in the
    // dialog and on its check box.
    dialog.setVatFree(false);
    auto *button = child<QPushButton>(&dialog, "reverseChargePushButton");
    QCOMPARE(button->text(), QStringLiteral("Ostaja verovelvollinen"));
    // The second click finds the phrase from the first and adds nothing, so every row ends with
    // the phrase once.
    button->click();
    button->click();
    QCOMPARE(dialog.noticeText1(), after);
    QVERIFY(dialog.vatFree());
    QVERIFY(child<QCheckBox>(&dialog, "vatFreeCheckBox")->isChecked());
}

void TestReferenceNumberDialog::keyChoices()
{
    // Keys stored in the settings come first, as OrderIdentifier then Zeta rather than in stored
    // order. A key with no known description, like Zeta, is listed bare.
    m_registry->settings()->setProperty(QStringLiteral("invoiceAttributes/keys"),
                                        QStringLiteral("Zeta,OrderIdentifier"));
    ReferenceNumberDialog dialog(m_registry.get());
    const QStringList items = dialog.comboBoxItems(nullptr, QModelIndex());
    // Eighteen items in all; the filter below shows that OrderIdentifier, stored and also known
    // with a description, is listed only once.
    QCOMPARE(items.size(), 18);
    QCOMPARE(items.at(0), QStringLiteral("OrderIdentifier - tilausnumero"));
    QCOMPARE(items.at(1), QStringLiteral("Zeta"));
    QCOMPARE(items.at(2), QStringLiteral("DeliveryPartyIdentifier - vastaanottajan Y-tunnus"));
    QCOMPARE(items.at(6), QStringLiteral("DeliveryPostCodeIdentifier - vastaanottajan postinumero"));
    QCOMPARE(items.at(12), QStringLiteral("OriginalInvoiceNumber - alkuperäisen laskun numero"));
    QCOMPARE(items.at(13), QStringLiteral("OrderDate - tilauspäivä (vvvvkkpp)"));
    QCOMPARE(items.last(), QStringLiteral("InvoiceFreeText - lisämerkintä / viesti"));
    QCOMPARE(items.filter(QStringLiteral("OrderIdentifier")).size(), 1);
}

void TestReferenceNumberDialog::stickyKeyStoredAtOnce_data()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}

void TestReferenceNumberDialog::stickyKeyStoredAtOnce()
{
    QFETCH(QString, backend);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    TestCompany company(backend);
    Registry registry;
    MainModel model(&registry);
    QVERIFY(company.open(&registry, &model));

    Invoice invoice;
    invoice.setProperty(QStringLiteral("attributes/OrderIdentifier"), QStringLiteral("T-77"));
    ReferenceNumberDialog dialog(&registry);
    dialog.attributesFromInvoice(&invoice);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *table = child<QTableView>(&dialog, "attributesTableView");
    QAbstractItemModel *attributes = table->model();
    // One row holds the invoice's attribute, and an empty last row is for a new one.
    QCOMPARE(attributes->rowCount(), 2);
    QCOMPARE(attributes->index(0, 0).data().toString(), QStringLiteral("OrderIdentifier"));

    struct MenuState {
        QStringList texts;
        bool stickyEnabled = false;
        bool stickyChecked = false;
    };
    // Opens the context menu on a row, notes its commands and runs the
    // sticky toggle when asked.
    const auto openMenu = [&](int row, bool toggle) {
        MenuState state;
        // The timer is queued before the signal so that it fires while the popup menu is open.
        // state is captured by reference and returned after the emit, so this relies on the menu
        // running and closing inside the emit.
        QTimer::singleShot(50, this, [&state, toggle]() {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction *action : menu->actions())
                state.texts << action->text();
            // The sticky command is taken to be the first action of the menu.
            QAction *sticky = menu->actions().value(0);
            state.stickyEnabled = sticky->isEnabled();
            state.stickyChecked = sticky->isChecked();
            if (toggle)
                sticky->trigger();
            menu->close();
        });
        // The signal is emitted by hand at the centre of the row's second cell, as a right click
        // there would.
        emit table->customContextMenuRequested(table->visualRect(attributes->index(row, 1)).center());
        return state;
    };

    // Not on the empty last row.
    MenuState state = openMenu(1, false);
    QCOMPARE(state.texts, (QStringList{QStringLiteral("Näytä aina"), QStringLiteral("Poista")}));
    QVERIFY(!state.stickyEnabled);

    // Another program stores a new seller name meanwhile.
    QVERIFY(company.runStatement(QStringLiteral("UPDATE settings SET seller_name = 'Toinen Oy'")));
    state = openMenu(0, true);
    QVERIFY(state.stickyEnabled);
    QVERIFY(!state.stickyChecked);
    // Storing the key brings up no message box.
    QVERIFY2(m_answerer->texts().isEmpty(), qPrintable(m_answerer->texts().join(QLatin1Char('\n'))));
    dialog.reject();

    // Stored in the database already, although the dialog was cancelled,
    // beside the other program's name.
    std::unique_ptr<Query> query(registry.database()->query());
    QVERIFY(query->fetchSettings() && query->next());
    Settings stored;
    query->settings(&stored);
    QCOMPARE(stored.property(QStringLiteral("invoiceAttributes/keys")).toString(), QStringLiteral("OrderIdentifier"));
    QCOMPARE(stored.sellerName, QStringLiteral("Toinen Oy"));
    // The registry's own copy of the settings has taken the other program's name too.
    QCOMPARE(registry.settings()->sellerName, QStringLiteral("Toinen Oy"));

    // The next dialog offers the key on an invoice without it, and the
    // menu shows it checked; toggling it off stores that too.
    Invoice other;
    ReferenceNumberDialog next(&registry);
    next.attributesFromInvoice(&other);
    next.show();
    QVERIFY(QTest::qWaitForWindowExposed(&next));
    table = child<QTableView>(&next, "attributesTableView");
    attributes = table->model();
    QCOMPARE(attributes->index(0, 0).data().toString(), QStringLiteral("OrderIdentifier"));
    state = openMenu(0, true);
    QVERIFY(state.stickyChecked);
    QVERIFY(query->fetchSettings() && query->next());
    query->settings(&stored);
    // Toggling off removes the key property entirely rather than storing it empty.
    QVERIFY(!stored.properties.contains(QStringLiteral("invoiceAttributes/keys")));
    next.reject();
}

void TestReferenceNumberDialog::windowStateKept()
{
    {
        ReferenceNumberDialog dialog(m_registry.get());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.resize(820, 400);
        child<QTableView>(&dialog, "attributesTableView")->setColumnWidth(0, 150);
        // A short wait lets the resize and the column width settle before the dialog is closed and
        // its state written.
        QTest::qWait(20);
        dialog.reject();
    }
    QSettings *settings = m_registry->appSettings();
    QVERIFY(settings->contains(QStringLiteral("detailsWindow/geometry")));
    // QSettings arrays keep their length under size and number entries from 1. So columns/size of
    // 2 means both columns were saved, and columns/1/size is the width of column 0.
    QCOMPARE(settings->value(QStringLiteral("detailsWindow/attributeTable/columns/size")).toInt(), 2);
    QCOMPARE(settings->value(QStringLiteral("detailsWindow/attributeTable/columns/1/size")).toInt(), 150);

    ReferenceNumberDialog dialog(m_registry.get());
    // A new dialog takes the saved geometry and column width when it is made, before it is shown.
    QCOMPARE(dialog.size(), QSize(820, 400));
    QCOMPARE(child<QTableView>(&dialog, "attributesTableView")->columnWidth(0), 150);
}

QTEST_MAIN(TestReferenceNumberDialog)
#include "tst_referencenumberdialog.moc"
