/*
 * Tests EditableBankAccountTableModel, the editable working copy of the registry's bank accounts.
 * It checks the columns and headers, how typed account numbers, BICs and the print flag are
 * cleaned, and how rows move. Memory-only cases build the model on a bare Registry. Database cases
 * open a TestCompany on each backend, seed rows with store(), load them with fetchBankAccounts()
 * and copyFromRegistry(), and save inside a transaction that ends in commit() plus committed(), or
 * in rollback(). storedAccounts() reads the table back directly, and StatementCounter shows how
 * many statements each save issued.
 */
#include "core/bankaccount.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/main/mainmodel.h"
#include "gui/settings/editablebankaccounttablemodel.h"
#include "tests/gui/support/statementcounter.h"
#include "tests/gui/support/testcompany.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

// Each private slot is one case and Qt Test runs them in declaration order, calling cleanup()
// after each, so every database case must call openCompany() itself.
class TestEditableBankAccountTableModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void passesModelTester();
    void convertsAccountNumbers_data();
    void convertsAccountNumbers();
    void editsCells();
    void movesRows();
    void savesOrderRemovalsAndRestores_data();
    void savesOrderRemovalsAndRestores();
    void failedSaveLeavesDatabaseAndWorkingCopy_data();
    void failedSaveLeavesDatabaseAndWorkingCopy();
    void moveKeepsOtherProgramsChanges_data();
    void moveKeepsOtherProgramsChanges();

private:
    // Builds a fresh company, registry and main model for the named backend; if the company cannot
    // be opened, the QVERIFY records a failure for the running case.
    void openCompany(const QString &backend);
    // Writes one account through Query, bypassing the model, and can mark it deleted afterwards;
    // returns the id that saveBankAccount() assigned, or -1 if either write fails, which callers
    // check with >= 0.
    int store(const QString &name, const QString &iban, int rowNumber, bool deleted = false);
    // "name:row_number:deleted" of every stored account, by id.
    QStringList storedAccounts();

    // Owned per case and released by cleanup(); the memory-only cases never set them.
    std::unique_ptr<TestCompany> m_company;
    std::unique_ptr<Registry> m_registry;
    std::unique_ptr<MainModel> m_mainModel;
};

void TestEditableBankAccountTableModel::initTestCase()
{
    // The expected header and cell texts below are compared under this default locale, set once
    // for all cases.
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
}

void TestEditableBankAccountTableModel::cleanup()
{
    // Released in reverse order of creation: the main model was handed the registry's pointer, so
    // it goes first, and the company goes last.
    m_mainModel.reset();
    m_registry.reset();
    m_company.reset();
}

void TestEditableBankAccountTableModel::openCompany(const QString &backend)
{
    m_company = std::make_unique<TestCompany>(backend);
    m_registry = std::make_unique<Registry>();
    m_mainModel = std::make_unique<MainModel>(m_registry.get());
    QVERIFY(m_company->open(m_registry.get(), m_mainModel.get()));
}

int TestEditableBankAccountTableModel::store(const QString &name, const QString &iban, int rowNumber, bool deleted)
{
    std::unique_ptr<Query> query(m_registry->database()->query());
    BankAccount account;
    account.name = name;
    account.shortName = name;
    account.iban = iban;
    account.rowNumber = rowNumber;
    // saveBankAccount() fills in account.id, and the delete needs that id, so it can only run
    // after a successful save.
    if (!query->saveBankAccount(&account))
        return -1;
    if (deleted && !query->deleteBankAccount(account.id))
        return -1;
    return account.id;
}

QStringList TestEditableBankAccountTableModel::storedAccounts()
{
    // Uses the registry database's named connection, so it sees what the model's saves wrote on
    // that connection, whether or not it has been committed yet.
    QSqlQuery query(QSqlDatabase::database(m_registry->database()->connectionName()));
    QStringList accounts;
    if (!query.exec(QStringLiteral("SELECT name, row_number, deleted FROM bank_account ORDER BY id")))
        return {query.lastError().text()};
    while (query.next()) {
        // The deleted flag becomes 1 or 0, so B at row number 1, deleted, reads "B:1:1".
        accounts << QStringLiteral("%1:%2:%3")
                        .arg(query.value(0).toString())
                        .arg(query.value(1).toInt())
                        .arg(query.value(2).toBool() ? 1 : 0);
    }
    return accounts;
}

