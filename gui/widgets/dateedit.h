#ifndef NORVELA_DATEEDIT_H
#define NORVELA_DATEEDIT_H

#include "core/dateformat.h"

#include <QDate>
#include <QDateEdit>
#include <QString>

class QContextMenuEvent;
class QFocusEvent;
class QKeyEvent;
class QMouseEvent;

// A date field (d.M.yyyy, with the calendar pop-up where the form asks for
// it) that reads what the user types as one text, in the forms DateFormat
// reads. QDateEdit edits a date section by section, so typing "3.11.2025"
// over its selected text keeps the old day, or takes "1" as the year. Here
// the typed text replaces the selection as in any text field, and leaving the field
// (or commitText()) takes it whole; a form without year or month keeps the
// field's. Where QDateEdit selects a section on getting the focus (Tab, the
// label's Alt key, the window's first activation), the whole text is selected.
//
// A typed text that is no date stays as typed, also after the field is
// left, and hasAcceptableInput() is false until the user mends it or the
// program sets a date; date() keeps the last date taken. Stepping (Up, Down,
// Page Up, Page Down, the wheel), the arrow keys on a date shown and the
// calendar pop-up work as in QDateEdit, on the typed date where there is one.
class DateEdit : public QDateEdit
{
    Q_OBJECT

public:
    explicit DateEdit(QWidget *parent = nullptr);

    // Takes a typed text that reads as a date as the field's date and shows
    // it as d.M.yyyy. False when the text reads as no date; it then stays.
    bool commitText();
    void stepBy(int steps) override;

protected:
    QValidator::State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;
    QDateTime dateTimeFromText(const QString &text) const override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    // The date the text reads as, within the field's range; invalid if none.
    QDate readDate(const QString &text) const;
    // Whether the text shown is other than the field's date: typed, not yet taken.
    bool isTyped() const;
    // Puts the text back without telling the section editing of QDateEdit,
    // which would otherwise read a section of it, or set the date again.
    void restoreText(const QString &text);
    static bool isNavigationKey(const QKeyEvent *event);

    DateFormat m_dateFormat;
    bool m_hadFocus = false;
};

#endif
