#include "core/decimal.h"
#include "core/heapsettings.h"
#include "db/registry.h"
#include "gui/main/commandlinearguments.h"
#include "gui/main/mainwindow.h"
#include "gui/main/qttranslation.h"

#include <QApplication>
#include <QLocale>
#include <QMessageBox>
#include <QTextStream>
#include <QTranslator>

#include <cstdio>

int main(int argc, char *argv[])
{
    HeapSettings::keepFreedMemory();
    Q_INIT_RESOURCE(sql);
    Q_INIT_RESOURCE(images);

    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral(NORVELA_APPLICATION_NAME));
    QApplication::setOrganizationDomain(QStringLiteral("norvela.fi"));
    QApplication::setApplicationName(QStringLiteral(NORVELA_APPLICATION_NAME));
    QApplication::setApplicationVersion(QStringLiteral(NORVELA_VERSION));
    Decimal::registerMetaType();

    CommandLineArguments arguments;
    if (!arguments.parse(QApplication::arguments().mid(1))) {
        QTextStream error(stderr);
        error << CommandLineArguments::usage() << '\n';
        return -1;
    }

    // The program speaks Finnish: on a system with no language chosen (the
    // C locale) its dates and Qt's own buttons are Finnish too, rather than
    // English beside Finnish texts. A chosen language is followed as is.
    if (QLocale::system().language() == QLocale::C)
        QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
    QTranslator translator;
    loadQtTranslation(&translator, QLocale());
    application.installTranslator(&translator);

    Registry registry;
    registry.loadSettings(arguments.settingsFileName());
    registry.setupLogging();

    MainWindow window(&registry);
    window.openDatabaseLater(arguments.databaseNumber());
    window.show();
    // The settings file was left as it was; the user has to know why the
    // company list is empty.
    if (!registry.settingsError().isEmpty())
        QMessageBox::warning(&window, window.windowTitle(), registry.settingsError());
    return application.exec();
}
