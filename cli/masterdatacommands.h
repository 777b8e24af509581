#ifndef NORVELA_MASTERDATACOMMANDS_H
#define NORVELA_MASTERDATACOMMANDS_H

#include "cli/commandlineinterface.h"

#include <QStringList>

// The commands that add, edit, find and remove bank accounts, customers and products.
class MasterDataCommands
{
public:
    explicit MasterDataCommands(CommandLineInterface *cli);

    void parseSaveBankAccountCommand(QStringList &arguments,
            CommandLineInterface::SaveCommandMode mode);
    void parseFindBankAccountsCommand(QStringList &arguments,
            CommandLineInterface::FindCommandMode mode);
    void parseSaveCustomerCommand(QStringList &arguments,
            CommandLineInterface::SaveCommandMode mode);
    void parseFindCustomersCommand(QStringList &arguments,
            CommandLineInterface::FindCommandMode mode);
    void parseSaveProductCommand(QStringList &arguments,
            CommandLineInterface::SaveCommandMode mode);
    void parseFindProductsCommand(QStringList &arguments,
            CommandLineInterface::FindCommandMode mode);

private:
    // Both set the failure and return false, so that a handler can stop with them.
    bool invalidParameter(const QString &key);
    bool saveFailed();
    // Reads the records a find or removal looks through; false after a failure.
    bool fetchForCommand(CommandLineInterface::FindCommandMode mode,
            void (CommandLineInterface::*clearFetched)(),
            bool (CommandLineInterface::*fetch)());
    template <typename Record>
    void answerFoundOrMarkDeleted(CommandLineInterface::FindCommandMode mode,
            const QList<Record *> &matches,
            void (CommandResponse::*print)(const Record *),
            bool (Query::*save)(Record *));

    CommandLineInterface *m_cli;
};

#endif
