// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

// What a transaction's queue item tells the server besides the row's values: "field_clocks",
// the clock of each field's latest change on this device (the server applies a field only when
// its clock is newer than the one it holds), and "operation_id", new with every write of the
// item, so that the server applies one write once however often it arrives. The payload keeps
// every other key, for servers that write rows whole.
namespace store {

// The merged fields whose values differ between the row's payloads before and after a change.
std::vector<std::string> changedFields(const nlohmann::ordered_json& before,
                                       const nlohmann::ordered_json& after);
// The merged fields a payload carries: all that a new row sets.
std::vector<std::string> carriedFields(const nlohmann::ordered_json& payload);

// Gives one write of a queue item its field clocks, the item's earlier ones (from
// `queuedPayloadText`, the item as queued so far) with `changed` at `clock` over them, so that an
// item folding several changes carries every field any of them changed; and a fresh operation id.
void stampQueuePayload(nlohmann::ordered_json& payload,
                       const std::optional<std::string>& queuedPayloadText,
                       const std::vector<std::string>& changed, const std::string& clock);

// The same with no earlier item, for many new rows: each gets its own operation id.
void stampNewRowPayload(nlohmann::ordered_json& payload, const std::string& clock);

// Gives the payload the field clocks and operation id of the item as queued, when it has them:
// the same write of the item, now carrying other values of the same changes.
void keepQueueStamps(const std::optional<std::string>& queuedPayloadText,
                     nlohmann::ordered_json& payload);

} // namespace store
