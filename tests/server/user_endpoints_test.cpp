// SPDX-License-Identifier: GPL-3.0-or-later

#include "server_fixture.h"

#include <algorithm>
#include <fstream>
#include <pqxx/pqxx>
#include <set>
#include <sstream>

namespace {
// The texts of the mails in the outbox.
std::vector<std::string> mailsIn(const std::filesystem::path& folder) {
    std::vector<std::string> mails;
    if (!std::filesystem::exists(folder)) {
        return mails;
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".eml") {
            std::ifstream file(entry.path());
            std::stringstream text;
            text << file.rdbuf();
            mails.push_back(text.str());
        }
    }
    return mails;
}
} // namespace

class UserEndpointsTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        startServer();
        owner = addOwner("alice", "first password");
    }

    // Asks for a reset mail and returns the token it carries.
    std::string requestToken() {
        const auto before = mailsIn(server->outboxFolder()).size();
        const auto answer =
            anonymousClient().post("/user/forgot-password", {{"email", owner.email}});
        EXPECT_EQ(answer.status, 200);
        const auto mails = mailsIn(server->outboxFolder());
        EXPECT_EQ(mails.size(), before + 1);
        for (const auto& mail : mails) {
            if (const auto token = resetTokenIn(mail);
                !token.empty() && !usedTokens.contains(token)) {
                usedTokens.insert(token);
                return token;
            }
        }
        return "";
    }

    TestOwner owner;
    std::set<std::string> usedTokens;
};

TEST_F(UserEndpointsTest, LoginTestAnswersTheOwnerRecordForTheRightPairOnly) {
    struct Case {
        std::string email;
        std::string password;
        int status;
    };
    std::string shouting = owner.email;
    std::transform(shouting.begin(), shouting.end(), shouting.begin(), ::toupper);
    for (const auto& [email, password, status] : std::vector<Case>{
             {owner.email, "first password", 200},
             {" " + shouting + " ", "first password", 200},
             {owner.email, "first passwor", 401},
             {"nobody@example.org", "first password", 401},
         }) {
        const auto answer =
            anonymousClient().post("/user/login-test", {{"email", email}, {"password", password}});
        EXPECT_EQ(answer.status, status) << email << " " << answer.body;
        if (status == 200) {
            EXPECT_EQ(
                answer.json(),
                (nlohmann::json{{"id", owner.id}, {"username", "alice"}, {"email", owner.email}}));
        }
    }
}

TEST_F(UserEndpointsTest, EveryAuthenticatedEndpointRefusesAWrongPair) {
    const std::vector<ApiClient::Credentials> wrongPairs{
        {owner.id, "wrong"},
        {owner.id, ""},
        {"", "first password"},
        {newId(), "first password"},
        {"not-a-uuid", "first password"},
        {std::string(owner.id.begin(), owner.id.end() - 1) + "X", "first password"},
    };
    for (const auto& pair : wrongPairs) {
        const ApiClient client(server->port(), server->tls().caCertificate, pair);
        EXPECT_EQ(client.get("/user/current").status, 401) << pair.ownerId;
        EXPECT_EQ(client.get("/sync").status, 401);
        EXPECT_EQ(client.post("/account", accountPayload(newId(), "x")).status, 401);
        EXPECT_EQ(client.del("/account/" + newId()).status, 401);
        EXPECT_EQ(client.postText("/sync/transactions/batch", R"({"operations":[]})").status, 401);
        // Several wrong pairs from one address are throttled; this test is about the refusal.
        server.reset();
        startServer();
    }
}

TEST_F(UserEndpointsTest, RepeatedFailuresAreThrottledEvenForTheRightPassword) {
    ServerConfig strict;
    strict.throttle = {.failures = 3, .window = std::chrono::seconds(60)};
    server.reset();
    startServer(strict);
    const ApiClient wrong(server->port(), server->tls().caCertificate,
                          ApiClient::Credentials{owner.id, "guess"});
    for (int attempt = 0; attempt < 3; ++attempt) {
        EXPECT_EQ(wrong.get("/sync").status, 401);
    }
    EXPECT_EQ(wrong.get("/sync").status, 429);
    EXPECT_EQ(clientFor(owner).get("/sync").status, 429);
    const auto login = anonymousClient().post(
        "/user/login-test", {{"email", owner.email}, {"password", owner.password}});
    EXPECT_EQ(login.status, 429);
}

