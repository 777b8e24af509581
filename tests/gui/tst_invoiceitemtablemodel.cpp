/*
 * Tests InvoiceItemTableModel against an in-memory Registry, with no database behind it. Each test
 * function gets a fresh registry and model from init(), and the model is watched by a
 * QAbstractItemModelTester; cleanup() destroys them again. The helpers add products by rebuilding
 * the registry's product list, and add rows through fromInvoiceItem. Rows are edited through
 * setData with the edit role, and are read back through toInvoiceItem or the display role. Prices
 * use four decimals (100000 is 10,00), quantities four (10000 is one piece), and VAT rates and
 * discounts are in hundredths of a percent (2400 is 24 %).
 */
#include "core/invoiceitem.h"
#include "core/product.h"
#include "db/registry.h"
#include "gui/main/invoiceitemtablemodel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// The rows model without a database: products come from the registry's
// cache, rows from fromInvoiceItem and the model's own edits.
class TestInvoiceItemTableModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void pricesInBothForms();
    void switchingTheEntryMode();
    // The _data functions fill QTest rows, and the test function of the same name runs once for
    // each row.
    void sizeCheck_data();
    void sizeCheck();
    void discount_data();
    void discount();
    void refusedEdits();
    void productColumn();
    void rowOperations();
    void removeEmptyRowsAndEmptyProduct();
    void totals();
    void vatOfAllRows();
    void clipboardRoundTrip();
    void clipboardLines();

private:
    // Appends a product by rebuilding the whole product list and handing it to the registry.
    void addProduct(const QString &number, const QString &name, long long amount, int vatRate, bool vatExcluded,
                    const QString &unit = QStringLiteral("kpl"));
    // Appends a row through fromInvoiceItem (which marks the table changed).
    void addRow(long long amount, bool vatExcluded, int vatRate, long long quantity = 10000,
                const QString &productNumber = QStringLiteral("P"));
    InvoiceItem row(int index) const;
    bool edit(int row, int column, const QString &text);
    QString shown(int row, int column) const;

    // Recreated by init() for every test function, so no products or rows carry over between
    // tests.
    std::unique_ptr<Registry> m_registry;
    std::unique_ptr<InvoiceItemTableModel> m_model;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

void TestInvoiceItemTableModel::initTestCase()
{
    // Set for the whole run so that numbers are parsed and shown with a decimal comma and the
    // locale's group separator, as every expected string here assumes.
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
    // Lets QSignalSpy record the Qt::Orientation argument of headerDataChanged in
    // switchingTheEntryMode.
    qRegisterMetaType<Qt::Orientation>();
}

