/*
 * Tests the model behind the invoice attribute table: two columns, Nimi and Arvo, filled from and
 * written back to an invoice's "attributes/" properties, with one empty row kept for new entries.
 * Each test gets a fresh registry and model watched by QAbstractItemModelTester, torn down in
 * reverse order by cleanup(). The helpers read all keys, check a row's highlight and edit cells
 * through setData() as a view would. The cases cover cleaning typed names, duplicate and nameless
 * rows, ordering, row removal and sticky names kept in the settings record.
 */
#include "core/invoice.h"
#include "core/settings.h"
#include "db/registry.h"
#include "gui/widgets/attributetablemodel.h"

#include <QAbstractItemModelTester>
#include <QBrush>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

class TestAttributeTableModel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void removeInvalidCharacters_data();
    void removeInvalidCharacters();
    void keyEdits();
    void duplicatesAreHighlighted();
    void valueWithoutName();
    void fromInvoiceOrderAndStickyKeys();
    void removingRows();
    void renamingAStickyKey();
    void stickyKeysInTheSettingsRecord();

private:
    QStringList keys() const;
    bool highlighted(int row) const;
    bool setKey(int row, const QString &key);
    bool setValue(int row, const QString &value);

    std::unique_ptr<Registry> m_registry;
    std::unique_ptr<AttributeTableModel> m_model;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

void TestAttributeTableModel::init()
{
    m_registry = std::make_unique<Registry>();
    m_model = std::make_unique<AttributeTableModel>(m_registry.get());
    // The tester checks the model's consistency on each change and fails the running test through
    // QtTest.
    m_tester = std::make_unique<QAbstractItemModelTester>(m_model.get(),
                                                          QAbstractItemModelTester::FailureReportingMode::QtTest);
}

void TestAttributeTableModel::cleanup()
{
    // Reverse order of building: the tester before the model it watches, the model before the
    // registry it was given.
    m_tester.reset();
    m_model.reset();
    m_registry.reset();
}

QStringList TestAttributeTableModel::keys() const
{
    QStringList result;
    for (int row = 0; row < m_model->rowCount(); ++row)
        result << m_model->attributeKey(row);
    return result;
}

bool TestAttributeTableModel::highlighted(int row) const
{
    // A row counts as highlighted only when both cells have a background and the key's brush is
    // (248, 224, 224); a background on one cell alone counts as no highlight.
    const QVariant key = m_model->index(row, 0).data(Qt::BackgroundRole);
    const QVariant value = m_model->index(row, 1).data(Qt::BackgroundRole);
    if (key.isValid() != value.isValid())
        return false;
    return key.isValid() && key.value<QBrush>().color() == QColor(248, 224, 224);
}

bool TestAttributeTableModel::setKey(int row, const QString &key)
{
    // setData() with the default edit role; true only when the model took the edit.
    return m_model->setData(m_model->index(row, 0), key);
}

bool TestAttributeTableModel::setValue(int row, const QString &value)
{
    return m_model->setData(m_model->index(row, 1), value);
}

void TestAttributeTableModel::removeInvalidCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");

    // Spaces between words vanish and the letter after them is upper-cased; hyphens and other
    // punctuation vanish; " - " ends the name, as in a combo-box entry with its description.
    QTest::newRow("two words") << "tilauksen numero" << "tilauksenNumero";
    QTest::newRow("capital first") << "Tilaus nro" << "TilausNro";
    QTest::newRow("hyphen dropped") << "Tilaus-nro" << "Tilausnro";
    QTest::newRow("blanks around") << "  a  b " << "aB";
    QTest::newRow("entry with description") << "OrderIdentifier - Tilauksen tunniste" << "OrderIdentifier";
    QTest::newRow("lone hyphen") << "-" << "";
    QTest::newRow("empty") << "" << "";
    // Tab, no-break space, em space and next line all count as spaces.
    QTest::newRow("other spaces") << QString::fromUtf8("a\tb\u00a0c\u2003d\u0085e") << "aBCDE";
    QTest::newRow("letters and digits of any script") << QString::fromUtf8("äes 2 öljy ωμέγα") << QString::fromUtf8("äes2ÖljyΩμέγα");
    // The combining accent counts as a mark and goes, like the punctuation.
    QTest::newRow("punctuation and marks") << QString::fromUtf8("a_b.c,d#e\u0301") << "abcde";
    // The letter after the space is upper-cased though it takes two UTF-16 code units.
    QTest::newRow("outside the basic plane") << QString::fromUtf8("x \U00010428y") << QString::fromUtf8("x\U00010400y");
}

void TestAttributeTableModel::removeInvalidCharacters()
{
    QFETCH(QString, text);
    QFETCH(QString, name);
    QCOMPARE(AttributeTableModel::removeInvalidCharacters(text), name);
}

