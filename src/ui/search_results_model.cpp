// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/search_results_model.h"

#include "rules/search_form.h"
#include "ui/theme.h"

namespace {

Qt::Alignment alignmentOf(int column) {
    return (SearchResultsModel::isNumeric(column) ? Qt::AlignRight : Qt::AlignLeft) |
           Qt::AlignVCenter;
}

} // namespace

SearchResultsModel::SearchResultsModel(QObject* parent, std::shared_ptr<const Rows> rows)
    : QAbstractTableModel(parent)
    , rows(std::move(rows)) {}

bool SearchResultsModel::isNumeric(int column) {
    return column >= 0 && static_cast<std::size_t>(column) < searchResultColumns.size() &&
           searchResultColumns[static_cast<std::size_t>(column)].numeric;
}

int SearchResultsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows->size());
}

int SearchResultsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(searchResultColumns.size());
}

QVariant SearchResultsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const AccountSearchMatch row = (*rows)[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(
            searchResultCellText(row, static_cast<std::size_t>(index.column())));
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(alignmentOf(index.column()));
    case Qt::BackgroundRole:
        return index.row() % 2 == 0 ? QColor(Qt::white) : toQColor(resultOddLineColor);
    case Qt::ForegroundRole:
        if (isNumeric(index.column())) {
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
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}
