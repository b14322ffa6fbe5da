// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/db/session.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace korrowin::server::sync {

// The owner's accounts and transactions changed at or after `since` (all of them without it),
// deleted ones included, in the program's record form, each row with its balance as of now (a
// row whose balance alone moved since is not among them), with "server_time": the text to hand
// back as the next `since`. Reading the server time waits for the owner's changes in progress,
// and a change that starts later gets a later stamp, so no change is ever skipped. A `since`
// that is not an ISO-8601 time raises InvalidInput.
nlohmann::ordered_json downloadChanges(db::Session& session, const std::string& ownerId,
                                       const std::optional<std::string>& since);

} // namespace korrowin::server::sync
