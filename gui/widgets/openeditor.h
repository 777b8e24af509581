#ifndef NORVELA_OPENEDITOR_H
#define NORVELA_OPENEDITOR_H

class QAbstractItemView;

// The editor a view has open on its current cell, if any. A shortcut or a
// menu command does not take the focus from it, so what is typed there
// reaches the model only when it is committed here, as leaving the cell
// would commit it.
void commitOpenEditor(QAbstractItemView *view);
// Drops the open editor, for a view whose cells can no longer be changed.
void closeOpenEditor(QAbstractItemView *view);

#endif
