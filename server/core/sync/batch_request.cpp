// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/sync/batch_request.h"

#include "core/common/errors.h"
#include "core/common/json_fields.h"

#include <unordered_set>

namespace korrowin::server::sync {

using common::InvalidInput;
namespace json_fields = common::json_fields;

namespace {
// The names match exactly, case included, and any other text is refused, so an unrecognised
// operation never falls through to the default kind, create.
BatchOperation::Kind kindOf(const nlohmann::json& operation, const std::string& label) {
    const auto name = json_fields::requiredText(operation, "operation", label);
    if (name == "create_transaction") {
        return BatchOperation::Kind::create;
    }
    if (name == "update_transaction") {
        return BatchOperation::Kind::update;
    }
    if (name == "delete_transaction") {
        return BatchOperation::Kind::remove;
    }
    throw InvalidInput(label + ": unknown operation \"" + name + "\"");
}

// The label grows during the parse: a refusal before the queue id is read can name only the
// position, counted from 1, and later ones name the queue id too. Position 2 with queue_id 17
// becomes "Operation 3 (queue_id 17)".
BatchOperation parseOperation(const nlohmann::json& operation, std::size_t position) {
    std::string label = "Operation " + std::to_string(position + 1);
    if (!operation.is_object()) {
        throw InvalidInput(label + ": must be a JSON object");
    }
    const auto queueId = operation.find("queue_id");
    if (queueId == operation.end()) {
        throw InvalidInput(label + ": \"queue_id\" is missing");
    }
    BatchOperation parsed;
    parsed.queueId = json_fields::integer(*queueId, "queue_id", label);
    label += " (queue_id " + std::to_string(parsed.queueId) + ")";
    parsed.kind = kindOf(operation, label);
    parsed.transactionId = json_fields::id(operation, "transaction_id", label);
    const auto payload = operation.find("payload");
    if (payload == operation.end() || !payload->is_object()) {
        throw InvalidInput(label + ": \"payload\" must be a JSON object");
    }
    // The payload may leave its id out; when it carries one, it must agree, because
    // "transaction_id" is the id that is kept.
    const auto payloadId = json_fields::optionalText(*payload, "id", label + " payload");
    if (payloadId && *payloadId != parsed.transactionId) {
        throw InvalidInput(label + ": the payload's \"id\" differs from \"transaction_id\"");
    }
    // A delete needs nothing else of its payload, which may be the row as the device last had it.
    if (parsed.kind != BatchOperation::Kind::remove) {
        parsed.changes = readTransactionChanges(*payload, label);
    } else {
        // Only the clocks are read here, so a malformed amount in an old copy of the row does not
        // get the delete refused.
        parsed.changes.fieldClocks = readFieldClocks(*payload, label);
    }
    parsed.operationId = json_fields::optionalId(*payload, "operation_id", label);
    // Moved last, since the calls above still need the label for their messages.
    parsed.label = std::move(label);
    return parsed;
}
} // namespace

// An empty list is accepted and gives an empty result. The first bad operation throws, so a caller
// never receives part of a batch.
std::vector<BatchOperation> parseBatch(const nlohmann::json& body) {
    if (!body.is_object()) {
        throw InvalidInput("The batch must be a JSON object");
    }
    const auto operations = body.find("operations");
    if (operations == body.end() || !operations->is_array()) {
        throw InvalidInput("The batch must have an \"operations\" list");
    }
    std::vector<BatchOperation> parsed;
    std::unordered_set<std::int64_t> queueIds;
    for (std::size_t i = 0; i < operations->size(); ++i) {
        parsed.push_back(parseOperation((*operations)[i], i));
        // insert() reports false for an id already in the set, so the later of two equal ids is
        // the one named.
        if (!queueIds.insert(parsed.back().queueId).second) {
            throw InvalidInput(parsed.back().label + ": the queue_id appears twice in the batch");
        }
    }
    return parsed;
}

} // namespace korrowin::server::sync
