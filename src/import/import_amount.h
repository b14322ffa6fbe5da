// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Which character separates the cents: "1,234.56" or "1.234,56".
enum class DecimalMark { dot, comma };

// Amounts as files write them, read straight into cents without passing through a double, so a
// large amount is exact or refused, never rounded. Accepted: a sign in front or behind, or
// parentheses for a negative amount; a currency sign ($, €, £) in front or behind; thousands
// separated by the other mark, a space or an apostrophe (groups of three digits); at most two
// decimals that are not zero. None for anything else and for an amount beyond the 64-bit range of
// cents.
std::optional<std::int64_t> parseAmountCents(std::string_view text, DecimalMark mark);

// The mark the amounts of one column use: a text with both marks decides by the last one, a mark
// that occurs twice is a grouping separator, and a single mark followed by other than three
// digits is the decimal mark. "1,234" decides nothing. The fallback wins when nothing decides or
// the votes are even.
DecimalMark detectDecimalMark(const std::vector<std::string>& samples, DecimalMark fallback);
