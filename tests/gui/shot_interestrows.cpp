#include "core/customer.h"
#include "core/invoice.h"
#include "core/product.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/main/invoiceitemtablemodel.h"
#include "gui/main/mainmodel.h"
#include "gui/main/mainwindow.h"
#include "tests/gui/support/testcompany.h"
#include "tests/gui/support/windowfixture.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QtTest>

// Shows the main window on a real X server (run under xvfb-run) with an
// invoice that has rows, a payment, and interest on arrears computed and
// added as rows. Saves a screenshot as a build artefact.
class ShotInterestRows : public QObject
{
    Q_OBJECT

private slots:
    void screenshot();
};

void ShotInterestRows::screenshot()
{
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
    WindowFixture fixture;
    const QDate today = QDate::currentDate();
    int invoiceId = -1;
    QVERIFY(fixture.open(QStringLiteral("sqlite"), [&](Query *query) {
        Customer customer;
        customer.clear();
        customer.number = 1;
        customer.name = QStringLiteral("Kahvila Aamukaste");
        customer.streetName = QStringLiteral("Satamakatu 4");
        customer.postCode = QStringLiteral("33200");
        customer.townName = QStringLiteral("Tampere");
        customer.country = QStringLiteral("");
        customer.paymentTerms = QStringLiteral("14 päivää netto");
        if (!query->saveCustomer(&customer))
            return false;
        if (TestCompany::addBankAccount(query, QStringLiteral("Osuuspankki")) < 0)
            return false;
        for (int number = 1; number <= 3; ++number) {
            const QDate due = today.addDays(-45 + 10 * number);
            Invoice invoice;
            invoice.clear();
            invoice.number = number;
            invoice.customerId = customer.id;
            invoice.date = due.addDays(-14);
            invoice.dueDate = due;
            invoice.interestOnArrears = 800;
            invoice.totalAmount = 100000 * number;
            invoice.balance = invoice.totalAmount;
            for (QString *text : {&invoice.paymentTerms, &invoice.delivery, &invoice.buyerRef,
                                  &invoice.sellerRef, &invoice.referenceNumber})
                *text = QStringLiteral("");
            invoice.paymentTerms = customer.paymentTerms;
            if (!query->saveInvoice(&invoice))
                return false;
            invoiceId = invoice.id;
        }
        return WindowFixture::addProduct(query, QStringLiteral("100"), QStringLiteral("Kahvinkeitin huolto"),
                                         650000, 2550, false);
    }));
    MainWindow *window = fixture.window();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // A first start: 1300 × 700 cut to the 1280 × 800 screen, centred.
    const QRect available = window->screen()->availableGeometry();
    const QSize size = QSize(1300, 700).boundedTo(available.size());
    QCOMPARE(window->geometry(),
             QRect(QPoint((available.width() - size.width()) / 2, (available.height() - size.height()) / 2), size));

    // Interest on the two older invoices, then on the last one, which
    // also gets a work row and a part payment.
    window->showInterestInvoiceDockWidget();
    window->goToFirstInvoice();
    window->calculateInterestOnArrears();
    window->goToNextInvoice();
    window->calculateInterestOnArrears();
    window->goToLastInvoice();
    window->calculateInterestOnArrears();
    window->addInterestRows();
    window->addInvoiceItem();
    // Three interest rows, then the work row.
    const int last = 3;
    QAbstractItemModel *rows = window->findChild<QTableView *>(QStringLiteral("invoiceItemTableView"))->model();
    QVERIFY(rows->setData(rows->index(last, 0), QStringLiteral("100")));
    QVERIFY(rows->setData(rows->index(last, 2), QStringLiteral("2,5")));
    window->addPayment();
    QAbstractItemModel *payments = window->findChild<QTableView *>(QStringLiteral("paymentTableView"))->model();
    QVERIFY(payments->setData(payments->index(0, 2), QStringLiteral("100")));
    // The payment tab beside the interest tab: show the payments dock in
    // front for the picture, the interest rows stay in the table below.
    window->findChild<QWidget *>(QStringLiteral("paymentDockWidget"))->raise();
    // Wide enough for the interest texts, as a user would drag them.
    auto *rowsView = window->findChild<QTableView *>(QStringLiteral("invoiceItemTableView"));
    rowsView->setColumnWidth(0, 195);
    rowsView->setColumnWidth(1, 190);
    rowsView->setColumnWidth(3, 70);
    rowsView->setColumnWidth(5, 80);
    QTest::qWait(300);
    QCOMPARE(rows->rowCount(), 4);
    QVERIFY(fixture.storedInvoiceNumbers().size() == 3 && invoiceId >= 0);

    const QString folder = QStringLiteral(NORVELA_BINARY_DIR "/artifacts");
    QVERIFY(QDir().mkpath(folder));
    QPixmap shot = window->screen()->grabWindow(window->winId());
    QVERIFY(!shot.isNull());
    QVERIFY(shot.save(folder + QStringLiteral("/interestrows.png")));
    // And the interest tab in front.
    window->showInterestInvoiceDockWidget();
    QTest::qWait(300);
    shot = window->screen()->grabWindow(window->winId());
    QVERIFY(shot.save(folder + QStringLiteral("/interestrows-interest.png")));
}

QTEST_MAIN(ShotInterestRows)
#include "shot_interestrows.moc"
