// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/db/session.h"
#include "core/sync/change_stamp.h"

#include <string>

namespace korrowin::server::sync {

// Recomputes the running balance of every live row of the account in register order (date,
// deposits before payments, created_at, id; the program's order) and the account's current
// balance. Only rows whose balance changes are written, and they carry the change stamp, so the
// next download brings the new balances to every device. A balance beyond 64 bits raises
// InvalidInput.
void recalculateAccountBalances(db::Session& session, pqxx::work& transaction,
                                const std::string& ownerId, const std::string& accountId,
                                const ChangeStamp& stamp);

} // namespace korrowin::server::sync
