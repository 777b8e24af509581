#ifndef NORVELA_PRINTERCATALOGUE_H
#define NORVELA_PRINTERCATALOGUE_H

#include <QString>
#include <QStringList>

class QPrinter;

// The printers this program can print on, and the one step that points a
// QPrinter at one of them for a job. The program uses the platform's list
// (QPrinterInfo); a test installs a catalogue of its own, whose printers
// turn each job into a file it can read back.
//
// Printer names in the settings file are prefixes: resolve() picks the
// last listed printer whose name begins with the prefix, in any letter
// case, and the default printer when the prefix is empty or matches none.
class PrinterCatalogue
{
public:
    PrinterCatalogue();
    virtual ~PrinterCatalogue();

    // The catalogue in use: the installed one, else the platform's.
    static PrinterCatalogue *instance();
    // Installs a catalogue (not owned) in place of the platform's; null
    // puts the platform's back.
    static void setInstance(PrinterCatalogue *catalogue);

    // The installed printers in the platform's order.
    virtual QStringList printerNames() const;
    virtual QString defaultPrinterName() const;
    // Makes the printer print its next job on the named printer, as a
    // native print job.
    virtual void selectPrinter(QPrinter *printer, const QString &name) const;

    bool isEmpty() const;
    // The printer a stored name prefix stands for (see above).
    QString resolve(const QString &prefix) const;
};

#endif
