// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/sync/transaction_changes.h"
#include "core/sync/transaction_row.h"

#include <string>
#include <vector>

namespace korrowin::server::sync {

// What merging one clocked change into a stored row did.
struct FieldMerge {
    bool applied = false;                // at least one field took the change's value
    std::vector<std::string> superseded; // fields the row holds a newer change of
};

// Applies each field the changes carry with a clock newer than the row's clock of that field,
// and takes that clock. A field whose clock equals the row's is the same change again and is
// neither applied nor superseded.
FieldMerge mergeByClocks(const TransactionChanges& changes, TransactionRow& row);

// A change from a client that sends no clocks is written whole; every merged field it carries
// whose value it changed from `before` (every one for a new row) takes `clock`, so that later
// clocked changes compare with it. A batch sent again changes no value and so no clock.
void stampChangedFields(const TransactionChanges& changes, const std::string& clock,
                        const std::optional<TransactionRow>& before, TransactionRow& row);

} // namespace korrowin::server::sync
