// The page-drawing engine on arbitrary script text: evaluated, its print()
// run on a PDF writer. Scripts may fail in any way, never the engine.
#include "fuzzsupport.h"
#include "print/printscriptengine.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPdfWriter>

namespace {

// Without an interrupt hook in the Duktape the project links, a script that
// loops forever or builds a string of gigabytes runs until it is killed; the
// fuzzer would only find that again and again. Such inputs are passed over.
bool mayRunAway(const QByteArray &source)
{
    static const char *const words[] = {"for",   "while", "do",     "eval",   "Function", "constructor", "\\u",
                                        "\\x",   "join",  "repeat", "Array",  "concat",   "fill",        "new",
                                        "apply", "call",  "bind",   "Duktape", "require"};
    for (const char *word : words) {
        if (source.contains(word))
            return true;
    }
    return false;
}

} // namespace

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
    if (size > 1024 || mayRunAway(source))
        return 0;
    PrintScriptEngine engine;
    if (!engine.evaluate(source)) {
        Fuzz::check(!engine.lastError().isEmpty(), "a failed evaluation says why");
        return 0;
    }
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    engine.print(&writer);
    engine.supportedOrientations();
    return 0;
}
