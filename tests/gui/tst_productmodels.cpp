/*
 * Tests ProductTableModel and ProductTreeModel on products placed in a Registry through
 * copyProducts, checking filtering, best match, category grouping, index layout, sorting and how
 * each model reacts when the registry replaces its products. init builds a fresh registry, both
 * models and a QAbstractItemModelTester for each model before every test function and data row,
 * and cleanup destroys them again. The helpers flatten model contents into string lists: table
 * numbers in row order, and tree rows as "[category]" followed by that category's product numbers.
 * They also turn a best match into a product number or "-", so each test compares plain lists.
 */
#include "core/product.h"
#include "db/registry.h"
#include "gui/widgets/producttablemodel.h"
#include "gui/widgets/producttreemodel.h"

#include <QAbstractItemModelTester>
#include <QFont>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// The product list and tree models of the product picker, on products put
// straight into the registry's cache.
class TestProductModels : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void emptyRegistry();
    void filterAndBestMatch_data();
    void filterAndBestMatch();
    void categoryOrder_data();
    void categoryOrder();
    void treeIndexes();
    void sorting_data();
    void sorting();
    void sortRequestWithTheCurrentOrder();
    void indexOfProduct();
    void registryReplacesProducts();

private:
    // Each text "number|name|category" becomes a product with the id of its
    // position plus 1.
    void setProducts(const QStringList &products);
    QStringList tableNumbers() const;
    QStringList treeTexts() const;
    QString tableBestMatch() const;
    QString treeBestMatch() const;

    std::unique_ptr<Registry> m_registry;
    std::unique_ptr<ProductTableModel> m_table;
    std::unique_ptr<ProductTreeModel> m_tree;
    // Each tester runs its consistency checks whenever its model changes and reports any broken
    // rule as a QtTest failure in the running test.
    std::unique_ptr<QAbstractItemModelTester> m_tableTester;
    std::unique_ptr<QAbstractItemModelTester> m_treeTester;
};

void TestProductModels::initTestCase()
{
    // The locale is set once, before any model exists; the header texts and the uncategorised
    // label expected below are compared under it.
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
}

// Runs before every test function and before every data row, so no filter, sort order or product
// list leaks from one case to the next.
void TestProductModels::init()
{
    m_registry = std::make_unique<Registry>();
    m_table = std::make_unique<ProductTableModel>(m_registry.get());
    m_tree = std::make_unique<ProductTreeModel>(m_registry.get());
    m_tableTester = std::make_unique<QAbstractItemModelTester>(m_table.get(),
                                                               QAbstractItemModelTester::FailureReportingMode::QtTest);
    m_treeTester = std::make_unique<QAbstractItemModelTester>(m_tree.get(),
                                                              QAbstractItemModelTester::FailureReportingMode::QtTest);
}

// Objects are released in reverse order of creation, so no tester outlives the model it watches
// and no model outlives the registry it was given.
void TestProductModels::cleanup()
{
    m_treeTester.reset();
    m_tableTester.reset();
    m_tree.reset();
    m_table.reset();
    m_registry.reset();
}

// Missing fields become empty through QStringList::value, so "20|Saha|" gives an empty category
// and falls in the uncategorised group. Ids follow list order, so the third text gets id 3.
void TestProductModels::setProducts(const QStringList &products)
{
    QList<Product *> list;
    for (const QString &text : products) {
        const QStringList parts = text.split(QLatin1Char('|'));
        auto *product = new Product;
        product->id = list.size() + 1;
        product->number = parts.value(0);
        product->name = parts.value(1);
        product->category = parts.value(2);
        list << product;
    }
    m_registry->copyProducts(list);
}

// Reads column 0 of every top-level row in display order, so filtering and sorting show up
// directly in the result.
QStringList TestProductModels::tableNumbers() const
{
    QStringList numbers;
    for (int row = 0; row < m_table->rowCount(); ++row)
        numbers << m_table->index(row, 0).data().toString();
    return numbers;
}

