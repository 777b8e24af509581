#include "db/databasepasswordstore.h"
#include "db/registry.h"
#include "db/settingsfilewrite.h"
#include "gui/settings/databasedialog.h"
#include "gui/widgets/icondndframe.h"
#include "tests/gui/support/dialogkeys.h"
#include "tests/gui/support/modalanswerer.h"
#include "tests/support/filestate.h"
#include "tests/support/otherprogramwrite.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

// The company list: proposing file names, editing, removing, saving on
// Close and not on Escape, opening the folder and the launcher's texts.
class tst_DatabaseDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void form();
    void proposedFilename_data();
    void proposedFilename();
    void unnamedCompanies();
    void filenameChosenByHandStays();
    void postgresqlEntry();
    void closeSavesEscapeDoesNot();
    void sortColumnRestored();
    void closeWithoutChangeLeavesFileUntouched();
    void closeJudgesEachWriteAlone();
    void closeKeepsCompanyAddedElsewhere();
    void failedCloseKeepsEdits();
    void twoProgramsEditTheList_data();
    void twoProgramsEditTheList();
    void failedWriteLeavesNothingBehind_data();
    void failedWriteLeavesNothingBehind();
    void unwritableSortColumnIsTold();
    void fileBrokenByAnotherProgramLeftAsItIs_data();
    void fileBrokenByAnotherProgramLeftAsItIs();
    void staleListActsOnlyOnItsOwnCompanies_data();
    void staleListActsOnlyOnItsOwnCompanies();
    void staleEditKeepsPasswordsItDidNotChange_data();
    void staleEditKeepsPasswordsItDidNotChange();
    void removedCompanyLeavesNothingToItsNumber();
    void passwordOfRemovedCompanyGoes();
    void lostEditToldWhenPasswordsFail();
    void removeCompany();
    void removeOnlyCompany();
    void emptyListCannotBeEdited();
    void numberBelowOneStoredAsOne();
    void openFolder();
    void openFolderFails();
    void fileDialog();
    void launcherTexts();
    void addedCompanyTakesNothingLeftPastTheEnd();
    void sortColumnChosenElsewhereKept();

private:
    QString settingsFile() const { return m_folder->filePath(QStringLiteral("norvela.conf")); }
    void writeEntries(const QList<QVariantMap> &entries);
    void reloadRegistry();
    QStringList storedNames();
    template <typename T>
    static T *child(DatabaseDialog &dialog, const char *name)
    {
        T *widget = dialog.findChild<T *>(QLatin1String(name));
        if (!widget)
            qWarning("no %s", name);
        return widget;
    }
    static void selectRow(DatabaseDialog &dialog, int tableRow);
    static void typeName(DatabaseDialog &dialog, const QString &name);
    // In a dialog shown on the list, as a user does: the company of the
    // table row chosen, Muokkaa, its name typed anew and Sulje. When Sulje
    // leaves the dialog open, retry (if given) runs and the dialog is left
    // by Escape. True when Sulje closed it.
    bool renameAndClose(int tableRow, const QString &name, const std::function<void(DatabaseDialog &)> &retry = {});
    QByteArray fileContents() const;
    QString fakeOpener();

    // Xyritys (1), Ayritys (2) and Yyritys (3), each with a file of its own,
    // the table sorted by name.
    void writeThreeCompanies();
    // Another program on the settings file: a registry of its own that
    // reaches the file through a link, so that its settings object does not
    // share this program's view of the file.
    std::unique_ptr<Registry> otherProgram();
    // Another program's company list: shown, the step taken, and Sulje.
    void otherProgramActs(const QString &step);
    // This program's list shown, then another program's steps and Sulje,
    // then this program's steps; gives how many messages came before this
    // program's steps.
    int actBesideOtherProgram(DatabaseDialog &dialog, const QString &otherSteps, const QString &thisSteps);
    // The texts of the messages from the index on, questions left out: what
    // the user is told of the outcome.
    QStringList outcomeTexts(int from) const;
    static void typeInto(QLineEdit *edit, const QString &text);
    // The company chosen, Muokkaa on, the field clicked and its text typed
    // anew.
    void editField(DatabaseDialog &dialog, const QString &company, QWidget *field, const QString &text);
    // Sulje by its letter, after Muokkaa off: the server's fields, shown
    // while editing, share letters with it.
    static void closeByKeys(DatabaseDialog &dialog);
    // A user's step in a shown company list: "rename <name>|<new name>",
    // "remove <name>", "add <name>", "add <name>|<database>|<password>"
    // for a PostgreSQL company of db.example, "user <name>|<user name>",
    // "password <name>|<password>" or "port <name>|<port>" for a
    // PostgreSQL company, "number <name>|<number>", "file <name>|<file in
    // the test folder>" for an SQLite company, or "open <name>" (Avaa); an
    // empty step does nothing, and steps joined by ";" are taken in turn.
    void act(DatabaseDialog &dialog, const QString &step);
    // Each entry of the file in its order: "number name (sqlite file)" or
    // "number name (postgresql database)".
    QStringList storedEntries();
    // "number password" of each entry of the file that has a password, as
    // the programs read it.
    QStringList storedPasswords();
    // The keys of the password store; those of the entries that say their
    // password is stored.
    QStringList storeKeys() const;
    // "key password" of each key of the password store.
    QStringList storeContents() const;
    QStringList markedKeys();
    // The password of the entry at the index, stored as the programs store it.
    bool storeEntryPassword(int index, const QString &password);

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<Registry> m_registry;
    std::unique_ptr<ModalAnswerer> m_answerer;
    QByteArray m_path;
};

void tst_DatabaseDialog::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
    m_path = qgetenv("PATH");
}

void tst_DatabaseDialog::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    reloadRegistry();
    m_answerer = std::make_unique<ModalAnswerer>(QMessageBox::No);
}

void tst_DatabaseDialog::cleanup()
{
    qputenv("PATH", m_path);
    m_answerer.reset();
    m_registry.reset();
    m_folder.reset();
}

void tst_DatabaseDialog::reloadRegistry()
{
    m_registry = std::make_unique<Registry>();
    m_registry->loadSettings(settingsFile());
}

void tst_DatabaseDialog::writeEntries(const QList<QVariantMap> &entries)
{
    SettingsFileWrite write(m_registry->appSettings());
    write.beginGroup(QStringLiteral("databases"));
    write.beginWriteArray(QStringLiteral("settings"), entries.size());
    for (int i = 0; i < entries.size(); ++i) {
        write.setArrayIndex(i);
        for (auto it = entries.at(i).cbegin(); it != entries.at(i).cend(); ++it)
            write.setValue(it.key(), it.value());
    }
    write.endArray();
    write.endGroup();
    QVERIFY(write.write());
}

QStringList tst_DatabaseDialog::storedNames()
{
    QSettings reread(settingsFile(), QSettings::IniFormat);
    reread.beginGroup(QStringLiteral("databases"));
    QStringList names;
    const int size = reread.beginReadArray(QStringLiteral("settings"));
    for (int i = 0; i < size; ++i) {
        reread.setArrayIndex(i);
        names << reread.value(QStringLiteral("number")).toString() + QLatin1Char(' ')
                     + reread.value(QStringLiteral("name")).toString();
    }
    return names;
}

void tst_DatabaseDialog::selectRow(DatabaseDialog &dialog, int tableRow)
{
    auto *table = child<QTableView>(dialog, "tableView");
    table->selectionModel()->setCurrentIndex(table->model()->index(tableRow, 0),
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void tst_DatabaseDialog::typeName(DatabaseDialog &dialog, const QString &name)
{
    // As typing does; keyClicks takes ASCII only.
    auto *edit = child<QLineEdit>(dialog, "nameLineEdit");
    edit->setText(name);
    emit edit->textEdited(name);
}

bool tst_DatabaseDialog::renameAndClose(int tableRow, const QString &name, const std::function<void(DatabaseDialog &)> &retry)
{
    DatabaseDialog dialog(m_registry.get());
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog))
        return false;
    selectRow(dialog, tableRow);
    QTest::mouseClick(child<QPushButton>(dialog, "editPushButton"), Qt::LeftButton);
    auto *edit = child<QLineEdit>(dialog, "nameLineEdit");
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, name);
    QTest::mouseClick(child<QPushButton>(dialog, "closePushButton"), Qt::LeftButton);
    if (!dialog.isVisible())
        return true;
    // A list that could not be written stays open with the edit.
    if (edit->text() != name)
        qWarning("the edit was lost: %s", qPrintable(edit->text()));
    else if (retry)
        retry(dialog);
    if (dialog.isVisible())
        QTest::keyClick(&dialog, Qt::Key_Escape);
    return false;
}

