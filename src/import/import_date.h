// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The order of day, month and year in the dates of one file.
enum class DateOrder { yearMonthDay, monthDayYear, dayMonthYear };

// A file's date as "YYYY-MM-DD". The three numbers may be separated by "/", ".", "-" or
// spaces; an apostrophe before a two-digit year (QIF's 1/5'24) means 2000 and later; other
// two-digit years count from 1970 to 2069. In yearMonthDay order the year must have four
// digits, and "20240105" is read as well. A time of day after the date is left out. None for
// anything else or for a day the calendar lacks.
std::optional<std::string> parseImportDate(std::string_view text, DateOrder order);

// The order that reads the most of the samples (empty ones do not count), `preferred` among
// equals: "03/04/2024" alone fits both day-first and month-first orders.
DateOrder detectDateOrder(const std::vector<std::string>& samples, DateOrder preferred);