void TestInvoiceItemTableModel::init()
{
    m_registry = std::make_unique<Registry>();
    m_model = std::make_unique<InvoiceItemTableModel>(m_registry.get());
    // Checks the model's structure and signals after each change, and reports any breach as a
    // QtTest failure of the running test.
    m_tester = std::make_unique<QAbstractItemModelTester>(m_model.get(),
                                                          QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Edits are refused while the model is not editable, as refusedEdits shows, so each test
    // starts with editing on.
    m_model->setEditable(true);
}

void TestInvoiceItemTableModel::cleanup()
{
    // The tester watches the model, and the model was built with the registry, so they are
    // destroyed in the reverse order of creation.
    m_tester.reset();
    m_model.reset();
    m_registry.reset();
}

void TestInvoiceItemTableModel::addProduct(const QString &number, const QString &name, long long amount,
                                           int vatRate, bool vatExcluded, const QString &unit)
{
    QList<Product *> products;
    // The existing products are copied first, because copyProducts is given the complete list and
    // earlier products must survive the addition.
    for (int i = 0; i < m_registry->productCount(); ++i) {
        auto *copy = new Product();
        m_registry->product(i)->copy(copy);
        products << copy;
    }
    auto *product = new Product();
    // The id is one past the number of products so far, so the ids run 1, 2, 3 in the order
    // products are added.
    product->id = products.size() + 1;
    product->number = number;
    product->name = name;
    product->unitCode = unit;
    product->amount = amount;
    product->vatRate = vatRate;
    product->vatExcluded = vatExcluded;
    products << product;
    m_registry->copyProducts(products);
}

void TestInvoiceItemTableModel::addRow(long long amount, bool vatExcluded, int vatRate, long long quantity,
                                       const QString &productNumber)
{
    InvoiceItem item;
    item.productNumber = productNumber;
    item.productName = QStringLiteral("Tuote");
    item.text = QStringLiteral("");
    item.unitCode = QStringLiteral("kpl");
    item.amount = amount;
    item.vatExcluded = vatExcluded;
    item.vatRate = vatRate;
    // The default quantity 10000 is one piece, so the row total equals the unit price.
    item.quantity = quantity;
    m_model->fromInvoiceItem(&item);
}

// Returns a snapshot, so the row must be read again after each edit.
InvoiceItem TestInvoiceItemTableModel::row(int index) const
{
    InvoiceItem item;
    m_model->toInvoiceItem(index, &item);
    return item;
}

bool TestInvoiceItemTableModel::edit(int row, int column, const QString &text)
{
    // Goes through the same path as an editor in a view, so the return value shows whether the
    // model accepted the text.
    return m_model->setData(m_model->index(row, column), text, Qt::EditRole);
}

QString TestInvoiceItemTableModel::shown(int row, int column) const
{
    return m_model->index(row, column).data(Qt::DisplayRole).toString();
}

// 100000 is 10,00 net, and 10,00 × 1,24 = 12,40. At one piece, the row total in column 8 is the
// same 12,40.
void TestInvoiceItemTableModel::pricesInBothForms()
{
    // A net price of 10,00 at 24 %, shown in the VAT-included mode.
    addRow(100000, true, 2400);
    QVERIFY(m_model->isVatIncluded());
    QCOMPARE(shown(0, 4), QStringLiteral("12,40"));
    QCOMPARE(m_model->index(0, 4).data(Qt::EditRole).toString(), QStringLiteral("12,40"));
    QCOMPARE(shown(0, 8), QStringLiteral("12,40"));

    // Confirming the price as shown keeps the net price it was entered as.
    m_model->committed();
    // The spy starts after committed(), so it and isChanged both see only the edits that follow.
    QSignalSpy changes(m_model.get(), &QAbstractItemModel::dataChanged);
    // Retyping the displayed gross price must not turn the row into a gross price, or rounding
    // could shift the net amount.
    QVERIFY(edit(0, 4, QStringLiteral("12,40")));
    QCOMPARE(changes.count(), 0);
    QVERIFY(!m_model->isChanged());
    QCOMPARE(row(0).amount, 100000LL);
    QVERIFY(row(0).vatExcluded);

    // A real change stores the gross price the user typed.
    QVERIFY(edit(0, 4, QStringLiteral(" 12,41 ")));
    QCOMPARE(row(0).amount, 124100LL);
    QVERIFY(!row(0).vatExcluded);
    QVERIFY(m_model->isChanged());
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.at(0).at(0).toModelIndex().column(), 4);
    QCOMPARE(changes.at(0).at(1).toModelIndex().column(), 8);
    QCOMPARE(shown(0, 4), QStringLiteral("12,41"));
}

