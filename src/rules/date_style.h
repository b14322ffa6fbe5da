// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>
#include <string>
#include <string_view>

// How dates are shown: rows keep their dates as "YYYY-MM-DD" whatever the style.
enum class DateStyle { yearMonthDay, monthDayYear, dayMonthYear, dayMonthYearPoints };

struct DateStyleChoice {
    std::string_view label;
    std::string_view stored;
    DateStyle style;
};
inline constexpr std::array<DateStyleChoice, 4> dateStyleChoices = {{
    {"2025-03-31", "year_month_day", DateStyle::yearMonthDay},
    {"03/31/2025", "month_day_year", DateStyle::monthDayYear},
    {"31/03/2025", "day_month_year", DateStyle::dayMonthYear},
    {"31.03.2025", "day_month_year_points", DateStyle::dayMonthYearPoints},
}};

// A stored "YYYY-MM-DD" date in the style; any other text as it is, so that a malformed stored
// date still shows what is there.
std::string displayedDate(std::string_view isoDate, DateStyle style);
// A "YYYY-MM" month in the style's order: "2025-03", "03/2025" or "03.2025"; other texts as
// they are.
std::string displayedMonth(std::string_view yearMonth, DateStyle style);
