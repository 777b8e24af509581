#ifndef NORVELA_NATURALSORTFILTERPROXYMODEL_H
#define NORVELA_NATURALSORTFILTERPROXYMODEL_H

#include <QSortFilterProxyModel>

// Sorts texts naturally: runs of digits compare by value (A2 before A10),
// the text between them by the user's locale. Runs that begin with a zero
// compare digit by digit, as fractions do (007 after 0069).
class NaturalSortFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit NaturalSortFilterProxyModel(QObject *parent = nullptr);

    // Negative when first sorts before second, 0 when equal, positive
    // otherwise; the magnitude means nothing.
    static int naturalCompare(const QString &first, const QString &second);

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
};

#endif
