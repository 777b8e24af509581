/*
 * Qt Test cases that drive a SearchDialog through its criteria methods and through real key
 * presses and mouse clicks on child widgets found by object name. Before each test function and
 * data row, init builds a temporary folder, a Registry that loads its settings from a file in that
 * folder, and a dialog on that registry. cleanup destroys them in reverse order. Tests that need
 * invoices or customers open a TestCompany with their own Registry and MainModel and build a local
 * dialog on it. Message boxes raised by the dialog are answered and recorded by a ModalAnswerer,
 * so validation runs without blocking.
 */
#include "core/bankaccount.h"
#include "core/invoicecriteria.h"
#include "core/paymentcriteria.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/main/mainmodel.h"
#include "gui/widgets/customerdialog.h"
#include "gui/workflow/searchdialog.h"
#include "tests/gui/support/modalanswerer.h"
#include "tests/gui/support/testcompany.h"
#include "tests/gui/support/typeddates.h"
#include "tests/support/testenvironment.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

// The search dialog: criteria in and out, date and number completion on
// leaving a field, the keyboard moves between range ends and rows, the
// customer picker's keys and the validation messages.
class TestSearchDialog : public QObject
{
    Q_OBJECT

private slots:
    // Sets the default locale once, before any dialog exists, so every dialog in the run is built
    // under the same locale as the expected texts.
    void initTestCase();
    void init();
    void cleanup();
    void criteriaRoundTrip();
    void clearedCriteria();
    void dateCompletion_data();
    void dateCompletion();
    void typedDate_data();
    void typedDate();
    void numberCleanedAndCompleted_data();
    void numberCleanedAndCompleted();
    void rangeKeys();
    void rowKeys_data();
    void rowKeys();
    void customerKeys();
    void validation_data();
    void validation();
    void paymentPart();
    void reset();

private:
    QLineEdit *field(const char *name) const;
    void showDialog();
    void leave(QLineEdit *lineEdit);

    // Owned per test. cleanup releases the dialog first, because it was given a raw pointer to the
    // registry, and the folder last, because it holds the registry's settings file.
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<Registry> m_registry;
    std::unique_ptr<SearchDialog> m_dialog;
};

void TestSearchDialog::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
}

void TestSearchDialog::init()
{
    // A new folder for every test, so settings written by one test are never read by the next.
    m_folder = std::make_unique<QTemporaryDir>();
    m_registry = std::make_unique<Registry>();
    m_registry->loadSettings(m_folder->filePath(QStringLiteral("norvela.conf")));
    m_dialog = std::make_unique<SearchDialog>(m_registry.get());
}

void TestSearchDialog::cleanup()
{
    // The reverse order of construction in init.
    m_dialog.reset();
    m_registry.reset();
    m_folder.reset();
}

QLineEdit *TestSearchDialog::field(const char *name) const
{
    // findChild searches all descendants by default, so the object names are what ties these tests
    // to the form's layout.
    return m_dialog->findChild<QLineEdit *>(QLatin1String(name));
}

void TestSearchDialog::showDialog()
{
    m_dialog->show();
    m_dialog->activateWindow();
    // Focus changes and key events only reach the widgets of an active window, so every test that
    // reads focusWidget shows the dialog through here first.
    QVERIFY(QTest::qWaitForWindowActive(m_dialog.get()));
}

// Moves the focus away, as a click elsewhere would.
void TestSearchDialog::leave(QLineEdit *lineEdit)
{
    // Focusing the field first, and checking that it took focus, makes the later switch a real
    // focus-out of this field, which is when completion and rewriting happen. If the field passed
    // in were textLineEdit itself, nothing would be left.
    lineEdit->setFocus();
    QCOMPARE(QApplication::focusWidget(), lineEdit);
    field("textLineEdit")->setFocus();
}

