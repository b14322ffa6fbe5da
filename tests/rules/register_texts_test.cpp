// SPDX-License-Identifier: GPL-3.0-or-later

#include "rules/register_texts.h"

#include <gtest/gtest.h>

namespace {

TEST(RegisterTexts, CurrentUser) {
    // An empty name stands for no user, so the line says so in words and does not end after the
    // colon.
    EXPECT_EQ(currentUserText(""), "Current User: Not Defined");
    EXPECT_EQ(currentUserText("alice"), "Current User: alice");
}

struct FilterLineCase {
    bool filterActive;
    // nullopt is a count that is not there, which must read as 0 when the filter is on.
    std::optional<std::int64_t> count;
    // In cents. nullopt leaves the total out of the line, while 0 is a real total and is shown as
    // $0.00.
    std::optional<std::int64_t> total;
    std::optional<std::string> expected;
};

TEST(RegisterTexts, FilterLineWording) {
    // The filter flag decides first: when it is off there is no line, even with a count of 3 and a
    // total of -500. When it is on, a count of 1 takes the singular, and 0, 2 and 7 take the
    // plural. Totals are cents, so -2500 becomes -$25.00.
    const FilterLineCase cases[] = {
        {false, std::nullopt, std::nullopt, std::nullopt},
        {false, 3, -500, std::nullopt},
        {true, 1, std::nullopt, "Showing 1 matching transaction"},
        {true, 0, std::nullopt, "Showing 0 matching transactions"},
        {true, 7, std::nullopt, "Showing 7 matching transactions"},
        {true, std::nullopt, std::nullopt, "Showing 0 matching transactions"},
        {true, 100000, std::nullopt, "Showing 100000 matching transactions"},
        {true, 2, -2500, "Showing 2 matching transactions, total -$25.00"},
        {true, 1, 90000, "Showing 1 matching transaction, total $900.00"},
        {true, 0, 0, "Showing 0 matching transactions, total $0.00"},
    };
    for (const auto& row : cases) {
        // The expected text names the failing case. The two cases without a line both show up as
        // "none".
        SCOPED_TRACE(row.expected.value_or("none"));
        EXPECT_EQ(filterLineText(row.filterActive, row.count, row.total, MoneyFormat{}), row.expected);
    }
}

TEST(RegisterTexts, CurrentSearchButtonCountsActiveConditions) {
    // Without criteria the label stands alone. Below, payee, end date and cleared status are three
    // set conditions, hence the 3 in brackets.
    EXPECT_EQ(currentSearchButtonText(std::nullopt), "Current");
    TransactionSearchCriteria criteria;
    criteria.payeeText = "Shop";
    criteria.dateTo = "2024-01-01";
    criteria.clearedStatus = "cleared";
    EXPECT_EQ(currentSearchButtonText(criteria), "Current (3)");
}

struct AreaCase {
    RegisterLoadPhase phase;
    std::size_t rowCount;
    bool filterActive;
    RegisterAreaContent expected;
};

TEST(RegisterTexts, WhatTheRegisterAreaShows) {
    // The phase is looked at before the rows. With no account selected the filter flag makes no
    // difference; once loaded, one or more rows give the rows kind, and zero rows give a message
    // that depends on whether a filter is on.
    const AreaCase cases[] = {
        {RegisterLoadPhase::noAccounts,
         0,
         false,
         {RegisterAreaKind::message,
          "No accounts yet.\nAdd an account or import a bank file to begin."}},
        {RegisterLoadPhase::none, 0, false, {RegisterAreaKind::message, "Select an account"}},
        {RegisterLoadPhase::none, 0, true, {RegisterAreaKind::message, "Select an account"}},
        {RegisterLoadPhase::loading, 0, false, {RegisterAreaKind::busy, ""}},
        {RegisterLoadPhase::failed,
         0,
         false,
         {RegisterAreaKind::message, "Error loading transactions:\ndisk I/O error"}},
        {RegisterLoadPhase::loaded, 0, false, {RegisterAreaKind::message, "No transactions."}},
        {RegisterLoadPhase::loaded,
         0,
         true,
         {RegisterAreaKind::message, "No matching transactions found."}},
        {RegisterLoadPhase::loaded, 1, false, {RegisterAreaKind::rows, ""}},
        {RegisterLoadPhase::loaded, 5, true, {RegisterAreaKind::rows, ""}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(static_cast<int>(row.phase));
        // The error text is passed in every phase, so a case other than failed would break if the
        // text leaked into its content.
        EXPECT_EQ(registerAreaContent(row.phase, "disk I/O error", row.rowCount, row.filterActive),
                  row.expected);
    }
}

TEST(RegisterTexts, Confirmations) {
    EXPECT_EQ(deleteTransactionMessage("Grocer", -1250, MoneyFormat{}), "Delete transaction:\n\nGrocer\n-$12.50");
    // What happens to the rows, said plainly, in the number they come in.
    const std::pair<std::int64_t, const char*> accountDeletes[] = {
        {0, "Delete \"Savings\"?\n\nIt has no transactions. This cannot be undone."},
        {1, "Delete \"Savings\" and its 1 transaction?\n\nThe transaction goes with the account: "
            "no register or report shows it again, and this cannot be undone. Transfers keep "
            "their other half in the other account, whose balance does not change."},
        {12, "Delete \"Savings\" and its 12 transactions?\n\nThe transactions go with the "
             "account: no register or report shows them again, and this cannot be undone. "
             "Transfers keep their other half in the other account, whose balance does not "
             "change."},
    };
    // The row count picks between three wordings: no transactions, one, and several. With 0 the
    // question leaves out the count and the part about transfers, since there are no rows to lose.
    for (const auto& [rows, message] : accountDeletes) {
        EXPECT_EQ(deleteAccountMessage("Savings", rows), message) << rows;
    }
    // The error text follows on its own line unchanged, in the same form the register area uses
    // for a failed load.
    EXPECT_EQ(accountsLoadErrorText("no such table: accounts"),
              "Error loading accounts:\nno such table: accounts");
}

} // namespace
