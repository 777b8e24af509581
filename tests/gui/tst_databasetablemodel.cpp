#include "db/databasepasswordstore.h"
#include "db/registry.h"
#include "gui/settings/databasetablemodel.h"
#include "tests/support/filestate.h"
#include "tests/support/otherprogramwrite.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <cstdio>
#include <limits>
#include <memory>

namespace {

// Another program that adds a PostgreSQL company with a password to the
// list of the settings file, through the company list as the dialog does,
// and ends.
const char addCompanyArgument[] = "--add-company-with-password";

int addCompanyWithPassword(const QString &fileName)
{
    Registry registry;
    registry.loadSettings(fileName);
    DatabaseTableModel model(&registry);
    model.load();
    model.addDatabase(model.nextNumber(), QStringLiteral("Kolmas Oy"), QString());
    const int row = model.rowCount() - 1;
    model.setDatabaseType(row, QStringLiteral("postgresql"));
    model.setHost(row, QStringLiteral("db.example"));
    model.setPort(row, 5432);
    model.setDatabaseName(row, QStringLiteral("kolmas"));
    model.setUsername(row, QStringLiteral("norvela"));
    model.setPassword(row, QStringLiteral("kolmas salasana"));
    return model.save() ? 0 : 1;
}

} // namespace

// The company list as the settings file holds it: loading, saving and
// loading again, with the passwords kept in the protected file.
class tst_DatabaseTableModel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void emptyList();
    void missingKeysLoadAsZero();
    void nextNumber_data();
    void nextNumber();
    void addAndRemoveRows();
    void setters();
    void roundTrip();
    void shorterListLeavesNothingBehind();
    void entriesSharingANumberKeepTheirPasswords();
    void entriesSharingANumberFoundByTheirFields_data();
    void entriesSharingANumberFoundByTheirFields();
    void companyMadeAnewElsewhereOnAnotherDatabase();
    void addedCompanyFile_data();
    void addedCompanyFile();
    void removalLeavesTheNumberToItsOtherCompany();
    void openCompanyFollowsItsEntry_data();
    void openCompanyFollowsItsEntry();
    void passwordUnderTheNumberAloneKept();
    void newPasswordNotStoredForAUserChangedElsewhere();
    void passwordStoredRightAfterTheReleaseStays();
    void unwritablePasswordFileReported();
    void keyChangeWaitsForThePasswordFile();
    void passwordOfRemovedCompanyGoesAtTheNextSave();
    void listSizeTypedByHand_data();
    void listSizeTypedByHand();
    void keyTypedFarPastTheOthers();

private:
    QString settingsFile() const { return m_folder->filePath(QStringLiteral("norvela.conf")); }
    QString passwordFile() const { return DatabasePasswordStore::fileNameFor(settingsFile()); }
    void writeEntries(const QList<QVariantMap> &entries);
    // The list as another program writes it: a file of its own, renamed
    // into the place of the settings file.
    void otherProgramWrites(const QList<QVariantMap> &entries);
    // The entries of a list of the file, in their order: the fields of
    // each joined by spaces, a file by its name.
    QStringList storedList(const QString &array, const QStringList &fields) const;
    // "number name host" of each entry of the company list; another field
    // in place of the host when given.
    QStringList storedEntries(const QString &field = QStringLiteral("host")) const
    {
        return storedList(QStringLiteral("databases/settings"), {QStringLiteral("number"), QStringLiteral("name"), field});
    }
    // "number password" of each company that has a password, as a program
    // started now reads the list.
    QStringList passwordsAsRead() const;
    std::unique_ptr<DatabaseTableModel> newModel();
    void reloadRegistry();

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<Registry> m_registry;
};

void tst_DatabaseTableModel::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    reloadRegistry();
}

void tst_DatabaseTableModel::cleanup()
{
    m_registry.reset();
    m_folder.reset();
}

void tst_DatabaseTableModel::reloadRegistry()
{
    m_registry = std::make_unique<Registry>();
    m_registry->loadSettings(settingsFile());
}

void tst_DatabaseTableModel::writeEntries(const QList<QVariantMap> &entries)
{
    QSettings *settings = m_registry->appSettings();
    settings->beginGroup(QStringLiteral("databases"));
    settings->beginWriteArray(QStringLiteral("settings"), entries.size());
    for (int i = 0; i < entries.size(); ++i) {
        settings->setArrayIndex(i);
        const QVariantMap &entry = entries.at(i);
        for (auto it = entry.cbegin(); it != entry.cend(); ++it)
            settings->setValue(it.key(), it.value());
    }
    settings->endArray();
    settings->endGroup();
    settings->sync();
}

void tst_DatabaseTableModel::otherProgramWrites(const QList<QVariantMap> &entries)
{
    QVERIFY(writeAsOtherProgram(settingsFile(), [&entries](QSettings &settings) {
        writeList(settings, QStringLiteral("databases/settings"), entries);
    }));
}

QStringList tst_DatabaseTableModel::storedList(const QString &array, const QStringList &fields) const
{
    // Read from a copy, which no settings object of this process has seen.
    const QString copy = m_folder->filePath(QStringLiteral("kopio.conf"));
    QFile::remove(copy);
    if (!QFile::copy(settingsFile(), copy))
        return {QStringLiteral("no settings file")};
    QSettings reread(copy, QSettings::IniFormat);
    QStringList entries;
    const int size = reread.beginReadArray(array);
    for (int i = 0; i < size; ++i) {
        reread.setArrayIndex(i);
        QStringList values;
        for (const QString &field : fields) {
            const QString value = reread.value(field).toString();
            values << (field == QLatin1String("filename") ? QFileInfo(value).fileName() : value);
        }
        entries << values.join(QLatin1Char(' '));
    }
    return entries;
}

