#ifndef NORVELA_BENCH_RECORDEDDRAWING_H
#define NORVELA_BENCH_RECORDEDDRAWING_H

#include "print/printscriptengine.h"
#include "tests/print/support/pagerecording.h"

#include <QPainter>
#include <QString>

// The floor a print script's drawing is measured against: what one run of
// the engine draws on A4 pages at the recording device's resolution, noted
// call by call as it reaches the device (the texts with their fonts at
// their baseline points, lines, boxes, state changes, page breaks).
// DisplayListEngine::replay() draws the same pages again with a bare
// QPainter, with nothing of the script in between. False when the run
// failed (the engine's lastError() says why); the device then holds what
// was drawn until then.
inline bool recordDrawing(PrintScriptEngine *engine, DisplayList *calls)
{
    QPainter painter(calls);
    return engine->run(calls, &painter, calls->logicalDpiY());
}

// What the recorded pages hold, for a benchmark's output.
inline QString recordedDrawingSummary(const DisplayListEngine &calls)
{
    return QStringLiteral("%1 texts, %2 lines, %3 boxes, %4 font changes")
        .arg(calls.texts.size())
        .arg(calls.lineLists.size() + calls.lineFLists.size())
        .arg(calls.rectLists.size() + calls.rectFLists.size())
        .arg(calls.fonts.size());
}

#endif