void TestEditableBankAccountTableModel::passesModelTester()
{
    // A bare Registry with no database, because this case exercises only the in-memory model.
    Registry registry;
    EditableBankAccountTableModel model(&registry);
    // The tester checks every index and signal the model produces for the rest of the case against
    // the item-model contract, and reports through QtTest.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.columnCount(), 5);
    const QStringList headers{"Nimi", "IBAN", "BIC", "Lyhyt nimi", "Tulostetaan"};
    for (int column = 0; column < headers.size(); ++column)
        QCOMPARE(model.headerData(column, Qt::Horizontal).toString(), headers.at(column));
    // Column 5 is one past the last header and must give an invalid QVariant.
    QVERIFY(!model.headerData(5, Qt::Horizontal).isValid());

    for (int row = 0; row < 3; ++row) {
        QVERIFY(model.insertRow(row));
        // A new row takes its insertion position as its row number and starts out visible.
        QCOMPARE(model.bankAccount(row)->rowNumber, row);
        QVERIFY(model.bankAccount(row)->visible);
        QVERIFY(model.setData(model.index(row, 0), QStringLiteral("Tili %1").arg(row)));
    }
    QVERIFY(model.moveRow(0, 2));
    QVERIFY(model.moveRow(2, 1));
    // The second argument is the row's final index; 3 is past the last of three rows, so the move
    // is refused.
    QVERIFY(!model.moveRow(2, 3));
    QVERIFY(model.removeRow(1));
    // After the removal only rows 0 and 1 remain, so row 2 is out of range.
    QVERIFY(!model.removeRow(2));
    QCOMPARE(model.rowCount(), 2);
    // copyToRegistry() hands the rows over and empties the model; copying back twice still gives
    // two rows, so copyFromRegistry() replaces the working copy instead of appending to it.
    model.copyToRegistry();
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(registry.bankAccountCount(), 2);
    model.copyFromRegistry();
    QCOMPARE(model.rowCount(), 2);
    model.copyFromRegistry();
    QCOMPARE(model.rowCount(), 2);
}

void TestEditableBankAccountTableModel::convertsAccountNumbers_data()
{
    // Each case gives the text typed into the IBAN column, the string kept in the account and the
    // grouped text the cell displays.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");

    QTest::newRow("short bban") << QStringLiteral("123456-785") << QStringLiteral("FI2112345600000785")
                                << QStringLiteral("FI21 1234 5600 0007 85");
    QTest::newRow("14 digits") << QStringLiteral("12345600000785") << QStringLiteral("FI2112345600000785")
                               << QStringLiteral("FI21 1234 5600 0007 85");
    QTest::newRow("bank 5") << QStringLiteral("500001-23") << QStringLiteral("FI4850000120000003")
                            << QStringLiteral("FI48 5000 0120 0000 03");
    QTest::newRow("check below 10") << QStringLiteral("123456-6") << QStringLiteral("FI0512345600000006")
                                    << QStringLiteral("FI05 1234 5600 0000 06");
    // Surrounding and inner spaces are dropped and the letters are uppercased.
    QTest::newRow("iban in groups") << QStringLiteral(" fi21 1234 5600 0007 85 ")
                                    << QStringLiteral("FI2112345600000785") << QStringLiteral("FI21 1234 5600 0007 85");
    // A grouped 14-digit number stays a BBAN, unlike the dashed and ungrouped forms above; it only
    // loses its spaces and is grouped again for display.
    QTest::newRow("bban in groups") << QStringLiteral("1234 5600 0007 85") << QStringLiteral("12345600000785")
                                    << QStringLiteral("1234 5600 0007 85");
    // A non-Finnish IBAN loses its dot and spaces, is uppercased and keeps its own country code.
    QTest::newRow("foreign iban") << QStringLiteral("de89 3704.0044 0532 0130 00")
                                  << QStringLiteral("DE89370400440532013000")
                                  << QStringLiteral("DE89 3704 0044 0532 0130 00");
    // Blank input stores an empty string, not a converted number.
    QTest::newRow("empty") << QStringLiteral("  ") << QString() << QString();
}

void TestEditableBankAccountTableModel::convertsAccountNumbers()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(QString, shown);

    Registry registry;
    EditableBankAccountTableModel model(&registry);
    QVERIFY(model.insertRow(0));
    QVERIFY(model.setData(model.index(0, 1), typed));
    QCOMPARE(model.bankAccount(0)->iban, stored);
    // The iban is never null even for blank input, so an empty account number is stored as ""
    // rather than as a null string.
    QVERIFY(!model.bankAccount(0)->iban.isNull());
    // EditRole gives the stored form for the editor, and DisplayRole gives the form grouped in
    // fours.
    QCOMPARE(model.index(0, 1).data(Qt::EditRole).toString(), stored);
    QCOMPARE(model.index(0, 1).data().toString(), shown);
}

