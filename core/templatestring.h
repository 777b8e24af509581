#ifndef NORVELA_TEMPLATESTRING_H
#define NORVELA_TEMPLATESTRING_H

#include <QString>
#include <QVector>

#include <functional>
#include <optional>

// The text engine behind reference-number templates, notice texts, e-mail
// texts and mail-program arguments: named variables in double braces
// ("{{number}}", "{{ customer/name }}") and short number variables in single
// braces ("{I}", "{I6}", "{C3<}"). It knows no records: the caller supplies the
// value of each named variable and the invoice and customer numbers.
class TemplateString
{
public:
    // Value of a named variable; an empty result makes the variable vanish.
    using VariableLookup = std::function<QString(const QString &name)>;

    // Expands the named variables first, then the short ones, searching the
    // whole result again so that "{C}" inside an inserted value is expanded
    // too. Named values are escaped when escape is set; short values never.
    static QString substitute(const QString &text, const VariableLookup &variables,
                              std::optional<int> invoiceNumber, std::optional<int> customerNumber,
                              bool escape);

    // Where a variable of either kind stands in a text.
    struct Placeholder
    {
        int start;
        int length;
    };

    // The variables of the text itself, left to right.
    static QVector<Placeholder> placeholders(const QString &text);

    // The value of one variable as placeholders() found it ("{{ name }}",
    // "{I6}"), never escaped.
    static QString valueOfPlaceholder(const QString &placeholder, const VariableLookup &variables,
                                      std::optional<int> invoiceNumber, std::optional<int> customerNumber);

    // Expands the variables of the text in one pass: an inserted value is
    // never searched again, so a "{C}" or "{{ x }}" in a customer's own data
    // stays as it was typed.
    static QString substituteOnce(const QString &text, const VariableLookup &variables,
                                  std::optional<int> invoiceNumber, std::optional<int> customerNumber);

    static QString substituteNamedVariables(const QString &text, const VariableLookup &variables,
                                            bool escape);
    static QString substituteShortVariables(const QString &text, std::optional<int> invoiceNumber,
                                            std::optional<int> customerNumber);

    // Value of one short-variable code such as "I6<" (already trimmed).
    static QString valueForShortVariable(const QString &code, std::optional<int> invoiceNumber,
                                         std::optional<int> customerNumber);

    // Backslashes doubled, then a backslash put before every double quote,
    // so a value can stand inside a double-quoted argument.
    static QString escapeString(const QString &value);
};

#endif
