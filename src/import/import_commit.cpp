// SPDX-License-Identifier: GPL-3.0-or-later

#include "import/import_commit.h"

#include "import/csv_settings_memory.h"
#include "import/random_uuid.h"
#include "services/store/local_db_service.h"
#include "services/store/write_transaction.h"

namespace {

// An existing account's id is returned without any write. For a new account the id is made here,
// so it is known before the rows that refer to it are written.
std::string accountIdFor(const ImportTarget& target) {
    if (const auto* existing = std::get_if<std::string>(&target)) {
        return *existing;
    }
    const auto& values = std::get<AccountFormValues>(target);
    const std::string id = randomUuid();
    // The account and its queue item commit together.
    store::WriteTransaction transaction(LocalDbService::database());
    LocalDbService::insertLocalAccount(values.accountType, id, values.name);
    transaction.commit();
    return id;
}

} // namespace

std::vector<ImportOutcome> commitImport(const std::vector<ImportPart>& parts,
                                        const std::optional<CsvSettingsToKeep>& keep,
                                        const ImportProgress& progress) {
    // Opened before the first write, so the settings, the new accounts and the rows all come
    // before its one commit at the end.
    store::WriteTransaction transaction(LocalDbService::database());
    if (keep) {
        rememberCsvSettings(keep->shape, keep->settings);
    }
    std::vector<ImportOutcome> outcomes;
    std::size_t writtenBefore = 0;
    for (const auto& part : parts) {
        auto& outcome = outcomes.emplace_back(
            ImportOutcome{.accountId = accountIdFor(part.target), .result = {}});
        outcome.result = writeImportedRows(outcome.accountId, part.rows, importChunkSize,
                                           [&](std::size_t written) {
                                               if (progress) {
                                                   // writeImportedRows counts within one part, so the
                                                   // parts before it are added: after a part of 100
                                                   // rows, the next one's 20th row reports 120.
                                                   progress(writtenBefore + written);
                                               }
                                           });
        // The failed part's outcome is already in the list, so the caller finds the error in the
        // last entry. The loop is left without returning, so the commit below still runs and keeps
        // what was written.
        if (outcome.result.error) {
            break;
        }
        writtenBefore += outcome.result.written;
    }
    transaction.commit();
    return outcomes;
}
