// SPDX-License-Identifier: GPL-3.0-or-later

#include "rules/display_settings.h"

#include <gtest/gtest.h>
#include <map>

namespace {

struct FontSizeCase {
    std::optional<std::string> stored;
    double expected;
};

TEST(DisplaySettings, FontSizeParsing) {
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

struct IntegerCase {
    const char* text;
    std::optional<int> expected;
};

TEST(DisplaySettings, StoredIntegerParsing) {
    const IntegerCase cases[] = {
        {"4", 4},
        {"0", 0},
        {" 7 ", 7},
        {"-2", -2},
        {"+3", 3},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"3.5", std::nullopt},
        {"9999999999", std::nullopt},
        {"+", std::nullopt},
        {"2 2", std::nullopt},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(parseStoredInteger(row.text), row.expected);
    }
}

TEST(DisplaySettings, AbsentKeysGiveTheDefaults) {
    const auto settings = readDisplaySettings([](const std::string&) { return std::nullopt; });
    EXPECT_EQ(settings, DisplaySettings{});
    EXPECT_EQ(settings.rowColorTheme, "blue");
    EXPECT_EQ(settings.registerFontSize, 14);
    EXPECT_EQ(settings.columnWidthWeights, defaultColumnWidthWeights());
}

TEST(DisplaySettings, StoredValuesReplaceOnlyWhatParses) {
    const std::map<std::string, std::string> stored = {
        {"row_color_theme", "purple"},     {"register_font_size", "16.0"},
        {"column_width_Payee", "letters"}, {"column_width_Comment", "0"},
        {"column_width_Sync", "12"},       {"column_width_Date", "-4"},
    };
    const auto settings = readDisplaySettings([&](const std::string& key) {
        const auto found = stored.find(key);
        return found == stored.end() ? std::nullopt : std::optional(found->second);
    });
    EXPECT_EQ(settings.rowColorTheme, "purple"); // taken as it is
    EXPECT_EQ(settings.registerFontSize, 16);
    const ColumnWidthWeights expected = {{"Date", -4},    {"Check", 1},   {"Payee", 4},
                                         {"Category", 2}, {"Comment", 0}, {"Payment", 3},
                                         {"Deposit", 3},  {"Balance", 3}, {"Transfer", 1},
                                         {"Clr", 1},      {"Sync", 12}};
    EXPECT_EQ(settings.columnWidthWeights, expected);
}

} // namespace
