/*
 * Tests EditableCustomerTableModel, the editable working copy of the registry's customers. It
 * checks the 18 columns and headers, how each column cleans typed text, which cells get a red
 * background, the customerAlreadyExists warning, the numbering of new rows, and saving. Database
 * cases run on SQLite and PostgreSQL: customers are seeded with store(), fetched into the
 * registry, copied into the model, edited, then saved in a transaction that ends in commit() plus
 * committed(), or in rollback(). stored() and storedCount() read the customer table directly, and
 * StatementCounter counts what each save issued.
 */
#include "core/customer.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/main/mainmodel.h"
#include "gui/settings/editablecustomertablemodel.h"
#include "tests/gui/support/statementcounter.h"
#include "tests/gui/support/testcompany.h"

#include <QAbstractItemModelTester>
#include <QBrush>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

// Qt Test calls cleanup() after every slot, so each database case opens its own company, and the
// memory-only cases use a local Registry.
class TestEditableCustomerTableModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void passesModelTester();
    void cleansWhatIsTyped_data();
    void cleansWhatIsTyped();
    void marksInvalidCells_data();
    void marksInvalidCells();
    void warnsOfStoredName();
    void numbersNewRows();
    void savesRemovedRestoredNewAndChanged_data();
    void savesRemovedRestoredNewAndChanged();
    void failedSaveLeavesDatabaseAndWorkingCopy_data();
    void failedSaveLeavesDatabaseAndWorkingCopy();

private:
    // Opens a company for the named backend into a fresh registry and main model; a failed open is
    // recorded as a failure of the running case.
    void openCompany(const QString &backend);
    // Stores a customer and returns its id (-1 on failure).
    int store(int number, const QString &name, bool deleted = false);
    // Reads one column of one customer straight from the table; gives an invalid QVariant if the
    // query fails or no row has that id.
    QVariant stored(int id, const char *column);
    // Counts rows with exactly this name, deleted ones included, or gives -1 if the query fails.
    int storedCount(const QString &name);

    std::unique_ptr<TestCompany> m_company;
    std::unique_ptr<Registry> m_registry;
    std::unique_ptr<MainModel> m_mainModel;
};

void TestEditableCustomerTableModel::initTestCase()
{
    // Expected header texts are compared under this default locale.
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
}

void TestEditableCustomerTableModel::cleanup()
{
    // Released in reverse order of creation, so the main model never outlives the registry it was
    // given.
    m_mainModel.reset();
    m_registry.reset();
    m_company.reset();
}

void TestEditableCustomerTableModel::openCompany(const QString &backend)
{
    m_company = std::make_unique<TestCompany>(backend);
    m_registry = std::make_unique<Registry>();
    m_mainModel = std::make_unique<MainModel>(m_registry.get());
    QVERIFY(m_company->open(m_registry.get(), m_mainModel.get()));
}

int TestEditableCustomerTableModel::store(int number, const QString &name, bool deleted)
{
    std::unique_ptr<Query> query(m_registry->database()->query());
    Customer customer;
    customer.number = number;
    customer.name = name;
    // saveCustomer() fills in customer.id, which the delete needs, so the delete can only follow a
    // successful save.
    if (!query->saveCustomer(&customer))
        return -1;
    if (deleted && !query->deleteCustomer(customer.id))
        return -1;
    return customer.id;
}

QVariant TestEditableCustomerTableModel::stored(int id, const char *column)
{
    QSqlQuery query(QSqlDatabase::database(m_registry->database()->connectionName()));
    // A column name cannot be a bound value, so it is placed in the SQL text, while the id is
    // bound.
    query.prepare(QStringLiteral("SELECT %1 FROM customer WHERE id = ?").arg(QLatin1String(column)));
    query.addBindValue(id);
    // A missing row and a failed query both give an invalid QVariant, which toBool() reads as
    // false and toString() as empty.
    if (!query.exec() || !query.next())
        return QVariant();
    return query.value(0);
}

int TestEditableCustomerTableModel::storedCount(const QString &name)
{
    QSqlQuery query(QSqlDatabase::database(m_registry->database()->connectionName()));
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM customer WHERE name = ?"));
    query.addBindValue(name);
    if (!query.exec() || !query.next())
        return -1;
    return query.value(0).toInt();
}

