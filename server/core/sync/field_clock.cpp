// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/sync/field_clock.h"

#include <algorithm>
#include <cstdio>

namespace korrowin::server::sync {

namespace {
// Checks and builds clock texts by fixed positions: digits at 0 to 14, a hyphen at 15, digits at
// 16 to 20, a hyphen at 21 and the device from 22 on.
constexpr std::size_t millisecondDigits = 15;
constexpr std::size_t counterDigits = 5;
constexpr std::size_t deviceStart = millisecondDigits + 1 + counterDigits + 1;
constexpr std::size_t longestDevice = 64;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isDeviceCharacter(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'z') || c == '-';
}
} // namespace

bool isFieldClock(std::string_view text) {
    // Must come first: the reads at fixed positions below need the 23 characters it ensures. The
    // longest text accepted has 86.
    if (text.size() <= deviceStart || text.size() > deviceStart + longestDevice) {
        return false;
    }
    const auto digits = [&](std::size_t from, std::size_t count) {
        return std::all_of(text.begin() + from, text.begin() + from + count, isDigit);
    };
    return digits(0, millisecondDigits) && text[millisecondDigits] == '-' &&
           digits(millisecondDigits + 1, counterDigits) && text[deviceStart - 1] == '-' &&
           std::all_of(text.begin() + deviceStart, text.end(), isDeviceCharacter);
}

std::string serverFieldClock(long long stampMicroseconds) {
    char text[64];
    // The zero padding keeps text order equal to number order: 1700000000123456 gives
    // "001700000000123-00456-server".
    std::snprintf(text, sizeof text, "%015lld-%05lld-server", stampMicroseconds / 1000,
                  stampMicroseconds % 1000);
    return text;
}

} // namespace korrowin::server::sync
