#ifndef NORVELA_ICONDNDFRAME_H
#define NORVELA_ICONDNDFRAME_H

#include <QFrame>
#include <QPoint>
#include <QString>
#include <QStringList>

class QMouseEvent;

// The frame from which the user drags a desktop launcher of one company
// onto the desktop or into a file manager. A drag writes the launcher (a
// freedesktop.org desktop entry) and offers its file URL.
//
// The launcher is written into a folder of the user's own (mode 0700), not
// into the shared temporary folder, where another user could plant a file
// or a link under the predictable name. Every value is escaped as desktop
// entries escape them, so that a company name cannot add lines or keys, and
// the command is meant to be built with execLine(), which quotes it.
class IconDndFrame : public QFrame
{
    Q_OBJECT

public:
    explicit IconDndFrame(QWidget *parent = nullptr);

    QString iconText() const;
    void setIconText(const QString &text);
    QString iconExec() const;
    void setIconExec(const QString &exec);
    QString iconName() const;
    void setIconName(const QString &name);

    // The value of an Exec key that runs program with the arguments: each
    // quoted as the desktop entry format wants, so that blanks, quotes,
    // "$" or "%" in them stay part of one argument.
    static QString execLine(const QString &program, const QStringList &arguments);
    // The folder the launchers are written into.
    static QString launcherFolder();
    // The launcher's file name: the name's letters and digits, ".desktop".
    // A name without any ("!!!", "") gives "Norvela-" and a short digest of
    // the name and the command instead, so that the file is never hidden
    // and two such companies never share one.
    static QString launcherFileName(const QString &name, const QString &exec = QString());
    // Writes the launcher of the current texts and returns its absolute
    // path; empty (after a warning) when it cannot be written.
    QString writeLauncherFile() const;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QPoint m_dragStartPosition;
    QString m_iconText;
    QString m_iconExec;
    QString m_iconName;
};

#endif
