#include "emailhelper.h"
#include "gui/widgets/mailprograms.h"

#include "core/customer.h"
#include "core/invoice.h"
#include "core/loggingcategories.h"
#include "core/settings.h"
#include "core/templatestring.h"
#include "db/registry.h"
#include "db/templatestringhelper.h"
#include "print/invoiceprintmodel.h"
#include "print/pdffile.h"
#include "print/printscriptengine.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUrl>
#include <QWidget>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace {

enum MailProgram { Evolution, KMail, Thunderbird, Outlook, AppleMail, OtherProgram };

// The mail programs whose command lines are known, by the name the settings
// store under "email/app" (compared without regard to case).
struct MailProgramRow
{
    MailProgram program;
    const char *name;
    const char *argumentTemplate;
};

const MailProgramRow mailPrograms[] = {
    {Evolution, "Evolution",
     "mailto:{{ customer/emailAddressEncoded }}?subject={{ subjectEncoded }}&body={{ bodyEncoded }}"
     "&attachment={{ attachmentPath }}"},
    {KMail, "KMail",
     "-s \"{{ subject }}\" --attach \"{{ attachmentPath }}\" --msg \"{{ bodyPath }}\" "
     "\"{{ customer/emailAddress }}\""},
    {Thunderbird, "Mozilla Thunderbird",
     "-compose \"to='{{ customer/emailAddress }}',subject='{{ subject }}',body='{{ body }}',"
     "attachment={{ attachmentUrl }}\""},
    {Outlook, "Microsoft Outlook",
     "/c ipm.note /m \"{{ customer/emailAddressEncoded }}?subject={{ subjectEncoded }}&body={{ bodyEncoded }}\" "
     "/a \"{{ attachmentPath }}\""},
    {AppleMail, "Apple Mail",
     "\"{{ customer/emailAddress }}\" \"{{ subject }}\" \"{{ body }}\" \"{{ attachmentPath }}\""},
};

const MailProgramRow *findMailProgram(const QString &app)
{
    for (const MailProgramRow &row : mailPrograms) {
        if (app.compare(QLatin1String(row.name), Qt::CaseInsensitive) == 0)
            return &row;
    }
    return nullptr;
}

QString percentEncoded(const QString &text, const QByteArray &keep = QByteArray())
{
    return QString::fromLatin1(text.toUtf8().toPercentEncoding(keep));
}

// One argument of an argument template as the split leaves it: its literal
// text and its variables, in order. The variables are filled in only after
// the split, so that no value can add, remove or join arguments.
struct TemplateSegment
{
    bool variable;
    QString text;
};
using TemplateArgument = QVector<TemplateSegment>;

QVector<TemplateArgument> splitTemplate(const QString &text, const QVector<TemplateString::Placeholder> &places)
{
    enum Mode { Between, Bare, Quoted };
    Mode mode = Between;
    bool escaped = false;
    TemplateArgument current;
    QVector<TemplateArgument> result;
    const auto appendCharacter = [&current](QChar c) {
        if (current.isEmpty() || current.last().variable)
            current.append({false, QString()});
        current.last().text += c;
    };
    int nextPlace = 0;
    for (int i = 0; i < text.size(); ++i) {
        if (nextPlace < places.size() && places.at(nextPlace).start == i) {
            // A variable is one unit wherever it stands: its blanks (as in
            // "{{ subject }}") never split it, and it counts as content, so
            // a quoted variable stays an argument even when its value is empty.
            const TemplateString::Placeholder &place = places.at(nextPlace++);
            current.append({true, text.mid(i, place.length)});
            i += place.length - 1;
            if (mode == Between)
                mode = Bare;
            escaped = false;
            continue;
        }
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\') && !escaped) {
            escaped = true;
            continue;
        }
        const bool quote = c == QLatin1Char('"') && !escaped;
        const bool space = c.isSpace() && !escaped;
        switch (mode) {
        case Between:
            if (quote)
                mode = Quoted;
            else if (!space) {
                appendCharacter(c);
                mode = Bare;
            }
            break;
        case Bare:
            if (quote) {
                mode = Quoted;
            } else if (space) {
                result.append(current);
                current.clear();
                mode = Between;
            } else {
                appendCharacter(c);
            }
            break;
        case Quoted:
            if (quote)
                mode = current.isEmpty() ? Between : Bare;
            else
                appendCharacter(c);
            break;
        }
        escaped = false;
    }
    if (!current.isEmpty())
        result.append(current);
    return result;
}

