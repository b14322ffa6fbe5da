// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "import/csv_settings.h"
#include "import/import_writer.h"
#include "rules/account_form.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

// Where the confirmed rows go: the id of an account that exists, or the values of one to make.
using ImportTarget = std::variant<std::string, AccountFormValues>;

// The CSV settings the user confirmed, kept for the next file of the same shape.
struct CsvSettingsToKeep {
    std::string shape;
    CsvSettings settings;
};

struct ImportOutcome {
    std::string accountId;
    ImportWriteResult result;
};

// What the wizard's confirm does, as one piece of store work: makes the account when asked to
// (as the accounts dialog makes a typed one, so it is queued for the server), keeps the CSV
// settings, and writes the rows.
ImportOutcome commitImport(const ImportTarget& target, const std::vector<ImportedRow>& rows,
                           const std::optional<CsvSettingsToKeep>& keep,
                           const ImportProgress& progress = {});
