// SPDX-License-Identifier: GPL-3.0-or-later

#include "rules/report_series.h"

#include "rules/report_periods.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <unordered_map>

namespace {

// Largest first; equal sums by name, so the order never depends on how the store listed them.
template <typename Item, typename Amount, typename Name>
void rankLargestFirst(std::vector<Item>& items, Amount amount, Name name) {
    // An unequal amount decides first, and the name is compared only on a tie: Rent 900, Food 500
    // and Auto 500 come out as Rent, Auto, Food. The tie-break is needed because std::sort does
    // not keep the input order of equal items.
    std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
        return amount(a) != amount(b) ? amount(a) > amount(b) : name(a) < name(b);
    });
}

// Whether the store's step text names a step of the grain: a row whose date is not
// "YYYY-MM-DD" gives a text that does not.
bool namesStep(const std::string& step, ReportGrain grain) {
    // Days and weeks are both written as full dates, so the text has to survive a round trip
    // through stepOfDate. For weeks, "2024-03-04", a Monday, comes back unchanged and passes,
    // while "2024-03-06" comes back as that Monday and fails. A text that is no date gives none,
    // which equals no string.
    if (grain == ReportGrain::day || grain == ReportGrain::week) {
        return stepOfDate(step, grain) == step;
    }
    return lastDayOfStep(step).has_value();
}

// The first and the last of the steps that name a step of the grain.
class StepRange {
public:
    explicit StepRange(ReportGrain grain)
        : grain(grain) {}

    // Steps may arrive in any order. Comparing them as text gives time order because year, month
    // and day stand from largest to smallest with fixed widths. The first accepted step becomes
    // both ends.
    void include(const std::string& step) {
        // Without this test a text such as "n/a" would sort after the digits and become the last
        // step, which is used as the end of an open period.
        if (!namesStep(step, grain)) {
            return;
        }
        if (!first || step < *first) {
            first = step;
        }
        if (!last || step > *last) {
            last = step;
        }
    }
    // Both ends are still none when no step was accepted; reportSteps then relies on the period's
    // own dates.
    std::vector<std::string> steps(const ReportPeriod& period) const {
        return reportSteps(period, grain, first, last);
    }

private:
    ReportGrain grain;
    std::optional<std::string> first;
    std::optional<std::string> last;
};

// Where each text stands in a list; a text not listed gives the list's size.
class Positions {
public:
    explicit Positions(const std::vector<std::string>& texts)
        : count(texts.size()) {
        for (std::size_t index = 0; index < texts.size(); ++index) {
            // emplace keeps the first position when a text is listed twice, so a shown category
            // that itself bears the name "Other categories" keeps its own column.
            positions.emplace(texts[index], index);
        }
    }
    // The list's size is one past the last index, so a caller has to compare the result with it
    // before indexing.
    std::size_t of(const std::string& text) const {
        const auto found = positions.find(text);
        return found == positions.end() ? count : found->second;
    }

private:
    std::size_t count;
    std::unordered_map<std::string, std::size_t> positions;
};

} // namespace

// The changes are first summed by step, then the listed steps are walked in order with a running
// balance. With an opening of 1000 and changes of +500 in January and -200 in March, January to
// March gives balances of 1500, 1500 and 1300.
BalanceSeries balanceSeries(const BalanceChanges& changes, const ReportPeriod& period,
                            ReportGrain grain) {
    std::map<std::string, std::int64_t, std::less<>> changeOfStep;
    StepRange withRows(grain);
    for (const auto& [step, net] : changes.changes) {
        changeOfStep[step] += net;
        withRows.include(step);
    }
    BalanceSeries series{.opening = changes.opening, .points = {}};
    std::int64_t balance = changes.opening;
    for (const auto& step : withRows.steps(period)) {
        const auto found = changeOfStep.find(step);
        // A step without rows still gets a point, with change 0 and the balance carried over from
        // the step before.
        const std::int64_t change = found == changeOfStep.end() ? 0 : found->second;
        balance += change;
        series.points.push_back({step, change, balance});
    }
    return series;
}

std::int64_t CategoryBreakdown::categoryTotal(std::size_t category) const {
    // The 64-bit start value sets the type of the sum; a plain 0 would add up the cents in an int.
    return std::accumulate(amounts[category].begin(), amounts[category].end(), std::int64_t{0});
}

