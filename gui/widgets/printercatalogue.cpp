/*
 * Keeps the printer catalogue for the process. instance() returns an installed catalogue if one
 * was set, else a static one backed by QPrinterInfo. resolve() maps a stored name onto
 * printerNames() and defaultPrinterName(), which a test catalogue may override.
 */
#include "printercatalogue.h"

#include <QPrinter>
#include <QPrinterInfo>

namespace {

// Not owned. A catalogue destroyed while installed clears this, so instance() falls back to the
// platform one.
PrinterCatalogue *installedCatalogue = nullptr;

} // namespace

PrinterCatalogue::PrinterCatalogue() = default;

PrinterCatalogue::~PrinterCatalogue()
{
    if (installedCatalogue == this)
        installedCatalogue = nullptr;
}

PrinterCatalogue *PrinterCatalogue::instance()
{
    // Built on first use and kept until the program ends.
    static PrinterCatalogue platform;
    return installedCatalogue ? installedCatalogue : &platform;
}

void PrinterCatalogue::setInstance(PrinterCatalogue *catalogue)
{
    installedCatalogue = catalogue;
}

QStringList PrinterCatalogue::printerNames() const
{
    return QPrinterInfo::availablePrinterNames();
}

QString PrinterCatalogue::defaultPrinterName() const
{
    return QPrinterInfo::defaultPrinterName();
}

void PrinterCatalogue::selectPrinter(QPrinter *printer, const QString &name) const
{
    // Clearing the file name and choosing the native format undo any earlier file output set on
    // the same QPrinter, so the job goes to the named device.
    printer->setOutputFileName(QString());
    printer->setOutputFormat(QPrinter::NativeFormat);
    printer->setPrinterName(name);
}

bool PrinterCatalogue::isEmpty() const
{
    return printerNames().isEmpty();
}

QString PrinterCatalogue::resolve(const QString &storedName) const
{
    if (storedName.isEmpty())
        return defaultPrinterName();
    const QStringList names = printerNames();
    // "PDF" must not land on "PDF2" merely because that one is listed later.
    if (names.contains(storedName))
        return storedName;
    // Walking backwards picks the last listed match: with "HP" stored and "HP A", "hp B" listed,
    // the result is "hp B".
    for (auto it = names.crbegin(); it != names.crend(); ++it) {
        if (it->startsWith(storedName, Qt::CaseInsensitive))
            return *it;
    }
    return defaultPrinterName();
}

QString PrinterCatalogue::noDefaultPrinterText()
{
    return tr("Järjestelmään ei ole asetettu oletustulostinta. Valitse tulostin kohdassa "
              "Muokkaa > Tulostusasetukset > Tulostimet tai aseta järjestelmään oletustulostin.");
}
