#include "rules/decimal_amount.h"

#include <gtest/gtest.h>

TEST(DecimalAmount, TypedTextToCents) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> cents;
    };
    const Case cases[] = {
        {"12.34", 1234},  {"1.005", 100}, {"-5", -500},   {" 7 ", 700},  {"1e2", 10000},
        {".5", 50},       {"5.", 500},    {"+3.10", 310}, {"0.125", 13}, {"-0.125", -13},
        {"1,234.56", {}}, {"$5", {}},     {"nan", {}},    {"inf", {}},   {"Infinity", {}},
        {"", {}},         {"  ", {}},     {"1e400", {}},  {"1e300", {}}, {"12.3.4", {}},
        {"0x10", {}},     {"1 000", {}},
    };
    for (const auto& [text, cents] : cases) {
        const auto value = parseDecimalNumber(text);
        EXPECT_EQ(value ? centsFromDecimal(*value) : std::nullopt, cents) << text;
    }
}

TEST(DecimalAmount, FormatsCentsWithoutGroupingOrCurrency) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {123456, "1234.56"}, {-5, "-0.05"}, {0, "0.00"},
        {-100, "-1.00"},     {250, "2.50"}, {INT64_MIN, "-92233720368547758.08"}};
    for (const auto& [cents, text] : cases) {
        EXPECT_EQ(formatDecimalAmount(cents), text) << cents;
    }
}