std::int64_t CategoryBreakdown::stepTotal(std::size_t step) const {
    std::int64_t total = 0;
    for (const auto& row : amounts) {
        total += row[step];
    }
    return total;
}

// Two passes over the totals: the first ranks the names and finds the range of steps, the second
// adds the amounts into a grid whose size is known only after the first.
CategoryBreakdown categoryBreakdown(const std::vector<CategoryPeriodTotal>& totals,
                                    CategoryFlow flow, const ReportPeriod& period,
                                    ReportGrain grain, std::size_t shownCategories) {
    const auto amountOf = [flow](const CategoryPeriodTotal& total) {
        return flow == CategoryFlow::spending ? total.spent : total.received;
    };
    // A category wins over a transfer account, so a transfer that has a category counts under that
    // category.
    const auto nameOf = [flow](const CategoryPeriodTotal& total) {
        if (!total.category.empty()) {
            return total.category;
        }
        if (!total.transferAccount.empty()) {
            return (flow == CategoryFlow::spending ? "Transfer to " : "Transfer from ") +
                   total.transferAccount;
        }
        return std::string(noCategoryName);
    };

    // Categories that have money of this flow, ranked by their total over the period.
    std::map<std::string, std::int64_t> periodTotals;
    StepRange withRows(grain);
    for (const auto& total : totals) {
        // A total with nothing in this flow is skipped, so a category with income only gets no
        // column in the spending chart and does not stretch an open period.
        if (amountOf(total) != 0) {
            periodTotals[nameOf(total)] += amountOf(total);
            withRows.include(total.period);
        }
    }
    std::vector<std::pair<std::string, std::int64_t>> ranked(periodTotals.begin(),
                                                             periodTotals.end());
    rankLargestFirst(
        ranked, [](const auto& entry) { return entry.second; },
        [](const auto& entry) { return entry.first; });

    CategoryBreakdown breakdown;
    breakdown.steps = withRows.steps(period);
    // With five ranked names and three to show, the list gets three names and "Other categories";
    // with exactly three it gets no extra entry.
    const bool hasOthers = ranked.size() > shownCategories;
    for (std::size_t index = 0; index < std::min(ranked.size(), shownCategories); ++index) {
        breakdown.categories.push_back(ranked[index].first);
    }
    if (hasOthers) {
        breakdown.categories.emplace_back(otherCategoriesName);
    }
    breakdown.amounts.assign(breakdown.categories.size(),
                             std::vector<std::int64_t>(breakdown.steps.size(), 0));
    // Positions are read once at construction, so both lists must be complete by now.
    const Positions stepPositions(breakdown.steps);
    const Positions categoryPositions(breakdown.categories);
    for (const auto& total : totals) {
        const std::size_t step = stepPositions.of(total.period);
        if (amountOf(total) == 0 || step == breakdown.steps.size()) {
            continue;
        }
        std::size_t category = categoryPositions.of(nameOf(total));
        if (category == breakdown.categories.size()) { // not shown by itself: one of the rest
            // A name is missing from the list only when more names were ranked than are shown, and
            // then the last entry is "Other categories". The list is therefore not empty here,
            // even when no category is to be shown by itself.
            category = breakdown.categories.size() - 1;
        }
        breakdown.amounts[category][step] += amountOf(total);
    }
    return breakdown;
}

// The list is taken by value, so sorting and cutting it leaves the caller's own list alone.
std::vector<PayeeTotal> topPayees(std::vector<PayeeTotal> totals, std::size_t count) {
    rankLargestFirst(
        totals, [](const PayeeTotal& total) { return total.spent; },
        [](const PayeeTotal& total) { return total.payee; });
    // Returning here keeps a row of zeros for the rest from being added when there is no rest.
    if (totals.size() <= count) {
        return totals;
    }
    PayeeTotal others{.payee = otherPayeesName, .spent = 0, .payments = 0};
    for (auto rest = totals.begin() + static_cast<std::ptrdiff_t>(count); rest != totals.end();
         ++rest) {
        others.spent += rest->spent;
        others.payments += rest->payments;
    }
    // The cut comes after the loop because it drops the entries just summed. Twelve payees with a
    // count of 10 end as eleven rows, the last holding the sum of two.
    totals.resize(count);
    totals.push_back(std::move(others));
    return totals;
}
