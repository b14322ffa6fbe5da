// SPDX-License-Identifier: GPL-3.0-or-later

#include "rules/register_colors.h"

#include <gtest/gtest.h>

namespace {

// Checks the colours of the register: the row background, chosen by theme name and row number, and
// the balance text, chosen by sign. Both are compared as complete Argb values.
struct RowColorCase {
    const char* theme;
    int rowNumber;
    Argb expected;
};

TEST(RowColor, AlternatesByThemeAndRowNumber) {
    // Even row numbers, counted from 0, take the theme's tint and odd ones are white in every
    // theme. Names are matched with their case, so "Green" counts as unknown.
    const RowColorCase cases[] = {
        {"blue", 0, 0xFFE1F5FE},
        {"blue", 1, 0xFFFFFFFF},
        {"blue", 2, 0xFFE1F5FE},
        {"green", 0, 0xFFE8F5E9},
        {"green", 3, 0xFFFFFFFF},
        {"yellow", 4, 0xFFFFFDE7},
        {"yellow", 5, 0xFFFFFFFF},
        {"orange", 0, 0xFFFFF3E0},
        {"orange", 1, 0xFFFFFFFF},
        {"gray", 2, 0xFFF5F5F5},
        {"gray", 7, 0xFFFFFFFF},
        // Unknown themes and other spellings draw the blue rows.
        {"purple", 0, 0xFFE1F5FE},
        {"Green", 0, 0xFFE1F5FE},
        {"grey", 0, 0xFFE1F5FE},
        {"", 0, 0xFFE1F5FE},
        {"purple", 1, 0xFFFFFFFF},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(std::string(row.theme) + " row " + std::to_string(row.rowNumber));
        EXPECT_EQ(rowColor(row.theme, row.rowNumber), row.expected);
    }
}

TEST(BalanceColor, RedOnlyBelowZero) {
    EXPECT_EQ(balanceColor(-5), paymentTextColor);
    // Zero takes the deposit colour, so an empty account is not shown as overdrawn.
    EXPECT_EQ(balanceColor(0), depositTextColor);
    EXPECT_EQ(balanceColor(1), depositTextColor);
}

} // namespace
