// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/search_results_model.h"

#include "rules/search_form.h"
#include "ui/theme.h"

#include <algorithm>
#include <cctype>
#include <numeric>

namespace {

// Serves search matches to a table view and sorts them without moving the matches themselves. The
// rows are shared and constant; sorting only rebuilds lineOrder, a list of row numbers by line.
// Cell data goes through matchOnLine, which applies that list, so a sort changes what each line
// shows while the stripes stay with the lines. Sorting compares the stored fields, not the
// formatted cell texts.
bool lessIgnoringCase(std::string_view left, std::string_view right) {
    return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end(),
                                        [](char a, char b) {
                                            // std::tolower is undefined for negative values other
                                            // than EOF, and a plain char may be negative for bytes
                                            // outside ASCII, hence the casts.
                                            return std::tolower(static_cast<unsigned char>(a)) <
                                                   std::tolower(static_cast<unsigned char>(b));
                                        });
}

// The text a column sorts by; the amount column sorts by value instead.
std::string_view sortText(const AccountSearchMatch& row, int column) {
    // A column without a case yields an empty text, so its rows would all tie and stay in the
    // search's order.
    switch (column) { // in the order of searchResultColumns
    case 0:
        return row.transactionDate;
    case 1:
        return row.payee;
    case 3:
        return row.category;
    case 4:
        return row.comment;
    case 5:
        return row.accountName;
    case 6:
        return row.checknumber;
    default:
        return {};
    }
}

Qt::Alignment alignmentOf(int column) {
    return (SearchResultsModel::isNumeric(column) ? Qt::AlignRight : Qt::AlignLeft) |
           Qt::AlignVCenter;
}

} // namespace

// `rows` must not be null, as rowCount and the lookups dereference it unchecked.
SearchResultsModel::SearchResultsModel(QObject* parent, std::shared_ptr<const Rows> rows,
                                       const DisplayFormats& formats)
    : QAbstractTableModel(parent)
    , rows(std::move(rows))
    , formats(formats) {}

bool SearchResultsModel::isNumeric(int column) {
    // The sign is tested before the cast, which would turn -1 into a huge index.
    return column >= 0 && static_cast<std::size_t>(column) < searchResultColumns.size() &&
           searchResultColumns[static_cast<std::size_t>(column)].numeric;
}

int SearchResultsModel::rowCount(const QModelIndex& parent) const {
    // Table cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : static_cast<int>(rows->size());
}

int SearchResultsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(searchResultColumns.size());
}

QVariant SearchResultsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const AccountSearchMatch row = matchOnLine(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(
            searchResultCellText(row, static_cast<std::size_t>(index.column()), formats));
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(alignmentOf(index.column()));
    case Qt::BackgroundRole:
        return index.row() % 2 == 0 ? QColor(Qt::white) : toQColor(resultOddLineColor);
    case Qt::ForegroundRole:
        if (isNumeric(index.column())) {
            // An amount without a colour of its own falls through to an empty value, which leaves
            // the choice to the delegate.
            if (const auto color = searchResultAmountColor(rowAmountCents(row))) {
                return toQColor(*color);
            }
        }
        return {};
    default:
        return {};
    }
}

QVariant SearchResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) {
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
        return toQString(searchResultColumns[static_cast<std::size_t>(section)].header);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(alignmentOf(section));
    default:
        return {};
    }
}

Qt::ItemFlags SearchResultsModel::flags(const QModelIndex& index) const {
    // Cells are enabled but neither selectable nor editable.
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

AccountSearchMatch SearchResultsModel::matchOnLine(int line) const {
    const auto index = static_cast<std::size_t>(line);
    return (*rows)[lineOrder.empty() ? index : lineOrder[index]];
}

void SearchResultsModel::sort(int column, Qt::SortOrder order) {
    // Views must hear of the change before lineOrder is touched and again once it is complete.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    if (column < 0 || column >= columnCount()) {
        lineOrder.clear();
    } else {
        lineOrder.resize(rows->size());
        // Each sort starts afresh from the search's order, so ties fall back to that order and not
        // to the previous sort's.
        std::iota(lineOrder.begin(), lineOrder.end(), 0u);
        const Rows& all = *rows;
        const auto before = [&all, column](std::uint32_t left, std::uint32_t right) {
            if (isNumeric(column)) {
                return rowAmountCents(all[left]) < rowAmountCents(all[right]);
            }
            // Both text views are used up within this expression, so they need not outlive the
            // rows they came from.
            return lessIgnoringCase(sortText(all[left], column), sortText(all[right], column));
        };
        if (order == Qt::AscendingOrder) {
            std::stable_sort(lineOrder.begin(), lineOrder.end(), before);
        } else {
            // Swapping the arguments, rather than reversing an ascending result, keeps ties in the
            // search's order: amounts 5, 9, 5 give rows 1, 0, 2, where a reversal would give 1, 2,
            // 0.
            std::stable_sort(
                lineOrder.begin(), lineOrder.end(),
                [&before](std::uint32_t left, std::uint32_t right) { return before(right, left); });
        }
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
