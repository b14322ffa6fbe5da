// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/store/queued_field_clocks.h"

#include "services/store/change_clock.h"

#include <array>

namespace store {

using nlohmann::ordered_json;

namespace {
// The keys of a transaction payload the server merges by their clocks.
constexpr std::array<const char*, 10> mergedFields = {
    "accountid", "transaction_date",   "amount",    "payee", "checknumber", "category", "comment",
    "clr",       "transfer_accountid", "is_deleted"};

// The queued payload as an object; an empty one when it is none or not an object.
ordered_json queuedObject(const std::optional<std::string>& queuedPayloadText) {
    // With exceptions turned off, malformed text parses to a discarded value instead of throwing.
    // That value is not an object, so it ends as an empty object just as an array or a number
    // does.
    auto queued = ordered_json::parse(queuedPayloadText.value_or(""), nullptr, false);
    return queued.is_object() ? queued : ordered_json::object();
}

ordered_json queuedClocks(const std::optional<std::string>& queuedPayloadText) {
    const auto queued = queuedObject(queuedPayloadText);
    const auto clocks = queued.find("field_clocks");
    return clocks != queued.end() && clocks->is_object() ? *clocks : ordered_json::object();
}
} // namespace

// A missing key counts as null, so a field absent on one side and null on the other is unchanged.
// From {"payee":"A"} to {"payee":"B","clr":null} only payee is reported. Both arguments must be
// JSON objects, since value() throws on other kinds.
std::vector<std::string> changedFields(const ordered_json& before, const ordered_json& after) {
    std::vector<std::string> changed;
    for (const char* name : mergedFields) {
        if (before.value(name, ordered_json()) != after.value(name, ordered_json())) {
            changed.emplace_back(name);
        }
    }
    return changed;
}

// Presence decides here, not the value: a key holding null is carried too, unlike in
// changedFields.
std::vector<std::string> carriedFields(const ordered_json& payload) {
    std::vector<std::string> carried;
    for (const char* name : mergedFields) {
        if (payload.contains(name)) {
            carried.emplace_back(name);
        }
    }
    return carried;
}

void stampQueuePayload(ordered_json& payload, const std::optional<std::string>& queuedPayloadText,
                       const std::vector<std::string>& changed, const std::string& clock) {
    ordered_json clocks = queuedClocks(queuedPayloadText);
    for (const auto& name : changed) {
        // The new clock replaces an earlier one for the same field and leaves the rest. Queued
        // clocks {"amount":"t1"} with payee changed at t2 give {"amount":"t1","payee":"t2"}.
        clocks[name] = clock;
    }
    payload["field_clocks"] = std::move(clocks);
    payload["operation_id"] = newOperationId();
}

void stampNewRowPayload(ordered_json& payload, const std::string& clock) {
    stampQueuePayload(payload, std::nullopt, carriedFields(payload), clock);
}

void keepQueueStamps(const std::optional<std::string>& queuedPayloadText, ordered_json& payload) {
    const auto queued = queuedObject(queuedPayloadText);
    for (const char* key : {"field_clocks", "operation_id"}) {
        // A key the queued item lacks leaves the payload's own value as it is. No new operation id
        // is made here, because this is still the same write.
        if (queued.contains(key)) {
            payload[key] = queued[key];
        }
    }
}

} // namespace store
