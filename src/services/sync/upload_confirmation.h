#pragma once

#include "models/pending_sync_item.h"

#include <functional>

// After the server confirmed a queue item: marks its rows synced and removes the item, but only
// when the item is still as it was read before the upload. A local change that arrived while
// the request was on its way was merged into that same item (new payload and created_at); it
// stays queued and its row unsynced, for the next run to send - a transaction's create as an
// update, since the server has confirmed the row.
//
// When the item vanished because a created transaction was deleted again during its upload, the
// coalescing that cancelled it assumed the server never saw the row; the server has it now, so
// a "delete" is queued to take it away again.
void confirmUploadedItem(const PendingSyncItem& sent, const std::function<void()>& markSynced);