QStringList tst_DatabaseTableModel::passwordsAsRead() const
{
    Registry registry;
    registry.loadSettings(settingsFile());
    DatabaseTableModel model(&registry);
    model.load();
    QStringList passwords;
    for (int row = 0; row < model.rowCount(); ++row) {
        if (!model.password(row).isEmpty())
            passwords << QStringLiteral("%1 %2").arg(model.number(row)).arg(model.password(row));
    }
    return passwords;
}

std::unique_ptr<DatabaseTableModel> tst_DatabaseTableModel::newModel()
{
    auto model = std::make_unique<DatabaseTableModel>(m_registry.get());
    new QAbstractItemModelTester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest, model.get());
    model->load();
    return model;
}

void tst_DatabaseTableModel::emptyList()
{
    auto model = newModel();
    QCOMPARE(model->rowCount(), 0);
    QCOMPARE(model->columnCount(), 2);
    QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Nro"));
    QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Nimi"));
    QVERIFY(!model->headerData(2, Qt::Horizontal).isValid());
    QVERIFY(!model->headerData(0, Qt::Vertical).isValid());
    QVERIFY(model->save());
    QSettings reread(settingsFile(), QSettings::IniFormat);
    QCOMPARE(reread.value(QStringLiteral("databases/settings/size")).toInt(), 0);
}

void tst_DatabaseTableModel::missingKeysLoadAsZero()
{
    writeEntries({{{"name", "Ilman numeroa Oy"}}});
    auto model = newModel();
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(model->number(0), 0);
    QCOMPARE(model->port(0), 0);
    QCOMPARE(model->databaseType(0), QString());
    QVERIFY(!model->isTemporaryFilename(0));
    QCOMPARE(model->data(model->index(0, 0)), QVariant(0));
    QCOMPARE(model->data(model->index(0, 1)).toString(), QStringLiteral("Ilman numeroa Oy"));
    QVERIFY(!model->data(model->index(0, 1), Qt::EditRole).isValid());
    QCOMPARE(model->flags(model->index(0, 0)), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
}

void tst_DatabaseTableModel::nextNumber_data()
{
    QTest::addColumn<QList<int>>("numbers");
    QTest::addColumn<int>("next");
    QTest::newRow("empty list") << QList<int>{} << 1;
    QTest::newRow("gaps are not filled") << QList<int>{3, 7} << 8;
    QTest::newRow("unordered") << QList<int>{12, 2} << 13;
    QTest::newRow("only zero") << QList<int>{0} << 1;
    QTest::newRow("below the largest") << QList<int>{std::numeric_limits<int>::max() - 1}
                                       << std::numeric_limits<int>::max();
    // None is left: one more would be the most negative number.
    QTest::newRow("the largest") << QList<int>{5, std::numeric_limits<int>::max()} << -1;
}

void tst_DatabaseTableModel::nextNumber()
{
    QFETCH(QList<int>, numbers);
    QFETCH(int, next);
    DatabaseTableModel model(m_registry.get());
    for (int number : numbers)
        model.addDatabase(number, QString(), QString());
    QCOMPARE(model.nextNumber(), next);
}

void tst_DatabaseTableModel::addAndRemoveRows()
{
    auto model = newModel();
    QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);
    model->addDatabase(1, QStringLiteral("Eka Oy"), QStringLiteral("/tmp/eka.sqlite"));
    model->addDatabase(2, QStringLiteral("Toka Oy"), QStringLiteral("/tmp/toka.sqlite"));
    QCOMPARE(inserted.count(), 2);
    QCOMPARE(inserted.at(1).at(1).toInt(), 1);
    QCOMPARE(model->name(1), QStringLiteral("Toka Oy"));
    QVERIFY(model->isTemporaryFilename(1));
    QCOMPARE(model->databaseType(1), QString());
    QCOMPARE(model->port(1), 0);

    QVERIFY(!model->removeRows(2, 1));
    QVERIFY(!model->removeRows(0, 0));
    QCOMPARE(model->rowCount(), 2);
    // A count past the end removes up to the last row.
    QVERIFY(model->removeRows(1, 5));
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(model->name(0), QStringLiteral("Eka Oy"));
}

void tst_DatabaseTableModel::setters()
{
    auto model = newModel();
    model->addDatabase(1, QStringLiteral("Eka Oy"), QString());
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    model->setNumber(0, 1);
    model->setName(0, QStringLiteral("Eka Oy"));
    QCOMPARE(changed.count(), 0);
    model->setNumber(0, 5);
    model->setName(0, QStringLiteral("Uusi nimi Oy"));
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.at(0).at(0).toModelIndex(), model->index(0, 0));
    QCOMPARE(changed.at(1).at(0).toModelIndex(), model->index(0, 1));
    // The fields the table does not show change silently.
    model->setDatabaseType(0, QStringLiteral("postgresql"));
    model->setHost(0, QStringLiteral("palvelin"));
    model->setPort(0, 5432);
    model->setPassword(0, QStringLiteral("salainen"));
    QCOMPARE(changed.count(), 2);
    QCOMPARE(model->number(0), 5);
    QCOMPARE(model->host(0), QStringLiteral("palvelin"));
}

