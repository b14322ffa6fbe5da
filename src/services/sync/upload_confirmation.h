// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/pending_sync_item.h"

#include <functional>
#include <string>
#include <vector>

// A queue item the server confirmed, as it was sent.
struct ConfirmedItem {
    PendingSyncItem sent;
    // The other row of a new transfer, which travels in its partner's "create"; empty otherwise.
    std::string transferPartnerId;
};

// Settles what the server confirmed, in one database transaction, so that no change can slip in
// between an item's check and what the check decides. Each item whose stored copy is still as it
// was sent has its rows marked synced and is removed. A local change that arrived while the
// request was on its way was merged into that same item (new payload and created_at); it stays
// queued and its row unsynced, for the next run to send - a transaction's create as an update,
// since the server has confirmed the row.
//
// When the item vanished because a created transaction was deleted again during its upload, the
// coalescing that cancelled it assumed the server never saw the row; the server has it now, so
// a "delete" is queued to take it away again.
//
// Writes, so it runs on the store thread.
void settleConfirmedItems(const std::vector<ConfirmedItem>& confirmed);

// settleConfirmedItems as work to hand to the store thread.
std::function<void()> settleConfirmedItemsWork(std::vector<ConfirmedItem> confirmed);
