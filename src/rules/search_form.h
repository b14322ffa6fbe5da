// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/account_search_matches.h"
#include "models/sql_value.h"
#include "models/transaction_search_criteria.h"
#include "rules/display_formats.h"
#include "rules/register_colors.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view selectAccountBeforeSearchingText =
    "Select an account before searching.";
inline constexpr std::string_view searchMatchGoneText =
    "That transaction is no longer in its register: it was deleted after the search.";

// "Search All Accounts" without an account, otherwise "Search " and the account's name.
std::string searchDialogTitle(const std::optional<std::string>& accountName);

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

// The fields' initial texts for the current filter (every field empty without one), amounts as
// the user types them.
SearchFormTexts searchFormTextsFor(const std::optional<TransactionSearchCriteria>& filter,
                                   const MoneyFormat& format);

// The Search button's check. Either criteria, or the message of the first failing check.
struct SearchFormCheck {
    std::optional<TransactionSearchCriteria> criteria;
    std::string error;
};
// Amounts are read in the user's money format.
SearchFormCheck checkSearchForm(const SearchFormTexts& texts, const MoneyFormat& format);

// The cleared status choice: stored value and shown label.
struct ClearedStatusChoice {
    std::string_view value;
    std::string_view label;
};
inline constexpr std::array<ClearedStatusChoice, 3> clearedStatusChoices{{
    {"any", "Any"},
    {"cleared", "Cleared"},
    {"uncleared", "Uncleared"},
}};

// The developer log line after a search over all accounts.
std::string allAccountSearchLogLine(std::size_t rowCount, std::int64_t milliseconds);

// ---- All-account results ----

// The results table's columns, in order: title, fixed width, and whether the text is a number
// (right-aligned, coloured by sign).
struct SearchResultColumn {
    std::string_view header;
    int width;
    bool numeric;
};
inline constexpr std::array<SearchResultColumn, 7> searchResultColumns{{
    {"Date", 110, false},
    {"Payee", 176, false},
    {"Amount", 110, true},
    {"Category", 180, false},
    {"Comment", 252, false},
    {"Account", 170, false},
    {"Check", 90, false},
}};
inline constexpr int searchResultsTableWidth = 1088;
inline constexpr int searchResultLineHeight = 38;

// A row's text in a column of the results table, its date and amount in the user's formats; the
// copy text uses the same texts.
std::string searchResultCellText(const AccountSearchMatch& row, std::size_t column,
                                 const DisplayFormats& formats);
inline constexpr Argb resultPaymentTextColor = 0xFFC62828; // dark red
inline constexpr Argb resultDepositTextColor = 0xFF2E7D32; // dark green
inline constexpr Argb resultOddLineColor = 0xFFF5F5F5;     // even lines are white
// Amount cells: dark red below zero, dark green above, the normal text colour (none) at zero.
std::optional<Argb> searchResultAmountColor(std::int64_t cents);
// The summary's total: red below zero, green above, the normal text colour at zero.
std::optional<Argb> searchResultsTotalColor(std::int64_t cents);
// "<n> transactions", also for one.
std::string searchResultsCountText(std::size_t count);
std::string searchResultsCopiedMessage(std::size_t count);

// The row's amount in whole cents (a fraction is cut off toward zero); 0 when null.
std::int64_t rowAmountCents(const AccountSearchMatch& row);
std::int64_t totalAmountCents(const AccountSearchMatches& rows);
// Tabs, carriage returns and line feeds each become one blank.
std::string safeTsv(std::string_view text);
// Header line, one line per row, an empty line, the count and the total, joined by line feeds.
// The rows come in `lineOrder` (indexes into `rows`) when it is given, as the table shows them
// after a sort; else in the search's order.
std::string searchResultsCopyText(const AccountSearchMatches& rows, const DisplayFormats& formats,
                                  std::span<const std::uint32_t> lineOrder = {});
