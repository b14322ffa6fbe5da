// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QTableView>

class SearchResultsModel;

// The all-account results table: a header line over lines of exactly 38 pixels, with the
// columns' fixed widths (1088 in all). Only the lines in view are painted, so any number of
// rows opens alike. Both scroll bars are always shown, 12 pixels thick; a cell's tooltip comes
// after 350 ms of rest.
class SearchResultsTableView : public QTableView {
    Q_OBJECT
public:
    static constexpr int scrollBarThickness = 12;
    static constexpr int tooltipDelayMilliseconds = 350;

    SearchResultsTableView(QWidget* parent, SearchResultsModel* model);
};
