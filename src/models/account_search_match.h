#pragma once

#include "models/sql_value.h"

#include <string>

// One row found by a search over all accounts: the values the results table shows. A NULL text
// reads as the empty text (the table and the copy text show both alike); the amount keeps its
// stored kind. A record rather than a row map: such a search can return every row of the
// database, and a map per row costs several times the memory and time of reading the rows.
struct AccountSearchMatch {
    std::string transactionDate;
    std::string checknumber;
    std::string payee;
    std::string category;
    std::string comment;
    SqlValue amount;
    std::string accountName; // empty when the account row is missing

    bool operator==(const AccountSearchMatch&) const = default;
};
