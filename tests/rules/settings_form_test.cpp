// SPDX-License-Identifier: GPL-3.0-or-later

#include "rules/settings_form.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Exercises the rules behind the settings form by calling them directly with literal input, with
// no window or server involved. Stored values are turned into what the form shows (a theme index,
// a slider position, a label, the owner section), and the form's choices are turned back into an
// ordered list of key and text pairs for saving. The tests share no state, but within the save
// test one set of choices is changed step by step, so its later checks build on the earlier
// assignments.
TEST(SettingsForm, ThemeChoicesInTheirOrder) {
    std::vector<std::pair<std::string, std::string>> choices;
    for (const auto& choice : rowColorThemeChoices) {
        choices.emplace_back(choice.label, choice.value);
    }
    EXPECT_EQ(choices, (std::vector<std::pair<std::string, std::string>>{{"Light Blue", "blue"},
                                                                         {"Light Green", "green"},
                                                                         {"Light Yellow", "yellow"},
                                                                         {"Light Orange", "orange"},
                                                                         {"Light Gray", "gray"}}));
    // The lookup goes by stored value and is case-sensitive: "gray" is the fifth entry and gives
    // 4, while "Gray" gives nothing. A caller must be ready for an empty result, since an unknown
    // theme is not replaced by the first one.
    EXPECT_EQ(rowColorThemeIndex("blue"), 0u);
    EXPECT_EQ(rowColorThemeIndex("gray"), 4u);
    EXPECT_EQ(rowColorThemeIndex("Gray"), std::nullopt);
    EXPECT_EQ(rowColorThemeIndex("purple"), std::nullopt);
}

TEST(SettingsForm, StoredValuesSitInsideTheirSlider) {
    struct Case {
        double value;
        int expected;
    };
    // Values inside the range are rounded, with a half going up (16.5 becomes 17), and values
    // outside it are pulled to the nearest end: 9 to 11, 40 to 18. NaN compares false with both
    // ends, so it needs a rule of its own and lands on the minimum.
    const Case fontCases[] = {
        {14, 14},   {11, 11},   {18, 18},
        {16.4, 16}, {16.5, 17}, {9, 11},
        {40, 18},   {-3, 11},   {std::numeric_limits<double>::quiet_NaN(), 11},
    };
    for (const auto& c : fontCases) {
        EXPECT_EQ(sliderPosition(c.value, minimumRegisterFontSize, maximumRegisterFontSize),
                  c.expected)
            << c.value;
    }
    // Column weights go through the same function with their own limits: 0 is raised to 1 and 12
    // is lowered to 8.
    EXPECT_EQ(sliderPosition(0, minimumColumnWeight, maximumColumnWeight), 1);
    EXPECT_EQ(sliderPosition(12, minimumColumnWeight, maximumColumnWeight), 8);
    EXPECT_EQ(sliderPosition(5, minimumColumnWeight, maximumColumnWeight), 5);
}

TEST(SettingsForm, FontSizeTexts) {
    EXPECT_EQ(registerFontSizeLabel(14), "Register font size: 14");
    // The label rounds to a whole number for display, while the stored text of the same 11.5 below
    // keeps its fraction.
    EXPECT_EQ(registerFontSizeLabel(11.5), "Register font size: 12");
    EXPECT_EQ(registerFontSizeLabel(16.2), "Register font size: 16");

    // Whole numbers keep a decimal point with one zero, fractions are not padded or cut, and even
    // 1e20 is written out without an exponent. No range is applied here: 0 and -3 pass through
    // unchanged.
    const std::pair<double, const char*> stored[] = {
        {14, "14.0"},
        {16, "16.0"},
        {11.5, "11.5"},
        {0, "0.0"},
        {-3, "-3.0"},
        {12.25, "12.25"},
        {1e20, "100000000000000000000.0"},
    };
    for (const auto& [value, text] : stored) {
        EXPECT_EQ(realNumberText(value), text) << value;
    }
}