void TestInvoiceItemTableModel::switchingTheEntryMode()
{
    // setVatIncluded emits headerDataChanged only when rows exist and the mode really changes.
    QSignalSpy headers(m_model.get(), &QAbstractItemModel::headerDataChanged);
    // An empty table announces nothing.
    m_model->setVatIncluded(false);
    QCOMPARE(headers.count(), 0);
    m_model->setVatIncluded(true);

    // A gross price of 12,40 at 24 %, two pieces, discount 50 %.
    addRow(124000, false, 2400, 20000);
    QVERIFY(edit(0, 5, QStringLiteral("50")));
    QCOMPARE(m_model->headerData(4, Qt::Horizontal).toString(), QStringLiteral("à-hinta, ALV"));
    QCOMPARE(shown(0, 6), QStringLiteral("6,20"));
    QCOMPARE(shown(0, 8), QStringLiteral("12,40"));

    // Only the display changes: 12,40 / 1,24 = 10,00 and 6,20 / 1,24 = 5,00, while the stored
    // amount remains the gross 124000.
    m_model->setVatIncluded(false);
    QCOMPARE(headers.count(), 1);
    QCOMPARE(m_model->headerData(4, Qt::Horizontal).toString(), QStringLiteral("à-hinta, ei ALV"));
    QCOMPARE(shown(0, 4), QStringLiteral("10,00"));
    QCOMPARE(shown(0, 6), QStringLiteral("5,00"));
    QCOMPARE(shown(0, 8), QStringLiteral("10,00"));
    QCOMPARE(row(0).amount, 124000LL);

    // A net price typed now is stored as a net price.
    QVERIFY(edit(0, 4, QStringLiteral("20")));
    QVERIFY(row(0).vatExcluded);
    QCOMPARE(row(0).amount, 200000LL);

    m_model->setVatIncluded(true);
    QCOMPARE(headers.count(), 2);
    QCOMPARE(shown(0, 4), QStringLiteral("24,80"));
}

void TestInvoiceItemTableModel::sizeCheck_data()
{
    QTest::addColumn<bool>("vatIncluded");
    QTest::addColumn<long long>("amount"); // stored gross unit price
    QTest::addColumn<long long>("quantity");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");

    // Each row is the quantity times the gross unit price, checked against one million. 2000 ×
    // 600,00 = 1 200 000 is refused, while 1000 × 600,00 = 600 000 passes.
    QTest::newRow("quantity 2000 x 600,00") << true << 6000000LL << 10000LL << 2 << "2000" << false;
    QTest::newRow("quantity 1000 x 600,00") << true << 6000000LL << 10000LL << 2 << "1000" << true;
    // The size of a negative row value is checked as well: −2000 × 600,00 is refused like +2000.
    QTest::newRow("negative row value") << true << 6000000LL << 10000LL << 2 << "-2000" << false;
    // A quantity of one million is refused even with a zero price.
    QTest::newRow("quantity alone too large") << true << 0LL << 10000LL << 2 << "1000000" << false;
    // Both factors near the limit: a product past 2^63 must not wrap.
    QTest::newRow("huge quantity, huge price") << true << 9999999999LL << 10000LL << 2 << "999999,9999" << false;
    QTest::newRow("price 999 999,9999") << true << 0LL << 10000LL << 4 << "999999,9999" << true;
    QTest::newRow("price 1 000 000") << true << 0LL << 10000LL << 4 << "1000000" << false;
    // 500 000 × 2 pieces = 1 000 000, which is already too large, while 999 999,9999 × 1 passes.
    QTest::newRow("price x quantity") << true << 0LL << 20000LL << 4 << "500000" << false;
    // Net prices are checked with VAT added.
    QTest::newRow("net 900 000 at 24 %") << false << 0LL << 10000LL << 4 << "900000" << false;
    QTest::newRow("net 800 000 at 24 %") << false << 0LL << 10000LL << 4 << "800000" << true;
}

void TestInvoiceItemTableModel::sizeCheck()
{
    QFETCH(bool, vatIncluded);
    QFETCH(long long, amount);
    QFETCH(long long, quantity);
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(bool, accepted);

    // A leading row makes the edited row index 1, so the check on the signal's argument cannot
    // pass by a default of 0.
    addRow(0, false, 2400, 10000);
    addRow(amount, false, 2400, quantity);
    // The mode is set after the rows are added, so an accepted price is read as gross or net
    // according to vatIncluded.
    m_model->setVatIncluded(vatIncluded);
    const InvoiceItem before = row(1);
    QSignalSpy tooLarge(m_model.get(), &InvoiceItemTableModel::tooLargeAmountEntered);

    QCOMPARE(edit(1, column, text), accepted);
    if (accepted) {
        QCOMPARE(tooLarge.count(), 0);
    } else {
        QCOMPARE(tooLarge.count(), 1);
        QCOMPARE(tooLarge.at(0).at(0).toInt(), 1);
        // A refused edit leaves quantity, amount and the net/gross flag exactly as they were.
        QCOMPARE(row(1).quantity, before.quantity);
        QCOMPARE(row(1).amount, before.amount);
        QCOMPARE(row(1).vatExcluded, before.vatExcluded);
    }
}

