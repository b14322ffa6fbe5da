#pragma once

#include "models/account_search_match.h"
#include "models/sql_value.h"
#include "models/transaction_search_criteria.h"

#include <optional>
#include <string>
#include <vector>

// The texts of the search dialog's fields, as typed.
struct SearchFormTexts {
    std::string payee;
    std::string category;
    std::string comment;
    std::string checkNumber;
    std::string transfer;
    std::string dateFrom;
    std::string dateTo;
    std::string minPayment;
    std::string maxPayment;
    std::string minDeposit;
    std::string maxDeposit;
    std::string clearedStatus = "any";
};

// The fields' initial texts for the current filter (every field empty without one).
SearchFormTexts searchFormTextsFor(const std::optional<TransactionSearchCriteria>& filter);

// The Search button's check. Either criteria, or the message of the first failing check.
struct SearchFormCheck {
    std::optional<TransactionSearchCriteria> criteria;
    std::string error;
};
SearchFormCheck checkSearchForm(const SearchFormTexts& texts);

// ---- All-account results ----

// The row's amount in whole cents (a fraction is cut off toward zero); 0 when null.
std::int64_t rowAmountCents(const AccountSearchMatch& row);
std::int64_t totalAmountCents(const std::vector<AccountSearchMatch>& rows);
// Tabs, carriage returns and line feeds each become one blank.
std::string safeTsv(std::string_view text);
// Header line, one line per row, an empty line, the count and the total, joined by line feeds.
std::string searchResultsCopyText(const std::vector<AccountSearchMatch>& rows);