QByteArray tst_DatabaseDialog::fileContents() const
{
    QFile file(settingsFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString tst_DatabaseDialog::fakeOpener()
{
    // xdg-open replaced by a script that writes its arguments, one per NUL.
    const QString bin = m_folder->filePath(QStringLiteral("bin"));
    const QString output = m_folder->filePath(QStringLiteral("opened"));
    QDir().mkpath(bin);
    QFile script(bin + QStringLiteral("/xdg-open"));
    script.open(QIODevice::WriteOnly);
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\0' \"$@\" > '%1.tmp'\nmv '%1.tmp' '%1'\n").arg(output).toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PATH", QFile::encodeName(bin) + ":/usr/bin:/bin");
    return output;
}

void tst_DatabaseDialog::writeThreeCompanies()
{
    writeEntries({{{"number", 1}, {"name", "Xyritys"}, {"type", "sqlite"}, {"filename", m_folder->filePath("x.sqlite")}},
                  {{"number", 2}, {"name", "Ayritys"}, {"type", "sqlite"}, {"filename", m_folder->filePath("a.sqlite")}},
                  {{"number", 3}, {"name", "Yyritys"}, {"type", "sqlite"}, {"filename", m_folder->filePath("y.sqlite")}}});
    SettingsFileWrite sort(m_registry->appSettings());
    sort.setValue(QStringLiteral("databases/sort"), 1);
    QVERIFY(sort.write());
}

std::unique_ptr<Registry> tst_DatabaseDialog::otherProgram()
{
    const QString link = m_folder->filePath(QStringLiteral("toinen.conf"));
    if (!QFileInfo(link).isSymLink() && !QFile::link(settingsFile(), link))
        qWarning("no link to the settings file");
    auto registry = std::make_unique<Registry>();
    registry->loadSettings(link);
    return registry;
}

int tst_DatabaseDialog::actBesideOtherProgram(DatabaseDialog &dialog, const QString &otherSteps,
                                              const QString &thisSteps)
{
    dialog.show();
    if (!activate(&dialog)) {
        qWarning("the company list did not become active");
        return 0;
    }
    otherProgramActs(otherSteps);
    if (QTest::currentTestFailed())
        return 0;
    const int asked = m_answerer->messages().size();
    act(dialog, thisSteps);
    return asked;
}

QStringList tst_DatabaseDialog::outcomeTexts(int from) const
{
    QStringList texts;
    for (int i = from; i < m_answerer->messages().size(); ++i) {
        if (m_answerer->messages().at(i).icon != QMessageBox::Question)
            texts << m_answerer->messages().at(i).text;
    }
    return texts;
}

void tst_DatabaseDialog::otherProgramActs(const QString &step)
{
    const std::unique_ptr<Registry> other = otherProgram();
    DatabaseDialog dialog(other.get());
    dialog.show();
    QVERIFY(activate(&dialog));
    act(dialog, step);
    closeByKeys(dialog);
    QVERIFY2(!dialog.isVisible(), qPrintable(m_answerer->texts().join(QLatin1Char('\n'))));
}

void tst_DatabaseDialog::typeInto(QLineEdit *edit, const QString &text)
{
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, text);
}

void tst_DatabaseDialog::editField(DatabaseDialog &dialog, const QString &company, QWidget *field, const QString &text)
{
    chooseCompany(dialog, company);
    if (!child<QPushButton>(dialog, "editPushButton")->isChecked())
        pushByAlt(dialog, Qt::Key_M, "editPushButton");
    // A spin box is clicked and typed into through its line edit.
    QWidget *typed = field;
    if (auto *spinBox = qobject_cast<QAbstractSpinBox *>(field))
        typed = spinBox->findChild<QLineEdit *>();
    QTest::mouseClick(typed, Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), field);
    QTest::keyClick(typed, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(typed, text);
}

void tst_DatabaseDialog::closeByKeys(DatabaseDialog &dialog)
{
    if (child<QPushButton>(dialog, "editPushButton")->isChecked())
        pushByAlt(dialog, Qt::Key_M, "editPushButton");
    pushByAlt(dialog, Qt::Key_S, "closePushButton");
}

void tst_DatabaseDialog::act(DatabaseDialog &dialog, const QString &step)
{
    if (step.contains(QLatin1Char(';'))) {
        for (const QString &each : step.split(QLatin1Char(';'))) {
            act(dialog, each);
            if (QTest::currentTestFailed())
                return;
        }
        return;
    }
    if (step.isEmpty())
        return;
    const int space = step.indexOf(QLatin1Char(' '));
    const QString verb = step.left(space);
    const QStringList values = step.mid(space + 1).split(QLatin1Char('|'));
    if (verb == QLatin1String("rename")) {
        chooseCompany(dialog, values.at(0));
        if (!child<QPushButton>(dialog, "editPushButton")->isChecked())
            pushByAlt(dialog, Qt::Key_M, "editPushButton");
        pressAlt(dialog, Qt::Key_N);
        QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(dialog, "nameLineEdit"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), values.at(1));
    } else if (verb == QLatin1String("remove")) {
        chooseCompany(dialog, values.at(0));
        m_answerer->queueAnswer(QMessageBox::Yes);
        pushByAlt(dialog, Qt::Key_P, "removePushButton");
        QVERIFY(!m_answerer->messages().isEmpty());
        QCOMPARE(m_answerer->messages().last().text,
                 QStringLiteral("Haluatko varmasti poistaa yrityksen \"%1\" tiedot?").arg(values.at(0)));
    } else if (verb == QLatin1String("open")) {
        chooseCompany(dialog, values.at(0));
        pushByAlt(dialog, Qt::Key_A, "openPushButton");
    } else if (verb == QLatin1String("user")) {
        chooseCompany(dialog, values.at(0));
        if (!child<QPushButton>(dialog, "editPushButton")->isChecked())
            pushByAlt(dialog, Qt::Key_M, "editPushButton");
        pressAlt(dialog, Qt::Key_K);
        QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(dialog, "usernameLineEdit"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), values.at(1));
    } else if (verb == QLatin1String("password")) {
        editField(dialog, values.at(0), child<QLineEdit>(dialog, "passwordLineEdit"), values.at(1));
    } else if (verb == QLatin1String("port")) {
        editField(dialog, values.at(0), child<QSpinBox>(dialog, "portSpinBox"), values.at(1));
    } else if (verb == QLatin1String("number")) {
        editField(dialog, values.at(0), child<QSpinBox>(dialog, "numberSpinBox"), values.at(1));
    } else if (verb == QLatin1String("file")) {
        editField(dialog, values.at(0), child<QLineEdit>(dialog, "filenameLineEdit"),
                  QDir::toNativeSeparators(m_folder->filePath(values.at(1))));
    } else if (verb == QLatin1String("add")) {
        pushByAlt(dialog, Qt::Key_L, "addPushButton");
        // The name has the keyboard.
        QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(dialog, "nameLineEdit"));
        QTest::keyClicks(QApplication::focusWidget(), values.at(0));
        // The table shows the new company chosen, the one Avaa opens.
        QCOMPARE(child<QTableView>(dialog, "tableView")->currentIndex().siblingAtColumn(1).data().toString(),
                 values.at(0));
        if (values.size() < 3)
            return;
        pressAlt(dialog, Qt::Key_T);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(child<QStackedWidget>(dialog, "stackedWidget")->currentIndex(), 1);
        typeInto(child<QLineEdit>(dialog, "dbNameLineEdit"), values.at(1));
        typeInto(child<QLineEdit>(dialog, "hostLineEdit"), QStringLiteral("db.example"));
        typeInto(child<QLineEdit>(dialog, "usernameLineEdit"), QStringLiteral("norvela"));
        typeInto(child<QLineEdit>(dialog, "passwordLineEdit"), values.at(2));
        // Muokkaa again puts the server's fields, whose letters Sulje
        // shares, out of the way.
        pushByAlt(dialog, Qt::Key_M, "editPushButton");
        QVERIFY(!child<QGroupBox>(dialog, "settingsGroupBox")->isVisible());
    } else {
        QFAIL(qPrintable(QStringLiteral("unknown step %1").arg(step)));
    }
}

QStringList tst_DatabaseDialog::storedEntries()
{
    QSettings reread(settingsFile(), QSettings::IniFormat);
    reread.beginGroup(QStringLiteral("databases"));
    QStringList entries;
    const int size = reread.beginReadArray(QStringLiteral("settings"));
    for (int i = 0; i < size; ++i) {
        reread.setArrayIndex(i);
        const QString type = reread.value(QStringLiteral("type")).toString();
        const QString where = type == QLatin1String("postgresql")
                                  ? reread.value(QStringLiteral("databaseName")).toString()
                                  : QFileInfo(reread.value(QStringLiteral("filename")).toString()).fileName();
        entries << QStringLiteral("%1 %2 (%3 %4)")
                       .arg(reread.value(QStringLiteral("number")).toString(),
                            reread.value(QStringLiteral("name")).toString(), type, where);
    }
    return entries;
}

QStringList tst_DatabaseDialog::storedPasswords()
{
    QSettings reread(settingsFile(), QSettings::IniFormat);
    reread.beginGroup(QStringLiteral("databases"));
    QStringList passwords;
    const int size = reread.beginReadArray(QStringLiteral("settings"));
    for (int i = 0; i < size; ++i) {
        reread.setArrayIndex(i);
        const QString password = DatabasePasswordStore(&reread).entryPassword();
        if (!password.isEmpty())
            passwords << reread.value(QStringLiteral("number")).toString() + QLatin1Char(' ') + password;
    }
    return passwords;
}

QStringList tst_DatabaseDialog::storeKeys() const
{
    QFile file(DatabasePasswordStore::fileNameFor(settingsFile()));
    if (!file.open(QIODevice::ReadOnly))
        return QStringList();
    QStringList keys = QJsonDocument::fromJson(file.readAll()).object().keys();
    keys.sort();
    return keys;
}

QStringList tst_DatabaseDialog::storeContents() const
{
    QFile file(DatabasePasswordStore::fileNameFor(settingsFile()));
    if (!file.open(QIODevice::ReadOnly))
        return QStringList();
    const QJsonObject passwords = QJsonDocument::fromJson(file.readAll()).object();
    QStringList contents;
    for (auto it = passwords.constBegin(); it != passwords.constEnd(); ++it)
        contents << it.key() + QLatin1Char(' ') + it.value().toString();
    contents.sort();
    return contents;
}

bool tst_DatabaseDialog::storeEntryPassword(int index, const QString &password)
{
    QSettings *settings = m_registry->appSettings();
    settings->beginGroup(QStringLiteral("databases"));
    settings->beginReadArray(QStringLiteral("settings"));
    settings->setArrayIndex(index);
    const bool stored = DatabasePasswordStore(settings).setEntryPassword(password);
    settings->endArray();
    settings->endGroup();
    return stored;
}

QStringList tst_DatabaseDialog::markedKeys()
{
    QSettings reread(settingsFile(), QSettings::IniFormat);
    reread.beginGroup(QStringLiteral("databases"));
    QStringList keys;
    const int size = reread.beginReadArray(QStringLiteral("settings"));
    for (int i = 0; i < size; ++i) {
        reread.setArrayIndex(i);
        if (!reread.value(QStringLiteral("storedWith")).toString().isEmpty())
            keys << DatabasePasswordStore::entryKey(reread.value(QStringLiteral("number")).toInt(),
                                                    reread.value(QStringLiteral("host")).toString(),
                                                    reread.value(QStringLiteral("port")).toInt(),
                                                    reread.value(QStringLiteral("databaseName")).toString(),
                                                    reread.value(QStringLiteral("username")).toString());
    }
    keys.sort();
    return keys;
}

void tst_DatabaseDialog::form()
{
    DatabaseDialog dialog(m_registry.get());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Yritysvalinta"));
    QCOMPARE(child<QSpinBox>(dialog, "numberSpinBox")->minimum(), 1);
    QCOMPARE(child<QSpinBox>(dialog, "numberSpinBox")->maximum(), 99999);
    QCOMPARE(child<QSpinBox>(dialog, "portSpinBox")->minimum(), 0);
    QCOMPARE(child<QSpinBox>(dialog, "portSpinBox")->maximum(), 99999);
    QCOMPARE(child<QLineEdit>(dialog, "passwordLineEdit")->echoMode(), QLineEdit::Password);
    QVERIFY(child<QPushButton>(dialog, "editPushButton")->isCheckable());
    QVERIFY(!child<QPushButton>(dialog, "editPushButton")->isChecked());
    QVERIFY(child<QPushButton>(dialog, "openPushButton")->isDefault());
    QVERIFY(child<QGroupBox>(dialog, "settingsGroupBox")->isHidden());
    auto *types = child<QComboBox>(dialog, "dbTypeComboBox");
    QCOMPARE(types->count(), 2);
    QCOMPARE(types->itemText(0), QStringLiteral("Tiedosto (SQLite)"));
    QCOMPARE(types->itemText(1), QStringLiteral("Tietokantapalvelin (PostgreSQL)"));
    QCOMPARE(child<QLabel>(dialog, "iconTextLabel")->text(), QStringLiteral("Vedä ja pudota tämä työpöydälle"));
    QVERIFY(child<IconDndFrame>(dialog, "dndFrame"));
    QCOMPARE(child<QTableView>(dialog, "tableView")->columnWidth(0), 85);
    QCOMPARE(dialog.selectedDatabase(), -1);
}

