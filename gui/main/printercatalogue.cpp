#include "printercatalogue.h"

#include <QPrinter>
#include <QPrinterInfo>

namespace {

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
    printer->setOutputFileName(QString());
    printer->setOutputFormat(QPrinter::NativeFormat);
    printer->setPrinterName(name);
}

bool PrinterCatalogue::isEmpty() const
{
    return printerNames().isEmpty();
}

QString PrinterCatalogue::resolve(const QString &prefix) const
{
    QString chosen;
    if (!prefix.isEmpty()) {
        // Every match replaces the one before: the last one wins.
        for (const QString &name : printerNames()) {
            if (name.startsWith(prefix, Qt::CaseInsensitive))
                chosen = name;
        }
    }
    return chosen.isEmpty() ? defaultPrinterName() : chosen;
}
