#include "core/customer.h"
#include "core/invoice.h"
#include "core/invoiceitem.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/main/invoiceitemtablemodel.h"
#include "gui/main/mainmodel.h"
#include "gui/main/mainwindow.h"
#include "gui/widgets/customerdialog.h"
#include "gui/widgets/productdialog.h"
#include "tests/gui/support/modalanswerer.h"
#include "tests/gui/support/testcompany.h"
#include "tests/gui/support/windowfixture.h"
#include "tests/support/testenvironment.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include <memory>

// The customer and product pickers as the main window uses them: a whole
// invoice made by key and mouse, the buyer of a copied invoice, and the
// product keys of the rows table.
class TestMainWindowPickers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void newInvoiceByKeysAndMouse_data();
    void newInvoiceByKeysAndMouse();
    void pickerKeysAndChoices();

private:
    template<typename T>
    static T *child(QWidget *window, const char *name)
    {
        return window->findChild<T *>(QLatin1String(name));
    }
    bool openCompany(WindowFixture &fixture, const QString &backend);
    // Types more of the search into a picker's field and presses Return.
    static ModalAnswerer::Handler typeAndAccept(const QString &text, QString *seen = nullptr);
    static void typeIntoCell(QTableView *view, int row, int column, const QString &text);
    // Offscreen, a closed modal dialog leaves no window active, and with it
    // no focus widget.
    static bool reactivate(QWidget *window)
    {
        // The picker's own queued focus request may come after it closed,
        // and offscreen that activates the hidden picker; let it pass first.
        QTest::qWait(50);
        QApplication::setActiveWindow(window);
        return QTest::qWaitForWindowActive(window) && QApplication::activeWindow() == window;
    }

    std::unique_ptr<ModalAnswerer> m_answerer;
    int m_matti = -1;
};

void TestMainWindowPickers::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
}

void TestMainWindowPickers::init()
{
    m_answerer = std::make_unique<ModalAnswerer>(QMessageBox::No);
}

void TestMainWindowPickers::cleanup()
{
    m_answerer.reset();
}

bool TestMainWindowPickers::openCompany(WindowFixture &fixture, const QString &backend)
{
    return fixture.open(backend, [&](Query *query) {
        for (const auto &[number, name, terms] :
             QList<std::tuple<int, QString, QString>>{{12, "Maija Mehiläinen", ""},
                                                      {3, "Matti Meikäläinen", "7 pv netto"},
                                                      {4, "Pekka Puupää", ""}}) {
            Customer customer;
            customer.clear();
            customer.number = number;
            customer.name = name;
            customer.paymentTerms = terms;
            for (QString *text : {&customer.streetName, &customer.postCode, &customer.townName, &customer.country,
                                  &customer.contact, &customer.vatNumber, &customer.referenceNumber,
                                  &customer.emailAddress, &customer.phoneNumber})
                *text = QStringLiteral("");
            if (!query->saveCustomer(&customer))
                return false;
            if (number == 3)
                m_matti = customer.id;
        }
        return WindowFixture::addProduct(query, QStringLiteral("10"), QStringLiteral("Konsultointi"), 1240000, 2400)
               && WindowFixture::addProduct(query, QStringLiteral("20"), QStringLiteral("Kirja"), 200000, 1000)
               && WindowFixture::addProduct(query, QStringLiteral("A10"), QStringLiteral("Avainnippu"), 50000, 2400);
    });
}

ModalAnswerer::Handler TestMainWindowPickers::typeAndAccept(const QString &text, QString *seen)
{
    return [text, seen](QWidget *modal) {
        auto *search = modal->findChild<QLineEdit *>(QStringLiteral("searchLineEdit"));
        if (!search) {
            static_cast<QDialog *>(modal)->reject();
            return;
        }
        QTest::keyClicks(search, text);
        if (seen)
            *seen = QString::fromLatin1(modal->metaObject()->className()) + QLatin1Char(':') + search->text();
        QTest::keyClick(search, Qt::Key_Return);
    };
}

