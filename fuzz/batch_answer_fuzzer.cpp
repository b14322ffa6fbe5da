// SPDX-License-Identifier: GPL-3.0-or-later
// The server's answer to a transaction batch, and the confirmations it leads to: each confirmed
// queue item of a throwaway store is marked synced and removed.
// Input: the Content-Type value on the first line, the answer body after it. The store holds
// three queued new rows with queue ids 1, 2 and 3.

#include "fuzz_input.h"
#include "services/store/local_db_service.h"
#include "services/sync/answer_text.h"
#include "services/sync/api_exception.h"
#include "services/sync/batch_sync_result.h"
#include "services/sync/upload_confirmation.h"
#include "throwaway_store.h"

#include <QByteArray>
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {
// The order matters: the checks take rowIds[n - 1] as the row of queue id n.
constexpr std::array<const char*, 3> rowIds = {"row-1", "row-2", "row-3"};

// Needs an emptied store, so that the three items get queue ids 1, 2 and 3 in the order of rowIds.
void queueThreeNewRows() {
    for (const char* id : rowIds) {
        LocalDbService::insertLocalTransaction({.id = id,
                                                .accountId = "account-1",
                                                .transactionDate = "2024-03-05",
                                                .payee = "Payee",
                                                .amount = -1234});
        nlohmann::ordered_json payload = nlohmann::ordered_json::object();
        payload["id"] = id;
        LocalDbService::addPendingSync("create", id, "transaction", payload);
    }
}

// The id is pasted into the SQL text, so pass only plain constants such as those in rowIds.
std::int64_t rowSynced(const std::string& id) {
    return storeInteger("SELECT issync FROM transactions WHERE id = '" + id + "'");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    openThrowawayStore();
    const auto fields = inputFields(data, size, 2);
    BatchSyncResult result;
    // Only these two exceptions count as a refused answer; any other leaves the function uncaught
    // and ends the run as a finding.
    try {
        result = BatchSyncResult::fromJson(parseAnswerJson(QByteArray::fromStdString(fields[1]),
                                                           QByteArray::fromStdString(fields[0])));
    } catch (const ApiException&) {
        return 0;
    } catch (const MalformedAnswerError&) {
        return 0;
    }

    // Emptying comes after parsing, so a refused answer costs no store writes, and before
    // queueing, so no earlier input's rows remain.
    emptyThrowawayStore();
    queueThreeNewRows();
    std::vector<ConfirmedItem> confirmedItems;
    // The answer may name unknown or repeated ids. All lookups come before settling, so ids 2, 2,
    // 9 give item 2 twice and nothing for 9.
    for (const std::int64_t queueId : result.processedQueueIds) {
        if (const auto item = LocalDbService::getPendingSyncItem(queueId)) {
            confirmedItems.push_back({.sent = *item, .transferPartnerId = {}});
        }
    }
    settleConfirmedItems(confirmedItems);
    const auto& confirmed = result.processedQueueIds;
    // Checked against the answer's own ids: after 2, 2, 9 only item 2 is gone with issync 1 on
    // row-2, while items 1 and 3 remain with issync 0.
    for (std::int64_t queueId = 1; queueId <= 3; ++queueId) {
        const bool wasConfirmed =
            std::find(confirmed.begin(), confirmed.end(), queueId) != confirmed.end();
        const std::string id = rowIds[static_cast<std::size_t>(queueId - 1)];
        // Presence and confirmation must differ: equal values mean a confirmed item stayed or an
        // unconfirmed one vanished.
        requireThat(LocalDbService::getPendingSyncItem(queueId).has_value() != wasConfirmed,
                    "queue item kept or removed against the answer", id);
        requireThat(rowSynced(id) == (wasConfirmed ? 1 : 0), "row marked synced against the answer",
                    id);
    }
    return 0;
}
