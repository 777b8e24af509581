/*
 * Prints one model through the engine into a PDF held by an AtomicFile. The file is committed only
 * after the script has printed, and cancelled otherwise.
 */
#include "pdffile.h"

#include "core/atomicfile.h"
#include "print/pdfwritersetup.h"
#include "print/printmodel.h"
#include "print/printscriptengine.h"

#include <QDir>
#include <QPdfWriter>

bool printToPdfFile(PrintScriptEngine *engine, PrintModel *model, const QString &fileName,
                    QPageLayout::Orientation orientation, QString *error)
{
    AtomicFile file(fileName);
    if (!file.open()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    bool printed = false;
    // The engine's current model is saved and put back right after printing, whether or not
    // printing succeeded. The writer lives in its own block, so it is gone before the file is
    // committed or cancelled.
    PrintModel *previous = engine->model();
    {
        QPdfWriter writer(file.device());
        configurePdfWriter(&writer, model->title(), orientation);
        engine->setModel(model);
        printed = engine->print(&writer);
        engine->setModel(previous);
    }
    if (!printed) {
        file.cancel();
        if (error) {
            *error = engine->lastError();
            if (error->isEmpty())
                *error = QStringLiteral("Tiedoston %1 tallennus epäonnistui: tulostus epäonnistui")
                             .arg(QDir::toNativeSeparators(fileName));
        }
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
