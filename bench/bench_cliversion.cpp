// Measures "norvela-cli --version" from process start to exit, as a shell
// script calling it sees it. Prints the fastest, median and slowest of the
// runs and exits with 1 when the median is not under the budget.
//
//     bench_cliversion [RUNS] [BUDGET_MS]

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <vector>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const int runs = std::max(1, arguments.size() > 1 ? arguments.at(1).toInt() : 50);
    const double budgetMs = arguments.size() > 2 ? arguments.at(2).toDouble() : 100.0;
    QTextStream out(stdout);

    // The program reads the per-user settings file; keep it away from the real one.
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));

    std::vector<double> times;
    for (int run = 0; run <= runs; ++run) {
        QProcess process;
        process.setProcessEnvironment(environment);
        QElapsedTimer timer;
        timer.start();
        process.start(QStringLiteral(NORVELA_CLI_PATH), {QStringLiteral("--version")});
        process.closeWriteChannel();
        if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit
            || process.exitCode() != 0) {
            out << "norvela-cli --version failed: " << process.errorString() << '\n';
            return 2;
        }
        const double elapsedMs = timer.nsecsElapsed() / 1e6;
        // The first run loads the libraries from disk; later ones show the usual case.
        if (run > 0)
            times.push_back(elapsedMs);
    }

    std::sort(times.begin(), times.end());
    const double median = times.at(times.size() / 2);
    out << "norvela-cli --version, " << times.size() << " runs: fastest "
        << QString::number(times.front(), 'f', 1) << " ms, median " << QString::number(median, 'f', 1)
        << " ms, slowest " << QString::number(times.back(), 'f', 1) << " ms (budget "
        << QString::number(budgetMs, 'f', 0) << " ms)\n";
    return median < budgetMs ? 0 : 1;
}
