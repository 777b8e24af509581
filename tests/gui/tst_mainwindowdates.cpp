/*
 * Checks that dates typed into the main window's date fields and payment cell are what F6 stores.
 * Each test row builds its own WindowFixture with an sqlite database seeded with one invoice, one
 * row and one payment. openInvoice shows the window and presses F6 to enter edit mode. The row
 * then reaches a field in one of the Way or CellWay manners, types a text, leaves the field and
 * presses F6 again to save. It then compares the stored invoice, read fresh from the database,
 * with the field's text and with the message boxes that the per-row ModalAnswerer recorded.
 */
#include "core/invoice.h"
#include "core/invoiceitem.h"
#include "core/payment.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/main/mainmodel.h"
#include "gui/main/mainwindow.h"
#include "tests/gui/support/modalanswerer.h"
#include "tests/gui/support/storedinvoices.h"
#include "tests/gui/support/testcompany.h"
#include "tests/gui/support/typeddates.h"
#include "tests/gui/support/windowfixture.h"

#include <QApplication>
#include <QDateEdit>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include <memory>

// The dates of the main window typed as a user types them: whichever way the
// user reaches the field and selects its text, the date typed whole is the
// date F6 stores, and a text that is no date stops the save without storing
// a date made of the old one and the new.
class TestMainWindowDates : public QObject
{
    Q_OBJECT

public:
    // How the user reaches the field and selects its text.
    enum Way { WayTab, WayBacktab, WayLabelKey, WayTabSelectAll, WayLabelKeySelectAll, WayClickSelectAll };
    // Q_ENUM lets Way serve as a QTest column type and lets QMetaEnum list its keys to build the
    // data rows.
    Q_ENUM(Way)
    // How a payment's date cell is opened.
    enum CellWay { CellWayTyping, CellWayDoubleClickSelectAll, CellWayF2SelectAll };
    // Registered like Way; row names skip the seven-letter "CellWay" prefix, so "CellWayTyping" is
    // shown as "Typing".
    Q_ENUM(CellWay)

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void typedDateIsStored_data();
    void typedDateIsStored();
    void typedDateIsStoredWithoutLeaving_data();
    void typedDateIsStoredWithoutLeaving();
    void noDateIsAnUnsavedEdit_data();
    void noDateIsAnUnsavedEdit();
    void typedDeliveryDateIsStored_data();
    void typedDeliveryDateIsStored();
    void typedPaymentDateIsStored_data();
    void typedPaymentDateIsStored();

private:
    // Asiakas Oy's invoice 7 of 10.2.2024 on "14 pv netto", due 24.2.2024,
    // with one row and a payment of 15.3.2024, opened in the window, shown,
    // and in edit mode (F6).
    bool openInvoice(WindowFixture &fixture);
    template<typename T>
    static T *child(QWidget *window, const char *name)
    {
        // Looks the widget up by object name; gives null if no child of type T has that name.
        return window->findChild<T *>(QLatin1String(name));
    }
    // Application-wide focus widget; most key clicks go to it, so they land wherever the last step
    // left the focus.
    static QWidget *focus() { return QApplication::focusWidget(); }
    // The field's label, whose Alt key reaches it.
    static QLabel *labelOf(QWidget *window, QWidget *field);
    // Reaches the field the way given, from its neighbours in the tab order
    // (previous, next), and leaves its whole text selected.
    static void reach(QWidget *window, QWidget *field, QWidget *previous, QWidget *next, Way way);
    // Reads the invoice from the database through a new query each call, so it reflects what was
    // saved rather than what the model holds; on a failed fetch it logs the error and returns a
    // default Invoice.
    Invoice storedInvoice() const;
    // Date of the first payment row fetched for the invoice, or an invalid QDate when the invoice
    // has no payments or the fetch fails.
    QDate storedPaymentDate() const;
    QString messages() const { return m_answerer->texts().join(QLatin1Char('\n')); }

