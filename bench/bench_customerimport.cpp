// The settings dialog's customer CSV import of a file of 50 000 customers
// (all 17 columns): read into the dialog's working copy, shown sorted in
// its customer table, with the progress window the import opens, and then
// saved by the dialog's OK, in one transaction, with the progress window
// the save opens. Compared with the same file read with the project's CSV
// reader and the rows inserted with a bare prepared QSqlQuery in one
// transaction: the floor. A timer ticking every 10 ms records the longest
// time the event loop went unserved during the OK. Each side works on a
// company made afresh. Run by hand:
//   QT_QPA_PLATFORM=offscreen build/bench/bench_customerimport [sqlite|postgresql|all] [CUSTOMERS] [ROUNDS]

#include "eventgap.h"
#include "core/csv.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/main/mainmodel.h"
#include "gui/settings/editablecustomertablemodel.h"
#include "gui/settings/masterdatatransfer.h"
#include "gui/settings/settingsdialog.h"
#include "tests/gui/support/testcompany.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QProgressDialog>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

QTextStream out(stdout);
const double targetRatio = 2.0;

struct Timings
{
    double read = 0;
    double save = 0;
    // The longest the event loop went unserved while the records were
    // written, and from the last time it was served to the end of the OK
    // (the commit and the hand-over of the records to the program).
    double pause = 0;
    double tail = 0;
    double total() const { return read + save; }
};

// Notes the progress windows that the import and the save show on the way.
class ProgressWatcher : public QObject
{
public:
    bool shown = false;
    int lastValue = -1;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto *progress = qobject_cast<QProgressDialog *>(watched)) {
                shown = true;
                lastValue = progress->value();
            }
        }
        return false;
    }
};

double elapsedMs(QElapsedTimer &timer)
{
    const double ms = timer.nsecsElapsed() / 1e6;
    timer.restart();
    return ms;
}

bool writeCustomers(const QString &fileName, int count)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    stream << "Nro,Nimi,Lähiosoite,Postinumero,Postitoimipaikka,Maa,Yhteyshenkilö,Sähköpostiosoite,Puhelinnumero,"
              "VAT-numero,Viitenumero,Maksuehdot,Välittäjä,Verkkolaskuosoite,OVT,Oma 1,Oma 2\r\n";
    for (int i = 1; i <= count; ++i) {
        stream << i << ",\"Asiakas " << (i * 7919LL) % count << " Oy\",Katu " << i % 200 << ','
               << QStringLiteral("%1").arg(i % 99999, 5, 10, QLatin1Char('0')) << ",Kaupunki,Suomi,Yhteyshenkilö "
               << i << ",asiakas" << i << "@example.com,040 " << i << ",FI12345678,12345672,14 päivää netto,"
               << (i % 3 ? "," : "003721291126,") << "0037" << i << ",.,oma " << i << ",.\r\n";
    }
    stream.flush();
    return file.error() == QFileDevice::NoError;
}

