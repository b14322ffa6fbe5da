// SPDX-License-Identifier: GPL-3.0-or-later

#include "rules/register_texts.h"

#include <gtest/gtest.h>

namespace {

TEST(RegisterTexts, CurrentUser) {
    EXPECT_EQ(currentUserText(""), "Current User: Not Defined");
    EXPECT_EQ(currentUserText("alice"), "Current User: alice");
}

struct FilterLineCase {
    bool filterActive;
    std::optional<std::int64_t> count;
    std::optional<std::string> expected;
};

TEST(RegisterTexts, FilterLineWording) {
    const FilterLineCase cases[] = {
        {false, std::nullopt, std::nullopt},
        {false, 3, std::nullopt},
        {true, 1, "Showing 1 matching transaction"},
        {true, 0, "Showing 0 matching transactions"},
        {true, 7, "Showing 7 matching transactions"},
        {true, std::nullopt, "Showing 0 matching transactions"},
        {true, 100000, "Showing 100000 matching transactions"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.expected.value_or("none"));
        EXPECT_EQ(filterLineText(row.filterActive, row.count), row.expected);
    }
}

TEST(RegisterTexts, CurrentSearchButtonCountsActiveConditions) {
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
    const AreaCase cases[] = {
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
        EXPECT_EQ(registerAreaContent(row.phase, "disk I/O error", row.rowCount, row.filterActive),
                  row.expected);
    }
}

TEST(RegisterTexts, Confirmations) {
    EXPECT_EQ(deleteTransactionMessage("Grocer", -1250), "Delete transaction:\n\nGrocer\n-$12.50");
    EXPECT_EQ(deleteAccountMessage("Savings"),
              "Delete \"Savings\"?\n\nExisting transactions will remain for history and balances "
              "will not be recalculated away.");
    EXPECT_EQ(accountsLoadErrorText("no such table: accounts"),
              "Error loading accounts:\nno such table: accounts");
}

} // namespace