void tst_DatabaseTableModel::roundTrip()
{
    {
        auto model = newModel();
        model->addDatabase(4, QStringLiteral("Tiedosto Oy"), m_folder->filePath(QStringLiteral("tiedosto.sqlite")));
        model->setDatabaseType(0, QStringLiteral("sqlite"));
        model->addDatabase(9, QStringLiteral("Palvelin Oy"), QString());
        model->setDatabaseType(1, QStringLiteral("postgresql"));
        model->setDatabaseName(1, QStringLiteral("palvelin_oy"));
        model->setHost(1, QStringLiteral("db.example.fi"));
        model->setPort(1, 6543);
        model->setUsername(1, QStringLiteral("kirjanpito"));
        model->setPassword(1, QStringLiteral("sa=la\nsana"));
        QVERIFY2(model->save(), qPrintable(model->lastError()));
    }

    // The password is in the protected file only.
    QFile settings(settingsFile());
    QVERIFY(settings.open(QIODevice::ReadOnly));
    const QByteArray text = settings.readAll();
    QVERIFY(!text.contains("sa=la"));
    QVERIFY(!text.contains("password"));
    // Read and written by the user only: no group or other bits.
    QCOMPARE(int(QFile::permissions(passwordFile()) & 0x0fff), int(QFileDevice::ReadUser | QFileDevice::WriteUser));

    reloadRegistry();
    auto first = newModel();
    QVERIFY(first->save());
    reloadRegistry();
    auto model = newModel();
    QCOMPARE(model->rowCount(), 2);
    const auto fields = [](DatabaseTableModel *m, int row) {
        return QStringList{QString::number(m->number(row)), m->name(row), m->databaseType(row), m->filename(row),
                           m->databaseName(row), m->host(row), QString::number(m->port(row)), m->username(row),
                           m->password(row), m->isTemporaryFilename(row) ? "temporary" : "kept"};
    };
    QCOMPARE(fields(model.get(), 0), fields(first.get(), 0));
    QCOMPARE(fields(model.get(), 1), fields(first.get(), 1));
    QCOMPARE(fields(model.get(), 1),
             (QStringList{"9", "Palvelin Oy", "postgresql", "", "palvelin_oy", "db.example.fi", "6543",
                          "kirjanpito", "sa=la\nsana", "kept"}));
    QCOMPARE(DatabasePasswordStore(m_registry->appSettings()).password(9), QStringLiteral("sa=la\nsana"));
}

void tst_DatabaseTableModel::shorterListLeavesNothingBehind()
{
    writeEntries({{{"number", 1}, {"name", "Yksi"}, {"filename", "/tmp/yksi.sqlite"}},
                  {{"number", 2}, {"name", "Kaksi"}, {"type", "postgresql"}, {"password", "kaksi-salasana"}},
                  {{"number", 3}, {"name", "Kolme"}, {"type", "postgresql"}, {"password", "kolme-salasana"}}});
    reloadRegistry();
    {
        auto model = newModel();
        QCOMPARE(model->password(2), QStringLiteral("kolme-salasana"));
        QVERIFY(model->removeRows(2, 1));
        // A renumbered company takes its password along.
        model->setNumber(1, 20);
        QVERIFY(model->save());
    }
    QSettings reread(settingsFile(), QSettings::IniFormat);
    const QStringList keys = reread.allKeys();
    QCOMPARE(keys.filter(QStringLiteral("settings/3/")), QStringList());
    QCOMPARE(keys.filter(QStringLiteral("password")), QStringList());
    QCOMPARE(reread.value(QStringLiteral("databases/settings/size")).toInt(), 2);

    QFile passwords(passwordFile());
    QVERIFY(passwords.open(QIODevice::ReadOnly));
    const QByteArray stored = passwords.readAll();
    QVERIFY(!stored.contains("kolme-salasana"));
    DatabasePasswordStore store(m_registry->appSettings());
    QCOMPARE(store.password(20), QStringLiteral("kaksi-salasana"));
    QCOMPARE(store.password(2), QString());
    QCOMPARE(store.password(3), QString());
}

// A list edited by hand may give two companies one number; each keeps the
// password it was given.
void tst_DatabaseTableModel::entriesSharingANumberKeepTheirPasswords()
{
    writeEntries({{{"number", 5}, {"name", "Eka"}, {"type", "postgresql"}, {"host", "a.example"},
                   {"databaseName", "eka"}, {"username", "norvela"}},
                  {{"number", 5}, {"name", "Toka"}, {"type", "postgresql"}, {"host", "b.example"},
                   {"databaseName", "toka"}, {"username", "norvela"}}});
    reloadRegistry();
    {
        auto model = newModel();
        model->setPassword(0, QStringLiteral("eka-salasana"));
        model->setPassword(1, QStringLiteral("toka-salasana"));
        QVERIFY2(model->save(), qPrintable(model->lastError()));
    }
    reloadRegistry();
    auto model = newModel();
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->password(0), QStringLiteral("eka-salasana"));
    QCOMPARE(model->password(1), QStringLiteral("toka-salasana"));
}

