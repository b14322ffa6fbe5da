// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "rules/money_format.h"

#include <span>

// Formats that read typed amounts differently: the default, a decimal comma grouped by points, an
// apostrophe grouping with a symbol of letters, and grouping by no-break spaces.
std::span<const MoneyFormat> fuzzedMoneyFormats();