void TestEditableCustomerTableModel::passesModelTester()
{
    Registry registry;
    EditableCustomerTableModel model(&registry);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Only the first, a middle and the last of the 18 headers are spot-checked.
    QCOMPARE(model.columnCount(), 18);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Nro"));
    QCOMPARE(model.headerData(9, Qt::Horizontal).toString(), QStringLiteral("Y-tunnus / VAT"));
    QCOMPARE(model.headerData(17, Qt::Horizontal).toString(), QStringLiteral("Oma 2"));
    // Past the last column, in the vertical direction, and for the tooltip role, headerData gives
    // an invalid QVariant.
    QVERIFY(!model.headerData(18, Qt::Horizontal).isValid());
    QVERIFY(!model.headerData(0, Qt::Vertical).isValid());
    QVERIFY(!model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());

    QVERIFY(model.insertRow(0));
    QVERIFY(model.insertRow(1));
    // Inserting at 0 again puts the third row first, giving three rows.
    QVERIFY(model.insertRow(0));
    QCOMPARE(model.rowCount(), 3);
    QVERIFY(model.setData(model.index(0, 1), QStringLiteral("Aalto")));
    // Column 15 is kept as the customer's property "l", not as a field.
    QVERIFY(model.setData(model.index(2, 15), QStringLiteral("fi")));
    QCOMPARE(model.customer(2)->property(QStringLiteral("l")).toString(), QStringLiteral("fi"));
    QVERIFY(model.removeRow(1));
    // After the removal only rows 0 and 1 exist, so 2 and -1 are refused.
    QVERIFY(!model.removeRow(2));
    QVERIFY(!model.removeRow(-1));
    QCOMPARE(model.rowCount(), 2);
    // rowNumberOfCustomer() finds a row by customer number, here the number the row got when it
    // was inserted, and gives -1 when no row has that number.
    QCOMPARE(model.rowNumberOfCustomer(model.customer(1)->number), 1);
    QCOMPARE(model.rowNumberOfCustomer(99), -1);

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Replacing a row through setCustomer() emits one dataChanged that spans the row's columns 0
    // to 17.
    model.setCustomer(1, *model.customer(1));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex(), model.index(1, 0));
    QCOMPARE(changed.at(0).at(1).toModelIndex(), model.index(1, 17));

    // copyToRegistry() moves the rows out; copying back twice still gives two rows with their
    // edits, so copyFromRegistry() replaces the working copy instead of adding to it.
    model.copyToRegistry();
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(registry.customerCount(), 2);
    model.copyFromRegistry();
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("Aalto"));
    model.copyFromRegistry();
    QCOMPARE(model.rowCount(), 2);
}

void TestEditableCustomerTableModel::cleansWhatIsTyped_data()
{
    // Each case gives a column, the typed text, whether setData accepts it, and the display and
    // edit values read afterwards.
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QVariant>("display");
    QTest::addColumn<QVariant>("edit");

    QTest::newRow("number") << 0 << QStringLiteral(" 42 ") << true << QVariant(42) << QVariant(42);
    QTest::newRow("negative number") << 0 << QStringLiteral("-5") << true << QVariant(-5) << QVariant(-5);
    // Text that is not a number is refused, and the preset number 7 stays.
    QTest::newRow("no number") << 0 << QStringLiteral("abc") << false << QVariant(7) << QVariant(7);
    QTest::newRow("name trimmed") << 1 << QStringLiteral("  Oy Yritys Ab ") << true
                                  << QVariant(QStringLiteral("Oy Yritys Ab")) << QVariant(QStringLiteral("Oy Yritys Ab"));
    // The longest post code that the import reads and the database holds.
    QTest::newRow("post code of 10") << 3 << QStringLiteral(" FI-00100 H ") << true
                                     << QVariant(QStringLiteral("FI-00100 H")) << QVariant(QStringLiteral("FI-00100 H"));
    // Eleven characters after trimming is one too many: the value is refused and the post code
    // stays empty.
    QTest::newRow("post code of 11") << 3 << QStringLiteral("FI-00100 HE") << false << QVariant(QString())
                                     << QVariant(QString());
    // Business ids and VAT numbers lose spaces and dots and are uppercased, letters outside ASCII
    // included.
    QTest::newRow("business id") << 9 << QStringLiteral(" fi 1234567-8 ") << true
                                 << QVariant(QStringLiteral("FI1234567-8")) << QVariant(QStringLiteral("FI1234567-8"));
    QTest::newRow("vat dots") << 9 << QStringLiteral("123.456") << true << QVariant(QStringLiteral("123456"))
                              << QVariant(QStringLiteral("123456"));
    QTest::newRow("vat letters of other scripts") << 9 << QStringLiteral("se 5566-ö") << true
                                                  << QVariant(QStringLiteral("SE5566-Ö"))
                                                  << QVariant(QStringLiteral("SE5566-Ö"));
    // The reference column keeps only digits for editing, and the display adds one more digit
    // after them, as "007" shown as "0071" also shows.
    QTest::newRow("rf reference") << 10 << QStringLiteral("RF12 3456") << true
                                  << QVariant(QStringLiteral("1234561")) << QVariant(QStringLiteral("123456"));
    QTest::newRow("leading zeros kept") << 10 << QStringLiteral("007") << true << QVariant(QStringLiteral("0071"))
                                        << QVariant(QStringLiteral("007"));
    // Of 25 typed digits only the first 19 are kept.
    QTest::newRow("25 digits") << 10 << QStringLiteral("1234567890123456789012345") << true
                               << QVariant(QStringLiteral("12345678901234567894"))
                               << QVariant(QStringLiteral("1234567890123456789"));
    // Input with no digits is accepted as an empty reference.
    QTest::newRow("no digits") << 10 << QStringLiteral("  abc ") << true << QVariant(QString()) << QVariant(QString());
    QTest::newRow("intermediator") << 12 << QStringLiteral(" 003721291126 ") << true
                                   << QVariant(QStringLiteral("003721291126"))
                                   << QVariant(QStringLiteral("003721291126"));
    // A blank custom field clears its property; the test checks this against the preset "c2".
    QTest::newRow("empty custom field") << 17 << QStringLiteral("  ") << true << QVariant(QString())
                                        << QVariant(QString());
}

