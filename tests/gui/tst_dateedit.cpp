#include "gui/widgets/dateedit.h"
#include "tests/gui/support/typeddates.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

// The date field typed as a user types: whichever way the field is reached
// and its text selected, a whole date typed is the date taken when the
// field is left, and a text that is no date stays in sight, never mixed
// with the date before.
class TestDateEdit : public QObject
{
    Q_OBJECT

public:
    // How the user reaches the field and selects its text.
    enum Way { WayTab, WayBacktab, WayLabelKey, WayTabSelectAll, WayLabelKeySelectAll, WayClickSelectAll };
    Q_ENUM(Way)

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void typedText_data();
    void typedText();
    void typingAfterClickIsNoMix();
    void noDateStaysUntilMended();
    void clickInTypedText();
    void returnTakesText();
    void keysOnDateShown();
    void stepTakesTypedDate();
    void calendarOpensOnTypedDate();
    void readOnly();
    void looksAsQDateEdit();

private:
    // A form: a text field, the label "P&äivämäärä:" with the date field
    // (10.2.2024) as its buddy, and another text field after it.
    struct Form
    {
        QWidget window;
        QLineEdit *before = nullptr;
        QLabel *label = nullptr;
        DateEdit *dateEdit = nullptr;
        QLineEdit *after = nullptr;
    };
    void reach(Way way);
    QLineEdit *text() const { return m_form->dateEdit->findChild<QLineEdit *>(); }
    static QWidget *focus() { return QApplication::focusWidget(); }

    std::unique_ptr<Form> m_form;
};

void TestDateEdit::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
}

void TestDateEdit::init()
{
    m_form = std::make_unique<Form>();
    auto *layout = new QVBoxLayout(&m_form->window);
    m_form->before = new QLineEdit(&m_form->window);
    m_form->label = new QLabel(QStringLiteral("P&äivämäärä:"), &m_form->window);
    m_form->dateEdit = new DateEdit(&m_form->window);
    m_form->dateEdit->setCalendarPopup(true);
    m_form->label->setBuddy(m_form->dateEdit);
    m_form->after = new QLineEdit(&m_form->window);
    for (QWidget *widget : {static_cast<QWidget *>(m_form->before), static_cast<QWidget *>(m_form->label),
                            static_cast<QWidget *>(m_form->dateEdit), static_cast<QWidget *>(m_form->after)})
        layout->addWidget(widget);
    m_form->dateEdit->setDate(QDate(2024, 2, 10));
    m_form->window.show();
    m_form->window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&m_form->window));
    m_form->before->setFocus();
    QTRY_COMPARE(focus(), static_cast<QWidget *>(m_form->before));
}

void TestDateEdit::cleanup()
{
    m_form.reset();
}