void tst_DatabaseDialog::proposedFilename_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("file");
    QTest::newRow("accents and punctuation") << QStringLiteral("Äijälä & Co. Oy") << "aijala-co-oy.sqlite";
    QTest::newRow("only punctuation") << QStringLiteral("&!?") << "laskutus.sqlite";
    QTest::newRow("runs of separators") << QStringLiteral("Oy -- Ab..Ltd ") << "oy-ab-ltd.sqlite";
    QTest::newRow("characters between Z and a") << QStringLiteral("[A]_b^") << "[a]_b^.sqlite";
    QTest::newRow("other digits") << QStringLiteral("Yhtiö ٣") << "yhtio-٣.sqlite";
    QTest::newRow("path characters") << QStringLiteral("../../etc/passwd") << "etcpasswd.sqlite";
}

void tst_DatabaseDialog::proposedFilename()
{
    QFETCH(QString, name);
    QFETCH(QString, file);
    DatabaseDialog dialog(m_registry.get());
    dialog.addDatabase();
    typeName(dialog, name);
    QCOMPARE(child<QLineEdit>(dialog, "filenameLineEdit")->text(), m_folder->filePath(file));
}

void tst_DatabaseDialog::unnamedCompanies()
{
    DatabaseDialog dialog(m_registry.get());
    dialog.addDatabase();
    auto *file = child<QLineEdit>(dialog, "filenameLineEdit");
    QCOMPARE(file->text(), m_folder->filePath(QStringLiteral("laskutus.sqlite")));
    QVERIFY(child<QPushButton>(dialog, "editPushButton")->isChecked());
    QVERIFY(!child<QGroupBox>(dialog, "settingsGroupBox")->isHidden());
    dialog.addDatabase();
    QCOMPARE(file->text(), m_folder->filePath(QStringLiteral("laskutus-1.sqlite")));
    QCOMPARE(child<QSpinBox>(dialog, "numberSpinBox")->value(), 2);

    // A file that exists is never proposed, whoever made it.
    QFile taken(m_folder->filePath(QStringLiteral("oma-yritys.sqlite")));
    QVERIFY(taken.open(QIODevice::WriteOnly));
    taken.close();
    typeName(dialog, QStringLiteral("Oma yritys"));
    QCOMPARE(file->text(), m_folder->filePath(QStringLiteral("oma-yritys-1.sqlite")));
}

void tst_DatabaseDialog::filenameChosenByHandStays()
{
    DatabaseDialog dialog(m_registry.get());
    dialog.addDatabase();
    auto *file = child<QLineEdit>(dialog, "filenameLineEdit");
    file->setText(QStringLiteral("/srv/laskut/oma.sqlite"));
    emit file->editingFinished();
    typeName(dialog, QStringLiteral("Uusi nimi"));
    QCOMPARE(file->text(), QStringLiteral("/srv/laskut/oma.sqlite"));
    dialog.close();
    QSettings reread(settingsFile(), QSettings::IniFormat);
    QCOMPARE(reread.value(QStringLiteral("databases/settings/1/filename")).toString(),
             QStringLiteral("/srv/laskut/oma.sqlite"));
    QCOMPARE(reread.value(QStringLiteral("databases/settings/1/name")).toString(), QStringLiteral("Uusi nimi"));
    QCOMPARE(reread.value(QStringLiteral("databases/settings/1/type")).toString(), QStringLiteral("sqlite"));
}

void tst_DatabaseDialog::postgresqlEntry()
{
    // Written as the programs accept it, in any letter case.
    writeEntries({{{"number", 1}, {"name", "Palvelin Oy"}, {"type", "PostgreSQL"}, {"databaseName", "palvelin"},
                   {"host", "db.example.fi"}, {"port", 6543}, {"username", "kirjanpito"}}});
    QVERIFY(DatabasePasswordStore(m_registry->appSettings()).setPassword(1, QStringLiteral("vanha")));
    DatabaseDialog dialog(m_registry.get());
    selectRow(dialog, 0);
    QCOMPARE(child<QComboBox>(dialog, "dbTypeComboBox")->currentIndex(), 1);
    QCOMPARE(child<QStackedWidget>(dialog, "stackedWidget")->currentIndex(), 1);
    // Showing a stored entry keeps its port.
    QCOMPARE(child<QSpinBox>(dialog, "portSpinBox")->value(), 6543);
    QCOMPARE(child<QLineEdit>(dialog, "passwordLineEdit")->text(), QStringLiteral("vanha"));

    // A new company switched to PostgreSQL proposes the standard port.
    dialog.addDatabase();
    child<QComboBox>(dialog, "dbTypeComboBox")->setCurrentIndex(1);
    QCOMPARE(child<QSpinBox>(dialog, "portSpinBox")->value(), 5432);
    QCOMPARE(child<QStackedWidget>(dialog, "stackedWidget")->currentIndex(), 1);
    child<QLineEdit>(dialog, "passwordLineEdit")->setText(QStringLiteral("uusi salasana"));
    dialog.close();

    QFile settings(settingsFile());
    QVERIFY(settings.open(QIODevice::ReadOnly));
    const QByteArray text = settings.readAll();
    QVERIFY(!text.contains("vanha"));
    QVERIFY(!text.contains("uusi salasana"));
    QSettings reread(settingsFile(), QSettings::IniFormat);
    QCOMPARE(reread.value(QStringLiteral("databases/settings/1/type")).toString(), QStringLiteral("postgresql"));
    QCOMPARE(reread.value(QStringLiteral("databases/settings/1/port")).toInt(), 6543);
    QCOMPARE(reread.value(QStringLiteral("databases/settings/2/port")).toInt(), 5432);
    DatabasePasswordStore store(m_registry->appSettings());
    QCOMPARE(store.password(1), QStringLiteral("vanha"));
    QCOMPARE(store.password(2), QStringLiteral("uusi salasana"));
}

