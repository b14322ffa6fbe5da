// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/login_throttle.h"

namespace {
// Keeps a queue of failure times per key, oldest first, and blocks a key while enough of them lie
// inside the window. The public methods share one map under one mutex. Old times are dropped when
// a key is asked about or fails again.
constexpr std::size_t pruneThreshold = 10000;
}

LoginThrottle::LoginThrottle(ThrottleLimits limits)
    : limits(limits) {}

void LoginThrottle::dropExpired(std::deque<Clock::time_point>& failures,
                                Clock::time_point now) const {
    // With a 15-minute window, a failure at minute 0 is dropped at minute 15 exactly.
    while (!failures.empty() && failures.front() + limits.window <= now) {
        failures.pop_front();
    }
}

bool LoginThrottle::isBlocked(const std::string& key, Clock::time_point now) {
    const std::lock_guard lock(mutex);
    const auto found = failuresByKey.find(key);
    if (found == failuresByKey.end()) {
        return false;
    }
    dropExpired(found->second, now);
    return found->second.size() >= limits.failures;
}

void LoginThrottle::recordFailure(const std::string& key, Clock::time_point now) {
    const std::lock_guard lock(mutex);
    // Keys nobody asks about again would pile up, so a full map is swept.
    if (failuresByKey.size() >= pruneThreshold) {
        for (auto entry = failuresByKey.begin(); entry != failuresByKey.end();) {
            dropExpired(entry->second, now);
            entry = entry->second.empty() ? failuresByKey.erase(entry) : std::next(entry);
        }
    }
    auto& failures = failuresByKey[key];
    dropExpired(failures, now);
    failures.push_back(now);
}

void LoginThrottle::forget(const std::string& key) {
    const std::lock_guard lock(mutex);
    failuresByKey.erase(key);
}