// Pushes a filled InvoiceCriteria into the form and reads it back, checking which fields survive
// and which return to their cleared values.
void TestSearchDialog::criteriaRoundTrip()
{
    InvoiceCriteria criteria;
    criteria.dateFrom = QDate(2024, 3, 1);
    criteria.dateTo = QDate(2024, 3, 31);
    criteria.dueDateTo = QDate(2024, 4, 30);
    criteria.dueDateFrom = QDate(2024, 4, 1);
    criteria.numberFrom = 10;
    criteria.numberTo = 20;
    criteria.text = QStringLiteral("kah*");
    // Bits 0 and 2 are set. The checks below show that the credit note box takes bit 2 and the
    // internal invoice box bit 1, matching the box order in clearedCriteria.
    criteria.typeMask = 0b0101;
    // Mode 0 enables the second balance date field and disables the first, as the checks below
    // show.
    criteria.balanceMode = 0;
    criteria.balanceDate = QDate(2024, 5, 15);
    // Fields without a form element come back cleared.
    criteria.limit = 50;
    criteria.descending = true;
    criteria.id = 7;
    m_dialog->fromCriteria(&criteria);
    // Shown without leading zeros, in d.M.yyyy form.
    QCOMPARE(field("startDateLineEdit")->text(), QStringLiteral("1.3.2024"));
    QCOMPARE(field("balanceDateLineEdit2")->text(), QStringLiteral("15.5.2024"));
    QVERIFY(field("balanceDateLineEdit2")->isEnabled());
    QVERIFY(!field("balanceDateLineEdit1")->isEnabled());
    QVERIFY(m_dialog->findChild<QCheckBox *>(QStringLiteral("typeCreditNoteCheckBox"))->isChecked());
    QVERIFY(!m_dialog->findChild<QCheckBox *>(QStringLiteral("typeIntInvoiceCheckBox"))->isChecked());

    InvoiceCriteria back;
    m_dialog->toCriteria(&back);
    QCOMPARE(back.dateFrom, criteria.dateFrom);
    QCOMPARE(back.dateTo, criteria.dateTo);
    QCOMPARE(back.dueDateFrom, criteria.dueDateFrom);
    QCOMPARE(back.dueDateTo, criteria.dueDateTo);
    QVERIFY(!back.deliveryDateFrom.isValid());
    QCOMPARE(back.numberFrom, 10);
    QCOMPARE(back.numberTo, 20);
    QCOMPARE(back.text, QStringLiteral("kah*"));
    QCOMPARE(back.typeMask, 0b0101);
    QCOMPARE(back.balanceMode, 0);
    QCOMPARE(back.balanceDate, QDate(2024, 5, 15));
    // The limit, descending flag and id have no widget, so they come back as -1, false and -1
    // whatever was put in. With no customer chosen, customerId is -1 too.
    QCOMPARE(back.limit, -1);
    QCOMPARE(back.descending, false);
    QCOMPARE(back.id, -1);
    QCOMPARE(back.customerId, -1);

    // "Kaikki" keeps the balance date out, whatever a field holds.
    m_dialog->findChild<QRadioButton *>(QStringLiteral("bothRadioButton"))->setChecked(true);
    // back still holds mode 0 and a date from the previous read. This shows that toCriteria
    // overwrites both fields rather than leaving them as they were.
    m_dialog->toCriteria(&back);
    QCOMPARE(back.balanceMode, -1);
    QVERIFY(!back.balanceDate.isValid());
    // A number past the range of an int is written as 0.
    field("startNumberLineEdit")->setText(QStringLiteral("99999999999"));
    m_dialog->toCriteria(&back);
    QCOMPARE(back.numberFrom, 0);
}

void TestSearchDialog::clearedCriteria()
{
    // The customer picker is there without any caller installing one.
    QVERIFY(m_dialog->findChild<QAbstractButton *>(QStringLiteral("customerToolButton"))->isEnabled());
    // Default criteria check all four type boxes. Reading them back gives 15, all four bits, and
    // unchecking every box gives 0, not "all types".
    InvoiceCriteria criteria;
    m_dialog->fromCriteria(&criteria);
    for (const char *name : {"typeInvoiceCheckBox", "typeIntInvoiceCheckBox", "typeCreditNoteCheckBox",
                             "typeDeliveryNoteCheckBox"})
        QVERIFY(m_dialog->findChild<QCheckBox *>(QLatin1String(name))->isChecked());
    InvoiceCriteria back;
    m_dialog->toCriteria(&back);
    QCOMPARE(back.typeMask, 15);
    for (const char *name : {"typeInvoiceCheckBox", "typeIntInvoiceCheckBox", "typeCreditNoteCheckBox",
                             "typeDeliveryNoteCheckBox"})
        m_dialog->findChild<QCheckBox *>(QLatin1String(name))->setChecked(false);
    m_dialog->toCriteria(&back);
    QCOMPARE(back.typeMask, 0);
}

