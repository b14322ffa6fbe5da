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

// Splits the text into records. Fields may be quoted with '"' (a doubled quote inside stands for
// one) and then hold the delimiter and line breaks; lines end in LF or CRLF; blank lines are
// skipped. At most `maxRecords` records are read.
std::vector<CsvRecord> parseCsvRecords(std::string_view text, char delimiter,
                                       std::size_t maxRecords = SIZE_MAX);

// Comma, semicolon or tab: the one that splits the first lines into the same number of fields,
// more than one, for the most lines (more fields wins among equals). Comma when none does.
char detectCsvDelimiter(std::string_view text);
