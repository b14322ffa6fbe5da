// SPDX-License-Identifier: GPL-3.0-or-later

#include "rules/money_format.h"

std::optional<std::string> moneyFormatProblem(const MoneyFormat& format) {
    if (format.decimalMark != '.' && format.decimalMark != ',') {
        return "The decimal mark must be a point or a comma.";
    }
    if (format.groupingMark == std::string_view(&format.decimalMark, 1)) {
        return "The grouping mark must differ from the decimal mark.";
    }
    // A digit, sign or mark in the symbol would be read as part of a typed amount.
    if (format.currencySymbol.find_first_of("0123456789+-.,'") != std::string::npos) {
        return "The currency symbol may not hold digits, signs, points, commas or apostrophes.";
    }
    if (format.currencySymbol.size() > maximumCurrencySymbolBytes) {
        return "The currency symbol is too long.";
    }
    return std::nullopt;
}