void TestSearchDialog::dateCompletion_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("presetEnd");
    QTest::addColumn<QString>("startAfter");
    QTest::addColumn<QString>("endAfter");
    // The first row depends on the year at run time, because a date typed without a year takes the
    // current one.
    const int year = QDate::currentDate().year();
    // A first of the month without a year gets the year appended, and the empty end is filled with
    // that month's last day.
    QTest::newRow("first of march this year") << "1.3" << "" << QStringLiteral("1.3.%1").arg(year)
                                              << QStringLiteral("31.3.%1").arg(year);
    // Completion knows the month's length: 2024 is a leap year, so the end becomes 29.2.
    QTest::newRow("leap february") << "1.2.2024" << "" << "1.2.2024" << "29.2.2024";
    // Eight digits are read as ddMMyyyy and rewritten as 1.3.2020, which then completes like any
    // first of the month.
    QTest::newRow("eight digits") << "01032020" << "" << "1.3.2020" << "31.3.2020";
    // Only a start on day 1 completes the end, so after the 15th the end stays empty.
    QTest::newRow("fifteenth") << "15.3.2024" << "" << "15.3.2024" << "";
    // An end that already holds text is kept, even when the start is a first of the month.
    QTest::newRow("end already given") << "1.3.2024" << "10.3.2024" << "1.3.2024" << "10.3.2024";
    // Six digits are not read as a date and are left untouched. validation_data shows that such a
    // text is rejected on search.
    QTest::newRow("six digits stay as typed") << "010320" << "" << "010320" << "";
}

void TestSearchDialog::dateCompletion()
{
    QFETCH(QString, start);
    QFETCH(QString, presetEnd);
    QFETCH(QString, startAfter);
    QFETCH(QString, endAfter);
    showDialog();
    // The same rules apply to all three date ranges. Each end is preset before typing, so one row
    // checks both the fill and the keep case.
    const QList<QPair<const char *, const char *>> ranges{{"startDateLineEdit", "endDateLineEdit"},
                                                          {"startDueDateLineEdit", "endDueDateLineEdit"},
                                                          {"startDeliveryDateLineEdit", "endDeliveryDateLineEdit"}};
    for (const auto &range : ranges) {
        QLineEdit *startField = field(range.first);
        QLineEdit *endField = field(range.second);
        endField->setText(presetEnd);
        startField->setFocus();
        QTest::keyClicks(startField, start);
        leave(startField);
        QCOMPARE(startField->text(), startAfter);
        QCOMPARE(endField->text(), endAfter);
    }
    // A balance date is rewritten but completes nothing.
    QLineEdit *balance = field("balanceDateLineEdit1");
    // The open button is checked first. reset shows that the first balance field is disabled when
    // "Kaikki" is checked, and a disabled field takes no focus or keys.
    m_dialog->findChild<QRadioButton *>(QStringLiteral("openRadioButton"))->setChecked(true);
    balance->setFocus();
    QTest::keyClicks(balance, start);
    leave(balance);
    // Only the start value is compared, because no end field belongs to a balance date.
    QCOMPARE(balance->text(), startAfter);
}

void TestSearchDialog::typedDate_data()
{
    // How the user reaches the start of the due date range and selects its
    // text (9.2.2024, shown there first).
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("typed");
    // Invalid: the text is no date.
    QTest::addColumn<QDate>("expected");
    const QList<QPair<QString, QDate>> texts = TypedDates::texts();
    // Every typed text is tried with each of the six ways to reach the field, so each row checks
    // both the way and the date parsing.
    for (const char *way : {"Tab", "Backtab", "label key", "Tab, Ctrl+A", "label key, Ctrl+A", "click, Ctrl+A"}) {
        for (const auto &text : texts)
            QTest::addRow("%s, %s", way, qPrintable(text.first))
                << QString::fromLatin1(way) << text.first << text.second;
    }
}

