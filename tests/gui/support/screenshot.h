#ifndef NORVELA_SCREENSHOT_H
#define NORVELA_SCREENSHOT_H

#include <QString>

class QWidget;

// Saves what the screen shows of the widget's window as
// <build>/artifacts/<name>, for a person to look at. False when it could
// not be grabbed or written.
bool saveScreenshot(QWidget *widget, const QString &artifactsFolder, const QString &name);

#endif
