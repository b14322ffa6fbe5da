// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/pending_sync_item.h"

#include <nlohmann/json.hpp>

// The item's stored payload text as the JSON object it must be, keys in their stored order.
// Throws GeneralError when the text is missing, not JSON, or JSON of another kind.
nlohmann::ordered_json queuePayloadObject(const PendingSyncItem& item);
