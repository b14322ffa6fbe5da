// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/register_row_delegate.h"

#include "rules/register_columns.h"
#include "ui/register_table_model.h"
#include "ui/theme.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOptionButton>

namespace {

// Draws register cells from the roles the table model supplies, in place of the base class's own
// painting. The paint method fills the background and then chooses by column: a badge or check box
// for Clr, an icon for Sync, elided text for the other columns, and nothing more for a section
// without a column. The helpers change the painter's pen, brush and hints freely, because paint
// saves its state first and restores it at the end.
constexpr int clearedBoxSize = 16;
constexpr int syncIconSize = 18;
constexpr int textInset = 4;

// QRect::center() rounds down for even widths, which the added 1 makes up for. In a cell from 0
// that is 40 wide the centre is 19, so a box of 16 starts at 19 - 8 + 1 = 12 and leaves 12 pixels
// on either side.
QRect centred(const QRect& cell, int size) {
    return QRect(cell.center().x() - size / 2 + 1, cell.center().y() - size / 2 + 1, size, size);
}

void paintClearedBox(QPainter* painter, const QStyleOptionViewItem& option, bool cleared) {
    QStyleOptionButton box;
    box.rect = RegisterRowDelegate::clearedBoxRect(option.rect);
    box.state = QStyle::State_Enabled | (cleared ? QStyle::State_On : QStyle::State_Off);
    box.palette = option.palette;
    // An option need not carry a widget; the application's style then draws the box.
    const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, option.widget);
}

// A reconciled row's mark: a filled round badge with a tick, unlike both the plain check box of
// a row that is only cleared and the square Sync icon.
void paintReconciledMark(QPainter* painter, const QRect& cell) {
    // One pixel more on each side than the check box, so 18 by 18 around the same centre.
    const QRectF badge = QRectF(RegisterRowDelegate::clearedBoxRect(cell)).adjusted(-1, -1, 1, 1);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(toQColor(reconciledMarkColor));
    painter->drawEllipse(badge);
    painter->setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // These offsets are fixed for a badge of 18 and do not scale, so a new clearedBoxSize needs
    // new points.
    const QPointF tick[] = {badge.topLeft() + QPointF(4.5, 9), badge.topLeft() + QPointF(7.5, 12),
                            badge.topLeft() + QPointF(13, 6)};
    painter->drawPolyline(tick, 3);
}

// The Sync column shows state, not a control: a ticked or an empty box drawn as an icon.
void paintSyncIcon(QPainter* painter, const QRect& cell, bool synced) {
    // Two pixels come off each side, leaving a box of 14 by 14 that the tick's offsets below are
    // measured in.
    const QRectF box = QRectF(centred(cell, syncIconSize)).adjusted(2, 2, -2, -2);
    const QColor color(0x60, 0x7D, 0x8B);
    painter->setRenderHint(QPainter::Antialiasing);
    if (!synced) {
        painter->setPen(QPen(color, 1.6));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(box, 2, 2);
        return;
    }
    painter->setPen(Qt::NoPen);
    painter->setBrush(color);
    painter->drawRoundedRect(box, 2, 2);
    painter->setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPointF tick[] = {box.topLeft() + QPointF(3, 7.5), box.topLeft() + QPointF(6, 10.5),
                            box.topLeft() + QPointF(11, 4.5)};
    painter->drawPolyline(tick, 3);
}

} // namespace

QRect RegisterRowDelegate::clearedBoxRect(const QRect& cell) {
    return centred(cell, clearedBoxSize);
}

void RegisterRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    painter->save();
    painter->fillRect(option.rect, index.data(Qt::BackgroundRole).value<QColor>());
    const auto column = RegisterTableModel::columnAt(index.column());
    // Asked before the plain Clr case, which would otherwise catch reconciled rows as well and
    // draw them as check boxes.
    if (column == RegisterColumn::clr && index.data(RegisterTableModel::reconciledRole).toBool()) {
        paintReconciledMark(painter, option.rect);
    } else if (column == RegisterColumn::clr) {
        paintClearedBox(painter, option, index.data(Qt::CheckStateRole).toInt() == Qt::Checked);
    } else if (column == RegisterColumn::sync) {
        paintSyncIcon(painter, option.rect, index.data(Qt::CheckStateRole).toInt() == Qt::Checked);
    } else if (column) {
        const QFont font = index.data(Qt::FontRole).value<QFont>();
        const QVariant foreground = index.data(Qt::ForegroundRole);
        painter->setFont(font);
        // The model gives a colour only for some columns; an invalid value means the palette's
        // text colour.
        painter->setPen(foreground.isValid() ? foreground.value<QColor>()
                                             : option.palette.color(QPalette::Text));
        const QRect textRect = option.rect.adjusted(textInset, 0, -textInset, 0);
        const QString text = QFontMetrics(font).elidedText(index.data(Qt::DisplayRole).toString(),
                                                           Qt::ElideRight, textRect.width());
        const auto alignment = index.data(Qt::TextAlignmentRole).value<Qt::Alignment>();
        // The single line flag keeps a line break inside the text from starting a second line in
        // the cell.
        painter->drawText(textRect, static_cast<int>(alignment | Qt::TextSingleLine), text);
    }
    painter->restore();
}

QSize RegisterRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // Never measured from the text: the view's sections fix every size.
    return {option.rect.width(), registerRowHeight};
}
