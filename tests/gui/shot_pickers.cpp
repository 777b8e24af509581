/*
 * Fills a registry in memory with eight customers and ten products, then shows the customer picker
 * and the product picker in table and tree mode. Each test checks which entry the picker selects
 * after a search and saves a screenshot. initTestCase runs first and prepares the locale, the Qt
 * translation, a temporary HOME and the registry that every test reuses. save writes each grab
 * into the artefacts folder of the build.
 */
#include "core/customer.h"
#include "core/product.h"
#include "db/registry.h"
#include "gui/widgets/customerdialog.h"
#include "gui/widgets/productdialog.h"

#include <QCheckBox>
#include <QDir>
#include <QLibraryInfo>
#include <QScreen>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

// Shows the customer and product pickers on a real X server (run under
// xvfb-run) and saves screenshots as build artefacts for a person to look at.
class ShotPickers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void customerPicker();
    void productPicker_data();
    void productPicker();

private:
    void save(QWidget *window, const QString &name);

    // Temporary folder that serves as HOME and holds the settings file for the whole run.
    QTemporaryDir m_folder;
    QTranslator m_qtTranslator;
    Registry m_registry;
};

void ShotPickers::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
    // Qt's own buttons in Finnish, as the program shows them.
    if (m_qtTranslator.load(QLocale(), QStringLiteral("qt"), QStringLiteral("_"),
                            QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&m_qtTranslator);
    QVERIFY(m_folder.isValid());
    QVERIFY(qputenv("HOME", m_folder.path().toLocal8Bit()));
    m_registry.loadSettings(m_folder.filePath(QStringLiteral("norvela.conf")));

    QList<Customer *> customers;
    QList<Customer *> deleted;
    const QStringList names{"Kahvila Aamukaste", "Rakennus Oy Virtanen", "Tmi Laaksonen", "Meriharju Ky",
                            "Asunto Oy Kaari 12", "Pohjolan Sähkö ja Valaistus Oy", "Acme Oy", "Kirjanpitotoimisto Ahola"};
    for (int i = 0; i < names.size(); ++i) {
        auto *customer = new Customer;
        customer->id = i + 1;
        // Customer numbers are 12 for the first, then 100 + 7 × i: 107, 114 and so on up to 149.
        customer->number = i == 0 ? 12 : 100 + i * 7;
        customer->name = names.at(i);
        customers << customer;
    }
    m_registry.copyCustomersFrom(&customers, &deleted);

    // Each entry is number|name|category; an empty third part leaves the category empty.
    const QStringList products{"10|Asennustyö, tunti|Työ", "11|Matkakulut, km|Työ", "A10|Ruuvi 4 x 30 mm, 100 kpl|Kiinnikkeet",
                               "100|Naula 100 mm, 1 kg|Kiinnikkeet", "101|Mutteri M10, 50 kpl|Kiinnikkeet",
                               "7|Pensseli 50 mm|Maalit", "5|Kattomaali 9 l, musta|Maalit", "20|Sahanterä 500 mm|",
                               "21|Suojalasit|", "P2|Tiiviste 5 m|Kiinnikkeet"};
    QList<Product *> list;
    for (const QString &text : products) {
        auto *product = new Product;
        product->id = list.size() + 1;
        // section with equal start and end indexes takes that single field between the bars.
        product->number = text.section(QLatin1Char('|'), 0, 0);
        product->name = text.section(QLatin1Char('|'), 1, 1);
        product->category = text.section(QLatin1Char('|'), 2, 2);
        list << product;
    }
    m_registry.copyProducts(list);
}

// A failed QVERIFY here only returns from this helper; the failure is still recorded for the
// running test.
void ShotPickers::save(QWidget *window, const QString &name)
{
    const QString folder = QStringLiteral(NORVELA_BINARY_DIR "/artifacts");
    QVERIFY(QDir().mkpath(folder));
    const QPixmap shot = window->screen()->grabWindow(window->winId());
    QVERIFY(!shot.isNull());
    QVERIFY(shot.save(folder + QLatin1Char('/') + name));
}

void ShotPickers::customerPicker()
{
    CustomerDialog dialog(&m_registry);
    dialog.searchCustomer(QStringLiteral("oy"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::qWait(300);
    // The names containing "oy" have ids 2, 5, 6 and 7, numbered 107, 128, 135 and 142, so id 2
    // has the lowest number.
    QCOMPARE(dialog.selectedCustomerId(), 2); // the lowest number with "oy"
    save(&dialog, QStringLiteral("customerdialog.png"));
}

void ShotPickers::productPicker_data()
{
    QTest::addColumn<bool>("grouped");
    QTest::addColumn<QString>("file");
    // grouped sets the tree view checkbox, file is the screenshot name, and selected is the
    // product number expected after searching "10".
    QTest::addColumn<QString>("selected");
    // In the tree the categories come first: "Kiinnikkeet" before "Työ".
    QTest::newRow("table") << false << "productdialog-table.png" << "10";
    QTest::newRow("tree") << true << "productdialog-tree.png" << "100";
}

void ShotPickers::productPicker()
{
    QFETCH(bool, grouped);
    QFETCH(QString, file);
    QFETCH(QString, selected);

    ProductDialog dialog(&m_registry);
    dialog.findChild<QCheckBox *>(QStringLiteral("treeViewCheckBox"))->setChecked(grouped);
    dialog.searchProduct(QStringLiteral("10"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::qWait(300);
    // The selected index is looked up in the registry to compare by product number.
    QCOMPARE(m_registry.product(dialog.selectedProductIndex())->number, selected);
    save(&dialog, file);
}

QTEST_MAIN(ShotPickers)
#include "shot_pickers.moc"
