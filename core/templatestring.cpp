/*
 * Expands the variables of template texts. Named ones sit in double braces and are filled from the
 * caller's lookup; short codes sit in single braces and are built from the invoice or customer
 * number. substitute() makes two passes, named first and then short, so a named value may itself
 * hold a short code that the second pass expands. substituteOnce() and placeholders() use one
 * combined pattern in a single pass and never scan an inserted value again.
 */
#include "templatestring.h"

#include <QRegularExpression>

namespace {

// A name is letters, digits, combining marks, "_" and "/"; one blank at most
// on either side, so "{{  number }}" is left alone as plain text.
const QRegularExpression &namedVariablePattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("\\{\\{\\s?([\\p{L}\\p{Nd}\\p{M}_/]+)\\s?\\}\\}"),
        QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

// One to four characters of any kind, closed by the first "}" that can close
// the group; every such group is replaced, valid code or not.
const QRegularExpression &shortVariablePattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("\\{\\s?(.{1,4}?)\\s?\\}"),
        QRegularExpression::UseUnicodePropertiesOption | QRegularExpression::DotMatchesEverythingOption);
    return pattern;
}

// Either kind of variable, the named one tried first at each place as the
// two passes of substitute() would find it.
const QRegularExpression &anyVariablePattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("\\{\\{\\s?([\\p{L}\\p{Nd}\\p{M}_/]+)\\s?\\}\\}|\\{\\s?(.{1,4}?)\\s?\\}"),
        QRegularExpression::UseUnicodePropertiesOption | QRegularExpression::DotMatchesEverythingOption);
    return pattern;
}

// The value of a variable that anyVariablePattern() matched.
QString valueOfMatch(const QRegularExpressionMatch &match, const TemplateString::VariableLookup &variables,
                     std::optional<int> invoiceNumber, std::optional<int> customerNumber)
{
    // Group 1 is set only when the named alternative matched. Without a lookup, a named variable
    // becomes empty.
    if (match.capturedStart(1) >= 0)
        return variables ? variables(match.captured(1)) : QString();
    return TemplateString::valueForShortVariable(match.captured(2).trimmed(), invoiceNumber, customerNumber);
}

} // namespace

QVector<TemplateString::Placeholder> TemplateString::placeholders(const QString &text)
{
    QVector<Placeholder> result;
    // Each match gives its start and length in the text, found with the same pattern as
    // substituteOnce(), so the spans line up with what it replaces.
    QRegularExpressionMatchIterator it = anyVariablePattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        result.append({match.capturedStart(), match.capturedLength()});
    }
    return result;
}

QString TemplateString::valueOfPlaceholder(const QString &placeholder, const VariableLookup &variables,
                                           std::optional<int> invoiceNumber, std::optional<int> customerNumber)
{
    const QRegularExpressionMatch match = anyVariablePattern().match(
        placeholder, 0, QRegularExpression::NormalMatch, QRegularExpression::AnchoredMatchOption);
    // The match is anchored at 0, but one that covers only a prefix, as with "{I}x", leaves the
    // whole text unchanged.
    if (!match.hasMatch() || match.capturedLength() != placeholder.length())
        return placeholder;
    return valueOfMatch(match, variables, invoiceNumber, customerNumber);
}

QString TemplateString::substituteOnce(const QString &text, const VariableLookup &variables,
                                       std::optional<int> invoiceNumber, std::optional<int> customerNumber)
{
    QString result;
    int position = 0;
    QRegularExpressionMatchIterator it = anyVariablePattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        // The text between matches is copied as it is, then the value. Unlike substitute(), no
        // value is scanned again.
        result += text.midRef(position, match.capturedStart() - position);
        result += valueOfMatch(match, variables, invoiceNumber, customerNumber);
        position = match.capturedEnd();
    }
    result += text.midRef(position);
    return result;
}

QString TemplateString::substitute(const QString &text, const VariableLookup &variables,
                                   std::optional<int> invoiceNumber, std::optional<int> customerNumber,
                                   bool escape)
{
    // Named variables must go first: in "{{a}}" the short pattern would match "{{a}", because "{a"
    // fits its one to four characters.
    return substituteShortVariables(substituteNamedVariables(text, variables, escape), invoiceNumber,
                                    customerNumber);
}

QString TemplateString::substituteNamedVariables(const QString &text, const VariableLookup &variables,
                                                 bool escape)
{
    QString result = text;
    int position = 0;
    for (;;) {
        const QRegularExpressionMatch match = namedVariablePattern().match(result, position);
        if (!match.hasMatch())
            break;
        QString value = variables ? variables(match.captured(1)) : QString();
        if (escape)
            value = escapeString(value);
        result.replace(match.capturedStart(), match.capturedLength(), value);
        // Continue after the inserted value: a value is never expanded twice.
        position = match.capturedStart() + value.length();
    }
    return result;
}

QString TemplateString::substituteShortVariables(const QString &text, std::optional<int> invoiceNumber,
                                                 std::optional<int> customerNumber)
{
    QString result = text;
    int position = 0;
    for (;;) {
        const QRegularExpressionMatch match = shortVariablePattern().match(result, position);
        if (!match.hasMatch())
            break;
        // The code is trimmed, so "{ I6 }" and "{I6}" give the same value.
        const QString value =
            valueForShortVariable(match.captured(1).trimmed(), invoiceNumber, customerNumber);
        result.replace(match.capturedStart(), match.capturedLength(), value);
        position = match.capturedStart() + value.length();
    }
    return result;
}

QString TemplateString::valueForShortVariable(const QString &code, std::optional<int> invoiceNumber,
                                              std::optional<int> customerNumber)
{
    if (code.isEmpty())
        return QString();

    // A code is a letter, an optional width and an optional final non-digit for alignment. With
    // invoice 42, "I6>" gives "000042", "I6<" gives "420000", and "I" alone gives "42".
    const QChar letter = code.at(0);
    QString rest = code.mid(1);
    int width = 0;
    QChar alignment = QLatin1Char('>');
    if (!rest.isEmpty()) {
        // Any final non-digit is taken as the alignment. One other than ">" or "<" leaves the
        // number unpadded: "I6x" gives "42".
        if (!rest.at(rest.length() - 1).isDigit()) {
            alignment = rest.at(rest.length() - 1);
            rest.chop(1);
        }
        if (!rest.isEmpty()) {
            bool ok = false;
            width = rest.toInt(&ok);
            // A width that does not parse, as in "I6a>", makes the variable empty.
            if (!ok)
                return QString();
        }
    }

    QString number;
    // An unknown letter, or a letter whose number the caller did not give, expands to an empty
    // text.
    if (letter == QLatin1Char('I') && invoiceNumber)
        number = QString::number(*invoiceNumber);
    else if (letter == QLatin1Char('C') && customerNumber)
        number = QString::number(*customerNumber);
    else
        return QString();

    // Padding never cuts: 12345 under "I3" stays whole.
    if (alignment == QLatin1Char('>'))
        return number.rightJustified(width, QLatin1Char('0'));
    if (alignment == QLatin1Char('<'))
        return number.leftJustified(width, QLatin1Char('0'));
    return number;
}

QString TemplateString::escapeString(const QString &value)
{
    QString result = value;
    // Backslashes are doubled before quotes are escaped, so the backslash added before a quote is
    // not doubled again.
    result.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    result.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return result;
}
