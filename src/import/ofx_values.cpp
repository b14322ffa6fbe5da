// SPDX-License-Identifier: GPL-3.0-or-later

#include "import/ofx_values.h"

#include "rules/calendar_date.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <limits>

namespace {

// Turns the text of OFX date and amount elements into an ISO date and a count of cents. Both
// readers check the shape of the text before converting it and give none at the first thing that
// does not fit. The time and zone helpers only validate: what they accept has no effect on the
// resulting date.
bool isDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// Holds for empty text too, so callers that need a digit test for emptiness themselves.
bool allDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), isDigit);
}

// Checks neither digits nor overflow: the caller must have done the first, and passes four digits
// at most.
int numberOf(std::string_view digits) {
    int value = 0;
    for (const char c : digits) {
        value = value * 10 + (c - '0');
    }
    return value;
}

// "HHMMSS.XXX" and its shorter forms "HH", "HHMM", "HHMMSS": an even number of digits, up to six,
// then milliseconds only after whole seconds. Some servers write a colon before the milliseconds.
bool isTimeOfDay(std::string_view time) {
    const auto mark = time.find_first_of(".:");
    const auto clock = time.substr(0, mark);
    if (!allDigits(clock) || clock.size() % 2 != 0 || clock.size() > 6) {
        return false;
    }
    if (mark == std::string_view::npos) {
        return true;
    }
    const auto fraction = time.substr(mark + 1);
    return clock.size() == 6 && !fraction.empty() && fraction.size() <= 3 && allDigits(fraction);
}

// "[-5:EST]", "[+10]", "[0:GMT]", "[-3.30:NST]": an offset in hours, optionally with a name.
bool isZone(std::string_view zone) {
    if (zone.size() < 3 || zone.front() != '[' || zone.back() != ']') {
        return false;
    }
    zone = zone.substr(1, zone.size() - 2);
    const auto offset = zone.substr(0, zone.find(':'));
    auto hours = offset;
    if (!hours.empty() && (hours.front() == '-' || hours.front() == '+')) {
        hours.remove_prefix(1);
    }
    const auto dot = hours.find('.');
    // For "[-3.30:NST]" hours is "3.30" and dot is 1, with digits on both sides. dot != 0 refuses
    // ".30", whose empty left side allDigits would accept.
    return !hours.empty() && hours.size() <= 5 && allDigits(hours.substr(0, dot)) &&
           (dot == std::string_view::npos || allDigits(hours.substr(dot + 1))) && dot != 0;
}

} // namespace

std::optional<std::string> ofxCalendarDate(std::string_view text) {
    if (text.size() < 8 || !allDigits(text.substr(0, 8))) {
        return std::nullopt;
    }
    auto rest = text.substr(8);
    const auto zoneStart = rest.find('[');
    if (zoneStart != std::string_view::npos && !isZone(rest.substr(zoneStart))) {
        return std::nullopt;
    }
    const auto time = rest.substr(0, zoneStart);
    if (!time.empty() && !isTimeOfDay(time)) {
        return std::nullopt;
    }
    const std::chrono::year_month_day date{
        std::chrono::year(numberOf(text.substr(0, 4))),
        std::chrono::month(static_cast<unsigned>(numberOf(text.substr(4, 2)))),
        std::chrono::day(static_cast<unsigned>(numberOf(text.substr(6, 2))))};
    if (!date.ok()) {
        return std::nullopt;
    }
    return formatIsoDate(date);
}

std::optional<std::int64_t> ofxAmountCents(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    const auto mark = text.find_first_of(".,");
    const auto whole = text.substr(0, mark);
    const auto decimals =
        mark == std::string_view::npos ? std::string_view() : text.substr(mark + 1);
    // One side may be empty but not both: "5." and ".5" are amounts, "." and a lone sign are not.
    if ((whole.empty() && decimals.empty()) || !allDigits(whole) || !allDigits(decimals)) {
        return std::nullopt;
    }
    constexpr auto limit = std::numeric_limits<std::int64_t>::max();
    std::int64_t cents = 0;
    for (const char digit : whole) {
        const int d = digit - '0';
        // The same test as cents * 10 + d > limit, rearranged so that the test itself cannot
        // overflow.
        if (cents > (limit - d) / 10) {
            return std::nullopt;
        }
        cents = cents * 10 + d;
    }
    if (cents > limit / 100) {
        return std::nullopt;
    }
    cents *= 100;
    // Places past the end count as zero, so "4.2" gives 20 hundredths and 420 cents in all.
    const auto decimalAt = [&](std::size_t i) {
        return i < decimals.size() ? decimals[i] - '0' : 0;
    };
    // For "-1.2350" this is 23, making 123 cents; the third decimal, 5, lifts that to 124, and the
    // sign gives -124. Decimals after the third do not matter.
    const int hundredths = decimalAt(0) * 10 + decimalAt(1);
    if (cents > limit - hundredths) {
        return std::nullopt;
    }
    cents += hundredths;
    // Half away from zero: the sign is applied after rounding the magnitude.
    if (decimalAt(2) >= 5) {
        if (cents == limit) {
            return std::nullopt;
        }
        ++cents;
    }
    // The magnitude is at most the 64-bit maximum, so negating it cannot overflow.
    return negative ? -cents : cents;
}
