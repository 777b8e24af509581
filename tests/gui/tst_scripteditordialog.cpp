/*
 * Tests ScriptEditorDialog against a TestCompany on SQLite and on PostgreSQL. It covers the
 * compiled-in script, listed first and read-only, and the adding, renaming, editing and removing
 * of stored invoice scripts. It also checks what reaches the database on Save, on Cancel and when
 * the database refuses part of a save. Each test opens the company through openCompany, seeds
 * scripts with storeScript and compares the stored rows from storedScripts, while ModalAnswerer
 * answers message boxes and input dialogs from queued answers and handlers. Some tests press
 * buttons directly; others drive the shown dialog by keys through showOwnScript, tabTo,
 * renameByKeys, replaceSourceByKeys and saveByKeys.
 */
#include "core/invoice.h"
#include "core/printscript.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/main/mainmodel.h"
#include "gui/settings/scripteditordialog.h"
#include "gui/widgets/scripterrordialog.h"
#include "gui/workflow/invoiceprintpreviewdialog.h"
#include "print/invoiceprintmodel.h"
#include "tests/db/support/commitfailure.h"
#include "tests/gui/support/modalanswerer.h"
#include "tests/gui/support/statementcounter.h"
#include "tests/gui/support/testcompany.h"
#include "tests/support/testenvironment.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

#include <memory>

// The invoice layout editor: compiled-in scripts read-only, additions,
// renames, edits and removals stored in one transaction on Save and none on
// Cancel, and the preview of unsaved text.
class tst_ScriptEditorDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void builtInScriptsFirst_data();
    void builtInScriptsFirst();
    void saveInOneTransaction_data();
    void saveInOneTransaction();
    void cancelWritesNothing_data();
    void cancelWritesNothing();
    void failedSaveKeepsEdits_data();
    void failedSaveKeepsEdits();
    void saveKeepsOtherProgramsScripts_data();
    void saveKeepsOtherProgramsScripts();
    void previewDrawsUnsavedText_data();
    void previewDrawsUnsavedText();
    void renameAloneIsStored_data();
    void renameAloneIsStored();
    void saveAfterFailedReadBack_data();
    void saveAfterFailedReadBack();
    void saveAfterFailedCommit_data();
    void saveAfterFailedCommit();

private:
    // Adds the backend column with an sqlite row and a postgresql row; every _data function except
    // the two with a renamed column uses it.
    void backends();
    // Replaces any company, registry and model from an earlier call. The model is built on the new
    // registry, and then the company is opened into both.
    bool openCompany(const QString &backend);
    // Returns the new script's id, or -1 when the save fails or the registry cannot fetch the
    // scripts again. The fetch keeps the registry's list current, so a dialog made afterwards
    // lists the script.
    int storeScript(const QString &type, const QString &name, const QString &source);
    // "type:name:source" of every stored script, by id.
    QStringList storedScripts();
    // Queues one handler for the next modal window. An input dialog gets the name and is accepted,
    // and any other window is closed unanswered.
    void answerName(const QString &name);
    QComboBox *combo(ScriptEditorDialog &dialog) { return dialog.findChild<QComboBox *>(QStringLiteral("scriptComboBox")); }
    QPlainTextEdit *editor(ScriptEditorDialog &dialog)
    {
        return dialog.findChild<QPlainTextEdit *>(QStringLiteral("sourceTextEdit"));
    }
    QPushButton *button(ScriptEditorDialog &dialog, const char *name)
    {
        return dialog.findChild<QPushButton *>(QLatin1String(name));
    }
    // Keys as a user presses them in the shown dialog, each checked with
    // QTest::currentTestFailed() by the caller. The dialog opens with the
    // script chooser focused; Down moves to the next script.
    void showAndChooseScript(ScriptEditorDialog &dialog, int index);
    // The company with one stored invoice script, "Oma" with the text
    // "// oma", and the dialog shown with that script chosen; null after a
    // failure.
    std::unique_ptr<ScriptEditorDialog> showOwnScript(const QString &backend);
    // After a modal window has closed, as the window manager does.
    void activateAgain(ScriptEditorDialog &dialog);
    // Tab until the widget has the focus, never through the source editor,
    // which takes a Tab as text.
    void tabTo(ScriptEditorDialog &dialog, QWidget *target);
    void renameByKeys(ScriptEditorDialog &dialog, const QString &name);
    void replaceSourceByKeys(ScriptEditorDialog &dialog, const QString &source);
    // Alt+T presses Save, which the button runs a moment later; returns once
    // the dialog has closed or shown its message.
    void saveByKeys(ScriptEditorDialog &dialog);

    // Made by openCompany and released by cleanup; only the answerer is made for every test, in
    // init.
    std::unique_ptr<TestCompany> m_company;
    std::unique_ptr<Registry> m_registry;
    std::unique_ptr<MainModel> m_model;
    std::unique_ptr<ModalAnswerer> m_answerer;
};

