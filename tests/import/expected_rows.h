// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "import/imported_row.h"

#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// A row as a reader should give it, for tables of expected rows.
struct ExpectedRow {
    // The test tables fill these fields by position, so their order is part of how the tables are
    // written. A new field belongs at the end with a default, like the last two, or existing rows
    // would shift or need another value.
    int line;
    std::optional<std::string> date;
    std::optional<std::string> payee;
    std::optional<std::int64_t> amount;
    std::optional<std::string> memo;
    std::optional<std::string> checkNumber;
    std::optional<std::string> category;
    std::vector<std::string> errors;
    bool cleared = false;
    std::optional<std::string> bankId;
};

// The rows of a file that holds one account.
inline const std::vector<ImportedRow>& onlyRows(const ImportedFile& file) {
    // An exception is used because the function returns a reference, and GoogleTest's ASSERT
    // macros work only in functions that return void. A throw ends the test and is reported as its
    // failure.
    if (file.accounts.size() != 1) {
        throw std::logic_error("The file holds " + std::to_string(file.accounts.size()) +
                               " accounts, not one");
    }
    // The reference points into the file, which must outlive it.
    return file.accounts.front().rows;
}

inline void expectRows(const std::vector<ImportedRow>& rows,
                       const std::vector<ExpectedRow>& expected) {
    // Leaves only this function when the sizes differ, which keeps the indexing below in range;
    // the calling test carries on.
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& row = rows[i];
        const auto& want = expected[i];
        // Adds the row's position, counted from zero, to each failure in this pass of the loop.
        SCOPED_TRACE("row " + std::to_string(i));
        EXPECT_EQ(row.sourceLine, want.line);
        EXPECT_EQ(row.date, want.date);
        EXPECT_EQ(row.payee, want.payee);
        EXPECT_EQ(row.amountCents, want.amount);
        EXPECT_EQ(row.memo, want.memo);
        EXPECT_EQ(row.checkNumber, want.checkNumber);
        EXPECT_EQ(row.category, want.category);
        EXPECT_EQ(row.errors, want.errors);
        EXPECT_EQ(row.cleared, want.cleared);
        EXPECT_EQ(row.bankTransactionId, want.bankId);
    }
}

// A temporary file may be passed, since it lives until the call is over.
inline void expectRows(const ImportedFile& file, const std::vector<ExpectedRow>& expected) {
    expectRows(onlyRows(file), expected);
}
