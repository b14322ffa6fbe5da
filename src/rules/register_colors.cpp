// SPDX-License-Identifier: GPL-3.0-or-later

#include "rules/register_colors.h"

#include <array>
#include <utility>

namespace {

// Picks the background of a register row and the text colour of a balance. Odd rows are white in
// every theme, so a theme decides only the even ones: row 0 is tinted, row 1 is white.
constexpr Argb oddRowColor = 0xFFFFFFFF;
constexpr std::array<std::pair<std::string_view, Argb>, 4> evenRowColors = {{
    {"green", 0xFFE8F5E9},
    {"yellow", 0xFFFFFDE7},
    {"orange", 0xFFFFF3E0},
    {"gray", 0xFFF5F5F5},
}};
constexpr Argb blueEvenRowColor = 0xFFE1F5FE;

} // namespace

Argb rowColor(std::string_view rowColorTheme, int rowNumber) {
    if (rowNumber % 2 != 0) {
        return oddRowColor;
    }
    for (const auto& [theme, color] : evenRowColors) {
        if (theme == rowColorTheme) {
            return color;
        }
    }
    return blueEvenRowColor;
}

Argb balanceColor(std::int64_t cents) {
    return cents < 0 ? paymentTextColor : depositTextColor;
}
