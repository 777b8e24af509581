/*
 * Seeds a shared ShotCompany with three extra company entries in the application settings and one
 * custom invoice print script. It then shows the company list, the script editor and the about box
 * in turn and saves a picture of each. QtTest runs initTestCase once before the other slots, which
 * run in their declared order, so every dialog sees the settings and script seeded there through
 * the same registry.
 */
#include "core/printscript.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/main/mainmodel.h"
#include "gui/main/qttranslation.h"
#include "gui/settings/aboutdialog.h"
#include "gui/settings/databasedialog.h"
#include "gui/settings/scripteditordialog.h"
#include "tests/gui/support/shotcompany.h"

#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTranslator>
#include <QtTest>

// The company list, the print script editor and the about box on a real X
// server (run under xvfb-run), saved as build artefacts for a person to
// look at.
class ShotCompanies : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void databaseDialog();
    void scriptEditorDialog();
    void aboutDialog();

private:
    ShotCompany m_shot;
};

void ShotCompanies::initTestCase()
{
    Q_INIT_RESOURCE(images);
    Q_INIT_RESOURCE(scripts);
    // These are set before any dialog is built, so anything read from QCoreApplication at
    // construction sees this name and version.
    QCoreApplication::setApplicationName(QStringLiteral("Norvela"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.26.2"));
    QVERIFY(m_shot.open());

    QSettings *settings = m_shot.registry.appSettings();
    settings->beginGroup(QStringLiteral("databases"));
    // Only indices 1 to 3 are written, and the first name in the list is not used by the loop. For
    // example, i = 1 gives number 2, name "Rakennus Oy Virtanen" and file yritys2.sqlite in the
    // company folder.
    settings->beginWriteArray(QStringLiteral("settings"), 4);
    const QStringList names{"Testi Oy", "Rakennus Oy Virtanen", "Tmi Laaksonen", "Kahvila Aamukaste"};
    for (int i = 1; i < names.size(); ++i) {
        settings->setArrayIndex(i);
        settings->setValue(QStringLiteral("number"), i + 1);
        settings->setValue(QStringLiteral("name"), names.at(i));
        settings->setValue(QStringLiteral("type"), QStringLiteral("sqlite"));
        settings->setValue(QStringLiteral("filename"), m_shot.company.folder() + QStringLiteral("/yritys%1.sqlite").arg(i + 1));
    }
    settings->endArray();
    settings->endGroup();

    std::unique_ptr<Query> query(m_shot.registry.database()->query());
    PrintScript script;
    script.type = QStringLiteral("invoice");
    script.name = QStringLiteral("Oma laskupohja");
    script.sourceCode = QStringLiteral("// Oma laskupohja: logo vasemmalle\nvar base = require(\"invoice\");\n\n"
                                       "function print() {\n    base.print();\n}\n");
    // The script is saved and the print scripts are then fetched again into the registry, so the
    // new script is among those the registry holds before scriptEditorDialog loads its list.
    QVERIFY(query->savePrintScript(&script));
    QVERIFY(m_shot.registry.fetchPrintScripts(query.get()));
}


void ShotCompanies::databaseDialog()
{
    DatabaseDialog dialog(&m_shot.registry);
    // The button is checked before show, so the first paint already has the edit button pressed.
    dialog.findChild<QPushButton *>(QStringLiteral("editPushButton"))->setChecked(true);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The extra pause after exposure lets pending layout and painting finish before the grab.
    QTest::qWait(400);
    QVERIFY(ShotCompany::save(&dialog, QStringLiteral("databasedialog.png")));
    dialog.reject();
}

void ShotCompanies::scriptEditorDialog()
{
    ScriptEditorDialog dialog(&m_shot.registry);
    QVERIFY(dialog.loadScripts());
    // This picks index 1 of the list that loadScripts filled just above, which is why loadScripts
    // must succeed first.
    dialog.setCurrentScript(1);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::qWait(400);
    QVERIFY(ShotCompany::save(&dialog, QStringLiteral("scripteditordialog.png")));
    dialog.reject();
}

void ShotCompanies::aboutDialog()
{
    AboutDialog dialog(&m_shot.registry);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::qWait(400);
    QVERIFY(ShotCompany::save(&dialog, QStringLiteral("aboutdialog.png")));
    dialog.reject();
}

QTEST_MAIN(ShotCompanies)
#include "shot_companies.moc"
