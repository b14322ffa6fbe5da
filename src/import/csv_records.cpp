// SPDX-License-Identifier: GPL-3.0-or-later

#include "import/csv_records.h"

#include <algorithm>
#include <cstdint>

namespace {

// Reads one record starting at `at`; leaves `at` after its line end and counts the lines passed.
CsvRecord readRecord(std::string_view text, char delimiter, std::size_t& at, int& line) {
    CsvRecord record;
    record.line = line;
    std::string field;
    bool quoted = false;
    bool fieldWasQuoted = false;
    while (at < text.size()) {
        const char c = text[at++];
        if (quoted) {
            if (c == '"' && at < text.size() && text[at] == '"') {
                field += '"';
                ++at;
            } else if (c == '"') {
                quoted = false;
            } else {
                line += c == '\n' ? 1 : 0;
                field += c;
            }
        } else if (c == '"' && field.empty() && !fieldWasQuoted) {
            quoted = true;
            fieldWasQuoted = true;
        } else if (c == delimiter) {
            record.fields.push_back(std::move(field));
            field.clear();
            fieldWasQuoted = false;
        } else if (c == '\n' || (c == '\r' && at < text.size() && text[at] == '\n')) {
            at += c == '\r' ? 1 : 0;
            ++line;
            record.fields.push_back(std::move(field));
            return record;
        } else {
            // Text after a closing quote is kept: a lenient read of a common mistake.
            field += c;
        }
    }
    if (quoted) {
        record.error = "A quote opened on line " + std::to_string(record.line) + " is never closed";
    }
    record.fields.push_back(std::move(field));
    return record;
}

bool isBlank(const CsvRecord& record) {
    return record.fields.size() == 1 &&
           record.fields.front().find_first_not_of(" \t\r") == std::string::npos;
}

} // namespace

std::vector<CsvRecord> parseCsvRecords(std::string_view text, char delimiter,
                                       std::size_t maxRecords) {
    std::vector<CsvRecord> records;
    std::size_t at = 0;
    int line = 1;
    while (at < text.size() && records.size() < maxRecords) {
        CsvRecord record = readRecord(text, delimiter, at, line);
        if (!isBlank(record) || record.error) {
            records.push_back(std::move(record));
        }
    }
    return records;
}

char detectCsvDelimiter(std::string_view text) {
    constexpr std::size_t linesLooked = 20;
    char best = ',';
    std::size_t bestAgreeing = 0;
    std::size_t bestFields = 0;
    for (const char delimiter : {',', ';', '\t'}) {
        const auto records = parseCsvRecords(text, delimiter, linesLooked);
        if (records.empty() || records.front().fields.size() < 2) {
            continue;
        }
        const std::size_t fields = records.front().fields.size();
        const auto agreeing = static_cast<std::size_t>(
            std::count_if(records.begin(), records.end(),
                          [&](const CsvRecord& record) { return record.fields.size() == fields; }));
        if (agreeing > bestAgreeing || (agreeing == bestAgreeing && fields > bestFields)) {
            best = delimiter;
            bestAgreeing = agreeing;
            bestFields = fields;
        }
    }
    return best;
}