void tst_DatabaseTableModel::entriesSharingANumberFoundByTheirFields_data()
{
    QTest::addColumn<QList<QVariantMap>>("otherList");
    // The row whose server this program changes.
    QTest::addColumn<int>("changedRow");
    QTest::addColumn<QStringList>("entries");

    const QVariantMap first{{"number", 5}, {"name", "Eka"}, {"host", "a.example"}};
    const QVariantMap second{{"number", 5}, {"name", "Toka"}, {"host", "b.example"}};
    QVariantMap firstRenamed = first;
    firstRenamed.insert(QStringLiteral("name"), QStringLiteral("Eka uusi"));
    // Found where it stood among the entries of its number.
    QTest::newRow("the first renamed after a new one there, the first changed here")
        << QList<QVariantMap>{{{"number", 7}, {"name", "Uusi"}}, firstRenamed, second} << 0
        << QStringList{"7 Uusi ", "5 Eka uusi uusi.example", "5 Toka b.example"};
    QTest::newRow("the first removed there, the second changed here")
        << QList<QVariantMap>{second} << 1 << QStringList{"5 Toka uusi.example"};
    // The first stays removed; the second, which stood where it stood,
    // does not take its change.
    QTest::newRow("the first removed there, the first changed here")
        << QList<QVariantMap>{second} << 0 << QStringList{"5 Toka b.example"};
}

// Entries of one number (a list edited by hand) are told apart by their
// fields while another program changes the list.
void tst_DatabaseTableModel::entriesSharingANumberFoundByTheirFields()
{
    QFETCH(QList<QVariantMap>, otherList);
    QFETCH(int, changedRow);
    QFETCH(QStringList, entries);
    writeEntries({{{"number", 5}, {"name", "Eka"}, {"host", "a.example"}},
                  {{"number", 5}, {"name", "Toka"}, {"host", "b.example"}}});
    reloadRegistry();
    auto model = newModel();
    otherProgramWrites(otherList);
    model->setHost(changedRow, QStringLiteral("uusi.example"));
    QVERIFY2(model->save(), qPrintable(model->lastError()));
    QCOMPARE(storedEntries(), entries);
}

// Another program removed a PostgreSQL company and made one of the same name
// anew, under its number and with the file that was proposed for that name,
// but on another database. This program, which read the company before, finds
// it no longer in the list: a rename of it is told as lost and leaves the new
// company as it is, and Avaa finds it gone.
void tst_DatabaseTableModel::companyMadeAnewElsewhereOnAnotherDatabase()
{
    const QVariantMap file{{"number", 1}, {"name", "Xyritys"}, {"filename", m_folder->filePath("x.sqlite")}};
    QVariantMap server{{"number", 2}, {"name", "Pyritys"}, {"type", "postgresql"}, {"host", "db.example"},
                       {"port", 5432}, {"databaseName", "p"}, {"username", "norvela"},
                       {"filename", m_folder->filePath("pyritys.sqlite")}};
    writeEntries({file, server});
    reloadRegistry();
    auto renaming = newModel();
    auto opening = newModel();
    server.insert(QStringLiteral("databaseName"), QStringLiteral("p2"));
    otherProgramWrites({file, server});

    renaming->setName(1, QStringLiteral("P uusi"));
    QVERIFY2(renaming->save(), qPrintable(renaming->lastError()));
    QCOMPARE(renaming->lostEdits(), QStringList{"Pyritys"});
    QCOMPARE(storedEntries(QStringLiteral("databaseName")), (QStringList{"1 Xyritys ", "2 Pyritys p2"}));
    QVERIFY(opening->isInList(0));
    QVERIFY(!opening->isInList(1));
}

void tst_DatabaseTableModel::addedCompanyFile_data()
{
    // Entries that another program appends to Xyritys (1), Ayritys (2) and
    // Yyritys (3) while this program's list is open; files in the folder.
    QTest::addColumn<QList<QVariantMap>>("otherAdded");
    // The companies added here, each under the next number: its name, its
    // file in the folder and whether the user typed it (else it is the one
    // proposed for the name).
    QTest::addColumn<QList<QVariantMap>>("added");
    QTest::addColumn<QStringList>("entries");

    const QStringList three{"1 Xyritys x.sqlite", "2 Ayritys a.sqlite", "3 Yyritys y.sqlite"};
    QTest::newRow("a third company of one name")
        << QList<QVariantMap>{{{"number", 4}, {"name", "Uusi Oy"}, {"filename", "uusi-oy.sqlite"}},
                              {{"number", 5}, {"name", "Uusi Oy"}, {"filename", "uusi-oy-1.sqlite"}}}
        << QList<QVariantMap>{{{"name", "Uusi Oy"}, {"filename", "uusi-oy.sqlite"}}}
        << three + QStringList{"4 Uusi Oy uusi-oy.sqlite", "5 Uusi Oy uusi-oy-1.sqlite", "6 Uusi Oy uusi-oy-2.sqlite"};
    // Typed beside a company whose file was proposed: the proposed file is
    // checked against the list as the file holds it, the typed one is not.
    QTest::newRow("the file of another company typed")
        << QList<QVariantMap>{}
        << QList<QVariantMap>{{{"name", "Uusi Oy"}, {"filename", "uusi-oy.sqlite"}},
                              {{"name", "Kopio"}, {"filename", "x.sqlite"}, {"typed", true}}}
        << three + QStringList{"4 Uusi Oy uusi-oy.sqlite", "5 Kopio x.sqlite"};
}

