// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/db/session.h"
#include "core/sync/batch_request.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korrowin::server::sync {

struct BatchResult {
    std::vector<std::int64_t> processedQueueIds;   // every operation's, in the order sent
    std::vector<std::string> recalculatedAccounts; // in the order first touched
};

// Applies the operations in order, in one database transaction: all of them or, when one is
// refused (InvalidInput, Conflict naming it) or fails, none. Applying is idempotent, because a
// batch can arrive twice: a create of an existing id updates it, an update of a missing id
// with a full payload creates it, a delete of a missing id succeeds. Transfers are kept
// together as the program keeps them: a create that names its partner row creates or updates
// that row too, an update mirrors date and negated amount onto the partner, a delete takes the
// whole pair. Then every touched account is recalculated.
BatchResult applyTransactionBatch(db::Session& session, const std::string& ownerId,
                                  const std::vector<BatchOperation>& operations);

} // namespace korrowin::server::sync
