// SPDX-License-Identifier: GPL-3.0-or-later

#include "rules/display_settings.h"

#include "common/text.h"
#include "models/app_state_keys.h"

#include <charconv>
#include <cmath>

namespace {

// Reads the register's look from the app state and writes column weights as text. Each value is
// looked up by key and falls back on its own, so one bad entry leaves the others in force. Font
// size and column weights share one strict number parser.
constexpr double defaultFontSize = 14;

// from_chars takes no leading '+', which stored settings may carry.
std::string_view withoutPlusSign(std::string_view text) {
    // A plus before a minus stays, so "+-5" fails to parse instead of passing as -5; a lone "+"
    // stays and fails too.
    if (text.starts_with('+') && text.size() > 1 && text[1] != '-') {
        text.remove_prefix(1);
    }
    return text;
}

} // namespace

double parseRegisterFontSize(const std::optional<std::string>& stored) {
    return stored ? parseStoredNumber(*stored).value_or(defaultFontSize) : defaultFontSize;
}

std::optional<double> parseStoredNumber(std::string_view text) {
    const std::string clean = trimmed(text);
    const std::string_view digits = withoutPlusSign(clean);
    double value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Parsing stops at the first character it cannot use, so "14pt" is caught by the end test. The
    // finite test is needed because from_chars accepts "inf" and "nan".
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
        !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::string columnWidthKey(std::string_view columnTitle) {
    return AppStateKey::columnWidthPrefix + std::string(columnTitle);
}

std::string columnWeightText(double weight) {
    char digits[64];
    // The shortest form would turn 100000 into "1e+05", so whole weights are written in fixed
    // notation; the limit keeps their digits within the buffer.
    const bool whole = std::trunc(weight) == weight && std::abs(weight) < 1e15;
    const auto end =
        whole
            ? std::to_chars(digits, digits + sizeof digits, weight, std::chars_format::fixed, 0).ptr
            : std::to_chars(digits, digits + sizeof digits, weight).ptr;
    return {digits, end};
}

DisplaySettings readDisplaySettings(const AppStateReader& readAppState) {
    DisplaySettings settings;
    settings.rowColorTheme = readAppState(AppStateKey::rowColorTheme).value_or("blue");
    settings.registerFontSize = parseRegisterFontSize(readAppState(AppStateKey::registerFontSize));
    // The default weights determine which keys are read, and binding by reference writes each
    // stored weight straight into `settings`.
    for (auto& [title, weight] : settings.columnWidthWeights) {
        if (const auto stored = readAppState(columnWidthKey(title))) {
            weight = parseStoredNumber(*stored).value_or(weight);
        }
    }
    settings.formats = readDisplayFormats(readAppState);
    return settings;
}
