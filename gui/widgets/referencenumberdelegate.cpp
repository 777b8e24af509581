/*
 * Paints a reference number right-aligned and vertically centered in its cell. The formatted body
 * is drawn in the painter's pen, and the last character of the raw text follows it in gray.
 */
#include "referencenumberdelegate.h"

#include "core/invoice.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

ReferenceNumberDelegate::ReferenceNumberDelegate(QObject *parent) : QItemDelegate(parent)
{
}

void ReferenceNumberDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    QString text = index.model() ? index.data(Qt::DisplayRole).toString() : QString();
    drawBackground(painter, option, index);
    painter->save();
    if (!text.isEmpty()) {
        if (hasClipping())
            painter->setClipRect(option.rect);
        // The check digit is taken from the raw text before formatting changes it.
        const QString checkDigit = text.right(1);
        text = Invoice::formatReferenceNumber(text);

        const int margin = QApplication::style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, nullptr) + 1;
        const QRect textArea = option.rect.adjusted(margin, 0, -margin, 0);
        // Measured with the check digit, so that body and check digit
        // together end at the right margin.
        QRect bounds = painter->boundingRect(textArea, Qt::AlignRight | Qt::TextSingleLine, text);
        // Centers the text vertically. In a cell 20 pixels tall with text 14 tall, (19 - 13) / 2
        // moves the bounds down 3 pixels.
        const int shift = ((option.rect.bottom() - option.rect.top()) - (bounds.bottom() - bounds.top())) / 2;
        bounds.moveTop(bounds.top() + shift);

        QRect covered;
        // covered receives the area the body actually took, and the gray digit starts at its right
        // edge and runs to the right of the bounds.
        painter->drawText(bounds, Qt::TextSingleLine, text.left(text.size() - 1), &covered);
        painter->setPen(Qt::gray);
        const QRectF checkDigitRect(covered.right(), bounds.top(), bounds.right() - covered.right() + 1,
                                    bounds.bottom() - bounds.top() + 1);
        painter->drawText(checkDigitRect, checkDigit);
    }
    // Focus is drawn for empty cells too, inside the save and restore pair.
    drawFocus(painter, option, option.rect);
    painter->restore();
}
