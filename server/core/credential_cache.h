// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>
#include <chrono>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

// Remembers, for a short while, which password last passed the Argon2id check for an owner, so
// that a device syncing many batches costs one slow hash rather than one per request. Only a
// keyed hash of the password is kept (the key is random per process and never leaves memory),
// and an entry counts only while the owner's stored hash is the one it was checked against, so
// a changed password takes effect at once.
class CredentialCache {
public:
    using Clock = std::chrono::steady_clock;
    explicit CredentialCache(std::chrono::seconds lifetime = std::chrono::minutes(5));

    bool remembers(const std::string& ownerId, const std::string& storedHash,
                   std::string_view password, Clock::time_point now = Clock::now());
    void remember(const std::string& ownerId, const std::string& storedHash,
                  std::string_view password, Clock::time_point now = Clock::now());

private:
    using Digest = std::array<unsigned char, 32>;
    struct Entry {
        std::string storedHash;
        Digest passwordDigest;
        Clock::time_point expires;
    };
    Digest digestOf(std::string_view password) const;

    std::chrono::seconds lifetime;
    std::array<unsigned char, 32> key;
    std::mutex mutex;
    std::unordered_map<std::string, Entry> entries;
};
