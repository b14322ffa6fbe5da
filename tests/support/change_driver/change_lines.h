// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The lines the change driver prints and the tests that run it read back: before each change
// "next <id>...", naming the rows it may touch; after the change has returned, one "row" line per
// touched row with its stored values, then "done". A change whose "done" is missing was cut off
// by the kill and may or may not have happened.

#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

struct PrintedRow {
    std::string id;
    std::string accountId;
    std::string date;
    std::int64_t amount = 0;
    std::string payee; // a single word
    std::string clr;   // "-" for none
    int isDeleted = 0;

    bool operator==(const PrintedRow&) const = default;
};

inline std::string rowLine(const PrintedRow& row) {
    std::ostringstream line;
    line << "row " << row.id << ' ' << row.accountId << ' ' << row.date << ' ' << row.amount << ' '
         << row.payee << ' ' << row.clr << ' ' << row.isDeleted;
    return line.str();
}

inline std::optional<PrintedRow> parseRowLine(const std::string& line) {
    std::istringstream words(line);
    std::string tag;
    PrintedRow row;
    if (!(words >> tag) || tag != "row" ||
        !(words >> row.id >> row.accountId >> row.date >> row.amount >> row.payee >> row.clr >>
          row.isDeleted)) {
        return std::nullopt;
    }
    return row;
}

// The words after the tag of a "next" line.
inline std::vector<std::string> nextLineIds(const std::string& line) {
    std::istringstream words(line);
    std::string word;
    words >> word;
    std::vector<std::string> ids;
    while (words >> word) {
        ids.push_back(word);
    }
    return ids;
}