TEST_F(UserEndpointsTest, CurrentUserReadsAndChangesTheOwner) {
    const auto client = clientFor(owner);
    EXPECT_EQ(client.get("/user/current").json()["username"], "alice");

    // Null leaves a value unchanged.
    auto answer = client.put("/user/current", {{"current_password", "first password"},
                                               {"username", "alice2"},
                                               {"email", nullptr},
                                               {"password", nullptr}});
    ASSERT_EQ(answer.status, 200) << answer.body;
    auto current = client.get("/user/current").json();
    EXPECT_EQ(current["username"], "alice2");
    EXPECT_EQ(current["email"], owner.email);

    answer = client.put("/user/current", {{"current_password", "not it"},
                                          {"username", "mallory"},
                                          {"email", nullptr},
                                          {"password", nullptr}});
    EXPECT_EQ(answer.status, 403);
    EXPECT_EQ(answer.body, "Invalid current password");
    EXPECT_EQ(client.get("/user/current").json()["username"], "alice2");

    const auto other = addOwner("bob");
    answer = client.put("/user/current", {{"current_password", "first password"},
                                          {"username", nullptr},
                                          {"email", "  " + other.email},
                                          {"password", nullptr}});
    EXPECT_EQ(answer.status, 409);
    EXPECT_EQ(answer.body, "That email address is already used by another account owner");

    answer = client.put("/user/current", {{"current_password", "first password"},
                                          {"username", nullptr},
                                          {"email", "New.Address@Example.org"},
                                          {"password", "second password"}});
    ASSERT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(client.get("/user/current").status, 401);
    const ApiClient renewed(server->port(), server->tls().caCertificate,
                            ApiClient::Credentials{owner.id, "second password"});
    EXPECT_EQ(renewed.get("/user/current").json()["email"], "new.address@example.org");
}

TEST_F(UserEndpointsTest, ForgotPasswordAnswersAlikeForUnknownAddresses) {
    const auto answer =
        anonymousClient().post("/user/forgot-password", {{"email", "nobody@example.org"}});
    EXPECT_EQ(answer.status, 200);
    EXPECT_TRUE(mailsIn(server->outboxFolder()).empty());
    EXPECT_EQ(anonymousClient().post("/user/forgot-password", {{"email", 7}}).status, 400);
}

TEST_F(UserEndpointsTest, ResetTokenWorksOnceAndSetsTheNewPassword) {
    const std::string token = requestToken();
    ASSERT_FALSE(token.empty());
    const auto mail = mailsIn(server->outboxFolder()).front();
    EXPECT_NE(mail.find("To: " + owner.email), std::string::npos);

    auto answer = anonymousClient().post("/user/reset-password",
                                         {{"token", token}, {"password", "new password"}});
    ASSERT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(answer.json(), (nlohmann::json{{"account_owner_uuid", owner.id}}));
    const ApiClient renewed(server->port(), server->tls().caCertificate,
                            ApiClient::Credentials{owner.id, "new password"});
    EXPECT_EQ(renewed.get("/user/current").status, 200);

    answer = anonymousClient().post("/user/reset-password",
                                    {{"token", token}, {"password", "third password"}});
    EXPECT_EQ(answer.status, 400);
    EXPECT_EQ(answer.body, "The reset token is invalid or has expired");
}

TEST_F(UserEndpointsTest, BadOlderAndExpiredTokensAreRefused) {
    const std::string older = requestToken();
    const std::string newer = requestToken();
    ASSERT_NE(older, newer);
    std::string tampered = newer;
    tampered.back() = tampered.back() == '0' ? '1' : '0';
    for (const auto& token : {older, tampered, std::string("garbage"), std::string("")}) {
        const auto answer =
            anonymousClient().post("/user/reset-password", {{"token", token}, {"password", "x"}});
        EXPECT_EQ(answer.status, 400) << token;
    }

    {
        pqxx::connection connection(sharedDatabaseUrl());
        pqxx::work transaction(connection);
        transaction.exec_params("UPDATE password_reset_tokens SET expires_at = "
                                "clock_timestamp() - interval '1 second' WHERE owner_id = $1",
                                owner.id);
        transaction.commit();
    }
    const auto expired =
        anonymousClient().post("/user/reset-password", {{"token", newer}, {"password", "x"}});
    EXPECT_EQ(expired.status, 400);
    EXPECT_EQ(clientFor(owner).get("/user/current").status, 200);
}

TEST_F(UserEndpointsTest, TokensAreStoredOnlyAsHashes) {
    const std::string token = requestToken();
    pqxx::connection connection(sharedDatabaseUrl());
    pqxx::work transaction(connection);
    const auto stored = transaction.exec_params1(
        "SELECT token_hash FROM password_reset_tokens WHERE owner_id = $1", owner.id)[0];
    const std::string secret = token.substr(token.find('.') + 1);
    EXPECT_EQ(stored.as<std::string>().find(secret), std::string::npos);
    EXPECT_EQ(
        transaction.exec_params1("SELECT password_hash FROM owners WHERE id = $1", owner.id)[0]
            .as<std::string>()
            .rfind("$argon2id$", 0),
        0u);
}
