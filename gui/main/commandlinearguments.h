#ifndef NORVELA_COMMANDLINEARGUMENTS_H
#define NORVELA_COMMANDLINEARGUMENTS_H

#include <QString>
#include <QStringList>

// The command line of norvela: "[-c CONFIG] [NUMBER]". Parsed first, so that
// main() decides the exit before any settings file is touched.
class CommandLineArguments
{
public:
    // The arguments after the program name. False on a usage error.
    bool parse(const QStringList &arguments);

    // Empty unless "-c" gave a settings file.
    QString settingsFileName() const;
    // -1 unless NUMBER gave one; 0 for a NUMBER that is not a number.
    int databaseNumber() const;

    static QString usage();

private:
    QString m_settingsFileName;
    int m_databaseNumber = -1;
};

#endif
