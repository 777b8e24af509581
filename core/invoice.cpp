#include "invoice.h"

#include "bankaccount.h"
#include "entityutil.h"

#include <QRegularExpression>

namespace {

// Groups of size characters separated by one space, counted from the left
// or from the right.
QString groupFromLeft(const QString &text, int size)
{
    QString result;
    for (int i = 0; i < text.size(); i += size) {
        if (i > 0)
            result += QLatin1Char(' ');
        result += text.midRef(i, size);
    }
    return result;
}

QString groupFromRight(const QString &text, int size)
{
    const int firstGroup = text.size() % size ? text.size() % size : size;
    QString result = text.left(firstGroup);
    for (int i = firstGroup; i < text.size(); i += size) {
        result += QLatin1Char(' ');
        result += text.midRef(i, size);
    }
    return result;
}

bool isAsciiDigits(const QString &text)
{
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

} // namespace

void Invoice::clear()
{
    *this = Invoice();
}

void Invoice::copy(Invoice *target) const
{
    *target = *this;
}

QVariant Invoice::property(const QString &key, const QVariant &defaultValue) const
{
    return properties.value(key, defaultValue);
}

void Invoice::setProperty(const QString &key, const QVariant &value)
{
    properties.insert(key, value);
}

void Invoice::setPropertyIfNotEmpty(const QString &key, const QString &value)
{
    if (value.isEmpty())
        properties.remove(key);
    else
        properties.insert(key, value);
}

void Invoice::setProperties(const QMap<QString, QVariant> &newProperties)
{
    for (auto it = newProperties.constBegin(); it != newProperties.constEnd(); ++it)
        properties.insert(it.key(), it.value());
}

QMap<QString, QVariant> Invoice::propertiesWithPrefix(const QString &prefix) const
{
    QMap<QString, QVariant> result;
    // Keys with a common prefix are adjacent in the sorted map.
    for (auto it = properties.lowerBound(prefix); it != properties.constEnd() && it.key().startsWith(prefix); ++it)
        result.insert(it.key(), it.value());
    return result;
}

void Invoice::removePropertiesWithPrefix(const QString &prefix)
{
    auto it = properties.lowerBound(prefix);
    while (it != properties.end() && it.key().startsWith(prefix))
        it = properties.erase(it);
}

QString Invoice::propertiesToString() const
{
    return EntityUtil::propertiesToString(properties);
}

void Invoice::propertiesFromString(const QString &text)
{
    EntityUtil::propertiesFromString(text, properties);
}

QDate Invoice::calculateDueDate() const
{
    static const QRegularExpression digits(QStringLiteral("(\\d+)"));
    const QRegularExpressionMatch match = digits.match(paymentTerms);
    if (!match.hasMatch())
        return QDate();
    // A run too long for an int reads as 0 days.
    return date.addDays(match.captured(1).toInt());
}

int Invoice::calculateReferenceNumberCheckDigit(const QString &base)
{
    static const int weights[3] = {7, 3, 1};
    int sum = 0;
    for (int i = base.size() - 1, position = 0; i >= 0; --i, ++position)
        sum = (sum + base.at(i).digitValue() * weights[position % 3]) % 10;
    // A stray non-digit reads as -1, which can leave the sum negative.
    return ((10 - sum) % 10 + 10) % 10;
}

QString Invoice::appendCheckDigitToReferenceNumber(const QString &text)
{
    QString base;
    for (const QChar c : text) {
        // Digits of any script count by value: banks read ASCII only.
        if (c.isDigit())
            base += QLatin1Char(static_cast<char>('0' + c.digitValue()));
    }
    // The rightmost 19 digits stay; zeros the cut leaves in front go too,
    // since banks report references without leading zeros and such a number
    // would never match its payments.
    if (base.size() > 19)
        base = base.right(19);
    int firstNonZero = 0;
    while (firstNonZero < base.size() && base.at(firstNonZero) == QLatin1Char('0'))
        ++firstNonZero;
    base.remove(0, firstNonZero);
    if (base.isEmpty())
        base = QStringLiteral("100");
    while (base.size() < 3)
        base += QLatin1Char('0');
    return base + QString::number(calculateReferenceNumberCheckDigit(base));
}

bool Invoice::isValidReferenceNumber(const QString &text)
{
    return text.size() >= 3 && text.size() <= 19;
}

QString Invoice::formatSpyReferenceNumber(const QString &referenceNumber)
{
    return referenceNumber.rightJustified(20, QLatin1Char('0'));
}

QString Invoice::referenceNumberToRf(const QString &referenceNumber)
{
    // ISO 11649 moves "RF00" to the end as digits (R = 27, F = 15); the
    // remainder is taken digit by digit since 20 digits overflow 64 bits.
    const QString digits = referenceNumber + QStringLiteral("271500");
    int remainder = 0;
    for (const QChar c : digits)
        remainder = ((remainder * 10 + c.digitValue()) % 97 + 97) % 97;
    return QLatin1String("RF") + QStringLiteral("%1").arg(98 - remainder, 2, 10, QLatin1Char('0'))
           + referenceNumber;
}

QString Invoice::formatReferenceNumber(const QString &referenceNumber)
{
    if (referenceNumber.startsWith(QLatin1String("RF")))
        return formatRfReferenceNumber(referenceNumber);
    return groupFromRight(referenceNumber, 5);
}

QString Invoice::formatRfReferenceNumber(const QString &referenceNumber)
{
    return groupFromLeft(referenceNumber, 4);
}

QString Invoice::barcode(const BankAccount *bankAccount) const
{
    return barcode(bankAccount, 4, false);
}

QString Invoice::barcode(const BankAccount *bankAccount, int version, bool useBalance) const
{
    // Empty, not null: callers store and bind what they get.
    const QString none = QLatin1String("");
    if ((version != 4 && version != 5) || !bankAccount || bankAccount->iban.size() != 18)
        return none;

    int amount = useBalance ? balance : totalAmount;
    if (amount < 0)
        amount = 0;
    const QString amountText = amount > 99999999 ? QStringLiteral("00000000")
                                                 : QStringLiteral("%1").arg(amount, 8, 10, QLatin1Char('0'));
    const QString dueDateText = dueDate.isValid() ? dueDate.toString(QStringLiteral("yyMMdd"))
                                                  : QStringLiteral("000000");
    QString text = QString::number(version) + bankAccount->iban.midRef(2) + amountText;
    if (version == 4) {
        text += QLatin1String("000") + referenceNumber.rightJustified(20, QLatin1Char('0'));
    } else {
        text += referenceNumberToRf(referenceNumber).midRef(2, 2)
                + referenceNumber.rightJustified(21, QLatin1Char('0'));
    }
    text += dueDateText;
    // Banks read exactly 54 digits; an account or reference that would put
    // anything else there gives no barcode rather than a misread payment.
    if (text.size() != 54 || !isAsciiDigits(text))
        return none;
    return text;
}