void tst_ScriptEditorDialog::initTestCase()
{
    // Registers the images and scripts resources so the dialog can read them in the test program.
    Q_INIT_RESOURCE(images);
    Q_INIT_RESOURCE(scripts);
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
}

void tst_ScriptEditorDialog::init()
{
    m_answerer = std::make_unique<ModalAnswerer>(QMessageBox::No);
}

void tst_ScriptEditorDialog::cleanup()
{
    // The answerer goes first, and the model goes before the registry it was built on, reversing
    // the order they were made.
    m_answerer.reset();
    m_model.reset();
    m_registry.reset();
    m_company.reset();
}

void tst_ScriptEditorDialog::backends()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}

bool tst_ScriptEditorDialog::openCompany(const QString &backend)
{
    m_company = std::make_unique<TestCompany>(backend);
    m_registry = std::make_unique<Registry>();
    m_model = std::make_unique<MainModel>(m_registry.get());
    return m_company->open(m_registry.get(), m_model.get());
}

int tst_ScriptEditorDialog::storeScript(const QString &type, const QString &name, const QString &source)
{
    PrintScript script;
    script.type = type;
    script.name = name;
    script.sourceCode = source;
    const std::unique_ptr<Query> query(m_registry->database()->query());
    if (!query->savePrintScript(&script))
        return -1;
    return m_registry->fetchPrintScripts(query.get()) ? script.id : -1;
}

QStringList tst_ScriptEditorDialog::storedScripts()
{
    QStringList scripts;
    const std::unique_ptr<Query> query(m_registry->database()->query());
    // A failed fetch yields a single marker entry, which makes any comparison with the expected
    // scripts fail.
    if (!query->fetchPrintScriptDetails())
        return {QStringLiteral("fetch failed")};
    while (query->next()) {
        PrintScript script;
        query->printScriptDetails(&script);
        scripts << script.type + QLatin1Char(':') + script.name + QLatin1Char(':') + script.sourceCode;
    }
    return scripts;
}

void tst_ScriptEditorDialog::answerName(const QString &name)
{
    m_answerer->queueHandler([name](QWidget *modal) {
        auto *input = qobject_cast<QInputDialog *>(modal);
        if (!input) {
            modal->close();
            return;
        }
        input->setTextValue(name);
        input->accept();
    });
}

void tst_ScriptEditorDialog::showAndChooseScript(ScriptEditorDialog &dialog, int index)
{
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QCOMPARE(QApplication::focusWidget(), combo(dialog));
    // Presses Down once per step from the current index. An index below the current one presses
    // nothing, and the comparison then fails.
    for (int i = combo(dialog)->currentIndex(); i < index; ++i)
        QTest::keyClick(combo(dialog), Qt::Key_Down);
    QCOMPARE(combo(dialog)->currentIndex(), index);
}

std::unique_ptr<ScriptEditorDialog> tst_ScriptEditorDialog::showOwnScript(const QString &backend)
{
    if (!openCompany(backend)
        || storeScript(QStringLiteral("invoice"), QStringLiteral("Oma"), QStringLiteral("// oma")) <= 0)
        return nullptr;
    auto dialog = std::make_unique<ScriptEditorDialog>(m_registry.get());
    if (!dialog->loadScripts())
        return nullptr;
    // Index 1 is the first stored script, right after the compiled-in one at index 0.
    showAndChooseScript(*dialog, 1);
    if (QTest::currentTestFailed())
        return nullptr;
    return dialog;
}

void tst_ScriptEditorDialog::activateAgain(ScriptEditorDialog &dialog)
{
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
}

