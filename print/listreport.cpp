/*
 * Implements the ListReport helpers that the list reports share: registry lookups for the seller
 * and customers, answers to script key paths, and CSV field helpers. The path functions remove the
 * element they answer with takeFirst, so the caller's path gets shorter. Every customer lookup
 * goes through customer(), which gives null when the registry finds no match. Each caller turns
 * that null into its own empty answer: empty text, number -1, an invalid variant or false.
 */
#include "listreport.h"

#include "printmodelkeypath.h"

#include "core/constants.h"
#include "core/csv.h"
#include "core/customer.h"
#include "core/decimal.h"
#include "core/decimalformat.h"
#include "core/settings.h"
#include "db/registry.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSettings>

namespace ListReport {

QString columnKey(const char *const keyNames[], int count, int column)
{
    // A column outside 0..count-1 gives null text instead of reading past the table; with count 5,
    // column 5 gives empty text.
    if (column < 0 || column >= count)
        return QString();
    return QString::fromLatin1(keyNames[column]);
}

int columnFromKey(const char *const keyNames[], int count, const QString &key)
{
    // The scan compares the whole key exactly, so if the table repeats a name, the first column
    // with it wins.
    for (int column = 0; column < count; ++column) {
        if (key == QLatin1String(keyNames[column]))
            return column;
    }
    return -1;
}

QVariant totalValue(long long cents)
{
    // The amount is paired with the fraction-digit count used for totals, so scripts get a decimal
    // value instead of a bare integer.
    return Decimal(cents, Constants::totalAmountFractionDigits).toVariant();
}

QVariant sellerName(const Registry *registry)
{
    const Settings *settings = registry->settings();
    return settings ? QVariant(settings->sellerName) : QVariant();
}

const Customer *customer(const Registry *registry, int customerId)
{
    bool found = false;
    // The returned pointer is used only when found is set, so callers never get a pointer from a
    // failed lookup.
    const Customer *customer = registry->customerById(customerId, found);
    return found ? customer : nullptr;
}

QString customerName(const Registry *registry, int customerId)
{
    const Customer *customer = ListReport::customer(registry, customerId);
    return customer ? customer->name : QString();
}

int customerNumber(const Registry *registry, int customerId)
{
    const Customer *customer = ListReport::customer(registry, customerId);
    return customer ? customer->number : -1;
}

QVariant criteriaValue(QStringList &path, const QStringList &lines)
{
    if (path.isEmpty())
        return QVariant();
    // "length" answers with the line count; any other element must parse as a base-10 integer, or
    // the answer is invalid.
    const QString element = path.takeFirst();
    if (element == QLatin1String("length"))
        return lines.size();
    bool ok = false;
    const int index = element.toInt(&ok, 10);
    if (!ok)
        return QVariant();
    // Scripts draw the lines by index without asking for the length first.
    if (index < 0 || index >= lines.size())
        return QString(QLatin1String(""));
    return lines.at(index);
}

QVariant columnValue(QStringList &path, int columnFlags, int (*columnFromKey)(const QString &))
{
    if (path.isEmpty())
        return QVariant();
    // An unknown key gives -1 and an invalid variant. Otherwise column c is shown when bit c is
    // set: flags 5 (binary 101) answer true for columns 0 and 2 and false for column 1.
    const int column = columnFromKey(path.takeFirst());
    if (column < 0)
        return QVariant();
    return bool(columnFlags & (1 << column));
}

QVariant invoiceValue(const QString &key, const Invoice *invoice)
{
    if (key == QLatin1String("type"))
        return invoice->type;
    if (key == QLatin1String("number"))
        return invoice->number;
    if (key == QLatin1String("date"))
        return invoice->date;
    if (key == QLatin1String("dueDate"))
        return invoice->dueDate;
    if (key == QLatin1String("deliveryDate"))
        return invoice->deliveryDate;
    if (key == QLatin1String("hasDeliveryDate"))
        return invoice->deliveryDate.isValid();
    if (key == QLatin1String("totalAmount"))
        return totalValue(invoice->totalAmount);
    if (key == QLatin1String("balance"))
        return totalValue(invoice->balance);
    return QVariant();
}

QVariant customerValue(QStringList &path, const Registry *registry, int customerId)
{
    if (path.isEmpty())
        return QVariant();
    // The customer is looked up before the key is taken, so when there is no customer, the path
    // keeps its key.
    const Customer *customer = ListReport::customer(registry, customerId);
    if (!customer)
        return QVariant();

    const QString key = path.takeFirst();
    if (key == QLatin1String("number"))
        return customer->number;
    if (key == QLatin1String("name"))
        return customer->name;
    if (key == QLatin1String("streetName"))
        return customer->streetName;
    if (key == QLatin1String("postCode"))
        return customer->postCode;
    if (key == QLatin1String("townName"))
        return customer->townName;
    if (key == QLatin1String("country"))
        return customer->country;
    return QVariant();
}

QStringList csvExtraFields(const Registry *registry, const QString &group)
{
    QSettings *appSettings = registry->appSettings();
    QString extraFieldSetting;
    if (appSettings) {
        // endGroup after the read keeps later reads through the shared application settings from
        // staying inside this group.
        appSettings->beginGroup(group);
        // Written without quotes, "Pankki, IBAN" reads as a list of two.
        const QVariant value = appSettings->value(QStringLiteral("extraFields"));
        extraFieldSetting = value.type() == QVariant::StringList ? value.toStringList().join(QLatin1Char(','))
                                                                 : value.toString();
        appSettings->endGroup();
    }
    // Spaces around the commas are dropped, so "a , b" gives the fields a and b.
    return extraFieldSetting.split(QRegularExpression(QStringLiteral("\\s*,\\s*")));
}

DecimalFormat csvNumberFormat(int fractionDigits, int minFractionDigits, const QLocale &locale)
{
    DecimalFormat format(fractionDigits, minFractionDigits);
    format.setLocale(locale);
    // Without grouping, a value such as 1234.5 is written with no thousands separator.
    format.setGrouping(false);
    return format;
}

bool writeCustomerField(CSV &csv, const QString &word, const Customer *customer)
{
    if (!customer)
        return false;
    // Words are matched exactly and case-sensitively. Each match writes one field and returns
    // true; the final else leaves the row unwritten.
    if (word == QStringLiteral("lähiosoite"))
        csv.writeField(customer->streetName);
    else if (word == QLatin1String("postinumero"))
        csv.writeField(customer->postCode);
    else if (word == QLatin1String("postitoimipaikka"))
        csv.writeField(customer->townName);
    else if (word == QLatin1String("maa"))
        csv.writeField(customer->country);
    else if (word == QStringLiteral("yhteyshenkilö"))
        csv.writeField(customer->contact);
    else if (word == QLatin1String("puhelinnumero"))
        csv.writeField(customer->phoneNumber);
    else if (word == QStringLiteral("sähköpostiosoite"))
        csv.writeField(customer->emailAddress);
    else
        return false;
    return true;
}

} // namespace ListReport