void TestEditableCustomerTableModel::cleansWhatIsTyped()
{
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QFETCH(QVariant, display);
    QFETCH(QVariant, edit);

    Registry registry;
    EditableCustomerTableModel model(&registry);
    QVERIFY(model.insertRow(0));
    Customer *customer = model.customer(0);
    // Preset values let the refused-number and custom-field cases check what is kept or removed.
    customer->number = 7;
    customer->setProperty(QStringLiteral("c2"), QStringLiteral("vanha"));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    const QModelIndex index = model.index(0, column);
    QCOMPARE(model.setData(index, typed), accepted);
    // A refused value emits no dataChanged, and an accepted one emits exactly one.
    QCOMPARE(changed.count(), accepted ? 1 : 0);
    QCOMPARE(index.data(Qt::DisplayRole), display);
    QCOMPARE(index.data(Qt::EditRole), edit);
    // Column 17 is kept as property "c2", so blank input removes the property rather than storing
    // it empty.
    if (column == 17)
        QVERIFY(!customer->properties.contains(QStringLiteral("c2")));
    // What reaches the database is never null.
    QVERIFY(!customer->vatNumber.isNull());
    QVERIFY(!customer->referenceNumber.isNull());
    QVERIFY(!customer->name.isNull());
}

void TestEditableCustomerTableModel::marksInvalidCells_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("red");

    // Column 9 holds the business id or VAT number, and column 10 holds the reference.
    QTest::newRow("empty vat") << 9 << QString() << false;
    QTest::newRow("valid business id") << 9 << QStringLiteral("1234567-1") << false;
    // The same digits with a different last digit are marked, while a foreign VAT number is not
    // marked.
    QTest::newRow("wrong business id") << 9 << QStringLiteral("1234567-8") << true;
    QTest::newRow("valid vat") << 9 << QStringLiteral("FI12345671") << false;
    QTest::newRow("foreign vat") << 9 << QStringLiteral("SE556677889901") << false;
    QTest::newRow("empty reference") << 10 << QString() << false;
    // References of one or two digits are marked, but an empty one is not.
    QTest::newRow("reference of 1") << 10 << QStringLiteral("5") << true;
    QTest::newRow("reference of 2") << 10 << QStringLiteral("12") << true;
    QTest::newRow("reference of 3") << 10 << QStringLiteral("123") << false;
}