// A company added here gets a file that no other company of the list as
// the file holds it names, when its file is the one proposed for its name;
// a file the user typed stays as typed.
void tst_DatabaseTableModel::addedCompanyFile()
{
    QFETCH(QList<QVariantMap>, otherAdded);
    QFETCH(QList<QVariantMap>, added);
    QFETCH(QStringList, entries);
    const auto inFolder = [this](QVariantMap entry) {
        entry.insert(QStringLiteral("filename"), m_folder->filePath(entry.value(QStringLiteral("filename")).toString()));
        return entry;
    };
    QList<QVariantMap> list{inFolder({{"number", 1}, {"name", "Xyritys"}, {"filename", "x.sqlite"}}),
                            inFolder({{"number", 2}, {"name", "Ayritys"}, {"filename", "a.sqlite"}}),
                            inFolder({{"number", 3}, {"name", "Yyritys"}, {"filename", "y.sqlite"}})};
    writeEntries(list);
    reloadRegistry();
    auto model = newModel();
    for (const QVariantMap &entry : otherAdded)
        list.append(inFolder(entry));
    otherProgramWrites(list);

    for (const QVariantMap &entry : added) {
        model->addDatabase(model->nextNumber(), entry.value(QStringLiteral("name")).toString(),
                           inFolder(entry).value(QStringLiteral("filename")).toString());
        model->setTemporaryFilename(model->rowCount() - 1, !entry.value(QStringLiteral("typed")).toBool());
    }
    QVERIFY2(model->save(), qPrintable(model->lastError()));
    QCOMPARE(storedEntries(QStringLiteral("filename")), entries);
}

// Two companies share a number (a list edited by hand). Removing one leaves
// the other the e-mail choice and the remembered search of the number; those
// of a number that no company has any more go.
void tst_DatabaseTableModel::removalLeavesTheNumberToItsOtherCompany()
{
    writeEntries({{{"number", 1}, {"name", "Xyritys"}, {"filename", m_folder->filePath("x.sqlite")}},
                  {{"number", 1}, {"name", "Ayritys"}, {"filename", m_folder->filePath("a.sqlite")}},
                  {{"number", 2}, {"name", "Yyritys"}, {"filename", m_folder->filePath("y.sqlite")}}});
    QSettings *settings = m_registry->appSettings();
    writeList(*settings, QStringLiteral("email/databases"),
              {{{"number", 1}, {"app", "kmail"}}, {{"number", 2}, {"app", "evolution"}}});
    writeList(*settings, QStringLiteral("search/databases"),
              {{{"number", 1}, {"text", "Ayrityksen haku"}}, {{"number", 2}, {"text", "Yyrityksen haku"}}});
    settings->sync();
    reloadRegistry();

    auto model = newModel();
    QVERIFY(model->removeRows(2, 1));
    QVERIFY(model->removeRows(0, 1));
    QVERIFY2(model->save(), qPrintable(model->lastError()));
    QCOMPARE(storedEntries(), QStringList{"1 Ayritys "});
    QCOMPARE(storedList(QStringLiteral("email/databases"), {"number", "app"}), QStringList{"1 kmail"});
    QCOMPARE(storedList(QStringLiteral("search/databases"), {"number", "text"}), QStringList{"1 Ayrityksen haku"});
}

// A password that an older version stored under the company's number alone
// stays while the company is listed, whatever a save of the list changes.
void tst_DatabaseTableModel::passwordUnderTheNumberAloneKept()
{
    writeEntries({{{"number", 1}, {"name", "Xyritys"}, {"filename", m_folder->filePath("x.sqlite")}},
                  {{"number", 2}, {"name", "Palvelin Oy"}, {"type", "postgresql"}, {"host", "db.example"},
                   {"port", 5432}, {"databaseName", "palvelin"}, {"username", "norvela"}}});
    QVERIFY(DatabasePasswordStore(m_registry->appSettings()).setPassword(2, QStringLiteral("vanha salasana")));
    reloadRegistry();
    auto model = newModel();
    QCOMPARE(model->password(1), QStringLiteral("vanha salasana"));

    model->setName(0, QStringLiteral("X uusi"));
    QVERIFY2(model->save(), qPrintable(model->lastError()));
    QCOMPARE(passwordsAsRead(), QStringList{"2 vanha salasana"});
    model->addDatabase(model->nextNumber(), QStringLiteral("Uusi Oy"), m_folder->filePath(QStringLiteral("uusi-oy.sqlite")));
    QVERIFY2(model->save(), qPrintable(model->lastError()));
    QCOMPARE(storedEntries(), (QStringList{"1 X uusi ", "2 Palvelin Oy db.example", "3 Uusi Oy "}));
    QCOMPARE(passwordsAsRead(), QStringList{"2 vanha salasana"});
}

// The company open in this program is Zyritys, one of two companies of
// number 3. A save that changes its entry carries along what the program
// remembers of it and, where the file still names it as the one opened
// last, "lastUsed" and "lastUsedEntry": the next start opens it again.
void tst_DatabaseTableModel::openCompanyFollowsItsEntry_data()
{
    // What this program changes: "file" (Zyritys's file), "number"
    // (Zyritys's number to 5), "other" (Yyritys's file) or "remove"
    // (Zyritys).
    QTest::addColumn<QString>("change");
    // Another program opened Xyritys after this one opened Zyritys.
    QTest::addColumn<bool>("openedElsewhere");
    // "lastUsed" and the file of "lastUsedEntry" after the save.
    QTest::addColumn<int>("lastUsed");
    QTest::addColumn<QString>("lastFile");
    // The open company as the registry knows it after the save.
    QTest::addColumn<int>("openNumber");
    QTest::addColumn<QString>("openFile");

    QTest::newRow("its file") << "file" << false << 3 << "z2.sqlite" << 3 << "z2.sqlite";
    QTest::newRow("its number") << "number" << false << 5 << "z.sqlite" << 5 << "z.sqlite";
    QTest::newRow("its file, another company opened elsewhere since")
        << "file" << true << 1 << "x.sqlite" << 3 << "z2.sqlite";
    QTest::newRow("the other company of its number") << "other" << false << 3 << "z.sqlite" << 3 << "z.sqlite";
    QTest::newRow("removed") << "remove" << false << 3 << "z.sqlite" << 3 << "z.sqlite";
}

