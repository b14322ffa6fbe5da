// SPDX-License-Identifier: GPL-3.0-or-later

#include "rules/owner_state.h"

#include <gtest/gtest.h>

namespace {

using Text = std::optional<std::string>;

// Checks the decisions taken from the owner's stored values: whether an owner is configured, what
// the two stored switches mean, and whether the application opens unlocked. The stored texts are
// optional because an absent value can mean something other than an empty one.
struct OwnerCase {
    Text ownerUuid;
    Text password;
    bool configured;
};

TEST(OwnerState, ConfiguredOwner) {
    // An owner needs both a uuid that is not blank after trimming and a password that is not
    // empty.
    const OwnerCase cases[] = {
        {std::nullopt, std::nullopt, false},
        {"u-1", std::nullopt, false},
        {"u-1", "", false},
        {"u-1", "secret", true},
        {"   ", "secret", false},
        {" u-1 ", "secret", true},
        {"u-1", " ", true}, // the password is not trimmed
        {std::nullopt, "secret", false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.ownerUuid.value_or("<absent>") + "/" + row.password.value_or("<absent>"));
        EXPECT_EQ(isAccountOwnerConfigured(row.ownerUuid, row.password), row.configured);
    }
}

struct SwitchCase {
    Text stored;
    bool requirePassword;
    bool userSync;
};

TEST(OwnerState, StoredSwitches) {
    // Only the exact text "true" switches either one on, so another case or a leading blank counts
    // as off. They differ when nothing is stored: the password is then not required, while user
    // sync is allowed.
    const SwitchCase cases[] = {
        {std::nullopt, false, true}, {"true", true, true},    {"TRUE", false, false},
        {"True", false, false},      {" true", false, false}, {"false", false, false},
        {"", false, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.stored.value_or("<absent>"));
        EXPECT_EQ(requiresPasswordOnOpen(row.stored), row.requirePassword);
        EXPECT_EQ(allowsUserSync(row.stored), row.userSync);
    }
}

// Both arguments must be true to lock, so all four combinations are listed.
TEST(OwnerState, LocksOnlyAConfiguredOwnerWhoAskedForIt) {
    EXPECT_FALSE(opensUnlocked(true, true));
    EXPECT_TRUE(opensUnlocked(true, false));
    EXPECT_TRUE(opensUnlocked(false, true));
    EXPECT_TRUE(opensUnlocked(false, false));
}

} // namespace
