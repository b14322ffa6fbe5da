// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One record of a CSV text (RFC 4180): its fields with quotes removed, the line it starts on,
// and an error when the record is malformed (a quote that is never closed).
struct CsvRecord {
    std::vector<std::string> fields;
    int line = 0;
    std::optional<std::string> error;
};

// Splits the text into records, from line `firstLine` on (counted from 1; the lines before it are
// skipped unread, so a quote there opens nothing). Fields may be quoted with '"' (a doubled quote
// inside stands for one) and then hold the delimiter and line breaks; lines end in LF, CRLF or
// CR; blank lines are skipped. At most `maxRecords` records are read.
std::vector<CsvRecord> parseCsvRecords(std::string_view text, char delimiter,
                                       std::size_t maxRecords = SIZE_MAX, int firstLine = 1);

// The number of fields most records have (the larger among equals).
std::size_t commonFieldCount(const std::vector<CsvRecord>& records);

// The width of the table: the largest number of fields that two records share (that of the only
// record, for one). Lines of account details above a table are narrower, and may outnumber its
// rows in a month of few transactions.
std::size_t tableWidth(const std::vector<CsvRecord>& records);

// Comma, semicolon or tab: the one whose most common number of fields, more than one, the most
// of the first lines share (more fields wins among equals). Comma when none splits the lines.
char detectCsvDelimiter(std::string_view text);
