#include "server_fixture.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <thread>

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
    // The mail goes out after the answer.
    ASSERT_TRUE(
        eventually([&] { return server->accessLog().find("mail to=") != std::string::npos; }));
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

namespace {
// A batch whose one row has a comment nested `depth` lists deep. Written as text: the JSON
// library's own writer recurses per level too.
std::string batchWithDeepComment(const std::string& accountId, std::size_t depth) {
    auto operation = createOperation(1, newId(), accountId, "2024-01-01", 5);
    operation["payload"]["comment"] = "NESTED";
    std::string body = batchBody({operation}).dump();
    body.replace(body.find("\"NESTED\""), 8, std::string(depth, '[') + std::string(depth, ']'));
    return body;
}
} // namespace

// Input that some step handled by recursing once per level or per character, deep enough to
// overflow a thread's stack and end the process.
TEST_F(HostileClientTest, DeepOrLongInputIsRefusedAndTheServerKeepsServing) {
    const auto client = clientFor(mallory);
    EXPECT_EQ(
        client.postText("/sync/transactions/batch", batchWithDeepComment(malloryAccount, 100000))
            .status,
        400);
    const auto email =
        client.put("/user/current", {{"current_password", mallory.password},
                                     {"email", std::string(200000, 'a') + "@example.org"}});
    EXPECT_EQ(email.status, 400);
    EXPECT_EQ(client.get("/user/current").json()["email"], mallory.email);
    EXPECT_TRUE(client.download()["transactions"].empty());
    expectAliceUnchanged();
}

TEST_F(HostileClientTest, ValuesOutOfRangeAreRefusedWith400AndNothingIsStored) {
    const auto client = clientFor(mallory);
    constexpr auto largest = std::numeric_limits<std::int64_t>::max();
    constexpr auto lowest = std::numeric_limits<std::int64_t>::min();
    // Random, so that PostgreSQL cannot compress it below the size an index entry may have.
    std::string longText;
    while (longText.size() < 6000) {
        longText += newId();
    }
    const auto batchWith = [&](const std::function<void(nlohmann::json&)>& change) {
        auto operation = createOperation(1, newId(), malloryAccount, "2024-01-01", 5);
        change(operation);
        return batchBody({operation}).dump();
    };
    const auto payloadWith = [&](const char* key, const nlohmann::json& value) {
        return batchWith([&](nlohmann::json& operation) { operation["payload"][key] = value; });
    };
    struct Case {
        const char* what;
        std::function<ApiClient::Answer()> send;
    };
    const auto postBatch = [&](const std::string& body) {
        return [&client, body] { return client.postText("/sync/transactions/batch", body); };
    };
    const std::vector<Case> cases{
        {"month 13", postBatch(payloadWith("transaction_date", "2024-13-45"))},
        {"29 February of a common year", postBatch(payloadWith("transaction_date", "2023-02-29"))},
        {"day 31 of April", postBatch(payloadWith("transaction_date", "2024-04-31"))},
        {"amount 2^63", postBatch(payloadWith("amount", std::uint64_t{1} << 63))},
        {"amount 2^64 - 1",
         postBatch(payloadWith("amount", std::numeric_limits<std::uint64_t>::max()))},
        {"transfer of -2^63, whose partner has no amount",
         postBatch(
             batchBody({createTransferOperation(1, newId(), malloryAccount, newId(), malloryAccount,
                                                newId(), "2024-01-01", lowest)})
                 .dump())},
        {"two rows of the largest amount, whose sum no balance can hold",
         postBatch(batchBody({createOperation(1, newId(), malloryAccount, "2024-01-01", largest),
                              createOperation(2, newId(), malloryAccount, "2024-01-02", largest)})
                       .dump())},
        {"queue id 2^63", postBatch(batchWith([](nlohmann::json& operation) {
             operation["queue_id"] = std::uint64_t{1} << 63;
         }))},
        {"6,000-character transaction id", postBatch(batchWith([&](nlohmann::json& operation) {
             operation["transaction_id"] = longText;
             operation["payload"]["id"] = longText;
         }))},
        {"6,000-character created_at", postBatch(payloadWith("created_at", longText))},
        {"6,000-character transfer group", postBatch(payloadWith("transfer_group_id", longText))},
        {"account with a 6,000-character id",
         [&] { return client.post("/account", accountPayload(longText, "Long")); }},
        {"account id path with NUL", [&] { return client.del("/account/a%00b"); }},
        {"account id path of 6,000 characters", [&] { return client.del("/account/" + longText); }},
        {"account id path that is not UTF-8", [&] { return client.del("/account/%ff%fe"); }},
    };
    for (const auto& [what, send] : cases) {
        const auto answer = send();
        EXPECT_EQ(answer.status, 400) << what << ": " << answer.body;
    }
    const auto download = client.download();
    EXPECT_TRUE(download["transactions"].empty()) << download["transactions"].dump();
    EXPECT_EQ(download["accounts"].size(), 1u);
    expectAliceUnchanged();
}

