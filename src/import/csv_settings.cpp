// SPDX-License-Identifier: GPL-3.0-or-later

#include "import/csv_settings.h"

#include "common/text.h"
#include "import/csv_records.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

// Enough lines to see the data's habits without reading a large file twice.
constexpr std::size_t recordsLooked = 200;

bool readsAsDate(const std::string& text) {
    for (const auto order :
         {DateOrder::yearMonthDay, DateOrder::monthDayYear, DateOrder::dayMonthYear}) {
        if (parseImportDate(text, order)) {
            return true;
        }
    }
    return false;
}

bool readsAsAmount(const std::string& text) {
    return parseAmountCents(text, DecimalMark::dot) || parseAmountCents(text, DecimalMark::comma);
}

std::vector<std::string> columnValues(const std::vector<CsvRecord>& records, std::size_t column) {
    std::vector<std::string> values;
    for (const auto& record : records) {
        if (column < record.fields.size() && !trimmedView(record.fields[column]).empty()) {
            values.push_back(trimmed(record.fields[column]));
        }
    }
    return values;
}

bool allValues(const std::vector<std::string>& values, bool (*reads)(const std::string&)) {
    if (values.empty()) {
        return false;
    }
    for (const auto& value : values) {
        if (!reads(value)) {
            return false;
        }
    }
    return true;
}

bool isConstant(const std::vector<std::string>& values) {
    return values.size() > 1 && std::all_of(values.begin(), values.end(),
                                            [&](const auto& v) { return v == values.front(); });
}

bool readsAsDirection(const std::string& text) {
    return csvDirectionOf(text).has_value();
}

// The cents of a column, row by row (none where a row has no value).
std::vector<std::optional<std::int64_t>> centsOf(const std::vector<CsvRecord>& records,
                                                 std::size_t column, DecimalMark mark) {
    std::vector<std::optional<std::int64_t>> cents;
    for (const auto& record : records) {
        cents.push_back(column < record.fields.size()
                            ? parseAmountCents(trimmed(record.fields[column]), mark)
                            : std::nullopt);
    }
    return cents;
}

// Whether `balance` is a running sum of `amount`: from row to row it changes by the amount of
// the later row or of the earlier one (oldest first or newest first, the balance after or before
// the row), the same way on every row.
bool isRunningSum(const std::vector<std::optional<std::int64_t>>& balance,
                  const std::vector<std::optional<std::int64_t>>& amount) {
    std::array<bool, 4> ways = {true, true, true, true};
    std::size_t pairs = 0;
    for (std::size_t i = 1; i < balance.size(); ++i) {
        if (!balance[i] || !balance[i - 1] || !amount[i] || !amount[i - 1]) {
            continue;
        }
        ++pairs;
        const std::int64_t change = *balance[i] - *balance[i - 1];
        ways[0] = ways[0] && change == *amount[i];
        ways[1] = ways[1] && change == *amount[i - 1];
        ways[2] = ways[2] && change == -*amount[i];
        ways[3] = ways[3] && change == -*amount[i - 1];
    }
    return pairs > 0 && std::find(ways.begin(), ways.end(), true) != ways.end();
}

// The text column most likely to name the payee: one whose values differ from row to row (the
// account's own number is the same on every row), preferring one with words over codes.
std::optional<std::size_t> payeeColumnOf(const std::vector<CsvRecord>& records,
                                         const std::vector<std::size_t>& candidates) {
    std::optional<std::size_t> codes;
    for (const std::size_t column : candidates) {
        const auto values = columnValues(records, column);
        if (std::any_of(values.begin(), values.end(),
                        [](const std::string& v) { return v.find(' ') != std::string::npos; })) {
            return column;
        }
        codes = codes ? codes : std::optional(column);
    }
    return codes;
}

// Without a header the values tell: the first column of dates; the first column of amounts that
// is not a running balance of another; a direction column beside unsigned amounts; and the
// payee among the text columns. A column with one value on every row (the account's own number,
// the currency) is none of them.
CsvColumnMapping guessMappingFromData(const std::vector<CsvRecord>& records, DecimalMark mark) {
    CsvColumnMapping mapping;
    const std::size_t columns = tableWidth(records);
    std::vector<std::size_t> amountColumns;
    std::vector<std::size_t> textColumns;
    for (std::size_t column = 0; column < columns; ++column) {
        const auto values = columnValues(records, column);
        if (values.empty() || isConstant(values)) {
            continue;
        }
        if (allValues(values, readsAsDate)) {
            mapping.date = mapping.date ? mapping.date : std::optional(column);
        } else if (allValues(values, readsAsAmount)) {
            amountColumns.push_back(column);
        } else if (!allValues(values, readsAsDirection)) {
            textColumns.push_back(column);
        }
    }
    for (const std::size_t column : amountColumns) {
        const auto cents = centsOf(records, column, mark);
        const bool balance =
            std::any_of(amountColumns.begin(), amountColumns.end(), [&](std::size_t other) {
                return other != column && isRunningSum(cents, centsOf(records, other, mark));
            });
        if (!balance) {
            mapping.amount = column;
            break;
        }
    }
    mapping.payee = payeeColumnOf(records, textColumns);
    return mapping;
}

