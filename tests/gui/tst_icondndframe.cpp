/*
 * Tests the desktop launcher that IconDndFrame writes: the file name it derives from a company
 * name, the exact lines of the entry, the escaping of the Name and Exec values, the file and
 * folder modes, and that a short move writes nothing. initTestCase points XDG_DATA_HOME into a
 * temporary directory once, so launcherFolder resolves beneath it rather than in the real home.
 * init deletes that folder before every test, so each test starts with no launcher files and the
 * frame creates the folder afresh. lines splits a written file on line feeds, and send delivers
 * synthetic mouse events straight to the widget.
 */
#include "gui/widgets/icondndframe.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

// The launcher that the company list drags onto the desktop: its file name,
// its lines, its mode and folder, and what a company name cannot do to it.
class tst_IconDndFrame : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void texts();
    void fileName_data();
    void fileName();
    void launcherFile();
    void namesWithoutLetters_data();
    void namesWithoutLetters();
    void nameCannotAddKeys_data();
    void nameCannotAddKeys();
    void execQuoted_data();
    void execQuoted();
    void shortMoveWritesNothing();
    void unwritableFolderWarns();

private:
    static QStringList lines(const QString &path);
    static void send(QWidget *widget, QEvent::Type type, const QPoint &position, Qt::MouseButton button,
                     Qt::MouseButtons buttons);

    // Lives for the whole run and holds the data folder that XDG_DATA_HOME names.
    QTemporaryDir m_home;
};

void tst_IconDndFrame::initTestCase()
{
    QVERIFY(m_home.isValid());
    // Must be set before launcherFolder is first called; launcherFile checks that written paths
    // lie under this directory.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("data"))));
}

void tst_IconDndFrame::init()
{
    // Removing the folder also resets its mode, so the permission check sees a folder that the
    // frame itself created.
    QDir(IconDndFrame::launcherFolder()).removeRecursively();
}

QStringList tst_IconDndFrame::lines(const QString &path)
{
    QFile file(path);
    // A missing file gives an empty list.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A trailing newline leaves an empty last element, which the expected eight-entry lists
    // include.
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
}

void tst_IconDndFrame::send(QWidget *widget, QEvent::Type type, const QPoint &position, Qt::MouseButton button,
                            Qt::MouseButtons buttons)
{
    // The global position is derived from the widget so both positions agree; sendEvent delivers
    // the event at once, without the event loop.
    QMouseEvent event(type, position, widget->mapToGlobal(position), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void tst_IconDndFrame::texts()
{
    IconDndFrame frame;
    // A fresh frame returns null strings, not empty ones, and has no child objects.
    QVERIFY(frame.iconText().isNull());
    QVERIFY(frame.iconExec().isNull());
    QVERIFY(frame.iconName().isNull());
    QVERIFY(frame.children().isEmpty());
    frame.setIconText(QStringLiteral("Eka Oy"));
    frame.setIconExec(QStringLiteral("\"/usr/bin/norvela\" \"1\""));
    frame.setIconName(QStringLiteral("norvela"));
    QCOMPARE(frame.iconText(), QStringLiteral("Eka Oy"));
    QCOMPARE(frame.iconExec(), QStringLiteral("\"/usr/bin/norvela\" \"1\""));
    QCOMPARE(frame.iconName(), QStringLiteral("norvela"));
}

void tst_IconDndFrame::fileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("file");
    // Spaces, '&' and '.' are dropped while letters, ä included, and digits stay: "Oy Äijä & Co.
    // 2" becomes OyÄijäCo2.
    QTest::newRow("letters kept, punctuation dropped") << QStringLiteral("Oy Äijä & Co. 2") << "OyÄijäCo2.desktop";
    // Dots and slashes are dropped, so the name can neither climb out of the folder nor make a
    // hidden file.
    QTest::newRow("no way out of the folder") << QStringLiteral("../../.bashrc") << "bashrc.desktop";
    QTest::newRow("other scripts") << QStringLiteral("Ωμέγα ٣") << "Ωμέγα٣.desktop";
}

void tst_IconDndFrame::fileName()
{
    QFETCH(QString, name);
    QFETCH(QString, file);
    QCOMPARE(IconDndFrame::launcherFileName(name), file);
}

void tst_IconDndFrame::namesWithoutLetters_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("numbers");
    // Names with no letters or digits must still get distinct files; the number column is the
    // company argument put in the Exec line.
    QTest::newRow("punctuation, symbols and nothing")
        << QStringList{"!!!", "", "???", "&.-!", " ", "€ % §"} << QStringList{"1", "2", "3", "4", "5", "6"};
    // The same letterless name for two companies must not make them share a file.
    QTest::newRow("one name, two companies") << QStringList{"!!!", "!!!"} << QStringList{"1", "2"};
    // Company 7 under "Oy" and under "--", then company 8 under an empty name: three distinct
    // files are expected.
    QTest::newRow("beside a lettered name") << QStringList{"Oy", "--", ""} << QStringList{"7", "7", "8"};
}

