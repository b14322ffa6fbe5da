// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace store {

// A register row as a short list names it, and the rowid the window opens it by.
struct RowSummary {
    std::string id;
    std::int64_t rowId = 0;
    std::string accountName;
    std::string transactionDate; // "YYYY-MM-DD"
    std::string payee;
    std::int64_t amount = 0; // cents
    bool deleted = false;
};

// The rows with these ids, in the order of the ids; an id no row has is left out. Deleted rows
// are found too.
std::vector<RowSummary> readRowSummaries(const std::vector<std::string>& ids);

} // namespace store