void tst_ScriptEditorDialog::tabTo(ScriptEditorDialog &dialog, QWidget *target)
{
    activateAgain(dialog);
    // At most twelve Tabs are pressed, so a focus chain that never reaches the target ends in the
    // failed comparison below instead of looping.
    for (int i = 0; i < 12 && QApplication::focusWidget() != target; ++i) {
        QWidget *focused = QApplication::focusWidget();
        QVERIFY(focused && focused != editor(dialog));
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    QCOMPARE(QApplication::focusWidget(), target);
}

void tst_ScriptEditorDialog::renameByKeys(ScriptEditorDialog &dialog, const QString &name)
{
    QPushButton *rename = button(dialog, "renamePushButton");
    tabTo(dialog, rename);
    if (QTest::currentTestFailed())
        return;
    // Set only once the handler has typed the name, so a handler that found no input line fails
    // the QVERIFY below.
    bool answered = false;
    m_answerer->queueHandler([name, &answered](QWidget *modal) {
        auto *input = qobject_cast<QInputDialog *>(modal);
        // The keys go where the keyboard is once the window has it.
        const auto typingThere = [input]() {
            auto *line = qobject_cast<QLineEdit *>(QApplication::focusWidget());
            return line && input->isAncestorOf(line) ? line : nullptr;
        };
        QLineEdit *line = nullptr;
        if (input) {
            // Waits up to 30 seconds for a line edit inside the input dialog to hold the focus. If
            // none does, the input dialog is closed and answered stays false.
            input->activateWindow();
            if (QTest::qWaitFor([&typingThere]() { return typingThere() != nullptr; }, 30000))
                line = typingThere();
        }
        if (!line) {
            modal->close();
            return;
        }
        // Ctrl+A selects the old name so that the typed one replaces it, and Return accepts the
        // input dialog.
        QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(line, name);
        QTest::keyClick(line, Qt::Key_Return);
        answered = true;
    });
    // Space presses the focused Rename button. The handler runs while the input dialog is open, so
    // answered is already set when this call returns.
    QTest::keyClick(rename, Qt::Key_Space);
    QVERIFY(answered);
    QCOMPARE(combo(dialog)->currentText(), name);
}

void tst_ScriptEditorDialog::replaceSourceByKeys(ScriptEditorDialog &dialog, const QString &source)
{
    tabTo(dialog, editor(dialog));
    if (QTest::currentTestFailed())
        return;
    QTest::keyClick(editor(dialog), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor(dialog), source);
    QCOMPARE(editor(dialog)->toPlainText(), source);
}

void tst_ScriptEditorDialog::saveByKeys(ScriptEditorDialog &dialog)
{
    // Counting the messages before the key press tells a new message from earlier ones.
    const int messages = m_answerer->messages().size();
    activateAgain(dialog);
    QVERIFY(QApplication::focusWidget());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_T, Qt::AltModifier);
    // Waits up to 60 seconds for either outcome, since the Save runs after the key press has
    // returned.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible() || m_answerer->messages().size() > messages, 60000);
}

void tst_ScriptEditorDialog::builtInScriptsFirst_data()
{
    backends();
}

void tst_ScriptEditorDialog::builtInScriptsFirst()
{
    QFETCH(QString, backend);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    QVERIFY(openCompany(backend));
    QVERIFY(storeScript(QStringLiteral("invoice"), QStringLiteral("Oma"), QStringLiteral("// oma")) > 0);
    QVERIFY(storeScript(QStringLiteral("finvoice"), QStringLiteral("Verkkolasku"), QStringLiteral("// xml")) > 0);
    QVERIFY(storeScript(QStringLiteral("invoice"), QStringLiteral("Alku"), QStringLiteral("// alku")) > 0);

    ScriptEditorDialog dialog(m_registry.get());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Muokkaa laskupohjia"));
    QVERIFY(dialog.loadScripts());
    QStringList names;
    for (int i = 0; i < combo(dialog)->count(); ++i)
        names << combo(dialog)->itemText(i);
    // Stored invoice scripts by name; the Finvoice script is not listed.
    QCOMPARE(names, (QStringList{"Oletuslaskupohja", "Alku", "Oma"}));
    // The compiled-in script is chosen at first; its text is read-only, and it can be neither
    // removed nor renamed.
    QCOMPARE(combo(dialog)->currentIndex(), 0);
    QVERIFY(editor(dialog)->isReadOnly());
    QVERIFY(editor(dialog)->toPlainText().contains(QStringLiteral("function print")));
    QVERIFY(!button(dialog, "removePushButton")->isEnabled());
    QVERIFY(!button(dialog, "renamePushButton")->isEnabled());
    QCOMPARE(editor(dialog)->font().family(), QStringLiteral("monospace"));

    // Index 2 is Oma, since stored scripts follow the compiled-in one sorted by name, with Alku
    // before Oma.
    dialog.setCurrentScript(2);
    QVERIFY(!editor(dialog)->isReadOnly());
    QCOMPARE(editor(dialog)->toPlainText(), QStringLiteral("// oma"));
    QVERIFY(button(dialog, "removePushButton")->isEnabled());
    QVERIFY(button(dialog, "renamePushButton")->isEnabled());

    // Each script keeps its unsaved text while the user moves between them.
    editor(dialog)->setPlainText(QStringLiteral("// oma muutettu"));
    dialog.setCurrentScript(1);
    editor(dialog)->setPlainText(QStringLiteral("// alku muutettu"));
    dialog.setCurrentScript(0);
    dialog.setCurrentScript(2);
    QCOMPARE(editor(dialog)->toPlainText(), QStringLiteral("// oma muutettu"));
    dialog.setCurrentScript(1);
    QCOMPARE(editor(dialog)->toPlainText(), QStringLiteral("// alku muutettu"));
}