// A column of directions gives the sign of an amount column that has none of its own.
void findDirection(const std::vector<CsvRecord>& records, CsvColumnMapping& mapping) {
    if (mapping.direction || !mapping.amount) {
        return;
    }
    const auto amounts = columnValues(records, *mapping.amount);
    if (std::any_of(amounts.begin(), amounts.end(), [](const std::string& amount) {
            return amount.find_first_of("-(") != std::string::npos ||
                   amount.find("\xE2\x88\x92") != std::string::npos;
        })) {
        return;
    }
    const std::size_t columns = tableWidth(records);
    for (std::size_t column = 0; column < columns; ++column) {
        const auto values = columnValues(records, column);
        if (column != *mapping.amount && allValues(values, readsAsDirection) &&
            !allValues(values, readsAsAmount)) {
            mapping.direction = column;
            return;
        }
    }
}

bool isDataRow(const CsvRecord& record) {
    const auto& fields = record.fields;
    const auto date = std::find_if(fields.begin(), fields.end(), [](const std::string& field) {
        return readsAsDate(trimmed(field));
    });
    return date != fields.end() &&
           std::any_of(fields.begin(), fields.end(), [&](const std::string& field) {
               return &field != &*date && readsAsAmount(trimmed(field));
           });
}

bool hasDate(const CsvRecord& record) {
    return std::any_of(record.fields.begin(), record.fields.end(),
                       [](const std::string& field) { return readsAsDate(trimmed(field)); });
}

struct TableStart {
    std::size_t record = 0; // the header's, or the first row's
    bool hasHeader = false;
};

// Where the table starts among the first records: the first row of data (a date and an amount,
// as wide as most rows, with a row of the same width after it), and the row above it as its
// header when that row is as wide and holds no date. Lines of account details above the table
// are narrower, or hold no amount.
TableStart tableStartOf(const std::vector<CsvRecord>& records) {
    const std::size_t width = tableWidth(records);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const bool nextAsWide = i + 1 == records.size() || records[i + 1].fields.size() == width;
        if (records[i].fields.size() == width && nextAsWide && isDataRow(records[i])) {
            if (i > 0 && records[i - 1].fields.size() == width && !hasDate(records[i - 1])) {
                return {i - 1, true};
            }
            return {i, false};
        }
    }
    // No row of data: the first row as wide as the table, a header unless it holds a date.
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (records[i].fields.size() == width) {
            return {i, !hasDate(records[i])};
        }
    }
    return {0, !records.empty() && !hasDate(records.front())};
}

std::vector<std::string> amountSamples(const std::vector<CsvRecord>& records,
                                       const CsvColumnMapping& mapping) {
    std::vector<std::string> samples;
    for (const auto& column : {mapping.amount, mapping.payment, mapping.deposit}) {
        if (column) {
            const auto values = columnValues(records, *column);
            samples.insert(samples.end(), values.begin(), values.end());
        }
    }
    return samples;
}

std::string delimiterName(char delimiter) {
    switch (delimiter) {
    case ',':
        return "comma";
    case ';':
        return "semicolon";
    case '\t':
        return "tab";
    default:
        return std::string(1, delimiter);
    }
}

} // namespace

CsvSettings detectCsvSettings(std::string_view text) {
    CsvSettings settings;
    settings.delimiter = detectCsvDelimiter(text);
    auto records = parseCsvRecords(text, settings.delimiter, recordsLooked);
    const TableStart start = tableStartOf(records);
    settings.hasHeader = start.hasHeader;
    if (start.record < records.size()) {
        settings.startLine = records[start.record].line;
        records.erase(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(start.record));
    }
    const DecimalMark fallbackMark =
        settings.delimiter == ';' ? DecimalMark::comma : DecimalMark::dot;
    if (settings.hasHeader) {
        settings.columns = guessCsvColumnMapping(records.front().fields);
        records.erase(records.begin());
    } else {
        std::vector<std::string> amounts;
        const std::size_t columns = tableWidth(records);
        for (std::size_t column = 0; column < columns; ++column) {
            const auto values = columnValues(records, column);
            if (allValues(values, readsAsAmount)) {
                amounts.insert(amounts.end(), values.begin(), values.end());
            }
        }
        settings.columns = guessMappingFromData(records, detectDecimalMark(amounts, fallbackMark));
    }
    findDirection(records, settings.columns);
    settings.decimalMark =
        detectDecimalMark(amountSamples(records, settings.columns), fallbackMark);
    const auto dates = settings.columns.date ? columnValues(records, *settings.columns.date)
                                             : std::vector<std::string>{};
    settings.dateOrder = detectDateOrder(dates, settings.decimalMark == DecimalMark::comma
                                                    ? DateOrder::dayMonthYear
                                                    : DateOrder::monthDayYear);
    return settings;
}

std::string csvFileShape(std::string_view text, const CsvSettings& settings) {
    const auto records = parseCsvRecords(text, settings.delimiter, 1, settings.startLine);
    const auto& fields = records.empty() ? std::vector<std::string>{} : records.front().fields;
    std::string shape = delimiterName(settings.delimiter) + ":";
    if (!settings.hasHeader) {
        return shape + std::to_string(fields.size()) + " columns";
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
        shape +=
            (i == 0 ? "" : std::string(1, settings.delimiter)) + asciiLowerCase(trimmed(fields[i]));
    }
    return shape;
}
