// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/db/session.h"

#include <chrono>
#include <string>

namespace korrowin::server::auth {

// At most `requests` in a window that starts with the first of them.
struct RateLimit {
    int requests = 0;
    std::chrono::seconds window{0};
};

// Counts one request of a kind ("forgot-address", ...) for a subject (an address, an owner id)
// and returns whether it is within the limit. Kept in PostgreSQL, so every server process
// counts together; counting is one statement, so parallel requests cannot slip between a check
// and its count. Subjects compare in PostgreSQL's lower case, as addresses do.
bool countRequest(db::Session& session, const std::string& kind, const std::string& subject,
                  const RateLimit& limit);

} // namespace korrowin::server::auth