void tst_ScriptEditorDialog::saveInOneTransaction_data()
{
    backends();
}

void tst_ScriptEditorDialog::saveInOneTransaction()
{
    QFETCH(QString, backend);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    QVERIFY(openCompany(backend));
    QVERIFY(storeScript(QStringLiteral("invoice"), QStringLiteral("Poistuva"), QStringLiteral("// pois")) > 0);
    QVERIFY(storeScript(QStringLiteral("invoice"), QStringLiteral("Vanha nimi"), QStringLiteral("// vanha")) > 0);
    QVERIFY(storeScript(QStringLiteral("finvoice"), QStringLiteral("Verkkolasku"), QStringLiteral("// xml")) > 0);

    ScriptEditorDialog dialog(m_registry.get());
    QVERIFY(dialog.loadScripts());
    // The count is the compiled-in script plus the two invoice scripts; the Finvoice one is not
    // listed.
    QCOMPARE(combo(dialog)->count(), 3);

    // Rename "Vanha nimi" and change its text.
    dialog.setCurrentScript(2);
    answerName(QStringLiteral("Uusi nimi"));
    button(dialog, "renamePushButton")->click();
    QCOMPARE(combo(dialog)->itemText(2), QStringLiteral("Uusi nimi"));
    editor(dialog)->setPlainText(QStringLiteral("// muutettu"));

    // Remove "Poistuva", declining once.
    dialog.setCurrentScript(1);
    // Answering No to the confirmation keeps all three; answering Yes removes Poistuva and leaves
    // two.
    m_answerer->queueAnswer(QMessageBox::No);
    button(dialog, "removePushButton")->click();
    QCOMPARE(combo(dialog)->count(), 3);
    m_answerer->queueAnswer(QMessageBox::Yes);
    button(dialog, "removePushButton")->click();
    // The confirmation names the script and carries the dialog's title.
    QCOMPARE(m_answerer->messages().last().text, QStringLiteral("Haluatko varmasti poistaa laskupohjan \"Poistuva\"?"));
    QCOMPARE(m_answerer->messages().last().title, QStringLiteral("Muokkaa laskupohjia"));
    QCOMPARE(combo(dialog)->count(), 2);

    // Add one, and add and remove another before saving.
    answerName(QStringLiteral("Lisätty"));
    button(dialog, "addPushButton")->click();
    QCOMPARE(combo(dialog)->currentText(), QStringLiteral("Lisätty"));
    QCOMPARE(editor(dialog)->toPlainText(), QString());
    editor(dialog)->setPlainText(QStringLiteral("// lisätty"));
    // Hetken is added and removed at once, so it must never reach the database.
    answerName(QStringLiteral("Hetken"));
    button(dialog, "addPushButton")->click();
    m_answerer->queueAnswer(QMessageBox::Yes);
    button(dialog, "removePushButton")->click();
    // An empty name adds nothing.
    answerName(QString());
    button(dialog, "addPushButton")->click();
    // The three are the compiled-in script, Uusi nimi and Lisätty.
    QCOMPARE(combo(dialog)->count(), 3);

    // Nothing is written before Save, so Poistuva is still stored.
    QVERIFY(storedScripts().contains(QStringLiteral("invoice:Poistuva:// pois")));
    dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Save)->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QStringList stored = storedScripts();
    stored.sort();
    // One Save leaves the Finvoice script alone, stores the renamed and edited script, drops
    // Poistuva and adds Lisätty; Hetken never appears.
    QCOMPARE(stored, (QStringList{"finvoice:Verkkolasku:// xml", "invoice:Lisätty:// lisätty",
                                  "invoice:Uusi nimi:// muutettu"}));
    // The registry lists what is stored now.
    QStringList cached;
    // Reads the registry's list of scripts, which Save refreshes.
    for (int i = 0; i < m_registry->printScriptCount(); ++i)
        cached << m_registry->printScript(i)->name;
    cached.sort();
    QCOMPARE(cached, (QStringList{"Lisätty", "Uusi nimi", "Verkkolasku"}));
}

