#ifndef NORVELA_SHOTCOMPANY_H
#define NORVELA_SHOTCOMPANY_H

#include "db/registry.h"
#include "gui/main/mainmodel.h"
#include "gui/main/qttranslation.h"
#include "tests/gui/support/screenshot.h"
#include "tests/gui/support/testcompany.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

// The company of a screenshot program: an SQLite company in its own folder,
// which is also HOME and XDG_CONFIG_HOME, shown in Finnish with Qt's own
// buttons in Finnish, as the program shows them.
class ShotCompany
{
public:
    ShotCompany()
    {
        QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
        if (loadQtTranslation(&translator, QLocale()))
            QCoreApplication::installTranslator(&translator);
    }

    bool open()
    {
        const QByteArray folder = company.folder().toLocal8Bit();
        return qputenv("HOME", folder) && qputenv("XDG_CONFIG_HOME", folder) && company.open(&registry, &model);
    }

    // Saves the widget's window as <build>/artifacts/<name>.
    static bool save(QWidget *widget, const QString &name)
    {
        return saveScreenshot(widget, QStringLiteral(NORVELA_BINARY_DIR "/artifacts"), name);
    }

    QTranslator translator;
    TestCompany company{QStringLiteral("sqlite")};
    Registry registry;
    MainModel model{&registry};
};

#endif
