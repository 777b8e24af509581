/*
 * Sets the metadata, paper and margins shared by every PDF that a script draws. The creator is the
 * application's name and version from QCoreApplication, joined by a space.
 */
#include "pdfwritersetup.h"

#include <QCoreApplication>
#include <QMarginsF>
#include <QPageSize>
#include <QPdfWriter>

void configurePdfWriter(QPdfWriter *writer, const QString &title, QPageLayout::Orientation orientation)
{
    writer->setTitle(title);
    writer->setCreator(QStringLiteral("%1 %2").arg(QCoreApplication::applicationName(),
                                                   QCoreApplication::applicationVersion()));
    writer->setPageSize(QPageSize(QPageSize::A4));
    writer->setPageOrientation(orientation);
    writer->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}
