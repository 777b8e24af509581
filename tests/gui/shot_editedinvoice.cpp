/*
 * Seeds a company database with a customer, three products and four older invoices, then opens the
 * main window on it. It starts a new invoice for that customer, fills three item rows through the
 * item table model, sets the buyer reference and delivery texts, checks the computed total and the
 * buyer name, and saves a screenshot. Seeding happens in a block whose MainModel and Query are
 * destroyed before MainWindow opens the database itself.
 */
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

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTableView>
#include <QtTest>

// Shows the main window on a real X server (run under xvfb-run) with a new
// invoice being edited: a buyer, rows in both price forms, a discount, and
// the figures below. Saves a screenshot as a build artefact.
class ShotEditedInvoice : public QObject
{
    Q_OBJECT

private slots:
    void screenshot();
};

void ShotEditedInvoice::screenshot()
{
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
    TestCompany company(QStringLiteral("sqlite"));
    // HOME and XDG_CONFIG_HOME point at the company folder, so settings that Qt writes under the
    // user's configuration go there instead of the real home.
    QVERIFY(qputenv("HOME", company.folder().toLocal8Bit()));
    QVERIFY(qputenv("XDG_CONFIG_HOME", company.folder().toLocal8Bit()));
    Registry registry;
    registry.loadSettings(company.settingsFileName());
    company.writeEntry(registry.appSettings(), 1, QStringLiteral("Testi Oy"));
    int customerId = -1;
    {
        MainModel seeder(&registry);
        QVERIFY(company.open(&registry, &seeder));
        std::unique_ptr<Query> query(registry.database()->query());
        Customer customer;
        customer.clear();
        customer.number = 1;
        customer.name = QStringLiteral("Kahvila Aamukaste");
        customer.streetName = QStringLiteral("Satamakatu 4");
        customer.postCode = QStringLiteral("33200");
        customer.townName = QStringLiteral("Tampere");
        customer.country = QStringLiteral("");
        customer.paymentTerms = QStringLiteral("14 päivää netto");
        QVERIFY(query->saveCustomer(&customer));
        // saveCustomer fills in customer.id, which is kept for setCustomer once the window is
        // open.
        customerId = customer.id;
        // Amounts are in ten-thousandths and VAT rates in hundredths of a percent. For example,
        // 650000 is 65,00 and 2550 is 25,5 %, matching the worked total further down.
        const QList<std::tuple<QString, QString, QString, long long, bool, int>> products{
            {"100", "Kahvinkeitin huolto", "h", 650000, true, 2550},
            {"210", "Suodatinpaperi 1000 kpl", "pkt", 189000, false, 1400},
            {"300", "Matkakulut", "km", 5700, true, 0}};
        for (const auto &entry : products) {
            Product product;
            product.number = std::get<0>(entry);
            product.name = std::get<1>(entry);
            product.unitCode = std::get<2>(entry);
            product.amount = std::get<3>(entry);
            product.vatExcluded = std::get<4>(entry);
            product.vatRate = std::get<5>(entry);
            QVERIFY(query->saveProduct(&product));
        }
        const QDate today = QDate::currentDate();
        // Invoice 1 is dated 30 days back and due 16 days back, while invoice 4 is dated 120 days
        // back. The next argument grows as 10000 × number.
        for (int number = 1; number <= 4; ++number)
            QVERIFY(TestCompany::addInvoice(query.get(), number, customerId, today.addDays(-30 * number),
                                            today.addDays(14 - 30 * number), 10000 * number, 0) >= 0);
    }

    MainWindow window(&registry);
    QVERIFY(window.openDatabase(-1));
    window.resize(1280, 760);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    window.createInvoice();
    window.setCustomer(customerId);
    InvoiceItemTableModel *items = window.mainModel()->invoiceItemTableModel();
    const QList<QStringList> rows{{"100", "Huolto ja kalkinpoisto", "2,5", ""},
                                  {"210", "", "3", "10"},
                                  {"300", "Tampere–Nokia–Tampere", "38", ""}};
    // A new invoice may have fewer rows than needed, so a row is added whenever the index does not
    // exist yet. Column 0 takes the product number and column 2 the quantity. Column 1 is written
    // only when a text is given and column 5 only when a discount is given, so row 210 leaves
    // column 1 untouched.
    for (int row = 0; row < rows.size(); ++row) {
        if (row >= items->rowCount())
            window.addInvoiceItem();
        const QStringList &values = rows.at(row);
        QVERIFY(items->setData(items->index(row, 0), values.at(0)));
        if (!values.at(1).isEmpty())
            QVERIFY(items->setData(items->index(row, 1), values.at(1)));
        QVERIFY(items->setData(items->index(row, 2), values.at(2)));
        if (!values.at(3).isEmpty())
            QVERIFY(items->setData(items->index(row, 5), values.at(3)));
    }
    window.findChild<QLineEdit *>(QStringLiteral("buyerRefLineEdit"))->setText(QStringLiteral("Tilaus 2291"));
    window.findChild<QLineEdit *>(QStringLiteral("deliveryLineEdit"))->setText(QStringLiteral("Nouto"));
    // The pause lets the edits reach the labels before they are read. The total then works out as
    // 2,5 × 65,00 = 162,50 plus 25,5 % VAT = 203,9375, then 3 × 18,90 = 56,70 less 10 % = 51,03,
    // then 38 × 0,57 = 21,66, giving 276,6275, which shows as 276,63.
    QTest::qWait(300);

    // 2,5 h x 65,00 with 25,5 % VAT, 3 x 18,90 less 10 %, 38 km x 0,57 without VAT
    QCOMPARE(window.findChild<QLabel *>(QStringLiteral("totalAmountLabel"))->text(), QStringLiteral("276,63"));
    QCOMPARE(window.findChild<QLineEdit *>(QStringLiteral("nameLineEdit"))->text(),
             QStringLiteral("Kahvila Aamukaste"));

    const QString folder = QStringLiteral(NORVELA_BINARY_DIR "/artifacts");
    QVERIFY(QDir().mkpath(folder));
    const QPixmap shot = window.screen()->grabWindow(window.winId());
    QVERIFY(!shot.isNull());
    QVERIFY(shot.save(folder + QStringLiteral("/editedinvoice.png")));
}

QTEST_MAIN(ShotEditedInvoice)
#include "shot_editedinvoice.moc"
