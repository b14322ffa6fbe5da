// SPDX-License-Identifier: GPL-3.0-or-later
// Money in the user's own format: how amounts are written under each format, which formats can
// be used, and typed amounts read back under them without guessing.

#include "rules/money_format.h"

#include "rules/money_text.h"
#include "rules/typed_amount.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

// Takes a handful of formats through writing, checking and reading. The first test fixes the texts
// made from cents, the second which formats moneyFormatProblem lets through, and the third what
// readTypedAmount accepts and how it explains a refusal. The last one joins writing and reading,
// which can work only for formats that keep the rules of the second: a digit in the symbol or one
// mark in both roles would leave the written text open to two readings.
const MoneyFormat plain{};
const MoneyFormat grouped{.currencySymbol = "$",
                          .symbolPlacement = SymbolPlacement::before,
                          .decimalMark = '.',
                          .groupingMark = ","};
// Swaps the roles of point and comma, so the same text reads differently: 2.000,00 is 200000 cents
// here and is refused under plain.
const MoneyFormat euroComma{.currencySymbol = "\u20AC",
                            .symbolPlacement = SymbolPlacement::afterWithSpace,
                            .decimalMark = ',',
                            .groupingMark = "."};
const MoneyFormat swiss{.currencySymbol = "CHF",
                        .symbolPlacement = SymbolPlacement::beforeWithSpace,
                        .decimalMark = '.',
                        .groupingMark = "'"};
// The non-breaking space takes two bytes in UTF-8, so the grouping mark has to be handled as text
// and not as a single char.
const MoneyFormat spaced{.currencySymbol = "kr",
                         .symbolPlacement = SymbolPlacement::after,
                         .decimalMark = ',',
                         .groupingMark = "\u00A0"};
// An empty grouping mark turns grouping off, and with an empty symbol formatMoney gives the same
// text as formatAmount.
const MoneyFormat noSymbol{.currencySymbol = "",
                           .symbolPlacement = SymbolPlacement::before,
                           .decimalMark = '.',
                           .groupingMark = ""};