void tst_ScriptEditorDialog::cancelWritesNothing_data()
{
    backends();
}

void tst_ScriptEditorDialog::cancelWritesNothing()
{
    QFETCH(QString, backend);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    QVERIFY(openCompany(backend));
    QVERIFY(storeScript(QStringLiteral("invoice"), QStringLiteral("Oma"), QStringLiteral("// oma")) > 0);
    const QStringList before = storedScripts();

    ScriptEditorDialog dialog(m_registry.get());
    QVERIFY(dialog.loadScripts());
    dialog.setCurrentScript(1);
    editor(dialog)->setPlainText(QStringLiteral("// muutos"));
    answerName(QStringLiteral("Uusi"));
    button(dialog, "addPushButton")->click();
    dialog.setCurrentScript(1);
    m_answerer->queueAnswer(QMessageBox::Yes);
    button(dialog, "removePushButton")->click();
    // Cancel comes after an edit, an addition and a removal.
    dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(storedScripts(), before);
    // The registry still lists only Oma.
    QCOMPARE(m_registry->printScriptCount(), 1);
}

void tst_ScriptEditorDialog::failedSaveKeepsEdits_data()
{
    backends();
}

void tst_ScriptEditorDialog::failedSaveKeepsEdits()
{
    QFETCH(QString, backend);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    QVERIFY(openCompany(backend));
    // Poistuva is removed in the dialog and a new script is added before the Save that the trigger
    // refuses.
    const int removedId = storeScript(QStringLiteral("invoice"), QStringLiteral("Poistuva"), QStringLiteral("// pois"));
    QVERIFY(removedId > 0);

    ScriptEditorDialog dialog(m_registry.get());
    QVERIFY(dialog.loadScripts());
    dialog.setCurrentScript(1);
    m_answerer->queueAnswer(QMessageBox::Yes);
    button(dialog, "removePushButton")->click();
    answerName(QStringLiteral("Uusi"));
    button(dialog, "addPushButton")->click();
    editor(dialog)->setPlainText(QStringLiteral("// uusi"));

    // The insert goes in, then the delete is refused: all of it is undone.
    if (m_company->isPostgreSQL()) {
        // On PostgreSQL a trigger calls a function, so the refusal is a plpgsql function that
        // raises the error; on SQLite the trigger raises it inline with RAISE(ABORT).
        QVERIFY(m_company->runStatement(QStringLiteral("CREATE FUNCTION refuse_delete() RETURNS trigger AS $$ BEGIN "
                                            "RAISE EXCEPTION 'kielletty'; END $$ LANGUAGE plpgsql")));
        QVERIFY(m_company->runStatement(QStringLiteral("CREATE TRIGGER refuse_delete BEFORE DELETE ON print_script "
                                            "FOR EACH ROW EXECUTE FUNCTION refuse_delete()")));
    } else {
        QVERIFY(m_company->runStatement(QStringLiteral("CREATE TRIGGER refuse_delete BEFORE DELETE ON print_script "
                                            "BEGIN SELECT RAISE(ABORT, 'kielletty'); END")));
    }
    auto *save = dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Save);
    save->click();
    QCOMPARE(m_answerer->messages().last().icon, QMessageBox::Critical);
    // The message starts with the fixed text and carries the database's own error text, kielletty.
    QVERIFY2(m_answerer->messages().last().text.startsWith(QStringLiteral("Tulosteskriptien tallentaminen epäonnistui. ")),
             qPrintable(m_answerer->messages().last().text));
    QVERIFY(m_answerer->messages().last().text.contains(QStringLiteral("kielletty")));
    QVERIFY(dialog.result() != QDialog::Accepted);
    // Poistuva is still stored and Uusi was not kept, although its insert ran before the refused
    // delete.
    QCOMPARE(storedScripts(), QStringList{"invoice:Poistuva:// pois"});

    // Saving again once the database allows it stores the new script, once.
    QVERIFY(m_company->runStatement(QStringLiteral("DROP TRIGGER refuse_delete%1")
                             .arg(m_company->isPostgreSQL() ? QStringLiteral(" ON print_script") : QString())));
    save->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // The DROP TRIGGER names the table only on PostgreSQL. The second Save removes Poistuva and
    // inserts Uusi exactly once, so the failed attempt left no row behind.
    QCOMPARE(storedScripts(), QStringList{"invoice:Uusi:// uusi"});
}

