#ifndef NORVELA_INVOICECOMMANDS_H
#define NORVELA_INVOICECOMMANDS_H

#include "cli/commandlineinterface.h"

#include <QStringList>

class Customer;
class Invoice;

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

    // Recomputes the invoice's total from its rows and its balance from its
    // payments, and stores it.
    bool updateInvoice(int invoiceId);
    // The invoice's reference number (the customer's own, else one made from
    // the settings template) and notice texts.
    void updateReferenceNumber(Invoice *invoice, Customer *customer);

private:
    // Also the invoice a row or payment was moved away from, when there is one.
    bool updateInvoices(int invoiceId, int previousInvoiceId);
    // The invoice a row or payment belongs to, from "findInvoiceById" or "findInvoiceByNumber".
    static bool isInvoiceKey(const QString &key);
    bool findInvoiceId(const QString &key, const QString &value, int &invoiceId);
    // Each sets the failure and returns false, so that a handler can stop with them.
    bool invalidParameter(const QString &key);
    bool missingParameter(const QString &message);
    bool queryFailed();
    bool databaseFailed();
    // A date past the last one the database stores is refused.
    bool checkDates(const Invoice &invoice);
    // No other invoice has the number.
    bool checkNumberIsFree(const Invoice &invoice);

    CommandLineInterface *m_cli;
};

#endif