    // Recreated in init and reset in cleanup, so texts() holds only the boxes shown during the
    // current row.
    std::unique_ptr<ModalAnswerer> m_answerer;
    // Points at the fixture on the running test function's stack; valid only while that function
    // runs, and cleared in cleanup.
    WindowFixture *m_fixture = nullptr;
    // Set by the seeding callback; -1 until an invoice has been added.
    int m_invoiceId = -1;
};

void TestMainWindowDates::initTestCase()
{
    // Set before any window exists, so the date fields parse and show the Finnish form that the
    // rows type, such as "1.10.2026".
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
    // Turns off debug output from every norvela logging category.
    QLoggingCategory::setFilterRules(QStringLiteral("norvela.*.debug=false"));
}

void TestMainWindowDates::init()
{
    // Fresh per row, constructed with QMessageBox::Ok, so the "no box appeared" checks cover this
    // row alone.
    m_answerer = std::make_unique<ModalAnswerer>(QMessageBox::Ok);
}

void TestMainWindowDates::cleanup()
{
    m_answerer.reset();
    m_fixture = nullptr;
    m_invoiceId = -1;
}

bool TestMainWindowDates::openInvoice(WindowFixture &fixture)
{
    m_fixture = &fixture;
    // The seeding callback returns false as soon as one insert reports a negative id, and the &&
    // skips the inserts after it.
    const bool opened = fixture.open(QStringLiteral("sqlite"), [this](Query *query) {
        m_invoiceId = TypedDates::addInvoice(query, QStringLiteral("Asiakas Oy"), 10000, 5000);
        return m_invoiceId >= 0
               && TestCompany::addInvoiceItem(query, m_invoiceId, QStringLiteral("1"), QStringLiteral("Työ"), 10000,
                                              1000000, 0) >= 0
               && TestCompany::addPayment(query, m_invoiceId, QDate(2024, 3, 15), 5000) >= 0;
    });
    if (!opened)
        return false;
    MainWindow *window = fixture.window();
    window->show();
    window->activateWindow();
    // Key clicks only reach an active window, so the test waits before pressing F6.
    if (!QTest::qWaitForWindowActive(window))
        return false;
    QTest::keyClick(window, Qt::Key_F6);
    // Succeeds only if F6 made the model editable on the invoice that was just seeded.
    return window->mainModel()->isEditable() && window->mainModel()->invoice()->id == m_invoiceId;
}

QLabel *TestMainWindowDates::labelOf(QWidget *window, QWidget *field)
{
    // Returns the first label whose buddy is the field, or null when no label has that buddy.
    for (QLabel *label : window->findChildren<QLabel *>()) {
        if (label->buddy() == field)
            return label;
    }
    return nullptr;
}