void TestEditableBankAccountTableModel::editsCells()
{
    Registry registry;
    EditableBankAccountTableModel model(&registry);
    QVERIFY(model.insertRow(0));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    // Naming a new account names it short too, once.
    QVERIFY(model.setData(model.index(0, 0), QStringLiteral(" Osuuspankki ")));
    QCOMPARE(model.index(0, 3).data().toString(), QStringLiteral("Osuuspankki"));
    // The first naming emits two dataChanged signals, the short name in column 3 first; the typed
    // name is also trimmed.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.at(0).at(0).toModelIndex(), model.index(0, 3));
    // Now that a short name exists, a rename changes only the name and adds a single signal.
    QVERIFY(model.setData(model.index(0, 0), QStringLiteral("OP Yrityspankki")));
    QCOMPARE(model.bankAccount(0)->shortName, QStringLiteral("Osuuspankki"));
    QCOMPARE(changed.count(), 3);

    // The BIC is stored uppercased.
    QVERIFY(model.setData(model.index(0, 2), QStringLiteral("okoyfihh")));
    QCOMPARE(model.index(0, 2).data().toString(), QStringLiteral("OKOYFIHH"));

    QCOMPARE(model.index(0, 4).data().toString(), QStringLiteral("Tulostetaan"));
    // Column 4 edits as an integer that is 0 while the account is visible and 1 when it is hidden;
    // the display text switches between two fixed strings.
    QCOMPARE(model.index(0, 4).data(Qt::EditRole).toInt(), 0);
    QVERIFY(model.setData(model.index(0, 4), 1));
    QVERIFY(!model.bankAccount(0)->visible);
    QCOMPARE(model.index(0, 4).data().toString(), QStringLiteral("Ei tulosteta"));
    QCOMPARE(model.index(0, 4).data(Qt::EditRole).toInt(), 1);
    QVERIFY(model.setData(model.index(0, 4), 0));
    QVERIFY(model.bankAccount(0)->visible);
    // The column gives no tooltip.
    QVERIFY(!model.index(0, 4).data(Qt::ToolTipRole).isValid());
}

void TestEditableBankAccountTableModel::movesRows()
{
    Registry registry;
    EditableBankAccountTableModel model(&registry);
    for (int row = 0; row < 3; ++row) {
        QVERIFY(model.insertRow(row));
        // Names are written through the returned pointer, which changes the working copy directly
        // without emitting signals.
        model.bankAccount(row)->name = QString::number(row);
    }
    // The second argument is the final index, so -1 and 3 (past the last of three rows) are
    // refused, and moving row 2 to 1 gives the order 0, 2, 1.
    QVERIFY(!model.moveRow(0, -1));
    QVERIFY(!model.moveRow(2, 3));
    QVERIFY(model.moveRow(2, 1));
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names << model.bankAccount(row)->name;
    QCOMPARE(names, (QStringList{"0", "2", "1"}));
}

void TestEditableBankAccountTableModel::savesOrderRemovalsAndRestores_data()
{
    QTest::addColumn<QString>("backend");
    // Each database case runs once for each backend named here.
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}