void TestEditableCustomerTableModel::marksInvalidCells()
{
    QFETCH(int, column);
    QFETCH(QString, stored);
    QFETCH(bool, red);

    Registry registry;
    EditableCustomerTableModel model(&registry);
    QVERIFY(model.insertRow(0));
    // The field is set through the pointer, so no cleaning runs and the cell holds exactly the
    // case's text.
    if (column == 9)
        model.customer(0)->vatNumber = stored;
    else
        model.customer(0)->referenceNumber = stored;
    const QVariant background = model.index(0, column).data(Qt::BackgroundRole);
    QCOMPARE(background.isValid(), red);
    // A marked cell carries a red brush.
    if (red)
        QCOMPARE(background.value<QBrush>().color(), QColor(Qt::red));
    // The name column is never marked, whatever the other cell holds.
    QVERIFY(!model.index(0, 1).data(Qt::BackgroundRole).isValid());
}

void TestEditableCustomerTableModel::warnsOfStoredName()
{
    openCompany(QStringLiteral("sqlite"));
    const int aalto = store(1, QStringLiteral("Aalto"));
    QVERIFY(store(2, QStringLiteral("Berg")) >= 0);
    std::unique_ptr<Query> query(m_registry->database()->query());
    QVERIFY(m_registry->fetchCustomers(query.get()));

    EditableCustomerTableModel model(m_registry.get());
    model.copyFromRegistry();
    // The new third row has no stored counterpart, so a stored name typed into it belongs to
    // another customer.
    QVERIFY(model.insertRow(2));
    QSignalSpy warned(&model, &EditableCustomerTableModel::customerAlreadyExists);
    QCOMPARE(model.customer(0)->id, aalto);

    // Typing another stored customer's name warns once and passes that name, but the name is still
    // accepted.
    QVERIFY(model.setData(model.index(2, 1), QStringLiteral("Berg")));
    QCOMPARE(warned.count(), 1);
    QCOMPARE(warned.at(0).at(0).toString(), QStringLiteral("Berg"));
    QCOMPARE(model.customer(2)->name, QStringLiteral("Berg"));

    // Its own stored name, another letter case, a name only the working
    // copy has: no warning.
    QVERIFY(model.setData(model.index(0, 1), QStringLiteral("Aalto")));
    QVERIFY(model.setData(model.index(0, 1), QStringLiteral("berg")));
    QVERIFY(model.setData(model.index(1, 1), QStringLiteral("Uusi")));
    QVERIFY(model.setData(model.index(2, 1), QStringLiteral("Uusi")));
    // None of the edits above raised a second warning.
    QCOMPARE(warned.count(), 1);
}

void TestEditableCustomerTableModel::numbersNewRows()
{
    Registry registry;
    EditableCustomerTableModel model(&registry);
    // The first row of an empty model gets number 1, and id -1 until it is saved.
    QVERIFY(model.insertRow(0));
    QCOMPARE(model.customer(0)->number, 1);
    QCOMPARE(model.customer(0)->id, -1);
    for (int number : {5, 12, 3}) {
        QVERIFY(model.insertRow(model.rowCount()));
        // Numbers are set directly on the rows, so the next insert sees them.
        model.customer(model.rowCount() - 1)->number = number;
    }
    // The next number is one above the highest in the model, 12 + 1 = 13, wherever that row sits;
    // the negative number does not change it.
    model.customer(0)->number = -4;
    QVERIFY(model.insertRow(model.rowCount()));
    QCOMPARE(model.customer(4)->number, 13);
}

void TestEditableCustomerTableModel::savesRemovedRestoredNewAndChanged_data()
{
    QTest::addColumn<QString>("backend");
    // Each database case runs once for each backend named here.
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}

