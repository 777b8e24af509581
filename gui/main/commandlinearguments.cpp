#include "commandlinearguments.h"

bool CommandLineArguments::parse(const QStringList &arguments)
{
    m_settingsFileName.clear();
    m_databaseNumber = -1;
    bool usageError = false;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("-c")) {
            if (i + 1 >= arguments.size())
                return false;
            m_settingsFileName = arguments.at(++i);
        } else if (m_databaseNumber < 0) {
            // Text that is not a number reads as 0: the database used last.
            m_databaseNumber = argument.toInt();
        } else {
            // Reported once every argument is read, like the other errors.
            usageError = true;
        }
    }
    return !usageError;
}

QString CommandLineArguments::settingsFileName() const
{
    return m_settingsFileName;
}

int CommandLineArguments::databaseNumber() const
{
    return m_databaseNumber;
}

QString CommandLineArguments::usage()
{
    return QStringLiteral("Usage: norvela [-c CONFIG] [NUMBER]");
}