void TestSearchDialog::typedDate()
{
    QFETCH(QString, way);
    QFETCH(QString, typed);
    QFETCH(QDate, expected);
    InvoiceCriteria criteria;
    // Cleared first so that only the due date range holds values. Its start text is what must be
    // selected when the field is reached.
    criteria.clear();
    criteria.dueDateFrom = QDate(2024, 2, 9);
    criteria.dueDateTo = QDate(2024, 2, 20);
    m_dialog->fromCriteria(&criteria);
    showDialog();
    QLineEdit *start = field("startDueDateLineEdit");
    QLineEdit *end = field("endDueDateLineEdit");
    // The "Tab" and "Tab, Ctrl+A" ways both start with "Tab". The tab order is expected to lead
    // from the date range's end to the due date range's start.
    if (way.startsWith(QLatin1String("Tab"))) {
        field("endDateLineEdit")->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    } else if (way == QLatin1String("Backtab")) {
        end->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    } else if (way.startsWith(QLatin1String("label key"))) {
        auto *label = m_dialog->findChild<QLabel *>(QStringLiteral("dueDateRangeLabel"));
        QCOMPARE(label->buddy(), static_cast<QWidget *>(start));
        // Sends the mnemonic of the label's text, which the buddy check above shows lands on the
        // start field.
        QTest::keySequence(QApplication::focusWidget(), QKeySequence::mnemonic(label->text()));
    } else {
        // Only the "click, Ctrl+A" way reaches this branch. A click places the cursor instead of
        // selecting, which is why that way always adds Ctrl+A.
        QTest::mouseClick(start, Qt::LeftButton, Qt::NoModifier, start->rect().center());
    }
    // Polls until the focus arrives, because a focus change caused by an event may take effect
    // after the call returns.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(start));
    if (way.endsWith(QLatin1String("Ctrl+A")))
        QTest::keyClick(start, Qt::Key_A, Qt::ControlModifier);
    // Whatever the way, the whole old text must be selected, so the typed characters replace it
    // rather than being inserted into it.
    QCOMPARE(start->selectedText(), QStringLiteral("9.2.2024"));
    QTest::keyClicks(start, typed);
    // Tab leaves the start field, which triggers the rewrite on focus-out. Focus must then land on
    // the range's end, so the following keys go there.
    QTest::keyClick(start, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(end));
    QTest::keyClicks(end, QStringLiteral("31.12.2026"));

    // Answers every message box with Ok and keeps its text. No text after the search means the
    // input was accepted.
    ModalAnswerer answerer(QMessageBox::Ok);
    QTest::mouseClick(m_dialog->findChild<QPushButton *>(QStringLiteral("searchPushButton")), Qt::LeftButton);
    if (expected.isValid()) {
        QVERIFY2(answerer.texts().isEmpty(), qPrintable(answerer.texts().join('\n')));
        QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
        // An accepted date is rewritten in the field in d.M.yyyy form, whatever form was typed.
        QCOMPARE(start->text(), expected.toString(QStringLiteral("d.M.yyyy")));
        m_dialog->toCriteria(&criteria);
        QCOMPARE(criteria.dueDateFrom, expected);
        QCOMPARE(criteria.dueDateTo, QDate(2026, 12, 31));
    } else {
        QCOMPARE(answerer.texts(), QStringList{QStringLiteral("Eräpäivävälin alku on virheellinen.")});
        QVERIFY(m_dialog->isVisible());
        // A rejected text stays exactly as typed, with the dialog still open, so the user can
        // correct it.
        QCOMPARE(start->text(), typed);
    }
}

void TestSearchDialog::numberCleanedAndCompleted_data()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}

