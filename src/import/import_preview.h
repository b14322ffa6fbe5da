// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "import/duplicate_detection.h"
#include "import/import_file.h"
#include "import/payee_categories.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// What the import wizard shows of one of the file's accounts before anything is written: its
// rows as read with the user's choices, each with its verdict against the target account and,
// for a row without a category, the category earlier rows of its payee were given most.
struct ImportPreview {
    std::shared_ptr<const ImportedFile> file;
    std::size_t account = 0; // the one of file->accounts shown
    std::vector<ImportRowVerdict> verdicts;
    std::vector<std::optional<std::string>> suggestedCategories; // one per row

    // That account's rows; none when the file holds no such account.
    const std::vector<ImportedRow>& rows() const;
};

// Checks the rows of one of the file's accounts against the target account's (none for an
// account still to be made, where every readable row is new). A store read: it runs on the store
// thread.
ImportPreview previewImport(std::shared_ptr<const ImportedFile> file, std::size_t fileAccount,
                            const std::optional<std::string>& accountId,
                            const PayeeCategories& history);

// A new row starts ticked; a duplicate starts unticked and may be ticked; a row in error can
// never be ticked, since it cannot be written.
bool isTickedAtFirst(ImportRowStatus status);
bool canBeTicked(ImportRowStatus status);

// The rows to write: the ticked ones that may be ticked, in file order, each with the category
// the preview shows for it (`categories`, one per row: the file's, the offered one, or the
// user's; none for no category).
std::vector<ImportedRow> tickedRows(const ImportPreview& preview, const std::vector<bool>& ticked,
                                    const std::vector<std::optional<std::string>>& categories);

// "3 rows: 1 new, 1 duplicate, 1 error".
std::string importPreviewSummary(const std::vector<ImportRowVerdict>& verdicts);
