#ifndef NORVELA_TEMPLATESTRINGHELPER_H
#define NORVELA_TEMPLATESTRINGHELPER_H

#include "core/decimalformat.h"
#include "core/templatestring.h"

#include <QFileInfo>
#include <QMap>
#include <QString>

class Customer;
class Invoice;
class Registry;

// Fills reference-number templates, notice and e-mail texts and mail-program
// arguments (TemplateString) and file names (FileNameTemplate) from an invoice
// and its customer, reading the settings record and the bank accounts through
// the registry. Made on the stack for one task; missing data gives empty text.
class TemplateStringHelper
{
public:
    explicit TemplateStringHelper(Registry *registry);

    bool escapeEnabled() const;
    // When set, values of named variables are escaped for use inside a
    // double-quoted argument.
    void setEscapeEnabled(bool enabled);

    // Extra named variables, looked up before the built-in names.
    void appendVariable(const QString &name, const QString &value);
    void clearVariables();

    // Expands "{{name}}" and then "{I}" / "{C}" variables; either record may
    // be null.
    QString substituteVariables(const QString &text, Invoice *invoice, Customer *customer) const;

    // Expands both kinds of variable in one pass, never escaped and never
    // searched again: a customer's "{I}" stays as it was typed.
    QString substituteVariablesOnce(const QString &text, Invoice *invoice, Customer *customer) const;
    // The value of one variable as TemplateString::placeholders() finds it.
    QString valueOfPlaceholder(const QString &placeholder, Invoice *invoice, Customer *customer) const;

    // Expands the "$" codes of a file name; the text comes back unchanged
    // (but for unsafe characters) when either record is null.
    QString substituteShortVariables(const QString &text, Invoice *invoice, Customer *customer,
                                     int documentType) const;

    static QFileInfo addSuffixToFilename(const QFileInfo &file);
    static QString toAscii(const QString &text);
    static QString removeInvalidCharacters(const QString &text);

private:
    // valueForVariable() for the records.
    TemplateString::VariableLookup lookupFor(Invoice *invoice, Customer *customer) const;
    QString valueForVariable(const QString &name, Invoice *invoice, Customer *customer) const;
    QString createBarcode(Invoice *invoice, int version, bool useBalance) const;

    Registry *m_registry;
    DecimalFormat m_amountFormat;
    DecimalFormat m_percentageFormat;
    QMap<QString, QString> m_variables;
    bool m_escapeEnabled = false;
};

#endif