// Runs on both backends and checks how number fields lose non-digits and how an empty end is
// filled with the highest invoice number.
void TestSearchDialog::numberCleanedAndCompleted()
{
    QFETCH(QString, backend);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    TestCompany company(backend);
    Registry registry;
    MainModel model(&registry);
    QVERIFY(company.open(&registry, &model));
    {
        // The highest number is read when the form is built.
        SearchDialog empty(&registry);
        empty.show();
        QVERIFY(QTest::qWaitForWindowActive(&empty));
        auto *start = empty.findChild<QLineEdit *>(QStringLiteral("startNumberLineEdit"));
        start->setFocus();
        QTest::keyClicks(start, QStringLiteral("5"));
        empty.findChild<QLineEdit *>(QStringLiteral("textLineEdit"))->setFocus();
        QCOMPARE(empty.findChild<QLineEdit *>(QStringLiteral("endNumberLineEdit"))->text(), QStringLiteral("0"));
    }
    {
        // The query lives only in this block, so it is released before the second dialog is built.
        std::unique_ptr<Query> query(registry.database()->query());
        const int customer = TestCompany::addCustomer(query.get(), QStringLiteral("Asiakas Oy"));
        const QDate today = QDate::currentDate();
        // Inserted out of order (3, 41, 17), so the end filled with 41 shows that the highest
        // number is used, not the last one inserted.
        for (int number : {3, 41, 17})
            QVERIFY(TestCompany::addInvoice(query.get(), number, customer, today, today, 100, 100) >= 0);
    }
    SearchDialog dialog(&registry);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto *start = dialog.findChild<QLineEdit *>(QStringLiteral("startNumberLineEdit"));
    auto *end = dialog.findChild<QLineEdit *>(QStringLiteral("endNumberLineEdit"));
    start->setFocus();
    QTest::keyClicks(start, QStringLiteral("12a3"));
    dialog.findChild<QLineEdit *>(QStringLiteral("textLineEdit"))->setFocus();
    // The letter is dropped on leaving: "12a3" becomes "123". The end still becomes 41 although it
    // is below the start, so the two ends are not compared here.
    QCOMPARE(start->text(), QStringLiteral("123"));
    QCOMPARE(end->text(), QStringLiteral("41"));
    // A filled end is kept; letters go from the end too.
    end->setText(QStringLiteral("x-7"));
    end->setFocus();
    dialog.findChild<QLineEdit *>(QStringLiteral("textLineEdit"))->setFocus();
    QCOMPARE(end->text(), QStringLiteral("7"));
}

// Checks the keys that cross between the two fields of a range, and the cases where those same
// keys edit normally.
void TestSearchDialog::rangeKeys()
{
    showDialog();
    QLineEdit *start = field("startDateLineEdit");
    QLineEdit *end = field("endDateLineEdit");
    start->setFocus();
    QTest::keyClicks(start, QStringLiteral("1.3.2024"));
    // "-" jumps to the end field and is not typed.
    end->setText(QStringLiteral("5.3.2024"));
    QTest::keyClick(start, Qt::Key_Minus);
    QCOMPARE(QApplication::focusWidget(), end);
    QCOMPARE(start->text(), QStringLiteral("1.3.2024"));
    QCOMPARE(end->selectedText(), QStringLiteral("5.3.2024"));

    // Backspace at position 0 jumps back without deleting.
    end->setCursorPosition(0);
    QTest::keyClick(end, Qt::Key_Backspace);
    QCOMPARE(QApplication::focusWidget(), start);
    // After a jump back, the cursor sits at the end of the start text, ready to continue typing
    // there.
    QCOMPARE(start->cursorPosition(), start->text().length());
    QCOMPARE(end->text(), QStringLiteral("5.3.2024"));
    QCOMPARE(start->text(), QStringLiteral("1.3.2024"));

    // Right at the end of the start goes to position 0 of the end.
    QTest::keyClick(start, Qt::Key_Right);
    QCOMPARE(QApplication::focusWidget(), end);
    QCOMPARE(end->cursorPosition(), 0);
    QTest::keyClick(end, Qt::Key_Left);
    QCOMPARE(QApplication::focusWidget(), start);

    // Inside a text the keys edit as usual.
    start->setCursorPosition(2);
    QTest::keyClick(start, Qt::Key_Right);
    QCOMPARE(QApplication::focusWidget(), start);
    end->setFocus();
    // Backspace at position 3 deletes the character at index 2, the "3" of "5.3.2024", which
    // leaves "5..2024".
    end->setCursorPosition(3);
    QTest::keyClick(end, Qt::Key_Backspace);
    QCOMPARE(QApplication::focusWidget(), end);
    QCOMPARE(end->text(), QStringLiteral("5..2024"));

    // An empty end field: Backspace moves back without deleting there.
    QLineEdit *numberStart = field("startNumberLineEdit");
    QLineEdit *numberEnd = field("endNumberLineEdit");
    numberStart->setText(QStringLiteral("12"));
    // An empty field has its cursor at 0, so Backspace jumps back. The start text is not touched
    // by the jump.
    numberEnd->clear();
    numberEnd->setFocus();
    QTest::keyClick(numberEnd, Qt::Key_Backspace);
    QCOMPARE(QApplication::focusWidget(), numberStart);
    QCOMPARE(numberStart->text(), QStringLiteral("12"));
}