void tst_DatabaseTableModel::openCompanyFollowsItsEntry()
{
    QFETCH(QString, change);
    QFETCH(bool, openedElsewhere);
    QFETCH(int, lastUsed);
    QFETCH(QString, lastFile);
    QFETCH(int, openNumber);
    QFETCH(QString, openFile);

    const auto file = [this](const char *name) { return m_folder->filePath(QLatin1String(name)); };
    const QVariantMap open{{"number", 3}, {"name", "Zyritys"}, {"filename", file("z.sqlite")}};
    writeEntries({{{"number", 1}, {"name", "Xyritys"}, {"filename", file("x.sqlite")}},
                  {{"number", 3}, {"name", "Yyritys"}, {"filename", file("y.sqlite")}},
                  open});
    // As the main window leaves it after opening Zyritys.
    QSettings *settings = m_registry->appSettings();
    settings->setValue(QStringLiteral("databases/lastUsed"), 3);
    settings->setValue(QStringLiteral("databases/lastUsedEntry/filename"), file("z.sqlite"));
    settings->sync();
    reloadRegistry();
    m_registry->setDatabaseNumber(3);
    m_registry->setDatabaseEntry(open);
    m_registry->setConnected(true);
    if (openedElsewhere) {
        QVERIFY(writeAsOtherProgram(settingsFile(), [&file](QSettings &other) {
            other.setValue(QStringLiteral("databases/lastUsed"), 1);
            other.setValue(QStringLiteral("databases/lastUsedEntry/filename"), file("x.sqlite"));
        }));
    }

    auto model = newModel();
    if (change == QLatin1String("file"))
        model->setFilename(2, file("z2.sqlite"));
    else if (change == QLatin1String("number"))
        model->setNumber(2, 5);
    else if (change == QLatin1String("other"))
        model->setFilename(1, file("y2.sqlite"));
    else
        QVERIFY(model->removeRows(2, 1));
    QVERIFY2(model->save(), qPrintable(model->lastError()));

    QSettings reread(settingsFile(), QSettings::IniFormat);
    QCOMPARE(reread.value(QStringLiteral("databases/lastUsed")).toInt(), lastUsed);
    QCOMPARE(reread.value(QStringLiteral("databases/lastUsedEntry/filename")).toString(),
             file(qPrintable(lastFile)));
    QCOMPARE(m_registry->databaseNumber(), openNumber);
    QCOMPARE(m_registry->databaseEntry().value(QStringLiteral("filename")).toString(), file(qPrintable(openFile)));
}

// Another program changed a company's user name, and its password went to
// the key of that name, while the user here typed a new password for the
// user this program showed: that user's password never goes to the other
// user. The other program's user and password stay, and the save tells it.
void tst_DatabaseTableModel::newPasswordNotStoredForAUserChangedElsewhere()
{
    const QVariantMap file{{"number", 1}, {"name", "Xyritys"}, {"filename", m_folder->filePath("x.sqlite")}};
    QVariantMap server{{"number", 2}, {"name", "Palvelin Oy"}, {"type", "postgresql"}, {"host", "db.example"},
                       {"port", 5432}, {"databaseName", "palvelin"}, {"username", "norvela"}};
    writeEntries({file, server});
    DatabasePasswordStore::Changes stored;
    stored.set.insert(DatabasePasswordStore::entryKey(server), QStringLiteral("vanha salasana"));
    QVERIFY(DatabasePasswordStore(m_registry->appSettings()).updateEntryPasswords(stored));
    reloadRegistry();
    auto model = newModel();
    QCOMPARE(model->password(1), QStringLiteral("vanha salasana"));

    DatabasePasswordStore::Changes moved;
    moved.remove.insert(DatabasePasswordStore::entryKey(server));
    server.insert(QStringLiteral("username"), QStringLiteral("kirjanpito"));
    moved.set.insert(DatabasePasswordStore::entryKey(server), QStringLiteral("vanha salasana"));
    otherProgramWrites({file, server});
    QVERIFY(DatabasePasswordStore(m_registry->appSettings()).updateEntryPasswords(moved));

    model->setPassword(1, QStringLiteral("uusi salasana"));
    QVERIFY2(model->save(), qPrintable(model->lastError()));
    QCOMPARE(storedEntries(QStringLiteral("username")), (QStringList{"1 Xyritys ", "2 Palvelin Oy kirjanpito"}));
    QCOMPARE(passwordsAsRead(), QStringList{"2 vanha salasana"});
    QCOMPARE(model->unstoredPasswords(), QStringList{"Palvelin Oy"});
    QCOMPARE(model->lostEdits(), QStringList());
}

