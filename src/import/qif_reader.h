// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "import/import_amount.h"
#include "import/import_date.h"
#include "import/imported_row.h"

#include <string_view>

// QIF (the Quicken interchange format) has no fixed date order or decimal mark: each program
// writes its own, so both are read from the file and can be chosen.
struct QifSettings {
    DateOrder dateOrder = DateOrder::monthDayYear;
    DecimalMark decimalMark = DecimalMark::dot;

    bool operator==(const QifSettings&) const = default;
};
QifSettings detectQifSettings(std::string_view text);

// Whether a text is QIF by its content: its lines are QIF fields ("D", "T", "P", ...) and "^"
// ends its records, or it has a "!Type:" header, wherever it starts.
bool looksLikeQif(std::string_view text);

// The transactions of the bank, cash and credit card sections of a QIF text (already UTF-8). A
// file that exports several accounts names each in an "!Account" record before its sections;
// each named account becomes one list, and transactions before any account name form a list of
// their own. A transaction with split lines becomes one row: its amount is the total (the sum of
// the splits when no total is given; a total the splits do not add up to is an error), its
// category the split categories joined with "; "; its date is the transaction's, whatever the
// split lines say. Cleared ("*", "c") and reconciled ("X", "R") both count as cleared. Sections
// of other account types are skipped with a file error; lists (categories, classes, memorised
// payees) and account lists are skipped silently.
ImportedFile readQif(std::string_view text, const QifSettings& settings);
