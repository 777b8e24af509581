/*
 * Opens a QComboBox filled from the item source for each edited cell. The model's value moves as
 * an integer position in both directions under the edit role, so the model has to return and
 * accept positions.
 */
#include "comboboxdelegate.h"

#include "gui/widgets/comboboxdelegatemodel.h"

#include <QComboBox>

ComboBoxDelegate::ComboBoxDelegate(ComboBoxDelegateModel *itemSource, QObject *parent)
    : QItemDelegate(parent), m_itemSource(itemSource)
{
}

QWidget *ComboBoxDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    auto *comboBox = new QComboBox(parent);
    // The entries are asked for afresh each time an editor opens, for this cell and this delegate.
    comboBox->addItems(m_itemSource->comboBoxItems(this, index));
    // The base class's filter commits on Enter and closes on Escape.
    comboBox->installEventFilter(const_cast<ComboBoxDelegate *>(this));
    return comboBox;
}

void ComboBoxDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *comboBox = qobject_cast<QComboBox *>(editor);
    if (!comboBox)
        return;
    // A position outside the list leaves no entry selected.
    comboBox->setCurrentIndex(index.data(Qt::EditRole).toInt());
}

void ComboBoxDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *comboBox = qobject_cast<QComboBox *>(editor);
    if (!comboBox)
        return;
    // A combo box with nothing chosen passes -1 to the model unchanged.
    model->setData(index, comboBox->currentIndex(), Qt::EditRole);
}

void ComboBoxDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                            const QModelIndex &) const
{
    // The editor covers exactly the cell's rectangle.
    editor->setGeometry(option.rect);
}

ComboBoxDelegateModel *ComboBoxDelegate::itemSource() const
{
    return m_itemSource;
}