void tst_DatabaseDialog::closeSavesEscapeDoesNot()
{
    writeEntries({{{"number", 1}, {"name", "Eka Oy"}}});
    {
        DatabaseDialog dialog(m_registry.get());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.addDatabase();
        typeName(dialog, QStringLiteral("Pakoon Oy"));
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }
    QCOMPARE(storedNames(), QStringList{"1 Eka Oy"});
    {
        DatabaseDialog dialog(m_registry.get());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.addDatabase();
        typeName(dialog, QStringLiteral("Talteen Oy"));
        QTest::mouseClick(child<QPushButton>(dialog, "closePushButton"), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
    }
    QCOMPARE(storedNames(), (QStringList{"1 Eka Oy", "2 Talteen Oy"}));
    {
        DatabaseDialog dialog(m_registry.get());
        selectRow(dialog, 1);
        QTest::mouseClick(child<QPushButton>(dialog, "openPushButton"), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.selectedDatabase(), 2);
    }
}

void tst_DatabaseDialog::sortColumnRestored()
{
    writeEntries({{{"number", 2}, {"name", "Aaa Oy"}}, {{"number", 1}, {"name", "Bbb Oy"}}});
    {
        DatabaseDialog dialog(m_registry.get());
        auto *table = child<QTableView>(dialog, "tableView");
        // By name unless told otherwise.
        QCOMPARE(table->model()->index(0, 1).data().toString(), QStringLiteral("Aaa Oy"));
        table->sortByColumn(0, Qt::AscendingOrder);
        dialog.close();
    }
    QSettings reread(settingsFile(), QSettings::IniFormat);
    QCOMPARE(reread.value(QStringLiteral("databases/sort")).toInt(), 0);
    DatabaseDialog dialog(m_registry.get());
    auto *table = child<QTableView>(dialog, "tableView");
    QCOMPARE(table->model()->index(0, 1).data().toString(), QStringLiteral("Bbb Oy"));
    // The list keeps its own order whatever the table shows.
    dialog.close();
    QCOMPARE(storedNames(), (QStringList{"2 Aaa Oy", "1 Bbb Oy"}));
}

void tst_DatabaseDialog::closeWithoutChangeLeavesFileUntouched()
{
    writeEntries({{{"number", 1}, {"name", "Eka Oy"}}, {{"number", 2}, {"name", "Toka Oy"}}});
    const auto showAndClose = [this]() {
        DatabaseDialog dialog(m_registry.get());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        selectRow(dialog, 1);
        QTest::mouseClick(child<QPushButton>(dialog, "closePushButton"), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
    };
    // The first Sulje keeps the table's sort column.
    showAndClose();
    const FileState before = FileState::of(settingsFile());
    showAndClose();
    QVERIFY(FileState::of(settingsFile()) == before);
    QVERIFY(m_answerer->messages().isEmpty());
    // And with the file unwritable, there is nothing to tell.
    BlockedFile blocker(settingsFile());
    QVERIFY(blocker.isBlocked());
    showAndClose();
    QVERIFY2(m_answerer->messages().isEmpty(), qPrintable(m_answerer->texts().join(QLatin1Char('\n'))));
}

// Each Sulje is judged by its own write of the settings file: after a
// failure, a write that works says nothing, and the next failure is told.
void tst_DatabaseDialog::closeJudgesEachWriteAlone()
{
    writeEntries({{{"number", 1}, {"name", "Eka Oy"}}});
    const QString failure = QStringLiteral("Yritysluettelon tallentaminen epäonnistui. ");

    auto blocker = std::make_unique<BlockedFile>(settingsFile());
    QVERIFY(blocker->isBlocked());
    QVERIFY(!renameAndClose(0, QStringLiteral("Toka Oy")));
    QCOMPARE(m_answerer->messages().size(), 1);
    QVERIFY2(m_answerer->messages().first().text.startsWith(failure), qPrintable(m_answerer->texts().first()));
    QVERIFY(blocker->restore());
    QVERIFY(fileContents().contains("name=Eka Oy\n"));

    m_answerer->clear();
    QVERIFY(renameAndClose(0, QStringLiteral("Kolmas Oy")));
    QVERIFY2(m_answerer->messages().isEmpty(), qPrintable(m_answerer->texts().join(QLatin1Char('\n'))));
    QVERIFY2(fileContents().contains("name=Kolmas Oy\n"), fileContents().constData());

    blocker = std::make_unique<BlockedFile>(settingsFile());
    QVERIFY(blocker->isBlocked());
    QVERIFY(!renameAndClose(0, QStringLiteral("Neljas Oy")));
    QCOMPARE(m_answerer->messages().size(), 1);
    QVERIFY2(m_answerer->messages().first().text.startsWith(failure), qPrintable(m_answerer->texts().first()));
    QVERIFY(blocker->restore());
    QVERIFY(fileContents().contains("name=Kolmas Oy\n"));
    // The list shows what the file holds.
    DatabaseDialog dialog(m_registry.get());
    selectRow(dialog, 0);
    QCOMPARE(child<QLineEdit>(dialog, "nameLineEdit")->text(), QStringLiteral("Kolmas Oy"));
    m_answerer->clear();
    dialog.close();
    QVERIFY(m_answerer->messages().isEmpty());
}

// Another program adds a company to the list after this one read it: Sulje
// here without a change leaves the file as it is, and a rename here keeps
// the other program's company.
void tst_DatabaseDialog::closeKeepsCompanyAddedElsewhere()
{
    writeEntries({{{"number", 1}, {"name", "Eka Oy"}}});
    const auto showAndClose = [this]() {
        DatabaseDialog dialog(m_registry.get());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::mouseClick(child<QPushButton>(dialog, "closePushButton"), Qt::LeftButton);
    };
    // The first Sulje keeps the table's sort column.
    showAndClose();
    QByteArray other = fileContents();
    QVERIFY(other.contains("settings\\size=1"));
    other.replace("settings\\size=1", "settings\\2\\name=Toinen Oy\nsettings\\2\\number=2\nsettings\\size=2");
    QVERIFY(QFile::remove(settingsFile()));
    {
        QFile file(settingsFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(other), qint64(other.size()));
    }
    const FileState before = FileState::of(settingsFile());
    showAndClose();
    QVERIFY(FileState::of(settingsFile()) == before);

    QVERIFY(renameAndClose(0, QStringLiteral("Kolmas Oy")));
    QVERIFY2(m_answerer->messages().isEmpty(), qPrintable(m_answerer->texts().join(QLatin1Char('\n'))));
    QCOMPARE(storedNames(), (QStringList{"1 Kolmas Oy", "2 Toinen Oy"}));
    const QByteArray written = fileContents();
    QVERIFY2(written.contains("name=Kolmas Oy\n") && written.contains("name=Toinen Oy\n")
                 && written.contains("settings\\size=2\n"),
             written.constData());
}

// Sulje that cannot write the list tells so and leaves the dialog open with
// the user's edit; once the file can be written, Sulje stores it.
void tst_DatabaseDialog::failedCloseKeepsEdits()
{
    writeEntries({{{"number", 1}, {"name", "Eka Oy"}}});
    BlockedFile blocker(settingsFile());
    QVERIFY(blocker.isBlocked());
    bool retried = false;
    const bool closed = renameAndClose(0, QStringLiteral("Toka Oy"), [&](DatabaseDialog &dialog) {
        retried = true;
        QCOMPARE(m_answerer->messages().size(), 1);
        QVERIFY(m_answerer->messages().first().text.startsWith(QStringLiteral("Yritysluettelon tallentaminen")));
        QVERIFY(blocker.restore());
        QTest::mouseClick(child<QPushButton>(dialog, "closePushButton"), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
    });
    QVERIFY(!closed);
    QVERIFY(retried);
    QCOMPARE(m_answerer->messages().size(), 1);
    QVERIFY2(fileContents().contains("name=Toka Oy\n"), fileContents().constData());
}

void tst_DatabaseDialog::twoProgramsEditTheList_data()
{
    QTest::addColumn<QString>("otherStep");
    QTest::addColumn<QString>("thisStep");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("passwords");
    // The company this program's list shows once it is closed; 0 for any.
    QTest::addColumn<int>("selected");

    const QString x = QStringLiteral("1 Xyritys (sqlite x.sqlite)");
    const QString a = QStringLiteral("2 Ayritys (sqlite a.sqlite)");
    const QString y = QStringLiteral("3 Yyritys (sqlite y.sqlite)");
    const QString aRenamed = QStringLiteral("2 Ayritys uusi (sqlite a.sqlite)");
    const QString yRenamed = QStringLiteral("3 Yyritys uusi (sqlite y.sqlite)");
    QTest::newRow("removed there, renamed here")
        << "remove Xyritys" << "rename Ayritys|Ayritys uusi" << QStringList{aRenamed, y} << QStringList() << 2;
    QTest::newRow("renamed there, removed here")
        << "rename Ayritys|Ayritys uusi" << "remove Xyritys" << QStringList{aRenamed, y} << QStringList() << 0;
    QTest::newRow("earlier removed there, later renamed here")
        << "remove Xyritys" << "rename Yyritys|Yyritys uusi" << QStringList{a, yRenamed} << QStringList() << 3;
    QTest::newRow("later renamed there, earlier removed here")
        << "rename Yyritys|Yyritys uusi" << "remove Xyritys" << QStringList{a, yRenamed} << QStringList() << 0;
    QTest::newRow("removed there, added here")
        << "remove Xyritys" << "add Oma Oy" << QStringList{a, y, "4 Oma Oy (sqlite oma-oy.sqlite)"} << QStringList() << 4;
    QTest::newRow("added there, removed here")
        << "add Toinen Oy" << "remove Xyritys" << QStringList{a, y, "4 Toinen Oy (sqlite toinen-oy.sqlite)"}
        << QStringList() << 0;
    QTest::newRow("both add")
        << "add Toinen Oy" << "add Oma Oy"
        << QStringList{x, a, y, "4 Toinen Oy (sqlite toinen-oy.sqlite)", "5 Oma Oy (sqlite oma-oy.sqlite)"}
        << QStringList() << 5;
    QTest::newRow("both add with a password")
        << "add Toinen Oy|toinen|toisen salasana" << "add Oma Oy|oma|oma salasana"
        << QStringList{x, a, y, "4 Toinen Oy (postgresql toinen)", "5 Oma Oy (postgresql oma)"}
        << QStringList{"4 toisen salasana", "5 oma salasana"} << 5;
    QTest::newRow("both add one database")
        << "add Toinen Oy|yhteinen|toisen salasana" << "add Oma Oy|yhteinen|oma salasana"
        << QStringList{x, a, y, "4 Toinen Oy (postgresql yhteinen)", "5 Oma Oy (postgresql yhteinen)"}
        << QStringList{"4 toisen salasana", "5 oma salasana"} << 5;
    QTest::newRow("added with a password there, closed without a change here")
        << "add Palvelin Oy|palvelin|salainen" << ""
        << QStringList{x, a, y, "4 Palvelin Oy (postgresql palvelin)"} << QStringList{"4 salainen"} << 0;
}

// Two programs edit the company list at once; the other one closes its
// list first. Each company keeps its own fields, whatever either program
// did to the others, and a number taken meanwhile goes to the company
// closed last, with its password.
void tst_DatabaseDialog::twoProgramsEditTheList()
{
    QFETCH(QString, otherStep);
    QFETCH(QString, thisStep);
    QFETCH(QStringList, entries);
    QFETCH(QStringList, passwords);
    QFETCH(int, selected);
    writeThreeCompanies();
    m_answerer->setAnswerByKeys(true);

    DatabaseDialog dialog(m_registry.get());
    dialog.show();
    QVERIFY(activate(&dialog));
    act(dialog, thisStep);
    if (QTest::currentTestFailed())
        return;
    otherProgramActs(otherStep);
    if (QTest::currentTestFailed())
        return;
    const FileState settingsBefore = FileState::of(settingsFile());
    const FileState passwordsBefore = FileState::of(DatabasePasswordStore::fileNameFor(settingsFile()));
    QVERIFY(activate(&dialog));
    pushByAlt(dialog, Qt::Key_S, "closePushButton");
    QVERIFY2(!dialog.isVisible(), qPrintable(m_answerer->texts().join(QLatin1Char('\n'))));

    QCOMPARE(storedEntries(), entries);
    QCOMPARE(storedPasswords(), passwords);
    // Every password under its company's key, and none left over.
    QCOMPARE(storeKeys(), markedKeys());
    if (selected > 0)
        QCOMPARE(dialog.selectedDatabase(), selected);
    if (thisStep.isEmpty()) {
        QVERIFY(FileState::of(settingsFile()) == settingsBefore);
        QVERIFY(FileState::of(DatabasePasswordStore::fileNameFor(settingsFile())) == passwordsBefore);
    }
}

void tst_DatabaseDialog::failedWriteLeavesNothingBehind_data()
{
    QTest::addColumn<QString>("thisStep");
    QTest::addColumn<QString>("otherStep");
    // What this program does after the other's change: "sync" syncs its
    // settings object, as when it quits; a step is taken in its list.
    QTest::addColumn<QString>("then");
    QTest::addColumn<QStringList>("entries");

    const QString x = QStringLiteral("1 Xyritys (sqlite x.sqlite)");
    const QString a = QStringLiteral("2 Ayritys (sqlite a.sqlite)");
    const QString y = QStringLiteral("3 Yyritys (sqlite y.sqlite)");
    const QString aRenamed = QStringLiteral("2 Toisen nimi (sqlite a.sqlite)");
    const QString yRenamed = QStringLiteral("3 Yyritys uusi (sqlite y.sqlite)");
    const QString added = QStringLiteral("4 Toinen Oy (sqlite toinen-oy.sqlite)");
    QTest::newRow("renamed, then synced")
        << "rename Ayritys|Oma nimi" << "rename Ayritys|Toisen nimi" << "sync" << QStringList{x, aRenamed, y};
    QTest::newRow("renamed, then another renamed")
        << "rename Ayritys|Oma nimi" << "rename Ayritys|Toisen nimi" << "rename Yyritys|Yyritys uusi"
        << QStringList{x, aRenamed, yRenamed};
    QTest::newRow("added, then synced") << "add Oma Oy" << "add Toinen Oy" << "sync" << QStringList{x, a, y, added};
    QTest::newRow("added, then another renamed")
        << "add Oma Oy" << "add Toinen Oy" << "rename Yyritys|Yyritys uusi" << QStringList{x, a, yRenamed, added};
}

// A list that could not be written and was left with Escape leaves nothing
// of itself to be written later over what another program stored.
void tst_DatabaseDialog::failedWriteLeavesNothingBehind()
{
    QFETCH(QString, thisStep);
    QFETCH(QString, otherStep);
    QFETCH(QString, then);
    QFETCH(QStringList, entries);
    writeThreeCompanies();
    {
        DatabaseDialog dialog(m_registry.get());
        dialog.show();
        QVERIFY(activate(&dialog));
        BlockedFile blocker(settingsFile());
        QVERIFY(blocker.isBlocked());
        act(dialog, thisStep);
        pushByAlt(dialog, Qt::Key_S, "closePushButton");
        QCOMPARE(m_answerer->messages().size(), 1);
        QVERIFY2(m_answerer->texts().first().startsWith(QStringLiteral("Yritysluettelon tallentaminen epäonnistui. ")),
                 qPrintable(m_answerer->texts().first()));
        QVERIFY(dialog.isVisible());
        QVERIFY(activate(&dialog));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        QVERIFY(blocker.restore());
    }
    otherProgramActs(otherStep);
    if (QTest::currentTestFailed())
        return;
    if (then == QLatin1String("sync")) {
        m_registry->appSettings()->sync();
    } else {
        DatabaseDialog dialog(m_registry.get());
        dialog.show();
        QVERIFY(activate(&dialog));
        act(dialog, then);
        pushByAlt(dialog, Qt::Key_S, "closePushButton");
        QVERIFY2(!dialog.isVisible(), qPrintable(m_answerer->texts().join(QLatin1Char('\n'))));
    }
    QCOMPARE(storedEntries(), entries);
}

// Only the order of the list changed, and the file cannot be written: the
// failure is told, and the list, which needs no write, closes.
void tst_DatabaseDialog::unwritableSortColumnIsTold()
{
    writeEntries({{{"number", 2}, {"name", "Aaa Oy"}, {"type", "sqlite"}},
                  {{"number", 1}, {"name", "Bbb Oy"}, {"type", "sqlite"}}});
    SettingsFileWrite sort(m_registry->appSettings());
    sort.setValue(QStringLiteral("databases/sort"), 1);
    QVERIFY(sort.write());
    BlockedFile blocker(settingsFile());
    QVERIFY(blocker.isBlocked());
    {
        DatabaseDialog dialog(m_registry.get());
        dialog.show();
        QVERIFY(activate(&dialog));
        auto *table = child<QTableView>(dialog, "tableView");
        QCOMPARE(table->model()->index(0, 1).data().toString(), QStringLiteral("Aaa Oy"));
        QHeaderView *header = table->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(header->sectionViewportPosition(0) + header->sectionSize(0) / 2, header->height() / 2));
        QCOMPARE(table->model()->index(0, 1).data().toString(), QStringLiteral("Bbb Oy"));
        pushByAlt(dialog, Qt::Key_S, "closePushButton");
        QVERIFY2(!dialog.isVisible(), qPrintable(m_answerer->texts().join(QLatin1Char('\n'))));
    }
    QCOMPARE(m_answerer->texts(),
             QStringList{QStringLiteral("Yritysluettelon tallentaminen epäonnistui. Asetustiedostoon %1 kirjoittaminen "
                                        "epäonnistui.")
                             .arg(settingsFile())});
    QCOMPARE(m_answerer->messages().first().icon, QMessageBox::Critical);
    QVERIFY(blocker.restore());
    QVERIFY2(fileContents().contains("sort=1\n"), fileContents().constData());
}

void tst_DatabaseDialog::fileBrokenByAnotherProgramLeftAsItIs_data()
{
    QTest::addColumn<QByteArray>("broken");
    QTest::addColumn<QString>("reason");
    QTest::newRow("odd quote") << QByteArray("name=\"Xyritys") << QStringLiteral("rivillä %1 on pariton lainausmerkki");
    QTest::newRow("NUL byte") << QByteArray("name=X\0yritys", 13) << QStringLiteral("tiedostossa on NUL-merkki");
}

// Another program left the file so that it cannot be read as it was
// written (a quote left open would fold the rest of the file into one
// value): Sulje leaves it as it is, stays open and says why, as the start
// does.
void tst_DatabaseDialog::fileBrokenByAnotherProgramLeftAsItIs()
{
    QFETCH(QByteArray, broken);
    QFETCH(QString, reason);
    writeThreeCompanies();
    DatabaseDialog dialog(m_registry.get());
    dialog.show();
    QVERIFY(activate(&dialog));

    QByteArray contents = fileContents();
    const int at = contents.indexOf("name=Xyritys");
    QVERIFY(at >= 0);
    const int line = contents.left(at).count('\n') + 1;
    contents.replace("name=Xyritys", broken);
    contents.append("\n[printers]\ninvoice=Laskut\n");
    QVERIFY(writeBytesAsOtherProgram(settingsFile(), contents));
    const FileState before = FileState::of(settingsFile());

    act(dialog, QStringLiteral("rename Ayritys|Ayritys uusi"));
    pushByAlt(dialog, Qt::Key_S, "closePushButton");
    QVERIFY(dialog.isVisible());
    QCOMPARE(m_answerer->texts(),
             QStringList{QStringLiteral("Yritysluettelon tallentaminen epäonnistui. Asetustiedoston %1 lukeminen "
                                        "epäonnistui: %2. Tiedostoa ei muutettu; korjaa tai poista se.")
                             .arg(settingsFile(), reason.arg(line))});
    QCOMPARE(m_answerer->messages().first().icon, QMessageBox::Critical);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(!dialog.isVisible());
    QVERIFY(FileState::of(settingsFile()) == before);
    QCOMPARE(fileContents(), contents);
}

void tst_DatabaseDialog::staleListActsOnlyOnItsOwnCompanies_data()
{
    // Xyritys (1), Ayritys (2) and Yyritys (3); with "shared", Ayritys has
    // the number 1 too and Byritys (2) comes before Yyritys; with "server",
    // Pg Oy (2, PostgreSQL) is there in place of Ayritys.
    QTest::addColumn<QString>("companies");
    QTest::addColumn<QString>("otherSteps");
    // Ends with Sulje unless it opens a company.
    QTest::addColumn<QString>("thisSteps");
    QTest::addColumn<QStringList>("entries");
    // The message that this program's Sulje or Avaa gives; empty for none.
    QTest::addColumn<QString>("told");
    // The company Avaa opens; 0 when the dialog closes by Sulje, -1 when
    // it stays open.
    QTest::addColumn<int>("opened");

    const QString x = QStringLiteral("1 Xyritys (sqlite x.sqlite)");
    const QString a = QStringLiteral("2 Ayritys (sqlite a.sqlite)");
    const QString z = QStringLiteral("3 Zyritys (sqlite zyritys.sqlite)");
    const QString lostY = QStringLiteral("Muutoksia yrityksiin \"Yyritys\" ei tallennettu, koska toinen ohjelma on poistanut "
                                         "ne yritysluettelosta tai muuttanut niiden numeroa tai tietokantaa.");
    const QString notOpenedY = QStringLiteral("Yritystä \"Yyritys\" ei avattu, koska toinen ohjelma on poistanut sen "
                                              "yritysluettelosta tai muuttanut sen numeroa tai tietokantaa. Luettelossa "
                                              "ovat nyt asetustiedoston yritykset.");
    const QString reuse = QStringLiteral("remove Yyritys;add Zyritys");
    QTest::newRow("number reused there, renamed here")
        << QString() << reuse << "rename Yyritys|Y yksi" << QStringList{x, a, z} << lostY << 0;
    QTest::newRow("number reused there, removed here") << QString() << reuse << "remove Yyritys" << QStringList{x, a, z}
                                                       << QString() << 0;
    QTest::newRow("number reused there, opened here")
        << QString() << reuse << "open Yyritys" << QStringList{x, a, z} << notOpenedY << -1;
    QTest::newRow("number reused there, renamed and opened here")
        << QString() << reuse << "rename Yyritys|Y yksi;open Y yksi" << QStringList{x, a, z} << notOpenedY << -1;
    QTest::newRow("number reused there, another renamed and opened here")
        << QString() << reuse << "rename Yyritys|Y yksi;open Xyritys" << QStringList{x, a, z} << lostY << 1;
    QTest::newRow("removed there, opened here")
        << QString() << "remove Yyritys" << "open Yyritys" << QStringList{x, a} << notOpenedY << -1;
    QTest::newRow("sharing a number, renamed there and removed, renamed here")
        << "shared" << "rename Ayritys|A kaksi;remove Xyritys" << "rename Xyritys|X yksi"
        << QStringList{"1 A kaksi (sqlite a.sqlite)", "2 Byritys (sqlite b.sqlite)", "3 Yyritys (sqlite y.sqlite)"}
        << QString(lostY).replace(QLatin1String("Yyritys"), QLatin1String("Xyritys")) << 0;
    QTest::newRow("both add one name")
        << QString() << "add Uusi Oy" << "add Uusi Oy"
        << QStringList{x, a, "3 Yyritys (sqlite y.sqlite)", "4 Uusi Oy (sqlite uusi-oy.sqlite)",
                       "5 Uusi Oy (sqlite uusi-oy-1.sqlite)"}
        << QString() << 0;
    QTest::newRow("both add one name, opened here")
        << QString() << "add Uusi Oy" << "add Uusi Oy;open Uusi Oy"
        << QStringList{x, a, "3 Yyritys (sqlite y.sqlite)", "4 Uusi Oy (sqlite uusi-oy.sqlite)",
                       "5 Uusi Oy (sqlite uusi-oy-1.sqlite)"}
        << QString() << 5;

    // A company that another program gave another file, number or port is
    // not removed by this program's stale removal: the file keeps that
    // program's entry and the user is told. One that another program
    // removed is simply gone (above).
    const QString pg = QStringLiteral("2 Pg Oy (postgresql pg)");
    const QString y = QStringLiteral("3 Yyritys (sqlite y.sqlite)");
    const QString keptY = QStringLiteral("Yritystä \"Yyritys\" ei poistettu yritysluettelosta, koska toinen ohjelma on "
                                         "muuttanut sen numeroa tai tietokantaa.");
    QTest::newRow("file changed there, removed here")
        << "server" << "file Yyritys|y2.sqlite" << "remove Yyritys"
        << QStringList{x, pg, "3 Yyritys (sqlite y2.sqlite)"} << keptY << 0;
    QTest::newRow("number changed there, removed here")
        << "server" << "number Yyritys|7" << "remove Yyritys" << QStringList{x, pg, "7 Yyritys (sqlite y.sqlite)"}
        << keptY << 0;
    QTest::newRow("port changed there, removed here")
        << "server" << "port Pg Oy|5433" << "remove Pg Oy" << QStringList{x, pg, y}
        << QString(keptY).replace(QLatin1String("Yyritys"), QLatin1String("Pg Oy")) << 0;
    QTest::newRow("two changed there, removed here, another opened")
        << "server" << "file Yyritys|y2.sqlite;port Pg Oy|5433" << "remove Yyritys;remove Pg Oy;open Xyritys"
        << QStringList{x, pg, "3 Yyritys (sqlite y2.sqlite)"}
        << QStringLiteral("Yrityksiä \"Yyritys\", \"Pg Oy\" ei poistettu yritysluettelosta, koska toinen ohjelma on "
                          "muuttanut niiden numeroa tai tietokantaa.")
        << 1;
}

// Another program changed the list while this program's list was open:
// what this program does to a company is done to that company or to none,
// never to another that took its number, and what could not be done is
// told.
void tst_DatabaseDialog::staleListActsOnlyOnItsOwnCompanies()
{
    QFETCH(QString, companies);
    QFETCH(QString, otherSteps);
    QFETCH(QString, thisSteps);
    QFETCH(QStringList, entries);
    QFETCH(QString, told);
    QFETCH(int, opened);
    const auto entry = [this](int number, const char *name, const char *file) {
        return QVariantMap{{"number", number}, {"name", name}, {"type", "sqlite"}, {"filename", m_folder->filePath(file)}};
    };
    if (companies == QLatin1String("shared")) {
        writeEntries({entry(1, "Xyritys", "x.sqlite"), entry(1, "Ayritys", "a.sqlite"), entry(2, "Byritys", "b.sqlite"),
                      entry(3, "Yyritys", "y.sqlite")});
    } else if (companies == QLatin1String("server")) {
        writeEntries({entry(1, "Xyritys", "x.sqlite"),
                      {{"number", 2}, {"name", "Pg Oy"}, {"type", "postgresql"}, {"host", "db.example"}, {"port", 5432},
                       {"databaseName", "pg"}, {"username", "norvela"}},
                      entry(3, "Yyritys", "y.sqlite")});
    } else {
        writeThreeCompanies();
    }
    m_answerer->setAnswerByKeys(true);

    DatabaseDialog dialog(m_registry.get());
    const int asked = actBesideOtherProgram(dialog, otherSteps, thisSteps);
    if (QTest::currentTestFailed())
        return;
    if (opened == 0 && dialog.isVisible())
        closeByKeys(dialog);
    // The removal's question is no message of the outcome.
    QCOMPARE(outcomeTexts(asked), told.isEmpty() ? QStringList() : QStringList{told});
    QCOMPARE(storedEntries(), entries);
    // No other list of the file gains anything.
    QVERIFY(!fileContents().contains("[email]"));
    QVERIFY(!fileContents().contains("[search]"));
    if (opened < 0) {
        // Nothing opened; the list shows what the file holds.
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        auto *table = child<QTableView>(dialog, "tableView");
        QStringList shown;
        for (int row = 0; row < table->model()->rowCount(); ++row)
            shown << table->model()->index(row, 0).data().toString() + QLatin1Char(' ')
                         + table->model()->index(row, 1).data().toString();
        shown.sort();
        QStringList held;
        for (const QString &entry : entries)
            held << entry.left(entry.indexOf(QLatin1String(" (")));
        held.sort();
        QCOMPARE(shown, held);
        QTest::keyClick(&dialog, Qt::Key_Escape);
    } else {
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(opened > 0 ? QDialog::Accepted : QDialog::Rejected));
        if (opened > 0) {
            QCOMPARE(dialog.selectedDatabase(), opened);
            // The company is opened as the list holds it.
            QSettings reread(settingsFile(), QSettings::IniFormat);
            reread.beginGroup(QStringLiteral("databases"));
            const int size = reread.beginReadArray(QStringLiteral("settings"));
            QString file;
            for (int i = 0; i < size && file.isEmpty(); ++i) {
                reread.setArrayIndex(i);
                if (reread.value(QStringLiteral("number")).toInt() == opened)
                    file = reread.value(QStringLiteral("filename")).toString();
            }
            QCOMPARE(QDir::fromNativeSeparators(child<QLineEdit>(dialog, "filenameLineEdit")->text()), file);
        }
    }
}

void tst_DatabaseDialog::staleEditKeepsPasswordsItDidNotChange_data()
{
    // Pg Oy (3) on db.example:5432, database pg, user matti; its password
    // stored, or "plain <password>" in the settings file of an older version
    // (no other program then). Pg Ab (2) on the same server, database pgab,
    // user matti, has none.
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QString>("otherSteps");
    QTest::addColumn<QString>("thisSteps");
    // "key password" of the store after the other program's Sulje, and
    // after this program's.
    QTest::addColumn<QStringList>("afterOther");
    QTest::addColumn<QStringList>("afterThis");
    // The keys of the entries that say their password is stored, and
    // "number password" as the programs read it at last.
    QTest::addColumn<QStringList>("marked");
    QTest::addColumn<QStringList>("passwords");
    // The message shown at this program's Sulje; empty for none.
    QTest::addColumn<QString>("told");

    const QString matti = QStringLiteral("3 matti@db.example:5432/pg");
    const QString maija = QStringLiteral("3 maija@db.example:5432/pg");
    const QStringList newOne{matti + QStringLiteral(" uusi")};
    QTest::newRow("password set there where there was none")
        << QString() << "password Pg Oy|uusi" << "rename Pg Oy|Pg Oyj" << newOne << newOne << QStringList{matti}
        << QStringList{"3 uusi"} << QString();
    QTest::newRow("password changed there")
        << "vanha" << "password Pg Oy|uusi" << "rename Pg Oy|Pg Oyj" << newOne << newOne << QStringList{matti}
        << QStringList{"3 uusi"} << QString();
    const QStringList maijas{maija + QStringLiteral(" maijan")};
    QTest::newRow("user and password changed there")
        << "vanha" << "user Pg Oy|maija;password Pg Oy|maijan" << "rename Pg Oy|Pg Oyj" << maijas << maijas
        << QStringList{maija} << QStringList{"3 maijan"} << QString();
    QTest::newRow("password changed there, port changed here")
        << "vanha" << "password Pg Oy|uusi" << "port Pg Oy|5433" << newOne
        << QStringList{"3 matti@db.example:5433/pg uusi"} << QStringList{"3 matti@db.example:5433/pg"}
        << QStringList{"3 uusi"} << QString();
    // Maija's password is not given to the user this program chose.
    QTest::newRow("user changed there, user changed here")
        << "vanha" << "user Pg Oy|maija;password Pg Oy|maijan" << "user Pg Oy|pekka" << maijas << QStringList()
        << QStringList{"3 pekka@db.example:5432/pg"} << QStringList() << QString();
    // The user this program chose has the password typed for him.
    const QString pekka = QStringLiteral("3 pekka@db.example:5432/pg");
    QTest::newRow("user changed there, user and password changed here")
        << "vanha" << "user Pg Oy|maija;password Pg Oy|maijan" << "user Pg Oy|pekka;password Pg Oy|pekan" << maijas
        << QStringList{pekka + " pekan"} << QStringList{pekka} << QStringList{"3 pekan"} << QString();
    QTest::newRow("plain password of an older file, port changed here")
        << "plain vanha" << QString() << "port Pg Oy|5433" << QStringList()
        << QStringList{"3 matti@db.example:5433/pg vanha"} << QStringList{"3 matti@db.example:5433/pg"}
        << QStringList{"3 vanha"} << QString();
    QTest::newRow("password changed there and here")
        << "vanha" << "password Pg Oy|uusi" << "password Pg Oy|oma" << newOne << QStringList{matti + " oma"}
        << QStringList{matti} << QStringList{"3 oma"} << QString();
    // A password typed for matti is not given to the user that another
    // program chose meanwhile: liisa keeps her own, and the user is told.
    const QString liisa = QStringLiteral("3 liisa@db.example:5432/pg");
    const QStringList liisas{liisa + QStringLiteral(" toinen")};
    const QString unstored = QStringLiteral("Yrityksen \"Pg Oy\" salasanaa ei tallennettu, koska toinen ohjelma on "
                                            "muuttanut sen käyttäjätunnusta tai tietokantaa.");
    QTest::newRow("user and password changed there, password changed here")
        << "vanha" << "user Pg Oy|liisa;password Pg Oy|toinen" << "password Pg Oy|uusi" << liisas << liisas
        << QStringList{liisa} << QStringList{"3 toinen"} << unstored;
    // Nor to the user under the port that this program chose.
    const QString liisa5433 = QStringLiteral("3 liisa@db.example:5433/pg");
    QTest::newRow("user and password changed there, port and password changed here")
        << "vanha" << "user Pg Oy|liisa;password Pg Oy|toinen" << "port Pg Oy|5433;password Pg Oy|uusi" << liisas
        << QStringList{liisa5433 + " toinen"} << QStringList{liisa5433} << QStringList{"3 toinen"} << unstored;
    // A company whose port another program changed is another database:
    // nothing of this program's edit is stored.
    QTest::newRow("port and password changed there, password changed here")
        << "vanha" << "port Pg Oy|5433;password Pg Oy|toinen" << "password Pg Oy|uusi"
        << QStringList{"3 matti@db.example:5433/pg toinen"} << QStringList{"3 matti@db.example:5433/pg toinen"}
        << QStringList{"3 matti@db.example:5433/pg"} << QStringList{"3 toinen"}
        << QStringLiteral("Muutoksia yrityksiin \"Pg Oy\" ei tallennettu, koska toinen ohjelma on poistanut ne "
                          "yritysluettelosta tai muuttanut niiden numeroa tai tietokantaa.");
    QTest::newRow("users changed there, passwords changed here")
        << QString() << "user Pg Ab|liisa;user Pg Oy|liisa" << "password Pg Ab|uusi;password Pg Oy|uusi"
        << QStringList() << QStringList() << QStringList() << QStringList()
        << QStringLiteral("Yritysten \"Pg Ab\", \"Pg Oy\" salasanoja ei tallennettu, koska toinen ohjelma on "
                          "muuttanut niiden käyttäjätunnusta tai tietokantaa.");
}

// A stale list's edit of a company writes only the password that its user
// changed, and only for the user it was typed for: one that another program
// stored meanwhile stays, follows the company to its new key, and is never
// given to another user; a typed password that is not stored is told.
void tst_DatabaseDialog::staleEditKeepsPasswordsItDidNotChange()
{
    QFETCH(QString, initial);
    QFETCH(QString, otherSteps);
    QFETCH(QString, thisSteps);
    QFETCH(QStringList, afterOther);
    QFETCH(QStringList, afterThis);
    QFETCH(QStringList, marked);
    QFETCH(QStringList, passwords);
    QFETCH(QString, told);
    writeEntries({{{"number", 1}, {"name", "Ayritys"}, {"type", "sqlite"}, {"filename", m_folder->filePath("a.sqlite")}},
                  {{"number", 2}, {"name", "Pg Ab"}, {"type", "postgresql"}, {"host", "db.example"}, {"port", 5432},
                   {"databaseName", "pgab"}, {"username", "matti"}},
                  {{"number", 3}, {"name", "Pg Oy"}, {"type", "postgresql"}, {"host", "db.example"}, {"port", 5432},
                   {"databaseName", "pg"}, {"username", "matti"}}});
    if (initial.startsWith(QLatin1String("plain "))) {
        SettingsFileWrite write(m_registry->appSettings());
        write.setValue(QStringLiteral("databases/settings/3/password"), initial.mid(6));
        QVERIFY(write.write());
    } else if (!initial.isEmpty()) {
        QVERIFY(storeEntryPassword(2, initial));
    }
    m_answerer->setAnswerByKeys(true);

    {
        DatabaseDialog dialog(m_registry.get());
        dialog.show();
        QVERIFY(activate(&dialog));
        // No other program at all for none: its start would move a plain
        // password into the store.
        if (!otherSteps.isEmpty())
            otherProgramActs(otherSteps);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(storeContents(), afterOther);
        act(dialog, thisSteps);
        if (QTest::currentTestFailed())
            return;
        closeByKeys(dialog);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(storeContents(), afterThis);
        QCOMPARE(m_answerer->texts(), told.isEmpty() ? QStringList() : QStringList{told});
    }
    // Both programs have quit; no password is left in the clear.
    QCOMPARE(storeContents(), afterThis);
    QVERIFY(!fileContents().contains("password="));
    QCOMPARE(markedKeys(), marked);
    QCOMPARE(storedPasswords(), passwords);
}

// A removed company's e-mail choice and remembered search go with it: a
// new company under its number starts with the defaults.
void tst_DatabaseDialog::removedCompanyLeavesNothingToItsNumber()
{
    writeThreeCompanies();
    {
        SettingsFileWrite write(m_registry->appSettings());
        write.beginGroup(QStringLiteral("email"));
        write.setValue(QStringLiteral("app"), QStringLiteral("thunderbird"));
        write.beginWriteArray(QStringLiteral("databases"), 2);
        write.setArrayIndex(0);
        write.setValue(QStringLiteral("number"), 3);
        write.setValue(QStringLiteral("app"), QStringLiteral("kmail"));
        write.setValue(QStringLiteral("appArgs"), QStringLiteral("--yyritys"));
        write.setArrayIndex(1);
        write.setValue(QStringLiteral("number"), 2);
        write.setValue(QStringLiteral("app"), QStringLiteral("evolution"));
        write.endArray();
        write.endGroup();
        write.beginGroup(QStringLiteral("search"));
        write.beginWriteArray(QStringLiteral("databases"), 2);
        write.setArrayIndex(0);
        write.setValue(QStringLiteral("number"), 1);
        write.setValue(QStringLiteral("quickSearch"), 2);
        write.setArrayIndex(1);
        write.setValue(QStringLiteral("number"), 3);
        write.setValue(QStringLiteral("text"), QStringLiteral("Yyrityksen haku"));
        write.endArray();
        write.endGroup();
        QVERIFY(write.write());
    }
    m_answerer->setAnswerByKeys(true);

    DatabaseDialog dialog(m_registry.get());
    dialog.show();
    QVERIFY(activate(&dialog));
    act(dialog, QStringLiteral("remove Yyritys;add Zyritys"));
    pushByAlt(dialog, Qt::Key_S, "closePushButton");
    QVERIFY(!dialog.isVisible());

    QCOMPARE(storedEntries(), (QStringList{"1 Xyritys (sqlite x.sqlite)", "2 Ayritys (sqlite a.sqlite)",
                                           "3 Zyritys (sqlite zyritys.sqlite)"}));
    QSettings reread(settingsFile(), QSettings::IniFormat);
    const auto list = [&reread](const QString &group, const QString &key) {
        QStringList entries;
        reread.beginGroup(group);
        const int size = reread.beginReadArray(QStringLiteral("databases"));
        for (int i = 0; i < size; ++i) {
            reread.setArrayIndex(i);
            entries << reread.value(QStringLiteral("number")).toString() + QLatin1Char(' ') + reread.value(key).toString();
        }
        reread.endArray();
        reread.endGroup();
        return entries;
    };
    QCOMPARE(list(QStringLiteral("email"), QStringLiteral("app")), QStringList{"2 evolution"});
    QCOMPARE(list(QStringLiteral("search"), QStringLiteral("quickSearch")), QStringList{"1 2"});
    // The last choice made in any company stays the default.
    QCOMPARE(reread.value(QStringLiteral("email/app")).toString(), QStringLiteral("thunderbird"));
}

// A password key that no company of the list uses goes at the list's next
// write, also one that another program's removal or a store that could not
// be read left behind; the message says what was stored.
void tst_DatabaseDialog::passwordOfRemovedCompanyGoes()
{
    writeEntries({{{"number", 1}, {"name", "Xyritys"}, {"type", "sqlite"}, {"filename", m_folder->filePath("x.sqlite")}},
                  {{"number", 2}, {"name", "Palvelin Oy"}, {"type", "postgresql"}, {"host", "db.example"},
                   {"port", 5432}, {"databaseName", "palvelin"}, {"username", "norvela"}},
                  {{"number", 3}, {"name", "Toinen Oy"}, {"type", "postgresql"}, {"host", "db.example"},
                   {"port", 5432}, {"databaseName", "toinen"}, {"username", "norvela"}}});
    for (const int number : {2, 3})
        QVERIFY(storeEntryPassword(number - 1, QStringLiteral("salainen %1").arg(number)));
    QCOMPARE(storeKeys().size(), 2);
    m_answerer->setAnswerByKeys(true);

    // Another program removes Palvelin Oy; this one, still showing it,
    // changes its user name.
    DatabaseDialog dialog(m_registry.get());
    dialog.show();
    QVERIFY(activate(&dialog));
    otherProgramActs(QStringLiteral("remove Palvelin Oy"));
    act(dialog, QStringLiteral("user Palvelin Oy|toinen"));
    closeByKeys(dialog);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(storedPasswords(), QStringList{"3 salainen 3"});
    QCOMPARE(storeKeys(), markedKeys());

    // A removal while the store cannot be read: the list is stored, and
    // the message says so. After Escape and the store back, the next write
    // of the list takes the key out.
    const QString store = DatabasePasswordStore::fileNameFor(settingsFile());
    const QString aside = store + QStringLiteral(".aside");
    QVERIFY(QFile::rename(store, aside));
    QVERIFY(QDir().mkdir(store));
    m_answerer->clear();
    DatabaseDialog removing(m_registry.get());
    removing.show();
    QVERIFY(activate(&removing));
    act(removing, QStringLiteral("remove Toinen Oy"));
    pushByAlt(removing, Qt::Key_S, "closePushButton");
    QVERIFY(removing.isVisible());
    const QStringList texts = m_answerer->texts();
    QVERIFY(!texts.isEmpty());
    QVERIFY2(texts.last().startsWith(QStringLiteral("Yritysluettelo tallennettiin, mutta salasanojen tallentaminen "
                                                    "epäonnistui. Salasanatiedosto")),
             qPrintable(texts.last()));
    QTest::keyClick(&removing, Qt::Key_Escape);
    QVERIFY(!removing.isVisible());
    QCOMPARE(storedEntries(), QStringList{"1 Xyritys (sqlite x.sqlite)"});
    QVERIFY(QDir().rmdir(store));
    QVERIFY(QFile::rename(aside, store));
    QCOMPARE(storeKeys().size(), 1);

    QVERIFY(renameAndClose(0, QStringLiteral("Xyritys uusi")));
    QCOMPARE(storeKeys(), QStringList());
}

// The list is stored while the password file is not, and an edit of a
// company that another program removed could not be stored: the one
// message says both.
void tst_DatabaseDialog::lostEditToldWhenPasswordsFail()
{
    writeEntries({{{"number", 1}, {"name", "Xyritys"}, {"type", "sqlite"}, {"filename", m_folder->filePath("x.sqlite")}},
                  {{"number", 2}, {"name", "Palvelin Oy"}, {"type", "postgresql"}, {"host", "db.example"},
                   {"port", 5432}, {"databaseName", "palvelin"}, {"username", "norvela"}},
                  {{"number", 3}, {"name", "Yyritys"}, {"type", "sqlite"}, {"filename", m_folder->filePath("y.sqlite")}}});
    QVERIFY(storeEntryPassword(1, QStringLiteral("salainen")));
    m_answerer->setAnswerByKeys(true);

    DatabaseDialog dialog(m_registry.get());
    dialog.show();
    QVERIFY(activate(&dialog));
    otherProgramActs(QStringLiteral("remove Xyritys"));
    act(dialog, QStringLiteral("remove Palvelin Oy;rename Xyritys|X uusi"));
    const QString store = DatabasePasswordStore::fileNameFor(settingsFile());
    QVERIFY(QFile::rename(store, store + QStringLiteral(".aside")));
    QVERIFY(QDir().mkdir(store));
    m_answerer->clear();
    pushByAlt(dialog, Qt::Key_S, "closePushButton");
    QVERIFY(dialog.isVisible());
    QCOMPARE(storedEntries(), QStringList{"3 Yyritys (sqlite y.sqlite)"});
    const QStringList texts = m_answerer->texts();
    QCOMPARE(texts.size(), 1);
    QVERIFY2(texts.first().startsWith(QStringLiteral("Yritysluettelo tallennettiin, mutta salasanojen "
                                                     "tallentaminen epäonnistui. ")),
             qPrintable(texts.first()));
    QVERIFY2(texts.first().endsWith(QStringLiteral(" Muutoksia yrityksiin \"Xyritys\" ei tallennettu, koska toinen "
                                                   "ohjelma on poistanut ne yritysluettelosta tai muuttanut niiden "
                                                   "numeroa tai tietokantaa.")),
             qPrintable(texts.first()));
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(QDir().rmdir(store));
    QVERIFY(QFile::rename(store + QStringLiteral(".aside"), store));
}

void tst_DatabaseDialog::removeCompany()
{
    writeEntries({{{"number", 1}, {"name", "Eka"}}, {{"number", 2}, {"name", "Toka"}},
                  {{"number", 3}, {"name", "Kolmas"}, {"type", "postgresql"}}});
    QVERIFY(DatabasePasswordStore(m_registry->appSettings()).setPassword(3, QStringLiteral("kolmas")));
    DatabaseDialog dialog(m_registry.get());
    child<QTableView>(dialog, "tableView")->sortByColumn(0, Qt::AscendingOrder);
    child<QPushButton>(dialog, "editPushButton")->setChecked(true);
    selectRow(dialog, 2);

    // No keeps it.
    m_answerer->queueAnswer(QMessageBox::No);
    dialog.removeDatabase();
    QCOMPARE(m_answerer->messages().size(), 1);
    QCOMPARE(m_answerer->messages().at(0).title, QStringLiteral("Yritysvalinta"));
    QCOMPARE(m_answerer->messages().at(0).text, QStringLiteral("Haluatko varmasti poistaa yrityksen \"Kolmas\" tiedot?"));
    QCOMPARE(m_answerer->messages().at(0).icon, QMessageBox::Question);
    QCOMPARE(child<QTableView>(dialog, "tableView")->model()->rowCount(), 3);

    m_answerer->queueAnswer(QMessageBox::Yes);
    dialog.removeDatabase();
    // The row before becomes current, with its own values.
    QCOMPARE(dialog.selectedDatabase(), 2);
    QCOMPARE(child<QLineEdit>(dialog, "nameLineEdit")->text(), QStringLiteral("Toka"));
    dialog.close();
    QCOMPARE(storedNames(), (QStringList{"1 Eka", "2 Toka"}));
    QCOMPARE(DatabasePasswordStore(m_registry->appSettings()).password(3), QString());
    QSettings reread(settingsFile(), QSettings::IniFormat);
    QCOMPARE(reread.allKeys().filter(QStringLiteral("settings/3/")), QStringList());
}

void tst_DatabaseDialog::removeOnlyCompany()
{
    writeEntries({{{"number", 1}, {"name", "Ainoa"}}});
    DatabaseDialog dialog(m_registry.get());
    dialog.show();
    selectRow(dialog, 0);
    child<QPushButton>(dialog, "editPushButton")->setChecked(true);
    QVERIFY(child<QGroupBox>(dialog, "settingsGroupBox")->isVisible());
    m_answerer->queueAnswer(QMessageBox::Yes);
    dialog.removeDatabase();
    QCOMPARE(dialog.selectedDatabase(), -1);
    QVERIFY(!child<QPushButton>(dialog, "editPushButton")->isChecked());
    QVERIFY(!child<QGroupBox>(dialog, "settingsGroupBox")->isVisible());
    dialog.close();
    QCOMPARE(storedNames(), QStringList());
}

void tst_DatabaseDialog::emptyListCannotBeEdited()
{
    DatabaseDialog dialog(m_registry.get());
    dialog.show();
    QTest::mouseClick(child<QPushButton>(dialog, "editPushButton"), Qt::LeftButton);
    QVERIFY(!child<QPushButton>(dialog, "editPushButton")->isChecked());
    QVERIFY(!child<QGroupBox>(dialog, "settingsGroupBox")->isVisible());
    // Remove without a company asks nothing.
    dialog.removeDatabase();
    QCOMPARE(m_answerer->messages().size(), 0);
}

void tst_DatabaseDialog::numberBelowOneStoredAsOne()
{
    writeEntries({{{"name", "Nollanen"}}});
    DatabaseDialog dialog(m_registry.get());
    selectRow(dialog, 0);
    QCOMPARE(child<QSpinBox>(dialog, "numberSpinBox")->value(), 1);
    dialog.close();
    QCOMPARE(storedNames(), QStringList{"1 Nollanen"});
}

void tst_DatabaseDialog::openFolder()
{
    const QString output = fakeOpener();
    const QString folder = m_folder->filePath(QStringLiteral("Laskut $(x) 'y'"));
    QVERIFY(QDir().mkpath(folder));
    writeEntries({{{"number", 1}, {"name", "Eka"}, {"filename", folder + QStringLiteral("/eka.sqlite")}}});
    DatabaseDialog dialog(m_registry.get());
    selectRow(dialog, 0);
    QTest::mouseClick(child<QPushButton>(dialog, "directoryPushButton"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(output), 30000);
    QFile arguments(output);
    QVERIFY(arguments.open(QIODevice::ReadOnly));
    QCOMPARE(arguments.readAll(), folder.toUtf8() + '\0');
    QCOMPARE(m_answerer->messages().size(), 0);
}

void tst_DatabaseDialog::openFolderFails()
{
    const QString empty = m_folder->filePath(QStringLiteral("empty"));
    QVERIFY(QDir().mkpath(empty));
    qputenv("PATH", QFile::encodeName(empty));
    writeEntries({{{"number", 1}, {"name", "Eka"}, {"filename", m_folder->filePath(QStringLiteral("eka.sqlite"))}}});
    DatabaseDialog dialog(m_registry.get());
    selectRow(dialog, 0);
    dialog.openDirectory();
    QCOMPARE(m_answerer->messages().size(), 1);
    QCOMPARE(m_answerer->messages().at(0).title, QStringLiteral("Yritysvalinta"));
    QCOMPARE(m_answerer->messages().at(0).text, QStringLiteral("Kansion %1 avaaminen epäonnistui.").arg(m_folder->path()));
    QCOMPARE(m_answerer->messages().at(0).icon, QMessageBox::Critical);
}

void tst_DatabaseDialog::fileDialog()
{
    DatabaseDialog dialog(m_registry.get());
    dialog.addDatabase();
    const QString chosen = m_folder->filePath(QStringLiteral("valittu.sqlite"));
    QString caption;
    const ModalAnswerer::Handler choose = ModalAnswerer::chooseFile(chosen);
    m_answerer->queueHandler([&](QWidget *modal) {
        QVERIFY(qobject_cast<QFileDialog *>(modal));
        caption = modal->windowTitle();
        choose(modal);
    });
    dialog.showFileDialog();
    QCOMPARE(caption, QStringLiteral("Valitse tietokanta"));
    QCOMPARE(child<QLineEdit>(dialog, "filenameLineEdit")->text(), chosen);
    // Chosen by hand: the name no longer changes it.
    typeName(dialog, QStringLiteral("Toinen"));
    QCOMPARE(child<QLineEdit>(dialog, "filenameLineEdit")->text(), chosen);
}

void tst_DatabaseDialog::launcherTexts()
{
    writeEntries({{{"number", 7}, {"name", "Oy Äijä & Co. 2"}}});
    DatabaseDialog dialog(m_registry.get());
    selectRow(dialog, 0);
    auto *frame = child<IconDndFrame>(dialog, "dndFrame");
    QCOMPARE(frame->iconText(), QStringLiteral("Oy Äijä & Co. 2"));
    QCOMPARE(frame->iconName(), QStringLiteral("norvela"));
    QCOMPARE(frame->iconExec(), IconDndFrame::execLine(QCoreApplication::applicationFilePath(), {"7"}));
}

// An older writer left the keys of a second company past the end of the
// list, a plain password among them. A company added here by keys takes the
// second entry: it gets none of those keys, and no password stands in the
// settings file.
void tst_DatabaseDialog::addedCompanyTakesNothingLeftPastTheEnd()
{
    {
        QFile file(settingsFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray text = "[databases]\nsettings\\1\\filename=" + m_folder->filePath("eka.sqlite").toUtf8()
                                + "\nsettings\\1\\name=Eka Oy\nsettings\\1\\number=1\nsettings\\1\\type=sqlite\n"
                                  "settings\\2\\databaseName=vanha\nsettings\\2\\host=db.example\n"
                                  "settings\\2\\name=Vanha Oy\nsettings\\2\\number=2\n"
                                  "settings\\2\\password=vanha salasana\nsettings\\2\\type=postgresql\n"
                                  "settings\\2\\username=norvela\nsettings\\size=1\nsort=1\n";
        QCOMPARE(file.write(text), qint64(text.size()));
    }
    reloadRegistry();
    DatabaseDialog dialog(m_registry.get());
    dialog.show();
    QVERIFY(activate(&dialog));
    QCOMPARE(child<QTableView>(dialog, "tableView")->model()->rowCount(), 1);
    act(dialog, QStringLiteral("add Uusi Oy"));
    pushByAlt(dialog, Qt::Key_S, "closePushButton");
    QVERIFY2(!dialog.isVisible(), qPrintable(m_answerer->texts().join(QLatin1Char('\n'))));

    QCOMPARE(storedEntries(),
             (QStringList{"1 Eka Oy (sqlite eka.sqlite)", "2 Uusi Oy (sqlite uusi-oy.sqlite)"}));
    QCOMPARE(storedPasswords(), QStringList());
    const QByteArray written = fileContents();
    QVERIFY2(!written.contains("password") && !written.contains("vanha"), written.constData());
    QCOMPARE(storeKeys(), QStringList());
}

// The list shows the order that the file held when it was read; another
// program sets another order meanwhile. A rename here, with the order left
// as shown, keeps the other program's order in the file.
void tst_DatabaseDialog::sortColumnChosenElsewhereKept()
{
    writeThreeCompanies();
    DatabaseDialog dialog(m_registry.get());
    dialog.show();
    QVERIFY(activate(&dialog));
    QCOMPARE(child<QTableView>(dialog, "tableView")->model()->index(0, 1).data().toString(), QStringLiteral("Ayritys"));
    {
        // The other program's list sorted by number, and Sulje.
        const std::unique_ptr<Registry> other = otherProgram();
        DatabaseDialog otherDialog(other.get());
        otherDialog.show();
        QVERIFY(activate(&otherDialog));
        QHeaderView *header = child<QTableView>(otherDialog, "tableView")->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(header->sectionViewportPosition(0) + header->sectionSize(0) / 2, header->height() / 2));
        QCOMPARE(child<QTableView>(otherDialog, "tableView")->model()->index(0, 1).data().toString(),
                 QStringLiteral("Xyritys"));
        pushByAlt(otherDialog, Qt::Key_S, "closePushButton");
        QVERIFY2(!otherDialog.isVisible(), qPrintable(m_answerer->texts().join(QLatin1Char('\n'))));
    }
    QVERIFY2(fileContents().contains("sort=0\n"), fileContents().constData());

    act(dialog, QStringLiteral("rename Ayritys|Ayritys uusi"));
    QCOMPARE(child<QTableView>(dialog, "tableView")->model()->index(0, 1).data().toString(),
             QStringLiteral("Ayritys uusi"));
    pushByAlt(dialog, Qt::Key_S, "closePushButton");
    QVERIFY2(!dialog.isVisible(), qPrintable(m_answerer->texts().join(QLatin1Char('\n'))));
    QVERIFY(m_answerer->messages().isEmpty());
    QCOMPARE(storedEntries(), (QStringList{"1 Xyritys (sqlite x.sqlite)", "2 Ayritys uusi (sqlite a.sqlite)",
                                           "3 Yyritys (sqlite y.sqlite)"}));
    QVERIFY2(fileContents().contains("sort=0\n"), fileContents().constData());
    QVERIFY2(!fileContents().contains("sort=1"), fileContents().constData());
}

QTEST_MAIN(tst_DatabaseDialog)
#include "tst_databasedialog.moc"
