// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/common/calendar_text.h"

#include <chrono>

namespace korrowin::server::common {

namespace {
// Reads `count` digits at `position` into `value` and moves past them.
bool digits(std::string_view text, std::size_t& position, std::size_t count, unsigned& value) {
    // Callers keep position at or below text.size(), so the unsigned subtraction cannot wrap
    // around.
    if (text.size() - position < count) {
        return false;
    }
    value = 0;
    for (std::size_t end = position + count; position < end; ++position) {
        const char c = text[position];
        if (c < '0' || c > '9') {
            return false;
        }
        // "2024" builds up as 2, 20, 202, 2024; with at most four digits asked for, the value
        // cannot overflow.
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return true;
}

// Moves position only on a match, which lets zone try for an optional colon.
bool character(std::string_view text, std::size_t& position, char expected) {
    if (position >= text.size() || text[position] != expected) {
        return false;
    }
    ++position;
    return true;
}

// Hands the year back because the callers differ on year 0: isCalendarDate takes it, isServerTime
// does not.
bool date(std::string_view text, std::size_t& position, unsigned& year) {
    unsigned month = 0;
    unsigned day = 0;
    if (!digits(text, position, 4, year) || !character(text, position, '-') ||
        !digits(text, position, 2, month) || !character(text, position, '-') ||
        !digits(text, position, 2, day)) {
        return false;
    }
    const std::chrono::year_month_day calendar{std::chrono::year(static_cast<int>(year)),
                                               std::chrono::month(month), std::chrono::day(day)};
    // ok() knows month lengths and leap years: 2024-02-29 passes, while 2023-02-29 and month 13
    // fail.
    return calendar.ok();
}

bool timeOfDay(std::string_view text, std::size_t& position) {
    unsigned hour = 0;
    unsigned minute = 0;
    unsigned second = 0;
    // Each range is tested right after its digits are read; a leap second written as 60 is
    // refused.
    return digits(text, position, 2, hour) && hour <= 23 && character(text, position, ':') &&
           digits(text, position, 2, minute) && minute <= 59 && character(text, position, ':') &&
           digits(text, position, 2, second) && second <= 59;
}

bool fraction(std::string_view text, std::size_t& position) {
    // No full stop means no fraction, which is fine, and position stays where it is for zone.
    if (position == text.size() || text[position] != '.') {
        return true;
    }
    ++position;
    std::size_t count = 0;
    while (position < text.size() && text[position] >= '0' && text[position] <= '9') {
        ++position;
        ++count;
    }
    // The whole run of digits is consumed before counting, so a bare "." and ten or more decimals
    // both fail here.
    return count >= 1 && count <= 9;
}

// PostgreSQL takes offsets up to 15:59.
bool zone(std::string_view text, std::size_t& position) {
    if (position == text.size()) {
        return true;
    }
    if (text[position] == 'Z') {
        ++position;
        return true;
    }
    if (text[position] != '+' && text[position] != '-') {
        return false;
    }
    ++position;
    unsigned hours = 0;
    unsigned minutes = 0;
    if (!digits(text, position, 2, hours) || hours > 15) {
        return false;
    }
    // An offset of hours alone, such as "+05", is complete.
    if (position == text.size()) {
        return true;
    }
    // The result is ignored because the colon is optional: "+0530" and "+05:30" both go on to the
    // minutes. "+05:" fails there, as no digits are left.
    character(text, position, ':');
    return digits(text, position, 2, minutes) && minutes <= 59;
}
} // namespace

bool isCalendarDate(std::string_view text) {
    std::size_t position = 0;
    unsigned year = 0;
    // Requiring the end of the text refuses anything after the date, such as "2024-05-01T".
    return date(text, position, year) && position == text.size();
}

bool isServerTime(std::string_view text) {
    std::size_t position = 0;
    unsigned year = 0;
    // The end of the text is tested before text[position] is read, so a date alone is refused
    // without reading past it.
    if (!date(text, position, year) || year == 0 || position == text.size() ||
        (text[position] != 'T' && text[position] != ' ')) {
        return false;
    }
    ++position;
    // The parts share position and must run in this order, each starting where the one before
    // stopped.
    return timeOfDay(text, position) && fraction(text, position) && zone(text, position) &&
           position == text.size();
}

} // namespace korrowin::server::common