void TestInvoiceItemTableModel::discount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("discount");

    // 150 % is clamped to 10000 (100 %), and −5 % becomes 0. An empty field is accepted as no
    // discount.
    QTest::newRow("150 %") << "150" << true << 10000;
    QTest::newRow("-5 %") << "-5" << true << 0;
    QTest::newRow("empty") << "" << true << 0;
    // Only two decimals are kept, and the third is cut, not rounded: 12,345 becomes 1234. A
    // decimal point is accepted as well as a comma.
    QTest::newRow("extra digits cut") << "12,345" << true << 1234;
    QTest::newRow("point") << "7.5" << true << 750;
    // Text that does not parse is refused, and the discount stays at the 2000 set just before.
    QTest::newRow("not a number") << "abc" << false << 2000;
}

void TestInvoiceItemTableModel::discount()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(int, discount);

    addRow(124000, false, 2400);
    // Setting 20 % first gives the refused case a known value to keep.
    QVERIFY(edit(0, 5, QStringLiteral("20")));
    QCOMPARE(edit(0, 5, text), accepted);
    QCOMPARE(row(0).discount, discount);
}

void TestInvoiceItemTableModel::refusedEdits()
{
    addRow(124000, false, 2400);
    m_model->committed();
    // Derived columns are never edited.
    for (int column : {6, 7, 8}) {
        QVERIFY(!(m_model->flags(m_model->index(0, column)) & Qt::ItemIsEditable));
        QVERIFY(!edit(0, column, QStringLiteral("5")));
    }
    // A quantity that does not parse is refused outright.
    QVERIFY(!edit(0, 2, QStringLiteral("kaksi")));
    // Only the edit role is accepted by setData.
    QVERIFY(!m_model->setData(m_model->index(0, 2), QStringLiteral("2"), Qt::DisplayRole));

    m_model->setEditable(false);
    QVERIFY(!(m_model->flags(m_model->index(0, 2)) & Qt::ItemIsEditable));
    QVERIFY(!edit(0, 2, QStringLiteral("2")));
    // No edit went through: the quantity is still one piece and nothing is marked changed.
    QCOMPARE(row(0).quantity, 10000LL);
    QVERIFY(!m_model->isChanged());

    m_model->setEditable(true);
    QVERIFY(m_model->flags(m_model->index(0, 5)) & Qt::ItemIsEditable);
    // The same quantity again still counts as a change.
    QVERIFY(edit(0, 2, QStringLiteral("1")));
    QVERIFY(m_model->isChanged());
}

void TestInvoiceItemTableModel::productColumn()
{
    addProduct(QStringLiteral("A1"), QStringLiteral("Omena"), 25000, 1400, false, QStringLiteral("kg"));
    // An inserted blank row does not mark the table changed by itself.
    QVERIFY(m_model->insertRow(0));
    QVERIFY(!m_model->isChanged());
    // Spaces around the text are trimmed, as row(0).text shows below.
    QVERIFY(edit(0, 1, QStringLiteral(" rivi ")));
    QVERIFY(edit(0, 2, QStringLiteral("3")));
    m_model->committed();

    // Exact, case-sensitive product numbers; quantity and text stay.
    QVERIFY(edit(0, 0, QStringLiteral("A1")));
    // The display role shows the number and name together, while the edit role gives only the
    // number.
    QCOMPARE(shown(0, 0), QStringLiteral("A1 Omena"));
    QCOMPARE(m_model->index(0, 0).data(Qt::EditRole).toString(), QStringLiteral("A1"));
    QCOMPARE(row(0).unitCode, QStringLiteral("kg"));
    QCOMPARE(row(0).vatRate, 1400);
    QCOMPARE(row(0).quantity, 30000LL);
    QCOMPARE(row(0).text, QStringLiteral("rivi"));
    QVERIFY(m_model->isChanged());

    // A number that names no product clears the cell, and that is a change
    // to store like any other.
    m_model->committed();
    // Lowercase a1 matches no product. setData returns false, yet it still empties the number and
    // name.
    QVERIFY(!edit(0, 0, QStringLiteral("a1")));
    QVERIFY(row(0).productNumber.isEmpty());
    QVERIFY(row(0).productName.isEmpty());
    QVERIFY(m_model->isChanged());
    // The emptyProduct value here is 0, for the single row that has just lost its product.
    QCOMPARE(m_model->emptyProduct(), 0);

    // VAT-free invoices take no VAT from the product.
    m_model->setVatFree(true);
    QVERIFY(edit(0, 0, QStringLiteral("A1")));
    QCOMPARE(row(0).vatRate, 0);
}