void tst_ScriptEditorDialog::saveKeepsOtherProgramsScripts_data()
{
    backends();
}

// Save writes only the scripts changed in the dialog: a script that another
// program changed or removed while the dialog was open keeps that.
void tst_ScriptEditorDialog::saveKeepsOtherProgramsScripts()
{
    QFETCH(QString, backend);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    QVERIFY(openCompany(backend));
    const int ownId = storeScript(QStringLiteral("invoice"), QStringLiteral("Oma"), QStringLiteral("// oma"));
    const int otherId = storeScript(QStringLiteral("invoice"), QStringLiteral("Toinen"), QStringLiteral("// toinen"));
    const int goneId = storeScript(QStringLiteral("invoice"), QStringLiteral("Poistettu"), QStringLiteral("// pois"));
    QVERIFY(ownId > 0 && otherId > 0 && goneId > 0);

    ScriptEditorDialog dialog(m_registry.get());
    QVERIFY(dialog.loadScripts());
    // Changed and removed behind the loaded dialog, which keeps showing what it loaded.
    QVERIFY(m_company->runStatement(
        QStringLiteral("UPDATE print_script SET source_code = '// toisen ohjelman' WHERE id = %1").arg(otherId)));
    QVERIFY(m_company->runStatement(QStringLiteral("DELETE FROM print_script WHERE id = %1").arg(goneId)));
    QCOMPARE(combo(dialog)->itemText(1), QStringLiteral("Oma"));
    dialog.setCurrentScript(1);
    editor(dialog)->setPlainText(QStringLiteral("// oma muutettu"));
    dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Save)->click();
    // No message box comes up: the missing Poistettu row does not make Save fail.
    QVERIFY2(m_answerer->texts().isEmpty(), qPrintable(m_answerer->texts().join(QLatin1Char('\n'))));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QStringList stored = storedScripts();
    stored.sort();
    // Poistettu stays deleted and Toinen keeps the other program's text, since only Oma was edited
    // in the dialog.
    QCOMPARE(stored, (QStringList{"invoice:Oma:// oma muutettu", "invoice:Toinen:// toisen ohjelman"}));
}

void tst_ScriptEditorDialog::previewDrawsUnsavedText_data()
{
    backends();
}

void tst_ScriptEditorDialog::previewDrawsUnsavedText()
{
    QFETCH(QString, backend);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    QVERIFY(openCompany(backend));
    {
        const std::unique_ptr<Query> query(m_registry->database()->query());
        const int customerId = TestCompany::addCustomer(query.get(), QStringLiteral("Asiakas Oy"));
        QVERIFY(customerId > 0);
        // Five invoices numbered 1 to 5, one per day in January, with due dates in February.
        for (int number = 1; number <= 5; ++number) {
            QVERIFY(TestCompany::addInvoice(query.get(), number, customerId, QDate(2026, 1, number),
                                            QDate(2026, 2, number), 1000, 1000) > 0);
        }
    }
    QVERIFY(storeScript(QStringLiteral("invoice"), QStringLiteral("Oma"), QStringLiteral("// tallennettu")) > 0);

    ScriptEditorDialog dialog(m_registry.get());
    QVERIFY(dialog.loadScripts());
    dialog.setCurrentScript(1);
    // Not saved: the preview must run this text, which reports the numbers
    // of the invoices it was given.
    editor(dialog)->setPlainText(QStringLiteral(
        "function print() { var n = []; for (var i = 0; i < get('invoices/length'); ++i) "
        "n.push(get('invoices/' + i + '/number')); throw new Error('numerot ' + n.join(',')); }"));

    // The text's print function throws an error listing the numbers it was given. The handler
    // reads that error from the script error dialog, and the invoices from the preview's model.
    QList<int> numbers;
    QString scriptError;
    const auto handler = [&](QWidget *modal) {
        if (auto *errors = qobject_cast<ScriptErrorDialog *>(modal)) {
            scriptError = errors->findChild<QTextEdit *>()->toPlainText();
            errors->close();
        } else if (auto *preview = qobject_cast<InvoicePrintPreviewDialog *>(modal)) {
            auto *model = preview->findChild<InvoicePrintModel *>();
            for (int i = 0; model && i < model->invoiceCount(); ++i)
                numbers << model->invoice(i)->number;
            preview->reject();
        } else {
            modal->close();
        }
    };
    // The same handler is queued twice, once for the preview and once for the error dialog, so
    // either may come up first.
    m_answerer->queueHandler(handler);
    m_answerer->queueHandler(handler);
    button(dialog, "previewPushButton")->click();
    // Waits until one of the two windows has been handled.
    QTRY_VERIFY(!scriptError.isEmpty() || !numbers.isEmpty());
    // Of the five invoices, the preview is given 3, 4 and 5, and the script run on the unsaved
    // text reports the same numbers.
    QCOMPARE(numbers, (QList<int>{3, 4, 5}));
    QVERIFY2(scriptError.contains(QStringLiteral("numerot 3,4,5")), qPrintable(scriptError));
    // Nothing was saved by previewing.
    QCOMPARE(storedScripts(), QStringList{"invoice:Oma:// tallennettu"});
}