void TestSearchDialog::rowKeys_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("to");
    // Kept as int because the data column is int. rowKeys casts it back to Qt::Key.
    const int down = Qt::Key_Down;
    const int up = Qt::Key_Up;
    QTest::newRow("date down") << "endDateLineEdit" << down << "startDueDateLineEdit";
    QTest::newRow("number down") << "startNumberLineEdit" << down << "customerLineEdit";
    QTest::newRow("text down") << "textLineEdit" << down << "typeInvoiceCheckBox";
    QTest::newRow("delivery note down") << "typeDeliveryNoteCheckBox" << down << "bothRadioButton";
    QTest::newRow("paid down") << "paidRadioButton" << down << "startPaymentDateLineEdit";
    QTest::newRow("payment date down") << "endPaymentDateLineEdit" << down << "bankAccountComboBox";
    QTest::newRow("due date up") << "endDueDateLineEdit" << up << "startDateLineEdit";
    QTest::newRow("customer up") << "customerLineEdit" << up << "startNumberLineEdit";
    // Up from either balance radio button goes to the last type box, not to the other radio
    // button.
    QTest::newRow("both up") << "bothRadioButton" << up << "typeDeliveryNoteCheckBox";
    QTest::newRow("open up") << "openRadioButton" << up << "typeDeliveryNoteCheckBox";
    QTest::newRow("payment date up") << "startPaymentDateLineEdit" << up << "paidRadioButton";
}

void TestSearchDialog::rowKeys()
{
    QFETCH(QString, from);
    QFETCH(int, key);
    QFETCH(QString, to);
    // Turned on so the payment rows, which rows above start or end on, are shown and can take
    // focus.
    m_dialog->setPaymentCriteriaEnabled(true);
    showDialog();
    auto *source = m_dialog->findChild<QWidget *>(from);
    source->setFocus();
    QCOMPARE(QApplication::focusWidget(), source);
    QTest::keyClick(source, Qt::Key(key));
    // Compared by object name, so a failure reports which widget got the focus.
    QCOMPARE(QApplication::focusWidget()->objectName(), to);
}

void TestSearchDialog::customerKeys()
{
    // The dialog brings its own customer picker: nothing has to be
    // installed by a caller that ran before.
    TestCompany company(QStringLiteral("sqlite"));
    Registry registry;
    MainModel model(&registry);
    QVERIFY(company.open(&registry, &model));
    int kuusela = -1;
    {
        std::unique_ptr<Query> query(registry.database()->query());
        kuusela = TestCompany::addCustomer(query.get(), QStringLiteral("Kuusela Oy"));
        QVERIFY(kuusela >= 0);
        QVERIFY(TestCompany::addCustomer(query.get(), QStringLiteral("Ärrä Ky")) >= 0);
    }
    QVERIFY(model.fetchData());

    // One handler is queued before each action expected to open the picker. The handler captures
    // choice and phrases by reference, so setting choice just before queueing decides the answer.
    ModalAnswerer answerer;
    QStringList phrases;
    // Notes the phrase the picker opened with; then chooses the customer
    // the test names (accepting), or cancels when it names none.
    QString choice;
    const auto answer = [&](QWidget *modal) {
        auto *picker = qobject_cast<CustomerDialog *>(modal);
        QVERIFY(picker);
        phrases << picker->findChild<QLineEdit *>(QStringLiteral("searchLineEdit"))->text();
        if (choice.isEmpty()) {
            picker->reject();
            return;
        }
        picker->searchCustomer(choice);
        picker->accept();
    };
    SearchDialog dialog(&registry);
    QVERIFY(dialog.findChild<QAbstractButton *>(QStringLiteral("customerToolButton"))->isEnabled());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto *start = dialog.findChild<QLineEdit *>(QStringLiteral("startDateLineEdit"));
    auto *customer = dialog.findChild<QLineEdit *>(QStringLiteral("customerLineEdit"));
    InvoiceCriteria criteria;

    // A letter in the first date field opens the picker with it.
    choice = QStringLiteral("Kuusela");
    answerer.queueHandler(answer);
    start->setFocus();
    QTest::keyClicks(start, QStringLiteral("k"));
    // The typed letter becomes the picker's search phrase and is not left in the date field.
    QCOMPARE(phrases, QStringList{"k"});
    QVERIFY(start->text().isEmpty());
    QCOMPARE(customer->text(), QStringLiteral("Kuusela Oy"));
    dialog.toCriteria(&criteria);
    QCOMPARE(criteria.customerId, kuusela);
    // Digits there are a date.
    QTest::keyClicks(start, QStringLiteral("1"));
    QCOMPARE(phrases.size(), 1);
    QCOMPARE(start->text(), QStringLiteral("1"));
    start->clear();

    // In the customer field letters and digits open it; a cancelled
    // picker keeps the customer.
    choice.clear();
    answerer.queueHandler(answer);
    customer->setFocus();
    // The picker opens with "7" and is cancelled by the empty choice, so the earlier customer
    // stays.
    QTest::keyClicks(customer, QStringLiteral("7"));
    QCOMPARE(customer->text(), QStringLiteral("Kuusela Oy"));
    choice = QStringLiteral("Ärrä");
    answerer.queueHandler(answer);
    // A letter outside ASCII opens the picker too, with that letter as its phrase.
    QTest::keyClicks(customer, QStringLiteral("Ä"));
    QCOMPARE(phrases.size(), 3);
    QCOMPARE(phrases.at(1), QStringLiteral("7"));
    QCOMPARE(phrases.at(2), QStringLiteral("Ä"));
    QCOMPARE(customer->text(), QStringLiteral("Ärrä Ky"));
    // Backspace clears the customer.
    QTest::keyClick(customer, Qt::Key_Backspace);
    QVERIFY(customer->text().isEmpty());
    dialog.toCriteria(&criteria);
    QCOMPARE(criteria.customerId, -1);
    // The tool button opens the picker with no phrase.
    choice.clear();
    answerer.queueHandler(answer);
    // The tool button opens the picker with an empty phrase. With choice cleared, it is rejected.
    QTest::mouseClick(dialog.findChild<QAbstractButton *>(QStringLiteral("customerToolButton")), Qt::LeftButton);
    QCOMPARE(phrases.size(), 4);
    QCOMPARE(phrases.last(), QString());
}

