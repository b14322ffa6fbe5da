#pragma once

#include "models/account_search_match.h"

#include <QDialog>
#include <memory>
#include <vector>

class QPushButton;
class SearchResultsTableView;

// The rows found by a search over all accounts: the results table, the number of rows and their
// total, and "Copy Results", which puts every row on the clipboard as tab-separated text. It
// only shows and copies. The total and the copy text are worked out once, when it opens.
class AllAccountSearchResultsDialog : public QDialog {
    Q_OBJECT
public:
    AllAccountSearchResultsDialog(QWidget* parent, std::vector<AccountSearchMatch> rows);

    SearchResultsTableView* table() const { return resultsTable; }

signals:
    // After every copy, with the number of rows copied.
    void resultsCopied(qsizetype count);

private:
    void copyResults();

    std::shared_ptr<const std::vector<AccountSearchMatch>> rows;
    QString copyText;
    bool copied = false;
    SearchResultsTableView* resultsTable;
    QPushButton* copyButton;
};
