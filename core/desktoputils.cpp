/*
 * Opens a folder in the desktop's file manager by starting the system opener detached.
 */
#include "desktoputils.h"

#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>

DesktopUtils::DesktopUtils() = default;

bool DesktopUtils::openDirectory(const QString &path)
{
    return QProcess::startDetached(QStringLiteral("xdg-open"), QStringList{QDir::toNativeSeparators(path)});
}
