// SPDX-License-Identifier: GPL-3.0-or-later

#include "models/account_search_matches.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// The texts of numbered rows, kept for the rows that view them.
class NumberedRows {
public:
    AccountSearchMatch row(std::size_t number) {
        const auto& [checknumber, payee] =
            *texts.emplace_back(std::make_unique<std::pair<std::string, std::string>>(
                std::to_string(number), "Payee " + std::to_string(number)));
        return {.transactionDate = "2024-01-01",
                .checknumber = checknumber,
                .payee = payee,
                .category = "",
                .comment = "",
                .amount = static_cast<std::int64_t>(number),
                .accountName = "Checking"};
    }

private:
    std::vector<std::unique_ptr<std::pair<std::string, std::string>>> texts;
};

// Past two full blocks of rows and several of texts, so that indexing and iteration cross
// block boundaries.
TEST(AccountSearchMatchesTest, RowsKeepTheirOrderAcrossBlocks) {
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{100000}}) {
        SCOPED_TRACE(count);
        NumberedRows numbered;
        AccountSearchMatches rows;
        for (std::size_t number = 0; number < count; ++number) {
            rows.push_back(numbered.row(number));
        }
        ASSERT_EQ(rows.size(), count);
        EXPECT_EQ(rows.empty(), count == 0);
        std::size_t expected = 0;
        for (const auto& row : rows) {
            ASSERT_EQ(row, numbered.row(expected));
            ++expected;
        }
        EXPECT_EQ(expected, count);
    }
}

// The list keeps its own copy of every text: the rows it was given may view buffers that are
// reused at once, as a statement's are at its next step.
TEST(AccountSearchMatchesTest, RowsKeepEveryValueOfTheirOwn) {
    const std::string longerThanABlock(3 << 20, 'x');
    const std::vector<AccountSearchMatch> given = {
        {.transactionDate = "2024-02-03",
         .checknumber = "101",
         .payee = "Shop",
         .category = "Food",
         .comment = "",
         .amount = std::int64_t{-5},
         .accountName = "Checking"},
        {.comment = longerThanABlock, .amount = 12.5},
        {.payee = "Damaged", .amount = std::string("12 dollars"), .accountName = "Savings"},
        {.amount = nullptr},
        {.transactionDate = "2024-02-04", .payee = "Last", .amount = std::int64_t{7}},
    };
    std::string buffer;
    AccountSearchMatches rows;
    for (const auto& row : given) {
        // Each row viewed from one buffer, overwritten by the next row.
        buffer = std::string(row.payee) + std::string(row.comment);
        AccountSearchMatch viewed = row;
        viewed.payee = std::string_view(buffer).substr(0, row.payee.size());
        viewed.comment = std::string_view(buffer).substr(row.payee.size());
        rows.push_back(viewed);
    }
    buffer.assign(buffer.size(), '?');

    ASSERT_EQ(rows.size(), given.size());
    for (std::size_t index = 0; index < given.size(); ++index) {
        EXPECT_EQ(rows[index], given[index]) << index;
    }

    // A copy outlives the list it was made from.
    auto original = std::make_unique<AccountSearchMatches>(rows);
    const AccountSearchMatches copy = *original;
    original.reset();
    EXPECT_EQ(copy, rows);
}

TEST(AccountSearchMatchesTest, EqualOnlyWithTheSameRowsInTheSameOrder) {
    NumberedRows numbered;
    const AccountSearchMatches one = {numbered.row(1), numbered.row(2)};
    EXPECT_EQ(one, (AccountSearchMatches{numbered.row(1), numbered.row(2)}));
    EXPECT_NE(one, (AccountSearchMatches{numbered.row(2), numbered.row(1)}));
    EXPECT_NE(one, (AccountSearchMatches{numbered.row(1)}));
}

} // namespace
