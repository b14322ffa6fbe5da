// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "rules/display_formats.h"
#include "rules/register_columns.h"

#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The rules behind the settings dialog, free of widgets.

struct RowColorThemeChoice {
    std::string_view label;
    std::string_view value;
};
inline constexpr std::array<RowColorThemeChoice, 5> rowColorThemeChoices = {{
    {"Light Blue", "blue"},
    {"Light Green", "green"},
    {"Light Yellow", "yellow"},
    {"Light Orange", "orange"},
    {"Light Gray", "gray"},
}};
// Position of the theme in rowColorThemeChoices; none for a stored name that is none of them.
std::optional<std::size_t> rowColorThemeIndex(std::string_view theme);

// The slider ranges; values stored outside them sit at the nearest end of their slider.
inline constexpr int minimumRegisterFontSize = 11;
inline constexpr int maximumRegisterFontSize = 18;
inline constexpr int minimumColumnWeight = 1;
inline constexpr int maximumColumnWeight = 8;
// The columns whose weights take part in the layout, in the dialog's order.
inline constexpr std::array<std::string_view, 6> adjustableWeightColumns = {
    "Date", "Check", "Payee", "Category", "Comment", "Transfer"};

// The nearest whole slider position for a value, kept inside the slider's range.
int sliderPosition(double value, int minimum, int maximum);

// "Register font size: " and the size as a whole number.
std::string registerFontSizeLabel(double fontSize);

// A real number as stored: shortest form that reads back the same, always with a decimal point
// (14 is "14.0", 11.5 is "11.5").
std::string realNumberText(double value);

// Automatic sync runs are on unless the stored value is exactly "false".
bool allowsAutomaticSync(const std::optional<std::string>& storedValue);

// What "Save" stores.
struct SettingsChoices {
    bool syncEnabled = false;
    bool automaticSync = true;
    bool requirePassword = false;
    std::string rowColorTheme;
    double registerFontSize = 14;
    ColumnWidthWeights columnWidthWeights;
    DisplayFormats formats;
    // An https origin as the sync layer accepts it, or empty for the built-in default.
    std::string serverBaseUrl;
};
// One "column_width_<title>" entry per weight, in its order.
std::vector<std::pair<std::string, std::string>>
columnWeightEntries(const ColumnWidthWeights& weights);

// The keys written after the device's sync switch ("sync_enabled", which has its own store
// operation), in the order they are written: automatic sync, the password lock, the theme, the
// font size and
// one "column_width_<title>" per weight in its order, the formats' keys, then the server address.
std::vector<std::pair<std::string, std::string>>
settingsEntriesToSave(const SettingsChoices& choices);

// The owner part of the dialog, from the user record (none when no user name is stored) and
// whether the server confirmed it.
struct OwnerSection {
    std::string currentUserLine;
    bool showsStatusNote = false;
    bool ownerActionsEnabled =
        false; // "Modify Current Account Owner" and "Forgot / Reset Password"
    bool showsRequirePassword = false;
};
OwnerSection ownerSection(const std::optional<nlohmann::json>& currentUserInfo,
                          bool onlineAccountAvailable);

// The record the dialog works with when the server could not confirm the owner: the stored
// user name untrimmed and the stored owner id ("" when absent).
nlohmann::json fallbackOwnerRecord(const std::string& userName,
                                   const std::optional<std::string>& ownerId);
