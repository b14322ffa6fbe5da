// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/account_search_matches.h"
#include "rules/display_formats.h"

#include <QDialog>
#include <memory>
#include <optional>
#include <vector>

class QPushButton;
class SearchResultsTableView;

// The rows found by a search over all accounts: the results table, the number of rows and their
// total, and "Copy Results", which puts every row on the clipboard as tab-separated text. It
// only shows and copies. The total is worked out when it opens, the copy text at the first copy
// (so that opening a large result does not wait for a text nobody may copy); both only once.
class AllAccountSearchResultsDialog : public QDialog {
    Q_OBJECT
public:
    // Dates and amounts in the user's formats, also in the copy.
    AllAccountSearchResultsDialog(QWidget* parent, AccountSearchMatches rows,
                                  const DisplayFormats& formats);

    SearchResultsTableView* table() const { return resultsTable; }

signals:
    // After every copy, with the number of rows copied.
    void resultsCopied(qsizetype count);

private:
    void copyResults();

    std::shared_ptr<const AccountSearchMatches> rows;
    DisplayFormats formats;
    std::optional<QString> copyText;
    bool copied = false;
    SearchResultsTableView* resultsTable;
    QPushButton* copyButton;
};
