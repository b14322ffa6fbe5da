// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "rules/money_format.h"

#include <cstdint>
#include <string>

// "-$1,234.56", "1.234,56 €": a minus in front of a negative amount, the symbol where the format
// puts it, grouping when the format has a mark for it, always two decimals. Exact for every
// int64 amount.
std::string formatMoney(std::int64_t cents, const MoneyFormat& format);
// The same without the cents, for amounts of whole units such as the figures along a chart's axis
// ("$3,900"); the cents of any other amount are cut off.
std::string formatWholeMoney(std::int64_t cents, const MoneyFormat& format);
// The amount as the user types it: grouping and decimal mark, no symbol ("-1,234.56").
std::string formatAmount(std::int64_t cents, const MoneyFormat& format);

// The Payment cell: formatMoney of a negative amount, "" otherwise.
std::string paymentText(std::int64_t amount, const MoneyFormat& format);

// The Deposit cell: formatMoney of a positive amount, "" otherwise.
std::string depositText(std::int64_t amount, const MoneyFormat& format);
