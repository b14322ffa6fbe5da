// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/report_totals.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The figures each chart draws and its table lists, made from the store's sums. Every step of
// the period is listed, those without rows too, so a chart has no gaps and the table no holes.

// ---- Balance over time ----
struct BalancePoint {
    std::string step;
    std::int64_t change = 0;  // cents, the sum of the step's amounts
    std::int64_t balance = 0; // cents, at the end of the step

    bool operator==(const BalancePoint&) const = default;
};
struct BalanceSeries {
    std::int64_t opening = 0;
    std::vector<BalancePoint> points;
};
// A change in a step that is no calendar month or year (a row whose date is not "YYYY-MM-DD")
// has no place on the time line and is left out.
BalanceSeries balanceSeries(const BalanceChanges& changes, const ReportPeriod& period,
                            ReportGrain grain);

// ---- Spending or income by category ----
// A row without a category counts under "(No category)"; one account's transfer without one under
// "Transfer to <account>" (spending) or "Transfer from <account>" (income).
inline constexpr const char* noCategoryName = "(No category)";
inline constexpr const char* otherCategoriesName = "Other categories";

struct CategoryBreakdown {
    std::vector<std::string> steps;
    // The categories with the largest totals of the period, largest first (a tie by name), then
    // "Other categories" for the rest when there are more than the chart shows.
    std::vector<std::string> categories;
    // amounts[category][step], positive cents.
    std::vector<std::vector<std::int64_t>> amounts;

    std::int64_t categoryTotal(std::size_t category) const;
    std::int64_t stepTotal(std::size_t step) const;
};
CategoryBreakdown categoryBreakdown(const std::vector<CategoryPeriodTotal>& totals,
                                    CategoryFlow flow, const ReportPeriod& period,
                                    ReportGrain grain, std::size_t shownCategories);

// ---- Top payees ----
inline constexpr const char* otherPayeesName = "All other payees";
// The `count` payees paid the most, most first (a tie by name), then "All other payees" with the
// sum of the rest when there is a rest.
std::vector<PayeeTotal> topPayees(std::vector<PayeeTotal> totals, std::size_t count);
