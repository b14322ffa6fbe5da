// SPDX-License-Identifier: GPL-3.0-or-later

#include "server_fixture.h"

TEST_F(ServerTest, AccountsAreUpsertedByIdAndDeletedSoftly) {
    const auto owner = addOwner();
    const auto client = clientFor(owner);
    const auto id = newId();
    createAccount(client, id, "Checking");
    auto renamed = accountPayload(id, "Household");
    renamed["current_balance"] = 999999; // the server keeps its own balance
    ASSERT_EQ(client.post("/account", renamed).status, 200);

    auto record = recordWithId(client.download()["accounts"], id).value();
    EXPECT_EQ(record["name"], "Household");
    EXPECT_EQ(record["userid"], owner.id);
    EXPECT_EQ(record["current_balance"], 0);
    EXPECT_EQ(record["is_deleted"], false);

    ASSERT_EQ(client.del("/account/" + id).status, 200);
    record = recordWithId(client.download()["accounts"], id).value();
    EXPECT_EQ(record["is_deleted"], true);
    EXPECT_FALSE(record["deleted_at"].is_null());
    // A repeated delete, and one of an id never seen, succeed: requests can arrive twice.
    EXPECT_EQ(client.del("/account/" + id).status, 200);
    EXPECT_EQ(client.del("/account/" + newId()).status, 200);
}

TEST_F(ServerTest, MalformedAccountsAreRefusedWithAReason) {
    const auto client = clientFor(addOwner());
    struct Case {
        nlohmann::json payload;
        std::string reason;
    };
    auto numberName = accountPayload(newId(), "x");
    numberName["name"] = 5;
    auto textDeleted = accountPayload(newId(), "x");
    textDeleted["is_deleted"] = "yes";
    for (const auto& [payload, reason] : std::vector<Case>{
             {nlohmann::json::array(), "The request body must be a JSON object"},
             {{{"name", "No id"}},
              "Account: \"id\" must be an id of 1 to 255 bytes without control characters"},
             {numberName, "Account: \"name\" must be a text or null"},
             {textDeleted, "Account: \"is_deleted\" must be true, false, 1 or 0"},
         }) {
        const auto answer = client.post("/account", payload);
        EXPECT_EQ(answer.status, 400);
        EXPECT_EQ(answer.body, reason);
    }
    EXPECT_TRUE(client.download()["accounts"].empty());
}

// Deleting needs no account, so that a repeated delete succeeds; it must not take the id, or an
// owner could take ids another owner's device has made but not yet uploaded.
TEST_F(ServerTest, DeletingAnIdWithoutAnAccountLeavesTheIdFree) {
    const auto alice = addOwner("alice");
    const auto mallory = addOwner("mallory");
    const auto id = newId();
    EXPECT_EQ(clientFor(mallory).del("/account/" + id).status, 200);
    EXPECT_EQ(clientFor(alice).post("/account", accountPayload(id, "Alice's")).status, 200);
    EXPECT_EQ(clientFor(mallory).del("/account/" + id).status, 409);
    EXPECT_EQ(recordWithId(clientFor(alice).download()["accounts"], id).value()["is_deleted"],
              false);
}