void TestMainWindowPickers::typeIntoCell(QTableView *view, int row, int column, const QString &text)
{
    const QModelIndex index = view->model()->index(row, column);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(index).center());
    QCOMPARE(view->currentIndex(), index);
    QTest::keyClick(view, text.at(0).toLatin1());
    QWidget *editor = QApplication::focusWidget();
    QVERIFY(editor && editor != view && view->isAncestorOf(editor));
    QTest::keyClicks(editor, text.mid(1));
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits and closes its editor through the event loop;
    // Return also walks on to the next cell and opens its editor, which
    // Escape closes unchanged.
    QTRY_VERIFY(!editor->isVisible() || QApplication::focusWidget() != editor);
    QWidget *next = QApplication::focusWidget();
    if (next && next != view && view->isAncestorOf(next))
        QTest::keyClick(next, Qt::Key_Escape);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(view));
}

void TestMainWindowPickers::newInvoiceByKeysAndMouse_data()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}

void TestMainWindowPickers::newInvoiceByKeysAndMouse()
{
    QFETCH(QString, backend);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    WindowFixture fixture;
    QVERIFY(openCompany(fixture, backend));
    MainWindow *window = fixture.window();
    MainModel *model = window->mainModel();
    auto *rows = child<QTableView>(window, "invoiceItemTableView");
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window));

    // F7: a new invoice, the buyer field has the focus; "M" opens the
    // customer picker searching "M", where "att" narrows it to Matti.
    QTest::keyClick(window, Qt::Key_F7);
    QCOMPARE(QApplication::focusWidget(), child<QWidget>(window, "nameLineEdit"));
    QString seen;
    m_answerer->queueHandler(typeAndAccept(QStringLiteral("att"), &seen));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_M);
    QCOMPARE(seen, QStringLiteral("CustomerDialog:matt"));
    QVERIFY(reactivate(window));
    QCOMPARE(model->invoice()->customerId, m_matti);
    QCOMPARE(child<QLineEdit>(window, "nameLineEdit")->text(), QStringLiteral("Matti Meikäläinen"));
    QCOMPARE(model->invoice()->paymentTerms, QStringLiteral("7 pv netto"));
    QCOMPARE(rows->model()->rowCount(), 1);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(rows));

    // "k" on the product cell opens the product picker searching "k"; its
    // best match is "10 Konsultointi".
    m_answerer->queueHandler(typeAndAccept(QString(), &seen));
    QTest::keyClick(rows, Qt::Key_K);
    QCOMPARE(seen, QStringLiteral("ProductDialog:k"));
    QVERIFY(reactivate(window));
    QCOMPARE(rows->model()->index(0, 0).data().toString(), QStringLiteral("10 Konsultointi"));
    typeIntoCell(rows, 0, 2, QStringLiteral("3"));

    // F8 adds the second row; "kir" picks the book.
    QTest::keyClick(window, Qt::Key_F8);
    QCOMPARE(rows->currentIndex(), rows->model()->index(1, 0));
    m_answerer->queueHandler(typeAndAccept(QStringLiteral("ir"), &seen));
    QTest::keyClick(rows, Qt::Key_K);
    QCOMPARE(seen, QStringLiteral("ProductDialog:kir"));
    QVERIFY(reactivate(window));
    QCOMPARE(rows->model()->index(1, 0).data().toString(), QStringLiteral("20 Kirja"));
    typeIntoCell(rows, 1, 2, QStringLiteral("2"));
    QCOMPARE(child<QLabel>(window, "totalAmountLabel")->text(), QStringLiteral("412,00"));

    // F6 stores it.
    QTest::keyClick(window, Qt::Key_F6);
    QVERIFY2(m_answerer->texts().isEmpty(), qPrintable(m_answerer->texts().join('\n')));
    QVERIFY(!model->isEditable());
    const int id = model->invoice()->id;
    QVERIFY(id > 0);
    {
        const std::unique_ptr<Query> query(fixture.registry()->database()->query());
        QVERIFY(query->fetchInvoiceItems(id));
        QStringList stored;
        while (query->next()) {
            InvoiceItem item;
            query->invoiceItem(&item);
            stored << QStringLiteral("%1 %2 %3").arg(item.productNumber).arg(item.quantity).arg(item.vatRate);
        }
        QCOMPARE(stored, (QStringList{"10 30000 2400", "20 20000 1000"}));
    }

    // The next start shows the same invoice.
    QVERIFY(window->close());
    QVERIFY(fixture.reopen());
    window = fixture.window();
    model = window->mainModel();
    QCOMPARE(model->invoice()->id, id);
    QCOMPARE(model->invoice()->customerId, m_matti);
    QCOMPARE(child<QLineEdit>(window, "nameLineEdit")->text(), QStringLiteral("Matti Meikäläinen"));
    rows = child<QTableView>(window, "invoiceItemTableView");
    QCOMPARE(rows->model()->rowCount(), 2);
    QCOMPARE(rows->model()->index(0, 0).data().toString(), QStringLiteral("10 Konsultointi"));
    QCOMPARE(rows->model()->index(1, 0).data().toString(), QStringLiteral("20 Kirja"));
    QCOMPARE(rows->model()->index(1, 2).data().toString(), QStringLiteral("2"));
    QCOMPARE(child<QLabel>(window, "totalAmountLabel")->text(), QStringLiteral("412,00"));
}

