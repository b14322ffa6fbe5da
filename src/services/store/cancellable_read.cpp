// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/store/cancellable_read.h"

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

namespace {

// SQLite asks every this many virtual machine steps, a few microseconds apart.
constexpr int stepsBetweenChecks = 1000;

int stopWhenCancelled(void* cancelled) {
    return static_cast<const std::atomic<bool>*>(cancelled)->load(std::memory_order_relaxed) ? 1
                                                                                             : 0;
}

} // namespace

namespace store {

CancellableRead::CancellableRead(SQLite::Database& db, const std::atomic<bool>& cancelled)
    : db(db) {
    sqlite3_progress_handler(db.getHandle(), stepsBetweenChecks, &stopWhenCancelled,
                             const_cast<std::atomic<bool>*>(&cancelled));
}

CancellableRead::~CancellableRead() {
    sqlite3_progress_handler(db.getHandle(), 0, nullptr, nullptr);
}

} // namespace store