void tst_ScriptEditorDialog::renameAloneIsStored_data()
{
    backends();
}

// A stored script given a new name and saved with its text as it was keeps
// that text under the new name.
void tst_ScriptEditorDialog::renameAloneIsStored()
{
    QFETCH(QString, backend);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    const std::unique_ptr<ScriptEditorDialog> shown = showOwnScript(backend);
    QVERIFY(shown);
    ScriptEditorDialog &dialog = *shown;
    // Only the name changes; the text is saved as it was loaded.
    renameByKeys(dialog, QStringLiteral("Uusi nimi"));
    QVERIFY(!QTest::currentTestFailed());
    saveByKeys(dialog);
    QVERIFY2(m_answerer->texts().isEmpty(), qPrintable(m_answerer->texts().join(QLatin1Char('\n'))));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(storedScripts(), QStringList{"invoice:Uusi nimi:// oma"});
    // The registry's list holds the one script under its new name.
    QCOMPARE(m_registry->printScriptCount(), 1);
    QCOMPARE(m_registry->printScript(0)->name, QStringLiteral("Uusi nimi"));
}

void tst_ScriptEditorDialog::saveAfterFailedReadBack_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<bool>("renamed"); // the name changed and put back, else the text
    for (const char *backend : {"sqlite", "postgresql"}) {
        // Rows are named by backend and case, for example sqlite: text put back.
        QTest::addRow("%s: text put back", backend) << QString::fromLatin1(backend) << false;
        QTest::addRow("%s: name put back", backend) << QString::fromLatin1(backend) << true;
    }
}

