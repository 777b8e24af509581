/*
 * Gives a view a two-entry combo box for editing whether a row is printed. The model's EditRole
 * value is used directly as the combo index, and the chosen index is written back as an int. The
 * order of the entries therefore fixes the stored values.
 */
#include "visibilityitemdelegate.h"

#include <QComboBox>

VisibilityItemDelegate::VisibilityItemDelegate(QObject *parent) : QStyledItemDelegate(parent)
{
}

QWidget *VisibilityItemDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                              const QModelIndex &) const
{
    auto *comboBox = new QComboBox(parent);
    comboBox->addItem(tr("Tulostetaan"));
    comboBox->addItem(tr("Ei tulosteta"));
    return comboBox;
}

void VisibilityItemDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *comboBox = qobject_cast<QComboBox *>(editor))
        comboBox->setCurrentIndex(index.data(Qt::EditRole).toInt());
}

void VisibilityItemDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                          const QModelIndex &index) const
{
    if (auto *comboBox = qobject_cast<QComboBox *>(editor))
        model->setData(index, comboBox->currentIndex(), Qt::EditRole);
}
