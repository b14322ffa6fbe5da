// SPDX-License-Identifier: GPL-3.0-or-later

#include "rules/local_lock.h"

#include <gtest/gtest.h>

namespace {

// Checks two decisions about a local password: whether it locks at all, and what saving the form
// should do to it. Both are worked out from the arguments alone, and localLockChange returns an
// action, a password and an error text for its caller to act on.
TEST(LocalLock, OnlyAStoredHashWithoutAnOwnerLocks) {
    const struct {
        bool ownerConfigured;
        // An empty text counts the same as an absent one and doesn't lock.
        std::optional<std::string> stored;
        bool locks;
    } cases[] = {
        {false, std::nullopt, false},
        {false, "", false},
        {false, "$argon2id$v=19$m=65536,t=2,p=1$salt$hash", true},
        // The owner's own lock applies instead.
        {true, "$argon2id$v=19$m=65536,t=2,p=1$salt$hash", false},
    };
    for (const auto& [ownerConfigured, stored, locks] : cases) {
        SCOPED_TRACE(std::to_string(ownerConfigured) + " " + stored.value_or("<absent>"));
        EXPECT_EQ(locksWithLocalPassword(ownerConfigured, stored), locks);
    }
}

TEST(LocalLock, SaveSetsKeepsOrRemovesThePasswordOrSaysWhy) {
    const struct {
        const char* name;
        LocalLockEntries entries;
        // With the lock off, typed text is ignored and this alone chooses between keep and remove.
        // With it on and both fields empty, it chooses between keeping the password and asking for
        // one.
        bool stored;
        LocalLockAction action;
        // Nothing is trimmed: " p w " comes back with its blanks, and "one" differs from "one ".
        std::string password;
        // Each refusal comes with keep, so the stored password stays as it was.
        std::string_view error;
    } cases[] = {
        {"off, nothing stored", {false, "", ""}, false, LocalLockAction::keep, "", ""},
        {"off removes", {false, "typed", "typed"}, true, LocalLockAction::remove, "", ""},
        {"on with a new password",
         {true, " p w ", " p w "},
         false,
         LocalLockAction::set,
         " p w ",
         ""},
        {"on replaces the stored one", {true, "new", "new"}, true, LocalLockAction::set, "new", ""},
        {"on, both empty, keeps the stored one",
         {true, "", ""},
         true,
         LocalLockAction::keep,
         "",
         ""},
        {"on, both empty, nothing stored",
         {true, "", ""},
         false,
         LocalLockAction::keep,
         "",
         localLockNeedsPasswordText},
        {"typed differently",
         {true, "one", "one "},
         true,
         LocalLockAction::keep,
         "",
         localLockPasswordsDifferText},
        {"only one typed",
         {true, "one", ""},
         false,
         LocalLockAction::keep,
         "",
         localLockPasswordsDifferText},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto change = localLockChange(testCase.entries, testCase.stored);
        EXPECT_EQ(change.action, testCase.action);
        EXPECT_EQ(change.password, testCase.password);
        EXPECT_EQ(change.error, testCase.error);
    }
}

} // namespace