void TestSearchDialog::validation_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    // Six digits are not a date, as dateCompletion showed, so search rejects them and focuses that
    // field.
    QTest::newRow("unreadable start date")
        << QStringList{"startDateLineEdit", "endDateLineEdit"} << QStringList{"010320", "5.3.2024"}
        << "Päivämäärävälin alku on virheellinen." << "startDateLineEdit";
    QTest::newRow("31st of february")
        << QStringList{"startDueDateLineEdit", "endDueDateLineEdit"} << QStringList{"1.2.2024", "31.2.2024"}
        << "Eräpäivävälin loppu on virheellinen." << "endDueDateLineEdit";
    // An end without a start asks for the start and moves the focus to it.
    QTest::newRow("delivery end without start") << QStringList{"endDeliveryDateLineEdit"} << QStringList{"5.3.2024"}
                                                << "Syötä toimituspäivävälin alku." << "startDeliveryDateLineEdit";
    // Two faults are present: an invalid start date and a number start without an end. Only the
    // number message is shown, and the focus goes to the number end.
    QTest::newRow("last of several wins")
        << QStringList{"startDateLineEdit", "startNumberLineEdit"} << QStringList{"xx", "12"}
        << "Syötä numerovälin loppu." << "endNumberLineEdit";
    QTest::newRow("number end without start") << QStringList{"endNumberLineEdit"} << QStringList{"12"}
                                              << "Syötä numerovälin alku." << "startNumberLineEdit";
    // "32.1." gives the generic date message. The second balance field is validated in the state
    // init built the dialog in.
    QTest::newRow("balance date of the other button")
        << QStringList{"balanceDateLineEdit2"} << QStringList{"32.1."} << "Päivämäärä on virheellinen."
        << "balanceDateLineEdit2";
}

void TestSearchDialog::validation()
{
    QFETCH(QStringList, fields);
    QFETCH(QStringList, texts);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    showDialog();
    // Texts are set directly, with no focus change, so no completion or rewriting runs before the
    // search.
    for (int i = 0; i < fields.size(); ++i)
        m_dialog->findChild<QLineEdit *>(fields.at(i))->setText(texts.at(i));
    ModalAnswerer answerer(QMessageBox::Ok);
    m_dialog->findChild<QPushButton *>(QStringLiteral("searchPushButton"))->click();
    QCOMPARE(answerer.texts(), QStringList{message});
    QCOMPARE(answerer.messages().at(0).title, QStringLiteral("Haku"));
    QCOMPARE(answerer.messages().at(0).icon, QMessageBox::Information);
    QVERIFY(m_dialog->isVisible());
    // Rejected while still visible means the search kept the dialog open and did not accept it.
    QCOMPARE(m_dialog->result(), int(QDialog::Rejected));
    // The dialog's own focus widget is read, because the application focus may still rest with the
    // message box that was answered.
    QCOMPARE(m_dialog->focusWidget()->objectName(), focus);
}

