#ifndef NORVELA_EMAILHELPER_H
#define NORVELA_EMAILHELPER_H

#include <QObject>
#include <QString>
#include <QStringList>

class InvoicePrintModel;
class PrintScriptEngine;
class Registry;
class QWidget;

// Hands one invoice to the user's own mail program: writes the invoice PDF,
// fills the company's subject and body texts, builds the program's command
// line from its argument template and starts the program detached, never
// through a shell. The user sends the message from the mail program.
//
// The PDF (and KMail's body file) go into a folder of the user's own
// (mode 0700) in the cache folder, never into a shared temporary folder;
// files of earlier sendings are removed there once they are a day old, by
// when any mail program has long read them.
//
// Customer data cannot change what the command line does: the argument
// template is split before its variables are filled in, so each value is
// exactly its place in one argument; values are inserted once, never
// searched for variables again; values set into Thunderbird's -compose
// string cannot end their field; values in URL-style arguments are
// percent-encoded; a value that would begin an argument with "-" is preceded
// by "--" unless it is the value of the option before it; and an address
// that is no e-mail address (a path, a URL) is refused.
class EmailHelper : public QObject
{
    Q_OBJECT
public:
    // The engine must already hold the invoice script and the model that
    // startApplication() is given. None of the three is owned.
    EmailHelper(Registry *registry, PrintScriptEngine *engine, QWidget *parent);

    // E-mails the model's first invoice. True when the mail program was
    // started; false after one message box titled "Lähetä sähköpostitse".
    bool startApplication(InvoicePrintModel *model);

    // Splits an argument text into arguments: blanks separate, double
    // quotes group, a backslash takes the next character as it is.
    static QStringList splitCommandLine(const QString &text);

    // The private folder of the attachments (created, mode 0700); empty
    // when it cannot be made safe.
    static QString attachmentFolder();

    // A value made safe for a single-quoted field of Thunderbird's -compose
    // string: an apostrophe that would end the field (one followed by a
    // comma) becomes a typographic one.
    static QString composeFieldValue(const QString &value);

private:
    void showMessage(int icon, const QString &text);
    static void removeOldFiles(const QString &folder);

    Registry *m_registry;
    PrintScriptEngine *m_engine;
    QWidget *m_parent;
};

#endif
