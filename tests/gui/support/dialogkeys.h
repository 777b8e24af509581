#ifndef NORVELA_DIALOGKEYS_H
#define NORVELA_DIALOGKEYS_H

#include <Qt>

class QString;
class QWidget;

// A user at the keyboard of a dialog.

// Makes the window the active one, as the user does by turning to it; false
// when it does not become active.
bool activate(QWidget *window);
// Alt and the key, typed into what has the keyboard in the dialog. Another
// window or a message may have had the keyboard: the dialog is activated
// first.
void pressAlt(QWidget &dialog, Qt::Key key);
// The button (by object name) pushed by its underlined letter, as a user
// does; returns once it has been clicked.
void pushByAlt(QWidget &dialog, Qt::Key key, const char *button);
// The company of that name made current in the company list's table by the
// arrow keys.
void chooseCompany(QWidget &dialog, const QString &name);

#endif
