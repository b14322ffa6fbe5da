// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <atomic>

namespace SQLite {
class Database;
}

namespace store {

// While it lives, a statement stepping on `db` stops with SQLite's "interrupted" error soon after
// `cancelled` turns true, from any thread. Only this read can be stopped: a write that follows it
// on the same connection runs to its end.
class CancellableRead {
public:
    CancellableRead(SQLite::Database& db, const std::atomic<bool>& cancelled);
    ~CancellableRead();
    CancellableRead(const CancellableRead&) = delete;
    CancellableRead& operator=(const CancellableRead&) = delete;

private:
    SQLite::Database& db;
};

} // namespace store
