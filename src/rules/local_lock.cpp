// SPDX-License-Identifier: GPL-3.0-or-later

#include "rules/local_lock.h"

bool locksWithLocalPassword(bool ownerConfigured, const std::optional<std::string>& storedHash) {
    return !ownerConfigured && !storedHash.value_or("").empty();
}

LocalLockChange localLockChange(const LocalLockEntries& entries, bool passwordStored) {
    if (!entries.switchedOn) {
        return {.action = passwordStored ? LocalLockAction::remove : LocalLockAction::keep};
    }
    if (entries.password != entries.repeated) {
        return {.error = std::string(localLockPasswordsDifferText)};
    }
    if (entries.password.empty()) {
        // Both left empty keep the password there is; without one there is nothing to lock with.
        return passwordStored ? LocalLockChange{}
                              : LocalLockChange{.error = std::string(localLockNeedsPasswordText)};
    }
    return {.action = LocalLockAction::set, .password = entries.password};
}
