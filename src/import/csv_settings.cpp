// SPDX-License-Identifier: GPL-3.0-or-later

#include "import/csv_settings.h"

#include "common/text.h"
#include "import/csv_records.h"

#include <algorithm>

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

// Without a header the values tell: the first column of dates, the first other column of
// amounts, and the first column of text besides them as the payee.
CsvColumnMapping guessMappingFromData(const std::vector<CsvRecord>& records) {
    CsvColumnMapping mapping;
    const std::size_t columns = records.empty() ? 0 : records.front().fields.size();
    for (std::size_t column = 0; column < columns; ++column) {
        const auto values = columnValues(records, column);
        if (!mapping.date && allValues(values, readsAsDate)) {
            mapping.date = column;
        } else if (!mapping.amount && allValues(values, readsAsAmount)) {
            mapping.amount = column;
        } else if (!mapping.payee && !values.empty() && !allValues(values, readsAsAmount)) {
            mapping.payee = column;
        }
    }
    return mapping;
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
    settings.hasHeader =
        !records.empty() &&
        std::none_of(records.front().fields.begin(), records.front().fields.end(),
                     [](const std::string& field) { return readsAsDate(trimmed(field)); });
    if (settings.hasHeader) {
        settings.columns = guessCsvColumnMapping(records.front().fields);
        records.erase(records.begin());
    } else {
        settings.columns = guessMappingFromData(records);
    }
    settings.decimalMark =
        detectDecimalMark(amountSamples(records, settings.columns),
                          settings.delimiter == ';' ? DecimalMark::comma : DecimalMark::dot);
    const auto dates = settings.columns.date ? columnValues(records, *settings.columns.date)
                                             : std::vector<std::string>{};
    settings.dateOrder = detectDateOrder(dates, settings.decimalMark == DecimalMark::comma
                                                    ? DateOrder::dayMonthYear
                                                    : DateOrder::monthDayYear);
    return settings;
}

std::string csvFileShape(std::string_view text, const CsvSettings& settings) {
    const auto records = parseCsvRecords(text, settings.delimiter, 1);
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
