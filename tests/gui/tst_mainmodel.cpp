#include "core/invoice.h"
#include "core/invoicecriteria.h"
#include "core/settings.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/main/invoicetablemodel.h"
#include "gui/main/mainmodel.h"
#include "gui/main/paymenttablemodel.h"
#include "tests/gui/support/storedsearches.h"
#include "tests/gui/support/testcompany.h"
#include "tests/support/filestate.h"
#include "tests/support/otherprogramwrite.h"
#include "tests/support/testenvironment.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QtTest>

#include <memory>

class TestMainModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void openFetchAndMove_data();
    void openFetchAndMove();
    void openFailsWithoutFile();
    void createInvoiceUsesSettings();
    void customerSearchIsStoredAsCriteria();
    void quickSearchStoresOnlyItsNumber();
    void unknownQuickSearchListsAll();
    void storedDatePairs();
    void saveDropsInvalidAndDuplicateEntries();
    void searchesOfTwoProgramsKeptApart();
    void searchOnlyForListedCompany_data();
    void searchOnlyForListedCompany();

private:
    // An open SQLite company with the given invoices (number, customer).
    struct Fixture
    {
        std::unique_ptr<TestCompany> company;
        std::unique_ptr<Registry> registry;
        std::unique_ptr<MainModel> model;
    };
    bool openCompany(Fixture &fixture, const QString &backend);
};

void TestMainModel::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
}

bool TestMainModel::openCompany(Fixture &fixture, const QString &backend)
{
    fixture.company = std::make_unique<TestCompany>(backend);
    fixture.registry = std::make_unique<Registry>();
    fixture.registry->loadSettings(fixture.company->settingsFileName());
    fixture.company->writeEntry(fixture.registry->appSettings());
    fixture.registry->setDatabaseNumber(1);
    fixture.model = std::make_unique<MainModel>(fixture.registry.get());
    int result = fixture.model->openDatabase(0, false);
    if (result == -2)
        result = fixture.model->openDatabase(0, true);
    if (result != 0) {
        qWarning() << "opening failed:" << result << fixture.model->lastError();
        return false;
    }
    return fixture.model->fetchData();
}

void TestMainModel::openFetchAndMove_data()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}