// "[category]" for each category row, followed by the numbers of its
// products.
QStringList TestProductModels::treeTexts() const
{
    QStringList texts;
    for (int row = 0; row < m_tree->rowCount(); ++row) {
        const QModelIndex category = m_tree->index(row, 0);
        // The category label comes from column 1, because column 0 of a category row has no
        // display text (checked in categoryOrder).
        texts << QLatin1Char('[') + m_tree->index(row, 1).data().toString() + QLatin1Char(']');
        for (int child = 0; child < m_tree->rowCount(category); ++child)
            texts << m_tree->index(child, 0, category).data().toString();
    }
    return texts;
}

QString TestProductModels::tableBestMatch() const
{
    const QModelIndex best = m_table->bestMatch();
    // "-" stands for no best match, so a data row can expect the absence of one.
    return best.isValid() ? m_table->productAt(best)->number : QStringLiteral("-");
}

QString TestProductModels::treeBestMatch() const
{
    const QModelIndex best = m_tree->bestMatch();
    if (!best.isValid())
        return QStringLiteral("-");
    // A best match that lands on a category row or a non-zero column yields a text that fails the
    // comparison instead of dereferencing a null product.
    if (best.column() != 0 || !m_tree->productAt(best))
        return QStringLiteral("not a product");
    return m_tree->productAt(best)->number;
}

