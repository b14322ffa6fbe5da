// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/account_search_matches.h"

#include <QAbstractTableModel>
#include <memory>
#include <vector>

// The rows of a search over all accounts as table cells, one column per entry of
// searchResultColumns. Cell texts are made only when a visible cell asks for them.
class SearchResultsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using Rows = AccountSearchMatches;

    SearchResultsModel(QObject* parent, std::shared_ptr<const Rows> rows);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    static bool isNumeric(int column);

private:
    std::shared_ptr<const Rows> rows;
};
