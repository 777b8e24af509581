#ifndef NORVELA_FAKEPRINTERCATALOGUE_H
#define NORVELA_FAKEPRINTERCATALOGUE_H

#include "gui/widgets/printercatalogue.h"

#include <QDir>
#include <QList>
#include <QPrinter>
#include <QProcess>
#include <QString>
#include <QStringList>

// Printers for a test: while it lives, the program lists these printers,
// and every job sent to one of them becomes a PDF file in the given folder
// (job-1.pdf, job-2.pdf, ...), recorded with the printer, the job name and
// the copy count the program asked for. A job sent to a name that is none
// of these printers (the empty name of a system without a default printer)
// goes where the platform sends it: nowhere, and the job cannot be opened.
class FakePrinterCatalogue : public PrinterCatalogue
{
public:
    struct Job
    {
        QString printerName;
        QString documentName;
        int copies = 1;
        QString fileName;
    };

    FakePrinterCatalogue(const QString &folder, const QStringList &printers, const QString &defaultPrinter)
        : m_folder(folder),
          m_printers(printers),
          m_defaultPrinter(defaultPrinter)
    {
        PrinterCatalogue::setInstance(this);
    }

    ~FakePrinterCatalogue() override { PrinterCatalogue::setInstance(nullptr); }

    QStringList printerNames() const override { return m_printers; }
    QString defaultPrinterName() const override { return m_defaultPrinter; }

    void selectPrinter(QPrinter *printer, const QString &name) const override
    {
        Job job;
        job.printerName = name;
        job.documentName = printer->docName();
        job.copies = printer->copyCount();
        if (!m_printers.contains(name) || m_unreachable.contains(name)) {
            PrinterCatalogue::selectPrinter(printer, m_unreachable.contains(name) ? QString() : name);
            m_jobs.append(job);
            return;
        }
        job.fileName = QDir(m_folder).filePath(QStringLiteral("job-%1.pdf").arg(m_jobs.size() + 1));
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(job.fileName);
        m_jobs.append(job);
    }

    // Printers that are listed but whose jobs cannot be opened, as a queue
    // that has gone away behind the platform's back.
    void setUnreachable(const QStringList &printers) { m_unreachable = printers; }

    const QList<Job> &jobs() const { return m_jobs; }
    void clearJobs() { m_jobs.clear(); }

private:
    QString m_folder;
    QStringList m_printers;
    QString m_defaultPrinter;
    QStringList m_unreachable;
    mutable QList<Job> m_jobs;
};

// What a poppler tool prints for a file; empty when it fails.
inline QString popplerOutput(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// One "Key: value" line of pdfinfo, the value trimmed.
inline QString pdfInfo(const QString &fileName, const QString &key)
{
    const QStringList lines = popplerOutput(QStringLiteral("pdfinfo"), {fileName}).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (line.startsWith(key + QLatin1Char(':')))
            return line.mid(key.size() + 1).trimmed();
    }
    return QString();
}

inline QString pdfText(const QString &fileName)
{
    return popplerOutput(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), fileName, QStringLiteral("-")});
}

#endif
