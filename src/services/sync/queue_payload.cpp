// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/sync/queue_payload.h"

#include "services/sync/api_exception.h"

#include <string>

// Reads a queue item's stored text for the upload code and turns both parser exceptions and JSON
// of another kind into GeneralError, so no parser exception type reaches the callers.
nlohmann::ordered_json queuePayloadObject(const PendingSyncItem& item) {
    nlohmann::ordered_json payload;
    try {
        payload = nlohmann::ordered_json::parse(item.payload.value_or(""));
    } catch (const nlohmann::json::exception& error) { // also a number beyond a double's range
        throw GeneralError(std::string("Queue item payload is not JSON: ") + error.what());
    }
    if (!payload.is_object()) {
        throw GeneralError("Queue item payload is not a JSON object");
    }
    return payload;
}
