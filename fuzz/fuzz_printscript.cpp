// The page-drawing engine on arbitrary script text: evaluated, its print()
// run on a PDF writer. Scripts may fail in any way, never the engine.
#include "fuzzsupport.h"
#include "print/printscriptengine.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPdfWriter>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Kept for the whole run: the platform's objects live as long as the
    // process, as in the program.
    static QGuiApplication *application = new QGuiApplication(*argc, *argv);
    Q_UNUSED(application);
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray source = Fuzz::bytes(data, size);
    // Every input runs, loops and all, within a small time and memory
    // budget: a script over it must fail like any other, and the engine
    // must stay usable for the next one.
    PrintScriptEngine engine;
    engine.setTimeLimit(100);
    engine.setMemoryLimit(32 * 1024 * 1024);
    if (!engine.evaluate(source)) {
        Fuzz::check(!engine.lastError().isEmpty(), "a failed evaluation says why");
        return 0;
    }
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    if (!engine.print(&writer))
        Fuzz::check(!engine.lastError().isEmpty(), "a failed run says why");
    engine.supportedOrientations();
    Fuzz::check(engine.memoryUsed() <= engine.memoryLimit(), "heap over its ceiling",
                QString::number(engine.memoryUsed()));
    return 0;
}
