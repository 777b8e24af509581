// Valitse yritys on a long company list: the open company renamed in the
// dialog and the dialog closed with Sulje, which saves the list, on a
// settings file that lists N SQLite companies; and the save alone
// (DatabaseTableModel::save() after one rename), and the save after the open
// company's file changed. Prints the median of a few runs at each size and
// how much longer each size took than the one before against how much longer
// the list is. Run by hand:
//   QT_QPA_PLATFORM=offscreen build/bench/bench_companylist [COMPANIES...]
// 500, 3000 and 6000 companies by default.

#include "db/registry.h"
#include "gui/main/mainmodel.h"
#include "gui/settings/databasedialog.h"
#include "gui/settings/databasetablemodel.h"
#include "bench/median.h"
#include "tests/gui/support/modalanswerer.h"
#include "tests/gui/support/testcompany.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QSettings>
#include <QTextStream>

#include <functional>
#include <vector>

namespace {

QTextStream out(stdout);

// Fewer runs on the longest lists, whose runs take long on slow code.
int runsFor(int companies)
{
    return companies > 3000 ? 3 : 5;
}

struct Figures
{
    int companies = 0;
    double dialog = -1;
    double save = -1;
    double move = -1;
};

// The settings file of the open company (number 1, "Testi Oy") lists the
// other companies after it, numbered 2..N, each with a file of its own
// beside the settings file.
void listCompanies(const TestCompany &company, QSettings *settings, int companies)
{
    const QString folder = QFileInfo(company.settingsFileName()).absolutePath();
    settings->beginGroup(QStringLiteral("databases"));
    settings->beginWriteArray(QStringLiteral("settings"), companies);
    for (int i = 0; i < companies; ++i) {
        settings->setArrayIndex(i);
        const int number = i + 1;
        settings->setValue(QStringLiteral("number"), number);
        if (number == 1) {
            settings->setValue(QStringLiteral("name"), QStringLiteral("Testi Oy"));
            settings->setValue(QStringLiteral("filename"), company.sqliteFileName());
            continue;
        }
        settings->setValue(QStringLiteral("name"), QStringLiteral("Yritys %1 Oy").arg(number));
        settings->setValue(QStringLiteral("filename"),
                           QDir(folder).filePath(QStringLiteral("yritys-%1.sqlite").arg(number)));
    }
    settings->endArray();
    settings->endGroup();
    settings->sync();
}

template<typename T>
T *child(QWidget *parent, const char *name)
{
    T *widget = parent->findChild<T *>(QLatin1String(name));
    if (!widget)
        out << "no " << name << '\n';
    return widget;
}

// Valitse yritys opened (not timed), the open company shown first: Muokkaa,
// the new name typed, Sulje. Milliseconds from Muokkaa until the dialog has
// closed; -1 when it stayed open.
double renameAndClose(Registry *registry, const QString &name, ModalAnswerer *answerer)
{
    DatabaseDialog dialog(registry);
    dialog.show();
    QApplication::processEvents();
    auto *edit = child<QPushButton>(&dialog, "editPushButton");
    auto *nameEdit = child<QLineEdit>(&dialog, "nameLineEdit");
    auto *close = child<QPushButton>(&dialog, "closePushButton");
    if (!edit || !nameEdit || !close)
        return -1;
    if (dialog.selectedDatabase() != 1) {
        out << "the open company is not shown\n";
        return -1;
    }
    QElapsedTimer timer;
    timer.start();
    edit->click();
    // As typing does.
    nameEdit->setText(name);
    emit nameEdit->textEdited(name);
    close->click();
    const double ms = timer.nsecsElapsed() / 1e6;
    if (dialog.isVisible() || !answerer->messages().isEmpty()) {
        out << "Sulje did not save: " << answerer->texts().join(QLatin1Char(' ')) << '\n';
        return -1;
    }
    return ms;
}

// The list read, the open company given that field's value (not timed);
// the save timed. A new file moves the company: what the program remembers
// of the company opened last follows it.
double changeAndSave(Registry *registry, const QString &field, const QString &value)
{
    DatabaseTableModel model(registry);
    model.load();
    int row = 0;
    while (row < model.rowCount() && model.number(row) != 1)
        ++row;
    if (row == model.rowCount()) {
        out << "the open company is not listed\n";
        return -1;
    }
    if (field == QLatin1String("filename"))
        model.setFilename(row, value);
    else
        model.setName(row, value);
    QElapsedTimer timer;
    timer.start();
    const bool saved = model.save();
    const double ms = timer.nsecsElapsed() / 1e6;
    if (!saved) {
        out << "saving failed: " << model.lastError() << '\n';
        return -1;
    }
    return ms;
}

// Whether the file lists the companies with the open one's field holding
// that value.
bool stored(const QString &fileName, int companies, const QString &field, const QString &value)
{
    QSettings file(fileName, QSettings::IniFormat);
    file.beginGroup(QStringLiteral("databases"));
    const int size = file.beginReadArray(QStringLiteral("settings"));
    bool found = false;
    for (int i = 0; i < size; ++i) {
        file.setArrayIndex(i);
        if (file.value(QStringLiteral("number")).toInt() == 1)
            found = file.value(field).toString() == value;
    }
    if (size != companies || !found) {
        out << "the file lists " << size << " companies, the open one's " << field << " not " << value << '\n';
        return false;
    }
    return true;
}

Figures measure(int companies)
{
    Figures figures;
    figures.companies = companies;
    TestCompany company(QStringLiteral("sqlite"));
    Registry registry;
    MainModel model(&registry);
    if (!company.open(&registry, &model))
        return figures;
    listCompanies(company, registry.appSettings(), companies);
    // The open company known by its entry, as the main window knows it.
    if (!TestCompany::openListed(&registry, QStringLiteral("Testi Oy")))
        return figures;
    // And as the opening leaves the file: the company opened last.
    registry.appSettings()->setValue(QStringLiteral("databases/lastUsed"), 1);
    registry.appSettings()->setValue(QStringLiteral("databases/lastUsedEntry/filename"), company.sqliteFileName());
    registry.appSettings()->sync();
    ModalAnswerer answerer(QMessageBox::Ok);

    const int runs = runsFor(companies);
    // Each run gives the open company's field a new value, and checks the
    // file.
    const auto runAll = [&](const QString &field, const QString &valueTemplate, const QString &what,
                            const std::function<double(const QString &)> &step, std::vector<double> *times) {
        for (int run = 0; run < runs; ++run) {
            const QString value = valueTemplate.arg(run);
            const double ms = step(value);
            if (ms < 0 || !stored(company.settingsFileName(), companies, field, value))
                return false;
            times->push_back(ms);
            out << QStringLiteral("%1 companies, run %2: %3 %4 ms\n")
                       .arg(companies)
                       .arg(run + 1)
                       .arg(what)
                       .arg(ms, 0, 'f', 1);
            out.flush();
        }
        return true;
    };
    const QString name = QStringLiteral("name");
    const QString file = QStringLiteral("filename");
    const QString moved = QDir(company.folder()).filePath(QStringLiteral("siirretty-%1.sqlite"));
    std::vector<double> dialogTimes;
    std::vector<double> saveTimes;
    std::vector<double> moveTimes;
    if (!runAll(name, QStringLiteral("Testi %1 Oy"), QStringLiteral("rename and Sulje"),
                [&](const QString &value) { return renameAndClose(&registry, value, &answerer); }, &dialogTimes)
        || !runAll(name, QStringLiteral("Tallennus %1 Oy"), QStringLiteral("DatabaseTableModel::save()"),
                   [&](const QString &value) { return changeAndSave(&registry, name, value); }, &saveTimes)
        || !runAll(file, moved, QStringLiteral("DatabaseTableModel::save() of a move"),
                   [&](const QString &value) { return changeAndSave(&registry, file, value); }, &moveTimes))
        return figures;
    // The company opened last followed the open one.
    if (registry.appSettings()->value(QStringLiteral("databases/lastUsedEntry/filename")).toString()
        != moved.arg(runs - 1)) {
        out << "the company opened last did not follow the open one\n";
        return figures;
    }
    model.closeDatabase();
    figures.dialog = median(dialogTimes);
    figures.save = median(saveTimes);
    figures.move = median(moveTimes);
    return figures;
}

QString growth(double time, double previousTime)
{
    if (time < 0 || previousTime <= 0)
        return QStringLiteral("-");
    return QString::number(time / previousTime, 'f', 2);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("norvela.*.debug=false"));

