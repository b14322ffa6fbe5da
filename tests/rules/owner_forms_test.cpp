// SPDX-License-Identifier: GPL-3.0-or-later

#include "rules/owner_forms.h"

#include <gtest/gtest.h>

// Checks the rules and texts of the account owner forms: the e-mail pattern, the checks before
// changing the owner's details or resetting a password, and the wording shown around a switch of
// owners. A check answers with the message of the first rule broken, or nullopt when the input
// passes.
TEST(OwnerForms, EmailPattern) {
    // A valid address has one @, no white space, and a dot in the domain with text on both sides.
    // The last row guards against an end anchor that would also match just before a final line
    // break.
    const std::pair<const char*, bool> cases[] = {
        {"a@b.c", true},
        {"me@mail.example.org", true},
        {"first.last@host.io", true},
        {"me@host", false},
        {"me @host.io", false},
        {"me@ho st.io", false},
        {"@host.io", false},
        {"me@.io", false},
        {"me@host.", false},
        {"me@@host.io", false},
        {"", false},
        {"me@host.io\n", false},
    };
    for (const auto& [email, valid] : cases) {
        EXPECT_EQ(isValidEmail(email), valid) << email;
    }
    EXPECT_EQ(normalizedEmail("  Me@Mail.COM "), "me@mail.com");
}

TEST(OwnerForms, ModifyOwnerChecksRunInOrder) {
    struct Case {
        const char* name;
        ModifyOwnerInput input;
        std::optional<std::string> error;
    };
    // Two rows break several rules at once to fix the order. "nothing new" also has confirmations
    // that match nothing, and "mismatch before pattern" has an address that is malformed as well.
    // A confirmation is compared only once its new value is given, so "only a user id" passes with
    // a stray confirmPassword. Passwords are not trimmed: "new " differs from "new", and a single
    // blank counts as a current password.
    const Case cases[] = {
        {"no current password",
         {.newUserId = "u", .newEmail = "a@b.c", .confirmEmail = "a@b.c"},
         "Current password is required"},
        {"nothing new",
         {.currentPassword = "p", .confirmEmail = "a@b.c", .confirmPassword = "x"},
         "Enter a new User ID, email address, or password"},
        {"email unconfirmed",
         {.currentPassword = "p", .newEmail = "a@b.c"},
         "Email addresses do not match"},
        {"mismatch before pattern",
         {.currentPassword = "p", .newEmail = "bad", .confirmEmail = "other"},
         "Email addresses do not match"},
        {"invalid email",
         {.currentPassword = "p", .newEmail = "me@host", .confirmEmail = "me@host"},
         "Enter a valid email address"},
        {"passwords differ",
         {.currentPassword = "p", .newPassword = "new ", .confirmPassword = "new"},
         "Passwords do not match"},
        {"only a password",
         {.currentPassword = "p", .newPassword = "new", .confirmPassword = "new"},
         std::nullopt},
        {"only a user id",
         {.currentPassword = "p", .newUserId = "me", .confirmPassword = "ignored"},
         std::nullopt},
        {"email and id",
         {.currentPassword = " ", .newUserId = "me", .newEmail = "a@b.c", .confirmEmail = "a@b.c"},
         std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(checkModifyOwnerInput(c.input), c.error) << c.name;
    }
}

// An empty token and an empty password share one message. Two empty passwords are equal, yet they
// are refused as missing rather than accepted as matching.
TEST(OwnerForms, ResetChecks) {
    EXPECT_EQ(checkResetPasswordInput("", "pw", "pw"),
              "Reset token and new password are required.");
    EXPECT_EQ(checkResetPasswordInput("tok", "", ""), "Reset token and new password are required.");
    EXPECT_EQ(checkResetPasswordInput("tok", "pw ", "pw"), "Passwords do not match.");
    EXPECT_EQ(checkResetPasswordInput("tok", "pw ", "pw "), std::nullopt);
}

TEST(OwnerForms, SwitchWarningNamesOwnersAndChanges) {
    EXPECT_EQ(
        switchOwnerWarningText("alice", 3, "bob"),
        "This device is currently using Account Owner: alice\n\nSwitching Account Owners will "
        "remove the current "
        "owner\u2019s local accounts and transactions from this device.\n\nCurrent unsynced "
        "changes: 3\n\nAny "
        "local changes for alice that have NOT been synchronized will be permanently deleted from "
        "this "
        "device.\n\nOnly records already synchronized online for alice will remain available for "
        "later "
        "recovery through:\nSettings \u2192 Switch to Existing Account Owner\n\nAfter switching, "
        "the "
        "synchronized online records for Account Owner \"bob\" will be downloaded to this device.");
    // An empty owner name is written as "(unknown)" in the first line, but as "the current owner"
    // inside the sentences, so that they still read properly.
    const auto unknown = switchOwnerWarningText("", 0, "bob");
    EXPECT_TRUE(unknown.starts_with("This device is currently using Account Owner: (unknown)\n"));
    EXPECT_NE(unknown.find("Any local changes for the current owner that"), std::string::npos);
    EXPECT_NE(unknown.find("online for the current owner will remain"), std::string::npos);
    // The count of unsynced changes picks the label: from one change on, the button itself says
    // that they are discarded.
    EXPECT_EQ(switchOwnerConfirmLabel(0), "Switch Account Owner");
    EXPECT_EQ(switchOwnerConfirmLabel(1), "Discard Local Changes and Switch");
    EXPECT_EQ(switchOwnerSuccessMessage("bob", 4),
              "Switched to Account Owner \"bob\". 4 account(s) restored.");
}
