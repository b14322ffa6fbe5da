// SPDX-License-Identifier: GPL-3.0-or-later

#include "rules/money_axis.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

// Checks that moneyAxisTicks covers a range of cents with round steps and labels them in a money
// format. labels pulls out the texts so that a whole axis compares with one list, while the cents
// of the outer ticks are held against the range itself. The last test takes the full 64-bit range
// and asks just for ticks that rise.
std::vector<std::string> labels(const std::vector<MoneyAxisTick>& ticks) {
    std::vector<std::string> texts;
    for (const auto& tick : ticks) {
        texts.push_back(tick.label);
    }
    return texts;
}

TEST(MoneyAxisTest, RoundStepsCoverTheAmounts) {
    const MoneyFormat dollars;
    const MoneyFormat euros{.currencySymbol = "\u20AC",
                            .symbolPlacement = SymbolPlacement::afterWithSpace,
                            .decimalMark = ',',
                            .groupingMark = "."};
    struct Case {
        const char* name;
        std::int64_t lowest;
        std::int64_t highest;
        const MoneyFormat& format;
        // The cents are shown on all labels of an axis or on none: a step of $0.50 gives $0.00 and
        // $1.00, a step of $50 gives $0.
        std::vector<std::string> labels;
    };
    // A single amount is first stretched to zero, so 393512 gets steps of $1000 from $0 to $4000.
    // A range with two ends isn't stretched: 393000 to 396100 starts at $3930.
    const Case cases[] = {
        {"a flat balance reaches down to zero",
         393512,
         393512,
         dollars,
         {"$0", "$1000", "$2000", "$3000", "$4000"}},
        {"a flat debt reaches up to zero",
         -23500,
         -23500,
         dollars,
         {"-$250", "-$200", "-$150", "-$100", "-$50", "$0"}},
        {"nothing at all", 0, 0, dollars, {"-$1.00", "-$0.50", "$0.00", "$0.50", "$1.00"}},
        {"a few cents", 0, 7, dollars, {"$0.00", "$0.02", "$0.04", "$0.06", "$0.08"}},
        {"a range that does not reach zero",
         393000,
         396100,
         dollars,
         {"$3930", "$3940", "$3950", "$3960", "$3970"}},
        {"across zero",
         -120000,
         260000,
         dollars,
         {"-$2000", "-$1000", "$0", "$1000", "$2000", "$3000"}},
        {"in the user's format",
         0,
         250000000,
         euros,
         {"0\u00A0\u20AC", "500.000\u00A0\u20AC", "1.000.000\u00A0\u20AC", "1.500.000\u00A0\u20AC",
          "2.000.000\u00A0\u20AC", "2.500.000\u00A0\u20AC"}},
        {"the ends in either order", 7, 0, dollars, {"$0.00", "$0.02", "$0.04", "$0.06", "$0.08"}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto ticks = moneyAxisTicks(testCase.lowest, testCase.highest, testCase.format);
        EXPECT_EQ(labels(ticks), testCase.labels);
        // front and back are undefined on an empty vector, so the test has to stop here.
        ASSERT_FALSE(ticks.empty());
        EXPECT_LE(ticks.front().cents, std::min(testCase.lowest, testCase.highest));
        EXPECT_GE(ticks.back().cents, std::max(testCase.lowest, testCase.highest));
        EXPECT_LE(ticks.size(), 10u);
    }
}

TEST(MoneyAxisTest, TheLargestAmountsStillGetAnAxis) {
    // The distance between these ends doesn't fit in a signed 64-bit number, so a plain
    // subtraction would overflow.
    const auto ticks = moneyAxisTicks(std::numeric_limits<std::int64_t>::min(),
                                      std::numeric_limits<std::int64_t>::max(), MoneyFormat{});
    ASSERT_GE(ticks.size(), 2u);
    for (std::size_t tick = 1; tick < ticks.size(); ++tick) {
        // A tick that wrapped around would fall below the one before it.
        EXPECT_GT(ticks[tick].cents, ticks[tick - 1].cents);
    }
}

} // namespace
