#ifndef NORVELA_EXPORTCOMMANDS_H
#define NORVELA_EXPORTCOMMANDS_H

#include "cli/commandlineinterface.h"

#include <QString>
#include <QStringList>

class Customer;
class Invoice;
class PrintModel;
class PrintScriptEngine;
class Registry;
class Settings;

// The commands that write invoices and list reports to PDF, CSV and Finvoice
// files: --export-invoices writes one PDF or Finvoice file per invoice, or
// one CSV file of all of them; the list exports write one invoice list,
// customer list, product list or payment journal as PDF or CSV.
class ExportCommands
{
public:
    enum ExportListType {
        ExportListTypeInvoices = 0,
        ExportListTypeCustomers = 1,
        ExportListTypeProducts = 2,
        ExportListTypePayments = 3
    };

    enum PrintFormat {
        PrintFormatPdf = 0,
        PrintFormatCsv = 1,
        PrintFormatFinvoice = 2
    };

    explicit ExportCommands(CommandLineInterface *cli);

    void parseExportInvoicesCommand(QStringList &arguments);
    void parseExportPrintCommand(QStringList &arguments, ExportListType listType);

    // "pdf", "csv" and, when allowed, "finvoice", in any case.
    bool parsePrintFormat(const QString &key, const QString &value, int &format,
                          bool finvoiceAllowed);
    // By the file name's ending, in any case: ".csv" CSV, ".xml" Finvoice
    // when allowed, anything else PDF.
    static int guessPrintFormat(const QString &fileName, bool finvoiceAllowed);
    // Exactly one character, neither the quote nor a line break or other
    // control character but the tab.
    bool parseCsvDelimiter(const QString &key, const QString &value, QString &delimiter);

    // The column names of a list in the order of their positions (the bit
    // of the column mask and the sort index).
    static QStringList columnNames(ExportListType listType);
    // The Finvoice version the company's settings choose ("1.3", "2.01" or
    // "3.0"); "3.0" when they choose none.
    static QString finvoiceVersion(const Settings *settings);
    // The file of one invoice: the $ codes of each path element that has
    // any expanded for the invoice and customer; the folders as written.
    // A folder element that expands to nothing is left out; empty when the
    // file name itself does.
    static QString expandFileName(const QString &fileName, Invoice *invoice, Customer *customer,
                                  int documentType, Registry *registry);

private:
    // Draws the model into a PDF file that appears only once it is whole,
    // so a failed run leaves neither a broken file nor a truncated old one.
    static bool writePdf(PrintScriptEngine *engine, PrintModel *model, const QString &fileName,
                         bool landscape, QString &error);

    CommandLineInterface *m_cli;
};

#endif
