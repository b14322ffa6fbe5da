// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "import/imported_row.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What becomes of a row read from a file: written as a new row, left out because the account
// already has it, or left out because it cannot be read.
enum class ImportRowStatus { fresh, duplicate, error };
// "new", "duplicate", "error".
std::string_view importRowStatusText(ImportRowStatus status);

struct ImportRowVerdict {
    ImportRowStatus status = ImportRowStatus::fresh;
    std::string reason; // empty for a new row

    bool operator==(const ImportRowVerdict&) const = default;
};

// What duplicate detection needs of a row already in the account.
struct ExistingRegisterRow {
    std::string date; // "YYYY-MM-DD"
    std::int64_t amount = 0;
    std::string payee;
    std::optional<std::string> checkNumber;
    std::optional<std::string> bankTransactionId;
};

// The payee as rows are compared: ASCII letters in lower case, punctuation as spaces, runs of
// white space as one, none at the ends. "ACME, Inc." and "acme inc" are the same payee.
std::string normalisedPayee(std::string_view payee);

// One verdict per row, in order. A row matches an account row when both carry a bank id and the
// ids are equal; otherwise when date, amount and normalised payee are equal, or (a bank's
// re-export, whose dates move) when the amount and a check number are equal and the dates are at
// most 3 days apart. Each account row stands for one file row only, so a file with two genuine
// equal rows imports both, and the second import of that file finds both. A bank id that occurs
// twice in one file is one bank row: the second is a duplicate.
std::vector<ImportRowVerdict>
classifyImportedRows(const std::vector<ImportedRow>& rows,
                     const std::vector<ExistingRegisterRow>& existing);

// The account's live rows with the bank ids of those that were imported (a store read).
std::vector<ExistingRegisterRow> existingRegisterRows(const std::string& accountId);
