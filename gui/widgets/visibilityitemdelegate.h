/*
 * Declares a delegate that overrides only editor creation and the two copies between editor and
 * model; painting and the rest stay with QStyledItemDelegate.
 */
#ifndef NORVELA_VISIBILITYITEMDELEGATE_H
#define NORVELA_VISIBILITYITEMDELEGATE_H

#include <QStyledItemDelegate>

// Edits whether a row is printed: 0 "Tulostetaan", 1 "Ei tulosteta".
class VisibilityItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // The parent, if given, owns the delegate under QObject rules.
    explicit VisibilityItemDelegate(QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
};

#endif
