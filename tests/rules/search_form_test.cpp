#include "rules/search_form.h"

#include <gtest/gtest.h>

namespace {
SearchFormTexts withPayee(SearchFormTexts texts) {
    texts.payee = "x";
    return texts;
}
} // namespace

TEST(SearchForm, ChecksRunInOrderWithTheirMessages) {
    struct Case {
        const char* name;
        SearchFormTexts texts;
        const char* error;
    };
    const Case cases[] = {
        {"nothing", {}, "Enter at least one search condition."},
        {"short date", withPayee({.dateFrom = "2024-1-1"}), "Dates must use YYYY-MM-DD."},
        {"impossible date", withPayee({.dateTo = "2024-02-30"}), "Dates must use YYYY-MM-DD."},
        {"date before amount", withPayee({.dateTo = "x", .minPayment = "-1"}),
         "Dates must use YYYY-MM-DD."},
        {"negative", withPayee({.minPayment = "-1"}), "Amounts must be positive numbers."},
        {"words", withPayee({.maxDeposit = "abc"}), "Amounts must be positive numbers."},
        {"infinite", withPayee({.minDeposit = "inf"}), "Amounts must be positive numbers."},
        {"amount before order",
         withPayee({.dateFrom = "2024-01-31", .dateTo = "2024-01-01", .minPayment = "x"}),
         "Amounts must be positive numbers."},
        {"dates reversed", withPayee({.dateFrom = "2024-01-31", .dateTo = "2024-01-01"}),
         "Date from cannot be after date to."},
        {"payments reversed", withPayee({.minPayment = "50", .maxPayment = "20"}),
         "Minimum payment cannot exceed maximum payment."},
        {"deposits reversed", withPayee({.minDeposit = "50", .maxDeposit = "20"}),
         "Minimum deposit cannot exceed maximum deposit."},
        {"blanks only",
         {.payee = "  ", .clearedStatus = "any"},
         "Enter at least one search condition."},
    };
    for (const auto& c : cases) {
        const auto check = checkSearchForm(c.texts);
        EXPECT_EQ(check.error, c.error) << c.name;
        EXPECT_FALSE(check.criteria) << c.name;
    }
}

TEST(SearchForm, BuildsCriteriaFromTrimmedTexts) {
    const auto check = checkSearchForm({.payee = "  Shop ",
                                        .dateFrom = "2024-01-01",
                                        .dateTo = " 2024-01-01 ",
                                        .minPayment = "0",
                                        .maxPayment = "20.005",
                                        .clearedStatus = "uncleared"});
    ASSERT_TRUE(check.criteria) << check.error;
    EXPECT_EQ(check.criteria->payeeText, "Shop");
    EXPECT_EQ(check.criteria->dateFrom, "2024-01-01");
    EXPECT_EQ(check.criteria->dateTo, "2024-01-01");
    EXPECT_EQ(check.criteria->minPaymentCents, 0);
    EXPECT_EQ(check.criteria->maxPaymentCents, 2001);
    EXPECT_EQ(check.criteria->clearedStatus, "uncleared");
    EXPECT_TRUE(checkSearchForm({.clearedStatus = "uncleared"}).criteria);

    // Reopening the dialog shows the filter it made.
    const auto reopened = searchFormTextsFor(check.criteria);
    EXPECT_EQ(reopened.maxPayment, "20.01");
    EXPECT_EQ(reopened.minPayment, "0.00");
    EXPECT_EQ(checkSearchForm(reopened).criteria, check.criteria);
    EXPECT_EQ(searchFormTextsFor(std::nullopt).clearedStatus, "any");
}

TEST(SearchResultsCopy, TextForRows) {
    EXPECT_EQ(
        searchResultsCopyText({}),
        "Date\tPayee\tAmount\tCategory\tComment\tAccount\tCheck\n\nTransactions\t0\nTotal\t0.00");

    const std::vector<AccountSearchMatch> rows = {
        {.transactionDate = "2024-01-02",
         .checknumber = "",
         .payee = "Shop",
         .category = "",
         .comment = "a\tb\r\nc",
         .amount = std::int64_t{-5},
         .accountName = "Checking"},
        {.transactionDate = "2024-01-03",
         .checknumber = "101",
         .payee = "Pay",
         .category = "Income",
         .comment = "",
         .amount = std::int64_t{250},
         .accountName = ""},
    };
    EXPECT_EQ(searchResultsCopyText(rows),
              "Date\tPayee\tAmount\tCategory\tComment\tAccount\tCheck\n"
              "2024-01-02\tShop\t-0.05\t\ta b  c\tChecking\t\n"
              "2024-01-03\tPay\t2.50\tIncome\t\t\t101\n"
              "\nTransactions\t2\nTotal\t2.45");
    EXPECT_EQ(rowAmountCents({.amount = -12.9}), -12);
    EXPECT_EQ(rowAmountCents({.amount = nullptr}), 0);
}
