// SPDX-License-Identifier: GPL-3.0-or-later

#include "rules/owner_switch.h"

#include "rules/json_value_text.h"

#include <gtest/gtest.h>

namespace {

// Covers the switch to another account owner, from the server's answer to the login test to the
// values stored and the texts shown. The JSON answer becomes a SwitchOwnerIdentity, which together
// with the typed password gives the ordered pairs to store. The helpers that turn JSON values into
// text are checked last, because numbers and nulls in an answer depend on such a conversion.
TEST(OwnerSwitch, LoginTestAnswerAsText) {
    struct Case {
        const char* name;
        nlohmann::json answer;
        std::string id;
        std::string userName;
        std::optional<std::string> email;
    };
    // A numeric id is taken as its digits. A missing or null id or user name becomes empty text,
    // whereas a missing or null e-mail stays nullopt. The e-mail is trimmed and lowered, but the
    // user name is kept as sent.
    const Case cases[] = {
        {"complete",
         {{"id", "uuid-1"}, {"username", "bob"}, {"email", " Bob@Example.COM "}},
         "uuid-1",
         "bob",
         "bob@example.com"},
        {"numeric id", {{"id", 42}, {"username", "bob"}}, "42", "bob", std::nullopt},
        {"null email",
         {{"id", "u"}, {"username", "bob"}, {"email", nullptr}},
         "u",
         "bob",
         std::nullopt},
        {"nothing", nlohmann::json::object(), "", "", std::nullopt},
        {"null values", {{"id", nullptr}, {"username", nullptr}}, "", "", std::nullopt},
        {"name kept as sent", {{"id", "u"}, {"username", " Bob "}}, "u", " Bob ", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto owner = readLoginTestAnswer(c.answer);
        EXPECT_EQ(owner.id, c.id) << c.name;
        EXPECT_EQ(owner.userName, c.userName) << c.name;
        EXPECT_EQ(owner.email, c.email) << c.name;
    }
}

TEST(OwnerSwitch, NewOwnerKeysInTheirOrder) {
    const SwitchOwnerIdentity owner{.id = "uuid-1", .userName = "bob", .email = "bob@example.com"};
    // The vectors are compared whole, so the order of the keys is part of what is checked, and the
    // password must keep its outer blanks.
    EXPECT_EQ(
        switchOwnerValuesToStore(owner, " pass word "),
        (std::vector<std::pair<std::string, std::string>>{{"user_id", "bob"},
                                                          {"user_password", " pass word "},
                                                          {"account_owner_uuid", "uuid-1"},
                                                          {"user_email", "bob@example.com"}}));
    const SwitchOwnerIdentity withoutEmail{.id = "uuid-1", .userName = "bob"};
    // Without an e-mail the fourth pair is still there with an empty value, so storing the pairs
    // replaces the previous owner's address instead of leaving it behind.
    EXPECT_EQ(switchOwnerValuesToStore(withoutEmail, "pw")[3],
              (std::pair<std::string, std::string>{"user_email", ""}));
}

TEST(OwnerSwitch, ProgressAndFailureTexts) {
    // The count line appears once the total is known to be above zero; 0 of 1200 is shown, 0 of 0
    // is not.
    EXPECT_EQ(switchDownloadProgressText(0, 0), "Switching Account Owner...");
    EXPECT_EQ(switchDownloadProgressText(0, 1200),
              "Switching Account Owner...\nTransactions saved: 0 of 1200");
    EXPECT_EQ(switchDownloadProgressText(500, 1200),
              "Switching Account Owner...\nTransactions saved: 500 of 1200");
    EXPECT_EQ(switchOwnerFailedMessage("Exception: disk full"),
              "Failed switching Account Owner: Exception: disk full");
    EXPECT_EQ(switchDownloadFailedMessage("Exception: Failed syncing data: status=500, body=x"),
              "Account Owner changed, but data download failed. Click Sync to try again. Error: "
              "Exception: Failed syncing data: status=500, body=x");
}

// The two helpers treat null differently: jsonValueText gives empty text, while jsonFieldText
// gives nullopt, the same as for a missing key. A string comes back without the quotes it would
// have in serialized JSON.
TEST(JsonValueText, EachKindOfValue) {
    EXPECT_EQ(jsonValueText("text"), "text");
    EXPECT_EQ(jsonValueText(nullptr), "");
    EXPECT_EQ(jsonValueText(42), "42");
    EXPECT_EQ(jsonValueText(true), "true");
    EXPECT_EQ(jsonFieldText({{"a", "x"}}, "a"), "x");
    EXPECT_EQ(jsonFieldText({{"a", nullptr}}, "a"), std::nullopt);
    EXPECT_EQ(jsonFieldText({{"a", "x"}}, "b"), std::nullopt);
    // An array has no keys, so the lookup must answer nullopt instead of throwing.
    EXPECT_EQ(jsonFieldText(nlohmann::json::array({1}), "a"), std::nullopt);
}

} // namespace
