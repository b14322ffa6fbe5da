// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string_view>

namespace korrowin::server::common {

// Dates and times as clients write them, read in one pass without a regular expression
// (libstdc++'s recurse once per character of the input).

// "YYYY-MM-DD" naming a real Gregorian date, years 0000 to 9999 as the program keeps them.
bool isCalendarDate(std::string_view text);

// A time as the server hands it out in "server_time" and takes it back as "since":
// "YYYY-MM-DDTHH:MM:SS" (or a space for the T), up to nine decimals of a second, and "Z" or an
// offset "+HH", "+HHMM" or "+HH:MM". Every field must be in range; the year from 0001, as
// PostgreSQL has no year 0.
bool isServerTime(std::string_view text);

} // namespace korrowin::server::common
