// Kronel export files: any bytes as a file, its entry lines taken apart into
// time entries. Each entry line is a non-empty piece of at most 1000
// characters; a date-time read is a whole minute; the quantity of the
// minutes is within half a unit of minutes * 10000 / 60.
#include "core/kronelexportfile.h"
#include "fuzzsupport.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const KronelExportFile reader;
    const QStringList lines = KronelExportFile::entryLines(Fuzz::bytes(data, size));
    for (const QString &line : lines) {
        Fuzz::check(!line.isEmpty() && line.size() <= KronelExportFile::maxLineLength, "entry line length",
                    line.left(80));
        KronelEntry entry;
        if (!reader.parseLine(line, &entry))
            continue;
        for (const QDateTime &dateTime : {entry.start, entry.end}) {
            Fuzz::check(!dateTime.isValid() || dateTime.time().second() == 0, "whole minute", line.left(80));
        }
        const long long quantity = KronelExportFile::toHours(entry.minutes);
        const long long exact = static_cast<long long>(entry.minutes) * 10000;
        Fuzz::check(std::llabs(quantity * 60 - exact) <= 30, "quantity", QString::number(entry.minutes));
        Fuzz::check(!KronelExportFile::formatMinutes(entry.minutes).isEmpty(), "minutes text");
    }
    return 0;
}
