#ifndef NORVELA_TABLEKEYS_H
#define NORVELA_TABLEKEYS_H

class QString;
class QTableView;

// Types the text over the text of the table's current cell as a user does:
// F2, Ctrl+A, the text and Return. The key has then gone on to edit the next
// cell, which the user leaves by Escape. Fails the test when F2 opens no
// line edit.
void typeOverCurrentCell(QTableView *table, const QString &text);

#endif
