#ifndef NORVELA_EXPORTCOMMANDS_H
#define NORVELA_EXPORTCOMMANDS_H

#include "cli/commandlineinterface.h"

#include <QStringList>

// The commands that write invoices and list reports to PDF, CSV and Finvoice files.
class ExportCommands
{
public:
    enum ExportListType {
        ExportListTypeInvoices = 0,
        ExportListTypeCustomers = 1,
        ExportListTypeProducts = 2,
        ExportListTypePayments = 3
    };

    explicit ExportCommands(CommandLineInterface *cli);

    void parseExportInvoicesCommand(QStringList &arguments);
    void parseExportPrintCommand(QStringList &arguments, ExportListType listType);

private:
    CommandLineInterface *m_cli;
};

#endif
