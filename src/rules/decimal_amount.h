// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Typed amounts: a decimal number (optional sign, digits, optional fraction and exponent; no
// grouping separators, currency signs or words such as "nan") read as a double. None when the
// trimmed text is not such a number or is not finite.
std::optional<double> parseDecimalNumber(std::string_view text);

// Cents as the nearest whole number to 100 times the value, halves away from zero (so 1.005
// gives 100: the double lies just below 1.005). None beyond 9,999,999,999,999.99 either way,
// where a double no longer carries every cent.
std::optional<std::int64_t> centsFromDecimal(double value);

// The cents as a plain decimal text: "-" for negatives, the whole part without grouping, ".",
// two digits. 123456 -> "1234.56", -5 -> "-0.05".
std::string formatDecimalAmount(std::int64_t cents);
