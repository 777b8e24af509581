#ifndef NORVELA_COMBOBOXDELEGATEMODEL_H
#define NORVELA_COMBOBOXDELEGATEMODEL_H

#include <QModelIndex>
#include <QStringList>

class ComboBoxDelegate;

// The choices of a combo-box column. A window, dialog or table model that
// offers them derives from this besides its Qt base; the delegate pointer
// tells an implementer with several combo columns which one asks.
class ComboBoxDelegateModel
{
public:
    virtual QStringList comboBoxItems(const ComboBoxDelegate *delegate, const QModelIndex &index) const = 0;
};

#endif
