// SPDX-License-Identifier: GPL-3.0-or-later

#include "import/import_writer.h"

#include "common/local_time.h"
#include "import/random_uuid.h"
#include "rules/transaction_save.h"
#include "services/store/change_clock.h"
#include "services/store/local_db_service.h"
#include "services/store/new_rows.h"
#include "services/store/queued_field_clocks.h"
#include "services/store/write_transaction.h"

#include <algorithm>
#include <chrono>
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

// Where a new row stands, or just before it: a missing created_at sorts first among rows of its
// date and direction, so recalculating from here covers the row wherever its own created_at puts
// it, without reading it back.
TransactionPosition positionAtOrBefore(const NewLocalTransaction& row) {
    return {.id = row.id,
            .accountId = row.accountId,
            .transactionDate = row.transactionDate,
            .amount = row.amount,
            .createdAt = std::nullopt};
}

// Writes rows [start, end) as one savepoint of the import and enters their positions. Throws,
// having written nothing of the chunk, on a failure. The import's rows are created a microsecond
// apart from `importStarted` in file order, so that the rows of one day keep the file's order.
void writeChunk(const std::string& accountId, const std::vector<ImportedRow>& rows,
                std::size_t start, std::size_t end,
                std::chrono::system_clock::time_point importStarted,
                LocalTransactionMutationResult& positions) {
    std::vector<NewLocalTransaction> chunk;
    chunk.reserve(end - start);
    for (std::size_t i = start; i < end; ++i) {
        chunk.push_back(newRowOf(rows[i], accountId));
    }

    store::WriteTransaction savepoint(LocalDbService::database());
    const auto createdAt =
        store::insertNewLocalTransactions(chunk, importStarted + std::chrono::microseconds(start));
    // One change of many rows: one clock for all of them.
    const std::string clock = store::nextChangeClock();
    std::vector<store::NewQueueItem> queueItems;
    queueItems.reserve(chunk.size());
    for (std::size_t i = 0; i < chunk.size(); ++i) {
        auto payload = newTransactionPayload({chunk[i], std::nullopt});
        if (rows[start + i].cleared) {
            payload["clr"] = "C";
        }
        payload["created_at"] = createdAt[i];
        store::stampNewRowPayload(payload, clock);
        queueItems.push_back({chunk[i].id, payload.dump()});
    }
    for (std::size_t i = 0; i < chunk.size(); ++i) {
        const ImportedRow& imported = rows[start + i];
        if (imported.cleared) {
            LocalDbService::setLocalTransactionCleared(chunk[i].id, true);
        }
        if (imported.bankTransactionId) {
            LocalDbService::recordImportedBankId(accountId, *imported.bankTransactionId,
                                                 chunk[i].id);
        }
    }
    store::queueNewEntities("create", "transaction", queueItems);
    savepoint.commit();
    for (const auto& row : chunk) {
        positions.includePosition(positionAtOrBefore(row));
    }
}

} // namespace

ImportWriteResult writeImportedRows(const std::string& accountId,
                                    const std::vector<ImportedRow>& rows, std::size_t chunkSize,
                                    const ImportProgress& progress) {
    const std::size_t step = std::max<std::size_t>(chunkSize, 1);
    ImportWriteResult result;
    const auto started = std::chrono::system_clock::now();
    try {
        const store::LargeWriteCache cache;
        store::WriteTransaction transaction(LocalDbService::database());
        LocalTransactionMutationResult positions;
        while (result.written < rows.size()) {
            const std::size_t end = std::min(rows.size(), result.written + step);
            try {
                writeChunk(accountId, rows, result.written, end, started, positions);
            } catch (const std::exception& error) {
                result.error = error.what();
                break;
            }
            result.written = end;
            if (progress) {
                progress(result.written);
            }
        }
        LocalDbService::recalculateFrom(positions);
        transaction.commit();
    } catch (const std::exception& error) {
        return {.written = 0, .error = error.what(), .created = std::nullopt};
    }
    if (result.written > 0) {
        const auto last = started + std::chrono::microseconds(result.written - 1);
        result.created = CreatedBetween{localTimestampAt(started), localTimestampAt(last)};
    }
    return result;
}
