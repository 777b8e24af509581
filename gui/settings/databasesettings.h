#ifndef NORVELA_DATABASESETTINGS_H
#define NORVELA_DATABASESETTINGS_H

#include <QString>

// One company of the list of company databases (settings group "databases",
// array "settings"). The password lives in the protected password file
// beside the settings file, never in the settings file itself.
class DatabaseSettings
{
public:
    int number = 0;
    QString name;
    // "sqlite" or "postgresql"; empty for a new entry until the dialog stores one.
    QString type;
    // The SQLite file, with "/" separators.
    QString filename;
    // True while the file name is still derived from the name; never stored.
    bool temporaryFilename = false;
    QString databaseName;
    QString host;
    int port = 0;
    QString username;
    QString password;
};

#endif
