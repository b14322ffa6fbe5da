// SPDX-License-Identifier: GPL-3.0-or-later

#include "server_fixture.h"

#include <algorithm>
#include <functional>

// Owner B knows owner A's ids (they are not secret) and tries to use them.
class HostileClientTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        alice = addOwner("alice");
        mallory = addOwner("mallory");
        aliceAccount = newId();
        aliceRow = newId();
        createAccount(clientFor(alice), aliceAccount, "Alice's");
        sendBatch(clientFor(alice),
                  {createOperation(1, aliceRow, aliceAccount, "2024-01-01", 100)});
        malloryAccount = newId();
        createAccount(clientFor(mallory), malloryAccount, "Mallory's");
        aliceBefore = clientFor(alice).download();
    }

    void expectAliceUnchanged() {
        const auto after = clientFor(alice).download();
        EXPECT_EQ(after["accounts"], aliceBefore["accounts"]);
        EXPECT_EQ(after["transactions"], aliceBefore["transactions"]);
    }

    TestOwner alice, mallory;
    std::string aliceAccount, aliceRow, malloryAccount;
    nlohmann::json aliceBefore;
};

TEST_F(HostileClientTest, AnotherOwnersIdsAreRefusedNeverOverwritten) {
    const auto client = clientFor(mallory);
    struct Case {
        const char* what;
        std::function<ApiClient::Answer()> send;
        int status;
    };
    const std::vector<Case> cases{
        {"account upsert",
         [&] { return client.post("/account", accountPayload(aliceAccount, "Mine")); }, 409},
        {"account delete", [&] { return client.del("/account/" + aliceAccount); }, 409},
        {"create with her row id",
         [&] {
             return client.post(
                 "/sync/transactions/batch",
                 batchBody({createOperation(1, aliceRow, malloryAccount, "2024-01-01", 5)}));
         },
         409},
        {"update of her row",
         [&] {
             return client.post("/sync/transactions/batch",
                                batchBody({updateOperation(
                                    1, fullPayload(aliceRow, malloryAccount, "2024-01-01", 5))}));
         },
         409},
        {"delete of her row",
         [&] {
             return client.post("/sync/transactions/batch",
                                batchBody({deleteOperation(1, aliceRow)}));
         },
         409},
        {"row in her account",
         [&] {
             return client.post(
                 "/sync/transactions/batch",
                 batchBody({createOperation(1, newId(), aliceAccount, "2024-01-01", 5)}));
         },
         400},
        {"transfer partner with her row id",
         [&] {
             return client.post(
                 "/sync/transactions/batch",
                 batchBody({createTransferOperation(1, newId(), malloryAccount, aliceRow,
                                                    malloryAccount, newId(), "2024-01-01", 5)}));
         },
         409},
        {"transfer into her account",
         [&] {
             return client.post(
                 "/sync/transactions/batch",
                 batchBody({createTransferOperation(1, newId(), malloryAccount, newId(),
                                                    aliceAccount, newId(), "2024-01-01", 5)}));
         },
         400},
    };
    for (const auto& [what, send, status] : cases) {
        EXPECT_EQ(send().status, status) << what;
    }
    expectAliceUnchanged();
    // Nothing of Alice's is in Mallory's download, and Mallory's refused rows were not kept.
    const auto download = clientFor(mallory).download();
    EXPECT_EQ(download["accounts"].size(), 1u);
    EXPECT_TRUE(download["transactions"].empty());
}

TEST_F(HostileClientTest, OversizedBodiesAre413AndMalformedOnes400) {
    server.reset();
    ServerConfig small;
    small.maxBodyBytes = 64 * 1024;
    startServer(small);
    std::vector<nlohmann::json> operations;
    for (int i = 0; i < 400; ++i) {
        operations.push_back(createOperation(i, newId(), malloryAccount, "2024-01-01", 1));
    }
    const auto big = clientFor(mallory).post("/sync/transactions/batch", batchBody(operations));
    EXPECT_EQ(big.status, 413);
    EXPECT_EQ(big.body, "The request body is too large");
    const std::vector<std::string> malformed{
        "", "{", "null", "\"text\"", "{\"operations\": {}}", "{\"operations\": [\"\xff\"]}"};
    for (const auto& body : malformed) {
        EXPECT_EQ(clientFor(mallory).postText("/sync/transactions/batch", body).status, 400)
            << body;
    }
    EXPECT_TRUE(clientFor(mallory).download()["transactions"].empty());
    expectAliceUnchanged();
}

TEST_F(HostileClientTest, TheAccessLogHasOneLinePerRequestAndNoSecrets) {
    const auto secretPassword = alice.password;
    clientFor(alice).get("/sync?since=2024-01-01T00:00:00Z");
    ApiClient(server->port(), server->tls().caCertificate,
              ApiClient::Credentials{alice.id, "typo password"})
        .get("/user/current");
    anonymousClient().post("/user/forgot-password", {{"email", alice.email}});
    const auto log = server->accessLog();
    EXPECT_EQ(log.find(secretPassword), std::string::npos);
    EXPECT_EQ(log.find("typo password"), std::string::npos);
    EXPECT_EQ(log.find("since"), std::string::npos);
    EXPECT_NE(log.find("GET /sync 200"), std::string::npos) << log;
    EXPECT_NE(log.find("GET /user/current 401"), std::string::npos) << log;
    EXPECT_NE(log.find("owner=" + alice.id), std::string::npos);
    EXPECT_NE(log.find("mail to=*@example.org sent"), std::string::npos) << log;
    EXPECT_EQ(resetTokenIn(log), "");
    // The set-up made 4 requests (two accounts, a batch, a download), the test 3 more, and the
    // reset mail has a line of its own.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 8);
}
