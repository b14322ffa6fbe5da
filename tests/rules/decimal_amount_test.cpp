// SPDX-License-Identifier: GPL-3.0-or-later

#include "rules/decimal_amount.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>

// Checks the path from typed text to cents and back. parseDecimalNumber and centsFromDecimal may
// each refuse an input, and the first table doesn't care which of them did. The later tests read
// written amounts back, feed in very long text and fix the written form.
TEST(DecimalAmount, TypedTextToCents) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> cents;
    };
    // A tie goes away from zero, so 0.125 gives 13 and -0.125 gives -13, while 1.005 gives 100, as
    // the nearest double lies just below it.
    const Case cases[] = {
        {"12.34", 1234},
        {"1.005", 100},
        {"-5", -500},
        {" 7 ", 700},
        {"1e2", 10000},
        {".5", 50},
        {"5.", 500},
        {"+3.10", 310},
        {"0.125", 13},
        {"-0.125", -13},
        {"1,234.56", {}},
        {"$5", {}},
        {"nan", {}},
        {"inf", {}},
        {"Infinity", {}},
        {"", {}},
        {"  ", {}},
        {"1e400", {}},
        {"1e300", {}},
        {"12.3.4", {}},
        {"0x10", {}},
        {"1 000", {}},
        {".", {}},
        {"1e", {}},
        {"e5", {}},
        {"1e+", {}},
        {"+-1", {}},
        {"1E-2", 1},
        {"-.5e1", -500},
        {"9999999999999.99", 999999999999999},
        {"-9999999999999.99", -999999999999999},
        {"10000000000000", {}},
        {"44444444444444.09", {}},
    };
    for (const auto& [text, cents] : cases) {
        const auto value = parseDecimalNumber(text);
        EXPECT_EQ(value ? centsFromDecimal(*value) : std::nullopt, cents) << text;
    }
}

// Whatever amount the program shows with two decimals reads back to the same cents, up to the
// largest amount it takes.
TEST(DecimalAmount, ShownAmountsReadBackToTheirOwnCents) {
    // Each step keeps about seven tenths of the value, less one, so the loop must end: 10 goes to
    // 6, 3, 1 and -1.
    for (std::int64_t cents = 999999999999999; cents > 0; cents = cents * 7 / 10 - 1) {
        for (const std::int64_t signedCents : {cents, -cents}) {
            const auto value = parseDecimalNumber(formatDecimalAmount(signedCents));
            ASSERT_TRUE(value.has_value()) << signedCents;
            EXPECT_EQ(centsFromDecimal(*value), signedCents);
        }
    }
}

TEST(DecimalAmount, LongTypedTextIsReadInOnePass) {
    const std::string digits(100000, '1');
    // A hundred thousand digits after the point still make a small number, and 300 before it stay
    // under the largest double, about 1.8e308.
    const std::pair<std::string, bool> cases[] = {
        {"+" + digits + "e", false},
        {digits + "." + digits + "x", false},
        {"0." + digits, true},
        {"-" + digits.substr(0, 300), true},
        {std::string(100000, ' ') + "5" + std::string(100000, ' '), true},
    };
    for (const auto& [text, isNumber] : cases) {
        EXPECT_EQ(parseDecimalNumber(text).has_value(), isNumber) << text.substr(0, 20);
    }
}

TEST(DecimalAmount, FormatsCentsWithoutGroupingOrCurrency) {
    // INT64_MIN has no positive counterpart in 64 bits, so simply negating it would overflow.
    const std::pair<std::int64_t, const char*> cases[] = {
        {123456, "1234.56"}, {-5, "-0.05"}, {0, "0.00"},
        {-100, "-1.00"},     {250, "2.50"}, {INT64_MIN, "-92233720368547758.08"}};
    for (const auto& [cents, text] : cases) {
        EXPECT_EQ(formatDecimalAmount(cents), text) << cents;
    }
}
