// SPDX-License-Identifier: GPL-3.0-or-later
// Dates as typed into the transaction dialog's Date field, and the next/previous day buttons.
// Input: the typed date on the first line, then the number of days to move it (a decimal
// integer; anything else moves by one day).

#include "fuzz_input.h"
#include "rules/calendar_date.h"
#include "rules/transaction_entry.h"

#include <charconv>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {
using namespace std::chrono;

int dayCount(const std::string& text) {
    int days = 1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), days);
    return error == std::errc() && end == text.data() + text.size() ? days : 1;
}

// Moving stays meaningful across the whole range a four-digit date can name.
bool movesWithinFourDigitYears(year_month_day start, int days) {
    const sys_days moved = sys_days{start} + std::chrono::days{days};
    return moved >= sys_days{year{0} / 1 / 1} && moved <= sys_days{year{9999} / 12 / 31};
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto fields = inputFields(data, size, 2);
    const std::string& typed = fields[0];
    const int days = dayCount(fields[1]);
    const year_month_day today = year{2024} / 3 / 5;

    const auto normalized = normalizeTransactionDate(typed);
    if (normalized) {
        requireThat(normalized->size() == 10, "normalized date is not YYYY-MM-DD", *normalized);
        requireThat(normalizeTransactionDate(*normalized) == normalized,
                    "normalized date does not read as itself", typed);
    }
    const year_month_day read = readTransactionDate(typed, today);
    requireThat(read.ok(), "read date is not a calendar date", typed);
    requireThat(normalized.has_value() || read == today, "unreadable date did not fall back",
                typed);

    if (movesWithinFourDigitYears(read, days)) {
        const std::string moved = changeTransactionDate(typed, days, today);
        requireThat(normalizeTransactionDate(moved) == moved, "moved date does not read back",
                    typed + " by " + std::to_string(days) + " -> " + moved);
        requireThat(changeTransactionDate(moved, -days, today) == formatIsoDate(read),
                    "moving back does not return", typed);
    }
    return 0;
}
