/*
 * Sizes the number cells of the product tree without laying out their text. The width is the
 * font's advance for the number plus a focus margin on each side. The height is the larger of the
 * name column's size hint and the font's line height.
 */
#include "gui/widgets/producttreeitemdelegate.h"

#include <QApplication>
#include <QFontMetrics>
#include <QStyle>
#include <QWidget>

ProductTreeItemDelegate::ProductTreeItemDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

QSize ProductTreeItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QVariant rowHint = index.siblingAtColumn(1).data(Qt::SizeHintRole);
    // Falls back to the standard measuring when the row's name cell gives no size hint, or when
    // this cell has a hint of its own.
    if (!rowHint.isValid() || index.data(Qt::SizeHintRole).isValid())
        return QStyledItemDelegate::sizeHint(option, index);
    const QVariant font = index.data(Qt::FontRole);
    const QFontMetrics metrics = font.isValid() ? QFontMetrics(font.value<QFont>()) : option.fontMetrics;
    const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    // With a style margin of 2, the margin is 3, so a number 40 pixels wide asks for 46.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
    const int width = metrics.horizontalAdvance(index.data().toString()) + 2 * margin;
    return QSize(width, qMax(rowHint.toSize().height(), metrics.height()));
}
