// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/db/session.h"

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace korrowin::server::db {

// A bounded set of sessions shared by the request threads. Connections are opened when first
// needed; a connection that broke is dropped and replaced by the next acquire.
class SessionPool {
public:
    SessionPool(std::string connectionString, std::size_t size);

    class Lease {
    public:
        Lease(SessionPool& pool, std::unique_ptr<Session> session);
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;

        Session& operator*() { return *session; }
        Session* operator->() { return session.get(); }

    private:
        SessionPool& pool;
        std::unique_ptr<Session> session;
    };

    // Waits while every session is in use.
    Lease acquire();

private:
    void giveBack(std::unique_ptr<Session> session);

    std::string connectionString;
    std::size_t size;
    std::mutex mutex;
    std::condition_variable available;
    std::vector<std::unique_ptr<Session>> idle;
    std::size_t opened = 0;
};

} // namespace korrowin::server::db
