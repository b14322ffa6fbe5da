// SPDX-License-Identifier: GPL-3.0-or-later

#include "rules/decimal_amount.h"

#include "common/text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace {
// Moves past the ASCII digits at `at` and returns how many there were.
std::size_t skipDigits(std::string_view text, std::size_t& at) {
    const std::size_t start = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        ++at;
    }
    return at - start;
}

// [+-]? (digits [. digits] | . digits) ([eE] [+-]? digits)?, checked in one pass. A regular
// expression backtracked for seconds over a thousand typed digits with a stray letter after
// them, and recursed once per character, overflowing the stack on a long pasted text.
bool isDecimalNumberText(std::string_view text) {
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        ++at;
    }
    std::size_t mantissaDigits = skipDigits(text, at);
    if (at < text.size() && text[at] == '.') {
        ++at;
        mantissaDigits += skipDigits(text, at);
    }
    if (mantissaDigits == 0) {
        return false;
    }
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
            ++at;
        }
        if (skipDigits(text, at) == 0) {
            return false;
        }
    }
    return at == text.size();
}
} // namespace

std::optional<double> parseDecimalNumber(std::string_view text) {
    const std::string candidate = trimmed(text);
    if (!isDecimalNumberText(candidate)) {
        return std::nullopt;
    }
    // from_chars takes no leading "+"; the check has already vouched for the rest.
    const std::string_view digits = candidate.starts_with('+')
                                        ? std::string_view(candidate).substr(1)
                                        : std::string_view(candidate);
    double value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error == std::errc::result_out_of_range || end != digits.data() + digits.size() ||
        !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::int64_t> centsFromDecimal(double value) {
    const double cents = std::round(value * 100.0); // std::round takes halves away from zero
    // The typed double is off by up to half its last place, and so is the product: beyond about
    // 2^44 units the two together pass half a cent, and "44444444444444.09" became ...410 cents
    // (a shown amount read back as another). Up to 9,999,999,999,999.99 both stay below a
    // quarter of a cent, so every amount written with two decimals reads back to its own cents.
    constexpr double largestExactCents = 999999999999999.0;
    if (!std::isfinite(cents) || std::fabs(cents) > largestExactCents) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(cents);
}

std::string formatDecimalAmount(std::int64_t cents) {
    const std::uint64_t magnitude = cents < 0 ? static_cast<std::uint64_t>(-(cents + 1)) + 1
                                              : static_cast<std::uint64_t>(cents);
    char text[32];
    const int length = std::snprintf(text, sizeof text, "%s%llu.%02llu", cents < 0 ? "-" : "",
                                     static_cast<unsigned long long>(magnitude / 100),
                                     static_cast<unsigned long long>(magnitude % 100));
    return std::string(text, length);
}
