// SPDX-License-Identifier: GPL-3.0-or-later

#include "rules/money_text.h"

std::string formatMoney(std::int64_t cents) {
    // Unsigned arithmetic keeps the most negative amount exact, where a double or std::abs would
    // round or overflow.
    const std::uint64_t magnitude =
        cents < 0 ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
    const std::uint64_t fraction = magnitude % 100;
    std::string text = cents < 0 ? "-$" : "$";
    text += std::to_string(magnitude / 100);
    text += '.';
    text += static_cast<char>('0' + fraction / 10);
    text += static_cast<char>('0' + fraction % 10);
    return text;
}

std::string paymentText(std::int64_t amount) {
    return amount < 0 ? formatMoney(amount) : std::string();
}

std::string depositText(std::int64_t amount) {
    return amount > 0 ? formatMoney(amount) : std::string();
}
