/*
 * Paints each event-list row itself through lstAvariaDrawItem, taking the text from the display
 * role and the alarm flag from kAlarmRole, and gives every row a fixed height.
 */
#include "AvariaItemDelegate.h"

#include "Colours.h"
#include "EventList.h"

#include <QPainter>

AvariaItemDelegate::AvariaItemDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void AvariaItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    // The option's state is not passed on, so selected or focused rows are drawn like the others.
    lstAvariaDrawItem(painter, option.rect, option.font, index.data(Qt::DisplayRole).toString(),
                      index.data(kAlarmRole).toBool());
}

QSize AvariaItemDelegate::sizeHint(const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    const QString text = index.data(Qt::DisplayRole).toString();
    // Width is the text's advance plus 4 px and height is always kItemHeight; for example, 100 px
    // of text gives 104 x 16.
    return QSize(option.fontMetrics.horizontalAdvance(text) + 4, kItemHeight);
}

void AvariaItemDelegate::lstAvariaDrawItem(QPainter* painter, const QRect& rect, const QFont& font,
                                           const QString& text, bool alarm) {
    // save and restore keep the font and pen set here from leaking into the painter's later use.
    painter->save();
    painter->fillRect(rect, QColor(colours::kWhite));
    painter->setFont(font);
    painter->setPen(QColor(alarm ? colours::kRed : colours::kBlack));
    painter->drawText(rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                      text);
    painter->restore();
}
