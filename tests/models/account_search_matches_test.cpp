#include "models/account_search_matches.h"

#include <gtest/gtest.h>
#include <string>

namespace {

AccountSearchMatch numbered(std::size_t number) {
    return {.transactionDate = "2024-01-01",
            .checknumber = std::to_string(number),
            .payee = "Payee " + std::to_string(number),
            .category = "",
            .comment = "",
            .amount = static_cast<std::int64_t>(number),
            .accountName = "Checking"};
}

// Past two full blocks, so that indexing and iteration cross block boundaries.
TEST(AccountSearchMatchesTest, RowsKeepTheirOrderAcrossBlocks) {
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{20000}}) {
        SCOPED_TRACE(count);
        AccountSearchMatches rows;
        for (std::size_t number = 0; number < count; ++number) {
            rows.push_back(numbered(number));
        }
        ASSERT_EQ(rows.size(), count);
        EXPECT_EQ(rows.empty(), count == 0);
        std::size_t expected = 0;
        for (const auto& row : rows) {
            ASSERT_EQ(row, numbered(expected));
            ++expected;
        }
        EXPECT_EQ(expected, count);
    }
}

TEST(AccountSearchMatchesTest, EqualOnlyWithTheSameRowsInTheSameOrder) {
    const AccountSearchMatches one = {numbered(1), numbered(2)};
    EXPECT_EQ(one, (AccountSearchMatches{numbered(1), numbered(2)}));
    EXPECT_NE(one, (AccountSearchMatches{numbered(2), numbered(1)}));
    EXPECT_NE(one, (AccountSearchMatches{numbered(1)}));
}

} // namespace
