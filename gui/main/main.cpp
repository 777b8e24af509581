#include "core/decimal.h"
#include "core/heapsettings.h"
#include "db/registry.h"
#include "gui/main/commandlinearguments.h"
#include "gui/main/mainwindow.h"

#include <QApplication>
#include <QLocale>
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

    const QString translationFolder = QStringLiteral("/usr/share/qt/translations");
    QTranslator translator;
    translator.load(QStringLiteral("qt_") + QLocale::system().name(), translationFolder);
    application.installTranslator(&translator);

    Registry registry;
    registry.loadSettings(arguments.settingsFileName());
    registry.setupLogging();

    MainWindow window(&registry);
    window.openDatabaseLater(arguments.databaseNumber());
    window.show();
    return application.exec();
}
