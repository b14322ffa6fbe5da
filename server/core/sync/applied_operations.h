// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/db/session.h"

#include <set>
#include <string>
#include <vector>

namespace korrowin::server::sync {

// The operations an owner's batches applied, by the id the device gave each write of a queue
// item, kept so that a batch sent again changes nothing; housekeeping drops them after
// appliedOperationsKeptDays.
inline constexpr int appliedOperationsKeptDays = 30;

// Which of `ids` were applied before; one statement.
std::set<std::string> previouslyAppliedOperations(db::Session& session, pqxx::work& transaction,
                                                  const std::string& ownerId,
                                                  const std::vector<std::string>& ids);
// Records `ids` as applied at the stamp `at`; one statement.
void recordAppliedOperations(db::Session& session, pqxx::work& transaction,
                             const std::string& ownerId, const std::vector<std::string>& ids,
                             const std::string& at);

} // namespace korrowin::server::sync
