// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/db/session_pool.h"

namespace korrowin::server::db {

// Lends out sessions through leases that return them on destruction. The opened count covers idle,
// lent and still connecting sessions, and the mutex guards it together with the idle list. The
// pool must outlive its leases.
SessionPool::SessionPool(std::string connectionString, std::size_t size)
    : connectionString(std::move(connectionString))
    , size(size) {}

SessionPool::Lease::Lease(SessionPool& pool, std::unique_ptr<Session> session)
    : pool(pool)
    , session(std::move(session)) {}

SessionPool::Lease::~Lease() {
    pool.giveBack(std::move(session));
}

SessionPool::Lease SessionPool::acquire() {
    std::unique_lock lock(mutex);
    available.wait(lock, [this] { return !idle.empty() || opened < size; });
    if (!idle.empty()) {
        auto session = std::move(idle.back());
        idle.pop_back();
        return Lease(*this, std::move(session));
    }
    // Counted before unlocking, so that threads connecting at the same time cannot exceed the
    // size.
    ++opened;
    lock.unlock();
    try {
        return Lease(*this, std::make_unique<Session>(connectionString));
    } catch (...) {
        lock.lock();
        // Frees the reserved place and wakes a waiter, which may then try to connect itself.
        --opened;
        available.notify_one();
        throw;
    }
}

void SessionPool::giveBack(std::unique_ptr<Session> session) {
    const std::lock_guard lock(mutex);
    if (session && session->connection().is_open()) {
        idle.push_back(std::move(session));
    } else {
        // A broken connection gives up its place, so acquire can open another.
        --opened;
    }
    available.notify_one();
}

} // namespace korrowin::server::db