void TestInvoiceItemTableModel::rowOperations()
{
    for (int i = 0; i < 3; ++i) {
        InvoiceItem item;
        // The ids are set as if the rows had been loaded, to show that they are not carried over.
        item.id = 10 + i; // stored rows, as if loaded
        item.productNumber = QString::number(i);
        item.text = QStringLiteral("");
        m_model->fromInvoiceItem(&item);
    }
    // fromInvoiceItem makes copies that are not stored.
    QCOMPARE(row(0).id, -1);
    QCOMPARE(row(0).invoiceId, -1);

    // Moves the first row to the end, shifting the other two up.
    QVERIFY(m_model->moveRow(0, 2));
    QCOMPARE(row(0).productNumber, QStringLiteral("1"));
    QCOMPARE(row(1).productNumber, QStringLiteral("2"));
    QCOMPARE(row(2).productNumber, QStringLiteral("0"));
    // The target 3 and the source −1 lie outside three rows, so both moves are refused. Moving a
    // row onto itself succeeds and changes nothing.
    QVERIFY(!m_model->moveRow(2, 3));
    QVERIFY(!m_model->moveRow(-1, 0));
    QVERIFY(m_model->moveRow(1, 1));
    QCOMPARE(row(1).productNumber, QStringLiteral("2"));

    // Row 3 is past the end of three rows.
    QVERIFY(!m_model->removeRow(3));
    QVERIFY(m_model->removeRow(0));
    QCOMPARE(m_model->rowCount(), 2);
    // With two rows left, position 3 is past the end and the insert is refused.
    QVERIFY(!m_model->insertRow(3));
    QVERIFY(m_model->insertRow(1));
    QCOMPARE(m_model->rowCount(), 3);
    // A new row's text is an empty, non-null string, while its product number stays null.
    QVERIFY(row(1).text.isEmpty() && !row(1).text.isNull());
    QVERIFY(row(1).productNumber.isNull());

    // Clearing empties the table and resets the changed state.
    m_model->clearInvoiceItems();
    QCOMPARE(m_model->rowCount(), 0);
    QVERIFY(!m_model->isChanged());
}

void TestInvoiceItemTableModel::removeEmptyRowsAndEmptyProduct()
{
    addProduct(QStringLiteral("A1"), QStringLiteral("Omena"), 25000, 1400, false);
    for (int i = 0; i < 4; ++i)
        QVERIFY(m_model->insertRow(i));
    // Four rows: a product, a quantity only, text only, and a price without a product.
    QVERIFY(edit(0, 0, QStringLiteral("A1")));
    QVERIFY(edit(1, 2, QStringLiteral("5"))); // only a quantity: empty
    QVERIFY(edit(2, 1, QStringLiteral("Pelkkä teksti")));
    QVERIFY(edit(3, 4, QStringLiteral("1,00"))); // a price, no product

    // The value 1 is the quantity-only row here. After the removal it is the text-only row, which
    // has moved up to index 1.
    QCOMPARE(m_model->emptyProduct(), 1);
    // Removes only the row that has just a quantity. Rows with text or a price stay, even without
    // a product.
    m_model->removeEmptyRows();
    QCOMPARE(m_model->rowCount(), 3);
    QCOMPARE(row(0).productNumber, QStringLiteral("A1"));
    QCOMPARE(row(1).text, QStringLiteral("Pelkkä teksti"));
    // 1,00 was entered as a gross price, since the table is in VAT-included mode.
    QCOMPARE(row(2).amount, 10000LL);
    QCOMPARE(m_model->emptyProduct(), 1);
}

