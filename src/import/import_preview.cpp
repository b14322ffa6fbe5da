// SPDX-License-Identifier: GPL-3.0-or-later

#include "import/import_preview.h"

// Joins one account's rows with their verdicts and suggested categories, and works out from them
// which rows can be written. previewImport fills both lists from rows(), and tickedRows then uses
// one index for a row, its verdict, its tick and its category, so all of them must keep the order
// of the file. importPreviewSummary counts the same verdicts by status.
const std::vector<ImportedRow>& ImportPreview::rows() const {
    // Static because the function returns a reference, which must outlive the call.
    static const std::vector<ImportedRow> none;
    return file && account < file->accounts.size() ? file->accounts[account].rows : none;
}

ImportPreview previewImport(std::shared_ptr<const ImportedFile> file, std::size_t fileAccount,
                            const std::optional<std::string>& accountId,
                            const PayeeCategories& history) {
    ImportPreview preview{
        .file = std::move(file), .account = fileAccount, .verdicts = {}, .suggestedCategories = {}};
    // The file must be in the preview before this, since rows() reads through it.
    preview.verdicts =
        classifyImportedRows(preview.rows(), accountId ? existingRegisterRows(*accountId)
                                                       : std::vector<ExistingRegisterRow>{});
    preview.suggestedCategories = suggestedCategories(preview.rows(), history);
    return preview;
}

bool isTickedAtFirst(ImportRowStatus status) {
    return status == ImportRowStatus::fresh;
}

bool canBeTicked(ImportRowStatus status) {
    return status != ImportRowStatus::error;
}

std::vector<ImportedRow> tickedRows(const ImportPreview& preview, const std::vector<bool>& ticked,
                                    const std::vector<std::optional<std::string>>& categories) {
    std::vector<ImportedRow> rows;
    const auto& read = preview.rows();
    // A row past the end of the ticks counts as unticked: of five rows with three ticks, the last
    // two are left out.
    for (std::size_t i = 0; i < read.size() && i < ticked.size(); ++i) {
        // The status is checked again here, so a row in error is dropped even if its tick is set.
        if (ticked[i] && canBeTicked(preview.verdicts[i].status)) {
            rows.push_back(read[i]);
            // An entry replaces the file's category even when it is empty, which clears it; a row
            // past the end of the list keeps the file's own.
            if (i < categories.size()) {
                rows.back().category = categories[i];
            }
        }
    }
    return rows;
}

namespace {

std::string counted(std::size_t count, const std::string& singular, const std::string& plural) {
    return std::to_string(count) + ' ' + (count == 1 ? singular : plural);
}

} // namespace

std::string importPreviewSummary(const std::vector<ImportRowVerdict>& verdicts) {
    std::size_t fresh = 0;
    std::size_t duplicates = 0;
    std::size_t errors = 0;
    for (const auto& verdict : verdicts) {
        switch (verdict.status) {
        case ImportRowStatus::fresh:
            ++fresh;
            break;
        case ImportRowStatus::duplicate:
            ++duplicates;
            break;
        case ImportRowStatus::error:
            ++errors;
            break;
        }
    }
    return counted(verdicts.size(), "row", "rows") + ": " + std::to_string(fresh) + " new, " +
           counted(duplicates, "duplicate", "duplicates") + ", " +
           counted(errors, "error", "errors");
}
