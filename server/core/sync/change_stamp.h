// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/db/session.h"

#include <string>

namespace korrowin::server::sync {

// The stamp every row written by one change of an owner's data carries. Taking it locks the
// owner's row until the transaction ends: an owner's changes, and the reading of a download's
// server time, happen one at a time, so a download never hands out a time before a change that
// is still to commit. Stamps come from the database clock and only ever grow per owner.
struct ChangeStamp {
    std::string at;         // the stamp, as PostgreSQL writes a timestamptz
    std::string rowTime;    // the same instant in UTC as "YYYY-MM-DDTHH:MM:SS.mmm", for row columns
    std::string fieldClock; // the same instant as the clock of a field a client sent unclocked
};

ChangeStamp beginOwnerChange(db::Session& session, pqxx::work& transaction,
                             const std::string& ownerId);

} // namespace korrowin::server::sync