// Every company's launcher is a file of its own that a file manager shows,
// whatever its name, and the same company's next drag replaces it.
void tst_IconDndFrame::namesWithoutLetters()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, numbers);
    QSet<QString> written;
    for (int i = 0; i < names.size(); ++i) {
        IconDndFrame frame;
        frame.setIconText(names.at(i));
        // execLine quotes the program and each argument; here the argument is the company's
        // number.
        frame.setIconExec(IconDndFrame::execLine(QStringLiteral("/usr/bin/norvela"), {numbers.at(i)}));
        frame.setIconName(QStringLiteral("norvela"));
        const QString path = frame.writeLauncherFile();
        QVERIFY2(!path.isEmpty(), qPrintable(names.at(i)));
        const QString fileName = QFileInfo(path).fileName();
        // A leading dot would hide the launcher from a file manager.
        QVERIFY2(!fileName.startsWith(QLatin1Char('.')), qPrintable(fileName));
        // More than 8 characters means something comes before ".desktop".
        QVERIFY2(fileName.endsWith(QStringLiteral(".desktop")) && fileName.size() > 8, qPrintable(fileName));
        QVERIFY2(!written.contains(path), qPrintable(fileName));
        written.insert(path);
        // Index 3 follows the shebang, the group and Version; the value is the trimmed name, with
        // \s in front when the name began with a space.
        QCOMPARE(lines(path).at(3), QStringLiteral("Name=") + names.at(i).trimmed().prepend(
                                        names.at(i).startsWith(QLatin1Char(' ')) ? QStringLiteral("\\s") : QString()));
        // A second write from the same frame returns the same path, so a repeated drag replaces
        // the file.
        QCOMPARE(frame.writeLauncherFile(), path);
    }
    // Hidden files are listed too, so a dot file would still be counted and could not slip past
    // the total.
    const QStringList files = QDir(IconDndFrame::launcherFolder()).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(files.size(), names.size());
}

void tst_IconDndFrame::launcherFile()
{
    IconDndFrame frame;
    frame.setIconText(QStringLiteral("Oy Äijä & Co. 2"));
    const QString exec = IconDndFrame::execLine(QStringLiteral("/opt/norvela/bin/norvela"), {QStringLiteral("3")});
    frame.setIconExec(exec);
    frame.setIconName(QStringLiteral("norvela"));
    const QString path = frame.writeLauncherFile();
    // The path is the launcher folder joined with the derived name.
    QCOMPARE(path, QDir(IconDndFrame::launcherFolder()).filePath(QStringLiteral("OyÄijäCo2.desktop")));
    QVERIFY(path.startsWith(m_home.path()));
    QCOMPARE(lines(path), (QStringList{"#!/usr/bin/env xdg-open", "[Desktop Entry]", "Version=1.0",
                                       "Name=Oy Äijä & Co. 2", "Exec=\"/opt/norvela/bin/norvela\" \"3\"",
                                       "Icon=norvela", "Type=Application", ""}));

    struct stat info;
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
    // Only the permission bits are compared: 0755 lets the owner write and everyone read and
    // execute.
    QCOMPARE(info.st_mode & 07777, mode_t(0755));
    // Only the user may enter the folder.
    QCOMPARE(::stat(QFile::encodeName(IconDndFrame::launcherFolder()).constData(), &info), 0);
    QCOMPARE(info.st_mode & 07777, mode_t(0700));

    // The next launcher of the same name replaces the file.
    frame.setIconName(QStringLiteral("toinen"));
    // Same text, same file; eight entries afterwards show the rewrite replaced the content rather
    // than appending.
    QCOMPARE(frame.writeLauncherFile(), path);
    QCOMPARE(lines(path).at(5), QStringLiteral("Icon=toinen"));
    QCOMPARE(lines(path).size(), 8);
}

void tst_IconDndFrame::nameCannotAddKeys_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("line");
    // Each control character is written as a backslash escape, so the name stays on one line and
    // cannot begin a new key.
    QTest::newRow("line feed") << QStringLiteral("Yhtiö\nExec=rm -rf ~") << "Name=Yhtiö\\nExec=rm -rf ~";
    QTest::newRow("carriage return") << QStringLiteral("Yhtiö\r\nHidden=true") << "Name=Yhtiö\\r\\nHidden=true";
    QTest::newRow("equals sign") << QStringLiteral("A=B Oy") << "Name=A=B Oy";
    // A literal backslash is doubled, so "\n" typed in a name is not read back as a line feed.
    QTest::newRow("backslash") << QStringLiteral("Oy\\nAb") << "Name=Oy\\\\nAb";
    // U+2028 is dropped, not escaped.
    QTest::newRow("unicode line separator") << QStringLiteral("Oy\u2028Exec=x") << "Name=OyExec=x";
    // \s keeps a leading space that a reader would otherwise trim.
    QTest::newRow("leading blank") << QStringLiteral(" Oy") << "Name=\\sOy";
}

