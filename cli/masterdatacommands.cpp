#include "masterdatacommands.h"

namespace {

// Until the handler is built, the option chooses the database as every
// command does and then answers with an ERROR response instead of doing
// nothing, so that no caller takes it for success.
void reportUnavailable(CommandLineInterface *cli)
{
    if (!cli->openDatabase(-1, true))
        return;
    cli->fail(CommandLineInterface::ExitCodeInvalidCommandLine,
              QStringLiteral("Komento ei ole vielä käytettävissä"));
}

} // namespace

MasterDataCommands::MasterDataCommands(CommandLineInterface *cli)
    : m_cli(cli)
{
}

void MasterDataCommands::parseSaveBankAccountCommand(QStringList &arguments,
        CommandLineInterface::SaveCommandMode mode)
{
    Q_UNUSED(arguments)
    Q_UNUSED(mode)
    reportUnavailable(m_cli);
}

void MasterDataCommands::parseFindBankAccountsCommand(QStringList &arguments,
        CommandLineInterface::FindCommandMode mode)
{
    Q_UNUSED(arguments)
    Q_UNUSED(mode)
    reportUnavailable(m_cli);
}

void MasterDataCommands::parseSaveCustomerCommand(QStringList &arguments,
        CommandLineInterface::SaveCommandMode mode)
{
    Q_UNUSED(arguments)
    Q_UNUSED(mode)
    reportUnavailable(m_cli);
}

void MasterDataCommands::parseFindCustomersCommand(QStringList &arguments,
        CommandLineInterface::FindCommandMode mode)
{
    Q_UNUSED(arguments)
    Q_UNUSED(mode)
    reportUnavailable(m_cli);
}

void MasterDataCommands::parseSaveProductCommand(QStringList &arguments,
        CommandLineInterface::SaveCommandMode mode)
{
    Q_UNUSED(arguments)
    Q_UNUSED(mode)
    reportUnavailable(m_cli);
}

void MasterDataCommands::parseFindProductsCommand(QStringList &arguments,
        CommandLineInterface::FindCommandMode mode)
{
    Q_UNUSED(arguments)
    Q_UNUSED(mode)
    reportUnavailable(m_cli);
}