// An address as a mail program takes it on its command line: no blanks,
// quotes, brackets, separators or "/" (nothing that reads as a path or a
// URL), and a domain of letters, digits, "-" and dots.
bool isPlainAddress(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[^\\s@<>()\\[\\]\\\\,;:\"/~.][^\\s@<>()\\[\\]\\\\,;:\"/]*"
                       "@[\\p{L}\\p{N}-]+(\\.[\\p{L}\\p{N}-]+)*$"),
        QRegularExpression::UseUnicodePropertiesOption);
    return pattern.match(text).hasMatch();
}

// One address or a list of them separated by commas or semicolons, each
// either plain or "Name <address>".
bool isAddressList(const QString &text)
{
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return false;
    }
    QStringList parts;
    QString current;
    bool quoted = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        if (!quoted && (c == QLatin1Char(',') || c == QLatin1Char(';'))) {
            parts << current;
            current.clear();
        } else {
            current += c;
        }
    }
    parts << current;
    static const QRegularExpression named(QStringLiteral("^[^<>]*<([^<>]*)>$"));
    for (const QString &item : qAsConst(parts)) {
        const QString part = item.trimmed();
        const QRegularExpressionMatch match = named.match(part);
        if (!isPlainAddress(match.hasMatch() ? match.captured(1) : part))
            return false;
    }
    return true;
}

// Files of earlier sendings older than this are removed at the next one.
const qint64 attachmentLifetimeSeconds = 24 * 60 * 60;

} // namespace

EmailHelper::EmailHelper(Registry *registry, PrintScriptEngine *engine, QWidget *parent)
    : QObject(parent),
      m_registry(registry),
      m_engine(engine),
      m_parent(parent)
{
}

void EmailHelper::showMessage(int icon, const QString &text)
{
    QMessageBox box(QMessageBox::Icon(icon), tr("Lähetä sähköpostitse"), text, QMessageBox::Ok, m_parent);
    box.exec();
}

QString EmailHelper::attachmentFolder()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty())
        return QString();
    const QString parent = cache + QLatin1String("/norvela");
    if (!QDir().mkpath(parent))
        return QString();
    const QString folder = parent + QLatin1String("/email");
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    // Only a real folder of this user, never a link to elsewhere, and
    // readable by nobody else.
    struct stat status;
    if (::lstat(path.constData(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::getuid())
        return QString();
    if ((status.st_mode & 0777) != 0700 && ::chmod(path.constData(), 0700) != 0)
        return QString();
    return folder;
}

void EmailHelper::removeOldFiles(const QString &folder)
{
    const QDateTime limit = QDateTime::currentDateTimeUtc().addSecs(-attachmentLifetimeSeconds);
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (entry.isDir() && !entry.isSymLink())
            continue;
        if (entry.lastModified().toUTC() < limit)
            QFile::remove(entry.absoluteFilePath());
    }
}

QString EmailHelper::composeFieldValue(const QString &value)
{
    // Thunderbird ends a quoted field at its quote character followed by a
    // comma, also with blanks or line breaks between them; nothing escapes
    // it, so such an apostrophe is replaced.
    QString result = value;
    for (int i = 0; i < result.size(); ++i) {
        if (result.at(i) != QLatin1Char('\''))
            continue;
        int next = i + 1;
        while (next < result.size() && result.at(next).isSpace())
            ++next;
        if (next < result.size() && result.at(next) == QLatin1Char(','))
            result[i] = QChar(0x2019);
    }
    return result;
}

