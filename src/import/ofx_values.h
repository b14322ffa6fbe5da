// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The values of an OFX transaction as the format writes them. Each reader takes the whole text of
// one element and gives none for anything else: a value that cannot be read is that row's error,
// never a guess.

// The calendar date of an OFX date-time, "YYYYMMDD" optionally followed by a time of day
// "HHMMSS.XXX" (shortened from the right) and a zone "[-5:EST]", as "YYYY-MM-DD". The date is
// the one the bank wrote, whatever its zone: a row posted at 20:00 in New York happened on that
// day there, and so in the register.
std::optional<std::string> ofxCalendarDate(std::string_view text);

// An OFX amount in cents: an optional sign, digits, and a period or comma before the decimals (the
// format allows either, and no grouping). Brokerages write four decimals for cash amounts; those
// are rounded to the cent, half away from zero. None beyond the 64-bit range of cents.
std::optional<std::int64_t> ofxAmountCents(std::string_view text);
