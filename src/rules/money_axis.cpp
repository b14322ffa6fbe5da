// SPDX-License-Identifier: GPL-3.0-or-later

#include "rules/money_axis.h"

#include "rules/money_text.h"

#include <algorithm>
#include <utility>

namespace {

// Far beyond any balance, and far enough from the int64 limits that the ticks around it fit.
constexpr std::int64_t largestCharted = std::int64_t{1} << 60;
constexpr std::int64_t wantedSteps = 5;

// The smallest of 1, 2 and 5 times a power of ten that is at least `rough`.
std::int64_t roundStep(std::int64_t rough) {
    // The division keeps the comparison from overflowing. For a rough step of 240 the power stops
    // at 100, and the factors 1, 2 and 5 are tried until 500 is enough.
    std::int64_t power = 1;
    while (power <= rough / 10) {
        power *= 10;
    }
    for (const std::int64_t factor : {1, 2, 5, 10}) {
        if (factor * power >= rough) {
            return factor * power;
        }
    }
    return 10 * power;
}

// Division truncates toward zero, so a negative value with a remainder needs one step less: -250
// with step 100 gives -2, then -3, hence -300.
std::int64_t floorToStep(std::int64_t value, std::int64_t step) {
    const std::int64_t quotient = value / step;
    return (value % step != 0 && value < 0 ? quotient - 1 : quotient) * step;
}

std::int64_t ceilToStep(std::int64_t value, std::int64_t step) {
    const std::int64_t quotient = value / step;
    return (value % step != 0 && value > 0 ? quotient + 1 : quotient) * step;
}

} // namespace

std::vector<MoneyAxisTick> moneyAxisTicks(std::int64_t lowest, std::int64_t highest,
                                          const MoneyFormat& format) {
    // Clamping comes before the subtraction below, so that the span fits in 64 bits.
    lowest = std::clamp(lowest, -largestCharted, largestCharted);
    highest = std::clamp(highest, -largestCharted, largestCharted);
    if (lowest > highest) {
        std::swap(lowest, highest);
    }
    if (lowest == highest) {
        constexpr std::int64_t oneUnit = 100;
        lowest = lowest == 0 ? -oneUnit : std::min<std::int64_t>(lowest, 0);
        highest = highest == 0 ? oneUnit : std::max<std::int64_t>(highest, 0);
    }
    const std::int64_t span = highest - lowest;
    // Rounding up lets five steps cover the span: 1201 gives 241, then 500. The span is at least 1
    // here, so the step is never zero, which would break the divisions and the loop.
    const std::int64_t step = roundStep((span + wantedSteps - 1) / wantedSteps);
    // Ticks are multiples of the step, so a step of whole units leaves no cents to cut off.
    const bool wholeUnits = step % 100 == 0;
    std::vector<MoneyAxisTick> ticks;
    const std::int64_t last = ceilToStep(highest, step);
    for (std::int64_t cents = floorToStep(lowest, step); cents <= last; cents += step) {
        ticks.push_back(
            {cents, wholeUnits ? formatWholeMoney(cents, format) : formatMoney(cents, format)});
    }
    return ticks;
}