// Another program adds a company with a password the moment this program's
// write of the list lets go of the settings file's lock: the password stays,
// for this program takes the keys that no company uses out of the password
// file before it lets go of that lock.
//
// The locks order the programs. This program reaches the settings file
// through a link and saves in a thread of its own. A value set into a
// settings object on the link is written by the save: before the save takes
// the file's lock, and once it has let go of it, under the lock that
// QSettings takes for its writes through the link. The test holds the
// file's lock until the first such value is in the file, then sets another
// and holds the link's lock: once its list is in the file, the program goes
// no further than the link's lock until the other program (this executable
// in a mode of its own), waiting for the file's lock, has added its company.
void tst_DatabaseTableModel::passwordStoredRightAfterTheReleaseStays()
{
    writeEntries({{{"number", 1}, {"name", "Xyritys"}, {"filename", m_folder->filePath("x.sqlite")}},
                  {{"number", 2}, {"name", "Palvelin Oy"}, {"type", "postgresql"}, {"host", "db.example"},
                   {"port", 5432}, {"databaseName", "palvelin"}, {"username", "norvela"}}});
    const QString link = m_folder->filePath(QStringLiteral("linkki.conf"));
    QVERIFY(QFile::link(settingsFile(), link));
    m_registry->loadSettings(link);
    DatabaseTableModel model(m_registry.get());
    model.load();
    model.setName(0, QStringLiteral("X uusi"));

    bool saved = false;
    std::unique_ptr<QThread> program(QThread::create([&model, &saved]() { saved = model.save(); }));
    const auto finished = qScopeGuard([&program]() { program->wait(); });
    QSettings direct(link, QSettings::IniFormat);
    // Written by the program's save only, never by this object's own timer.
    const auto setDirectly = [&direct](const QString &key) {
        direct.setValue(key, true);
        QCoreApplication::removePostedEvents(&direct, QEvent::UpdateRequest);
    };
    QLockFile fileLock(QFileInfo(settingsFile()).canonicalFilePath() + QStringLiteral(".lock"));
    QLockFile linkLock(link + QStringLiteral(".lock"));
    const auto fileHolds = [this](const QByteArray &text) {
        QFile file(settingsFile());
        return file.open(QIODevice::ReadOnly) && file.readAll().contains(text);
    };

    QVERIFY(fileLock.tryLock(0));
    setDirectly(QStringLiteral("direct/first"));
    program->start();
    QTRY_VERIFY_WITH_TIMEOUT(fileHolds("first=true"), 60000);
    setDirectly(QStringLiteral("direct/later"));
    QVERIFY(linkLock.tryLock(0));
    fileLock.unlock();
    QTRY_VERIFY_WITH_TIMEOUT(storedEntries().contains(QStringLiteral("1 X uusi ")), 60000);

    QProcess other;
    other.setProcessChannelMode(QProcess::ForwardedChannels);
    other.start(QCoreApplication::applicationFilePath(), {QLatin1String(addCompanyArgument), settingsFile()});
    QVERIFY(other.waitForFinished(60000));
    QCOMPARE(other.exitStatus(), QProcess::NormalExit);
    QCOMPARE(other.exitCode(), 0);
    linkLock.unlock();
    program->wait();
    QVERIFY(saved);
    QCOMPARE(storedEntries(), (QStringList{"1 X uusi ", "2 Palvelin Oy db.example", "3 Kolmas Oy db.example"}));
    QCOMPARE(passwordsAsRead(), QStringList{"3 kolmas salasana"});
}

// A company given another port while the password file cannot be written:
// the list stays as it was, where the company still finds its password, and
// the next save moves the password under the company's new key.
void tst_DatabaseTableModel::keyChangeWaitsForThePasswordFile()
{
    writeEntries({{{"number", 2}, {"name", "Palvelin Oy"}, {"type", "postgresql"}, {"host", "db.example"},
                   {"port", 5432}, {"databaseName", "palvelin"}, {"username", "norvela"}}});
    reloadRegistry();
    {
        auto model = newModel();
        model->setPassword(0, QStringLiteral("salainen"));
        QVERIFY2(model->save(), qPrintable(model->lastError()));
    }
    reloadRegistry();
    auto model = newModel();
    model->setPort(0, 5433);
    const QString aside = passwordFile() + QStringLiteral(".aside");
    QVERIFY(QFile::rename(passwordFile(), aside));
    QVERIFY(QDir().mkpath(passwordFile()));
    QVERIFY(!model->save());
    QVERIFY(!model->listSaved());
    QVERIFY(model->lastError().contains(passwordFile()));
    QCOMPARE(storedEntries(QStringLiteral("port")), QStringList{"2 Palvelin Oy 5432"});

    QVERIFY(QDir().rmdir(passwordFile()));
    QVERIFY(QFile::rename(aside, passwordFile()));
    QVERIFY2(model->save(), qPrintable(model->lastError()));
    QCOMPARE(storedEntries(QStringLiteral("port")), QStringList{"2 Palvelin Oy 5433"});
    QCOMPARE(passwordsAsRead(), QStringList{"2 salainen"});
}

void tst_DatabaseTableModel::unwritablePasswordFileReported()
{
    auto model = newModel();
    model->addDatabase(1, QStringLiteral("Palvelin Oy"), QString());
    model->setPassword(0, QStringLiteral("salasana"));
    // A folder where the password file belongs cannot be replaced by a file.
    QVERIFY(QDir().mkpath(passwordFile()));
    QVERIFY(!model->save());
    QVERIFY(model->lastError().contains(passwordFile()));
    // The settings file still holds the list the passwords belong to.
    QSettings reread(settingsFile(), QSettings::IniFormat);
    QCOMPARE(reread.value(QStringLiteral("databases/settings/size"), -1).toInt(), -1);
}

