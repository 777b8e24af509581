// Reads a generated incoming reference payments file of 100 000 transaction
// records and prints how many records per second the record reader and the
// whole import read (the latter announcing every payment to a listener).
// Run from a release-like build: build/bench/bench_paymentfile [records]

#include "core/irpreader.h"
#include "core/paymentfilereader.h"
#include "core/paymentlistener.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>

namespace {

class CountingListener : public PaymentListener
{
public:
    void accountRead() override { ++accounts; }
    void paymentRead() override
    {
        ++payments;
        cents += reader->amount();
    }

    PaymentFileReader *reader = nullptr;
    int accounts = 0;
    int payments = 0;
    qint64 cents = 0;
};

QByteArray generatedFile(int records)
{
    QByteArray data;
    data.reserve((records + 2) * 92);
    data += "02001160530471234567891" + QByteArray(67, ' ') + "\r\n";
    qint64 sum = 0;
    for (int i = 0; i < records; ++i) {
        // A few accounts, references and amounts that change from record to
        // record, as in a real file.
        const int cents = int(100 + (qint64(i) * 7919) % 500000);
        sum += cents;
        data += '3';
        data += i % 50 == 0 ? "80001500012345" : "47912300012345";
        data += "200115200114";
        data += QByteArray::number(2001150000000000LL + i).rightJustified(16, '0');
        data += QByteArray::number(100000LL + i * 13).rightJustified(20, '0');
        data += "MEIKALAINEN ";
        data += "1A";
        data += QByteArray::number(cents).rightJustified(10, '0');
        data += "0A0\r\n";
    }
    // The sum-up fields are as wide as the format allows, even for a count
    // of records that no real file reaches.
    data += '9' + QByteArray::number(records % 1000000).rightJustified(6, '0')
            + QByteArray::number(sum % 100000000000LL).rightJustified(11, '0') + QByteArray(17, '0')
            + QByteArray(55, ' ') + "\r\n";
    return data;
}

// Best of several runs, so that a busy machine disturbs the figure less.
template<typename Run>
double bestRecordsPerSecond(int records, Run run)
{
    double best = 0;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer timer;
        timer.start();
        const int read = run();
        const qint64 nanoseconds = std::max<qint64>(timer.nsecsElapsed(), 1);
        if (read != records) {
            std::fprintf(stderr, "read %d records of %d\n", read, records);
            return 0;
        }
        best = std::max(best, records * 1e9 / double(nanoseconds));
    }
    return best;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const int records = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 100000;

    QTemporaryDir directory;
    QFile file(directory.filePath(QStringLiteral("viitemaksut.txt")));
    if (!directory.isValid() || !file.open(QIODevice::WriteOnly)
        || file.write(generatedFile(records)) < 0 || !file.flush()) {
        std::fprintf(stderr, "cannot write the test file: %s\n", qPrintable(file.errorString()));
        return 1;
    }
    file.close();

    const double readerRate = bestRecordsPerSecond(records, [&file]() {
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        IRPReader reader(&file);
        int transactions = 0;
        while (reader.readRecord()) {
            if (!reader.hasError() && reader.recordCode() == QLatin1Char('3'))
                ++transactions;
        }
        file.close();
        return transactions;
    });
    std::printf("IRPReader::readRecord: %.0f records/s (%d records)\n", readerRate, records);

    CountingListener listener;
    PaymentFileReader paymentFileReader(&listener);
    listener.reader = &paymentFileReader;
    const double importRate = bestRecordsPerSecond(records, [&]() {
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        listener.payments = 0;
        const bool ok = paymentFileReader.readFile(file);
        file.close();
        if (!ok)
            std::fprintf(stderr, "%s\n", qPrintable(paymentFileReader.lastError()));
        return ok ? listener.payments : -1;
    });
    std::printf("PaymentFileReader::readFile: %.0f records/s (%d records)\n", importRate, records);
    return readerRate > 0 && importRate > 0 ? 0 : 1;
}
