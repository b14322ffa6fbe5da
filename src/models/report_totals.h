// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The step in which reports add up their figures: days ("YYYY-MM-DD"), weeks from Monday (named
// by their Monday, "YYYY-MM-DD"), calendar months ("YYYY-MM") or years ("YYYY").
enum class ReportGrain { day, week, month, year };

// The dates a report covers, both inclusive ("YYYY-MM-DD"); a missing end is open.
struct ReportPeriod {
    std::optional<std::string> from;
    std::optional<std::string> to;

    bool operator==(const ReportPeriod&) const = default;
};

// What a report adds up: one account's live rows, or with no account those of every live account,
// within a period, in steps of a grain.
struct ReportScope {
    std::optional<std::string> accountId;
    ReportPeriod period;
    ReportGrain grain = ReportGrain::month;

    bool operator==(const ReportScope&) const = default;
};

// The sum of the amounts of one step, in cents.
struct PeriodNet {
    std::string period;
    std::int64_t net = 0;

    bool operator==(const PeriodNet&) const = default;
};

// What the balance over time is made of: the balance before the period, and the change within
// each step of the period that has rows, in order.
struct BalanceChanges {
    std::int64_t opening = 0;
    std::vector<PeriodNet> changes;

    bool operator==(const BalanceChanges&) const = default;
};

// The money a category report follows: the payments (spending) or the deposits (income).
enum class CategoryFlow { spending, income };

// The payments and deposits of one category in one step, both as positive cents. A row without
// a category counts under the empty text; in one account's report a transfer without a category
// counts under the other account's name instead, as money moved rather than spent or earned.
struct CategoryPeriodTotal {
    std::string period;
    std::string category;
    std::int64_t spent = 0;
    std::int64_t received = 0;
    std::string transferAccount; // the other account of such transfers, else empty

    bool operator==(const CategoryPeriodTotal&) const = default;
};

// The payments to one payee within the period, as positive cents, and how many there were.
struct PayeeTotal {
    std::string payee;
    std::int64_t spent = 0;
    std::int64_t payments = 0;

    bool operator==(const PayeeTotal&) const = default;
};
