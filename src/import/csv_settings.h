// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "import/import_amount.h"
#include "import/import_date.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Which column (counted from 0) holds which value. A file has either one amount column or
// separate payment and deposit columns. Where a direction column says which way the money went
// ("D"/"C", "Af"/"Bij", "Debit"/"Credit", "S"/"H"), the amount column's value is taken without its
// sign and the direction gives it.
struct CsvColumnMapping {
    std::optional<std::size_t> date;
    std::optional<std::size_t> payee;
    std::optional<std::size_t> amount;
    std::optional<std::size_t> payment;
    std::optional<std::size_t> deposit;
    std::optional<std::size_t> memo;
    std::optional<std::size_t> checkNumber;
    std::optional<std::size_t> category;
    std::optional<std::size_t> direction;

    bool operator==(const CsvColumnMapping&) const = default;
};

// How to read one CSV file: detected from its text, shown to the user to correct.
struct CsvSettings {
    char delimiter = ',';
    DecimalMark decimalMark = DecimalMark::dot;
    DateOrder dateOrder = DateOrder::monthDayYear;
    bool hasHeader = true;
    CsvColumnMapping columns;
    // The line (counted from 1) where the table starts: its header when hasHeader, else its first
    // row. Bank exports often put lines of account details above the table; they are skipped.
    int startLine = 1;

    bool operator==(const CsvSettings&) const = default;
};

// The columns named by a header line, in English, German, Dutch, French and Spanish, compared
// without case, accents, punctuation or a currency ("Betrag (EUR)" is "Betrag"); each column
// serves one value at most. A column of descriptions ("Description", "Omschrijving", "Text")
// is the payee when no column names the payee, else the memo when none names the memo.
CsvColumnMapping guessCsvColumnMapping(const std::vector<std::string>& header);

// Which way money went, read from a direction column's value: -1 for money out, +1 for money
// in, none for a value that is neither.
std::optional<int> csvDirectionOf(std::string_view value);

// Everything read from the data: the delimiter, where the table starts (the header row above the
// first row of data, past any lines of account details; no header when the first data row is
// the table's first), the columns (from the header, or else from what the values look like),
// the decimal mark of the amounts (a comma is assumed for semicolon files when nothing decides)
// and the date order (day first for files with decimal commas when nothing decides).
CsvSettings detectCsvSettings(std::string_view text);

// What makes two files "the same kind": the delimiter and the header line, compared without
// case and surrounding spaces; for a file without a header, the delimiter and the number of
// columns. A bank's monthly downloads share one shape, so settings kept for it apply to the next.
std::string csvFileShape(std::string_view text, const CsvSettings& settings);

std::string csvSettingsToJson(const CsvSettings& settings);
// None for a text that is not settings this program wrote.
std::optional<CsvSettings> csvSettingsFromJson(std::string_view text);
