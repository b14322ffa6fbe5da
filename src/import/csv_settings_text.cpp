// SPDX-License-Identifier: GPL-3.0-or-later
// CSV settings as the text they are stored in.

#include "import/csv_settings.h"

#include <array>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <utility>

namespace {

using ColumnField = std::optional<std::size_t> CsvColumnMapping::*;
// One table serves both writing and reading, so an entry added here is stored and restored without
// further code. The strings are keys in stored text: rename one and a column kept under the old
// key comes back unset.
constexpr std::array<std::pair<std::string_view, ColumnField>, 9> columnFields = {{
    {"date", &CsvColumnMapping::date},
    {"payee", &CsvColumnMapping::payee},
    {"amount", &CsvColumnMapping::amount},
    {"payment", &CsvColumnMapping::payment},
    {"deposit", &CsvColumnMapping::deposit},
    {"memo", &CsvColumnMapping::memo},
    {"check_number", &CsvColumnMapping::checkNumber},
    {"category", &CsvColumnMapping::category},
    {"direction", &CsvColumnMapping::direction},
}};

// These names are what is stored. Text holding a name that is no longer in the table is refused as
// a whole when read.
constexpr std::array<std::pair<DecimalMark, std::string_view>, 2> decimalMarkNames = {{
    {DecimalMark::dot, "dot"},
    {DecimalMark::comma, "comma"},
}};

constexpr std::array<std::pair<DateOrder, std::string_view>, 3> dateOrderNames = {{
    {DateOrder::yearMonthDay, "ymd"},
    {DateOrder::monthDayYear, "mdy"},
    {DateOrder::dayMonthYear, "dmy"},
}};

template <typename Value, std::size_t N>
std::string_view nameOf(const std::array<std::pair<Value, std::string_view>, N>& names,
                        Value value) {
    // The tables are short, so a linear search serves for both directions and no second, reversed
    // table has to be kept in step.
    for (const auto& [candidate, name] : names) {
        if (candidate == value) {
            return name;
        }
    }
    return {};
}

template <typename Value, std::size_t N>
Value valueNamed(const std::array<std::pair<Value, std::string_view>, N>& names,
                 const std::string& name) {
    for (const auto& [value, candidate] : names) {
        if (candidate == name) {
            return value;
        }
    }
    // csvSettingsFromJson catches this and returns none, so an unknown name costs the kept
    // settings and raises no error there.
    throw std::invalid_argument("Unknown setting: " + name);
}

} // namespace

std::string csvSettingsToJson(const CsvSettings& settings) {
    nlohmann::ordered_json json = {{"delimiter", std::string(1, settings.delimiter)},
                                   {"decimal_mark", nameOf(decimalMarkNames, settings.decimalMark)},
                                   {"date_order", nameOf(dateOrderNames, settings.dateOrder)},
                                   {"has_header", settings.hasHeader},
                                   {"start_line", settings.startLine}};
    for (const auto& [name, field] : columnFields) {
        const auto& column = settings.columns.*field;
        // An unset column is written as null rather than left out. The reader takes a null and a
        // missing key alike.
        json["columns"][std::string(name)] = column ? nlohmann::json(*column) : nlohmann::json();
    }
    return json.dump();
}

std::optional<CsvSettings> csvSettingsFromJson(std::string_view text) {
    // With exceptions switched off, malformed text yields a discarded value. The first at() on it
    // then throws a json exception inside the try block, which turns it into none.
    const auto json = nlohmann::json::parse(text, nullptr, false);
    try {
        CsvSettings settings;
        const auto delimiter = json.at("delimiter").get<std::string>();
        // The delimiter is stored as a string but held as one char, so both an empty string and a
        // longer one are refused before front() is called.
        if (delimiter.size() != 1) {
            return std::nullopt;
        }
        settings.delimiter = delimiter.front();
        settings.decimalMark =
            valueNamed(decimalMarkNames, json.at("decimal_mark").get<std::string>());
        settings.dateOrder = valueNamed(dateOrderNames, json.at("date_order").get<std::string>());
        settings.hasHeader = json.at("has_header").get<bool>();
        // Settings kept before the start line and the direction column existed have neither.
        settings.startLine = json.value("start_line", 1);
        // Lines count from 1, so zero or a negative number is refused.
        if (settings.startLine < 1) {
            return std::nullopt;
        }
        const auto& columns = json.at("columns");
        for (const auto& [name, field] : columnFields) {
            // A missing key falls back to null, so text from before a column existed still reads,
            // with that column unset.
            const auto value = columns.value(std::string(name), nlohmann::json());
            settings.columns.*field =
                value.is_null() ? std::nullopt : std::optional(value.get<std::size_t>());
        }
        return settings;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
}