bool bare(const QString &fileName, const QString &backend, Timings *timings)
{
    TestCompany company(backend);
    Registry registry;
    MainModel mainModel(&registry);
    if (!company.open(&registry, &mainModel))
        return false;
    QSqlDatabase db = QSqlDatabase::database(registry.database()->connectionName());

    QElapsedTimer timer;
    timer.start();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QTextStream stream(&file);
    CSV csv(&stream);
    csv.setDelimiters(QStringLiteral(","));
    std::vector<QStringList> records;
    csv.readLine();
    for (QStringList record = csv.readLine(); !record.isEmpty(); record = csv.readLine()) {
        while (record.size() < 17)
            record.append(QString());
        records.push_back(record);
    }
    timings->read = elapsedMs(timer);

    QSqlQuery query(db);
    const QString id = company.isPostgreSQL() ? QStringLiteral("nextval('customer_id_seq')") : QStringLiteral("NULL");
    if (!db.transaction()
        || !query.prepare(QStringLiteral("INSERT INTO customer (id, number, name, street_name, post_code, town_name, "
                                         "country, contact, email_address, phone_number, vat_number, "
                                         "reference_number, payment_terms, properties, deleted) VALUES (%1, ?, ?, ?, ?, "
                                         "?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                              .arg(id))) {
        out << "bare insert failed: " << query.lastError().text() << '\n';
        return false;
    }
    const QString empty = QLatin1String("");
    for (const QStringList &record : records) {
        query.addBindValue(record.at(0).toInt());
        for (int column = 1; column <= 11; ++column)
            query.addBindValue(record.at(column).isNull() ? empty : record.at(column));
        QString properties = empty;
        for (int column = 12; column <= 16; ++column) {
            if (!record.at(column).isEmpty())
                properties += QStringLiteral("k%1=%2\n").arg(column).arg(record.at(column));
        }
        query.addBindValue(properties);
        query.addBindValue(false);
        if (!query.exec()) {
            out << "bare insert failed: " << query.lastError().text() << '\n';
            return false;
        }
    }
    const bool committed = db.commit();
    timings->save = elapsedMs(timer);
    return committed;
}

bool import(const QString &fileName, const QString &backend, int expected, Timings *timings)
{
    TestCompany company(backend);
    Registry registry;
    MainModel mainModel(&registry);
    if (!company.open(&registry, &mainModel))
        return false;
    const int before = registry.customerCount();
    SettingsDialog dialog(&registry);
    auto *model = dialog.findChild<EditableCustomerTableModel *>();
    if (!model)
        return false;
    dialog.show();

    QElapsedTimer timer;
    timer.start();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    ProgressWatcher watcher;
    qApp->installEventFilter(&watcher);
    MasterDataTransfer::importCustomersFromCSV(&dialog, model, &file, 0);
    out << "  import: progress window " << (watcher.shown ? "shown" : "not shown") << "\n";
    if (model->rowCount() != before + expected) {
        out << "the working copy holds " << model->rowCount() << " rows\n";
        return false;
    }
    timings->read = elapsedMs(timer);

    EventGapMeter gaps;
    gaps.start();
    watcher.shown = false;
    timer.restart();
    dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->click();
    timings->save = elapsedMs(timer);
    gaps.stop();
    timings->pause = gaps.longestTickGapMs();
    timings->tail = gaps.sinceTickMs();
    qApp->removeEventFilter(&watcher);
    out << "  save: progress window " << (watcher.shown ? "shown" : "not shown") << ", longest pause "
        << timings->pause << " ms while writing, " << timings->tail << " ms at the end\n";
    const bool saved = dialog.result() == QDialog::Accepted && registry.customerCount() == before + expected;
    if (!saved) {
        out << "saving failed\n";
        return false;
    }

    // The same file again: every line now updates a stored customer.
    EditableCustomerTableModel again(&registry);
    again.copyFromRegistry();
    QFile second(fileName);
    if (!second.open(QIODevice::ReadOnly))
        return false;
    QWidget parent;
    MasterDataTransfer::importCustomersFromCSV(&parent, &again, &second, 0);
    out << "  the same file again, every line an update: " << elapsedMs(timer) << " ms\n";
    return true;
}

Timings best(const std::vector<Timings> &runs)
{
    return *std::min_element(runs.begin(), runs.end(),
                             [](const Timings &a, const Timings &b) { return a.total() < b.total(); });
}

// 0 within the target, 1 above it, 2 when a run failed.
int run(const QString &backend, const QString &fileName, int count, int rounds)
{
    std::vector<Timings> bareRuns;
    std::vector<Timings> importRuns;
    for (int round = 0; round < rounds; ++round) {
        Timings timings;
        if (!bare(fileName, backend, &timings))
            return 2;
        bareRuns.push_back(timings);
        if (!import(fileName, backend, count, &timings))
            return 2;
        importRuns.push_back(timings);
    }
    const Timings bareBest = best(bareRuns);
    const Timings importBest = best(importRuns);
    const double ratio = importBest.total() / bareBest.total();
    const double saveRatio = importBest.save / bareBest.save;
    out << backend << ", " << count << " customers, best of " << rounds << ":\n";
    out << "  CSV reader and bare inserts: " << bareBest.total() << " ms (read " << bareBest.read << ", insert "
        << bareBest.save << ")\n";
    out << "  import and OK: " << importBest.total() << " ms (import " << importBest.read << ", save "
        << importBest.save << ")\n";
    out << "  ratio: " << ratio << "; OK against the bare inserts: " << saveRatio << " (target at most "
        << targetRatio << "), longest pause of the event loop during OK " << importBest.pause << " ms while writing, "
        << importBest.tail << " ms at the end\n";
    out.flush();
    return ratio <= targetRatio && saveRatio <= targetRatio ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
    // Each statement is logged at debug level; a log line per customer
    // would time the terminal, not the import.
    QLoggingCategory::setFilterRules(QStringLiteral("norvela.*.debug=false"));
    const QString which = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("all");
    const int count = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 50000;
    const int rounds = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 3;

    QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("asiakkaat.csv"));
    if (!folder.isValid() || !writeCustomers(fileName, count))
        return 2;
    int result = 0;
    for (const QString &backend : {QStringLiteral("sqlite"), QStringLiteral("postgresql")}) {
        if (which == backend || which == QLatin1String("all"))
            result = std::max(result, run(backend, fileName, count, rounds));
    }
    return result;
}