void TestInvoiceItemTableModel::totals()
{
    // The totals are in cents, while row amounts keep four decimals.
    QCOMPARE(m_model->totalAmountVatIncluded(), 0);
    // Three rows of 0,05 net at 24 %: VAT is computed once per rate from
    // the rate's gross total, not rounded per row.
    for (int i = 0; i < 3; ++i)
        addRow(500, true, 2400);
    // 100000 is 10,00 gross, and 10,00 / 1,10 = 9,0909, which gives the 909 cents in the net
    // total.
    addRow(100000, false, 1000); // 10,00 gross at 10 %
    // Each 0,05 net row is 0,062 gross, counted as 6 cents, so the three rows add 18 to the 1000
    // cents.
    QCOMPARE(m_model->totalAmountVatIncluded(), 3 * 6 + 1000);
    QCOMPARE(m_model->totalAmountVatExcluded(), 3 * 5 + 909);
    // 24 %: of the gross 18 cents, the net 14,52 cents rounds to 15; 10 %: 0,91.
    QCOMPARE(m_model->totalVatAmount(), 3 + 91);
}

void TestInvoiceItemTableModel::vatOfAllRows()
{
    addProduct(QStringLiteral("A1"), QStringLiteral("Omena"), 25000, 1400, false);
    // Both rows start at 24 %. Only the first has a product that the registry knows.
    addRow(124000, false, 2400, 10000, QStringLiteral("A1"));
    addRow(124000, false, 2400, 10000, QStringLiteral("unknown"));
    m_model->committed();

    // Sets every row's rate to 0 but leaves the amounts untouched.
    m_model->removeVatFromInvoiceItems();
    QCOMPARE(row(0).vatRate, 0);
    QCOMPARE(row(1).vatRate, 0);
    // The gross price keeps its amount, now without VAT.
    QCOMPARE(row(0).amount, 124000LL);
    QVERIFY(m_model->isChanged());

    m_model->committed();
    // Rates come back from the registry's product, so A1 gets its 14 % rather than the 24 % it
    // had. The unknown product stays at 0.
    m_model->addVatToInvoiceItems();
    QCOMPARE(row(0).vatRate, 1400);
    QCOMPARE(row(1).vatRate, 0);
    QVERIFY(m_model->isChanged());

    // Both mark an empty table changed too.
    m_model->clearInvoiceItems();
    m_model->addVatToInvoiceItems();
    QVERIFY(m_model->isChanged());
}