void TestDateEdit::reach(Way way)
{
    DateEdit *dateEdit = m_form->dateEdit;
    switch (way) {
    case WayTab:
    case WayTabSelectAll:
        QTest::keyClick(focus(), Qt::Key_Tab);
        break;
    case WayBacktab:
        m_form->after->setFocus();
        QTRY_COMPARE(focus(), static_cast<QWidget *>(m_form->after));
        QTest::keyClick(focus(), Qt::Key_Backtab, Qt::ShiftModifier);
        break;
    case WayLabelKey:
    case WayLabelKeySelectAll:
        // The label's mnemonic: Alt+Ä.
        QTest::keyClick(focus(), Qt::Key_Adiaeresis, Qt::AltModifier);
        break;
    case WayClickSelectAll:
        QTest::mouseClick(text(), Qt::LeftButton, Qt::NoModifier, text()->rect().center());
        break;
    }
    QTRY_COMPARE(focus(), static_cast<QWidget *>(dateEdit));
    if (way == WayTabSelectAll || way == WayLabelKeySelectAll || way == WayClickSelectAll)
        QTest::keyClick(focus(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(text()->selectedText(), text()->text());
}

void TestDateEdit::typedText_data()
{
    QTest::addColumn<Way>("way");
    QTest::addColumn<QString>("typed");
    // Invalid: the text is no date.
    QTest::addColumn<QDate>("expected");

    const QList<QPair<QString, QDate>> texts = TypedDates::texts() + QList<QPair<QString, QDate>>{
        {QStringLiteral("1.10.2026"), QDate(2026, 10, 1)},
        // A form without year or month keeps the field's.
        {QStringLiteral("15"), QDate(2024, 2, 15)},
        {QStringLiteral("3.11"), QDate(2024, 11, 3)},
        {QStringLiteral("abc"), QDate()},
        {QStringLiteral("30.2.2025"), QDate()},
        {QStringLiteral("1.10.20"), QDate()},
        // Before the earliest date of the field, which it would take instead.
        {QStringLiteral("5.3.1024"), QDate()},
    };
    const QMetaEnum ways = QMetaEnum::fromType<Way>();
    for (int i = 0; i < ways.keyCount(); ++i) {
        const auto way = static_cast<Way>(ways.value(i));
        for (const auto &text : texts) {
            QTest::addRow("%s, %s", ways.key(i) + 3, qPrintable(text.first)) << way << text.first << text.second;
        }
    }
}

void TestDateEdit::typedText()
{
    QFETCH(Way, way);
    QFETCH(QString, typed);
    QFETCH(QDate, expected);
    DateEdit *dateEdit = m_form->dateEdit;
    QSignalSpy changed(dateEdit, &QDateEdit::dateChanged);

    reach(way);
    QTest::keyClicks(focus(), typed);
    QCOMPARE(text()->text(), typed);
    QTest::keyClick(focus(), Qt::Key_Tab);

    QCOMPARE(focus(), static_cast<QWidget *>(m_form->after));
    if (expected.isValid()) {
        QCOMPARE(dateEdit->date(), expected);
        QCOMPARE(text()->text(), expected.toString(QStringLiteral("d.M.yyyy")));
        QVERIFY(dateEdit->hasAcceptableInput());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toDate(), expected);
    } else {
        // The field shows the text as typed, marked as no date, and keeps
        // the date before.
        QCOMPARE(text()->text(), typed);
        QVERIFY(!dateEdit->hasAcceptableInput());
        QCOMPARE(dateEdit->date(), QDate(2024, 2, 10));
        QCOMPARE(changed.count(), 0);
    }
}

void TestDateEdit::typingAfterClickIsNoMix()
{
    // A click places the cursor without selecting: what is typed goes in
    // there, and the text that results is no date.
    QTest::mouseClick(text(), Qt::LeftButton, Qt::NoModifier, QPoint(text()->width() - 2, text()->height() / 2));
    QTRY_COMPARE(focus(), static_cast<QWidget *>(m_form->dateEdit));
    QTest::keyClick(focus(), Qt::Key_End);
    QTest::keyClicks(focus(), QStringLiteral("3.11.2025"));
    QTest::keyClick(focus(), Qt::Key_Tab);
    QCOMPARE(text()->text(), QStringLiteral("10.2.20243.11.2025"));
    QVERIFY(!m_form->dateEdit->hasAcceptableInput());
    QCOMPARE(m_form->dateEdit->date(), QDate(2024, 2, 10));
}

void TestDateEdit::noDateStaysUntilMended()
{
    DateEdit *dateEdit = m_form->dateEdit;
    reach(WayTab);
    QTest::keyClicks(focus(), QStringLiteral("3.11.20"));
    QTest::keyClick(focus(), Qt::Key_Tab);
    QCOMPARE(text()->text(), QStringLiteral("3.11.20"));

    // Back with Shift+Tab: the typed text is there, selected whole.
    QTest::keyClick(focus(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(focus(), static_cast<QWidget *>(dateEdit));
    QCOMPARE(text()->selectedText(), QStringLiteral("3.11.20"));
    QVERIFY(!dateEdit->hasAcceptableInput());
    // A click on it leaves it too, and End and two digits mend it.
    m_form->before->setFocus();
    QTRY_COMPARE(focus(), static_cast<QWidget *>(m_form->before));
    QTest::mouseClick(text(), Qt::LeftButton, Qt::NoModifier, QPoint(2, text()->height() / 2));
    QTRY_COMPARE(focus(), static_cast<QWidget *>(dateEdit));
    QCOMPARE(text()->text(), QStringLiteral("3.11.20"));
    QTest::keyClick(focus(), Qt::Key_End);
    QTest::keyClicks(focus(), QStringLiteral("25"));
    QTest::keyClick(focus(), Qt::Key_Tab);
    QCOMPARE(dateEdit->date(), QDate(2025, 11, 3));
    QCOMPARE(text()->text(), QStringLiteral("3.11.2025"));

    // A date the program sets replaces a text that is no date, the same
    // date as before too.
    for (const QDate &date : {QDate(2025, 11, 3), QDate(2024, 2, 10)}) {
        m_form->before->setFocus();
        QTRY_COMPARE(focus(), static_cast<QWidget *>(m_form->before));
        reach(WayTab);
        QTest::keyClicks(focus(), QStringLiteral("abc"));
        QTest::keyClick(focus(), Qt::Key_Tab);
        QVERIFY(!dateEdit->hasAcceptableInput());
        dateEdit->setDate(date);
        QCOMPARE(text()->text(), date.toString(QStringLiteral("d.M.yyyy")));
        QVERIFY(dateEdit->hasAcceptableInput());
    }
}

void TestDateEdit::clickInTypedText()
{
    // Placing the cursor in a typed text to mend it must not make the field
    // read a part of it, or show the date before.
    DateEdit *dateEdit = m_form->dateEdit;
    reach(WayTab);
    QTest::keyClicks(focus(), QStringLiteral("3.11.2052"));
    QTest::mouseClick(text(), Qt::LeftButton, Qt::NoModifier, QPoint(2, text()->height() / 2));
    QCOMPARE(text()->text(), QStringLiteral("3.11.2052"));
    QTest::mouseDClick(text(), Qt::LeftButton, Qt::NoModifier, QPoint(2, text()->height() / 2));
    QCOMPARE(text()->text(), QStringLiteral("3.11.2052"));
    QTest::keyClick(focus(), Qt::Key_End);
    QTest::keyClick(focus(), Qt::Key_Left);
    QTest::keyClick(focus(), Qt::Key_Left);
    QTest::keyClick(focus(), Qt::Key_Delete);
    QTest::keyClick(focus(), Qt::Key_Delete);
    QTest::keyClicks(focus(), QStringLiteral("25"));
    QCOMPARE(text()->text(), QStringLiteral("3.11.2025"));
    QTest::keyClick(focus(), Qt::Key_Tab);
    QCOMPARE(dateEdit->date(), QDate(2025, 11, 3));
}

void TestDateEdit::returnTakesText()
{
    DateEdit *dateEdit = m_form->dateEdit;
    reach(WayLabelKey);
    QTest::keyClicks(focus(), QStringLiteral("01.10.2026"));
    QTest::keyClick(focus(), Qt::Key_Return);
    QCOMPARE(focus(), static_cast<QWidget *>(dateEdit));
    QCOMPARE(dateEdit->date(), QDate(2026, 10, 1));
    QCOMPARE(text()->text(), QStringLiteral("1.10.2026"));

    QTest::keyClick(focus(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(focus(), QStringLiteral("1.10.202"));
    QTest::keyClick(focus(), Qt::Key_Return);
    QCOMPARE(text()->text(), QStringLiteral("1.10.202"));
    QCOMPARE(dateEdit->date(), QDate(2026, 10, 1));
    QVERIFY(!dateEdit->hasAcceptableInput());
}

void TestDateEdit::keysOnDateShown()
{
    // Untyped, the keys work on the date's sections as before: Tab selects
    // the text with the day current, Shift+Tab with the year current, and
    // Tab moves on to the month.
    DateEdit *dateEdit = m_form->dateEdit;
    reach(WayTab);
    QTest::keyClick(focus(), Qt::Key_Up);
    QCOMPARE(dateEdit->date(), QDate(2024, 2, 11));
    QTest::keyClick(focus(), Qt::Key_Tab);
    QCOMPARE(focus(), static_cast<QWidget *>(dateEdit));
    QCOMPARE(text()->selectedText(), QStringLiteral("2"));
    QTest::keyClicks(focus(), QStringLiteral("3"));
    QTest::keyClick(focus(), Qt::Key_Tab);
    QCOMPARE(focus(), static_cast<QWidget *>(m_form->after));
    QCOMPARE(dateEdit->date(), QDate(2024, 3, 11));

    reach(WayBacktab);
    QTest::keyClick(focus(), Qt::Key_Down);
    QCOMPARE(dateEdit->date(), QDate(2023, 3, 11));
}

void TestDateEdit::stepTakesTypedDate()
{
    DateEdit *dateEdit = m_form->dateEdit;
    reach(WayTab);
    QTest::keyClicks(focus(), QStringLiteral("3.11.2025"));
    QTest::keyClick(focus(), Qt::Key_Up);
    QCOMPARE(dateEdit->date(), QDate(2025, 11, 4));
    QCOMPARE(text()->text(), QStringLiteral("4.11.2025"));
}

void TestDateEdit::calendarOpensOnTypedDate()
{
    DateEdit *dateEdit = m_form->dateEdit;
    reach(WayClickSelectAll);
    QTest::keyClicks(focus(), QStringLiteral("23.9.2025"));
    // A click on the arrow at the right end opens the calendar, Monday first.
    QTest::mouseClick(dateEdit, Qt::LeftButton, Qt::NoModifier,
                      QPoint(dateEdit->width() - 4, dateEdit->height() / 2));
    QCalendarWidget *calendar = dateEdit->calendarWidget();
    QTRY_VERIFY(calendar->isVisible());
    QCOMPARE(calendar->selectedDate(), QDate(2025, 9, 23));
    QCOMPARE(dateEdit->date(), QDate(2025, 9, 23));
    // A day chosen there is the date.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_VERIFY(!calendar->isVisible());
    QCOMPARE(dateEdit->date(), QDate(2025, 9, 24));
    QCOMPARE(text()->text(), QStringLiteral("24.9.2025"));
}

void TestDateEdit::readOnly()
{
    DateEdit *dateEdit = m_form->dateEdit;
    dateEdit->setReadOnly(true);
    reach(WayTabSelectAll);
    QTest::keyClicks(focus(), QStringLiteral("3.11.2025"));
    QTest::keyClick(focus(), Qt::Key_Tab);
    QCOMPARE(dateEdit->date(), QDate(2024, 2, 10));
    QCOMPARE(text()->text(), QStringLiteral("10.2.2024"));
}

void TestDateEdit::looksAsQDateEdit()
{
    // The same text and size as a QDateEdit in the Finnish locale, with the
    // calendar pop-up.
    QDateEdit plain;
    plain.setCalendarPopup(true);
    plain.setDate(QDate(2024, 2, 10));
    QCOMPARE(plain.displayFormat(), m_form->dateEdit->displayFormat());
    QCOMPARE(text()->text(), plain.findChild<QLineEdit *>()->text());
    QCOMPARE(m_form->dateEdit->sizeHint(), plain.sizeHint());
    QCOMPARE(m_form->dateEdit->minimumSizeHint(), plain.minimumSizeHint());
}

QTEST_MAIN(TestDateEdit)
#include "tst_dateedit.moc"
