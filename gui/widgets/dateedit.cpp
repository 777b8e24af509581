#include "dateedit.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalBlocker>

// QDateEdit follows its text edit's textChanged and cursorPositionChanged
// signals to edit section by section: it moves the selection on to the next
// section, and when the cursor leaves a section it reads the text and, if it
// is no date, sets the old date back. While the user types, the text edit's
// signals are therefore blocked, and the text is taken as a whole when the
// user leaves the field, presses Return or steps the date.

DateEdit::DateEdit(QWidget *parent)
    : QDateEdit(parent)
{
    // The form every date of the program is shown in, whatever the locale.
    setDisplayFormat(QStringLiteral("d.M.yyyy"));
    lineEdit()->installEventFilter(this);
}

bool DateEdit::commitText()
{
    if (!isTyped())
        return true;
    const QDate typed = readDate(lineEdit()->text());
    if (!typed.isValid())
        return false;
    setDate(typed);
    // The same date again is no change, and leaves the text as typed.
    if (isTyped())
        restoreText(textFromDateTime(dateTime()));
    return true;
}

void DateEdit::stepBy(int steps)
{
    commitText();
    QDateEdit::stepBy(steps);
}

QValidator::State DateEdit::validate(QString &input, int &pos) const
{
    Q_UNUSED(pos)
    // Never Invalid: any text may be typed, and one that is no date stays
    // in sight to be mended.
    return readDate(input).isValid() ? QValidator::Acceptable : QValidator::Intermediate;
}

void DateEdit::fixup(QString &input) const
{
    // A text that is no date is left as typed: QDateEdit would fill in the
    // old date's parts.
    Q_UNUSED(input)
}

QDateTime DateEdit::dateTimeFromText(const QString &text) const
{
    QDateTime result = dateTime();
    const QDate typed = readDate(text);
    if (typed.isValid())
        result.setDate(typed);
    return result;
}

bool DateEdit::eventFilter(QObject *watched, QEvent *event)
{
    // A click that moves the cursor in a typed text must not make QDateEdit
    // read the section left.
    if (watched == lineEdit() && isTyped()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove: {
            const QSignalBlocker blocker(lineEdit());
            lineEdit()->event(event);
            return true;
        }
        default:
            break;
        }
    }
    return QDateEdit::eventFilter(watched, event);
}

void DateEdit::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!commitText()) {
            // QDateEdit would set the old date back.
            event->ignore();
            return;
        }
        QDateEdit::keyPressEvent(event);
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Stepping takes the typed date first (stepBy); Tab leaves a typed
        // text (focusNextPrevChild).
        QDateEdit::keyPressEvent(event);
        return;
    default:
        break;
    }
    if (!isTyped() && isNavigationKey(event)) {
        // On the date shown the arrow keys move between its sections.
        QDateEdit::keyPressEvent(event);
        return;
    }
    // Straight into the text, past QDateEdit's section by section editing.
    const QSignalBlocker blocker(lineEdit());
    QAbstractSpinBox::keyPressEvent(event);
}

void DateEdit::contextMenuEvent(QContextMenuEvent *event)
{
    // The menu's Paste and Delete edit the text as typing does.
    const QSignalBlocker blocker(lineEdit());
    QDateEdit::contextMenuEvent(event);
}

void DateEdit::focusInEvent(QFocusEvent *event)
{
    const QString text = lineEdit()->text();
    const bool typed = isTyped();
    const bool first = !m_hadFocus;
    m_hadFocus = true;
    // QDateEdit shows its date again and selects its first or last section.
    QDateEdit::focusInEvent(event);
    if (typed)
        restoreText(text);
    switch (event->reason()) {
    case Qt::MouseFocusReason:
    case Qt::PopupFocusReason:
        return;
    case Qt::ActiveWindowFocusReason:
        // QDateEdit selects only on the first one.
        if (!first)
            return;
        break;
    default:
        break;
    }
    // What the user types then replaces the whole text. Blocked: the section
    // that Up and Down step stays the one QDateEdit chose.
    const QSignalBlocker blocker(lineEdit());
    lineEdit()->selectAll();
}

void DateEdit::focusOutEvent(QFocusEvent *event)
{
    const QString text = lineEdit()->text();
    const bool noDate = !commitText();
    // QDateEdit shows its date again.
    QDateEdit::focusOutEvent(event);
    if (noDate)
        restoreText(text);
}

bool DateEdit::focusNextPrevChild(bool next)
{
    // Tab after typing leaves the field, which takes the text. On the date
    // shown it moves between the sections first, as in QDateEdit.
    if (isTyped())
        return QAbstractSpinBox::focusNextPrevChild(next);
    return QDateEdit::focusNextPrevChild(next);
}

void DateEdit::mousePressEvent(QMouseEvent *event)
{
    // A press on the arrow opens the calendar on the typed date.
    commitText();
    QDateEdit::mousePressEvent(event);
}

QDate DateEdit::readDate(const QString &text) const
{
    const QDate typed = m_dateFormat.parse(text, date());
    if (!typed.isValid() || typed < minimumDate() || typed > maximumDate())
        return QDate();
    return typed;
}

bool DateEdit::isTyped() const
{
    return lineEdit()->text() != textFromDateTime(dateTime());
}

void DateEdit::restoreText(const QString &text)
{
    if (lineEdit()->text() == text)
        return;
    const QSignalBlocker blocker(lineEdit());
    lineEdit()->setText(text);
}

bool DateEdit::isNavigationKey(const QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return event->matches(QKeySequence::SelectAll) || event->matches(QKeySequence::Copy);
    }
}
