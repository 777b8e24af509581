#ifndef NORVELA_INVOICECOMMANDS_H
#define NORVELA_INVOICECOMMANDS_H

#include "cli/commandlineinterface.h"

#include <QStringList>

// The commands that add, edit, find and remove invoices, invoice items and payments.
class InvoiceCommands
{
public:
    explicit InvoiceCommands(CommandLineInterface *cli);

    void parseSaveInvoiceCommand(QStringList &arguments,
            CommandLineInterface::SaveCommandMode mode);
    void parseFindInvoicesCommand(QStringList &arguments,
            CommandLineInterface::FindCommandMode mode);
    void parseSaveInvoiceItemCommand(QStringList &arguments,
            CommandLineInterface::SaveCommandMode mode);
    void parseRemoveInvoiceItemCommand(QStringList &arguments);
    void parseSavePaymentCommand(QStringList &arguments,
            CommandLineInterface::SaveCommandMode mode);
    void parseFindPaymentsCommand(QStringList &arguments,
            CommandLineInterface::FindCommandMode mode);

private:
    CommandLineInterface *m_cli;
};

#endif
