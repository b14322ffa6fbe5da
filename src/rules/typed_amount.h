// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "rules/money_format.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A typed amount under the user's money format, read without guessing: the format's decimal mark
// is the only decimal mark, so the other of "." and "," (and the format's own grouping mark) can
// only group thousands, and must stand between groups of three digits ("2,000.00", or "2.000,00"
// with a decimal comma; "12,3.4" is refused). A sign in front and the format's symbol before or
// after the number are allowed; further decimals are rounded to the cent, halves away from zero,
// as parseDecimalNumber and centsFromDecimal read them.
struct TypedAmount {
    std::optional<std::int64_t> cents;
    std::string problem; // what is wrong with the text, when cents is none

    bool operator==(const TypedAmount&) const = default;
};
TypedAmount readTypedAmount(std::string_view text, const MoneyFormat& format);

// The problem of a typed amount said of the field it was typed in:
// "Payment: enter an amount such as 1234.56."
std::string fieldAmountProblem(std::string_view fieldName, std::string_view problem);
