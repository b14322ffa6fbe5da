// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

struct ThrottleLimits {
    std::size_t failures = 5;
    std::chrono::seconds window = std::chrono::minutes(15);
};

// Counts failed logins per key (an owner, a client address). A key with too many failures within
// the window is blocked until the oldest of them leaves the window. Kept in the process's memory:
// each server process throttles on its own.
class LoginThrottle {
public:
    using Clock = std::chrono::steady_clock;
    explicit LoginThrottle(ThrottleLimits limits = {});

    bool isBlocked(const std::string& key, Clock::time_point now = Clock::now());
    void recordFailure(const std::string& key, Clock::time_point now = Clock::now());
    void forget(const std::string& key);

private:
    void dropExpired(std::deque<Clock::time_point>& failures, Clock::time_point now) const;

    ThrottleLimits limits;
    std::mutex mutex;
    std::unordered_map<std::string, std::deque<Clock::time_point>> failuresByKey;
};
