#ifndef NORVELA_DECIMAL_H
#define NORVELA_DECIMAL_H

#include <QMetaType>
#include <QVariant>

class QDebug;

// A scaled integer together with its number of fraction digits, so that an
// amount can travel through a QVariant (print models hand amounts to scripts
// this way) without ever becoming a double. Deliberately has no arithmetic.
class Decimal
{
public:
    Decimal() = default;
    Decimal(long long value, int scale);

    long long toLongLong() const { return m_value; }
    int scale() const { return m_scale; }

    // Registers the meta type on first use when start-up has not done so.
    QVariant toVariant() const;

    // Registers the type as the variant type "Decimal" with its debug-stream
    // operator. Both programs call this at start-up; calling it again is
    // harmless.
    static void registerMetaType();

private:
    long long m_value = 0;
    int m_scale = 0;
};

Q_DECLARE_TYPEINFO(Decimal, Q_MOVABLE_TYPE);
Q_DECLARE_METATYPE(Decimal)

// Writes the value with "." as decimal point, no grouping and no trailing
// zeros, e.g. 12.5 for Decimal(1250, 2).
QDebug operator<<(QDebug debug, const Decimal &decimal);

#endif
