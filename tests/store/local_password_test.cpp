// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/store/local_password.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Checks what the stored text of a password looks like and which typed texts match it. The
// password ends in a space, so trimming it before hashing or comparing would make the second case
// match too.
TEST(LocalPassword, OnlyASaltedArgon2idHashIsKeptAndOnlyTheExactPasswordMatchesIt) {
    const std::string password = "correct horse ";
    const std::string stored = local_password::hashForStorage(password);
    EXPECT_TRUE(stored.starts_with("$argon2id$")) << stored;
    EXPECT_EQ(stored.find("correct"), std::string::npos);
    // A new salt each time: the same password never gives the same text.
    EXPECT_NE(local_password::hashForStorage(password), stored);

    struct Case {
        const char* typed;
        bool matches;
    };
    const Case cases[] = {
        {"correct horse ", true},
        {"correct horse", false},
        {"Correct horse ", false},
        {"", false},
    };
    for (const auto& [typed, matches] : cases) {
        EXPECT_EQ(local_password::matches(stored, typed), matches) << "[" << typed << "]";
    }
}

// An exception from matches() would fail this test, so text that is no hash has to give a plain
// false.
TEST(LocalPassword, AStoredTextThatIsNoHashMatchesNothing) {
    const std::vector<std::string> notHashes = {"", "correct horse", "$argon2id$v=19$broken",
                                                std::string(200, 'x')};
    for (const auto& stored : notHashes) {
        EXPECT_FALSE(local_password::matches(stored, "correct horse")) << stored;
        // Typing the stored text itself must not match either, which rules out falling back to a
        // plain comparison.
        EXPECT_FALSE(local_password::matches(stored, stored)) << stored;
    }
}

} // namespace