void TestAttributeTableModel::keyEdits()
{
    Invoice invoice;
    m_model->fromInvoice(&invoice);
    // An invoice without attributes gives one row, the empty one.
    QCOMPARE(keys(), QStringList{QString()});
    QCOMPARE(m_model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Nimi"));
    QCOMPARE(m_model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Arvo"));

    // A chosen combo-box entry stores its key; a typed name is joined.
    QVERIFY(setKey(0, QStringLiteral("OrderIdentifier - Tilauksen tunniste")));
    // Filling the empty row appends a new empty row, so three keys follow.
    QVERIFY(setKey(1, QStringLiteral("toimitus osoite")));
    QCOMPARE(keys(), (QStringList{"OrderIdentifier", "toimitusOsoite", QString()}));
    // The same name again is no edit.
    QVERIFY(!setKey(1, QStringLiteral("toimitusOsoite")));
    // Only edits in the edit role are taken; row 3 lies past the last row, 2.
    QVERIFY(!m_model->setData(m_model->index(1, 0), QStringLiteral("x"), Qt::DisplayRole));
    QVERIFY(!setKey(3, QStringLiteral("x")));

    // Values are taken as typed, blanks included.
    QVERIFY(setValue(0, QStringLiteral(" 42 ")));
    // The same value again is no edit.
    QVERIFY(!setValue(0, QStringLiteral(" 42 ")));
    m_model->toInvoice(&invoice);
    // Only rows with a value become properties: "toimitusOsoite" has none, so one property is
    // left.
    QCOMPARE(invoice.properties,
             (QMap<QString, QVariant>{{QStringLiteral("attributes/OrderIdentifier"), QStringLiteral(" 42 ")}}));
    QVERIFY(!m_model->hasInvalidItems());
}

void TestAttributeTableModel::duplicatesAreHighlighted()
{
    Invoice invoice;
    m_model->fromInvoice(&invoice);
    QSignalSpy changes(m_model.get(), &AttributeTableModel::invalidItemsChanged);
    QVERIFY(setKey(0, QStringLiteral("a")));
    // Only the later of the two equal names is marked; invalidItemsChanged fires when
    // hasInvalidItems() flips, once here and once more when "b" clears it.
    QVERIFY(setKey(1, QStringLiteral("a")));
    QCOMPARE(keys(), (QStringList{"a", "a", QString()}));
    QVERIFY(!highlighted(0));
    QVERIFY(highlighted(1));
    QVERIFY(m_model->hasInvalidItems());
    QCOMPARE(changes.count(), 1);

    QVERIFY(setKey(1, QStringLiteral("b")));
    QVERIFY(!highlighted(1));
    QVERIFY(!m_model->hasInvalidItems());
    QCOMPARE(changes.count(), 2);
}

void TestAttributeTableModel::valueWithoutName()
{
    Invoice invoice;
    m_model->fromInvoice(&invoice);
    QSignalSpy changes(m_model.get(), &AttributeTableModel::invalidItemsChanged);
    QVERIFY(setValue(0, QStringLiteral("arvo")));
    // The value fills the empty row, so a new empty row is appended, and the nameless row 0 is
    // marked.
    QCOMPARE(m_model->rowCount(), 2);
    QVERIFY(highlighted(0));
    QVERIFY(!highlighted(1));
    // Counted only at the next key edit or removal.
    QVERIFY(!m_model->hasInvalidItems());
    QCOMPARE(changes.count(), 0);
    m_model->toInvoice(&invoice);
    // A value without a name writes no property.
    QVERIFY(invoice.properties.isEmpty());

    QVERIFY(setKey(1, QStringLiteral("c")));
    QVERIFY(m_model->hasInvalidItems());
    QCOMPARE(changes.count(), 1);
    // Emptying the value again makes a second empty row, which goes.
    QVERIFY(setValue(0, QString()));
    QCOMPARE(keys(), (QStringList{QString(), "c"}));
    // The empty row left at the top cannot be removed, just as the trailing one.
    QVERIFY(!m_model->removeRow(0));
}

void TestAttributeTableModel::fromInvoiceOrderAndStickyKeys()
{
    Invoice invoice;
    invoice.setProperty(QStringLiteral("attributes/b"), QStringLiteral("2"));
    invoice.setProperty(QStringLiteral("attributes/a"), QStringLiteral("1"));
    invoice.setProperty(QStringLiteral("attributes/c"), QStringLiteral("3"));
    invoice.setProperty(QStringLiteral("t1"), QStringLiteral("not an attribute"));
    // Keys of the key order come first; "missing" stays in the order though it adds no row.
    m_model->setKeyOrder({QStringLiteral("c"), QStringLiteral("missing")});
    QCOMPARE(m_model->keyOrder(), (QStringList{"c", "missing"}));
    m_model->addStickyAttribute(QStringLiteral("y"));
    m_model->addStickyAttribute(QStringLiteral("a"));
    m_model->addStickyAttribute(QStringLiteral("x"));
    m_model->addStickyAttribute(QStringLiteral("x"));
    m_model->addStickyAttribute(QString());
    // Sticky names are kept sorted and once each, and the empty name is ignored.
    QCOMPARE(m_model->stickyAttributes(), (QStringList{"a", "x", "y"}));

    m_model->fromInvoice(&invoice);
    // "c" comes first by the key order, then the invoice's other names a and b, then the sticky
    // names not on the invoice, x and y, and last the empty row.
    QCOMPARE(keys(), (QStringList{"c", "a", "b", "x", "y", QString()}));
    QCOMPARE(m_model->index(0, 1).data().toString(), QStringLiteral("3"));
    // Row 3, the sticky "x", shows no value and, like every row here, no highlight.
    QVERIFY(m_model->index(3, 1).data().toString().isEmpty());
    for (int row = 0; row < m_model->rowCount(); ++row)
        QVERIFY(!highlighted(row));

    // Sticky names with an empty value leave no property.
    m_model->toInvoice(&invoice);
    QCOMPARE(invoice.propertiesWithPrefix(QStringLiteral("attributes/")).keys(),
             (QStringList{"attributes/a", "attributes/b", "attributes/c"}));
    // Properties outside "attributes/" are left as they were.
    QCOMPARE(invoice.property(QStringLiteral("t1")).toString(), QStringLiteral("not an attribute"));
}

void TestAttributeTableModel::removingRows()
{
    m_model->addStickyAttribute(QStringLiteral("x"));
    Invoice invoice;
    invoice.setProperty(QStringLiteral("attributes/x"), QStringLiteral("1"));
    invoice.setProperty(QStringLiteral("attributes/z"), QStringLiteral("2"));
    m_model->fromInvoice(&invoice);
    QCOMPARE(keys(), (QStringList{"x", "z", QString()}));

    // The sticky row keeps its place and loses its value.
    QVERIFY(!m_model->removeRow(0));
    QCOMPARE(keys(), (QStringList{"x", "z", QString()}));
    QVERIFY(m_model->index(0, 1).data().toString().isEmpty());
    // The empty row and rows outside the table stay.
    QVERIFY(!m_model->removeRow(2));
    QVERIFY(!m_model->removeRow(3));

    // A second row of the sticky name is a duplicate, and removable.
    QVERIFY(setKey(2, QStringLiteral("x")));
    QVERIFY(m_model->hasInvalidItems());
    QVERIFY(m_model->removeRow(2));
    QVERIFY(!m_model->hasInvalidItems());
    // Row 1, the ordinary "z", goes, leaving the sticky name and the empty row.
    QVERIFY(m_model->removeRow(1));
    QCOMPARE(keys(), (QStringList{"x", QString()}));
}

void TestAttributeTableModel::renamingAStickyKey()
{
    m_model->addStickyAttribute(QStringLiteral("x"));
    Invoice invoice;
    invoice.setProperty(QStringLiteral("attributes/w"), QStringLiteral("1"));
    invoice.setProperty(QStringLiteral("attributes/x"), QStringLiteral("2"));
    m_model->fromInvoice(&invoice);
    // The renamed row keeps its value under "y", and the sticky "x" comes back as an empty row
    // after it.
    QVERIFY(setKey(1, QStringLiteral("y")));
    QCOMPARE(keys(), (QStringList{"w", "y", "x", QString()}));
    QCOMPARE(m_model->index(1, 1).data().toString(), QStringLiteral("2"));
    QVERIFY(m_model->index(2, 1).data().toString().isEmpty());
}

void TestAttributeTableModel::stickyKeysInTheSettingsRecord()
{
    Settings *settings = m_registry->settings();
    // The record is a comma-separated list; each name is cleaned like a typed one, and those that
    // clean to nothing ("" and "-") are dropped.
    settings->setProperty(QStringLiteral("invoiceAttributes/keys"), QStringLiteral("Tilaus nro,,asiakas,-"));
    m_model->loadStickyAttributes();
    // Sorted by code unit: capitals first.
    QCOMPARE(m_model->stickyAttributes(), (QStringList{"TilausNro", "asiakas"}));
    QVERIFY(m_model->isAttributeSticky(QStringLiteral("asiakas")));
    // Names match case-sensitively.
    QVERIFY(!m_model->isAttributeSticky(QStringLiteral("Asiakas")));

    m_model->addStickyAttribute(QStringLiteral("Alku"));
    m_model->saveStickyAttributes();
    // Saved comma-joined in the sorted order.
    QCOMPARE(settings->property(QStringLiteral("invoiceAttributes/keys")).toString(),
             QStringLiteral("Alku,TilausNro,asiakas"));

    for (const QString &key : m_model->stickyAttributes())
        m_model->removeStickyAttribute(key);
    m_model->saveStickyAttributes();
    // With no sticky names the property is removed, not stored empty.
    QVERIFY(!settings->property(QStringLiteral("invoiceAttributes/keys")).isValid());
}

QTEST_GUILESS_MAIN(TestAttributeTableModel)
#include "tst_attributetablemodel.moc"
