/*
 * Stores a scaled integer for transport in a QVariant; registration happens once, and debug output
 * goes through DecimalFormat with the scale as the number of fraction digits.
 */
#include "decimal.h"

#include "decimalformat.h"

#include <QDebug>

Decimal::Decimal(long long value, int scale)
    : m_value(value)
    , m_scale(scale)
{
}

QVariant Decimal::toVariant() const
{
    registerMetaType();
    return QVariant::fromValue(*this);
}

void Decimal::registerMetaType()
{
    // A function-local static makes the registration happen once even when
    // start-up and the first toVariant() race.
    static const bool registered = [] {
        qRegisterMetaType<Decimal>("Decimal");
        if (!QMetaType::hasRegisteredDebugStreamOperator<Decimal>())
            QMetaType::registerDebugStreamOperator<Decimal>();
        return true;
    }();
    Q_UNUSED(registered)
}

QDebug operator<<(QDebug debug, const Decimal &decimal)
{
    // Zero minimum fraction digits drop trailing zeros; a scale above 9 is formatted as 9.
    DecimalFormat format(decimal.scale(), 0);
    format.setDecimalPoint(QStringLiteral("."));
    format.setGrouping(false);
    // Restores the stream's spacing and quoting after writing.
    QDebugStateSaver saver(debug);
    debug.nospace().noquote() << format.format(decimal.toLongLong());
    return debug;
}