// A Save that committed but could not read the list back leaves the dialog
// open; it then knows the stored script as it wrote it, so that putting the
// script back to what was loaded is a change that the next Save stores.
void tst_ScriptEditorDialog::saveAfterFailedReadBack()
{
    QFETCH(QString, backend);
    QFETCH(bool, renamed);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    const std::unique_ptr<ScriptEditorDialog> shown = showOwnScript(backend);
    QVERIFY(shown);
    ScriptEditorDialog &dialog = *shown;
    // This first change, to the name or to the text, is the one the first Save commits.
    if (renamed)
        renameByKeys(dialog, QStringLiteral("Toinen"));
    else
        replaceSourceByKeys(dialog, QStringLiteral("// toinen"));
    QVERIFY(!QTest::currentTestFailed());

    // Between the commit and the reading back, another program renames a
    // column that the reading needs.
    bool columnRenamed = false;
    {
        // The counter's handler sees each statement the program runs. The first read-back query of
        // the script list sets off the column rename, and only once.
        StatementCounter counter;
        counter.setStatementHandler([&](const QString &statement) {
            if (!columnRenamed && statement.startsWith(QLatin1String("SELECT id, type, name FROM print_script")))
                columnRenamed = m_company->runStatement(QStringLiteral("ALTER TABLE print_script RENAME COLUMN type TO kind"));
        });
        saveByKeys(dialog);
    }
    // If the rename never happened, the read-back query never ran.
    QVERIFY(columnRenamed);
    QCOMPARE(m_answerer->messages().size(), 1);
    QCOMPARE(m_answerer->messages().last().icon, QMessageBox::Critical);
    // The message is the fixed text alone, with nothing after it.
    QCOMPARE(m_answerer->messages().last().text, QStringLiteral("Tulosteskriptien tallentaminen epäonnistui. "));
    QVERIFY(dialog.isVisible());
    // Renamed back so that storedScripts and the next Save can read the table.
    QVERIFY(m_company->runStatement(QStringLiteral("ALTER TABLE print_script RENAME COLUMN kind TO type")));
    // The first change was committed despite the failed read-back.
    QCOMPARE(storedScripts(), QStringList{renamed ? "invoice:Toinen:// oma" : "invoice:Oma:// toinen"});

    // Puts the script back to what was loaded; the next Save must treat this as a change against
    // what it wrote.
    if (renamed)
        renameByKeys(dialog, QStringLiteral("Oma"));
    else
        replaceSourceByKeys(dialog, QStringLiteral("// oma"));
    QVERIFY(!QTest::currentTestFailed());
    saveByKeys(dialog);
    // Still one message, so the second Save showed none.
    QCOMPARE(m_answerer->messages().size(), 1);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // The script is stored as it was at first.
    QCOMPARE(storedScripts(), QStringList{"invoice:Oma:// oma"});
}

void tst_ScriptEditorDialog::saveAfterFailedCommit_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<bool>("renamed"); // the name changed, else the text
    for (const char *backend : {"sqlite", "postgresql"}) {
        QTest::addRow("%s: text", backend) << QString::fromLatin1(backend) << false;
        QTest::addRow("%s: name", backend) << QString::fromLatin1(backend) << true;
    }
}

// A Save whose COMMIT the database refuses, after the script was written,
// stores nothing and leaves the dialog open with the change still to be
// stored: Save again writes it.
void tst_ScriptEditorDialog::saveAfterFailedCommit()
{
    QFETCH(QString, backend);
    QFETCH(bool, renamed);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    const std::unique_ptr<ScriptEditorDialog> shown = showOwnScript(backend);
    QVERIFY(shown);
    ScriptEditorDialog &dialog = *shown;
    const TestCompany *company = m_company.get();
    // The failure runs its statements through TestCompany::runStatement.
    CommitFailure failure(m_registry->database(),
                          [company](const QString &statement) { return company->runStatement(statement); });
    // Installed on print_script and armed before the change, so the first Save's COMMIT is
    // refused.
    QVERIFY(failure.install(QStringLiteral("print_script")));
    QVERIFY(failure.arm());
    if (renamed)
        renameByKeys(dialog, QStringLiteral("Toinen"));
    else
        replaceSourceByKeys(dialog, QStringLiteral("// toinen"));
    QVERIFY(!QTest::currentTestFailed());

    saveByKeys(dialog);
    QCOMPARE(m_answerer->messages().size(), 1);
    const ModalAnswerer::Message refused = m_answerer->messages().last();
    QCOMPARE(refused.icon, QMessageBox::Critical);
    QVERIFY2(refused.text.startsWith(QStringLiteral("Tulosteskriptien tallentaminen epäonnistui. "))
                 && refused.text.contains(failure.refusal()),
             qPrintable(refused.text));
    QVERIFY(dialog.isVisible());
    // The refused COMMIT leaves no transaction open.
    QVERIFY(!m_registry->database()->isInTransaction());
    // The stored script is still the one that was loaded.
    QCOMPARE(storedScripts(), QStringList{"invoice:Oma:// oma"});

    QVERIFY(failure.disarm());
    saveByKeys(dialog);
    // Still one message, so once disarmed the second Save commits without any.
    QCOMPARE(m_answerer->messages().size(), 1);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // The change kept in the dialog is what the second Save writes.
    QCOMPARE(storedScripts(), QStringList{renamed ? "invoice:Toinen:// oma" : "invoice:Oma:// toinen"});
    QCOMPARE(m_registry->printScriptCount(), 1);
    // The registry's list shows the stored name.
    QCOMPARE(m_registry->printScript(0)->name, renamed ? QStringLiteral("Toinen") : QStringLiteral("Oma"));
}

QTEST_MAIN(tst_ScriptEditorDialog)
#include "tst_scripteditordialog.moc"