// Guesses sent all at once must not slip between the throttle's check and its count.
TEST_F(HostileClientTest, ParallelGuessesGetNoMoreTriesThanTheLimit) {
    const int allowed = ServerConfig{}.throttle.freeFailures;
    std::atomic<int> refused = 0;
    std::atomic<int> throttled = 0;
    std::vector<std::thread> guessers;
    for (int i = 0; i < 40; ++i) {
        guessers.emplace_back([&, i] {
            const auto answer = anonymousClient().post(
                "/user/login-test",
                {{"email", alice.email}, {"password", "guess " + std::to_string(i)}});
            refused += answer.status == 401 ? 1 : 0;
            throttled += answer.status == 429 ? 1 : 0;
        });
    }
    for (auto& guesser : guessers) {
        guesser.join();
    }
    EXPECT_EQ(refused, allowed);
    EXPECT_EQ(throttled, 40 - allowed);
}

// Anyone can ask for reset mails for any address and try tokens: both are cut off per address
// named (an owner's) and per client address, and the tokens already mailed stay usable.
TEST_F(HostileClientTest, ResetFloodsAreCutOffAndMailedTokensStayUsable) {
    using namespace std::chrono_literals;
    server.reset();
    ServerConfig limited;
    limited.passwordReset = {.perEmail = {.requests = 3, .window = 1h},
                             .perAddress = {.requests = 6, .window = 1h}};
    startServer(limited);
    const auto ask = [&](const std::string& email) {
        return anonymousClient().post("/user/forgot-password", {{"email", email}}).status;
    };
    std::string shouted = alice.email;
    std::transform(shouted.begin(), shouted.end(), shouted.begin(), ::toupper);
    const std::vector<std::pair<std::string, int>> requests{
        {alice.email, 200},   {alice.email, 200},   {alice.email, 200},   {alice.email, 429},
        {" " + shouted, 429}, {mallory.email, 200}, {mallory.email, 429}, // the client address has
                                                                          // asked six times
    };
    for (const auto& [email, status] : requests) {
        EXPECT_EQ(ask(email), status) << email;
    }
    ASSERT_TRUE(eventually([&] { return mailsIn(server->outboxFolder()).size() == 4; }));

    std::string aliceToken;
    for (const auto& mail : mailsIn(server->outboxFolder())) {
        if (mail.find("To: " + alice.email) != std::string::npos && aliceToken.empty()) {
            aliceToken = resetTokenIn(mail);
        }
    }
    const auto tryToken = [&](const std::string& token) {
        return anonymousClient()
            .post("/user/reset-password", {{"token", token}, {"password", "new password"}})
            .status;
    };
    const auto badTokenOf = [](const TestOwner& owner) {
        return owner.id + "." + std::string(64, 'b');
    };
    const std::vector<std::pair<std::string, int>> tries{
        {badTokenOf(alice), 400},   {badTokenOf(alice), 400},
        {badTokenOf(alice), 400},   {badTokenOf(alice), 429}, // three wrong tokens for Alice
        {aliceToken, 200},                                    // a right one still works
        {badTokenOf(mallory), 400}, // and the sixth try from this client address is the last
        {badTokenOf(mallory), 429},
    };
    for (const auto& [token, status] : tries) {
        EXPECT_EQ(tryToken(token), status) << token;
    }
}
