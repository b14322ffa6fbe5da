// SPDX-License-Identifier: GPL-3.0-or-later

#include "rules/display_settings.h"

#include <gtest/gtest.h>
#include <map>

namespace {

// Checks how stored text becomes display settings and how weights and formats are written back.
// readDisplaySettings asks a lookup function for the text of each key, so the tests put a lambda
// or a map in place of the store. Text that can't be read leaves that one setting at its default.
// The money format is also judged as a whole, because its parts can be readable one by one and
// still not work together.
struct FontSizeCase {
    std::optional<std::string> stored;
    double expected;
};

TEST(DisplaySettings, FontSizeParsing) {
    // Blanks around the number are dropped, tabs and line ends included, but trailing letters as
    // in 12px refuse the whole text. No lower bound applies: -3 comes back as -3, not as 14.
    const FontSizeCase cases[] = {
        {std::nullopt, 14}, {"16.0", 16}, {" 12 ", 12}, {"\t12\n", 12}, {"abc", 14},
        {"", 14},           {"12px", 14}, {"+15", 15},  {"1e1", 10},    {"11.5", 11.5},
        {"inf", 14},        {"nan", 14},  {"-3", -3},   {"--3", 14},    {"+-3", 14},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.stored.value_or("<absent>"));
        EXPECT_DOUBLE_EQ(parseRegisterFontSize(row.stored), row.expected);
    }
}

struct NumberCase {
    const char* text;
    std::optional<double> expected;
};

TEST(DisplaySettings, StoredNumberParsing) {
    // A refusal is nullopt and not a number, so the choice of a default stays with the caller.
    // 9999999999 is beyond 32 bits and must still come through whole.
    const NumberCase cases[] = {
        {"4", 4},
        {"0", 0},
        {" 7 ", 7},
        {"-2", -2},
        {"+3", 3},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"3.5", 3.5},
        {"9999999999", 9999999999.0},
        {"+", std::nullopt},
        {"2 2", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"4.37.1", std::nullopt},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(parseStoredNumber(row.text), row.expected);
    }
}

// Whole weights as every earlier version wrote them, so that it still reads them; a dragged
// weight in its shortest form.
TEST(DisplaySettings, WeightTexts) {
    const std::pair<double, const char*> cases[] = {
        {4, "4"}, {0, "0"}, {-2, "-2"}, {4.37, "4.37"}, {12.5, "12.5"}, {0.01, "0.01"},
    };
    for (const auto& [weight, text] : cases) {
        EXPECT_EQ(columnWeightText(weight), text) << weight;
        // The comparison is exact, so the short text must still hold enough digits to give back
        // the same double.
        EXPECT_EQ(parseStoredNumber(columnWeightText(weight)), weight) << weight;
    }
}

TEST(DisplaySettings, AbsentKeysGiveTheDefaults) {
    const auto settings = readDisplaySettings([](const std::string&) { return std::nullopt; });
    EXPECT_EQ(settings, DisplaySettings{});
    // The comparison above would still pass if a default changed on both sides, so these values
    // are spelled out.
    EXPECT_EQ(settings.rowColorTheme, "blue");
    EXPECT_EQ(settings.registerFontSize, 14);
    EXPECT_EQ(settings.columnWidthWeights, defaultColumnWidthWeights());
}

TEST(DisplaySettings, StoredValuesReplaceOnlyWhatParses) {
    const std::map<std::string, std::string> stored = {
        {"row_color_theme", "purple"},     {"register_font_size", "16.0"},
        {"column_width_Payee", "letters"}, {"column_width_Comment", "0"},
        {"column_width_Sync", "12"},       {"column_width_Date", "-4"},
        {"column_width_Check", "2.35"},
    };
    const auto settings = readDisplaySettings([&](const std::string& key) {
        const auto found = stored.find(key);
        return found == stored.end() ? std::nullopt : std::optional(found->second);
    });
    EXPECT_EQ(settings.rowColorTheme, "purple"); // taken as it is
    EXPECT_EQ(settings.registerFontSize, 16);
    // "letters" doesn't parse, so Payee stays at 4, while 0 and -4 do parse and are taken. Columns
    // without a stored key, such as Category, keep their defaults.
    const ColumnWidthWeights expected = {{"Date", -4},    {"Check", 2.35}, {"Payee", 4},
                                         {"Category", 2}, {"Comment", 0},  {"Payment", 3},
                                         {"Deposit", 3},  {"Balance", 3},  {"Transfer", 1},
                                         {"Clr", 1},      {"Sync", 12}};
    EXPECT_EQ(settings.columnWidthWeights, expected);
}

// The formats come back as they were saved; a value no choice has keeps its part's default, and
// a money format that could not be read back without guessing is the default one.
TEST(DisplaySettings, StoredFormatsReadBackAsSaved) {
    using Stored = std::map<std::string, std::string>;
    // The deduced return type is a plain value, so the formats don't refer into the temporary
    // settings.
    const auto read = [](const Stored& stored) {
        return readDisplaySettings([&stored](const std::string& key) {
                   const auto found = stored.find(key);
                   return found == stored.end() ? std::nullopt : std::optional(found->second);
               })
            .formats;
    };
    const DisplayFormats euro{.money = {.currencySymbol = "\u20AC",
                                        .symbolPlacement = SymbolPlacement::afterWithSpace,
                                        .decimalMark = ',',
                                        .groupingMark = "."},
                              .dates = DateStyle::dayMonthYearPoints};
    const DisplayFormats swiss{.money = {.currencySymbol = "CHF",
                                         .symbolPlacement = SymbolPlacement::beforeWithSpace,
                                         .decimalMark = '.',
                                         .groupingMark = "'"},
                               .dates = DateStyle::dayMonthYear};
    for (const DisplayFormats& formats : {euro, swiss, DisplayFormats{}}) {
        Stored stored;
        // Writing and reading must agree on each key and each value's spelling, or the formats
        // come back changed.
        for (const auto& [key, value] : displayFormatEntries(formats)) {
            stored[key] = value;
        }
        EXPECT_EQ(read(stored), formats) << stored["currency_symbol"];
    }

    // Only the placement and the date style hold unknown words, so just these two return to their
    // defaults and the euro sign and both marks stay.
    DisplayFormats unknownPlace = euro;
    unknownPlace.money.symbolPlacement = SymbolPlacement::before;
    unknownPlace.dates = DateStyle::yearMonthDay;
    EXPECT_EQ(read({{"currency_symbol", "\u20AC"},
                    {"currency_symbol_placement", "somewhere"},
                    {"decimal_mark", "comma"},
                    {"grouping_mark", "point"},
                    {"date_style", "lunar"}}),
              unknownPlace);
    // With a comma for both marks, 1,234 could mean two amounts, so the whole money part is
    // dropped, euro sign included. The date style is judged apart from it and is kept.
    EXPECT_EQ(read({{"currency_symbol", "\u20AC"},
                    {"decimal_mark", "comma"},
                    {"grouping_mark", "comma"},
                    {"date_style", "month_day_year"}}),
              (DisplayFormats{.money = {}, .dates = DateStyle::monthDayYear}));
}

} // namespace
