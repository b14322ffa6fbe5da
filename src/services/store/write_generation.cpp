// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/store/write_generation.h"

#include <atomic>
#include <sqlite3.h>

namespace {

std::atomic<std::uint64_t> generation{1};
std::atomic<bool> commitsUncounted{false};

// The same threshold as SQLite's own automatic checkpoint, which a hook of our own replaces.
constexpr int checkpointFrames = 1000;

// SQLite calls this after a commit has reached the log and the write lock is released, so every
// reader that starts from here on sees the commit. A hook that runs before the commit (the commit
// hook) would let a reader take the new number and still read the old data.
int onCommitted(void*, sqlite3* connection, const char* databaseName, int framesInLog) {
    generation.fetch_add(1, std::memory_order_release);
    if (framesInLog >= checkpointFrames) {
        sqlite3_wal_checkpoint(connection, databaseName);
    }
    return SQLITE_OK;
}

} // namespace

namespace store {

std::optional<std::uint64_t> writeGeneration() {
    if (commitsUncounted) {
        return std::nullopt;
    }
    return generation.load(std::memory_order_acquire);
}

void countCommitsOf(sqlite3* connection, bool usesWriteAheadLog) {
    if (!usesWriteAheadLog) {
        // Without the log there is no hook that runs after a commit.
        commitsUncounted = true;
        return;
    }
    sqlite3_wal_hook(connection, &onCommitted, nullptr);
}

void advanceWriteGeneration() {
    generation.fetch_add(1, std::memory_order_release);
}

} // namespace store