void TestMainWindowPickers::pickerKeysAndChoices()
{
    WindowFixture fixture;
    QVERIFY(openCompany(fixture, QStringLiteral("sqlite")));
    MainWindow *window = fixture.window();
    MainModel *model = window->mainModel();
    auto *rows = child<QTableView>(window, "invoiceItemTableView");
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_F7);

    // "-" reaches the buyer field itself; the button opens an empty search.
    QTest::keyClick(child<QLineEdit>(window, "nameLineEdit"), Qt::Key_Minus);
    QCOMPARE(child<QLineEdit>(window, "nameLineEdit")->text(), QStringLiteral("-"));
    QString seen;
    m_answerer->queueHandler(typeAndAccept(QStringLiteral("3"), &seen));
    QTest::mouseClick(child<QPushButton>(window, "customerPushButton"), Qt::LeftButton);
    QCOMPARE(seen, QStringLiteral("CustomerDialog:3"));
    QCOMPARE(model->invoice()->customerId, m_matti);

    // A digit in the product cell edits the cell instead; "'" opens the
    // picker with no phrase; "10" picks "10", not "A10".
    rows->selectionModel()->setCurrentIndex(rows->model()->index(0, 0), QItemSelectionModel::ClearAndSelect);
    m_answerer->queueHandler(typeAndAccept(QStringLiteral("10"), &seen));
    QTest::keyClick(rows, Qt::Key_Apostrophe);
    QCOMPARE(seen, QStringLiteral("ProductDialog:10"));
    QVERIFY(reactivate(window));
    QCOMPARE(rows->model()->index(0, 0).data().toString(), QStringLiteral("10 Konsultointi"));
    QTest::keyClick(rows, Qt::Key_5);
    QWidget *editor = QApplication::focusWidget();
    QVERIFY(editor != rows && rows->isAncestorOf(editor));
    QTest::keyClick(editor, Qt::Key_Escape);

    // A double click on the product cell opens the picker; cancelling it
    // changes nothing; the picker keeps its search between uses.
    m_answerer->queueHandler([&](QWidget *modal) {
        seen = modal->findChild<QLineEdit *>(QStringLiteral("searchLineEdit"))->text();
        static_cast<QDialog *>(modal)->reject();
    });
    const QRect cell = rows->visualRect(rows->model()->index(0, 0));
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTest::mouseDClick(rows->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QCOMPARE(seen, QString());
    QCOMPARE(rows->model()->index(0, 0).data().toString(), QStringLiteral("10 Konsultointi"));
    QVERIFY(reactivate(window));

    // A picker with no match rejected: the buyer stays.
    m_answerer->queueHandler(typeAndAccept(QStringLiteral("zzz"), &seen));
    QTest::mouseClick(child<QPushButton>(window, "customerPushButton"), Qt::LeftButton);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(seen, QStringLiteral("CustomerDialog:zzz"));
    QCOMPARE(model->invoice()->customerId, m_matti);
    QVERIFY(reactivate(window));
    QVERIFY2(m_answerer->texts().isEmpty(), qPrintable(m_answerer->texts().join('\n')));

    // Out of edit mode a key in the buyer field opens nothing.
    window->setCustomer(m_matti);
    QTest::keyClick(window, Qt::Key_F6);
    QVERIFY(!model->isEditable());
    QTest::keyClick(child<QLineEdit>(window, "nameLineEdit"), Qt::Key_P);
    QCOMPARE(child<QLineEdit>(window, "nameLineEdit")->text(), QStringLiteral("Matti Meikäläinen"));
}

QTEST_MAIN(TestMainWindowPickers)
#include "tst_mainwindowpickers.moc"