void TestEditableCustomerTableModel::savesRemovedRestoredNewAndChanged()
{
    QFETCH(QString, backend);
    openCompany(backend);
    const int aalto = store(1, QStringLiteral("Aalto"));
    const int berg = store(2, QStringLiteral("Berg"));
    const int carlsson = store(3, QStringLiteral("Carlsson"), true);
    const int dahl = store(4, QStringLiteral("Dahl"), true);
    const int ek = store(5, QStringLiteral("Ek"), true);
    QVERIFY(aalto >= 0 && berg >= 0 && carlsson >= 0 && dahl >= 0 && ek >= 0);
    std::unique_ptr<Query> query(m_registry->database()->query());
    // Only the two live customers, Aalto and Berg, reach the model below.
    QVERIFY(m_registry->fetchCustomers(query.get()));
    Database *database = m_registry->database();

    EditableCustomerTableModel model(m_registry.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.copyFromRegistry();
    QCOMPARE(model.rowCount(), 2);

    // Only Aalto's street changes on its stored row.
    QVERIFY(model.setData(model.index(0, 2), QStringLiteral("Katu 1")));
    QVERIFY(model.removeRow(1)); // Berg
    // Number and name of a previously deleted customer: restored.
    QVERIFY(model.insertRow(1));
    QVERIFY(model.setData(model.index(1, 0), QStringLiteral("3")));
    QVERIFY(model.setData(model.index(1, 1), QStringLiteral("Carlsson")));
    // The restored row also gets a post code that it did not have before.
    QVERIFY(model.setData(model.index(1, 3), QStringLiteral("00100")));
    // The name alone, and the number alone, restore nothing.
    QVERIFY(model.insertRow(2));
    QVERIFY(model.setData(model.index(2, 0), QStringLiteral("40")));
    QVERIFY(model.setData(model.index(2, 1), QStringLiteral("Dahl")));
    QVERIFY(model.insertRow(3));
    QVERIFY(model.setData(model.index(3, 0), QStringLiteral("5")));
    QVERIFY(model.setData(model.index(3, 1), QStringLiteral("Eke")));

    // Counting starts just before the save, so the seeding writes are not included.
    StatementCounter counter;
    QVERIFY(database->transaction());
    QVERIFY2(model.saveCustomers(query.get()), qPrintable(query->lastError()));
    QVERIFY(database->commit());
    model.committed();
    // Berg deleted, Aalto and Carlsson updated, two inserts.
    QCOMPARE(counter.writes().size(), 5);

    // The restored row has taken Carlsson's id and the post code typed for it.
    QCOMPARE(model.customer(1)->id, carlsson);
    QCOMPARE(stored(carlsson, "deleted").toBool(), false);
    QCOMPARE(stored(carlsson, "post_code").toString(), QStringLiteral("00100"));
    QCOMPARE(stored(berg, "deleted").toBool(), true);
    QCOMPARE(stored(aalto, "street_name").toString(), QStringLiteral("Katu 1"));
    // Dahl and Ek stay deleted; the rows with only the name or only the number were inserted with
    // ids of their own, so two customers named Dahl now exist.
    QCOMPARE(stored(dahl, "deleted").toBool(), true);
    QCOMPARE(stored(ek, "deleted").toBool(), true);
    QVERIFY(model.customer(2)->id >= 0 && model.customer(2)->id != dahl);
    QVERIFY(model.customer(3)->id >= 0 && model.customer(3)->id != ek);
    QCOMPARE(storedCount(QStringLiteral("Dahl")), 2);

    counter.clear();
    QVERIFY(database->transaction());
    QVERIFY(model.saveCustomers(query.get()));
    QVERIFY(database->commit());
    model.committed();
    // Nothing changed since the last commit, so the counter sees no statement at all.
    QCOMPARE(counter.statements(), QStringList());

    // A stored row removed and added again in one go comes back as itself.
    QVERIFY(model.removeRow(0));
    // The re-added row is appended after Carlsson, Dahl and Eke.
    QVERIFY(model.insertRow(3));
    QVERIFY(model.setData(model.index(3, 0), QStringLiteral("1")));
    QVERIFY(model.setData(model.index(3, 1), QStringLiteral("Aalto")));
    QVERIFY(database->transaction());
    QVERIFY(model.saveCustomers(query.get()));
    QVERIFY(database->commit());
    model.committed();
    // It is saved onto Aalto's id instead of as a new customer, and its stored fields come from
    // the new row, so the street typed earlier is now empty.
    QCOMPARE(model.customer(3)->id, aalto);
    QCOMPARE(stored(aalto, "deleted").toBool(), false);
    QCOMPARE(stored(aalto, "street_name").toString(), QString());
    QCOMPARE(storedCount(QStringLiteral("Aalto")), 1);

    // The registry counts the four working rows, while Berg, removed earlier, is still found there
    // with the deleted flag.
    model.copyToRegistry();
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(m_registry->customerCount(), 4);
    bool found = false;
    QVERIFY(m_registry->customerById(berg, found)->deleted);
    QVERIFY(found);
}

void TestEditableCustomerTableModel::failedSaveLeavesDatabaseAndWorkingCopy_data()
{
    // Runs on the same backends as savesRemovedRestoredNewAndChanged.
    savesRemovedRestoredNewAndChanged_data();
}

void TestEditableCustomerTableModel::failedSaveLeavesDatabaseAndWorkingCopy()
{
    QFETCH(QString, backend);
    openCompany(backend);
    const int aalto = store(1, QStringLiteral("Aalto"));
    const int berg = store(2, QStringLiteral("Berg"));
    const int carlsson = store(3, QStringLiteral("Carlsson"), true);
    // Dahl stays live and is loaded last, after Aalto and Berg.
    const int dahl = store(4, QStringLiteral("Dahl"));
    std::unique_ptr<Query> query(m_registry->database()->query());
    QVERIFY(m_registry->fetchCustomers(query.get()));
    Database *database = m_registry->database();

    EditableCustomerTableModel model(m_registry.get());
    model.copyFromRegistry();
    QVERIFY(model.removeRow(1)); // Berg
    QVERIFY(model.setData(model.index(0, 1), QStringLiteral("Aalto Oy")));
    // After Berg's removal and these inserts the rows are Aalto, Uusi, Carlsson and Dahl.
    QVERIFY(model.insertRow(1));
    QVERIFY(model.setData(model.index(1, 1), QStringLiteral("Uusi")));
    QVERIFY(model.insertRow(2));
    QVERIFY(model.setData(model.index(2, 0), QStringLiteral("3")));
    QVERIFY(model.setData(model.index(2, 1), QStringLiteral("Carlsson")));
    // Dahl's row, last, has gone from the database behind the dialog's
    // back: its update fails after everything else has been written.
    Customer *broken = model.customer(3);
    QCOMPARE(broken->id, dahl);
    QVERIFY(model.setData(model.index(3, 1), QStringLiteral("Dahl Oy")));
    // The id now points at no stored customer, and the row is written back through setCustomer().
    broken->id = dahl + 1000;
    model.setCustomer(3, *broken);

    QVERIFY(database->transaction());
    QVERIFY(!model.saveCustomers(query.get()));
    QVERIFY(database->rollback());
    // Berg's removal, the insert of Uusi and Aalto's rename are all gone from the database.
    QCOMPARE(stored(berg, "deleted").toBool(), false);
    QCOMPARE(storedCount(QStringLiteral("Uusi")), 0);
    QCOMPARE(stored(aalto, "name").toString(), QStringLiteral("Aalto"));
    // The working copy is as the user left it.
    QCOMPARE(model.customer(1)->id, -1);
    QCOMPARE(model.customer(2)->id, -1);
    QCOMPARE(model.customer(2)->name, QStringLiteral("Carlsson"));

    // The user mends the row; the next save does the whole work once more.
    broken->id = dahl;
    QVERIFY(database->transaction());
    QVERIFY2(model.saveCustomers(query.get()), qPrintable(query->lastError()));
    // Another part of the same transaction fails: rolled back again.
    QVERIFY(database->rollback());
    // Nothing of the successful but rolled-back save remains: there is no Uusi, and Carlsson is
    // still deleted.
    QCOMPARE(storedCount(QStringLiteral("Uusi")), 0);
    QCOMPARE(stored(carlsson, "deleted").toBool(), true);

    // No committed() call followed either rollback, so this save starts from the same working copy
    // and must write everything.
    QVERIFY(database->transaction());
    QVERIFY2(model.saveCustomers(query.get()), qPrintable(query->lastError()));
    QVERIFY(database->commit());
    model.committed();
    QCOMPARE(stored(berg, "deleted").toBool(), true);
    QCOMPARE(storedCount(QStringLiteral("Uusi")), 1);
    QCOMPARE(stored(aalto, "name").toString(), QStringLiteral("Aalto Oy"));
    QCOMPARE(stored(carlsson, "deleted").toBool(), false);
    // Carlsson's row was restored onto its old id rather than inserted, so only one Carlsson row
    // exists.
    QCOMPARE(model.customer(2)->id, carlsson);
    QCOMPARE(stored(dahl, "name").toString(), QStringLiteral("Dahl Oy"));
    QCOMPARE(storedCount(QStringLiteral("Carlsson")), 1);

    // After copying out, the registry counts the four live rows and still finds Berg with the
    // deleted flag.
    model.copyToRegistry();
    bool found = false;
    QVERIFY(m_registry->customerById(berg, found)->deleted);
    QCOMPARE(m_registry->customerCount(), 4);
}

// QTEST_MAIN supplies main(); the .moc include is needed because this Q_OBJECT class is declared
// in the .cpp.
QTEST_MAIN(TestEditableCustomerTableModel)
#include "tst_editablecustomertablemodel.moc"
