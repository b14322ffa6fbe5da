// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/account_search_matches.h"
#include "rules/display_formats.h"

#include <QDialog>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QPushButton;
class SearchResultsModel;
class SearchResultsTableView;

// The rows found by a search over all accounts: the results table, the number of rows and their
// total, and "Copy Results", which puts every row on the clipboard as tab-separated text in the
// order the table shows. A double click (or Enter) on a line closes the dialog asking to show
// that row in its register. The total is worked out when it opens, the copy text at the first
// copy after the order last changed (so that opening a large result does not wait for a text
// nobody may copy).
class AllAccountSearchResultsDialog : public QDialog {
    Q_OBJECT
public:
    // Dates and amounts in the user's formats, also in the copy.
    AllAccountSearchResultsDialog(QWidget* parent, AccountSearchMatches rows,
                                  const DisplayFormats& formats);

    SearchResultsTableView* table() const { return resultsTable; }
    // The row (AccountSearchMatch::rowId) the user opened, when the dialog closed that way.
    std::optional<std::int64_t> openedRowId() const { return openedRow; }

signals:
    // After every copy, with the number of rows copied.
    void resultsCopied(qsizetype count);

private:
    void copyResults();
    void openLine(const QModelIndex& line);

    std::shared_ptr<const AccountSearchMatches> rows;
    DisplayFormats formats;
    std::optional<QString> copyText;
    bool copied = false;
    std::optional<std::int64_t> openedRow;
    SearchResultsModel* model;
    SearchResultsTableView* resultsTable;
    QPushButton* copyButton;
};
