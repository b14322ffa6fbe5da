#include "import/import_writer.h"

#include "import/random_uuid.h"
#include "rules/transaction_save.h"
#include "services/store/local_db_service.h"
#include "services/store/write_transaction.h"

#include <algorithm>
#include <stdexcept>

namespace {

NewLocalTransaction newRowOf(const ImportedRow& row, const std::string& accountId) {
    if (!row.isReadable() || !row.date || !row.amountCents) {
        throw std::invalid_argument("The row of line " + std::to_string(row.sourceLine) +
                                    " cannot be written");
    }
    NewLocalTransaction transaction;
    transaction.id = randomUuid();
    transaction.accountId = accountId;
    transaction.transactionDate = *row.date;
    transaction.checknumber = row.checkNumber;
    transaction.payee = row.payee.value_or("");
    transaction.category = row.category;
    transaction.comment = row.memo;
    transaction.amount = *row.amountCents;
    return transaction;
}

} // namespace

std::size_t writeImportChunk(const std::string& accountId, const std::vector<ImportedRow>& rows,
                             std::size_t start, std::size_t chunkSize) {
    const std::size_t end = std::min(rows.size(), start + std::max<std::size_t>(chunkSize, 1));
    std::vector<NewLocalTransaction> chunk;
    for (std::size_t i = start; i < end; ++i) {
        chunk.push_back(newRowOf(rows[i], accountId));
    }

    store::WriteTransaction transaction(LocalDbService::database());
    LocalTransactionMutationResult positions;
    for (std::size_t i = 0; i < chunk.size(); ++i) {
        const auto& row = chunk[i];
        LocalDbService::insertLocalTransaction(row);
        if (rows[start + i].cleared) {
            LocalDbService::setLocalTransactionCleared(row.id, true);
        }
        if (const auto& bankId = rows[start + i].bankTransactionId) {
            LocalDbService::recordImportedBankId(accountId, *bankId, row.id);
        }
        if (const auto position = LocalDbService::getLocalTransactionPosition(row.id)) {
            positions.includePosition(*position);
        }
    }
    // Once from the earliest new row: recalculating after every row would walk the account's
    // later rows once per row.
    LocalDbService::recalculateFrom(positions);
    for (std::size_t i = 0; i < chunk.size(); ++i) {
        auto payload = newTransactionPayload({chunk[i], std::nullopt});
        if (rows[start + i].cleared) {
            payload["clr"] = "C";
        }
        LocalDbService::addPendingSync("create", chunk[i].id, "transaction", payload);
    }
    transaction.commit();
    return end;
}

ImportWriteResult writeImportedRows(const std::string& accountId,
                                    const std::vector<ImportedRow>& rows, std::size_t chunkSize) {
    ImportWriteResult result;
    while (result.written < rows.size()) {
        try {
            result.written = writeImportChunk(accountId, rows, result.written, chunkSize);
        } catch (const std::exception& error) {
            result.error = error.what();
            break;
        }
    }
    return result;
}
