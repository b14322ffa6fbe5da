// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// How the user writes money: the currency symbol and where it stands, the decimal mark and the
// mark between groups of three digits. Amounts are stored and sent as cents whatever the format;
// it only decides how they are shown and how typed amounts are read.

enum class SymbolPlacement { before, beforeWithSpace, after, afterWithSpace };

struct MoneyFormat {
    std::string currencySymbol = "$"; // may be empty
    SymbolPlacement symbolPlacement = SymbolPlacement::before;
    char decimalMark = '.';   // '.' or ','
    std::string groupingMark; // empty for none, else one of the grouping choices' marks

    bool operator==(const MoneyFormat&) const = default;
};

// The choices the settings offer, each with the text stored for it.
struct SymbolPlacementChoice {
    std::string_view label;
    std::string_view stored;
    SymbolPlacement placement;
};
inline constexpr std::array<SymbolPlacementChoice, 4> symbolPlacementChoices = {{
    {"Before the amount ($1.00)", "before", SymbolPlacement::before},
    {"Before, with a space ($ 1.00)", "before_space", SymbolPlacement::beforeWithSpace},
    {"After the amount (1.00$)", "after", SymbolPlacement::after},
    {"After, with a space (1.00 $)", "after_space", SymbolPlacement::afterWithSpace},
}};

struct MarkChoice {
    std::string_view label;
    std::string_view stored;
    std::string_view mark;
};
inline constexpr std::array<MarkChoice, 2> decimalMarkChoices = {{
    {"Point (1.50)", "point", "."},
    {"Comma (1,50)", "comma", ","},
}};
// The space is a no-break space, so that an amount never breaks across two lines.
inline constexpr std::array<MarkChoice, 5> groupingMarkChoices = {{
    {"None (1234567)", "none", ""},
    {"Comma (1,234,567)", "comma", ","},
    {"Point (1.234.567)", "point", "."},
    {"Space (1 234 567)", "space", "\u00A0"},
    {"Apostrophe (1'234'567)", "apostrophe", "'"},
}};

// A symbol of a few letters ("CHF", "kr") fits; a longer text is no symbol.
inline constexpr std::size_t maximumCurrencySymbolBytes = 12;

// Why the format cannot be used, or none: the two marks must differ, and the symbol may hold no
// digit, sign or mark, which would make typed amounts ambiguous.
std::optional<std::string> moneyFormatProblem(const MoneyFormat& format);
