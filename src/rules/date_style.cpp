// SPDX-License-Identifier: GPL-3.0-or-later

#include "rules/date_style.h"

namespace {

// Rearranges stored ISO dates and months for display by cutting them at fixed positions. Both
// public functions test the shape before cutting and hand back unchanged what does not fit, so no
// slice reaches past the end of a short text.
bool isDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// "YYYY-MM-DD" by its shape; whether the day exists does not matter for showing it.
bool hasIsoShape(std::string_view date) {
    return date.size() == 10 && date[4] == '-' && date[7] == '-' && isDigits(date.substr(0, 4)) &&
           isDigits(date.substr(5, 2)) && isDigits(date.substr(8, 2));
}

} // namespace

std::string displayedDate(std::string_view isoDate, DateStyle style) {
    if (style == DateStyle::yearMonthDay || !hasIsoShape(isoDate)) {
        return std::string(isoDate);
    }
    const std::string_view year = isoDate.substr(0, 4);
    const std::string_view month = isoDate.substr(5, 2);
    const std::string_view day = isoDate.substr(8, 2);
    // The parts are views into the caller's text; copying the first into a string gives the result
    // storage of its own.
    const auto joined = [](std::string_view first, std::string_view second, std::string_view third,
                           char mark) {
        std::string text(first);
        text += mark;
        text += second;
        text += mark;
        text += third;
        return text;
    };
    switch (style) {
    case DateStyle::monthDayYear:
        return joined(month, day, year, '/');
    case DateStyle::dayMonthYear:
        return joined(day, month, year, '/');
    case DateStyle::dayMonthYearPoints:
        return joined(day, month, year, '.');
    case DateStyle::yearMonthDay:
        // The early return above has already dealt with this style; the case keeps the switch
        // complete over the enum.
        break;
    }
    return std::string(isoDate);
}

std::string displayedMonth(std::string_view yearMonth, DateStyle style) {
    // Only the shape is tested, so 2025-13 passes and shows as 13/2025.
    const bool monthShape = yearMonth.size() == 7 && yearMonth[4] == '-' &&
                            isDigits(yearMonth.substr(0, 4)) && isDigits(yearMonth.substr(5, 2));
    if (style == DateStyle::yearMonthDay || !monthShape) {
        return std::string(yearMonth);
    }
    // Without a day, the month-first and day-first slash styles look the same, so only the mark
    // has to be chosen.
    const char mark = style == DateStyle::dayMonthYearPoints ? '.' : '/';
    return std::string(yearMonth.substr(5, 2)) + mark + std::string(yearMonth.substr(0, 4));
}
