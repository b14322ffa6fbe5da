// SPDX-License-Identifier: GPL-3.0-or-later

#include "rules/settings_form.h"

#include "models/app_state_keys.h"
#include "rules/display_settings.h"
#include "rules/json_value_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

// Converts between stored settings and what a settings dialog shows, without touching any store or
// widget. On the way in, rowColorThemeIndex and sliderPosition turn stored values into control
// positions, and ownerSection turns the user record into a text line and visibility flags. On the
// way out, settingsEntriesToSave flattens the choices into key and text pairs, taking the column
// part from columnWeightEntries. The functions share no state.
std::optional<std::size_t> rowColorThemeIndex(std::string_view theme) {
    for (std::size_t index = 0; index < rowColorThemeChoices.size(); ++index) {
        if (rowColorThemeChoices[index].value == theme) {
            return index;
        }
    }
    return std::nullopt;
}

int sliderPosition(double value, int minimum, int maximum) {
    // NaN would pass through std::clamp unchanged, and casting it to int is undefined. Infinities
    // also end up at the minimum, even positive infinity.
    if (!std::isfinite(value)) {
        return minimum;
    }
    // Clamping happens before the cast so that a huge value cannot overflow int. With a range of
    // 11 to 18, 11.5 gives 12 and 25 gives 18.
    return static_cast<int>(std::clamp(std::round(value), double(minimum), double(maximum)));
}

std::string registerFontSizeLabel(double fontSize) {
    char digits[32];
    // std::to_chars writes no terminating zero, so the text is built from the returned end
    // pointer. Rounding first shows 12.5 as 13, the position sliderPosition picks.
    const auto end = std::to_chars(digits, digits + sizeof digits, std::round(fontSize),
                                   std::chars_format::fixed, 0)
                         .ptr;
    return "Register font size: " + std::string(digits, end);
}

std::string realNumberText(double value) {
    char digits[64];
    // The 1e21 limit keeps fixed notation to 21 digits and a sign, well inside the buffer.
    const bool whole = std::isfinite(value) && std::trunc(value) == value && std::abs(value) < 1e21;
    const auto end =
        whole
            ? std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 0).ptr
            : std::to_chars(digits, digits + sizeof digits, value).ptr;
    std::string text(digits, end);
    if (whole) {
        text += ".0";
    }
    return text;
}

bool allowsAutomaticSync(const std::optional<std::string>& storedValue) {
    // An empty optional never equals a string, so a setting that was never stored leaves sync on.
    return storedValue != "false";
}

std::vector<std::pair<std::string, std::string>>
settingsEntriesToSave(const SettingsChoices& choices) {
    std::vector<std::pair<std::string, std::string>> entries = {
        {AppStateKey::automaticSync, choices.automaticSync ? "true" : "false"},
        {AppStateKey::requirePasswordOnOpen, choices.requirePassword ? "true" : "false"},
        {AppStateKey::rowColorTheme, choices.rowColorTheme},
        {AppStateKey::registerFontSize, realNumberText(choices.registerFontSize)},
    };
    const auto weights = columnWeightEntries(choices.columnWidthWeights);
    entries.insert(entries.end(), weights.begin(), weights.end());
    for (auto& entry : displayFormatEntries(choices.formats)) {
        entries.push_back(std::move(entry));
    }
    entries.emplace_back(AppStateKey::serverBaseUrl, choices.serverBaseUrl);
    return entries;
}

std::vector<std::pair<std::string, std::string>>
columnWeightEntries(const ColumnWidthWeights& weights) {
    std::vector<std::pair<std::string, std::string>> entries;
    for (const auto& [title, weight] : weights) {
        entries.emplace_back(columnWidthKey(title), columnWeightText(weight));
    }
    return entries;
}

OwnerSection ownerSection(const std::optional<nlohmann::json>& currentUserInfo,
                          bool onlineAccountAvailable) {
    OwnerSection section;
    std::string userName = "(not set)";
    if (currentUserInfo && currentUserInfo->is_object()) {
        const auto found = currentUserInfo->find("username");
        if (found != currentUserInfo->end() && !found->is_null()) {
            userName = jsonValueText(*found);
        }
    }
    section.currentUserLine = "Current User: " + userName;
    // Only the presence of a record counts here. A record without a usable "username" still shows
    // the password option, although its line reads "(not set)".
    const bool hasRecord = currentUserInfo.has_value();
    section.showsStatusNote = hasRecord && !onlineAccountAvailable;
    section.ownerActionsEnabled = hasRecord && onlineAccountAvailable;
    section.showsRequirePassword = hasRecord;
    return section;
}

nlohmann::json fallbackOwnerRecord(const std::string& userName,
                                   const std::optional<std::string>& ownerId) {
    return {{"username", userName}, {"id", ownerId.value_or("")}};
}
