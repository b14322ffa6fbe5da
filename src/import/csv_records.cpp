// SPDX-License-Identifier: GPL-3.0-or-later

#include "import/csv_records.h"

#include <algorithm>
#include <cstdint>

namespace {

// A line ends in LF, CRLF or (old Mac programs) CR alone.
bool endsLine(std::string_view text, std::size_t at) {
    // In CRLF only the LF counts as the end, so the pair is one line, not two.
    return text[at] == '\n' ||
           (text[at] == '\r' && (at + 1 >= text.size() || text[at + 1] != '\n'));
}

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
            // Must come before the closing case: in "a""b" the middle pair becomes one quote and
            // the field stays open, giving a"b.
            if (c == '"' && at < text.size() && text[at] == '"') {
                field += '"';
                ++at;
            } else if (c == '"') {
                quoted = false;
            } else {
                // Line breaks inside quotes are kept in the field but still counted, so that later
                // records report their true line. `at` has already moved past c, hence the -1.
                line += endsLine(text, at - 1) ? 1 : 0;
                field += c;
            }
        } else if (c == '"' && field.empty() && !fieldWasQuoted) {
            // A quote opens a field only as its first character; in 5" pipe it is ordinary text.
            quoted = true;
            fieldWasQuoted = true;
        } else if (c == delimiter) {
            // A moved-from string has unspecified contents, so it is cleared before the next field
            // is gathered.
            record.fields.push_back(std::move(field));
            field.clear();
            fieldWasQuoted = false;
        } else if (c == '\n' || c == '\r') {
            // Takes the LF of a CRLF too; left behind, it would be read as another line and put
            // the count one too high.
            at += c == '\r' && at < text.size() && text[at] == '\n' ? 1 : 0;
            ++line;
            record.fields.push_back(std::move(field));
            return record;
        } else {
            // Text after a closing quote is kept: a lenient read of a common mistake.
            field += c;
        }
    }
    if (quoted) {
        // By now the open quote has taken in the rest of the text, so this is also the last
        // record.
        record.error = "A quote opened on line " + std::to_string(record.line) + " is never closed";
    }
    // Reached when the text ends without a line break. The last field is added even if empty: "a,"
    // has two fields.
    record.fields.push_back(std::move(field));
    return record;
}

// A line of bare delimiters such as ",," is not blank, as it has three fields.
bool isBlank(const CsvRecord& record) {
    return record.fields.size() == 1 &&
           record.fields.front().find_first_not_of(" \t\r") == std::string::npos;
}

} // namespace

std::vector<CsvRecord> parseCsvRecords(std::string_view text, char delimiter,
                                       std::size_t maxRecords, int firstLine) {
    std::vector<CsvRecord> records;
    std::size_t at = 0;
    int line = 1;
    // Stops just after the line end that brings the count to firstLine. If the text is shorter,
    // `at` reaches its end and no records follow.
    for (; line < firstLine && at < text.size(); ++at) {
        if (endsLine(text, at)) {
            ++line;
        }
    }
    while (at < text.size() && records.size() < maxRecords) {
        CsvRecord record = readRecord(text, delimiter, at, line);
        // Blank lines don't use up maxRecords. A blank record with an error is kept so that the
        // unclosed quote gets reported.
        if (!isBlank(record) || record.error) {
            records.push_back(std::move(record));
        }
    }
    return records;
}

std::size_t commonFieldCount(const std::vector<CsvRecord>& records) {
    std::vector<std::size_t> counts;
    for (const auto& record : records) {
        counts.push_back(record.fields.size());
    }
    std::size_t best = 0;
    std::size_t bestTimes = 0;
    for (const std::size_t count : counts) {
        const auto times =
            static_cast<std::size_t>(std::count(counts.begin(), counts.end(), count));
        // Widths 2, 2, 5, 5 give 5, by the tie rule. No records give 0.
        if (times > bestTimes || (times == bestTimes && count > best)) {
            best = count;
            bestTimes = times;
        }
    }
    return best;
}

std::size_t tableWidth(const std::vector<CsvRecord>& records) {
    std::size_t width = records.size() == 1 ? records.front().fields.size() : 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::size_t fields = records[i].fields.size();
        // Widths 2, 2, 2, 5, 5, 9 give 5: the 9 has no partner, and 2 is smaller though more
        // frequent. If several records share no width, the result stays 0.
        if (fields > width &&
            std::any_of(records.begin() + static_cast<std::ptrdiff_t>(i) + 1, records.end(),
                        [&](const CsvRecord& other) { return other.fields.size() == fields; })) {
            width = fields;
        }
    }
    return width;
}

char detectCsvDelimiter(std::string_view text) {
    // Enough lines to see past a bank's account details above the table.
    constexpr std::size_t linesLooked = 40;
    char best = ',';
    std::size_t bestAgreeing = 0;
    std::size_t bestFields = 0;
    for (const char delimiter : {',', ';', '\t'}) {
        // Split afresh for each candidate, because where a field starts decides whether a quote
        // opens it.
        const auto records = parseCsvRecords(text, delimiter, linesLooked);
        const std::size_t fields = commonFieldCount(records);
        if (fields < 2) {
            continue;
        }
        const auto agreeing = static_cast<std::size_t>(
            std::count_if(records.begin(), records.end(),
                          [&](const CsvRecord& record) { return record.fields.size() == fields; }));
        // On a full tie the earlier candidate stays, so comma goes before semicolon and semicolon
        // before tab.
        if (agreeing > bestAgreeing || (agreeing == bestAgreeing && fields > bestFields)) {
            best = delimiter;
            bestAgreeing = agreeing;
            bestFields = fields;
        }
    }
    return best;
}