void TestEditableBankAccountTableModel::savesOrderRemovalsAndRestores()
{
    QFETCH(QString, backend);
    openCompany(backend);
    // Row numbers 0 to 2 set the stored order. The fourth account is stored deleted at row number
    // 3, and the model shows only the three live ones.
    const int a = store(QStringLiteral("A"), QStringLiteral("FI2112345600000785"), 0);
    const int b = store(QStringLiteral("B"), QStringLiteral("FI4850000120000003"), 1);
    const int c = store(QStringLiteral("C"), QStringLiteral("FI0512345600000006"), 2);
    const int old = store(QStringLiteral("Vanha"), QStringLiteral("FI5910000000000001"), 3, true);
    QVERIFY(a >= 0 && b >= 0 && c >= 0 && old >= 0);
    Database *database = m_registry->database();
    std::unique_ptr<Query> query(database->query());
    // The registry has to be filled from the database before the model copies from it.
    QVERIFY(m_registry->fetchBankAccounts(query.get()));

    EditableBankAccountTableModel model(m_registry.get());
    // Keeps checking the model contract through the moves, removals and inserts below.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.copyFromRegistry();
    QCOMPARE(model.rowCount(), 3);

    // A change alone writes only that account.
    StatementCounter counter;
    QVERIFY(model.setData(model.index(1, 2), QStringLiteral("okoyfihh")));
    QVERIFY(database->transaction());
    QVERIFY(model.saveBankAccounts(query.get()));
    QVERIFY(database->commit());
    // committed() is called only after commit() succeeds; the failure case in the next test never
    // calls it after a rollback.
    model.committed();
    QCOMPARE(counter.writes().size(), 1);

    // C to the top, B removed, the deleted old account typed in again as
    // a BBAN.
    QVERIFY(model.moveRow(2, 0));
    QVERIFY(model.removeRow(2));
    QVERIFY(model.insertRow(2));
    QVERIFY(model.setData(model.index(2, 0), QStringLiteral("Palautettu")));
    QVERIFY(model.setData(model.index(2, 1), QStringLiteral("100000-1")));
    counter.clear();
    QVERIFY(database->transaction());
    QVERIFY2(model.saveBankAccounts(query.get()), qPrintable(query->lastError()));
    QVERIFY(database->commit());
    model.committed();
    // Four writes: new row numbers for C and A, B marked deleted, and the deleted account taken
    // back under its new name and place instead of being inserted anew.
    QCOMPARE(counter.writes().size(), 4);
    // The restored row reuses the old account's id.
    QCOMPARE(model.bankAccount(2)->id, old);
    // In id order, B keeps its row number 1 but is flagged deleted, while the live accounts' row
    // numbers follow their new positions.
    QCOMPARE(storedAccounts(), (QStringList{"A:1:0", "B:1:1", "C:0:0", "Palautettu:2:0"}));

    counter.clear();
    QVERIFY(database->transaction());
    QVERIFY(model.saveBankAccounts(query.get()));
    QVERIFY(database->commit());
    model.committed();
    // Nothing has changed since the last commit, so the counter records no statement at all.
    QCOMPARE(counter.statements(), QStringList());

    model.copyToRegistry();
    // The registry reports three accounts yet still finds B, with the deleted flag the save set.
    QCOMPARE(m_registry->bankAccountCount(), 3);
    bool found = false;
    QVERIFY(m_registry->bankAccountById(b, found)->deleted);
}

void TestEditableBankAccountTableModel::failedSaveLeavesDatabaseAndWorkingCopy_data()
{
    // Runs on the same backends as savesOrderRemovalsAndRestores.
    savesOrderRemovalsAndRestores_data();
}

void TestEditableBankAccountTableModel::failedSaveLeavesDatabaseAndWorkingCopy()
{
    QFETCH(QString, backend);
    openCompany(backend);
    const int a = store(QStringLiteral("A"), QStringLiteral("FI2112345600000785"), 0);
    const int b = store(QStringLiteral("B"), QStringLiteral("FI4850000120000003"), 1);
    // The deleted account and C share row number 2, but only C is live, so the model shows A, B,
    // C.
    const int old = store(QStringLiteral("Vanha"), QStringLiteral("FI5910000000000001"), 2, true);
    const int c = store(QStringLiteral("C"), QStringLiteral("FI0512345600000006"), 2);
    QVERIFY(a >= 0 && b >= 0 && c >= 0 && old >= 0);
    Database *database = m_registry->database();
    std::unique_ptr<Query> query(database->query());
    QVERIFY(m_registry->fetchBankAccounts(query.get()));
    // Snapshot that every rolled-back save must leave unchanged.
    const QStringList before = storedAccounts();

    EditableBankAccountTableModel model(m_registry.get());
    model.copyFromRegistry();
    QVERIFY(model.removeRow(0)); // A
    // After A's removal the rows are B and C; the restored account goes in at 1 and a new one at
    // 2, giving B, Palautettu, Uusi, C.
    QVERIFY(model.insertRow(1));
    QVERIFY(model.setData(model.index(1, 0), QStringLiteral("Palautettu")));
    QVERIFY(model.setData(model.index(1, 1), QStringLiteral("FI5910000000000001")));
    QVERIFY(model.insertRow(2));
    QVERIFY(model.setData(model.index(2, 0), QStringLiteral("Uusi")));
    QVERIFY(model.moveRow(0, 3)); // B last
    // B has gone from the database behind the dialog's back.
    BankAccount *broken = model.bankAccount(3);
    QCOMPARE(broken->id, b);
    // An id with no stored row makes the save of B's position fail, and the save returns false.
    broken->id = b + 1000;

    QVERIFY(database->transaction());
    // Rolling back must undo whatever the failed save wrote, so the table equals the snapshot.
    QVERIFY(!model.saveBankAccounts(query.get()));
    QVERIFY(database->rollback());
    QCOMPARE(storedAccounts(), before);
    // The working copy stays as the user made it: the new and restored rows keep id -1, and B
    // keeps its old row number 1 although it now sits at row 3.
    QCOMPARE(model.bankAccount(0)->id, -1);
    QCOMPARE(model.bankAccount(0)->name, QStringLiteral("Palautettu"));
    QCOMPARE(model.bankAccount(1)->id, -1);
    QCOMPARE(model.bankAccount(2)->id, c);
    QCOMPARE(model.bankAccount(2)->rowNumber, 2);
    QCOMPARE(broken->rowNumber, 1);

    // With B's id mended the save succeeds but is rolled back without committed(); the next save
    // must then still write everything.
    broken->id = b;
    QVERIFY(database->transaction());
    QVERIFY(model.saveBankAccounts(query.get()));
    QVERIFY(database->rollback());
    QCOMPARE(storedAccounts(), before);

    QVERIFY(database->transaction());
    QVERIFY2(model.saveBankAccounts(query.get()), qPrintable(query->lastError()));
    QVERIFY(database->commit());
    model.committed();
    // In id order: A deleted at its old row number 0, B moved to 3, the old account restored as
    // Palautettu at 0, C at 2, and the new account inserted last at 1.
    QCOMPARE(storedAccounts(), (QStringList{"A:0:1", "B:3:0", "Palautettu:0:0", "C:2:0", "Uusi:1:0"}));
}

