// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

// "YYYY-MM-DD" for a calendar date, the year written with at least four digits.
std::string formatIsoDate(std::chrono::year_month_day date);

// Reads "YYYY-M-D" style text (four-digit year, one- or two-digit month and day, nothing else
// after trimming) that names a real Gregorian date.
std::optional<std::chrono::year_month_day> parseLooseIsoDate(std::string_view text);

// Today's date in the local time zone.
std::chrono::year_month_day localToday();
