// SPDX-License-Identifier: GPL-3.0-or-later
// Stored queue payload texts: read as the object an upload sends, and merged with a later change
// of the same entity when the queue folds the two into one item.
// Input: the later change's payload (JSON) on the first line, the stored payload text after it.
// A first line that is no JSON object stands for the change {"payee":"Later"}.

#include "services/sync/queue_payload.h"

#include "fuzz_input.h"
#include "services/store/local_db_service.h"
#include "services/sync/api_exception.h"
#include "throwaway_store.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace {
using nlohmann::ordered_json;

ordered_json laterChange(const std::string& text) {
    ordered_json change = ordered_json::parse(text, nullptr, false);
    if (change.is_object()) {
        return change;
    }
    change = ordered_json::object();
    change["payee"] = "Later";
    return change;
}

void checkUploadPayload(const std::string& stored) {
    const PendingSyncItem item{.id = 1,
                               .entityType = "transaction",
                               .entityId = "row-1",
                               .action = "create",
                               .payload = stored,
                               .createdAt = "2024-03-05T10:00:00"};
    try {
        const ordered_json payload = queuePayloadObject(item);
        requireThat(payload == ordered_json::parse(stored), "upload payload differs from stored",
                    stored);
    } catch (const GeneralError&) {
        // Not JSON, or not an object: the item is refused before anything is sent.
    }
}

// The merge keeps the stored keys in their order, the later change's values winning.
void checkMerge(const std::string& stored, const ordered_json& change) {
    ordered_json merged;
    try {
        merged = LocalDbService::mergePendingPayloads(stored, change);
    } catch (const nlohmann::json::exception&) {
        return; // text that is not JSON: the caller's queue transaction rolls back
    }
    for (const auto& [key, value] : change.items()) {
        requireThat(merged.contains(key) && merged[key] == value, "change lost in merge", key);
    }
    const ordered_json parsed = stored.empty() ? ordered_json() : ordered_json::parse(stored);
    if (parsed.is_object()) {
        auto next = merged.begin();
        for (const auto& [key, value] : parsed.items()) {
            requireThat(next != merged.end() && next.key() == key, "stored key order lost", key);
            requireThat(change.contains(key) || *next == value, "stored value lost", key);
            ++next;
        }
    }
    std::size_t expectedSize = change.size();
    if (parsed.is_object()) {
        for (const auto& [key, value] : parsed.items()) {
            expectedSize += change.contains(key) ? 0 : 1;
        }
    }
    requireThat(merged.size() == expectedSize, "merge holds keys from neither side");
}

std::optional<std::string> storedPayloadText() {
    SQLite::Statement query(LocalDbService::database(),
                            "SELECT payload FROM pending_sync WHERE entity_id = 'row-1'");
    if (!query.executeStep()) {
        return std::nullopt;
    }
    return query.getColumn(0).getString();
}

// A queued create whose stored text is the input, then an update of the same row: the queue
// either folds the update in or, for text that is not JSON, refuses it and stays as it was.
void checkQueueFolding(const std::string& stored, const ordered_json& change) {
    emptyThrowawayStore();
    SQLite::Statement insert(LocalDbService::database(),
                             "INSERT INTO pending_sync (entity_type, entity_id, action, payload, "
                             "created_at) VALUES ('transaction', 'row-1', 'create', ?, "
                             "'2024-03-05T10:00:00')");
    insert.bind(1, stored);
    insert.exec();
    try {
        LocalDbService::addPendingSync("update", "row-1", "transaction", change);
    } catch (const nlohmann::json::exception&) {
        requireThat(storedPayloadText() == stored, "refused update changed the queue", stored);
        return;
    }
    const auto folded = storedPayloadText();
    requireThat(folded.has_value(), "folded item vanished", stored);
    // Beside the merged values, each write of an item carries its field clocks and a fresh
    // operation id.
    const auto foldedPayload = ordered_json::parse(*folded);
    auto expected = LocalDbService::mergePendingPayloads(stored, change);
    for (const char* stamp : {"field_clocks", "operation_id"}) {
        requireThat(foldedPayload.contains(stamp), "folded item lacks its stamps", *folded);
        expected[stamp] = foldedPayload[stamp];
    }
    requireThat(foldedPayload["field_clocks"].is_object(), "field clocks are not an object",
                *folded);
    requireThat(foldedPayload == expected, "folded item does not hold the merged payload", *folded);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    openThrowawayStore();
    const auto fields = inputFields(data, size, 2);
    const ordered_json change = laterChange(fields[0]);
    checkUploadPayload(fields[1]);
    checkMerge(fields[1], change);
    checkQueueFolding(fields[1], change);
    return 0;
}
