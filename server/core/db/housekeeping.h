// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/db/session.h"

#include <chrono>

namespace korrowin::server::db {

// Drops what no longer counts: expired reset tokens and cached credentials, and throttle counts
// older than `countsKeptFor` (the longest time any limit looks back) that hold no wait, and the
// record of applied batch operations older than sync::appliedOperationsKeptDays.
void removeExpiredRecords(Session& session, std::chrono::seconds countsKeptFor);

} // namespace korrowin::server::db