    std::vector<int> sizes;
    for (const QString &argument : application.arguments().mid(1)) {
        bool ok = false;
        const int companies = argument.toInt(&ok);
        if (!ok || companies < 1) {
            out << "usage: bench_companylist [COMPANIES...]\n";
            return 2;
        }
        sizes.push_back(companies);
    }
    if (sizes.empty())
        sizes = {500, 3000, 6000};

    std::vector<Figures> results;
    bool ok = true;
    for (int companies : sizes) {
        results.push_back(measure(companies));
        ok = ok && results.back().dialog >= 0 && results.back().save >= 0 && results.back().move >= 0;
    }

    out << QStringLiteral("\n%1 %2 %3 %4 %5 %6 %7\n")
               .arg(QStringLiteral("companies"), 9)
               .arg(QStringLiteral("rename+Sulje ms"), 16)
               .arg(QStringLiteral("growth"), 7)
               .arg(QStringLiteral("save() ms"), 10)
               .arg(QStringLiteral("growth"), 7)
               .arg(QStringLiteral("size ratio"), 10)
               .arg(QStringLiteral("move save() ms"), 15);
    for (size_t i = 0; i < results.size(); ++i) {
        const Figures &figures = results.at(i);
        const Figures *previous = i > 0 ? &results.at(i - 1) : nullptr;
        out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7\n")
                   .arg(figures.companies, 9)
                   .arg(figures.dialog, 16, 'f', 1)
                   .arg(previous ? growth(figures.dialog, previous->dialog) : QStringLiteral("-"), 7)
                   .arg(figures.save, 10, 'f', 1)
                   .arg(previous ? growth(figures.save, previous->save) : QStringLiteral("-"), 7)
                   .arg(previous ? QString::number(double(figures.companies) / previous->companies, 'f', 2)
                                 : QStringLiteral("-"),
                        10)
                   .arg(figures.move, 15, 'f', 1);
    }
    out << QStringLiteral("median of %1 runs (%2 above 3000 companies)\n").arg(runsFor(1)).arg(runsFor(3001));
    return ok ? 0 : 1;
}
