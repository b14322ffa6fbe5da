// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <optional>

struct sqlite3;

namespace store {

// A number that changes whenever what the database holds may have changed: after every write
// transaction committed on any of this process's connections, and when another file is
// configured. Work read from the database can be kept and reused for as long as it stays the
// same, provided the number was taken before the read began: a commit that the read did not see
// changes it afterwards. None once a connection could not use the write-ahead log, whose commits
// cannot be counted that way.
std::optional<std::uint64_t> writeGeneration();

// Counts the commits of `connection` from now on.
void countCommitsOf(sqlite3* connection, bool usesWriteAheadLog);

// For a newly configured file.
void advanceWriteGeneration();

} // namespace store
