// SPDX-License-Identifier: GPL-3.0-or-later

#include "rules/register_print.h"

#include <gtest/gtest.h>

namespace {

using Pages = std::vector<PageSpan>;

// The id is built before the date is moved from; the other order would build it from a moved-from
// string. Two rows of the same date get the same id.
RegisterTransaction row(std::string date, std::int64_t amount, std::int64_t balance) {
    RegisterTransaction transaction;
    transaction.id = "id-" + date;
    transaction.transactionDate = std::move(date);
    transaction.payee = "Payee";
    transaction.amount = amount;
    transaction.balance = balance;
    return transaction;
}

// The pages hold the rows plus two lines, for the opening and closing balance. 25 rows make 27
// lines, split as 0-10, 10-20 and 20-27, where the end of a span is not part of it. A page size of
// 0 is treated as 1, since it would otherwise never get through the lines.
TEST(RegisterPrintTest, OpeningAndClosingLinesFrameTheRowsAcrossPages) {
    struct Case {
        const char* name;
        std::size_t rows;
        std::size_t linesPerPage;
        Pages expected;
    };
    const Case cases[] = {
        {"no rows: both balances on one page", 0, 10, {{0, 2}}},
        {"the closing line fills the page exactly", 8, 10, {{0, 10}}},
        {"the closing line goes over alone", 9, 10, {{0, 10}, {10, 11}}},
        {"full pages and a part page", 25, 10, {{0, 10}, {10, 20}, {20, 27}}},
        {"a page holds at least one line", 1, 0, {{0, 1}, {1, 2}, {2, 3}}},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(printPages(testCase.rows, testCase.linesPerPage), testCase.expected)
            << testCase.name;
    }

    EXPECT_EQ(printLineAt(0, 3), (PrintLine{PrintLineKind::opening}));
    EXPECT_EQ(printLineAt(1, 3), (PrintLine{PrintLineKind::row, 0}));
    EXPECT_EQ(printLineAt(3, 3), (PrintLine{PrintLineKind::row, 2}));
    EXPECT_EQ(printLineAt(4, 3), (PrintLine{PrintLineKind::closing}));
    EXPECT_EQ(printLineAt(1, 0), (PrintLine{PrintLineKind::closing}));
    EXPECT_EQ(pageNumberText(2, 5), "Page 2 of 5");
}

TEST(RegisterPrintTest, BalancesAreThoseBeforeTheFirstAndAfterTheLastRow) {
    // The rows of a filter: the register's rows between them are left out, their balances are
    // the register's.
    const std::vector<RegisterTransaction> matches = {row("2024-01-05", -1500, 8500),
                                                      row("2024-02-01", 2000, 9000)};
    // Takes the first row's amount off its balance: 8500 - (-1500) = 10000. The second argument is
    // used only when there are no rows.
    EXPECT_EQ(openingBalanceOf(matches, 0), 10000);
    // Read from the last row, not summed: 10000 - 1500 + 2000 would give 10500, because rows
    // between the matches are left out.
    EXPECT_EQ(closingBalanceOf(matches, 10000), 9000);
    EXPECT_EQ(openingBalanceOf({}, 4200), 4200);
    EXPECT_EQ(closingBalanceOf({}, 4200), 4200);
}

TEST(RegisterPrintTest, TextsOfTheTitleThePeriodAndTheCells) {
    EXPECT_EQ(printTitle("Checking"), "Checking - Register");
    // Two conditions are passed as well, but a period that is present takes precedence over their
    // number.
    EXPECT_EQ(
        printPeriodLine({ReportPeriod{"2024-01-01", "2024-03-31"}}, 2, DateStyle::yearMonthDay),
        "Period: 2024-01-01 to 2024-03-31");
    EXPECT_EQ(printPeriodLine({}, 0, DateStyle::yearMonthDay), "Period: All dates");
    EXPECT_EQ(printPeriodLine({}, 1, DateStyle::yearMonthDay),
              "Rows matching the search (1 condition)");
    EXPECT_EQ(printPeriodLine({}, 3, DateStyle::yearMonthDay),
              "Rows matching the search (3 conditions)");

    // A negative amount goes into the Payment cell with its sign and leaves Deposit empty.
    RegisterTransaction payment = row("2024-03-02", -1250, -250);
    payment.checknumber = "1001";
    payment.category = "Food";
    payment.comment = "weekly";
    payment.sourceTransferName = "Savings";
    payment.clr = "c";
    payment.isSynced = false;
    const std::array<std::string, registerColumnCount> expected = {
        "2024-03-02", "1001",   "Payee",   "Food",   "weekly", "-$12.50",
        "",           "-$2.50", "Savings", "\u2713", ""};
    EXPECT_EQ(printedCells(payment, DisplayFormats{}), expected);

    // Cells 5 and 6 are Payment and Deposit; a positive amount fills the second.
    const auto deposit = printedCells(row("2024-03-03", 1250, 1000), DisplayFormats{});
    EXPECT_EQ(deposit[5], "");
    EXPECT_EQ(deposit[6], "$12.50");
}

} // namespace
