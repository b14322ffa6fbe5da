// SPDX-License-Identifier: GPL-3.0-or-later

#include "rules/calendar_date.h"

#include "common/local_time.h"
#include "common/text.h"

#include <cstdio>
#include <ctime>
#include <regex>

// Turns calendar dates into ISO text and back, and supplies the current local day. Parsing checks
// the shape first and the calendar second, so 2025-2-30 passes the pattern and is then turned down
// as no real day.
std::string formatIsoDate(std::chrono::year_month_day date) {
    // Holds a signed five-digit year with three-digit month and day, 14 characters, plus the
    // terminator.
    char text[16];
    const int length =
        std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                      static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return std::string(text, length);
}

std::optional<std::chrono::year_month_day> parseLooseIsoDate(std::string_view text) {
    static const std::regex datePattern(R"((\d{4})-(\d{1,2})-(\d{1,2}))");
    // The match results keep iterators into this string, so it has to outlive them.
    const std::string candidate = trimmed(text);
    std::smatch parts;
    if (!std::regex_match(candidate, parts, datePattern)) {
        return std::nullopt;
    }
    const std::chrono::year_month_day date{
        std::chrono::year(std::stoi(parts[1].str())),
        std::chrono::month(static_cast<unsigned>(std::stoi(parts[2].str()))),
        std::chrono::day(static_cast<unsigned>(std::stoi(parts[3].str())))};
    if (!date.ok()) {
        return std::nullopt;
    }
    return date;
}

std::chrono::year_month_day localToday() {
    const std::time_t now = std::time(nullptr);
    const std::tm local = localCalendarTime(now);
    // The C calendar counts years from 1900 and months from 0: 125 and 2 mean March 2025.
    return std::chrono::year_month_day{std::chrono::year(local.tm_year + 1900),
                                       std::chrono::month(static_cast<unsigned>(local.tm_mon + 1)),
                                       std::chrono::day(static_cast<unsigned>(local.tm_mday))};
}