void tst_IconDndFrame::nameCannotAddKeys()
{
    QFETCH(QString, name);
    QFETCH(QString, line);
    IconDndFrame frame;
    frame.setIconText(name);
    frame.setIconExec(IconDndFrame::execLine(QStringLiteral("/usr/bin/norvela"), {QStringLiteral("1")}));
    frame.setIconName(QStringLiteral("norvela"));
    const QStringList written = lines(frame.writeLauncherFile());
    QCOMPARE(written.size(), 8);
    QCOMPARE(written.at(3), line);
    QStringList keys;
    // mid(2, 5) takes the five entries after the shebang and the group header; the text before
    // each first '=' must be exactly these keys, in order.
    for (const QString &entry : written.mid(2, 5))
        keys << entry.section(QLatin1Char('='), 0, 0);
    QCOMPARE(keys, (QStringList{"Version", "Name", "Exec", "Icon", "Type"}));
}

void tst_IconDndFrame::execQuoted_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("line");
    QTest::newRow("plain") << QStringLiteral("/usr/bin/norvela") << "Exec=\"/usr/bin/norvela\" \"12\"";
    QTest::newRow("blanks") << QStringLiteral("/home/a b/norvela") << "Exec=\"/home/a b/norvela\" \"12\"";
    // Inside the quotes, $, ` and " each get a backslash, and the file's string escaping doubles
    // that backslash, so each shows as two backslashes.
    QTest::newRow("shell characters") << QStringLiteral("/x/$(id)`id`\"q\"/norvela")
                                      << "Exec=\"/x/\\\\$(id)\\\\`id\\\\`\\\\\"q\\\\\"/norvela\" \"12\"";
    // % is doubled so that %f is not read as a field code.
    QTest::newRow("field code") << QStringLiteral("/x/%f/norvela") << "Exec=\"/x/%%f/norvela\" \"12\"";
    // A backslash is escaped for the quoting and again for the file, giving four.
    QTest::newRow("backslash") << QStringLiteral("/x\\y/norvela") << "Exec=\"/x\\\\\\\\y/norvela\" \"12\"";
}

void tst_IconDndFrame::execQuoted()
{
    QFETCH(QString, program);
    QFETCH(QString, line);
    IconDndFrame frame;
    frame.setIconText(QStringLiteral("Oy"));
    frame.setIconExec(IconDndFrame::execLine(program, {QStringLiteral("12")}));
    // Index 4 is the Exec line.
    QCOMPARE(lines(frame.writeLauncherFile()).at(4), line);
}

void tst_IconDndFrame::shortMoveWritesNothing()
{
    IconDndFrame frame;
    frame.resize(200, 200);
    frame.setIconText(QStringLiteral("Lyhyt Oy"));
    const QString path = QDir(IconDndFrame::launcherFolder()).filePath(QStringLiteral("LyhytOy.desktop"));
    // Moves shorter than the platform's drag distance do not start a drag.
    const int distance = QApplication::startDragDistance();

    send(&frame, QEvent::MouseButtonPress, QPoint(50, 50), Qt::LeftButton, Qt::LeftButton);
    // One pixel short of the distance along x from the press at (50, 50): no file.
    send(&frame, QEvent::MouseMove, QPoint(50 + distance - 1, 50), Qt::NoButton, Qt::LeftButton);
    QVERIFY(!QFile::exists(path));
    // A right-button press does not move the start point; without the left
    // button held nothing is dragged however far the pointer goes.
    send(&frame, QEvent::MouseButtonPress, QPoint(150, 150), Qt::RightButton, Qt::RightButton);
    send(&frame, QEvent::MouseMove, QPoint(150, 150), Qt::NoButton, Qt::RightButton);
    QVERIFY(!QFile::exists(path));
    // Measured from (50, 50): had the right press at (150, 150) moved the start point, this move
    // would be far beyond the distance.
    send(&frame, QEvent::MouseMove, QPoint(50, 50 + distance - 1), Qt::NoButton, Qt::LeftButton);
    QVERIFY(!QFile::exists(path));
}

void tst_IconDndFrame::unwritableFolderWarns()
{
    // A file where the folder belongs.
    const QString folder = IconDndFrame::launcherFolder();
    // Creates the parent, so the blocking file can be made at the folder's own path.
    QVERIFY(QDir().mkpath(QFileInfo(folder).absolutePath()));
    QFile blocker(folder);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    IconDndFrame frame;
    frame.setIconText(QStringLiteral("Eka"));
    // The failed open logs a warning matching this pattern; ignoreMessage makes it expected, and
    // the empty return marks the failure.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Tiedoston .*Eka\\.desktop avaaminen epäonnistui: ")));
    QCOMPARE(frame.writeLauncherFile(), QString());
    // Removed so the file does not block later tests.
    QFile::remove(folder);
}

QTEST_MAIN(tst_IconDndFrame)
#include "tst_icondndframe.moc"