// A company with a password is removed while the password file cannot be
// read: the list is written without it and the failure is told. Once the
// file can be read again, the next save removes the password from it.
void tst_DatabaseTableModel::passwordOfRemovedCompanyGoesAtTheNextSave()
{
    writeEntries({{{"number", 1}, {"name", "Tiedosto Oy"}, {"type", "sqlite"}},
                  {{"number", 2}, {"name", "Palvelin Oy"}, {"type", "postgresql"}, {"host", "db.example"},
                   {"port", 5432}, {"databaseName", "palvelin"}, {"username", "norvela"}}});
    reloadRegistry();
    {
        auto model = newModel();
        model->setPassword(1, QStringLiteral("salainen"));
        QVERIFY2(model->save(), qPrintable(model->lastError()));
    }
    const auto passwordsHeld = [this]() {
        QFile file(passwordFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
    };
    QVERIFY(passwordsHeld().contains("salainen"));

    reloadRegistry();
    auto model = newModel();
    QCOMPARE(model->password(1), QStringLiteral("salainen"));
    {
        BlockedFile blocked(passwordFile());
        QVERIFY(blocked.isBlocked());
        QVERIFY(model->removeRows(1, 1));
        QVERIFY(!model->save());
        QVERIFY2(model->lastError().contains(passwordFile()), qPrintable(model->lastError()));
        // The list is written all the same.
        QCOMPARE(storedEntries(), QStringList{"1 Tiedosto Oy "});
        QVERIFY(blocked.restore());
    }
    QVERIFY(passwordsHeld().contains("salainen"));

    QVERIFY2(model->save(), qPrintable(model->lastError()));
    QVERIFY2(!passwordsHeld().contains("salainen"), passwordsHeld().constData());
    QCOMPARE(DatabasePasswordStore(m_registry->appSettings()).password(2), QString());
    QCOMPARE(storedEntries(), QStringList{"1 Tiedosto Oy "});
    // Nothing waits for a later save any more.
    reloadRegistry();
    auto reloaded = newModel();
    QCOMPARE(reloaded->rowCount(), 1);
    QVERIFY(reloaded->save());
}

void tst_DatabaseTableModel::listSizeTypedByHand_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("size"); // written as the list's size

    QTest::newRow("the largest number, one entry") << 1 << std::numeric_limits<int>::max();
    QTest::newRow("five, three entries") << 3 << 5;
}

// A size typed by hand into the settings file lists the entries there are,
// and the next save of the list writes its true size.
void tst_DatabaseTableModel::listSizeTypedByHand()
{
    QFETCH(int, entries);
    QFETCH(int, size);
    QList<QVariantMap> list;
    for (int number = 1; number <= entries; ++number)
        list.append({{"number", number}, {"name", QStringLiteral("Yritys %1").arg(number)}});
    writeEntries(list);
    m_registry->appSettings()->setValue(QStringLiteral("databases/settings/size"), size);
    m_registry->appSettings()->sync();
    reloadRegistry();

    auto model = newModel();
    QCOMPARE(model->rowCount(), entries);
    QCOMPARE(model->number(entries - 1), entries);
    model->setName(0, QStringLiteral("Uusi nimi Oy"));
    QVERIFY2(model->save(), qPrintable(model->lastError()));
    QSettings reread(settingsFile(), QSettings::IniFormat);
    QCOMPARE(reread.value(QStringLiteral("databases/settings/size")).toInt(), entries);
    QCOMPARE(storedEntries().first(), QStringLiteral("1 Uusi nimi Oy "));
}

// An entry typed by hand at the largest number an int holds, with the
// size to match: the list is its three entries, and the next save writes
// them at one to three.
void tst_DatabaseTableModel::keyTypedFarPastTheOthers()
{
    writeEntries({{{"number", 1}, {"name", "Yritys 1"}}, {{"number", 2}, {"name", "Yritys 2"}}});
    QSettings *settings = m_registry->appSettings();
    settings->setValue(QStringLiteral("databases/settings/2147483647/number"), 9);
    settings->setValue(QStringLiteral("databases/settings/2147483647/name"), QStringLiteral("Kaukana Oy"));
    settings->setValue(QStringLiteral("databases/settings/size"), std::numeric_limits<int>::max());
    settings->sync();
    reloadRegistry();

    auto model = newModel();
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(model->number(2), 9);
    model->setName(0, QStringLiteral("Uusi nimi Oy"));
    QVERIFY2(model->save(), qPrintable(model->lastError()));
    QCOMPARE(storedEntries(), (QStringList{"1 Uusi nimi Oy ", "2 Yritys 2 ", "9 Kaukana Oy "}));
    QFile file(settingsFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    QVERIFY2(!written.contains("2147483647") && written.contains("settings\\size=3\n"), written.constData());
}

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], addCompanyArgument) == 0) {
        QCoreApplication application(argc, argv);
        return addCompanyWithPassword(QString::fromLocal8Bit(argv[2]));
    }
    QApplication application(argc, argv);
    application.setAttribute(Qt::AA_Use96Dpi, true);
    tst_DatabaseTableModel test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_databasetablemodel.moc"
