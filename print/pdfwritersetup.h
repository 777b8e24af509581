#ifndef NORVELA_PDFWRITERSETUP_H
#define NORVELA_PDFWRITERSETUP_H

#include <QPageLayout>
#include <QString>

class QPdfWriter;

// What every PDF file drawn by a print script gets: the report title, the
// creator "<application name> <version>", A4 in the report's orientation
// and no page margins (the scripts place everything from the paper's edge).
void configurePdfWriter(QPdfWriter *writer, const QString &title, QPageLayout::Orientation orientation);

#endif
