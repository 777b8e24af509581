#ifndef NORVELA_EDITABLECOMBOBOXDELEGATE_H
#define NORVELA_EDITABLECOMBOBOXDELEGATE_H

#include "gui/widgets/comboboxdelegate.h"

// A combo box that also takes typed text. Entries read "key - description";
// typing completes the keys only, case-insensitively. The editor's text, typed
// or chosen, is stored under the edit role; cutting a chosen entry down to its
// key is the receiving model's business.
class EditableComboBoxDelegate : public ComboBoxDelegate
{
    Q_OBJECT

public:
    EditableComboBoxDelegate(ComboBoxDelegateModel *itemSource, QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
};

#endif
