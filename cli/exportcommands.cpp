#include "exportcommands.h"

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

ExportCommands::ExportCommands(CommandLineInterface *cli)
    : m_cli(cli)
{
}

void ExportCommands::parseExportInvoicesCommand(QStringList &arguments)
{
    Q_UNUSED(arguments)
    reportUnavailable(m_cli);
}

void ExportCommands::parseExportPrintCommand(QStringList &arguments, ExportListType listType)
{
    Q_UNUSED(arguments)
    Q_UNUSED(listType)
    reportUnavailable(m_cli);
}

