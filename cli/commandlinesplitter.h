#ifndef NORVELA_COMMANDLINESPLITTER_H
#define NORVELA_COMMANDLINESPLITTER_H

#include <QStringList>

// Splits one line of standard input into arguments the way the command-line
// program reads them: white space separates, double quotes group, a backslash
// escapes the next character (\n, \r and \t stand for control characters).
class CommandLineSplitter
{
public:
    static QStringList split(const QString &line);
};

#endif