void TestProductModels::emptyRegistry()
{
    // Even after update, an empty registry leaves both models without rows, and a filter must not
    // produce a best match. Headers exist only for columns 0 and 1 in the horizontal direction.
    m_tree->update();
    QCOMPARE(m_table->rowCount(), 0);
    QCOMPARE(m_tree->rowCount(), 0);
    QVERIFY(!m_table->bestMatch().isValid());
    QVERIFY(!m_tree->bestMatch().isValid());
    m_table->setFilter(QStringLiteral("x"));
    m_tree->setFilter(QStringLiteral("x"));
    QVERIFY(!m_table->bestMatch().isValid());
    QVERIFY(!m_tree->bestMatch().isValid());
    QCOMPARE(m_table->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Nro"));
    QCOMPARE(m_table->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Nimi"));
    QCOMPARE(m_tree->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Nro"));
    QCOMPARE(m_tree->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Nimi"));
    QVERIFY(!m_table->headerData(2, Qt::Horizontal).isValid());
    QVERIFY(!m_table->headerData(0, Qt::Vertical).isValid());
}

void TestProductModels::filterAndBestMatch_data()
{
    QTest::addColumn<QString>("phrase");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QString>("tableBest");
    QTest::addColumn<QString>("treeBest");

    // Products (number, name, category): A10 Ruuvi, 100 Naula, 10 Mutteri,
    // 7 Liima 10 g, 20 Saha, all in one category except 20.
    QTest::newRow("empty phrase lists all, row 0 best")
        << QString() << QStringList{"7", "10", "20", "100", "A10"} << "7" << "7";
    // "Liima 10 g" and "A10" contain "10" and stay listed, but 10 is the first row that starts
    // with it.
    QTest::newRow("10 picks 10, never A10")
        << "10" << QStringList{"7", "10", "100", "A10"} << "10" << "10";
    QTest::newRow("number prefix 1")
        << "1" << QStringList{"7", "10", "100", "A10"} << "10" << "10";
    QTest::newRow("name prefix, any case")
        << "nAuLa" << QStringList{"100"} << "100" << "100";
    QTest::newRow("number ignoring case")
        << "a1" << QStringList{"A10"} << "A10" << "A10";
    QTest::newRow("only inside a name: table none, tree first")
        << "uv" << QStringList{"A10"} << "-" << "A10";
    // 7, 20 and 100 contain "a" only inside their names. A10 is the only row starting with it,
    // through its number.
    QTest::newRow("inside names of two categories")
        << "a" << QStringList{"7", "20", "100", "A10"} << "A10" << "A10";
    // 7, 10 and A10 contain "i" only inside their names, so the table has no best match. In the
    // tree, 7 comes first within its category.
    QTest::newRow("inside only, tree takes the first in display order")
        << "i" << QStringList{"7", "10", "A10"} << "-" << "7";
    QTest::newRow("no match") << "xyz" << QStringList{} << "-" << "-";
}

void TestProductModels::filterAndBestMatch()
{
    QFETCH(QString, phrase);
    QFETCH(QStringList, listed);
    QFETCH(QString, tableBest);
    QFETCH(QString, treeBest);

    setProducts({"A10|Ruuvi|Kiinnikkeet", "100|Naula|Kiinnikkeet", "10|Mutteri|Kiinnikkeet",
                 "7|Liima 10 g|Kiinnikkeet", "20|Saha|"});
    m_tree->update();
    m_table->setFilter(phrase);
    m_tree->setFilter(phrase);
    QCOMPARE(m_table->filter(), phrase);
    QCOMPARE(m_tree->filter(), phrase);

    QCOMPARE(tableNumbers(), listed);
    // Category lines start with '[' and are dropped. Both lists are then sorted, because the tree
    // groups products by category; 20 sits under the uncategorised node. Only the set of listed
    // numbers is compared, not their order.
    QStringList treeNumbers = treeTexts().filter(QRegularExpression(QStringLiteral("^[^\\[]")));
    std::sort(treeNumbers.begin(), treeNumbers.end(), [](const QString &a, const QString &b) {
        return QString::localeAwareCompare(a, b) < 0;
    });
    QStringList sortedListed = listed;
    std::sort(sortedListed.begin(), sortedListed.end(), [](const QString &a, const QString &b) {
        return QString::localeAwareCompare(a, b) < 0;
    });
    QCOMPARE(treeNumbers, sortedListed);
    QCOMPARE(tableBestMatch(), tableBest);
    QCOMPARE(treeBestMatch(), treeBest);
}

void TestProductModels::categoryOrder_data()
{
    QTest::addColumn<QStringList>("products");
    QTest::addColumn<QStringList>("tree");

    // Categories follow code-unit order (A before a before b before z before Ä), and products with
    // an empty category form one node placed last.
    QTest::newRow("code-unit order, uncategorised last")
        << QStringList{"1|x|b", "2|x|A", "3|x|", "4|x|a", "5|x|Ä", "6|x|z"}
        << QStringList{"[A]", "2", "[a]", "4", "[b]", "1", "[z]", "6", "[Ä]", "5", "[(Ei tuoteryhmää)]", "3"};
    QTest::newRow("only uncategorised: one node")
        << QStringList{"2|x|", "1|x|"} << QStringList{"[(Ei tuoteryhmää)]", "1", "2"};
    // Inside a category, numbers follow natural order, so 2 precedes 10 and A2 precedes A10.
    QTest::newRow("numbers sorted inside each category")
        << QStringList{"10|x|Maalit", "2|x|Maalit", "A10|x|", "A2|x|"}
        << QStringList{"[Maalit]", "2", "10", "[(Ei tuoteryhmää)]", "A2", "A10"};
}

void TestProductModels::categoryOrder()
{
    QFETCH(QStringList, products);
    QFETCH(QStringList, tree);

    setProducts(products);
    {
        // A tree model fills itself only when its owner asks.
        ProductTreeModel fresh(m_registry.get());
        QCOMPARE(fresh.rowCount(), 0);
        QCOMPARE(ProductTableModel(m_registry.get()).rowCount(), products.size());
    }
    QCOMPARE(treeTexts(), tree); // refilled on the registry's signals
    m_tree->update();
    QCOMPARE(treeTexts(), tree);

    QFont font;
    font.setBold(true);
    m_tree->setCategoryFont(font);
    // The row heights come back through SizeHintRole with a width of 100. The font applies only to
    // category rows, so a product row gives no FontRole value.
    m_tree->setCategoryRowHeight(40);
    m_tree->setProductRowHeight(30);
    const QModelIndex category = m_tree->index(0, 0);
    QCOMPARE(m_tree->index(0, 0).data(Qt::FontRole).value<QFont>(), font);
    QCOMPARE(m_tree->index(0, 1).data(Qt::SizeHintRole).toSize(), QSize(100, 40));
    QCOMPARE(m_tree->index(0, 1, category).data(Qt::SizeHintRole).toSize(), QSize(100, 30));
    QVERIFY(!m_tree->index(0, 0).data(Qt::DisplayRole).isValid());
    QVERIFY(!m_tree->index(0, 0, category).data(Qt::FontRole).isValid());
}

void TestProductModels::treeIndexes()
{
    setProducts({"1|Yksi|B", "2|Kaksi|A", "3|Kolme|A"});
    m_tree->update();
    // A category index carries internal id 0. Each product index carries its category's row plus
    // one, as the values 1 and 2 below show.
    const QModelIndex a = m_tree->index(0, 0);
    QCOMPARE(a.internalId(), quintptr(0));
    QVERIFY(!m_tree->parent(a).isValid());
    QCOMPARE(m_tree->rowCount(a), 2);
    QVERIFY(!m_tree->productAt(a));

    // The parent is obtained as a sibling of category row 1, which also checks that sibling moves
    // from B back to category A.
    const QModelIndex three = m_tree->index(1, 1, m_tree->index(1, 0).sibling(0, 0));
    QCOMPARE(three.internalId(), quintptr(1));
    QCOMPARE(three.data().toString(), QStringLiteral("Kolme"));
    QCOMPARE(m_tree->parent(three), a);
    QCOMPARE(m_tree->rowCount(three), 0);
    QCOMPARE(m_tree->productAt(three)->id, 3);

    const QModelIndex one = m_tree->index(0, 0, m_tree->index(1, 0));
    QCOMPARE(one.internalId(), quintptr(2));
    QCOMPARE(m_tree->productAt(one)->id, 1);
    // Product rows have no children, the tree has two categories and the model has two columns.
    QVERIFY(!m_tree->index(1, 0, m_tree->index(1, 0)).isValid());
    QVERIFY(!m_tree->index(2, 0).isValid());
    QVERIFY(!m_tree->index(0, 2).isValid());
}

void TestProductModels::sorting_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("order");
    QTest::addColumn<QStringList>("numbers");

    // Equal numbers are ordered by name, as checked in sorting. By name, the two Aprikoosi rows
    // come first, 10 before A2.
    QTest::newRow("by number ascending") << 0 << int(Qt::AscendingOrder) << QStringList{"2", "10", "10", "A2", "A10"};
    QTest::newRow("by number descending") << 0 << int(Qt::DescendingOrder)
                                          << QStringList{"A10", "A2", "10", "10", "2"};
    QTest::newRow("by name ascending") << 1 << int(Qt::AscendingOrder) << QStringList{"10", "A2", "A10", "10", "2"};
    // A column outside the model keeps copyProducts order, yet sortColumn still reports it. All
    // products are uncategorised, so mid(1) skips the tree's single category row.
    QTest::newRow("other column keeps the registry's order")
        << 5 << int(Qt::AscendingOrder) << QStringList{"10", "A10", "2", "A2", "10"};
}

void TestProductModels::sorting()
{
    QFETCH(int, column);
    QFETCH(int, order);
    QFETCH(QStringList, numbers);

    setProducts({"10|Omena|", "A10|Banaani|", "2|Sitruuna|", "A2|Aprikoosi|", "10|Aprikoosi|"});
    m_table->sort(column, Qt::SortOrder(order));
    QCOMPARE(m_table->sortColumn(), column);
    QCOMPARE(tableNumbers(), numbers);
    m_tree->sort(column, Qt::SortOrder(order));
    QCOMPARE(treeTexts().mid(1), numbers);

    if (column == 0 && order == Qt::AscendingOrder) {
        // Equal numbers are ordered by name.
        QCOMPARE(m_table->index(1, 1).data().toString(), QStringLiteral("Aprikoosi"));
        QCOMPARE(m_table->index(2, 1).data().toString(), QStringLiteral("Omena"));
    }
}

void TestProductModels::sortRequestWithTheCurrentOrder()
{
    setProducts({"1|x|", "2|y|"});
    m_tree->update();
    // Sorting column 0 ascending and setting an empty filter must cause no reset, because both
    // match the starting state. Each real change must cause exactly one reset.
    QSignalSpy tableResets(m_table.get(), &QAbstractItemModel::modelReset);
    QSignalSpy treeResets(m_tree.get(), &QAbstractItemModel::modelReset);
    m_table->sort(0, Qt::AscendingOrder);
    m_tree->sort(0, Qt::AscendingOrder);
    m_table->setFilter(QString());
    m_tree->setFilter(QString());
    QCOMPARE(tableResets.count(), 0);
    QCOMPARE(treeResets.count(), 0);
    m_table->sort(0, Qt::DescendingOrder);
    m_tree->sort(1, Qt::AscendingOrder);
    QCOMPARE(tableResets.count(), 1);
    QCOMPARE(treeResets.count(), 1);
    QCOMPARE(tableNumbers(), (QStringList{"2", "1"}));
}

void TestProductModels::indexOfProduct()
{
    // The table lists by number, so id 2 is row 1. In the tree, A is row 0 and B is row 1, so id 3
    // is row 1 under A and id 1 is row 0 under B.
    setProducts({"1|Yksi|B", "2|Kaksi|A", "3|Kolme|A"});
    m_tree->update();
    QCOMPARE(m_table->indexOfProduct(2), m_table->index(1, 0));
    QCOMPARE(m_tree->indexOfProduct(1), m_tree->index(0, 0, m_tree->index(1, 0)));
    QCOMPARE(m_tree->indexOfProduct(3), m_tree->index(1, 0, m_tree->index(0, 0)));
    for (int id : {-1, 0, 4}) {
        QVERIFY(!m_table->indexOfProduct(id).isValid());
        QVERIFY(!m_tree->indexOfProduct(id).isValid());
    }
    // Once a product is filtered out it has no index. Row 1 no longer exists, so productAt on that
    // invalid index gives no product.
    m_table->setFilter(QStringLiteral("Kolme"));
    m_tree->setFilter(QStringLiteral("Kolme"));
    QVERIFY(!m_table->indexOfProduct(2).isValid());
    QVERIFY(!m_tree->indexOfProduct(2).isValid());
    QVERIFY(!m_table->productAt(m_table->index(1, 0)));
}

void TestProductModels::registryReplacesProducts()
{
    // Both old names contain "k". The filter and the descending sort must survive the replacement:
    // Kolme and Kuusi stay, Neljä drops out, and the tree is refilled without another update call.
    setProducts({"1|Yksi|", "2|Kaksi|"});
    m_tree->update();
    m_table->setFilter(QStringLiteral("k"));
    m_tree->setFilter(QStringLiteral("k"));
    m_table->sort(0, Qt::DescendingOrder);
    m_tree->sort(0, Qt::DescendingOrder);

    int tableRowsBetween = -1;
    int treeRowsBetween = -1;
    connect(m_registry.get(), &Registry::beginUpdateProducts, this, [&]() {
        // Queued after the models' own slots: the models are already empty.
        tableRowsBetween = m_table->rowCount();
        treeRowsBetween = m_tree->rowCount();
    });
    setProducts({"3|Kolme|", "4|Neljä|", "5|Kuusi|"});
    QCOMPARE(tableRowsBetween, 0);
    QCOMPARE(treeRowsBetween, 0);
    QCOMPARE(tableNumbers(), (QStringList{"5", "3"}));
    QCOMPARE(treeTexts(), (QStringList{"[(Ei tuoteryhmää)]", "5", "3"}));
    // Kuusi starts with "k", so 5 is the best match in both models.
    QCOMPARE(tableBestMatch(), QStringLiteral("5"));
    QCOMPARE(treeBestMatch(), QStringLiteral("5"));
}

QTEST_MAIN(TestProductModels)
#include "tst_productmodels.moc"
