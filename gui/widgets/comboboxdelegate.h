#ifndef NORVELA_COMBOBOXDELEGATE_H
#define NORVELA_COMBOBOXDELEGATE_H

#include <QItemDelegate>

class ComboBoxDelegateModel;

// Edits a cell with a combo box of the item source's entries and stores the
// chosen position (0-based, -1 for none) under the edit role; the model
// behind the column interprets the position itself.
class ComboBoxDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    // The item source is not owned and must outlive the delegate.
    ComboBoxDelegate(ComboBoxDelegateModel *itemSource, QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

protected:
    ComboBoxDelegateModel *itemSource() const;

private:
    ComboBoxDelegateModel *m_itemSource;
};

#endif