void TestMainWindowDates::reach(QWidget *window, QWidget *field, QWidget *previous, QWidget *next, Way way)
{
    // A QDateEdit keeps its text in an inner QLineEdit; a plain QLineEdit field has none, so the
    // field itself is used.
    auto *text = field->findChild<QLineEdit *>();
    if (!text)
        text = qobject_cast<QLineEdit *>(field);
    QVERIFY(text);
    switch (way) {
    case WayTab:
    case WayTabSelectAll:
        // Tab ways need a non-null previous and Backtab a non-null next; the label-key ways use
        // neither, so callers may pass nullptr for them.
        previous->setFocus();
        QTRY_COMPARE(focus(), previous);
        QTest::keyClick(focus(), Qt::Key_Tab);
        break;
    case WayBacktab:
        next->setFocus();
        QTRY_COMPARE(focus(), next);
        QTest::keyClick(focus(), Qt::Key_Backtab, Qt::ShiftModifier);
        break;
    case WayLabelKey:
    case WayLabelKeySelectAll: {
        QLabel *label = labelOf(window, field);
        QVERIFY(label);
        // Takes the Alt shortcut from the ampersand in the label text; a label without one gives
        // an empty sequence and fails here.
        const QKeySequence mnemonic = QKeySequence::mnemonic(label->text());
        QVERIFY2(!mnemonic.isEmpty(), qPrintable(label->text()));
        QTest::keySequence(focus(), mnemonic);
        break;
    }
    case WayClickSelectAll:
        // A click lands inside the text and does not select it, which is why clicking only comes
        // as a SelectAll way.
        QTest::mouseClick(text, Qt::LeftButton, Qt::NoModifier, text->rect().center());
        break;
    }
    // The focus change may arrive through the event loop, so QTRY retries until it does.
    QTRY_COMPARE(focus(), field);
    // Tab, Backtab and the label key must select the whole text by themselves; the other ways
    // select it with Ctrl+A. The final check then ensures that typing replaces the old text
    // entirely.
    if (way == WayTabSelectAll || way == WayLabelKeySelectAll || way == WayClickSelectAll)
        QTest::keyClick(focus(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(text->selectedText(), text->text());
}

Invoice TestMainWindowDates::storedInvoice() const
{
    Invoice invoice;
    const std::unique_ptr<Query> query(m_fixture->registry()->database()->query());
    if (!StoredInvoices::fetch(query.get(), m_invoiceId, &invoice))
        qWarning().noquote() << query->lastError();
    return invoice;
}

QDate TestMainWindowDates::storedPaymentDate() const
{
    const std::unique_ptr<Query> query(m_fixture->registry()->database()->query());
    Payment payment;
    if (!query->fetchPayments(m_invoiceId) || !query->next())
        return QDate();
    query->payment(&payment);
    return payment.date;
}

void TestMainWindowDates::typedDateIsStored_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<Way>("way");
    QTest::addColumn<QString>("typed");
    // Invalid: the text is no date.
    QTest::addColumn<QDate>("expected");

    // A year mistyped as 1024 lies before the field's earliest date, which
    // the field would otherwise take in its place.
    const QList<QPair<QString, QDate>> texts = TypedDates::texts()
                                               << qMakePair(QStringLiteral("1.10.2026"), QDate(2026, 10, 1))
                                               << qMakePair(QStringLiteral("5.3.1024"), QDate());
    const QMetaEnum ways = QMetaEnum::fromType<Way>();
    for (const char *field : {"dateEdit", "dueDateEdit"}) {
        for (int i = 0; i < ways.keyCount(); ++i) {
            for (const auto &text : texts) {
                // Adding 3 skips the "Way" prefix of the key, so "WayBacktab" becomes "Backtab".
                QTest::addRow("%s, %s, %s", field, ways.key(i) + 3, qPrintable(text.first))
                    << QString::fromLatin1(field) << static_cast<Way>(ways.value(i)) << text.first << text.second;
            }
        }
    }
}

void TestMainWindowDates::typedDateIsStored()
{
    QFETCH(QString, field);
    QFETCH(Way, way);
    QFETCH(QString, typed);
    QFETCH(QDate, expected);
    WindowFixture fixture;
    QVERIFY2(openInvoice(fixture), qPrintable(messages()));
    MainWindow *window = fixture.window();
    const bool invoiceDate = field == QLatin1String("dateEdit");
    auto *dateEdit = child<QDateEdit>(window, qPrintable(field));
    QVERIFY(dateEdit);
    // The neighbours in the tab order.
    QWidget *previous = invoiceDate ? static_cast<QWidget *>(child<QPushButton>(window, "customerPushButton"))
                                    : child<QDoubleSpinBox>(window, "interestPercentSpinBox");
    // For these choices, customerPushButton, dateEdit, nameLineEdit and interestPercentSpinBox,
    // dueDateEdit, addRowPushButton stand in tab order.
    QWidget *next = invoiceDate ? static_cast<QWidget *>(child<QLineEdit>(window, "nameLineEdit"))
                                : child<QPushButton>(window, "addRowPushButton");

    reach(window, dateEdit, previous, next, way);
    QTest::keyClicks(focus(), typed);
    // Tab leaves the field before the save, and the check confirms that the focus really moved on.
    QTest::keyClick(focus(), Qt::Key_Tab);
    QVERIFY(focus() != dateEdit);
    QTest::keyClick(window, Qt::Key_F6);

    const Invoice stored = storedInvoice();
    if (expected.isValid()) {
        QVERIFY2(m_answerer->texts().isEmpty(), qPrintable(messages()));
        QVERIFY(!window->mainModel()->isEditable());
        if (invoiceDate) {
            // The due date follows from the terms.
            QCOMPARE(stored.date, expected);
            // Example: 1.10.2026 on the seeded 14-day terms is stored with due date 15.10.2026.
            QCOMPARE(stored.dueDate, expected.addDays(14));
        } else {
            // Editing the due date leaves the seeded invoice date of 10.2.2024 alone.
            QCOMPARE(stored.date, QDate(2024, 2, 10));
            QCOMPARE(stored.dueDate, expected);
        }
        // Whatever form was typed, the field then shows the date in d.M.yyyy form.
        QCOMPARE(dateEdit->text(), expected.toString(QStringLiteral("d.M.yyyy")));
    } else {
        // Refused: the field shows the text as typed, and nothing is stored.
        QCOMPARE(m_answerer->texts(), QStringList{invoiceDate ? QStringLiteral("Päivämäärä on virheellinen.")
                                                              : QStringLiteral("Eräpäivä on virheellinen.")});
        // Exactly one box, an information box, with the field's own message.
        QCOMPARE(m_answerer->messages().at(0).icon, QMessageBox::Information);
        QVERIFY(window->mainModel()->isEditable());
        QCOMPARE(stored.date, QDate(2024, 2, 10));
        QCOMPARE(stored.dueDate, QDate(2024, 2, 24));
        // The text stays as typed while date() keeps the old value, so the seeded 10.2.2024 and
        // 24.2.2024 remain stored.
        QCOMPARE(dateEdit->text(), typed);
        QCOMPARE(dateEdit->date(), invoiceDate ? QDate(2024, 2, 10) : QDate(2024, 2, 24));
        // The field is where the keys go once the box is gone.
        QCOMPARE(window->focusWidget(), static_cast<QWidget *>(dateEdit));
        // Once the box is gone the window must be active again before keys reach the field.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QCOMPARE(focus(), static_cast<QWidget *>(dateEdit));
        // Mended, the date is stored.
        QTest::keyClick(focus(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(focus(), QStringLiteral("5.6.2025"));
        QTest::keyClick(window, Qt::Key_F6);
        QVERIFY(!window->mainModel()->isEditable());
        QCOMPARE(storedInvoice().date, invoiceDate ? QDate(2025, 6, 5) : QDate(2024, 2, 10));
        QCOMPARE(storedInvoice().dueDate, invoiceDate ? QDate(2025, 6, 19) : QDate(2025, 6, 5));
    }
}

void TestMainWindowDates::typedDateIsStoredWithoutLeaving_data()
{
    QTest::addColumn<QString>("field");
    QTest::newRow("dateEdit") << QStringLiteral("dateEdit");
    QTest::newRow("dueDateEdit") << QStringLiteral("dueDateEdit");
}

void TestMainWindowDates::typedDateIsStoredWithoutLeaving()
{
    // F6 right after typing, the cursor still in the field.
    QFETCH(QString, field);
    WindowFixture fixture;
    QVERIFY2(openInvoice(fixture), qPrintable(messages()));
    MainWindow *window = fixture.window();
    auto *dateEdit = child<QDateEdit>(window, qPrintable(field));
    // The label key needs no neighbours, so none are given.
    reach(window, dateEdit, nullptr, nullptr, WayLabelKey);
    QTest::keyClicks(focus(), QStringLiteral("01.10.2026"));
    // F6 goes to the field itself with no Tab in between, so the save must take the text still
    // being edited; 1.10.2026 plus 14 days is 15.10.2026.
    QTest::keyClick(focus(), Qt::Key_F6);
    QVERIFY2(m_answerer->texts().isEmpty(), qPrintable(messages()));
    QVERIFY(!window->mainModel()->isEditable());
    const Invoice stored = storedInvoice();
    if (field == QLatin1String("dateEdit")) {
        QCOMPARE(stored.date, QDate(2026, 10, 1));
        QCOMPARE(stored.dueDate, QDate(2026, 10, 15));
    } else {
        QCOMPARE(stored.date, QDate(2024, 2, 10));
        QCOMPARE(stored.dueDate, QDate(2026, 10, 1));
    }
}

void TestMainWindowDates::noDateIsAnUnsavedEdit_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("reload");
    for (const char *field : {"dateEdit", "dueDateEdit"}) {
        QTest::addRow("%s, keep the edit", field) << QString::fromLatin1(field) << false;
        QTest::addRow("%s, load the stored invoice", field) << QString::fromLatin1(field) << true;
    }
}

// Another program stores the invoice while the reference number dialog is
// open over a date field's text that is no date: as with any other edit
// not yet saved, the window asks before it reads the invoice again.
void TestMainWindowDates::noDateIsAnUnsavedEdit()
{
    QFETCH(QString, field);
    QFETCH(bool, reload);
    WindowFixture fixture;
    QVERIFY2(openInvoice(fixture), qPrintable(messages()));
    MainWindow *window = fixture.window();
    auto *dateEdit = child<QDateEdit>(window, qPrintable(field));
    reach(window, dateEdit, nullptr, nullptr, WayLabelKey);
    // Month 13 makes the text no date; Tab then leaves it in the field unparsed.
    QTest::keyClicks(focus(), QStringLiteral("31.13.2025"));
    QTest::keyClick(focus(), Qt::Key_Tab);

    // Two responses are queued: the answer to the reload question and a handler for the dialog
    // that Ctrl+L opens. The handler changes seller_ref through a separate statement while the
    // dialog is open, then closes it with reject.
    m_answerer->queueAnswer(reload ? QMessageBox::Yes : QMessageBox::No);
    m_answerer->queueHandler([&](QWidget *modal) {
        QVERIFY(fixture.runStatement(
            QStringLiteral("UPDATE invoice SET seller_ref = 'Muualla' WHERE id = %1").arg(m_invoiceId)));
        qobject_cast<QDialog *>(modal)->reject();
    });
    QTest::keyClick(window, Qt::Key_L, Qt::ControlModifier);
    QCOMPARE(m_answerer->texts(),
             QStringList{"Lasku 7 on muuttunut tietokannassa. Haluatko ladata tallennetun laskun? Tekemäsi "
                         "tallentamattomat muutokset menetetään."});
    // Yes reloads, so the field again shows a valid stored date and the changed seller reference;
    // No keeps the bad text and the empty seller reference.
    const QString shown = reload ? dateEdit->date().toString(QStringLiteral("d.M.yyyy")) : QStringLiteral("31.13.2025");
    QCOMPARE(dateEdit->text(), shown);
    QCOMPARE(dateEdit->hasAcceptableInput(), reload);
    QCOMPARE(child<QLineEdit>(window, "sellerRefLineEdit")->text(), reload ? QStringLiteral("Muualla") : QString());
}

void TestMainWindowDates::typedDeliveryDateIsStored_data()
{
    QTest::addColumn<Way>("way");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("expected");
    // Its label "Pvm" has no Alt key.
    const QList<QPair<QString, QDate>> texts = TypedDates::texts();
    // The label-key ways are left out for this field.
    for (const Way way : {WayTab, WayBacktab, WayTabSelectAll, WayClickSelectAll}) {
        for (const auto &text : texts) {
            // The same three-letter prefix skip as for the invoice dates.
            QTest::addRow("%s, %s", QMetaEnum::fromType<Way>().valueToKey(way) + 3, qPrintable(text.first))
                << way << text.first << text.second;
        }
    }
}

void TestMainWindowDates::typedDeliveryDateIsStored()
{
    QFETCH(Way, way);
    QFETCH(QString, typed);
    QFETCH(QDate, expected);
    WindowFixture fixture;
    QVERIFY2(openInvoice(fixture), qPrintable(messages()));
    MainWindow *window = fixture.window();
    // A plain QLineEdit, which reach then uses directly as the text it checks.
    auto *field = child<QLineEdit>(window, "deliveryDateLineEdit");
    reach(window, field, child<QLineEdit>(window, "deliveryLineEdit"), child<QLineEdit>(window, "buyerRefLineEdit"),
          way);
    QTest::keyClicks(focus(), typed);
    QTest::keyClick(focus(), Qt::Key_Tab);
    QTest::keyClick(window, Qt::Key_F6);
    if (expected.isValid()) {
        QVERIFY2(m_answerer->texts().isEmpty(), qPrintable(messages()));
        QCOMPARE(storedInvoice().deliveryDate, expected);
        QCOMPARE(field->text(), expected.toString(QStringLiteral("d.M.yyyy")));
    } else {
        QCOMPARE(m_answerer->texts(), QStringList{QStringLiteral("Toimituspäivämäärä on virheellinen.")});
        QVERIFY(window->mainModel()->isEditable());
        // The seeded invoice has no delivery date, so a refused text leaves it invalid.
        QVERIFY(!storedInvoice().deliveryDate.isValid());
        QCOMPARE(field->text(), typed);
    }
}

void TestMainWindowDates::typedPaymentDateIsStored_data()
{
    QTest::addColumn<CellWay>("way");
    QTest::addColumn<QString>("typed");
    // Invalid: the text is no date, and the cell keeps its date whole.
    QTest::addColumn<QDate>("expected");
    const QList<QPair<QString, QDate>> texts = TypedDates::texts();
    const QMetaEnum ways = QMetaEnum::fromType<CellWay>();
    for (int i = 0; i < ways.keyCount(); ++i) {
        for (const auto &text : texts) {
            // Adding 7 skips the "CellWay" prefix.
            QTest::addRow("%s, %s", ways.key(i) + 7, qPrintable(text.first))
                << static_cast<CellWay>(ways.value(i)) << text.first << text.second;
        }
    }
}

void TestMainWindowDates::typedPaymentDateIsStored()
{
    QFETCH(CellWay, way);
    QFETCH(QString, typed);
    QFETCH(QDate, expected);
    WindowFixture fixture;
    QVERIFY2(openInvoice(fixture), qPrintable(messages()));
    MainWindow *window = fixture.window();
    auto *view = child<QTableView>(window, "paymentTableView");
    // Row 0, column 0 holds the date of the single seeded payment, 15.3.2024.
    const QModelIndex cell = view->model()->index(0, 0);
    const QPoint centre = view->visualRect(cell).center();
    // The click only makes the cell current; it does not open an editor.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    QCOMPARE(view->currentIndex(), cell);
    switch (way) {
    case CellWayTyping:
        // The first key opens the editor and replaces the text.
        QTest::keyClicks(view, typed.left(1));
        typed = typed.mid(1);
        break;
    case CellWayDoubleClickSelectAll:
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
        break;
    case CellWayF2SelectAll:
        QTest::keyClick(view, Qt::Key_F2);
        break;
    }
    // Whichever way was used, the focus must end in a line editor inside the view.
    auto *editor = qobject_cast<QLineEdit *>(focus());
    QVERIFY(editor && view->isAncestorOf(editor));
    if (way != CellWayTyping) {
        // Double-click and F2 open the editor on the current date, which Ctrl+A then selects for
        // replacement.
        QCOMPARE(editor->text(), QStringLiteral("15.3.2024"));
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    }
    QTest::keyClicks(editor, typed);
    QTest::keyClick(editor, Qt::Key_Tab);
    // Tab commits the cell; the editor may close a little later, so the check retries.
    QTRY_VERIFY(focus() != editor);
    QTest::keyClick(window, Qt::Key_F6);
    // Unlike the date fields, an invalid cell text brings no box: the cell keeps 15.3.2024, and
    // that date is what gets stored.
    QVERIFY2(m_answerer->texts().isEmpty(), qPrintable(messages()));
    QVERIFY(!window->mainModel()->isEditable());
    const QDate shown = expected.isValid() ? expected : QDate(2024, 3, 15);
    QCOMPARE(storedPaymentDate(), shown);
    QCOMPARE(cell.data().toString(), shown.toString(QStringLiteral("d.M.yyyy")));
}

// QTEST_MAIN creates the QApplication that the widgets need; the moc include is required because
// the Q_OBJECT class is declared in this file.
QTEST_MAIN(TestMainWindowDates)
#include "tst_mainwindowdates.moc"
