// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <string>

// The one money format of the main window: "$" and exactly two decimals, "-" in front of
// negative amounts, no thousands separators. Exact for every int64 amount.
std::string formatMoney(std::int64_t cents);

// The Payment cell: formatMoney of a negative amount, "" otherwise.
std::string paymentText(std::int64_t amount);

// The Deposit cell: formatMoney of a positive amount, "" otherwise.
std::string depositText(std::int64_t amount);
