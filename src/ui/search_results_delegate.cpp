// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/search_results_delegate.h"

#include "rules/search_form.h"
#include "ui/search_results_model.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace {

// Draws result cells from the model's roles and shows tooltips for texts that were cut. Painting
// and the tooltip both go through cellText, which picks the font, insets the rectangle and
// shortens the text, so they agree on whether a cell is cut. Nothing is kept between calls.
constexpr int textInset = 8;
const QColor lineColor(0xE0, 0xE0, 0xE0);

// Where and how a cell's text is drawn; painting and the tooltip decide from the same values.
struct CellText {
    QString text;
    QString shown; // cut with an ellipsis when the text is too wide
    QFont font;
    QRect rect;
};

CellText cellText(const QStyleOptionViewItem& option, const QModelIndex& index) {
    CellText cell;
    cell.text = index.data(Qt::DisplayRole).toString();
    cell.font = option.font;
    // The weight is set before the text is measured below, since semi-bold digits can be wider
    // than regular ones.
    if (SearchResultsModel::isNumeric(index.column())) {
        cell.font.setWeight(QFont::DemiBold);
    }
    // The inset comes off both sides: a cell 120 pixels wide leaves 104 for text.
    cell.rect = option.rect.adjusted(textInset, 0, -textInset, 0);
    cell.shown = QFontMetrics(cell.font).elidedText(cell.text, Qt::ElideRight, cell.rect.width(),
                                                    Qt::TextSingleLine);
    return cell;
}

} // namespace

void SearchResultsDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    // The painter is shared with the other cells, so its pen and font are put back at the end.
    painter->save();
    painter->fillRect(option.rect, index.data(Qt::BackgroundRole).value<QColor>());
    painter->setPen(lineColor);
    // Drawn after the fill, which covers the whole cell and would hide it.
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());

    const CellText cell = cellText(option, index);
    const QVariant foreground = index.data(Qt::ForegroundRole);
    painter->setFont(cell.font);
    // The model gives a foreground only for some amounts; the other cells take the palette's text
    // colour.
    painter->setPen(foreground.isValid() ? foreground.value<QColor>()
                                         : option.palette.color(QPalette::Text));
    const auto alignment = index.data(Qt::TextAlignmentRole).value<Qt::Alignment>();
    painter->drawText(cell.rect, static_cast<int>(alignment | Qt::TextSingleLine), cell.shown);
    painter->restore();
}

QSize SearchResultsDelegate::sizeHint(const QStyleOptionViewItem& option,
                                      const QModelIndex&) const {
    // Never measured from the text: the columns and the line height are fixed.
    return {option.rect.width(), searchResultLineHeight};
}

bool SearchResultsDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                      const QStyleOptionViewItem& option,
                                      const QModelIndex& index) {
    if (event->type() != QEvent::ToolTip) {
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
    // An invalid index yields two empty texts, which compare equal, so pointing at no cell hides
    // the tooltip too.
    const CellText cell = index.isValid() ? cellText(option, index) : CellText{};
    if (cell.shown == cell.text) {
        QToolTip::hideText();
        return true;
    }
    // The cell's rectangle, in viewport coordinates, makes the tooltip vanish once the pointer
    // leaves the cell.
    QToolTip::showText(event->globalPos(), cell.text, view->viewport(), option.rect);
    return true;
}