TEST(MoneyFormatTest, AmountsAreWrittenInTheFormat) {
    struct Case {
        const char* name;
        const MoneyFormat& format;
        // Covers the whole 64-bit range, which is wider than what can be typed: the reader stops
        // at 999999999999999 cents.
        std::int64_t cents;
        std::string money;
        // The text for an entry field, with the sign and marks of the money text but without the
        // symbol and its space.
        std::string typed;
        // The cents are cut off and not rounded, toward zero on both sides: 123456789 gives
        // $1,234,567 and -123456789 gives -$1234567, despite the 89 cents.
        std::string whole;
    };
    const Case cases[] = {
        {"the default is today's", plain, -123456789, "-$1234567.89", "-1234567.89", "-$1234567"},
        {"grouped", grouped, 123456789, "$1,234,567.89", "1,234,567.89", "$1,234,567"},
        {"three digits need no mark", grouped, 99999, "$999.99", "999.99", "$999"},
        {"four digits need one", grouped, -100000, "-$1,000.00", "-1,000.00", "-$1,000"},
        {"decimal comma, symbol after", euroComma, -123456, "-1.234,56\u00A0\u20AC", "-1.234,56",
         "-1.234\u00A0\u20AC"},
        {"symbol before with a space", swiss, 123456, "CHF\u00A01'234.56", "1'234.56",
         "CHF\u00A01'234"},
        {"space grouping, symbol after", spaced, 123456789, "1\u00A0234\u00A0567,89kr",
         "1\u00A0234\u00A0567,89", "1\u00A0234\u00A0567kr"},
        {"no symbol", noSymbol, 5, "0.05", "0.05", "0"},
        {"the highest amount", grouped, std::numeric_limits<std::int64_t>::max(),
         "$92,233,720,368,547,758.07", "92,233,720,368,547,758.07", "$92,233,720,368,547,758"},
        {"the lowest amount", euroComma, std::numeric_limits<std::int64_t>::min(),
         "-92.233.720.368.547.758,08\u00A0\u20AC", "-92.233.720.368.547.758,08",
         "-92.233.720.368.547.758\u00A0\u20AC"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(formatMoney(testCase.cents, testCase.format), testCase.money);
        EXPECT_EQ(formatAmount(testCase.cents, testCase.format), testCase.typed);
        EXPECT_EQ(formatWholeMoney(testCase.cents, testCase.format), testCase.whole);
        // The sign decides which of the two columns is filled, so a row never shows in both and
        // zero would leave both empty. A payment keeps its minus sign.
        EXPECT_EQ(paymentText(testCase.cents, testCase.format),
                  testCase.cents < 0 ? testCase.money : "");
        EXPECT_EQ(depositText(testCase.cents, testCase.format),
                  testCase.cents > 0 ? testCase.money : "");
    }
}

TEST(MoneyFormatTest, OnlyFormatsThatReadBackUnambiguouslyAreAccepted) {
    struct Case {
        const char* name;
        MoneyFormat format;
        // Empty when the format can be used, otherwise the sentence that says why not.
        std::optional<std::string> problem;
    };
    // Parts that a row leaves out take their defaults, so a refusal comes from what the row spells
    // out. A symbol of ten letters passes and one of fifteen characters is too long.
    const Case cases[] = {
        {"the default", plain, std::nullopt},
        {"a decimal comma with point groups", euroComma, std::nullopt},
        {"no symbol", noSymbol, std::nullopt},
        {"the same mark twice",
         {.decimalMark = ',', .groupingMark = ","},
         "The grouping mark must differ from the decimal mark."},
        {"a decimal mark of neither kind",
         {.decimalMark = ';'},
         "The decimal mark must be a point or a comma."},
        {"a digit in the symbol",
         {.currencySymbol = "1$"},
         "The currency symbol may not hold digits, signs, points, commas or apostrophes."},
        {"a point in the symbol",
         {.currencySymbol = "Fr."},
         "The currency symbol may not hold digits, signs, points, commas or apostrophes."},
        {"a sign in the symbol",
         {.currencySymbol = "-"},
         "The currency symbol may not hold digits, signs, points, commas or apostrophes."},
        {"a symbol that is a word", {.currencySymbol = "currencies"}, std::nullopt},
        {"a symbol that is a sentence",
         {.currencySymbol = "my own currency"},
         "The currency symbol is too long."},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(moneyFormatProblem(testCase.format), testCase.problem);
    }
}

// The decimal mark alone decides the reading: 12,346 under euroComma is twelve and a fraction and
// rounds to 1235 cents, not a grouped 12346. A text that may be a slip, such as 1,5 under plain,
// is refused and not taken for 1.5 or 15.
TEST(MoneyFormatTest, TypedAmountsFollowTheFormatsDecimalMarkWithoutGuessing) {
    struct Case {
        const MoneyFormat& format;
        const char* text;
        std::optional<std::int64_t> cents;
        // Empty exactly when cents has a value. The example in the sentence follows the format, so
        // plain suggests 1234.56 and euroComma 1.234,56.
        const char* problem;
    };
    // A grouped number is one to three digits and then groups of exactly three, so ",500" and
    // "1,0000" fail. The sign may stand on either side of the symbol, and the symbol may follow
    // the amount even where the format puts it first. Another currency's symbol is refused.
    const Case cases[] = {
        // With a decimal point, a comma can only group thousands.
        {plain, "2,000.00", 200000, ""},
        {plain, "2000.00", 200000, ""},
        {plain, "1,234,567.8", 123456780, ""},
        {plain, "-1,000", -100000, ""},
        {plain, " 12.34 ", 1234, ""},
        {plain, "$12.34", 1234, ""},
        {plain, "-$12.34", -1234, ""},
        {plain, "$-12.34", -1234, ""},
        {plain, "12.34$", 1234, ""},
        {plain, "1.005", 100, ""},
        {plain, "1e2", 10000, ""},
        {plain, "12,3.4", std::nullopt,
         "Write \",\" only between groups of three digits, as in 1,234.56."},
        {plain, "1,5", std::nullopt,
         "Write \",\" only between groups of three digits, as in 1,234.56."},
        {plain, ",500", std::nullopt,
         "Write \",\" only between groups of three digits, as in 1,234.56."},
        {plain, "1,0000", std::nullopt,
         "Write \",\" only between groups of three digits, as in 1,234.56."},
        {plain, "2.000,00", std::nullopt, "Enter an amount such as 1234.56."},
        {plain, "12.3.4", std::nullopt, "Enter an amount such as 1234.56."},
        {plain, "1 000", std::nullopt, "Enter an amount such as 1234.56."},
        {plain, "\u20AC5", std::nullopt, "Enter an amount such as 1234.56."},
        {plain, "", std::nullopt, "Enter an amount such as 1234.56."},
        {plain, "ten", std::nullopt, "Enter an amount such as 1234.56."},
        {plain, "10000000000000", std::nullopt, "Enter an amount no larger than 9999999999999.99."},
        // With a decimal comma, a point can only group thousands.
        {euroComma, "2.000,00", 200000, ""},
        {euroComma, "2000,5", 200050, ""},
        {euroComma, "1.234.567,89 \u20AC", 123456789, ""},
        {euroComma, "-12,34\u20AC", -1234, ""},
        {euroComma, "12,346", 1235, ""},
        {euroComma, "1.5", std::nullopt,
         "Write \".\" only between groups of three digits, as in 1.234,56."},
        {euroComma, "2,000.00", std::nullopt, "Enter an amount such as 1.234,56."},
        {euroComma, "1.234.56", std::nullopt,
         "Write \".\" only between groups of three digits, as in 1.234,56."},
        // The format's own grouping mark, each kind of blank for a space.
        {swiss, "1'234.50", 123450, ""},
        {swiss, "1\u2019234.50", 123450, ""},
        {swiss, "CHF 1'234.50", 123450, ""},
        {swiss, "1'234,567.00", std::nullopt,
         "Use one grouping mark within an amount, as in 1'234.56."},
        {spaced, "1 234 567,89", 123456789, ""},
        {spaced, "1\u00A0234\u202F567,89kr", 123456789, ""},
        {spaced, "12 34", std::nullopt,
         "Write a space only between groups of three digits, as in 1\u00A0234,56."},
        {grouped, "1 234.00", std::nullopt, "Enter an amount such as 1,234.56."},
    };
    for (const auto& [format, text, cents, problem] : cases) {
        SCOPED_TRACE(text);
        const TypedAmount read = readTypedAmount(text, format);
        EXPECT_EQ(read.cents, cents);
        EXPECT_EQ(read.problem, problem);
    }
}

// Whatever an amount field is filled with, and whatever the window shows, reads back to the same
// cents under the same format, up to the largest amount a typed field takes.
TEST(MoneyFormatTest, AmountsWrittenInAFormatReadBackToTheirCents) {
    // The list holds pointers because a braced list of the formats themselves would copy each one.
    for (const MoneyFormat* format : {&plain, &grouped, &euroComma, &swiss, &spaced, &noSymbol}) {
        // The start is the reader's limit, and one cent more would be refused. As each step keeps
        // about seven tenths, the values pass through every digit count down to one, and so
        // through each point where a grouping mark drops out.
        for (std::int64_t cents = 999999999999999; cents > 0; cents = cents * 7 / 10 - 1) {
            for (const std::int64_t signedCents : {cents, -cents}) {
                // An empty optional never equals a number, so a refused text fails here without
                // being dereferenced.
                EXPECT_EQ(readTypedAmount(formatAmount(signedCents, *format), *format).cents,
                          signedCents);
                // This text also carries the symbol and, in some formats, a non-breaking space
                // beside it, which the reader has to take off before it reads the number.
                EXPECT_EQ(readTypedAmount(formatMoney(signedCents, *format), *format).cents,
                          signedCents)
                    << formatMoney(signedCents, *format);
            }
        }
    }
}

} // namespace
