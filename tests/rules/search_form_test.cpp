// SPDX-License-Identifier: GPL-3.0-or-later

#include "rules/search_form.h"

#include <gtest/gtest.h>

namespace {
// The default format, used both to read the typed amounts and to write them back. Expected texts
// such as "20.01" and "0.00" depend on its two decimals.
const MoneyFormat dollars;

// Adds one valid condition, so that a case is refused for the field it is about and not for an
// empty form. The texts are taken by value, so each case can pass a temporary with just its own
// fields set.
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
    // Just the first mistake found is reported, and some cases hold two to pin the order. A bad
    // date comes before a bad amount, and an amount that cannot be read comes before reversed
    // dates. Blank text and the status "any" do not count as conditions. "inf" is refused although
    // common number parsers accept it.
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
        const auto check = checkSearchForm(c.texts, dollars);
        EXPECT_EQ(check.error, c.error) << c.name;
        // A refused form must yield no criteria as well as a message, so a caller cannot search
        // with half of the conditions.
        EXPECT_FALSE(check.criteria) << c.name;
    }
}

TEST(SearchForm, BuildsCriteriaFromTrimmedTexts) {
    // Covers the values that are just allowed. Equal dates make a range of one day, a minimum of 0
    // is a real condition and not an empty field, and 20.005 is rounded up to 2001 cents.
    const auto check = checkSearchForm({.payee = "  Shop ",
                                        .dateFrom = "2024-01-01",
                                        .dateTo = " 2024-01-01 ",
                                        .minPayment = "0",
                                        .maxPayment = "20.005",
                                        .clearedStatus = "uncleared"},
                                       dollars);
    ASSERT_TRUE(check.criteria) << check.error;
    EXPECT_EQ(check.criteria->payeeText, "Shop");
    EXPECT_EQ(check.criteria->dateFrom, "2024-01-01");
    EXPECT_EQ(check.criteria->dateTo, "2024-01-01");
    EXPECT_EQ(check.criteria->minPaymentCents, 0);
    EXPECT_EQ(check.criteria->maxPaymentCents, 2001);
    EXPECT_EQ(check.criteria->clearedStatus, "uncleared");
    // A status other than "any" is enough on its own, so the payee text is not required.
    EXPECT_TRUE(checkSearchForm({.clearedStatus = "uncleared"}, dollars).criteria);

    // Reopening the dialog shows the filter it made.
    const auto reopened = searchFormTextsFor(check.criteria, dollars);
    // The texts are written from the stored cents, not from what was typed, so 20.005 comes back
    // as 20.01. The minimum of 0 comes back as "0.00", since a blank field would drop that
    // condition.
    EXPECT_EQ(reopened.maxPayment, "20.01");
    EXPECT_EQ(reopened.minPayment, "0.00");
    // Checking the reopened form must give equal criteria, so confirming the dialog without a
    // change keeps the same filter.
    EXPECT_EQ(checkSearchForm(reopened, dollars).criteria, check.criteria);
    // Without a filter the status still needs a value, and "any" is the one that adds no
    // condition.
    EXPECT_EQ(searchFormTextsFor(std::nullopt, dollars).clearedStatus, "any");
}

