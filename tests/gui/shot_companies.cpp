#include "core/printscript.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/main/mainmodel.h"
#include "gui/main/qttranslation.h"
#include "gui/settings/aboutdialog.h"
#include "gui/settings/databasedialog.h"
#include "gui/settings/scripteditordialog.h"
#include "tests/gui/support/screenshot.h"
#include "tests/gui/support/testcompany.h"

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
    static bool save(QWidget *widget, const QString &name);

    QTranslator m_translator;
    std::unique_ptr<TestCompany> m_company;
    std::unique_ptr<Registry> m_registry;
    std::unique_ptr<MainModel> m_model;
};

void ShotCompanies::initTestCase()
{
    Q_INIT_RESOURCE(images);
    Q_INIT_RESOURCE(scripts);
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
    QCoreApplication::setApplicationName(QStringLiteral("Norvela"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.26.2"));
    if (loadQtTranslation(&m_translator, QLocale()))
        QCoreApplication::installTranslator(&m_translator);
    m_company = std::make_unique<TestCompany>(QStringLiteral("sqlite"));
    QVERIFY(qputenv("HOME", m_company->folder().toLocal8Bit()));
    QVERIFY(qputenv("XDG_CONFIG_HOME", m_company->folder().toLocal8Bit()));
    m_registry = std::make_unique<Registry>();
    m_model = std::make_unique<MainModel>(m_registry.get());
    QVERIFY(m_company->open(m_registry.get(), m_model.get()));

    QSettings *settings = m_registry->appSettings();
    settings->beginGroup(QStringLiteral("databases"));
    settings->beginWriteArray(QStringLiteral("settings"), 4);
    const QStringList names{"Testi Oy", "Rakennus Oy Virtanen", "Tmi Laaksonen", "Kahvila Aamukaste"};
    for (int i = 1; i < names.size(); ++i) {
        settings->setArrayIndex(i);
        settings->setValue(QStringLiteral("number"), i + 1);
        settings->setValue(QStringLiteral("name"), names.at(i));
        settings->setValue(QStringLiteral("type"), QStringLiteral("sqlite"));
        settings->setValue(QStringLiteral("filename"), m_company->folder() + QStringLiteral("/yritys%1.sqlite").arg(i + 1));
    }
    settings->endArray();
    settings->endGroup();

    std::unique_ptr<Query> query(m_registry->database()->query());
    PrintScript script;
    script.type = QStringLiteral("invoice");
    script.name = QStringLiteral("Oma laskupohja");
    script.sourceCode = QStringLiteral("// Oma laskupohja: logo vasemmalle\nvar base = require(\"invoice\");\n\n"
                                       "function print() {\n    base.print();\n}\n");
    QVERIFY(query->savePrintScript(&script));
    QVERIFY(m_registry->fetchPrintScripts(query.get()));
}

bool ShotCompanies::save(QWidget *widget, const QString &name)
{
    return saveScreenshot(widget, QStringLiteral(NORVELA_BINARY_DIR "/artifacts"), name);
}

void ShotCompanies::databaseDialog()
{
    DatabaseDialog dialog(m_registry.get());
    dialog.findChild<QPushButton *>(QStringLiteral("editPushButton"))->setChecked(true);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::qWait(400);
    QVERIFY(save(&dialog, QStringLiteral("databasedialog.png")));
    dialog.reject();
}

void ShotCompanies::scriptEditorDialog()
{
    ScriptEditorDialog dialog(m_registry.get());
    QVERIFY(dialog.loadScripts());
    dialog.setCurrentScript(1);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::qWait(400);
    QVERIFY(save(&dialog, QStringLiteral("scripteditordialog.png")));
    dialog.reject();
}

void ShotCompanies::aboutDialog()
{
    AboutDialog dialog(m_registry.get());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::qWait(400);
    QVERIFY(save(&dialog, QStringLiteral("aboutdialog.png")));
    dialog.reject();
}

QTEST_MAIN(ShotCompanies)
#include "shot_companies.moc"
