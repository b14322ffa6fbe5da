// SPDX-License-Identifier: GPL-3.0-or-later

#include "rules/money_text.h"

namespace {

// The no-break space between a symbol and its amount keeps the two on one line.
constexpr std::string_view symbolSpace = "\u00A0";

std::string groupedDigits(std::uint64_t whole, std::string_view mark) {
    const std::string digits = std::to_string(whole);
    if (mark.empty()) {
        return digits;
    }
    std::string text;
    for (std::size_t at = 0; at < digits.size(); ++at) {
        // A mark goes in where the digits still to come, this one included, are a multiple of
        // three: in 1234567 before the 2 and before the 5. The test of the position keeps 123 from
        // starting with a mark.
        if (at > 0 && (digits.size() - at) % 3 == 0) {
            text += mark;
        }
        text += digits[at];
    }
    return text;
}

// The public formatters share this path. The sign is kept apart from the digits, so it can stand
// in front of a leading symbol as well.
std::string moneyText(std::int64_t cents, const MoneyFormat& format, bool withSymbol,
                      bool withCents) {
    // Unsigned arithmetic keeps the most negative amount exact, where a double or std::abs would
    // round or overflow.
    const std::uint64_t magnitude =
        cents < 0 ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
    std::string number = groupedDigits(magnitude / 100, format.groupingMark);
    if (withCents) {
        const std::uint64_t fraction = magnitude % 100;
        number += format.decimalMark;
        // Both digits are written one by one, so that 5 cents become "05".
        number += static_cast<char>('0' + fraction / 10);
        number += static_cast<char>('0' + fraction % 10);
    }
    // Without cents, amounts from -99 to -1 show as zero, and the magnitude test keeps them from
    // reading "-0"; -150 still reads "-1".
    const bool negative = cents < 0 && (withCents || magnitude >= 100);
    std::string text = negative ? "-" : "";
    const std::string& symbol = format.currencySymbol;
    // An empty symbol leaves here too, so the placements with a space add no stray space to the
    // number.
    if (!withSymbol || symbol.empty()) {
        return text + number;
    }
    switch (format.symbolPlacement) {
    case SymbolPlacement::before:
        return text + symbol + number;
    case SymbolPlacement::beforeWithSpace:
        return text + symbol + std::string(symbolSpace) + number;
    case SymbolPlacement::after:
        return text + number + symbol;
    case SymbolPlacement::afterWithSpace:
        break;
    }
    return text + number + std::string(symbolSpace) + symbol;
}

} // namespace

std::string formatMoney(std::int64_t cents, const MoneyFormat& format) {
    return moneyText(cents, format, true, true);
}

std::string formatWholeMoney(std::int64_t cents, const MoneyFormat& format) {
    return moneyText(cents, format, true, false);
}

std::string formatAmount(std::int64_t cents, const MoneyFormat& format) {
    return moneyText(cents, format, false, true);
}

// Zero is neither a payment nor a deposit, so both cells stay empty for it.
std::string paymentText(std::int64_t amount, const MoneyFormat& format) {
    return amount < 0 ? formatMoney(amount, format) : std::string();
}

std::string depositText(std::int64_t amount, const MoneyFormat& format) {
    return amount > 0 ? formatMoney(amount, format) : std::string();
}