bool EmailHelper::startApplication(InvoicePrintModel *model)
{
    Invoice *invoice = model->invoice(0);
    bool found = false;
    Customer *customer = invoice ? m_registry->customerById(invoice->customerId, found) : nullptr;
    if (!found || !customer || customer->emailAddress.isEmpty()) {
        showMessage(QMessageBox::Information, tr("Asiakkaan sähköpostiosoitetta ei ole määritetty."));
        return false;
    }
    // Anything else (a path, a URL, a word) would reach the mail program as
    // a file to attach or an option rather than as a recipient.
    if (!isAddressList(customer->emailAddress)) {
        showMessage(QMessageBox::Information,
                    tr("Asiakkaan sähköpostiosoite %1 ei ole kelvollinen sähköpostiosoite. Korjaa osoite "
                       "asiakkaan tietoihin.")
                        .arg(customer->emailAddress));
        return false;
    }

    const EmailSettingsItem chosen = readEmailSettings(m_registry->appSettings(), m_registry->databaseNumber());
    const QString &app = chosen.app;
    const QString &appPath = chosen.appPath;
    QString appArgs = chosen.appArgs;

    if (app.isEmpty()) {
        showMessage(QMessageBox::Information,
                    tr("Määritä sähköpostiasetukset valitsemalla pääikkunassa Muokkaa | Sähköpostiasetukset."));
        return false;
    }
    if (appPath.isEmpty()) {
        showMessage(QMessageBox::Information,
                    tr("Sähköpostiohjelmaa ei voida käynnistää, koska ohjelmatiedoston polkua ei ole määritetty."));
        return false;
    }
    if (!QFileInfo::exists(appPath)) {
        showMessage(QMessageBox::Information,
                    tr("Ohjelmatiedostoa %1 ei löytynyt.").arg(QDir::toNativeSeparators(appPath)));
        return false;
    }

    const Settings *settings = m_registry->settings();
    const QString subjectTemplate =
        settings ? settings->property(QStringLiteral("email/subject")).toString() : QString();
    const QString bodyTemplate = settings ? settings->property(QStringLiteral("email/body")).toString() : QString();
    QString attachmentTemplate =
        settings ? settings->property(QStringLiteral("email/attachmentName")).toString() : QString();
    if (attachmentTemplate.isEmpty())
        attachmentTemplate = QStringLiteral("$h-$i.pdf");

    TemplateStringHelper helper(m_registry);
    helper.setEscapeEnabled(false);
    const QString folder = attachmentFolder();
    QString error;
    QString attachmentPath;
    if (!folder.isEmpty()) {
        removeOldFiles(folder);
        const QString name = helper.substituteShortVariables(attachmentTemplate, invoice, customer, model->printType());
        if (!name.isEmpty())
            attachmentPath = QFileInfo(QDir(folder), name).absoluteFilePath();
    }
    // Written afresh every time: a drawing that fails sends nothing, never
    // the file of an earlier sending.
    if (attachmentPath.isEmpty()
        || !printToPdfFile(m_engine, model, attachmentPath, QPageLayout::Portrait, &error)) {
        if (!error.isEmpty())
            qCWarning(logUi).noquote() << error;
        showMessage(QMessageBox::Critical, tr("Laskun tallentaminen epäonnistui."));
        return false;
    }

    const QString subject = helper.substituteVariablesOnce(subjectTemplate, invoice, customer);
    const QString body = helper.substituteVariablesOnce(bodyTemplate, invoice, customer);
    const QString nativeAttachmentPath = QDir::toNativeSeparators(attachmentPath);
    helper.appendVariable(QStringLiteral("subject"), subject);
    helper.appendVariable(QStringLiteral("subjectEncoded"), percentEncoded(subject));
    helper.appendVariable(QStringLiteral("body"), body);
    helper.appendVariable(QStringLiteral("bodyEncoded"), percentEncoded(body));
    helper.appendVariable(QStringLiteral("attachmentPath"), nativeAttachmentPath);

    QString program = appPath;
    const MailProgramRow *row = findMailProgram(app);
    const MailProgram kind = row ? row->program : OtherProgram;
    if (row && appArgs.isEmpty())
        appArgs = QLatin1String(row->argumentTemplate);
    switch (kind) {
    case Evolution:
        // The path stands inside a mailto URL, where a blank, "&" or "#"
        // would end it.
        helper.appendVariable(QStringLiteral("attachmentPath"), percentEncoded(nativeAttachmentPath, "/"));
        break;
    case KMail: {
        QTemporaryFile bodyFile(folder + QLatin1String("/norvela.XXXXXX.txt"));
        QString bodyPath;
        if (bodyFile.open()) {
            bodyFile.setAutoRemove(false);
            bodyFile.write(body.toUtf8());
            bodyPath = QDir::toNativeSeparators(bodyFile.fileName());
            bodyFile.close();
        }
        helper.appendVariable(QStringLiteral("bodyPath"), bodyPath);
        // KMail attaches a file named by a URL among its arguments: an
        // address that reads as one is given in angle brackets, which makes
        // it a recipient again.
        const QUrl url(customer->emailAddress);
        if (url.isValid() && !url.scheme().isEmpty())
            helper.appendVariable(QStringLiteral("customer/emailAddress"),
                                  QLatin1Char('<') + customer->emailAddress + QLatin1Char('>'));
        break;
    }
    case Thunderbird:
        helper.appendVariable(QStringLiteral("attachmentUrl"),
                              QStringLiteral("file://") + percentEncoded(attachmentPath, "/"));
        helper.appendVariable(QStringLiteral("customer/emailAddress"), composeFieldValue(customer->emailAddress));
        helper.appendVariable(QStringLiteral("subject"), composeFieldValue(subject));
        helper.appendVariable(QStringLiteral("body"), composeFieldValue(body));
        break;
    case AppleMail:
        program = QCoreApplication::applicationDirPath() + QLatin1String("/../Resources/mail.scpt");
        break;
    case Outlook:
    case OtherProgram:
        break;
    }

    // The template is split first and each variable filled in afterwards:
    // a value is then exactly its place in one argument, however many
    // blanks, quotes or backslashes it holds, and an empty one stays an
    // (empty) argument.
    QStringList arguments;
    bool optionsEnded = false;
    bool previousTakesValue = false;
    for (const TemplateArgument &argument : splitTemplate(appArgs, TemplateString::placeholders(appArgs))) {
        QString text;
        for (const TemplateSegment &segment : argument)
            text += segment.variable ? helper.valueOfPlaceholder(segment.text, invoice, customer) : segment.text;
        const bool startsWithValue = argument.first().variable;
        // A value that would begin an argument with "-" must not be read
        // as an option: unless it is the value of the option just before
        // it, "--" ends the options first. Apple Mail's script takes its
        // arguments by place, and Outlook's options begin with "/".
        if (kind != AppleMail && kind != Outlook && startsWithValue && text.startsWith(QLatin1Char('-')) && !optionsEnded
            && !previousTakesValue) {
            arguments << QStringLiteral("--");
            optionsEnded = true;
        }
        if (text == QLatin1String("--"))
            optionsEnded = true;
        previousTakesValue = !startsWithValue && !optionsEnded && text.startsWith(QLatin1Char('-'))
            && !text.contains(QLatin1Char('='));
        arguments << text;
    }

    // The template only: the expanded arguments hold the customer's address
    // and the message, which the log must not keep.
    qCDebug(logUi).noquote() << QStringLiteral("Käynnistetään sähköpostiohjelma: %1 %2").arg(program, appArgs);

    if (!QProcess::startDetached(program, arguments)) {
        showMessage(QMessageBox::Critical,
                    tr("Sähköpostiohjelman käynnistäminen epäonnistui. Tarkista sähköpostiasetukset."));
        return false;
    }
    return true;
}

QStringList EmailHelper::splitCommandLine(const QString &text)
{
    QStringList result;
    for (const TemplateArgument &argument : splitTemplate(text, {})) {
        QString joined;
        for (const TemplateSegment &segment : argument)
            joined += segment.text;
        result << joined;
    }
    return result;
}
