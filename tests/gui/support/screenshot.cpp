/*
 * Saves a grab of a widget's window into a folder, making the folder first; QPixmap picks the
 * image format from the name's suffix.
 */
#include "screenshot.h"

#include <QDir>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

bool saveScreenshot(QWidget *widget, const QString &artifactsFolder, const QString &name)
{
    if (!QDir().mkpath(artifactsFolder))
        return false;
    const QPixmap shot = widget->screen()->grabWindow(widget->winId());
    return !shot.isNull() && shot.save(artifactsFolder + QLatin1Char('/') + name);
}
