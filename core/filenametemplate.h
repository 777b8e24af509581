#ifndef NORVELA_FILENAMETEMPLATE_H
#define NORVELA_FILENAMETEMPLATE_H

#include <QCoreApplication>
#include <QFileInfo>
#include <QString>

class Customer;
class Invoice;

// File names of exported PDF and Finvoice files and of e-mail attachments,
// built from "$" codes ("$h-$i.pdf" gives "lasku-17.pdf").
class FileNameTemplate
{
    Q_DECLARE_TR_FUNCTIONS(FileNameTemplate)

public:
    // Expands the "$" codes from the invoice and its customer. documentType is
    // the printed document type when it is 3 or more (reminder, receipt,
    // delivery note); below that the invoice's own type decides. The result
    // is always a single plain file name (see safeFileName).
    static QString substitute(const QString &text, const Invoice *invoice, const Customer *customer,
                              int documentType);

    // "Lasku", "Korkolasku", "Hyvityslasku", "Maksumuistutus", "Kuitti" or
    // "Lähete" by document type; "Lasku" outside 0 to 5.
    static QString documentName(int documentType);

    // Lower-case ASCII letters, digits and single hyphens: "Matti Meikäläinen
    // Oy" becomes "matti-meikalainen-oy".
    static QString toAscii(const QString &text);

    // The text without the characters that common file systems refuse.
    static QString removeInvalidCharacters(const QString &text);

    // The first free name "base-n.suffix" (n from 1) beside the file; the
    // given name itself is never returned.
    static QFileInfo addSuffixToFilename(const QFileInfo &file);

    // Customer and invoice data end up in these names, which callers join to
    // a folder and hand to other programs: no path separators, no control
    // characters, no "..", no leading "-", and never "." alone.
    static QString safeFileName(const QString &name);
};

#endif
