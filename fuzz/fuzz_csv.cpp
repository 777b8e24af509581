// The CSV reader on any text, and the writer's output read back: what the
// reader gives, the writer writes so that the reader gives it again. The
// format cannot end a record with an empty field (the reader leaves a
// record's empty last field out), so records are compared without them.
#include "core/csv.h"
#include "fuzzsupport.h"

#include <QBuffer>
#include <QList>
#include <QTextStream>

namespace {

QList<QStringList> readAll(QByteArray *bytes, const QString &delimiters)
{
    QBuffer buffer(bytes);
    buffer.open(QIODevice::ReadOnly);
    QTextStream stream(&buffer);
    stream.setCodec("UTF-8");
    CSV csv(&stream);
    csv.setDelimiters(delimiters);
    QList<QStringList> records;
    for (QStringList record = csv.readLine(); !record.isEmpty(); record = csv.readLine())
        records << record;
    return records;
}

QList<QStringList> withoutTrailingEmptyFields(QList<QStringList> records)
{
    for (int i = records.size() - 1; i >= 0; --i) {
        QStringList &record = records[i];
        while (!record.isEmpty() && record.last().isEmpty())
            record.removeLast();
        if (record.isEmpty())
            records.removeAt(i);
    }
    return records;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QString delimiters = data[0] % 2 ? QStringLiteral(",;") : QStringLiteral(";");
    QByteArray input = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), int(size - 1)).toUtf8();
    const QList<QStringList> records = readAll(&input, delimiters);

    QByteArray written;
    {
        QBuffer buffer(&written);
        buffer.open(QIODevice::WriteOnly);
        QTextStream stream(&buffer);
        stream.setCodec("UTF-8");
        CSV csv(&stream);
        csv.setDelimiters(delimiters);
        for (const QStringList &record : records) {
            for (const QString &field : record)
                csv.writeField(field);
            csv.writeLine();
        }
    }
    const QList<QStringList> again = readAll(&written, delimiters);
    Fuzz::check(withoutTrailingEmptyFields(again) == withoutTrailingEmptyFields(records), "CSV round trip", QString::fromUtf8(written.left(200)));
    return 0;
}
