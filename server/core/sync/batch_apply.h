// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/db/session.h"
#include "core/sync/batch_request.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korrowin::server::sync {

// The fields of one row that a batch sent but that were not applied, because the server held a
// newer change of each.
struct SupersededFields {
    std::string transactionId;
    std::vector<std::string> fields;
};

struct BatchResult {
    std::vector<std::int64_t> processedQueueIds;   // every operation's, in the order sent
    std::vector<std::string> recalculatedAccounts; // in the order first touched
    std::vector<SupersededFields> superseded;      // by row, in the order first met
};

// Applies the operations in order, in one database transaction: all of them or, when one is
// refused (InvalidInput, Conflict naming it) or fails, none.
//
// An operation that carries "field_clocks" is merged field by field: each field applies only
// when its clock is newer than the one the row holds for it, whether the operation is a create
// of a known id or an update; a delete is the field "is_deleted", so an edit of other fields
// leaves a deleted row deleted. An operation without clocks (an older client) is written whole,
// as it came, and each field it carries takes the server's clock of the change.
//
// Applying is idempotent, because a batch can arrive twice: an operation whose "operation_id"
// was applied before is skipped (and still counts as processed); a create of an existing id
// merges into it, an update of a missing id with a full payload creates it, a delete of a
// missing id succeeds. Transfers are kept together as the program keeps them: a create that
// names its partner row creates or merges into that row too, an update mirrors date and negated
// amount onto the partner, a delete takes the whole pair, each with the same clocks. Then every
// touched account is recalculated.
BatchResult applyTransactionBatch(db::Session& session, const std::string& ownerId,
                                  const std::vector<BatchOperation>& operations);

} // namespace korrowin::server::sync