TEST(SettingsForm, SaveWritesEveryKeyInItsOrder) {
    SettingsChoices choices{.syncEnabled = true,
                            .requirePassword = false,
                            .rowColorTheme = "green",
                            .registerFontSize = 16,
                            .columnWidthWeights = defaultColumnWidthWeights(),
                            .serverBaseUrl = "https://sync.example.org:8443"};
    // The weights are reached by position, so 2 and 3 must stay the places of Payee and Category
    // in the default list. If that order changes, these lines alter other columns.
    choices.columnWidthWeights[2].second = 7;    // Payee
    choices.columnWidthWeights[3].second = 2.35; // Category, as a drag leaves it
    // Order is part of the expectation, because whole vectors are compared. The font size is
    // written as "16.0" but a whole column weight as plain "7". The currency, mark and date
    // entries are not assigned in this test, so they show what is written when nobody has chosen.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"automatic_sync", "true"},
        {"require_password_on_open", "false"},
        {"row_color_theme", "green"},
        {"register_font_size", "16.0"},
        {"column_width_Date", "1"},
        {"column_width_Check", "1"},
        {"column_width_Payee", "7"},
        {"column_width_Category", "2.35"},
        {"column_width_Comment", "5"},
        {"column_width_Payment", "3"},
        {"column_width_Deposit", "3"},
        {"column_width_Balance", "3"},
        {"column_width_Transfer", "1"},
        {"column_width_Clr", "1"},
        {"column_width_Sync", "1"},
        {"currency_symbol", "$"},
        {"currency_symbol_placement", "before"},
        {"decimal_mark", "point"},
        {"grouping_mark", "none"},
        {"date_style", "year_month_day"},
        {"server_base_url", "https://sync.example.org:8443"},
    };
    EXPECT_EQ(settingsEntriesToSave(choices), expected);

    choices.automaticSync = false;
    choices.requirePassword = true;
    choices.rowColorTheme = "purple"; // a stored unknown theme is written back as it was
    // The checks below pick entries by index and rely on the order asserted above, where the theme
    // is the third entry.
    const auto entries = settingsEntriesToSave(choices);
    EXPECT_EQ(entries[0].second, "false");
    EXPECT_EQ(entries[1].second, "true");
    EXPECT_EQ(entries[2].second, "purple");
    choices.serverBaseUrl.clear(); // the empty text asks for the built-in default again
    // The address must stay the last entry for back() to find it. Clearing it still writes the key
    // with an empty text instead of dropping the entry.
    EXPECT_EQ(settingsEntriesToSave(choices).back(),
              (std::pair<std::string, std::string>{"server_base_url", ""}));
}

TEST(SettingsForm, AutomaticSyncIsOnUnlessTurnedOff) {
    // Of these stored forms just "false" turns syncing off; an absent or empty value counts as on.
    const std::vector<std::pair<std::optional<std::string>, bool>> stored = {
        {std::nullopt, true}, {"true", true}, {"", true}, {"false", false}};
    for (const auto& [value, allowed] : stored) {
        EXPECT_EQ(allowsAutomaticSync(value), allowed) << value.value_or("(absent)");
    }
}

TEST(SettingsForm, OwnerSectionFollowsTheRecordAndItsSource) {
    struct Case {
        const char* name;
        std::optional<nlohmann::json> record;
        bool online;
        std::string line;
        bool note;
        bool actions;
        bool requirePassword;
    };
    // The flags follow different conditions: the password option needs a record, the owner actions
    // need a record confirmed online, and the note appears for a record that is not confirmed. A
    // missing or null name reads "(not set)", a number is shown as its digits, and the spaces
    // around " alice " are kept.
    const Case cases[] = {
        {"no user stored", std::nullopt, false, "Current User: (not set)", false, false, false},
        {"confirmed online", nlohmann::json{{"username", "alice"}, {"email", "a@b.c"}}, true,
         "Current User: alice", false, true, true},
        {"fallback record", fallbackOwnerRecord(" alice ", "uuid"), false, "Current User:  alice ",
         true, false, true},
        {"record without a name", nlohmann::json{{"id", "x"}}, true, "Current User: (not set)",
         false, true, true},
        {"null name", nlohmann::json{{"username", nullptr}}, true, "Current User: (not set)", false,
         true, true},
        {"numeric name", nlohmann::json{{"username", 42}}, true, "Current User: 42", false, true,
         true},
    };
    for (const auto& c : cases) {
        const OwnerSection section = ownerSection(c.record, c.online);
        EXPECT_EQ(section.currentUserLine, c.line) << c.name;
        EXPECT_EQ(section.showsStatusNote, c.note) << c.name;
        EXPECT_EQ(section.ownerActionsEnabled, c.actions) << c.name;
        EXPECT_EQ(section.showsRequirePassword, c.requirePassword) << c.name;
    }
}

TEST(SettingsForm, FallbackRecordKeepsTheStoredValues) {
    // The name is not trimmed. An absent id becomes an empty text, not null, so both keys hold
    // texts either way.
    EXPECT_EQ(fallbackOwnerRecord("  alice ", "uuid-1"),
              (nlohmann::json{{"username", "  alice "}, {"id", "uuid-1"}}));
    EXPECT_EQ(fallbackOwnerRecord("alice", std::nullopt),
              (nlohmann::json{{"username", "alice"}, {"id", ""}}));
}

} // namespace