void TestEditableBankAccountTableModel::moveKeepsOtherProgramsChanges_data()
{
    savesOrderRemovalsAndRestores_data();
}

// Rows that the user only moved get their new places, and nothing else of
// the dialog's copy: what another program stored in them since stays, and
// the copy takes it.
void TestEditableBankAccountTableModel::moveKeepsOtherProgramsChanges()
{
    QFETCH(QString, backend);
    openCompany(backend);
    const int a = store(QStringLiteral("A"), QStringLiteral("FI2112345600000785"), 0);
    const int b = store(QStringLiteral("B"), QStringLiteral("FI4850000120000003"), 1);
    const int c = store(QStringLiteral("C"), QStringLiteral("FI0512345600000006"), 2);
    QVERIFY(a >= 0 && b >= 0 && c >= 0);
    Database *database = m_registry->database();
    std::unique_ptr<Query> query(database->query());
    QVERIFY(m_registry->fetchBankAccounts(query.get()));
    EditableBankAccountTableModel model(m_registry.get());
    model.copyFromRegistry();

    // These updates go around the model, so its copy still holds B's old names and shows C as
    // live.
    QVERIFY(m_company->runStatement(
        QStringLiteral("UPDATE bank_account SET name = 'B toinen', short_name = 'Bt' WHERE id = %1").arg(b)));
    QVERIFY(m_company->runStatement(QStringLiteral("UPDATE bank_account SET deleted = TRUE WHERE id = %1").arg(c)));
    // B to the top; A edited here.
    QVERIFY(model.moveRow(1, 0));
    QVERIFY(model.setData(model.index(1, 0), QStringLiteral("A uusi")));
    QVERIFY(database->transaction());
    // B was only moved, so only its place is saved; A's edit is written as well.
    QVERIFY2(model.saveBankAccounts(query.get()), qPrintable(query->lastError()));
    QVERIFY(database->commit());
    model.committed();
    // B keeps the other program's name under its new row number 0, and C, neither moved nor
    // edited, stays deleted at row number 2.
    QCOMPARE(storedAccounts(), (QStringList{"A uusi:1:0", "B toinen:0:0", "C:2:1"}));
    // After committed() the moved row in the working copy carries the names read back from the
    // database.
    QCOMPARE(model.bankAccount(0)->name, QStringLiteral("B toinen"));
    QCOMPARE(model.bankAccount(0)->shortName, QStringLiteral("Bt"));
}

// QTEST_MAIN supplies main(); the .moc include is needed because this Q_OBJECT class is declared
// in the .cpp.
QTEST_MAIN(TestEditableBankAccountTableModel)
#include "tst_editablebankaccounttablemodel.moc"
