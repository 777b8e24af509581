#ifndef NORVELA_DESKTOPUTILS_H
#define NORVELA_DESKTOPUTILS_H

class QString;

class DesktopUtils
{
public:
    DesktopUtils();

    // Shows the folder in the desktop's file manager through "xdg-open",
    // started detached with the path as its only argument (never through a
    // shell). Returns whether the opener could be started; what it then does
    // is not waited for.
    static bool openDirectory(const QString &path);
};

#endif