void TestSearchDialog::paymentPart()
{
    // Without the payment part its rows are hidden and not validated.
    showDialog();
    QVERIFY(!field("startPaymentDateLineEdit")->isVisible());
    // An invalid text in the hidden row still gives no message, and the search accepts.
    field("startPaymentDateLineEdit")->setText(QStringLiteral("virhe"));
    ModalAnswerer answerer(QMessageBox::Ok);
    m_dialog->findChild<QPushButton *>(QStringLiteral("searchPushButton"))->click();
    QVERIFY(answerer.messages().isEmpty());
    QCOMPARE(m_dialog->result(), int(QDialog::Accepted));

    SearchDialog dialog(m_registry.get());
    dialog.setPaymentCriteriaEnabled(true);
    QVERIFY(dialog.paymentCriteriaEnabled());
    dialog.show();
    QVERIFY(dialog.findChild<QLineEdit *>(QStringLiteral("startPaymentDateLineEdit"))->isVisible());
    auto *accounts = dialog.findChild<QComboBox *>(QStringLiteral("bankAccountComboBox"));
    // The registry from init has only loaded settings, so the combo holds only the "Kaikki" entry.
    QCOMPARE(accounts->count(), 1);
    QCOMPARE(accounts->itemText(0), QStringLiteral("Kaikki"));
    PaymentCriteria criteria;
    criteria.dateFrom = QDate(2024, 1, 1);
    criteria.dateTo = QDate(2024, 1, 31);
    criteria.bankAccountId = 99;
    criteria.idFrom = 5;
    dialog.fromPaymentCriteria(&criteria);
    // Account 99 is not in the combo, so index 0 is chosen and reads back as -1. idFrom has no
    // widget and also comes back as -1.
    QCOMPARE(accounts->currentIndex(), 0);
    PaymentCriteria back;
    dialog.toPaymentCriteria(&back);
    QCOMPARE(back.dateFrom, criteria.dateFrom);
    QCOMPARE(back.dateTo, criteria.dateTo);
    QCOMPARE(back.bankAccountId, -1);
    QCOMPARE(back.idFrom, -1);

    // The answerer from the first search is still alive. That search produced no message, so its
    // texts now hold only this one.
    dialog.findChild<QLineEdit *>(QStringLiteral("endPaymentDateLineEdit"))->clear();
    dialog.findChild<QPushButton *>(QStringLiteral("searchPushButton"))->click();
    QCOMPARE(answerer.texts(), QStringList{"Syötä maksupäivävälin loppu."});
}

void TestSearchDialog::reset()
{
    InvoiceCriteria criteria;
    criteria.dateFrom = QDate(2024, 3, 1);
    criteria.typeMask = 1;
    criteria.balanceMode = 1;
    criteria.balanceDate = QDate(2024, 3, 2);
    m_dialog->fromCriteria(&criteria);
    // Reset returns every field to the cleared state, whatever was set: dates empty, "Kaikki"
    // checked with the first balance field disabled, and all four types checked (mask 15 instead
    // of 1).
    m_dialog->findChild<QPushButton *>(QStringLiteral("resetPushButton"))->click();
    QVERIFY(field("startDateLineEdit")->text().isEmpty());
    QVERIFY(field("balanceDateLineEdit1")->text().isEmpty());
    QVERIFY(!field("balanceDateLineEdit1")->isEnabled());
    QVERIFY(m_dialog->findChild<QRadioButton *>(QStringLiteral("bothRadioButton"))->isChecked());
    InvoiceCriteria back;
    m_dialog->toCriteria(&back);
    QCOMPARE(back.typeMask, 15);
    QCOMPARE(back.balanceMode, -1);
}

// Creates the application object and runs every private slot, with init and cleanup around each
// test function and each data row.
QTEST_MAIN(TestSearchDialog)
#include "tst_searchdialog.moc"
