// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <optional>
#include <string>
#include <string_view>

// The window lock of a user without an account owner: a password only this computer knows, set
// in the settings. (An owner's lock is the owner's password and the "require password" switch.)

// The window opens locked behind the local password when no owner is configured and a hash of
// one is stored (an empty stored value is no password).
bool locksWithLocalPassword(bool ownerConfigured, const std::optional<std::string>& storedHash);

// What Save does with the lock, from the switch, whether a password is stored now, and the two
// password fields, taken exactly as typed.
enum class LocalLockAction { keep, set, remove };
struct LocalLockChange {
    LocalLockAction action = LocalLockAction::keep;
    std::string password{}; // with set
    std::string error{};    // set when nothing may be stored; the dialog stays open
};
struct LocalLockEntries {
    bool switchedOn = false;
    std::string password{};
    std::string repeated{};
};
LocalLockChange localLockChange(const LocalLockEntries& entries, bool passwordStored);

inline constexpr std::string_view localLockNeedsPasswordText =
    "Enter the password twice to turn the lock on.";
inline constexpr std::string_view localLockPasswordsDifferText = "The two passwords differ.";