TEST(SearchResultsCopy, TextForRows) {
    // Headers and the closing lines are written even when there are no rows.
    EXPECT_EQ(
        searchResultsCopyText({}, DisplayFormats{}),
        "Date\tPayee\tAmount\tCategory\tComment\tAccount\tCheck\n\nTransactions\t0\nTotal\t$0.00");

    // The first comment holds a tab, a carriage return and a line feed. Each becomes one space,
    // which is why the copy has a single space before the b and two before the c. The total is -5
    // + 250 = 245 cents.
    const AccountSearchMatches rows = {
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
    EXPECT_EQ(searchResultsCopyText(rows, DisplayFormats{}),
              "Date\tPayee\tAmount\tCategory\tComment\tAccount\tCheck\n"
              "2024-01-02\tShop\t-$0.05\t\ta b  c\tChecking\t\n"
              "2024-01-03\tPay\t$2.50\tIncome\t\t\t101\n"
              "\nTransactions\t2\nTotal\t$2.45");
    // After a sort the copy follows the lines as the table shows them.
    const std::uint32_t sorted[] = {1, 0};
    // The third argument lists positions in rows in the order they are displayed: row 1 first,
    // then row 0. The lines change places, but the count and the total stay the same.
    EXPECT_EQ(searchResultsCopyText(rows, DisplayFormats{}, sorted),
              "Date\tPayee\tAmount\tCategory\tComment\tAccount\tCheck\n"
              "2024-01-03\tPay\t$2.50\tIncome\t\t\t101\n"
              "2024-01-02\tShop\t-$0.05\t\ta b  c\tChecking\t\n"
              "\nTransactions\t2\nTotal\t$2.45");
    // An amount can hold a whole number, a fraction or null. The fraction is cut off towards zero,
    // so -12.9 gives -12 where rounding would give -13.
    EXPECT_EQ(rowAmountCents({.amount = -12.9}), -12);
    // Null counts as 0, so a row without an amount leaves a sum unchanged.
    EXPECT_EQ(rowAmountCents({.amount = nullptr}), 0);
}

TEST(SearchResultsCopy, OneRowWithoutAccountOrCheckNumber) {
    const AccountSearchMatch row{.transactionDate = "2024-05-06",
                                 .checknumber = "",
                                 .payee = "Shop",
                                 .category = "Food",
                                 .comment = "line\nbreak",
                                 .amount = std::int64_t{-123456},
                                 .accountName = ""};
    // The account and check columns are empty but keep their tabs, so the line still has as many
    // columns as the headers.
    EXPECT_EQ(searchResultsCopyText({row}, DisplayFormats{}),
              "Date\tPayee\tAmount\tCategory\tComment\tAccount\tCheck\n"
              "2024-05-06\tShop\t-$1234.56\tFood\tline break\t\t\n"
              "\nTransactions\t1\nTotal\t-$1234.56");
    // The table shows the comment as stored; only the copy makes it safe.
    EXPECT_EQ(searchResultCellText(row, 4, DisplayFormats{}), "line\nbreak");
    // Columns count from 0 in the order of the copy's headers, which makes 5 the account and 6 the
    // check number.
    EXPECT_EQ(searchResultCellText(row, 5, DisplayFormats{}), "");
    EXPECT_EQ(searchResultCellText(row, 6, DisplayFormats{}), "");
}

TEST(SearchResultsSummary, TextsAndColours) {
    struct Case {
        std::size_t count;
        const char* countText;
        const char* copiedMessage;
    };
    // The wording does not change with the number: 1 takes the same noun form as 0 and 12345.
    // Thousands are not separated.
    const Case cases[] = {
        {0, "0 transactions", "0 search results copied to clipboard."},
        {1, "1 transactions", "1 search results copied to clipboard."},
        {12345, "12345 transactions", "12345 search results copied to clipboard."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(searchResultsCountText(c.count), c.countText);
        EXPECT_EQ(searchResultsCopiedMessage(c.count), c.copiedMessage);
    }

    struct ColourCase {
        std::int64_t cents;
        std::optional<Argb> amount;
        std::optional<Argb> total;
    };
    // The sign picks the colour, with payments negative and deposits positive. Zero is neither and
    // gets nullopt, not a colour of its own. The cells and the total have separate constants, so
    // both functions are checked for each sign.
    const ColourCase colours[] = {
        {-5, resultPaymentTextColor, paymentTextColor},
        {250, resultDepositTextColor, depositTextColor},
        {0, std::nullopt, std::nullopt},
    };
    for (const auto& c : colours) {
        EXPECT_EQ(searchResultAmountColor(c.cents), c.amount) << c.cents;
        EXPECT_EQ(searchResultsTotalColor(c.cents), c.total) << c.cents;
    }
}

TEST(SearchDialogTexts, TitleAndLogLine) {
    // nullopt stands for a search over all accounts; a name limits the title to that account.
    EXPECT_EQ(searchDialogTitle(std::nullopt), "Search All Accounts");
    EXPECT_EQ(searchDialogTitle("Checking"), "Search Checking");
    // The row count comes first and the milliseconds second. Two different numbers are used so
    // that swapped arguments would show.
    EXPECT_EQ(allAccountSearchLogLine(3, 17), "All-account local search returned 3 rows in 17 ms");
}