void TestInvoiceItemTableModel::clipboardRoundTrip()
{
    addProduct(QStringLiteral("A1"), QStringLiteral("Omena"), 25000, 1400, false, QStringLiteral("kg"));
    addProduct(QStringLiteral("B2"), QStringLiteral("Päärynä"), 100000, 2400, true);
    for (int i = 0; i < 2; ++i)
        QVERIFY(m_model->insertRow(i));
    QVERIFY(edit(0, 0, QStringLiteral("A1")));
    QVERIFY(edit(0, 1, QStringLiteral("Tuoreet")));
    QVERIFY(edit(0, 2, QStringLiteral("1500,5")));
    QVERIFY(edit(0, 5, QStringLiteral("10")));
    QVERIFY(edit(1, 0, QStringLiteral("B2")));
    // B2's price is 10,00 net, which is shown as 12,40 gross in this mode.
    QVERIFY(edit(1, 2, QStringLiteral("-1")));

    QString text;
    // Each call appends one line ending in a line feed, which is why the split gives an empty
    // third part.
    m_model->invoiceItemToString(0, text);
    m_model->invoiceItemToString(1, text);
    const QStringList lines = text.split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines.at(2).isEmpty());
    // Edit formats do not group; the total groups like column 8.
    const QString minus(QChar(0x2212));
    const QString groupSeparator = QLocale().groupSeparator();
    // The fields are product number, name, text, quantity, unit, price, discount and total. The
    // total is 1500,5 × 2,50 = 3751,25, less 10 %, which gives 3376,125 and is shown as 3 376,13.
    QCOMPARE(lines.at(0).split(QLatin1Char('\t')),
             QStringList({"A1", "Omena", "Tuoreet", "1500,5", "kg", "2,50", "10",
                          QStringLiteral("3") + groupSeparator + QStringLiteral("376,13")}));
    QCOMPARE(lines.at(1).split(QLatin1Char('\t')),
             QStringList({"B2", "Päärynä", "", minus + QStringLiteral("1"), "kpl", "12,40", "0",
                          minus + QStringLiteral("12,40")}));

    // Read back into a table in the other mode: the price field is taken as
    // a net price there.
    InvoiceItemTableModel other(m_registry.get());
    QAbstractItemModelTester tester(&other, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // In net mode the pasted price 2,50 becomes a net 25000 with vatExcluded set, although it was
    // copied as a gross price.
    other.setVatIncluded(false);
    other.invoiceItemsFromString(text);
    QCOMPARE(other.rowCount(), 2);
    InvoiceItem first;
    other.toInvoiceItem(0, &first);
    QCOMPARE(first.productNumber, QStringLiteral("A1"));
    QCOMPARE(first.text, QStringLiteral("Tuoreet"));
    // The quantity 1500,5 is read back with four decimals, and the VAT rate is taken from the
    // product A1.
    QCOMPARE(first.quantity, 15005000LL);
    QCOMPARE(first.unitCode, QStringLiteral("kg"));
    QCOMPARE(first.amount, 25000LL);
    QVERIFY(first.vatExcluded);
    QCOMPARE(first.discount, 1000);
    QCOMPARE(first.vatRate, 1400);
    QVERIFY(other.isChanged());
}

void TestInvoiceItemTableModel::clipboardLines()
{
    addProduct(QStringLiteral("A1"), QStringLiteral("Omena"), 25000, 1400, false);
    // Lines with fewer than seven fields and empty lines are skipped. A line with more than seven
    // fields is still read, and so is a last line with no line feed.
    const QString text = QStringLiteral("A1\tOmena\tSeitsemän\t2\tkg\t3,00\t5\n"  // 7 fields: read
                                        "A1\tOmena\tKuusi\t2\tkg\t3,00\n"          // 6 fields: skipped
                                        "\n"                                        // empty: skipped
                                        "X9\tEi ole\t\tx\t\t4,5\t\t9,99\textra\n"   // unknown product
                                        "A1\tOmena\tVeroton\t1\tkg\t1\t0\t1,00");   // no line feed at the end
    m_model->invoiceItemsFromString(text);
    QCOMPARE(m_model->rowCount(), 3);
    QCOMPARE(row(0).text, QStringLiteral("Seitsemän"));
    QCOMPARE(row(0).discount, 500);
    // 3,00 becomes 30000, and the discount 5 becomes 500.
    QCOMPARE(row(0).amount, 30000LL);
    QCOMPARE(row(0).vatRate, 1400);

    // Unknown product: no number or name, VAT 0 %; what does not parse is 0.
    QVERIFY(row(1).productNumber.isEmpty());
    QVERIFY(row(1).productName.isEmpty());
    QCOMPARE(row(1).vatRate, 0);
    // The quantity x does not parse and becomes 0, while 4,5 becomes 45000.
    QCOMPARE(row(1).quantity, 0LL);
    QCOMPARE(row(1).amount, 45000LL);
    QCOMPARE(row(1).discount, 0);

    QCOMPARE(row(2).text, QStringLiteral("Veroton"));

    // Pasting into a VAT-free invoice gives VAT 0 % whatever the product.
    m_model->setVatFree(true);
    // Pasting appends rows after the three already present.
    m_model->invoiceItemsFromString(QStringLiteral("A1\tOmena\t\t1\tkg\t1\t0\n"));
    QCOMPARE(m_model->rowCount(), 4);
    QCOMPARE(row(3).vatRate, 0);
    QCOMPARE(row(3).productNumber, QStringLiteral("A1"));
}

// Runs the test object with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestInvoiceItemTableModel)
#include "tst_invoiceitemtablemodel.moc"
