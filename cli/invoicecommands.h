#ifndef NORVELA_INVOICECOMMANDS_H
#define NORVELA_INVOICECOMMANDS_H

#include "cli/commandlineinterface.h"

#include <QStringList>

class Customer;
class Invoice;
class InvoiceItem;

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

    // Adds what a saved, changed or removed row or payment changes to the
    // invoice's stored total and balance, in one statement: the stored
    // amounts are the sums of the invoice's rows and payments, so the new
    // ones follow from the row or payment alone. Fails when the invoice is
    // not found or a new amount would not fit (also when forced to by a row
    // total that was cut to the limits of int).
    bool updateInvoiceAmounts(int invoiceId, long long totalChange, long long balanceChange,
                              bool amountTooLarge = false);
    // The invoice's reference number (the customer's own, else one made from
    // the settings template) and notice texts.
    void updateReferenceNumber(Invoice *invoice, Customer *customer);

private:
    // What an amount change (a result of Query::addToInvoiceAmounts) means:
    // a new total that the window would refuse, a missing invoice and
    // amounts that would not fit fail the command.
    // amountTooLarge: the change was not tried, its row total being cut.
    bool checkAmountChange(int changed, int invoiceId, long long totalChange, int number, int total,
                           bool amountTooLarge);
    // Saves an edited row and the amounts of its invoice, and of the invoice
    // it was moved away from.
    bool saveEditedInvoiceItem(InvoiceItem &item, int storedInvoiceId, int storedRowTotal);
    // The invoice of a saved row or payment, and the invoice it was moved
    // away from, when there is one: storedAmount is what counted in the
    // latter (or in the same invoice) before, newAmount what counts now.
    bool updateInvoices(int invoiceId, int previousInvoiceId, long long newAmount, long long storedAmount,
                        bool changesTotal, bool amountTooLarge);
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
    // The number of the last invoice this run numbered, -1 for none: the
    // next one's number is tried after it first.
    int m_highestNumber = -1;
};

#endif
