// SPDX-License-Identifier: GPL-3.0-or-later

#include "common/field_clock.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace {
constexpr std::size_t millisecondDigits = 15;
constexpr std::size_t counterDigits = 5;
// 15 digits, a dash, 5 digits and a dash put the device at index 22.
constexpr std::size_t deviceStart = millisecondDigits + 1 + counterDigits + 1;
constexpr std::size_t longestDevice = 64;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isDeviceText(std::string_view text) {
    return !text.empty() && text.size() <= longestDevice &&
           std::all_of(text.begin(), text.end(),
                       [](char c) { return isDigit(c) || (c >= 'a' && c <= 'z') || c == '-'; });
}

// The digit test comes first because from_chars would accept a minus sign and stop quietly at a
// letter. Callers pass 15 or 5 characters, which fit in 64 bits, so its result needs no check.
std::optional<std::int64_t> digits(std::string_view text) {
    if (!std::all_of(text.begin(), text.end(), isDigit)) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}
} // namespace

std::string FieldClock::text() const {
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "%015lld-%05lld-", static_cast<long long>(milliseconds),
                  static_cast<long long>(counter));
    return prefix + device;
}

std::optional<FieldClock> FieldClock::parse(std::string_view text) {
    // The length is tested first, so both dash positions can be read and at least one character is
    // left for the device.
    if (text.size() <= deviceStart || text[millisecondDigits] != '-' ||
        text[deviceStart - 1] != '-') {
        return std::nullopt;
    }
    const auto milliseconds = digits(text.substr(0, millisecondDigits));
    const auto counter = digits(text.substr(millisecondDigits + 1, counterDigits));
    const auto device = text.substr(deviceStart);
    if (!milliseconds || !counter || !isDeviceText(device)) {
        return std::nullopt;
    }
    return FieldClock{*milliseconds, *counter, std::string(device)};
}

FieldClock nextFieldClock(const std::optional<FieldClock>& last, std::int64_t nowMilliseconds,
                          const std::string& device) {
    // Only a wall clock strictly ahead of the last clock restarts the counter. Otherwise the last
    // milliseconds are kept and the counter rises: after 1000/7, a wall time of 990 gives 1000/8,
    // and after 1000/99999 it gives 1001/0.
    if (!last || nowMilliseconds > last->milliseconds) {
        return {nowMilliseconds, 0, device};
    }
    if (last->counter < FieldClock::largestCounter) {
        return {last->milliseconds, last->counter + 1, device};
    }
    // The counter is spent: the clock runs ahead of the wall clock by a millisecond.
    return {last->milliseconds + 1, 0, device};
}
