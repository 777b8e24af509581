#include "invoicecommands.h"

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

InvoiceCommands::InvoiceCommands(CommandLineInterface *cli)
    : m_cli(cli)
{
}

void InvoiceCommands::parseSaveInvoiceCommand(QStringList &arguments,
        CommandLineInterface::SaveCommandMode mode)
{
    Q_UNUSED(arguments)
    Q_UNUSED(mode)
    reportUnavailable(m_cli);
}

void InvoiceCommands::parseFindInvoicesCommand(QStringList &arguments,
        CommandLineInterface::FindCommandMode mode)
{
    Q_UNUSED(arguments)
    Q_UNUSED(mode)
    reportUnavailable(m_cli);
}

void InvoiceCommands::parseSaveInvoiceItemCommand(QStringList &arguments,
        CommandLineInterface::SaveCommandMode mode)
{
    Q_UNUSED(arguments)
    Q_UNUSED(mode)
    reportUnavailable(m_cli);
}

void InvoiceCommands::parseRemoveInvoiceItemCommand(QStringList &arguments)
{
    Q_UNUSED(arguments)
    reportUnavailable(m_cli);
}

void InvoiceCommands::parseSavePaymentCommand(QStringList &arguments,
        CommandLineInterface::SaveCommandMode mode)
{
    Q_UNUSED(arguments)
    Q_UNUSED(mode)
    reportUnavailable(m_cli);
}

void InvoiceCommands::parseFindPaymentsCommand(QStringList &arguments,
        CommandLineInterface::FindCommandMode mode)
{
    Q_UNUSED(arguments)
    Q_UNUSED(mode)
    reportUnavailable(m_cli);
}

