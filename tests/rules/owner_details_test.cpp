// SPDX-License-Identifier: GPL-3.0-or-later

#include "rules/owner_details.h"

#include <gtest/gtest.h>

namespace {

// Follows a change of the account owner's details from the form to the values stored afterwards.
// The raw fields become a ModifyOwnerInput that must pass the form check, the owner's JSON record
// is read into an OwnerRecord, and the two together give the key and value pairs to store.
TEST(OwnerDetails, FieldsAreTakenAsTheChecksUseThem) {
    // The user name is trimmed but keeps its case, and both e-mail addresses are trimmed and
    // lowered. The passwords stay exactly as typed, since a blank can be part of one.
    const ModifyOwnerInput input = modifyOwnerInputFromFields(
        " old pw ", "  New Name ", " Me@Mail.COM", "me@mail.com ", " new pw", " new pw");
    EXPECT_EQ(input.currentPassword, " old pw ");
    EXPECT_EQ(input.newUserId, "New Name");
    EXPECT_EQ(input.newEmail, "me@mail.com");
    EXPECT_EQ(input.confirmEmail, "me@mail.com");
    EXPECT_EQ(input.newPassword, " new pw");
    EXPECT_EQ(input.confirmPassword, " new pw");
    // A capitalised address confirmed in lower case with a trailing blank passes.
    EXPECT_EQ(checkModifyOwnerInput(input), std::nullopt);
}

TEST(OwnerDetails, RecordNeedsATextUserName) {
    struct Case {
        const char* name;
        nlohmann::json record;
        std::optional<std::string> userName;
        std::string email;
    };
    // An e-mail that is null or missing reads as empty text, while a user name that is missing or
    // not a string gives no record at all.
    const Case cases[] = {
        {"full", {{"username", "alice"}, {"email", "a@b.c"}}, "alice", "a@b.c"},
        {"null email", {{"username", "alice"}, {"email", nullptr}}, "alice", ""},
        {"no email", {{"username", "alice"}}, "alice", ""},
        {"no name", {{"email", "a@b.c"}}, std::nullopt, ""},
        {"numeric name", {{"username", 7}}, std::nullopt, ""},
        {"not an object", nlohmann::json::array(), std::nullopt, ""},
    };
    for (const auto& c : cases) {
        const auto record = readOwnerRecord(c.record);
        // ASSERT rather than EXPECT, because the comparisons below dereference the expected name,
        // which is set only if both sides agree.
        ASSERT_EQ(record.has_value(), c.userName.has_value()) << c.name;
        if (record) {
            EXPECT_EQ(record->userName, *c.userName) << c.name;
            EXPECT_EQ(record->email, c.email) << c.name;
        }
    }
}

TEST(OwnerDetails, StoredValuesAfterTheServerAccepted) {
    using Entries = std::vector<std::pair<std::string, std::string>>;
    const OwnerRecord record{.userName = "alice", .email = "alice@mail.com"};
    struct Case {
        const char* name;
        ModifyOwnerInput input;
        Entries expected;
    };
    // A detail left empty in the form keeps its old value: the user name and e-mail come from the
    // record, the password from the current one typed in. The pairs are compared as a vector, so
    // their order counts too.
    const Case cases[] = {
        {"only a password",
         {.currentPassword = "old", .newPassword = "new", .confirmPassword = "new"},
         {{"user_id", "alice"}, {"user_password", "new"}, {"user_email", "alice@mail.com"}}},
        {"only a user name",
         {.currentPassword = " old ", .newUserId = "bob"},
         {{"user_id", "bob"}, {"user_password", " old "}, {"user_email", "alice@mail.com"}}},
        {"only an e-mail",
         {.currentPassword = "old", .newEmail = "new@mail.com", .confirmEmail = "new@mail.com"},
         {{"user_id", "alice"}, {"user_password", "old"}, {"user_email", "new@mail.com"}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ownerValuesAfterModify(c.input, record), c.expected) << c.name;
    }
    EXPECT_EQ(ownerUpdateFailedMessage("Exception: Invalid current password"),
              "Failed updating account owner: Exception: Invalid current password");
}

} // namespace
