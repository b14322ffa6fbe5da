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

// One account of the file: the rows the user confirmed and where they go.
struct ImportPart {
    ImportTarget target;
    std::vector<ImportedRow> rows;
};

struct ImportOutcome {
    std::string accountId;
    ImportWriteResult result;
};

// What the wizard's confirm does, as one piece of store work and one database transaction: makes
// each account asked for (as the accounts dialog makes a typed one, so it is queued for the
// server), keeps the CSV settings, and writes each part's rows, in order. A part whose write
// stops partway keeps the chunks written before the failure and ends the import there: the
// parts after it get no outcome. `progress` counts the rows written over all parts.
std::vector<ImportOutcome> commitImport(const std::vector<ImportPart>& parts,
                                        const std::optional<CsvSettingsToKeep>& keep,
                                        const ImportProgress& progress = {});
