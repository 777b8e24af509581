#ifndef NORVELA_INPUTCLEANING_H
#define NORVELA_INPUTCLEANING_H

#include <QChar>
#include <QString>

// Cleaning of identifiers typed into the master-data tables (VAT numbers,
// account numbers, reference numbers): the characters people type between
// the groups go, letters and digits of any script stay.
namespace InputCleaning {

// ASCII letters and digits, letters and numbers above U+007F, and the one
// character given as kept (none by default).
QString lettersAndDigits(const QString &text, QChar kept = QChar());
// ASCII digits and decimal digits above U+007F.
QString decimalDigits(const QString &text);
// Empty text for a null one: the database binds a null text as SQL NULL,
// which the text columns refuse.
QString emptyIfNull(const QString &text);

} // namespace InputCleaning

#endif
