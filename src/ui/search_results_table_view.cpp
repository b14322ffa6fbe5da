// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/search_results_table_view.h"

#include "rules/search_form.h"
#include "ui/header_title.h"
#include "ui/search_results_delegate.h"
#include "ui/search_results_model.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleFactory>

namespace {

constexpr int textInset = 8;
const QColor headerColor(0xEE, 0xEE, 0xEE);
const QColor dividerColor(0xBD, 0xBD, 0xBD);

// Thin scroll bars and the table's tooltip delay; everything else as the program's style.
class ResultsTableStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        if (metric == PM_ScrollBarExtent) {
            return SearchResultsTableView::scrollBarThickness;
        }
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_ToolTip_WakeUpDelay) {
            return SearchResultsTableView::tooltipDelayMilliseconds;
        }
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// The header line: bold titles on light grey, aligned as their columns, with a thin divider
// under it. It scrolls sideways with the lines.
class ResultsHeaderView : public QHeaderView {
public:
    explicit ResultsHeaderView(QWidget* parent)
        : QHeaderView(Qt::Horizontal, parent) {
        QFont titleFont = font();
        titleFont.setBold(true);
        setFont(titleFont);
        setSectionResizeMode(QHeaderView::Fixed);
        setStretchLastSection(false);
        setHighlightSections(false);
        // A click sorts by the column.
        setSectionsClickable(true);
        setMinimumSectionSize(0);
    }

    QSize sizeHint() const override { return {length(), searchResultLineHeight + 1}; }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
        const QRect cell = rect.adjusted(0, 0, 0, -1);
        painter->fillRect(cell, headerColor);
        painter->setPen(dividerColor);
        painter->drawLine(rect.bottomLeft(), rect.bottomRight());
        drawHeaderTitle(painter, *this, cell.adjusted(textInset, 0, -textInset, 0), logicalIndex);
        if (isSortIndicatorShown() && sortIndicatorSection() == logicalIndex) {
            const QString arrow = sortIndicatorOrder() == Qt::AscendingOrder
                                      ? QStringLiteral("\u25B2")
                                      : QStringLiteral("\u25BC");
            painter->drawText(cell.adjusted(0, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, arrow);
        }
    }
};

} // namespace

SearchResultsTableView::SearchResultsTableView(QWidget* parent, SearchResultsModel* model)
    : QTableView(parent) {
    setObjectName(QStringLiteral("searchResultsTable"));
    setHorizontalHeader(new ResultsHeaderView(this));
    // Fixed sizes everywhere: nothing is measured from the cells, so no line is laid out before
    // it comes into view. Set before the rows arrive: each of these visits every line.
    QHeaderView* lines = verticalHeader();
    lines->hide();
    lines->setSectionResizeMode(QHeaderView::Fixed);
    lines->setMinimumSectionSize(searchResultLineHeight);
    lines->setDefaultSectionSize(searchResultLineHeight);
    lines->setMaximumSectionSize(searchResultLineHeight);
    setModel(model);
    // A click on a column's header sorts by it; the lines open in the search's order.
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    setSortingEnabled(true);
    setItemDelegate(new SearchResultsDelegate(this));
    setShowGrid(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    for (std::size_t column = 0; column < searchResultColumns.size(); ++column) {
        horizontalHeader()->resizeSection(static_cast<int>(column),
                                          searchResultColumns[column].width);
    }

    // The style reaches only the widgets it is set on: the bars for their thickness, the
    // viewport (which receives the pointer) for the tooltip delay.
    auto* style = new ResultsTableStyle(QStyleFactory::create(QApplication::style()->name()));
    style->setParent(this);
    for (QWidget* widget : {static_cast<QWidget*>(verticalScrollBar()),
                            static_cast<QWidget*>(horizontalScrollBar()), viewport()}) {
        widget->setStyle(style);
    }
}
