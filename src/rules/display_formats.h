// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "rules/date_style.h"
#include "rules/money_format.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The user's way of writing money and dates, used wherever the window shows either.
struct DisplayFormats {
    MoneyFormat money;
    DateStyle dates = DateStyle::yearMonthDay;

    bool operator==(const DisplayFormats&) const = default;
};

// The formats as texts, the way they are stored and the settings' lists name them: the symbol as
// it is, each other part as the `stored` text of its choice.
struct StoredFormats {
    std::optional<std::string> currencySymbol;
    std::optional<std::string> symbolPlacement;
    std::optional<std::string> decimalMark;
    std::optional<std::string> groupingMark;
    std::optional<std::string> dateStyle;
};
StoredFormats storedFormatsOf(const DisplayFormats& formats);
// A missing text, or one that names no choice, keeps the default of its part. The money format
// may be one that cannot be used (moneyFormatProblem says why).
DisplayFormats formatsOfStored(const StoredFormats& stored);

// Reads one app state value by key; none when the key is absent.
using AppStateReader = std::function<std::optional<std::string>(const std::string& key)>;

// The formats as stored; a stored money format that cannot be used gives the default one.
DisplayFormats readDisplayFormats(const AppStateReader& readAppState);

// The keys Save writes for the formats, in order: symbol, its place, decimal mark, grouping mark,
// date style.
std::vector<std::pair<std::string, std::string>>
displayFormatEntries(const DisplayFormats& formats);
