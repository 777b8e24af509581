/*
 * Builds file names from a template of "$" codes filled from an invoice and its customer.
 * substitute walks the template once and picks each code's text through documentName, toAscii or
 * removeInvalidCharacters. It then passes the whole result through safeFileName, so the text of
 * any code also loses path separators and control characters. addSuffixToFilename stands apart: it
 * finds a free sibling name for a file that already exists.
 */
#include "filenametemplate.h"

#include "core/customer.h"
#include "core/invoice.h"

#include <QDir>

namespace {

// Indexed by document type 0 to 5. The macro only marks these texts for translation; documentName
// translates them when it is called.
const char *const documentNames[] = {
    QT_TRANSLATE_NOOP("FileNameTemplate", "Lasku"),
    QT_TRANSLATE_NOOP("FileNameTemplate", "Korkolasku"),
    QT_TRANSLATE_NOOP("FileNameTemplate", "Hyvityslasku"),
    QT_TRANSLATE_NOOP("FileNameTemplate", "Maksumuistutus"),
    QT_TRANSLATE_NOOP("FileNameTemplate", "Kuitti"),
    QT_TRANSLATE_NOOP("FileNameTemplate", "Lähete"),
};

// Printed types from 3 up have no stored invoice type of their own, while a stored type 3 is a
// delivery note that prints as type 5.
const int storedDeliveryNoteType = 3;
const int deliveryNoteDocumentType = 5;
const int firstPrintOnlyDocumentType = 3;

} // namespace

QString FileNameTemplate::substitute(const QString &text, const Invoice *invoice, const Customer *customer,
                                     int documentType)
{
    // Without either record no code can be filled, so the "$" codes stay in the name as written.
    if (!invoice || !customer)
        return safeFileName(text);

    // For example, documentType 0 with a stored type 1 becomes 1, and with a stored type 3 it
    // becomes 5. A documentType of 4 is kept whatever the invoice.
    if (documentType < firstPrintOnlyDocumentType)
        documentType = invoice->type == storedDeliveryNoteType ? deliveryNoteDocumentType : invoice->type;

    QString result;
    result.reserve(text.length() + 32);
    for (int i = 0; i < text.length(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('$')) {
            result += c;
            continue;
        }
        // A "$" as the last character is dropped.
        if (++i >= text.length())
            break;
        switch (text.at(i).unicode()) {
        case 'H': result += documentName(documentType); break;
        case 'h': result += toAscii(documentName(documentType)); break;
        case 'I':
        case 'i': result += QString::number(invoice->number); break;
        case 'J':
        case 'j': result += QString::number(customer->number); break;
        case 'N': result += removeInvalidCharacters(customer->name); break;
        case 'n': result += toAscii(customer->name); break;
        case 'S': result += removeInvalidCharacters(customer->streetName); break;
        case 's': result += toAscii(customer->streetName); break;
        case 'T': result += removeInvalidCharacters(customer->townName); break;
        case 't': result += toAscii(customer->townName); break;
        case 'E': result += removeInvalidCharacters(customer->emailAddress); break;
        case 'e': result += toAscii(customer->emailAddress); break;
        case 'V':
        case 'v': result += removeInvalidCharacters(customer->vatNumber); break;
        case 'P':
        case 'p': result += removeInvalidCharacters(customer->postCode); break;
        case 'R':
        // The reference number is added unfiltered; the final safeFileName call still removes
        // separators and control characters.
        case 'r': result += invoice->referenceNumber; break;
        case '$': result += QLatin1Char('$'); break;
        // An unknown code adds nothing, so "$x" vanishes from the name.
        default: break;
        }
    }
    return safeFileName(result);
}

QString FileNameTemplate::documentName(int documentType)
{
    const int count = int(sizeof(documentNames) / sizeof(documentNames[0]));
    if (documentType < 0 || documentType >= count)
        documentType = 0;
    return tr(documentNames[documentType]);
}

QString FileNameTemplate::toAscii(const QString &text)
{
    // Decomposing splits "ä" into "a" and a combining mark; the mark passes neither test below and
    // is dropped, leaving "a".
    const QString decomposed = text.toLower().normalized(QString::NormalizationForm_D);
    QString result;
    result.reserve(decomposed.length());
    // Starting as "-" keeps leading spaces and hyphens from producing a hyphen, and a run of them
    // yields one: "a  - b" gives "a-b".
    QChar last = QLatin1Char('-');
    for (const QChar c : decomposed) {
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || c.isDigit()) {
            result += c;
            last = c;
        } else if (c.isSpace() || c == QLatin1Char('-')) {
            if (last != QLatin1Char('-')) {
                result += QLatin1Char('-');
                last = QLatin1Char('-');
            }
        }
    }
    if (result.endsWith(QLatin1Char('-')))
        result.chop(1);
    return result;
}

QString FileNameTemplate::removeInvalidCharacters(const QString &text)
{
    static const QString invalid = QStringLiteral("|\\!?*<\":>+[]/");
    QString result;
    result.reserve(text.length());
    for (const QChar c : text) {
        if (!invalid.contains(c))
            result += c;
    }
    return result;
}

QFileInfo FileNameTemplate::addSuffixToFilename(const QFileInfo &file)
{
    const QDir dir = file.dir();
    const QString baseName = file.completeBaseName();
    const QString suffix = file.suffix();
    for (int n = 1;; ++n) {
        // A name without suffix gets no dangling dot.
        const QString name = suffix.isEmpty()
            ? QStringLiteral("%1-%2").arg(baseName, QString::number(n))
            : QStringLiteral("%1-%2.%3").arg(baseName, QString::number(n), suffix);
        const QFileInfo candidate(dir.filePath(name));
        // exists() follows links, so a dangling link would look free; checking isSymLink keeps
        // such a name from being taken. "report.tar.gz" tries "report.tar-1.gz", then
        // "report.tar-2.gz".
        if (!candidate.exists() && !candidate.isSymLink())
            return candidate;
    }
}

QString FileNameTemplate::safeFileName(const QString &name)
{
    QString result;
    result.reserve(name.length());
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            continue;
        // Runs of dots shrink to one, so neither ".." nor "a..b" survives.
        if (c == QLatin1Char('.') && result.endsWith(QLatin1Char('.')))
            continue;
        result += c;
    }
    // Leading hyphens are stripped after filtering, so "/-x" becomes "x", and a name of hyphens
    // only ends up empty.
    int leadingHyphens = 0;
    while (leadingHyphens < result.length() && result.at(leadingHyphens) == QLatin1Char('-'))
        ++leadingHyphens;
    result.remove(0, leadingHyphens);
    // Shrinking dot runs has already turned ".." into ".", so it is cleared here too. The result
    // may be empty.
    if (result == QLatin1String("."))
        result.clear();
    return result;
}
