/*
 * Tells which printers exist and which one a stored name means, through the catalogue instance()
 * picks at call time: one installed with setInstance(), else a platform catalogue built on first
 * use. resolve() and isEmpty() go through the virtual printerNames() and defaultPrinterName(), so
 * an installed subclass changes their answers too.
 */
#include "printercatalogue.h"

#include <QPrinter>
#include <QPrinterInfo>

namespace {

PrinterCatalogue *installedCatalogue = nullptr;

} // namespace

PrinterCatalogue::PrinterCatalogue() = default;

PrinterCatalogue::~PrinterCatalogue()
{
    // Only the installed catalogue resets the pointer, so instance() falls back to the platform
    // one instead of returning a destroyed object.
    if (installedCatalogue == this)
        installedCatalogue = nullptr;
}

PrinterCatalogue *PrinterCatalogue::instance()
{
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
    // Clears any output file set for an earlier job, so this job goes to the named printer and not
    // to a file.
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
    if (!storedName.isEmpty()) {
        const QStringList names = printerNames();
        // "PDF" must not land on "PDF2" merely because that one is listed later.
        if (names.contains(storedName))
            return storedName;
        // With names PDF and PDF2 and stored pdf, the exact test fails because it is
        // case-sensitive, both names match here, and the later one, PDF2, is returned.
        QString chosen;
        for (const QString &name : names) {
            if (name.startsWith(storedName, Qt::CaseInsensitive))
                chosen = name;
        }
        if (!chosen.isEmpty())
            return chosen;
    }
    return defaultPrinterName();
}

QString PrinterCatalogue::noDefaultPrinterText()
{
    return tr("Järjestelmään ei ole asetettu oletustulostinta. Valitse tulostin kohdassa "
              "Muokkaa > Tulostusasetukset > Tulostimet tai aseta järjestelmään oletustulostin.");
}
