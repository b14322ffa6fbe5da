// SPDX-License-Identifier: GPL-3.0-or-later

#include "rules/report_series.h"

#include "rules/report_tables.h"

#include <gtest/gtest.h>

namespace {

using Points = std::vector<BalancePoint>;
using Amounts = std::vector<std::vector<std::int64_t>>;
using Texts = std::vector<std::string>;

TEST(ReportSeriesTest, BalanceAddsEachStepsChangeToTheOpeningBalance) {
    struct Case {
        const char* name;
        BalanceChanges changes;
        ReportPeriod period;
        ReportGrain grain;
        std::int64_t expectedOpening;
        Points expected;
    };
    // A point holds the step, its change and the balance after it. In the first case 10000 - 2500
    // = 7500, February has no change and repeats 7500, and March makes it 7500 + 700 = 8200. An
    // entry whose step cannot be read is dropped whole: its 999 reaches neither a point nor the
    // opening balance.
    const Case cases[] = {
        {"steps without rows keep the balance",
         {10000, {{"2024-01", -2500}, {"2024-03", 700}}},
         {"2024-01-01", "2024-04-30"},
         ReportGrain::month,
         10000,
         {{"2024-01", -2500, 7500},
          {"2024-02", 0, 7500},
          {"2024-03", 700, 8200},
          {"2024-04", 0, 8200}}},
        {"open ends run from the first to the last step with rows",
         {0, {{"2023-12", 500}, {"2024-02", -200}}},
         {},
         ReportGrain::month,
         0,
         {{"2023-12", 500, 500}, {"2024-01", 0, 500}, {"2024-02", -200, 300}}},
        {"years",
         {-100, {{"2022", 300}, {"2024", 50}}},
         {"2022-01-01", "2024-06-30"},
         ReportGrain::year,
         -100,
         {{"2022", 300, 200}, {"2023", 0, 200}, {"2024", 50, 250}}},
        {"a step that is no month has no place on the time line",
         {0, {{"", 999}, {"2024-01", 100}}},
         {},
         ReportGrain::month,
         0,
         {{"2024-01", 100, 100}}},
        {"no rows in the period: the opening balance all along",
         {4200, {}},
         {"2024-01-01", "2024-02-15"},
         ReportGrain::month,
         4200,
         {{"2024-01", 0, 4200}, {"2024-02", 0, 4200}}},
    };
    for (const auto& testCase : cases) {
        const auto series = balanceSeries(testCase.changes, testCase.period, testCase.grain);
        // The opening balance is checked apart from the points, because the first point already
        // includes its own step's change.
        EXPECT_EQ(series.opening, testCase.expectedOpening) << testCase.name;
        EXPECT_EQ(series.points, testCase.expected) << testCase.name;
    }
}

// Three months of sums as the store lists them: by step, then category.
const std::vector<CategoryPeriodTotal> categoryTotals = {
    {"2024-01", "", 300, 0},         {"2024-01", "Food", 1000, 50}, {"2024-01", "Rent", 5000, 0},
    {"2024-01", "Salary", 0, 90000}, {"2024-03", "Fuel", 1000, 0},  {"2024-03", "Food", 2000, 0},
};

TEST(ReportSeriesTest, CategoriesAreRankedAndTheRestAddsUpAsOther) {
    struct Case {
        const char* name;
        CategoryFlow flow;
        // How many categories keep a name of their own. The combined entry comes on top of this
        // number, so 2 can give three entries.
        std::size_t shown;
        Texts categories;
        Amounts amounts; // [category][step] over 2024-01 .. 2024-03
    };
    // The ranking uses each category's sum over the period: Rent 5000, Food 1000 + 2000 = 3000,
    // Fuel 1000 and 300 without a category. With two shown, the rest is added step by step, 300 in
    // January and 1000 in March. Spent and received are not netted: Food counts 1000 as January
    // spending and 50 as income. A category with nothing in the chosen flow, such as Salary under
    // spending, is left out.
    const Case cases[] = {
        {"every category fits",
         CategoryFlow::spending,
         5,
         {"Rent", "Food", "Fuel", "(No category)"},
         {{5000, 0, 0}, {1000, 0, 2000}, {0, 0, 1000}, {300, 0, 0}}},
        {"the categories beyond those shown add up as other",
         CategoryFlow::spending,
         2,
         {"Rent", "Food", "Other categories"},
         {{5000, 0, 0}, {1000, 0, 2000}, {300, 0, 1000}}},
        {"income counts deposits only",
         CategoryFlow::income,
         5,
         {"Salary", "Food"},
         {{90000, 0, 0}, {50, 0, 0}}},
    };
    for (const auto& testCase : cases) {
        const auto breakdown =
            categoryBreakdown(categoryTotals, testCase.flow, {"2024-01-01", "2024-03-31"},
                              ReportGrain::month, testCase.shown);
        // February has no totals in the input but needs its place, because the amounts are matched
        // to the steps by position.
        EXPECT_EQ(breakdown.steps, (Texts{"2024-01", "2024-02", "2024-03"})) << testCase.name;
        EXPECT_EQ(breakdown.categories, testCase.categories) << testCase.name;
        EXPECT_EQ(breakdown.amounts, testCase.amounts) << testCase.name;
    }
}

TEST(ReportSeriesTest, EqualCategoryTotalsAreOrderedByName) {
    // The names are out of order on purpose: sorting by amount alone could leave Books ahead of
    // Auto. The tie also decides who is kept, so with two shown Cafe is the one that moves into
    // the combined entry.
    const std::vector<CategoryPeriodTotal> totals = {
        {"2024", "Books", 700, 0}, {"2024", "Auto", 700, 0}, {"2024", "Cafe", 700, 0}};
    const auto breakdown =
        categoryBreakdown(totals, CategoryFlow::spending, {}, ReportGrain::year, 2);
    EXPECT_EQ(breakdown.categories, (Texts{"Auto", "Books", "Other categories"}));
    EXPECT_EQ(breakdown.steps, (Texts{"2024"}));
}

TEST(ReportSeriesTest, TopPayeesKeepTheLargestAndSumTheRest) {
    // Each entry is a payee, an amount in cents and a number of payments. The list is unsorted, so
    // the ranking has to come from topPayees itself.
    const std::vector<PayeeTotal> totals = {
        {"Grocer", 5000, 4}, {"Bakery", 700, 2}, {"Landlord", 90000, 1},
        {"Cafe", 700, 3},    {"Fuel", 2500, 5},
    };
    struct Case {
        std::size_t count;
        std::vector<PayeeTotal> expected;
    };
    // The last line sums both the amounts and the payments of whoever is left. With 3 kept, Bakery
    // and Cafe give 700 + 700 = 1400 and 2 + 3 = 5. With 5 kept nobody is left and the line is
    // missing. With 0 kept it holds everything, 98900 in 15 payments.
    const Case cases[] = {
        {3,
         {{"Landlord", 90000, 1},
          {"Grocer", 5000, 4},
          {"Fuel", 2500, 5},
          {"All other payees", 1400, 5}}},
        // Bakery and Cafe tie: the name decides which is kept.
        {4,
         {{"Landlord", 90000, 1},
          {"Grocer", 5000, 4},
          {"Fuel", 2500, 5},
          {"Bakery", 700, 2},
          {"All other payees", 700, 3}}},
        {5,
         {{"Landlord", 90000, 1},
          {"Grocer", 5000, 4},
          {"Fuel", 2500, 5},
          {"Bakery", 700, 2},
          {"Cafe", 700, 3}}},
        {0, {{"All other payees", 98900, 15}}},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(topPayees(totals, testCase.count), testCase.expected) << testCase.count;
    }
    // No payees give no lines at all, not a combined line of zero.
    EXPECT_TRUE(topPayees({}, 10).empty());
}

// From one account, a transfer without a category is money moved to or from the other account.
TEST(ReportSeriesTest, TransfersWithoutACategoryAreNamedByTheOtherAccount) {
    // Three rows share the empty category and must still be told apart. The first has no other
    // account, and the next two are transfers with the same account in opposite directions.
    const std::vector<CategoryPeriodTotal> totals = {
        {.period = "2024-01", .category = "", .spent = 900, .received = 0},
        {.period = "2024-01",
         .category = "",
         .spent = 50000,
         .received = 0,
         .transferAccount = "Savings"},
        {.period = "2024-01",
         .category = "",
         .spent = 0,
         .received = 2000,
         .transferAccount = "Savings"},
        {.period = "2024-01",
         .category = "Rent",
         .spent = 120000,
         .received = 0,
         .transferAccount = ""},
    };
    const ReportPeriod january{"2024-01-01", "2024-01-31"};
    // Ordered by amount: 120000, 50000, then 900. The transfer stays separate from the 900 that
    // has neither a category nor another account.
    EXPECT_EQ(categoryBreakdown(totals, CategoryFlow::spending, january, ReportGrain::month, 8)
                  .categories,
              (Texts{"Rent", "Transfer to Savings", "(No category)"}));
    // The flow picks the wording as well as the figures: the same account reads "Transfer to"
    // under spending and "Transfer from" under income. The other rows received nothing and so do
    // not appear.
    EXPECT_EQ(
        categoryBreakdown(totals, CategoryFlow::income, january, ReportGrain::month, 8).categories,
        (Texts{"Transfer from Savings"}));
}

TEST(ReportSeriesTest, DaysAndWeeksAreStepsLikeMonths) {
    // "2024-2" is no week step, so its 7 must not count. The last balance is 100 + 50 - 25 = 125
    // and would be 132 with it.
    const BalanceChanges changes{
        .opening = 100, .changes = {{"2024-02-05", 50}, {"2024-02-19", -25}, {"2024-2", 7}}};
    // 1 February 2024 was a Thursday, so the first week is named by 29 January, before the period
    // begins. The 20th falls in the week of the 19th, which is therefore the last step.
    const auto weeks = balanceSeries(changes, {"2024-02-01", "2024-02-20"}, ReportGrain::week);
    EXPECT_EQ(weeks.points, (std::vector<BalancePoint>{{"2024-01-29", 0, 100},
                                                       {"2024-02-05", 50, 150},
                                                       {"2024-02-12", 0, 150},
                                                       {"2024-02-19", -25, 125}}));
    const auto days = balanceSeries({.opening = 0, .changes = {{"2024-02-02", 5}}},
                                    {"2024-02-01", "2024-02-03"}, ReportGrain::day);
    EXPECT_EQ(days.points, (std::vector<BalancePoint>{
                               {"2024-02-01", 0, 0}, {"2024-02-02", 5, 5}, {"2024-02-03", 0, 5}}));
}

TEST(ReportTablesTest, TablesListTheChartsFiguresInTheMoneyFormat) {
    // The opening balance is a line of its own with an empty change, which lets the reader follow
    // the sum: -500 + 1250 = 750, then 750 - 1000 = -250.
    const BalanceSeries series{-500, {{"2024-01", 1250, 750}, {"2024-02", -1000, -250}}};
    const ReportTable balance = balanceTable(series, DisplayFormats{});
    EXPECT_EQ(balance.headers, (Texts{"Period", "Change", "Balance"}));
    EXPECT_EQ(balance.rows, (std::vector<Texts>{{"Opening balance", "", "-$5.00"},
                                                {"2024-01", "$12.50", "$7.50"},
                                                {"2024-02", "-$10.00", "-$2.50"}}));

    // One category is shown, so January's other spending is added up: 300 + 1000 = 1300, or
    // $13.00. March lies outside the period and its sums must not reach the totals. February stays
    // as a line of zeros.
    const auto breakdown = categoryBreakdown(categoryTotals, CategoryFlow::spending,
                                             {"2024-01-01", "2024-02-29"}, ReportGrain::month, 1);
    const ReportTable categories = categoryTable(breakdown, DisplayFormats{});
    EXPECT_EQ(categories.headers, (Texts{"Period", "Rent", "Other categories", "Total"}));
    EXPECT_EQ(categories.rows, (std::vector<Texts>{{"2024-01", "$50.00", "$13.00", "$63.00"},
                                                   {"2024-02", "$0.00", "$0.00", "$0.00"},
                                                   {"Total", "$50.00", "$13.00", "$63.00"}}));
    // One flag for each header, in the same order. The period column is text, and the Total column
    // counts as money too.
    EXPECT_EQ(categories.moneyColumns, (std::vector<bool>{false, true, true, true}));

    // The default format puts no separator between thousands, and the number of payments is
    // written as a plain number.
    const ReportTable payees = payeeTable({{"Grocer", 123456, 7}}, MoneyFormat{});
    EXPECT_EQ(payees.rows, (std::vector<Texts>{{"Grocer", "$1234.56", "7"}}));
}

TEST(ReportTablesTest, CopyTextIsTheTitleThenTabSeparatedLines) {
    // Two cells hold characters that the copied text uses as separators. Left as they are, the tab
    // would shift the later columns and the line break would start a new row, so each has to
    // become a space.
    const ReportTable table{.headers = {"Payee", "Spent", "Payments"},
                            .rows = {{"Tab\there", "$1.00", "1"}, {"Line\nbreak", "$2.00", "2"}},
                            .moneyColumns = {false, true, false}};
    // The date style affects the period part alone, which has the same form as periodText gives.
    const std::string title = reportTitle("Top payees", "Checking", {"2024-01-01", "2024-01-31"},
                                          DateStyle::yearMonthDay);
    EXPECT_EQ(title, "Top payees - Checking - 2024-01-01 to 2024-01-31");
    // An empty line sets the title apart from the headers, and the text ends without a line break.
    EXPECT_EQ(reportCopyText(title, table), "Top payees - Checking - 2024-01-01 to 2024-01-31\n"
                                            "\nPayee\tSpent\tPayments"
                                            "\nTab here\t$1.00\t1"
                                            "\nLine break\t$2.00\t2");
}

} // namespace
