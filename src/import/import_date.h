// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The order of day, month and year in the dates of one file.
enum class DateOrder { yearMonthDay, monthDayYear, dayMonthYear };

// A file's date as "YYYY-MM-DD". The three numbers may be separated by "/", ".", "-" or
// spaces, and the year by an apostrophe (Quicken's "1/5'24"). Two-digit years count from 1970 to
// 2069; a one-digit year after an apostrophe ("8/31' 0") is one from 2000 to 2009. In yearMonthDay
// order the year must have four digits, and "20240105" is read as well. A time of day after the
// date is left out. None for anything else or for a day the calendar lacks.
std::optional<std::string> parseImportDate(std::string_view text, DateOrder order);

// The order that reads the most of the samples (empty ones do not count), `preferred` among
// equals: "03/04/2024" alone fits both day-first and month-first orders.
DateOrder detectDateOrder(const std::vector<std::string>& samples, DateOrder preferred);

// Whether the dates read both day first and month first, giving other dates: "10/11/2026" and
// "03/04/2026" do, and one date with a day past 12 anywhere decides the order. Dates that read in
// neither order (ISO dates, empty texts) decide nothing.
bool isDateOrderAmbiguous(const std::vector<std::string>& samples);
