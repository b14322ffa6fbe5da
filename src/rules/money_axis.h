// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "rules/money_format.h"

#include <cstdint>
#include <string>
#include <vector>

// The figures written along a chart's money axis: round steps (1, 2 or 5 times a power of ten
// cents), from a tick at or below the lowest amount to one at or above the highest, eight ticks at
// most. Amounts that are all the same (a flat balance, a single point) get a range that reaches
// zero, and zero itself one unit either side, so the line stands inside the chart rather than on
// an axis of repeated labels. The labels leave the cents out when every step is whole units.
struct MoneyAxisTick {
    std::int64_t cents = 0;
    std::string label;

    bool operator==(const MoneyAxisTick&) const = default;
};
std::vector<MoneyAxisTick> moneyAxisTicks(std::int64_t lowest, std::int64_t highest,
                                          const MoneyFormat& format);
