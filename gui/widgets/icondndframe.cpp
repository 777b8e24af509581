/*
 * Lets the user drag a launcher out of a frame. A left press records where a drag may start; once
 * the mouse has moved the platform's drag distance with the button held, writeLauncherFile()
 * writes a desktop entry from the three texts set on the frame, and the drag offers its file URL.
 * The helpers in the anonymous namespace escape the entry's values and quote Exec arguments, while
 * launcherFolder() and launcherFileName() decide where the file goes.
 */
#include "icondndframe.h"

#include "core/loggingcategories.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QStandardPaths>
#include <QTextStream>
#include <QUrl>

#include <sys/stat.h>

namespace {

// A desktop entry value: backslash, line breaks and tabs escaped, other
// control characters dropped, so that the value stays on its one line.
QString escapeValue(const QString &value)
{
    QString escaped;
    escaped.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\':
            escaped += QLatin1String("\\\\");
            break;
        case '\n':
            escaped += QLatin1String("\\n");
            break;
        case '\r':
            escaped += QLatin1String("\\r");
            break;
        case '\t':
            escaped += QLatin1String("\\t");
            break;
        default:
            // The Unicode line and paragraph separators are dropped along with the control
            // characters, although they are not in the control category.
            if (c.category() != QChar::Other_Control && c != QChar::LineSeparator
                && c != QChar::ParagraphSeparator)
                escaped += c;
            break;
        }
    }
    // A leading blank would be trimmed by readers.
    if (escaped.startsWith(QLatin1Char(' ')))
        escaped.replace(0, 1, QStringLiteral("\\s"));
    return escaped;
}

// Wraps the argument in double quotes, puts a backslash before each double quote, backtick, dollar
// and backslash, and doubles each percent sign so that it is not read as a field code: a$b%c
// becomes "a\$b%%c".
QString quoteArgument(const QString &argument)
{
    QString quoted(QLatin1Char('"'));
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        else if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    return quoted;
}

} // namespace

IconDndFrame::IconDndFrame(QWidget *parent)
    : QFrame(parent)
{
}

QString IconDndFrame::iconText() const
{
    return m_iconText;
}

void IconDndFrame::setIconText(const QString &text)
{
    m_iconText = text;
}

QString IconDndFrame::iconExec() const
{
    return m_iconExec;
}

void IconDndFrame::setIconExec(const QString &exec)
{
    m_iconExec = exec;
}

QString IconDndFrame::iconName() const
{
    return m_iconName;
}

void IconDndFrame::setIconName(const QString &name)
{
    m_iconName = name;
}

QString IconDndFrame::execLine(const QString &program, const QStringList &arguments)
{
    QStringList parts{quoteArgument(program)};
    for (const QString &argument : arguments)
        parts << quoteArgument(argument);
    return parts.join(QLatin1Char(' '));
}

QString IconDndFrame::launcherFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("norvela/launchers"));
}

QString IconDndFrame::launcherFileName(const QString &name, const QString &exec)
{
    QString base;
    for (const QChar c : name) {
        const ushort code = c.unicode();
        const bool asciiLetter = (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z');
        const bool asciiDigit = code >= '0' && code <= '9';
        // ASCII and non-ASCII letters and digits are kept; blanks, dots, slashes and other
        // punctuation are dropped, so the name cannot start with a dot or reach another folder:
        // "Acme Oy" gives "AcmeOy.desktop".
        if (asciiLetter || asciiDigit || (code > 0x7f && c.isLetterOrNumber()))
            base += c;
    }
    if (base.isEmpty()) {
        // The digest covers both name and command, so letterless names with different commands get
        // different files; twelve hex digits are the first six bytes of the SHA-256.
        const QByteArray digest =
            QCryptographicHash::hash((name + QLatin1Char('\n') + exec).toUtf8(), QCryptographicHash::Sha256);
        base = QStringLiteral("Norvela-") + QString::fromLatin1(digest.toHex().left(12));
    }
    return base + QStringLiteral(".desktop");
}

QString IconDndFrame::writeLauncherFile() const
{
    const QString folder = launcherFolder();
    // The file name comes from the current texts, so a changed text writes a new file at the next
    // drag and leaves the old one in place.
    QFile file(QFileInfo(QDir(folder), launcherFileName(m_iconText, m_iconExec)).absoluteFilePath());
    // Only the user may enter the folder, so nobody else can put a file or a
    // link where the launcher goes.
    if (!QDir().mkpath(folder)
        || ::chmod(QFile::encodeName(folder).constData(), S_IRWXU) != 0
        || !file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        qCWarning(logUi).noquote()
            << tr("Tiedoston %1 avaaminen epäonnistui: %2").arg(file.fileName(), file.errorString());
        return QString();
    }
    QTextStream out(&file);
    // Desktop entries are UTF-8 whatever the locale.
    out.setCodec("UTF-8");
    out << "#!/usr/bin/env xdg-open\n"
        << "[Desktop Entry]\n"
        << "Version=1.0\n"
        << "Name=" << escapeValue(m_iconText) << '\n'
        << "Exec=" << escapeValue(m_iconExec) << '\n'
        << "Icon=" << escapeValue(m_iconName) << '\n'
        << "Type=Application\n";
    out.flush();
    file.close();
    ::chmod(QFile::encodeName(file.fileName()).constData(), 0755);
    return file.fileName();
}

void IconDndFrame::mousePressEvent(QMouseEvent *event)
{
    // Only a left press sets the start point, and the press is not passed on to QFrame.
    if (event->button() == Qt::LeftButton)
        m_dragStartPosition = event->pos();
}

void IconDndFrame::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    // Nothing is written until the move exceeds the start-drag distance, so a plain click leaves
    // no file.
    if ((event->pos() - m_dragStartPosition).manhattanLength() < QApplication::startDragDistance())
        return;

    const QString fileName = writeLauncherFile();
    if (fileName.isEmpty())
        return;

    auto *mimeData = new QMimeData;
    mimeData->setData(QStringLiteral("text/uri-list"),
                      (QUrl::fromLocalFile(fileName).toString() + QLatin1Char('\n')).toUtf8());
    // Parented to the frame, the drag is deleted with it. exec() blocks until the drop or cancel,
    // and its result is not used.
    auto *drag = new QDrag(this);
    drag->setMimeData(mimeData);
    drag->setPixmap(QPixmap(QStringLiteral(":/images/icon-48x48.png"), "png"));
    drag->exec(Qt::MoveAction);
}