void TestMainModel::openFetchAndMove()
{
    QFETCH(QString, backend);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();

    TestCompany company(backend);
    Registry registry;
    registry.loadSettings(company.settingsFileName());
    company.writeEntry(registry.appSettings());
    registry.setDatabaseNumber(1);
    MainModel model(&registry);
    QAbstractItemModelTester listTester(model.invoiceProxyModel(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester paymentTester(model.paymentTableModel(),
                                           QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.invoice()->id, MainModel::noInvoiceId);

    if (company.isPostgreSQL()) {
        // A missing PostgreSQL database is created only when asked to.
        QCOMPARE(model.openDatabase(0, false), -2);
        QVERIFY(registry.isConnected());
        QCOMPARE(model.openDatabase(0, true), 0);
    } else {
        // A missing SQLite file is created without asking.
        QCOMPARE(model.openDatabase(0, false), 0);
        QVERIFY(QFile::exists(company.sqliteFileName()));
    }
    QVERIFY(registry.isConnected());
    QVERIFY2(model.fetchData(), qPrintable(model.lastError()));
    QCOMPARE(registry.settings()->sellerName, QStringLiteral("Testi Oy"));
    QCOMPARE(model.invoiceCount(), 0);
    QCOMPARE(model.lastCriteria(), model.criteria());

    QCOMPARE(model.createInvoice(), 0);
    QCOMPARE(model.invoice()->number, 1);
    QCOMPARE(model.invoice()->id, -1);
    QVERIFY(model.isEditable());
    QCOMPARE(model.invoiceIndex(), -1);

    std::unique_ptr<Query> query(registry.database()->query());
    const int customerId = TestCompany::addCustomer(query.get(), QStringLiteral("Asiakas Oy"));
    QVERIFY2(customerId >= 0, qPrintable(query->lastError()));
    const QDate today = QDate::currentDate();
    QList<int> ids;
    for (int number : {3, 1, 2}) {
        const int id = TestCompany::addInvoice(query.get(), number, customerId, today, today, 1000 * number, 0);
        QVERIFY2(id >= 0, qPrintable(query->lastError()));
        ids << id;
    }
    query.reset();

    QVERIFY2(model.refresh(), qPrintable(model.lastError()));
    QCOMPARE(model.invoiceCount(), 3);
    QCOMPARE(model.invoiceIndex(), -1);
    QCOMPARE(model.invoiceTableModel()->index(0, 0).data().toString(), QStringLiteral("1"));

    QVERIFY2(model.goToInvoice(2), qPrintable(model.lastError()));
    QCOMPARE(model.invoice()->number, 3);
    QCOMPARE(model.invoice()->customerId, customerId);
    QCOMPARE(model.invoiceIndex(), 2);
    QVERIFY(!model.isEditable());

    // The invoice whose edit mode was switched on last opens editable.
    model.setLastInvoiceId(ids.at(1));
    QVERIFY(model.goToInvoice(0));
    QCOMPARE(model.invoice()->id, ids.at(1));
    QVERIFY(model.isEditable());
    QVERIFY(model.paymentTableModel()->isEditable());

    // An invoice deleted behind the model's back.
    query.reset(registry.database()->query());
    QVERIFY(query->deleteInvoice(ids.at(2)));
    query.reset();
    QVERIFY(!model.goToInvoice(1));
    QCOMPARE(model.lastError(), QStringLiteral("Laskun tietoja ei löytynyt tietokannasta"));

    model.closeDatabase();
    QVERIFY(!registry.isConnected());
    QVERIFY(!registry.database());
    QCOMPARE(model.invoiceCount(), 0);
    QCOMPARE(model.invoice()->id, -1);
    QCOMPARE(model.invoiceIndex(), -1);
    model.closeDatabase();
}

void TestMainModel::openFailsWithoutFile()
{
    QTemporaryDir folder;
    Registry registry;
    registry.loadSettings(folder.filePath(QStringLiteral("norvela.conf")));
    QSettings *settings = registry.appSettings();
    settings->beginGroup(QStringLiteral("databases"));
    settings->beginWriteArray(QStringLiteral("settings"), 1);
    settings->setArrayIndex(0);
    settings->setValue(QStringLiteral("number"), 1);
    settings->setValue(QStringLiteral("filename"), folder.filePath(QStringLiteral("no/such/folder/x.sqlite")));
    settings->endArray();
    settings->endGroup();

    MainModel model(&registry);
    QVERIFY(model.openDatabase(0, true) < 0);
    QVERIFY(!model.lastError().isEmpty());
    // The caller closes a failed opening.
    QVERIFY(registry.isConnected());
    model.closeDatabase();
    QVERIFY(!registry.isConnected());
}

void TestMainModel::createInvoiceUsesSettings()
{
    Fixture fixture;
    QVERIFY(openCompany(fixture, QStringLiteral("sqlite")));
    Settings *settings = fixture.registry->settings();
    settings->setProperty(QStringLiteral("settings/paymentTerms"), QStringLiteral("14 päivää netto"));
    settings->setProperty(QStringLiteral("settings/interestOnArrears"), 800);
    std::unique_ptr<Query> query(fixture.registry->database()->query());
    QVERIFY(TestCompany::addInvoice(query.get(), 41, -1, QDate(2024, 1, 1), QDate(2024, 1, 15), 100, 100) >= 0);
    query.reset();

    QCOMPARE(fixture.model->createInvoice(), 41);
    const Invoice *invoice = fixture.model->invoice();
    QCOMPARE(invoice->number, 42);
    QCOMPARE(invoice->date, QDate::currentDate());
    QCOMPARE(invoice->dueDate, QDate::currentDate().addDays(14));
    QCOMPARE(invoice->interestOnArrears, 800);
    QVERIFY(!invoice->referenceNumber.isEmpty());
    QVERIFY(Invoice::isValidReferenceNumber(invoice->referenceNumber));

    // Terms without a number leave the due date on the invoice date.
    settings->setProperty(QStringLiteral("settings/paymentTerms"), QStringLiteral("heti"));
    QCOMPARE(fixture.model->createInvoice(), 41);
    QCOMPARE(fixture.model->invoice()->dueDate, QDate::currentDate());
}

void TestMainModel::customerSearchIsStoredAsCriteria()
{
    Fixture fixture;
    QVERIFY(openCompany(fixture, QStringLiteral("sqlite")));
    std::unique_ptr<Query> query(fixture.registry->database()->query());
    const int customer = TestCompany::addCustomer(query.get(), QStringLiteral("Seitsemän Oy"));
    const int other = TestCompany::addCustomer(query.get(), QStringLiteral("Muu Oy"));
    const QDate today = QDate::currentDate();
    TestCompany::addInvoice(query.get(), 1, customer, today, today, 100, 0);
    TestCompany::addInvoice(query.get(), 2, other, today, today, 100, 0);
    TestCompany::addInvoice(query.get(), 3, customer, today, today, 100, 0);
    query.reset();
    QVERIFY(fixture.model->refresh());
    QVERIFY(fixture.model->goToInvoice(0));

    QVERIFY(fixture.model->quickSearch(4));
    QCOMPARE(fixture.model->invoiceCount(), 2);

    // A new opening of the same database shows the customer's invoices as
    // a search, not as a quick search.
    QCOMPARE(fixture.model->openDatabase(0, false), 0);
    QVERIFY(fixture.model->fetchData());
    QCOMPARE(fixture.model->currentQuickSearch(), -1);
    QCOMPARE(fixture.model->lastCriteria(), fixture.model->criteria());
    QCOMPARE(fixture.model->criteria()->customerId, customer);
    QCOMPARE(fixture.model->invoiceCount(), 2);
}

void TestMainModel::quickSearchStoresOnlyItsNumber()
{
    Fixture fixture;
    QVERIFY(openCompany(fixture, QStringLiteral("sqlite")));
    QSettings *settings = fixture.registry->appSettings();
    fixture.model->criteria()->dateFrom = QDate(2024, 1, 1);
    fixture.model->criteria()->customerId = 5;
    QVERIFY(fixture.model->search());
    QCOMPARE(settings->value(QStringLiteral("search/databases/1/customerId")).toInt(), 5);

    QVERIFY(fixture.model->quickSearch(0));
    settings->beginGroup(QStringLiteral("search/databases/1"));
    QStringList keys = settings->childKeys();
    keys.sort();
    settings->endGroup();
    QCOMPARE(keys, (QStringList{"number", "quickSearch"}));
    QCOMPARE(settings->value(QStringLiteral("search/databases/1/quickSearch")).toInt(), 0);
    QVERIFY(fixture.model->lastCriteria()->descending);
    QCOMPARE(fixture.model->lastCriteria()->limit, 100);
}

void TestMainModel::unknownQuickSearchListsAll()
{
    Fixture fixture;
    QVERIFY(openCompany(fixture, QStringLiteral("sqlite")));
    std::unique_ptr<Query> query(fixture.registry->database()->query());
    const QDate old(2020, 1, 1);
    TestCompany::addInvoice(query.get(), 1, -1, old, old, 100, 100);
    TestCompany::addInvoice(query.get(), 2, -1, old, old, 100, 0);
    query.reset();
    QSettings *settings = fixture.registry->appSettings();
    settings->setValue(QStringLiteral("search/databases/size"), 1);
    settings->setValue(QStringLiteral("search/databases/1/number"), 1);
    settings->setValue(QStringLiteral("search/databases/1/quickSearch"), 9);

    QCOMPARE(fixture.model->openDatabase(0, false), 0);
    QVERIFY(fixture.model->fetchData());
    QCOMPARE(fixture.model->currentQuickSearch(), 9);
    QCOMPARE(fixture.model->invoiceCount(), 2);

    // A database number without an entry shows all invoices too.
    fixture.registry->setDatabaseNumber(2);
    QCOMPARE(fixture.model->openDatabase(0, false), 0);
    QVERIFY(fixture.model->fetchData());
    QCOMPARE(fixture.model->currentQuickSearch(), -1);
    QCOMPARE(fixture.model->invoiceCount(), 2);
}

void TestMainModel::storedDatePairs()
{
    Fixture fixture;
    QVERIFY(openCompany(fixture, QStringLiteral("sqlite")));
    QSettings *settings = fixture.registry->appSettings();
    InvoiceCriteria *criteria = fixture.model->criteria();

    criteria->dateTo = QDate(2024, 5, 1);
    QVERIFY(fixture.model->search());
    QVERIFY(!settings->contains(QStringLiteral("search/databases/1/date1")));
    QVERIFY(!settings->contains(QStringLiteral("search/databases/1/date2")));

    criteria->clear();
    criteria->dueDateFrom = QDate(2024, 2, 3);
    criteria->numberFrom = 10;
    QVERIFY(fixture.model->search());
    QCOMPARE(settings->value(QStringLiteral("search/databases/1/dueDate1")).toString(), QStringLiteral("2024-02-03"));
    QCOMPARE(settings->value(QStringLiteral("search/databases/1/dueDate2")).toString(), QString());
    QCOMPARE(settings->value(QStringLiteral("search/databases/1/invoiceNumber2")).toInt(), -1);

    InvoiceCriteria readBack;
    settings->beginGroup(QStringLiteral("search"));
    settings->beginReadArray(QStringLiteral("databases"));
    settings->setArrayIndex(0);
    MainModel::loadCriteriaTo(&readBack, settings);
    settings->endArray();
    settings->endGroup();
    QCOMPARE(readBack.dueDateFrom, QDate(2024, 2, 3));
    QVERIFY(!readBack.dueDateTo.isValid());
    QCOMPARE(readBack.numberFrom, 10);
    QCOMPARE(readBack.numberTo, -1);
    QCOMPARE(readBack.customerId, -1);
    QCOMPARE(readBack.typeMask, -1);
}

void TestMainModel::saveDropsInvalidAndDuplicateEntries()
{
    Fixture fixture;
    QVERIFY(openCompany(fixture, QStringLiteral("sqlite")));
    QSettings *settings = fixture.registry->appSettings();
    settings->remove(QStringLiteral("search"));
    settings->beginGroup(QStringLiteral("search"));
    settings->beginWriteArray(QStringLiteral("databases"), 4);
    const QList<QPair<int, int>> entries{{0, 1}, {1, 2}, {3, 3}, {1, 1}};
    for (int i = 0; i < entries.size(); ++i) {
        settings->setArrayIndex(i);
        settings->setValue(QStringLiteral("number"), entries.at(i).first);
        settings->setValue(QStringLiteral("quickSearch"), entries.at(i).second);
    }
    settings->endArray();
    settings->endGroup();

    // The first entry of the open database is the one read.
    fixture.model->loadCriteria();
    QCOMPARE(fixture.model->currentQuickSearch(), 2);

    QVERIFY(fixture.model->quickSearch(1));
    settings->beginGroup(QStringLiteral("search"));
    const int count = settings->beginReadArray(QStringLiteral("databases"));
    QList<QPair<int, int>> stored;
    for (int i = 0; i < count; ++i) {
        settings->setArrayIndex(i);
        stored << qMakePair(settings->value(QStringLiteral("number")).toInt(),
                            settings->value(QStringLiteral("quickSearch")).toInt());
    }
    settings->endArray();
    settings->endGroup();
    QCOMPARE(stored, (QList<QPair<int, int>>{{1, 1}, {3, 3}}));
}

// This program (company 1) and another program (company 2) choose their
// searches in turn. The other program writes the settings file anew and
// renames it into place, so that at each save this program's view of the
// file is older than the file. Each company keeps its own search, whole;
// this program's entry goes first; the entries of other companies stay as
// the file holds them, also one added, removed or changed meanwhile.
void TestMainModel::searchesOfTwoProgramsKeptApart()
{
    using StoredSearches::Entry;
    Fixture fixture;
    QVERIFY(openCompany(fixture, QStringLiteral("sqlite")));
    const QString file = fixture.company->settingsFileName();
    MainModel *model = fixture.model.get();
    InvoiceCriteria *criteria = model->criteria();
    const auto stored = [&file]() { return StoredSearches::text(StoredSearches::read(file)); };
    const auto otherWrites = [&file](const QList<Entry> &entries) {
        return StoredSearches::writeAsOtherProgram(file, entries);
    };
    const auto otherChooses = [&file](const Entry &entry) {
        return StoredSearches::writeAsOtherProgram(file, StoredSearches::chosen(StoredSearches::read(file), entry));
    };

    // Company 3's entry, with a key that this version does not know.
    const Entry third{{"number", "3"}, {"text", "Kolmas"}, {"type", "2"}, {"columns/width", "80"}};
    QVERIFY(otherWrites({third}));

    criteria->clear();
    criteria->dateFrom = QDate(2024, 1, 1);
    criteria->dateTo = QDate(2024, 1, 31);
    criteria->customerId = 5;
    criteria->text = QStringLiteral("Alfa");
    criteria->typeMask = 1;
    criteria->balanceMode = 1;
    QVERIFY(model->search());
    const Entry alfa{{"number", "1"}, {"date1", "2024-01-01"}, {"date2", "2024-01-31"}, {"customerId", "5"},
                     {"text", "Alfa"},  {"type", "1"},           {"balance", "1"}};
    QCOMPARE(stored(), StoredSearches::text({alfa, third}));

    const Entry beta{{"number", "2"},          {"dueDate1", "2024-02-01"},
                     {"dueDate2", ""},         {"invoiceNumber1", "10"},
                     {"invoiceNumber2", "20"}, {"balanceDate", "2024-02-15"},
                     {"text", "Beeta"}};
    QVERIFY(otherChooses(beta));
    QVERIFY(model->quickSearch(1));
    const Entry due{{"number", "1"}, {"quickSearch", "1"}};
    QCOMPARE(stored(), StoredSearches::text({due, beta, third}));

    // The other program's quick search, company 3's entry gone meanwhile.
    const Entry otherOpen{{"number", "2"}, {"quickSearch", "2"}};
    QVERIFY(otherWrites({otherOpen, due}));
    criteria->clear();
    criteria->deliveryDateFrom = QDate(2024, 3, 1);
    criteria->balanceDate = QDate(2024, 3, 31);
    criteria->numberFrom = 7;
    criteria->numberTo = 9;
    criteria->text = QStringLiteral("Gamma");
    QVERIFY(model->search());
    const Entry gamma{{"number", "1"},         {"deliveryDate1", "2024-03-01"}, {"deliveryDate2", ""},
                      {"balanceDate", "2024-03-31"}, {"invoiceNumber1", "7"},   {"invoiceNumber2", "9"},
                      {"text", "Gamma"}};
    QCOMPARE(stored(), StoredSearches::text({gamma, otherOpen}));

    // The other program's criteria, company 4's entry added meanwhile.
    const Entry delta{{"number", "2"}, {"date1", "2023-12-01"}, {"date2", "2023-12-31"},
                      {"customerId", "8"}, {"type", "3"},        {"balance", "0"}};
    const Entry fourth{{"number", "4"}, {"quickSearch", "0"}};
    QVERIFY(otherWrites(StoredSearches::chosen(StoredSearches::read(file), delta) << fourth));
    QVERIFY(model->quickSearch(0));
    const Entry recent{{"number", "1"}, {"quickSearch", "0"}};
    QCOMPARE(stored(), StoredSearches::text({recent, delta, fourth}));

    // The same search again: the file holds it first already.
    FileState before = FileState::of(file);
    QVERIFY(model->quickSearch(0));
    QVERIFY(FileState::of(file) == before);
    // Company 1 chose "Avoimet" in a program of its own too, and the file
    // holds that first: choosing it here writes nothing either.
    const Entry open{{"number", "1"}, {"quickSearch", "2"}};
    QVERIFY(otherChooses(open));
    before = FileState::of(file);
    QVERIFY(model->quickSearch(2));
    QVERIFY(FileState::of(file) == before);
    QCOMPARE(stored(), StoredSearches::text({open, delta, fourth}));

    // The other program's criteria once more, this program's after it.
    QVERIFY(otherChooses(beta));
    criteria->clear();
    criteria->dueDateFrom = QDate(2024, 4, 1);
    criteria->dueDateTo = QDate(2024, 4, 30);
    QVERIFY(model->search());
    const Entry epsilon{{"number", "1"}, {"dueDate1", "2024-04-01"}, {"dueDate2", "2024-04-30"}};
    QCOMPARE(stored(), StoredSearches::text({epsilon, beta, fourth}));
}

// "Zyritys", a company of number 3 with a file of its own, in the company
// list after "Yyritys" (also 3): not at all, from the start, or added by
// another program's save.
enum class ZyritysEntry { Absent, Listed, Added };
Q_DECLARE_METATYPE(ZyritysEntry)

void TestMainModel::searchOnlyForListedCompany_data()
{
    // The company that this program has open, by its name in the list.
    QTest::addColumn<QString>("open");
    // The number whose entries another program removes from the company
    // list.
    QTest::addColumn<int>("removed");
    QTest::addColumn<ZyritysEntry>("zyritys");
    const QString testi = QStringLiteral("Testi Oy");
    QTest::newRow("this company removed") << testi << 1 << ZyritysEntry::Absent;
    QTest::newRow("another company removed") << testi << 2 << ZyritysEntry::Absent;
    QTest::newRow("this company removed, its number given to a new company")
        << QStringLiteral("Yyritys") << 3 << ZyritysEntry::Added;
    QTest::newRow("another company of its number listed") << QStringLiteral("Zyritys") << 2 << ZyritysEntry::Listed;
}

// Another program removes a company from the company list (with its
// remembered search), and may add a new company under the removed number
// in the same save, while this program has a company open; then the user
// picks Pikahaku > Avoimet here. The search is remembered only while the
// company, its number and its entry, is still in the list, also beside
// another entry of its number, so that a company that has the number now
// does not open with it; otherwise that is logged.
void TestMainModel::searchOnlyForListedCompany()
{
    using StoredSearches::Entry;
    QFETCH(QString, open);
    QFETCH(int, removed);
    QFETCH(ZyritysEntry, zyritys);
    Fixture fixture;
    QVERIFY(openCompany(fixture, QStringLiteral("sqlite")));
    const QString file = fixture.company->settingsFileName();
    const TestCompany &company = *fixture.company;
    QSettings *settings = fixture.registry->appSettings();
    company.listCompany(settings, 2, QStringLiteral("Yritys 2"));
    company.listCompany(settings, 3, QStringLiteral("Yyritys"));
    if (zyritys == ZyritysEntry::Listed)
        company.listCompany(settings, 3, QStringLiteral("Zyritys"));
    const Entry recent{{"number", "1"}, {"quickSearch", "0"}};
    const Entry other{{"number", "2"}, {"quickSearch", "1"}};
    settings->beginGroup(QStringLiteral("search"));
    writeList(*settings, QStringLiteral("databases"), {recent, other});
    settings->endGroup();
    settings->sync();

    // The company opened as the main window opens it: the registry holds
    // its number and its entry as the file holds them. The database stays
    // company 1's: the search goes by the open company's number and entry.
    QVERIFY2(TestCompany::openListed(fixture.registry.get(), open), qPrintable(open));
    const int number = fixture.registry->databaseNumber();

    QVERIFY(writeAsOtherProgram(file, [removed, zyritys, &company](QSettings &other) {
        other.beginGroup(QStringLiteral("databases"));
        removeListEntries(other, QStringLiteral("settings"), removed);
        other.endGroup();
        if (zyritys == ZyritysEntry::Added)
            company.listCompany(&other, 3, QStringLiteral("Zyritys"));
        other.beginGroup(QStringLiteral("search"));
        removeListEntries(other, QStringLiteral("databases"), removed);
        other.endGroup();
    }));
    const bool listed = removed != number;
    if (!listed) {
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Yrityksen %1 hakua ei tallennettu, koska "
                                                                     "yritys ei ole enää yritysluettelossa.")
                                                          .arg(number)));
    }
    QVERIFY(fixture.model->quickSearch(2));
    QCOMPARE(fixture.model->currentQuickSearch(), 2);

    // The company's search first, then those of the other companies that
    // the other program left.
    QList<Entry> expected;
    if (listed)
        expected << Entry{{"number", QString::number(number)}, {"quickSearch", "2"}};
    for (const Entry &held : {recent, other}) {
        const int heldNumber = held.value(QStringLiteral("number")).toInt();
        if (heldNumber != removed && !(listed && heldNumber == number))
            expected << held;
    }
    QCOMPARE(StoredSearches::text(StoredSearches::read(file)), StoredSearches::text(expected));
}

QTEST_GUILESS_MAIN(TestMainModel)
#include "tst_mainmodel.moc"
