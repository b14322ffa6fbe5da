// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <optional>
#include <string>

// Start-up decisions taken from the owner's app state values (absent values are none).

// An owner is configured when the trimmed owner id and the stored password are both non-empty;
// the password is not trimmed.
bool isAccountOwnerConfigured(const std::optional<std::string>& ownerUuid,
                              const std::optional<std::string>& ownerPassword);

// Only the exact text "true" asks for the password at start.
bool requiresPasswordOnOpen(const std::optional<std::string>& storedValue);

// The window opens locked only for a configured owner who asked for the password.
bool opensUnlocked(bool ownerConfigured, bool requirePassword);

// Sync is allowed for the owner when the value is absent or exactly "true".
bool allowsUserSync(const std::optional<std::string>& storedValue);
