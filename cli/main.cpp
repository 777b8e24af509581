#include "cli/commandlineinterface.h"
#include "core/heapsettings.h"

#include <QApplication>
#include <QByteArray>
#include <QTextCodec>
#include <QTimer>

#include <clocale>
#include <cstring>
#include <langinfo.h>

namespace {

// Under the C or POSIX locale (LANG unset, as in cron jobs and containers) the
// locale's character set is plain ASCII, and every "ä" of a name or an
// argument and every U+2212 of a negative amount would turn into "?". UTF-8
// is what such a caller sends and expects; a real locale keeps its own codec.
void useUtf8UnderAsciiLocale()
{
    std::setlocale(LC_ALL, "");
    const char *codeset = nl_langinfo(CODESET);
    if (codeset && (std::strcmp(codeset, "ANSI_X3.4-1968") == 0 || std::strcmp(codeset, "ASCII") == 0))
        QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
}

// The program creates a widget application (the print engines need one) but
// shows no window; on a server without a display the default platform would
// abort, so it chooses the offscreen one unless the caller has chosen.
void selectHeadlessPlatform()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
}

} // namespace

int main(int argc, char *argv[])
{
    HeapSettings::keepFreedMemory();
    useUtf8UnderAsciiLocale();
    selectHeadlessPlatform();

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral(NORVELA_APPLICATION_NAME));
    QApplication::setApplicationVersion(QStringLiteral(NORVELA_VERSION));
    QApplication::setOrganizationName(QStringLiteral(NORVELA_APPLICATION_NAME));

    auto *commandLineInterface = new CommandLineInterface(&application);
    QTimer::singleShot(0, commandLineInterface, &CommandLineInterface::start);
    return application.exec();
}
