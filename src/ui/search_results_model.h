// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/account_search_matches.h"
#include "rules/display_formats.h"

#include <QAbstractTableModel>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// The rows of a search over all accounts as table cells, one column per entry of
// searchResultColumns. Cell texts are made only when a visible cell asks for them.
class SearchResultsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using Rows = AccountSearchMatches;

    SearchResultsModel(QObject* parent, std::shared_ptr<const Rows> rows,
                       const DisplayFormats& formats);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Orders the lines by a column (letter case aside for texts, by value for amounts); a
    // negative column puts them back in the search's order. Ties keep their order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    static bool isNumeric(int column);

    // The search's row shown on a line.
    AccountSearchMatch matchOnLine(int line) const;
    // The search's row shown on each line; empty while the lines are in the search's order.
    std::span<const std::uint32_t> shownOrder() const { return lineOrder; }

private:
    std::shared_ptr<const Rows> rows;
    std::vector<std::uint32_t> lineOrder;
    DisplayFormats formats;
};
