// SPDX-License-Identifier: GPL-3.0-or-later

#include "rules/display_settings.h"

#include "common/text.h"
#include "models/app_state_keys.h"

#include <charconv>
#include <cmath>

namespace {

constexpr double defaultFontSize = 14;

// from_chars takes no leading '+', which stored settings may carry.
std::string_view withoutPlusSign(std::string_view text) {
    if (text.starts_with('+') && text.size() > 1 && text[1] != '-') {
        text.remove_prefix(1);
    }
    return text;
}

} // namespace

double parseRegisterFontSize(const std::optional<std::string>& stored) {
    const std::string text = trimmed(stored.value_or("14"));
    const std::string_view digits = withoutPlusSign(text);
    double value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size() || !std::isfinite(value)) {
        return defaultFontSize;
    }
    return value;
}

std::optional<int> parseStoredInteger(std::string_view text) {
    const std::string clean = trimmed(text);
    const std::string_view digits = withoutPlusSign(clean);
    int value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return value;
}

std::string columnWidthKey(std::string_view columnTitle) {
    return AppStateKey::columnWidthPrefix + std::string(columnTitle);
}

DisplaySettings readDisplaySettings(const AppStateReader& readAppState) {
    DisplaySettings settings;
    settings.rowColorTheme = readAppState(AppStateKey::rowColorTheme).value_or("blue");
    settings.registerFontSize = parseRegisterFontSize(readAppState(AppStateKey::registerFontSize));
    for (auto& [title, weight] : settings.columnWidthWeights) {
        if (const auto stored = readAppState(columnWidthKey(title))) {
            weight = parseStoredInteger(*stored).value_or(weight);
        }
    }
    return settings;
}
