#ifndef NORVELA_PDFFILE_H
#define NORVELA_PDFFILE_H

#include <QPageLayout>
#include <QString>

class PrintModel;
class PrintScriptEngine;

// Draws the model with the engine's evaluated script into a PDF file that
// appears only once it is whole (AtomicFile): a failed run leaves neither a
// broken file nor a truncated old one, and a symbolic link of the name is
// replaced, never written through. The writer gets configurePdfWriter with
// the model's title. The engine's model is the given one while drawing and
// is put back afterwards. False with the reason in error (Finnish).
bool printToPdfFile(PrintScriptEngine *engine, PrintModel *model, const QString &fileName,
                    QPageLayout::Orientation orientation, QString *error);

#endif
