// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "import/duplicate_detection.h"
#include "import/import_file.h"

#include <optional>
#include <string>
#include <vector>

// What the import wizard shows before anything is written: the rows of one of the file's
// accounts as read with the user's choices, each with its verdict against the target account.
struct ImportPreview {
    ImportedFile file;
    std::size_t account = 0; // the one of file.accounts shown
    std::vector<ImportRowVerdict> verdicts;

    // That account's rows; none when the file holds no account.
    const std::vector<ImportedRow>& rows() const;
};

// Reads the file and checks the rows of one of its accounts against the target account's (none
// for an account still to be made, where every readable row is new). A store read: it runs on
// the store thread.
ImportPreview previewImport(const std::string& bytes, const ImportChoices& choices,
                            const std::optional<std::string>& accountId,
                            std::size_t fileAccount = 0);

// A new row starts ticked; a duplicate starts unticked and may be ticked; a row in error can
// never be ticked, since it cannot be written.
bool isTickedAtFirst(ImportRowStatus status);
bool canBeTicked(ImportRowStatus status);

// The rows to write: the ticked ones that may be ticked, in file order.
std::vector<ImportedRow> tickedRows(const ImportPreview& preview, const std::vector<bool>& ticked);

// "3 rows: 1 new, 1 duplicate, 1 error".
std::string importPreviewSummary(const std::vector<ImportRowVerdict>& verdicts);
