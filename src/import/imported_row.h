// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "import/text_encoding.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One row read from a file, before it is checked against the account. Every reader fills what
// its format carries; a value the row lacks stays empty, and a value that is there but cannot be
// read leaves an error instead, so the row can be shown with the reason and never written.
struct ImportedRow {
    int sourceLine = 0;              // where the row starts in the file, counted from 1
    std::optional<std::string> date; // "YYYY-MM-DD"
    std::optional<std::string> payee;
    std::optional<std::int64_t> amountCents;
    std::optional<std::string> memo;
    std::optional<std::string> checkNumber;
    std::optional<std::string> category;
    bool cleared = false;
    std::optional<std::string> bankTransactionId; // the bank's own id of the row (OFX FITID)
    std::vector<std::string> errors;

    // A row without errors has the date and amount a register row needs.
    bool isReadable() const { return errors.empty(); }
};

enum class ImportFormat { csv, qif, ofx };

// One account's part of a file: every statement an OFX file holds for that account, a QIF
// account section, or a whole CSV file. A file that names its accounts keeps them apart, so each
// can go to an account of the user's choice.
struct ImportedAccount {
    // The bank's number of the account (OFX ACCTID) and the name a QIF file gives it.
    std::optional<std::string> number;
    std::optional<std::string> name;
    // What the file says of the account's kind ("checking", "savings", "credit card", "cash",
    // "brokerage"), to suggest the type of an account made for it.
    std::optional<std::string> typeHint;
    std::vector<ImportedRow> rows;
};

struct ImportedFile {
    ImportFormat format = ImportFormat::csv;
    TextEncoding encoding = TextEncoding::utf8;
    // In the order the file names them. A file without a word about its accounts (CSV, a QIF
    // file without account sections) has one. An OFX statement without transactions is an
    // account without rows.
    std::vector<ImportedAccount> accounts;
    // Problems that belong to no row: parts of the file that were skipped or unreadable.
    std::vector<std::string> errors;
    // The file's dates read both day first and month first (every day is 12 or less), so the
    // date order is a guess the user should confirm. CSV and QIF only.
    bool dateOrderAmbiguous = false;
};

// The check every reader makes once a row's fields are read: a row needs a date and an amount.
// A field that was given but unreadable already has its own error; one that was not given at all
// gets "No date" or "No amount".
void requireDateAndAmount(ImportedRow& row, bool dateGiven, bool amountGiven);
