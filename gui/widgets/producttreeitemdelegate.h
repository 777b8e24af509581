#ifndef NORVELA_PRODUCTTREEITEMDELEGATE_H
#define NORVELA_PRODUCTTREEITEMDELEGATE_H

#include <QStyledItemDelegate>

// The item delegate of the product tree's number column. The tree's rows
// take their heights from the size hints of the name column; without this
// delegate the number column would lay its text out to measure it for every
// row above the one shown or selected, each time a key press refills the
// tree. Here a number's size comes from its font metrics instead, and its
// height from the name column of its row.
class ProductTreeItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit ProductTreeItemDelegate(QObject *parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

#endif
