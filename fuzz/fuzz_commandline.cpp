// A line of norvela-cli's standard input: split into arguments, taken apart
// into parameters, and every value given to every value parser and to the
// invoice and payment search keys. Nothing may crash; what parses is sound.
#include "cli/commandlineinterface.h"
#include "cli/commandlinesplitter.h"
#include "core/invoicecriteria.h"
#include "core/paymentcriteria.h"
#include "db/registry.h"
#include "db/sqlitedatabase.h"
#include "fuzzsupport.h"

#include <QApplication>
#include <QDate>
#include <QLoggingCategory>
#include <QSettings>
#include <QTemporaryDir>

namespace {

CommandLineInterface *cli = nullptr;

// Every value to every value parser and to the invoice and payment search
// keys, whatever its key.
void parseValues(const CommandLineInterface::ParameterList &parameters)
{
    for (const CommandLineInterface::Parameter &parameter : parameters) {
        const QString &key = parameter.first;
        const QString &value = parameter.second;
        int number = 0;
        int to = 0;
        long long amount = 0;
        QDate date;
        QDate toDate;
        QString reference;
        cli->parseIntValue(key, value, number);
        cli->parseIdValue(key, value, 7, number);
        cli->parseIntRangeValue(key, value, number, to);
        if (cli->parseDateValue(key, value, date))
            Fuzz::check(date.isValid(), "a parsed date is a day", value);
        cli->parseDateRangeValue(key, value, date, toDate);
        cli->parseDecimalNumberValue(key, value, 2, number);
        cli->parseDecimalNumberValue(key, value, 4, amount);
        if (cli->parseReferenceNumber(key, value, reference) && !reference.isEmpty())
            Fuzz::check(reference.size() >= 4 && reference.size() <= 20, "reference", reference);
        InvoiceCriteria invoiceCriteria;
        cli->parseInvoiceCriteriaParam(key, value, &invoiceCriteria);
        PaymentCriteria paymentCriteria;
        cli->parsePaymentCriteriaParam(key, value, &paymentCriteria);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Kept for the whole run, never destroyed: the platform's objects live
    // as long as the process, as in the program.
    static QApplication *application = new QApplication(*argc, *argv);
    Q_UNUSED(application);
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    static QTemporaryDir *folder = new QTemporaryDir;
    // A company of its own, open as the program has it open when a command
    // reads its parameters: lookups by number or name search it.
    const QString settingsFile = folder->filePath(QStringLiteral("norvela.conf"));
    {
        QSettings settings(settingsFile, QSettings::IniFormat);
        settings.setValue(QStringLiteral("logging/enabled"), false);
        settings.beginGroup(QStringLiteral("databases"));
        settings.beginWriteArray(QStringLiteral("settings"), 1);
        settings.setArrayIndex(0);
        settings.setValue(QStringLiteral("number"), 1);
        settings.setValue(QStringLiteral("type"), QStringLiteral("sqlite"));
        settings.setValue(QStringLiteral("filename"), folder->filePath(QStringLiteral("yritys.sqlite")));
        settings.endArray();
        settings.endGroup();
        settings.beginGroup(QStringLiteral("databases"));
        settings.beginReadArray(QStringLiteral("settings"));
        settings.setArrayIndex(0);
        SQLiteDatabase database;
        database.setCreateIfNotExist(true);
        if (!database.open(&settings))
            Fuzz::fail("creating the company", database.lastError());
        database.close();
        settings.endArray();
        settings.endGroup();
    }
    cli = new CommandLineInterface;
    cli->registry()->loadSettings(settingsFile);
    if (!cli->openDatabase(1, false))
        Fuzz::fail("opening the company", cli->errorMessage());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QStringList arguments = CommandLineSplitter::split(Fuzz::text(data, size));
    // As the command loop reads a line: a command, then the parameters up
    // to the next command. Each round takes at least one argument.
    while (!arguments.isEmpty()) {
        if (arguments.first().startsWith(QLatin1Char('-')))
            arguments.removeFirst();
        parseValues(cli->parseParameters(arguments));
    }
    return 0;
}
