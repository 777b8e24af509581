/*
 * A combo-box delegate with an editable editor: createEditor() fills the box from the item source
 * and completes typed text against the entries' keys, setEditorData() shows the cell's edit-role
 * text, and setModelData() writes the box's current text back.
 */
#include "editablecomboboxdelegate.h"

#include "gui/widgets/comboboxdelegatemodel.h"

#include <QComboBox>
#include <QCompleter>

EditableComboBoxDelegate::EditableComboBoxDelegate(ComboBoxDelegateModel *itemSource, QObject *parent)
    : ComboBoxDelegate(itemSource, parent)
{
}

QWidget *EditableComboBoxDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                                const QModelIndex &index) const
{
    const QStringList items = itemSource()->comboBoxItems(this, index);
    QStringList keys;
    keys.reserve(items.size());
    for (const QString &item : items) {
        // Only the first " - " counts: "401 - Sales - North" gives the key "401", and an entry
        // without the separator is its own key.
        const int separator = item.indexOf(QLatin1String(" - "));
        keys.append(separator >= 0 ? item.left(separator) : item);
    }

    auto *comboBox = new QComboBox(parent);
    // The completer is a child of the box, so it is deleted with the editor.
    auto *completer = new QCompleter(keys, comboBox);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    comboBox->setEditable(true);
    comboBox->addItems(items);
    comboBox->setCompleter(completer);
    // The const_cast is needed because createEditor() is const while installEventFilter() takes a
    // non-const filter.
    comboBox->installEventFilter(const_cast<EditableComboBoxDelegate *>(this));
    return comboBox;
}

void EditableComboBoxDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *comboBox = qobject_cast<QComboBox *>(editor);
    if (!comboBox)
        return;
    // On an editable box this sets the edit text, so a value that is not among the entries still
    // shows.
    comboBox->setCurrentText(index.data(Qt::EditRole).toString());
}

void EditableComboBoxDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                            const QModelIndex &index) const
{
    auto *comboBox = qobject_cast<QComboBox *>(editor);
    if (!comboBox)
        return;
    // For an editable box currentText() is the edit text, whether typed or chosen from the list.
    model->setData(index, comboBox->currentText(), Qt::EditRole);
}
