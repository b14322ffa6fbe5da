// SPDX-License-Identifier: GPL-3.0-or-later

#include "rules/owner_state.h"

#include "common/text.h"

// Turns stored owner values into yes-or-no decisions; an absent value counts as empty or off,
// except for sync, which it allows.
bool isAccountOwnerConfigured(const std::optional<std::string>& ownerUuid,
                              const std::optional<std::string>& ownerPassword) {
    return !trimmed(ownerUuid.value_or("")).empty() && !ownerPassword.value_or("").empty();
}

bool requiresPasswordOnOpen(const std::optional<std::string>& storedValue) {
    return storedValue == "true";
}

bool opensUnlocked(bool ownerConfigured, bool requirePassword) {
    return !(ownerConfigured && requirePassword);
}

bool allowsUserSync(const std::optional<std::string>& storedValue) {
    // A value that is present but not exactly "true", even an empty one, forbids sync.
    return !storedValue || *storedValue == "true";
}
