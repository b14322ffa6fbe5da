// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/db/session.h"

#include <optional>
#include <string>
#include <vector>

namespace korrowin::server::sync {

// Account and transaction ids are made on the devices; the first owner to use one keeps it.
// Records the ids for the owner and returns the first of them that another owner holds, if any.
std::optional<std::string> claimEntityIds(db::Session& session, pqxx::work& transaction,
                                          const std::string& ownerId,
                                          const std::vector<std::string>& ids);

} // namespace korrowin::server::sync
