// Bank payment files of every kind, recognised from their first bytes and
// read to the end: no crash, and a read that fails says why.
#include "core/paymentfilereader.h"
#include "core/paymentlistener.h"
#include "fuzzsupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

namespace {

class Listener : public PaymentListener
{
public:
    void accountRead() override { account = reader->iban() + reader->bban(); }
    // Every announced payment can be read whole.
    void paymentRead() override
    {
        total += reader->amount();
        const QString reference = reader->referenceNumber();
        Fuzz::check(reference.size() < 1000, "reference length", reference.left(40));
        if (reader->entryDate().isValid())
            Fuzz::check(reader->entryDate().year() > 0, "entry date");
    }
    const PaymentFileReader *reader = nullptr;
    QString account;
    long long total = 0;
};

QTemporaryDir *folder = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication *application = new QCoreApplication(*argc, *argv);
    Q_UNUSED(application);
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    // A file per input, in a folder removed when the run ends.
    folder = Fuzz::temporaryFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The readers take a QFile (they read its name and time): a file in a
    // private folder, written afresh for each input.
    const QString fileName = folder->filePath(QStringLiteral("maksut.dat"));
    {
        QFile out(fileName);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        out.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    Listener listener;
    PaymentFileReader reader(&listener);
    listener.reader = &reader;
    if (!reader.readFile(file))
        Fuzz::check(!reader.lastError().isEmpty(), "a failed read has an error text");
    return 0;
}
