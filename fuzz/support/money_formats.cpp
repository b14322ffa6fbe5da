// SPDX-License-Identifier: GPL-3.0-or-later

#include "money_formats.h"

// Hands out a fixed table of money formats, from the plain defaults to a two-byte UTF-8 grouping
// mark, as a view that stays valid after the return because the table is static and built just
// once.
std::span<const MoneyFormat> fuzzedMoneyFormats() {
    static const MoneyFormat formats[] = {
        MoneyFormat{},
        MoneyFormat{.currencySymbol = "\u20AC",
                    .symbolPlacement = SymbolPlacement::afterWithSpace,
                    .decimalMark = ',',
                    .groupingMark = "."},
        MoneyFormat{.currencySymbol = "CHF",
                    .symbolPlacement = SymbolPlacement::beforeWithSpace,
                    .decimalMark = '.',
                    .groupingMark = "'"},
        MoneyFormat{.currencySymbol = "kr",
                    .symbolPlacement = SymbolPlacement::after,
                    .decimalMark = ',',
                    .groupingMark = "\u00A0"},
    };
    return formats;
}
