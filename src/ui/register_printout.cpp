// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/register_printout.h"

#include "rules/money_text.h"
#include "rules/register_print.h"
#include "ui/theme.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <cmath>

namespace {

// The width, in the screen's pixels, the columns are laid out for before they are scaled to the
// page: wide enough that every column gets a share beyond its minimum.
constexpr double layoutWidth = 1100;
// Space between a cell's text and its edges, as a share of the line height.
constexpr double cellInset = 0.25;

QFont fontOf(double pointSize, bool bold) {
    QFont font;
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

Qt::Alignment alignmentOf(RegisterColumn column) {
    switch (registerColumnAlignment(column)) {
    case ColumnAlignment::right:
        return Qt::AlignRight | Qt::AlignVCenter;
    case ColumnAlignment::centre:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    // Left leaves the switch for the return below it, so the function gives a value on every path.
    case ColumnAlignment::left:
        break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

// Where the columns stand on the page: left edge and width of each.
struct ColumnPlaces {
    // Both arrays are indexed by the column's RegisterColumn value. The left edges count from the
    // painted area's left edge, which paintCell adds back.
    std::array<double, registerColumnCount> left{};
    std::array<double, registerColumnCount> width{};
};

// Lays the columns out at layoutWidth, then stretches the result to the page. Dividing by the
// total that was really laid out, not by layoutWidth, makes the widths add up to pageWidth: with a
// total of 1100 and a page 4400 wide the scale is 4, and a column of 150 becomes 600.
ColumnPlaces placeColumns(const ColumnWidthWeights& weights, double pageWidth) {
    const auto widths = calculateRegisterColumnWidths(layoutWidth, weights);
    const auto inOrder = widths.inColumnOrder();
    const double scale = pageWidth / widths.total();
    ColumnPlaces places;
    double left = 0;
    for (std::size_t column = 0; column < registerColumnCount; ++column) {
        places.left[column] = left;
        places.width[column] = inOrder[column] * scale;
        left += places.width[column];
    }
    return places;
}

// Paints single pages with a painter that has already begun, because the constructor measures the
// fonts on painter.device(). It keeps references to the painter and the printout, so both must
// outlive it, and printout.rows must not be null. linesPerPage and paintPage work from the same
// measured heights, so the spans made from the one fit the pages drawn by the other.
class PagePainter {
public:
    PagePainter(QPainter& painter, const RegisterPrintout& printout, QRectF area)
        : painter(painter)
        , printout(printout)
        , area(area)
        , titleFont(fontOf(13, true))
        , textFont(fontOf(8, false))
        , boldFont(fontOf(8, true))
        , titleHeight(QFontMetricsF(titleFont, painter.device()).height() * 1.3)
        , lineHeight(QFontMetricsF(textFont, painter.device()).height() * 1.4)
        , columns(placeColumns(printout.weights, area.width())) {}

    // Lines of the register a page has room for below its head and above its page number.
    std::size_t linesPerPage() const {
        // With an area 1000 high, a title of 20 and lines of 10, the room is 1000 - 55 - 15 = 930,
        // which is 93 lines. They run from 45 to 975, clear of the page number at 990.
        const double room = area.height() - headHeight() - lineHeight * 1.5;
        // Even a page too small for its head gets one line, so the split into pages never has to
        // work with zero lines.
        return room > lineHeight ? static_cast<std::size_t>(std::floor(room / lineHeight)) : 1;
    }

    // The page number counts from 1. The span is half open: line span.end is the first one not
    // painted here.
    void paintPage(const PageSpan& span, std::size_t page, std::size_t pageCount) {
        double top = area.top();
        painter.setFont(titleFont);
        painter.drawText(QRectF(area.left(), top, area.width(), titleHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, toQString(printout.title));
        top += titleHeight;
        painter.setFont(textFont);
        painter.drawText(QRectF(area.left(), top, area.width(), lineHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, toQString(printout.periodLine));
        top += lineHeight * 1.5;
        painter.setFont(boldFont);
        for (std::size_t column = 0; column < registerColumnCount; ++column) {
            paintCell(top, column, toQString(registerColumnTitles[column]));
        }
        top += lineHeight;
        painter.drawLine(QPointF(area.left(), top), QPointF(area.right(), top));

        const std::size_t rowCount = printout.rows->size();
        for (std::size_t line = span.first; line < span.end; ++line) {
            // Line numbers run through the whole printout, balances included, so printLineAt
            // decides whether this one is a balance or a row, and which row.
            paintLine(top, printLineAt(line, rowCount));
            top += lineHeight;
        }
        painter.setFont(textFont);
        painter.drawText(QRectF(area.left(), area.bottom() - lineHeight, area.width(), lineHeight),
                         Qt::AlignHCenter | Qt::AlignVCenter,
                         toQString(pageNumberText(page, pageCount)));
    }

private:
    // One line more than paintPage uses above the first row, which is the title, 1.5 lines and 1
    // line. A taller head there needs a larger figure here.
    double headHeight() const { return titleHeight + lineHeight * 3.5; }

    void paintLine(double top, const PrintLine& line) {
        if (line.kind == PrintLineKind::row) {
            painter.setFont(textFont);
            const auto cells = printedCells((*printout.rows)[line.row], printout.formats);
            for (std::size_t column = 0; column < registerColumnCount; ++column) {
                paintCell(top, column, toQString(cells[column]));
            }
            return;
        }
        const bool opening = line.kind == PrintLineKind::opening;
        painter.setFont(boldFont);
        // The label may spread over the columns left of the balance, since their cells are not
        // painted on this line.
        const auto balance = static_cast<std::size_t>(RegisterColumn::balance);
        const double inset = lineHeight * cellInset;
        painter.drawText(QRectF(area.left() + inset, top, columns.left[balance], lineHeight),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         QString::fromLatin1(opening ? openingBalanceLine : closingBalanceLine));
        paintCell(top, balance,
                  toQString(formatMoney(opening ? printout.openingBalance : printout.closingBalance,
                                        printout.formats.money)));
    }

    void paintCell(double top, std::size_t column, const QString& text) {
        const double inset = lineHeight * cellInset;
        const QRectF cell(area.left() + columns.left[column] + inset, top,
                          columns.width[column] - 2 * inset, lineHeight);
        // Measured in the painter's current font, so callers set the font first. With a line
        // height of 40 the inset is 10 on each side, and a cell 200 wide keeps 180 for its text.
        const QString shown =
            painter.fontMetrics().elidedText(text, Qt::ElideRight, static_cast<int>(cell.width()));
        painter.drawText(cell, alignmentOf(static_cast<RegisterColumn>(column)), shown);
    }

    QPainter& painter;
    const RegisterPrintout& printout;
    QRectF area;
    QFont titleFont;
    QFont textFont;
    QFont boldFont;
    // Members are initialised in declaration order and the heights are measured from the fonts, so
    // the fonts must stay declared above them.
    double titleHeight;
    double lineHeight;
    ColumnPlaces columns;
};

} // namespace

bool paintRegisterPrintout(QPagedPaintDevice& device, const RegisterPrintout& printout) {
    QPainter painter;
    // Missing rows are refused before the painter touches the device; an empty list is not
    // refused.
    if (!printout.rows || !painter.begin(&device)) {
        return false;
    }
    PagePainter pages(painter, printout, QRectF(0, 0, device.width(), device.height()));
    const auto spans = printPages(printout.rows->size(), pages.linesPerPage());
    for (std::size_t page = 0; page < spans.size(); ++page) {
        // The first span goes on the page the device already stands on, so a new page is started
        // only between spans.
        if (page > 0) {
            device.newPage();
        }
        pages.paintPage(spans[page], page + 1, spans.size());
    }
    return painter.end();
}
