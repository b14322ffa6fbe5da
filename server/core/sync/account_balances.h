// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/db/session.h"
#include "core/sync/change_stamp.h"

#include <string>

namespace korrowin::server::sync {

// Recomputes the running balance of the account's live rows dated `fromDate` or later, in register
// order (date, deposits before payments, created_at, id; the program's order), carrying on from
// the stored balance of the last live row dated before it, and the account's current balance.
// Every stored balance before `fromDate` must be right already: the caller passes the earliest
// date that any change to the account touched (a row's date before and after the change). A
// batch's cost so grows with the rows after its changes, not with the register. Only rows whose
// balance changes are written, and they keep their change stamp: a row whose balance alone moved
// is not downloaded again (the program recalculates its balances from the rows a download
// brings; one edit of an old row would otherwise send every later row to every device). The
// account carries the stamp when its current balance changes. A balance beyond 64 bits raises
// InvalidInput.
void recalculateAccountBalances(db::Session& session, pqxx::work& transaction,
                                const std::string& ownerId, const std::string& accountId,
                                const std::string& fromDate, const ChangeStamp& stamp);

} // namespace korrowin::server::sync
