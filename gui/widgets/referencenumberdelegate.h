#ifndef NORVELA_REFERENCENUMBERDELEGATE_H
#define NORVELA_REFERENCENUMBERDELEGATE_H

#include <QItemDelegate>

// Shows a reference number as it is printed: grouped for reading, with its
// check digit drawn apart in gray. Only paints; editing is the standard one.
class ReferenceNumberDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    explicit ReferenceNumberDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

#endif
