// SPDX-License-Identifier: GPL-3.0-or-later

#include "import/import_commit.h"

#include "import/csv_settings_memory.h"
#include "import/random_uuid.h"
#include "services/store/local_db_service.h"
#include "services/store/write_transaction.h"

namespace {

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

ImportOutcome commitImport(const ImportTarget& target, const std::vector<ImportedRow>& rows,
                           const std::optional<CsvSettingsToKeep>& keep,
                           const ImportProgress& progress) {
    ImportOutcome outcome{.accountId = accountIdFor(target), .result = {}};
    if (keep) {
        rememberCsvSettings(keep->shape, keep->settings);
    }
    outcome.result = writeImportedRows(outcome.accountId, rows, importChunkSize, progress);
    return outcome;
}
