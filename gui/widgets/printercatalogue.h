#ifndef NORVELA_PRINTERCATALOGUE_H
#define NORVELA_PRINTERCATALOGUE_H

#include <QCoreApplication>
#include <QString>
#include <QStringList>

class QPrinter;

// The printers this program can print on, and the one step that points a
// QPrinter at one of them for a job. The program uses the platform's list
// (QPrinterInfo); a test installs a catalogue of its own, whose printers
// turn each job into a file it can read back.
//
// A printer name in the settings file picks the printer of exactly that
// name. A stored name that matches no printer exactly is taken as a prefix
// (older settings store them so): the last listed printer whose name begins
// with it, in any letter case. An empty name, or one that matches nothing,
// stands for the default printer.
class PrinterCatalogue
{
    Q_DECLARE_TR_FUNCTIONS(PrinterCatalogue)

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
    // The printer a stored name stands for (see above); empty when it
    // stands for the default printer and the system has none.
    QString resolve(const QString &storedName) const;

    // What to tell the user when resolve() found no printer to print on.
    static QString noDefaultPrinterText();
};

#endif
