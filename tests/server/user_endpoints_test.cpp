// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/auth/owners.h"
#include "core/auth/passwords.h"
#include "core/common/errors.h"
#include "server_fixture.h"

#include <algorithm>
#include <fstream>
#include <pqxx/pqxx>
#include <set>
#include <sstream>

using korrowin::server::auth::argon2RunsSoFar;
using korrowin::server::auth::createOwner;
using korrowin::server::common::Conflict;
using korrowin::server::db::Session;
using korrowin::server::http::ServerConfig;

// Exercises login, changes to the owner's own data and the password reset by mail, each through
// HTTP against a running server. Every test starts with the owner "alice"; the reset tests ask for
// a mail, read its token from the outbox folder and post it back with a new password. Some tests
// look past the answers, at the database rows or at the count of Argon2 runs, to check what is
// stored and what a request costs. Tests that need another throttle restart the server and keep
// the owner, who lives in the shared database.
class UserEndpointsTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        startServer();
        owner = addOwner("alice", "first password");
    }

    // Asks for a reset mail and returns the token it carries.
    std::string requestToken() {
        // Counted before the request, because the mail is written after the answer and the wait
        // below needs a number to exceed.
        const auto before = mailsIn(server->outboxFolder()).size();
        const auto answer =
            anonymousClient().post("/user/forgot-password", {{"email", owner.email}});
        EXPECT_EQ(answer.status, 200);
        EXPECT_TRUE(eventually([&] { return mailsIn(server->outboxFolder()).size() > before; }));
        const auto mails = mailsIn(server->outboxFolder());
        EXPECT_EQ(mails.size(), before + 1);
        for (const auto& mail : mails) {
            // The outbox keeps earlier mails, and their order is not relied on, so the new token
            // is recognised as the one not returned before.
            if (const auto token = resetTokenIn(mail);
                !token.empty() && !usedTokens.contains(token)) {
                usedTokens.insert(token);
                return token;
            }
        }
        // Reached when no new token was found; an empty text is not a token, so callers can test
        // for it.
        return "";
    }

    TestOwner owner;
    // Tokens already returned in this test, so that a second request yields the token of the
    // second mail.
    std::set<std::string> usedTokens;
};

// The address may differ in case and in surrounding spaces, but the password must match exactly:
// one letter less is refused. A wrong password and an unknown address both give 401.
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
            // The whole object is compared, so a further field in the answer, such as a password
            // hash, would fail the test.
            EXPECT_EQ(
                answer.json(),
                (nlohmann::json{{"id", owner.id}, {"username", "alice"}, {"email", owner.email}}));
        }
    }
}

TEST_F(UserEndpointsTest, EveryAuthenticatedEndpointRefusesAWrongPair) {
    // Several wrong pairs from one address are throttled; this test is about the refusal.
    server.reset();
    ServerConfig lenient;
    // Six pairs with five requests each make 30 failures, far below 1000, so each answer is the
    // 401 under test and not a 429.
    lenient.throttle.freeFailures = 1000;
    startServer(lenient);
    // The pairs cover a known owner with a wrong or empty password, an empty id, a well-formed id
    // nobody has, and two texts that are no UUID, the last differing from the real id only by an X
    // at its end. A malformed id must be refused like a wrong one and not surface as a server
    // error.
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
    }
}

// From the guesser's address; LoginAttemptsTest shows that the owner elsewhere gets in.
TEST_F(UserEndpointsTest, RepeatedFailuresAreThrottledEvenForTheRightPassword) {
    // With three free failures, the first three guesses get 401 and the fourth gets 429. From then
    // on the right password is turned away as well, or a guesser could tell from the answer that a
    // guess was right.
    ServerConfig strict;
    strict.throttle.freeFailures = 3;
    server.reset();
    startServer(strict);
    const ApiClient wrong(server->port(), server->tls().caCertificate,
                          ApiClient::Credentials{owner.id, "guess"});
    for (int attempt = 0; attempt < 3; ++attempt) {
        EXPECT_EQ(wrong.get("/sync").status, 401);
    }
    EXPECT_EQ(wrong.get("/sync").status, 429);
    EXPECT_EQ(clientFor(owner).get("/sync").status, 429);
    // The failures came in under the owner's id, while this login names the email; both must count
    // towards the same owner.
    const auto login = anonymousClient().post(
        "/user/login-test", {{"email", owner.email}, {"password", owner.password}});
    EXPECT_EQ(login.status, 429);
}

// Walks through one owner's changes in order, each step relying on the one before. A change needs
// the current password in the body as well as the credentials of the request.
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

    // The request itself is authenticated, so a wrong password in the body gives 403 and not 401,
    // and the new name is not stored.
    answer = client.put("/user/current", {{"current_password", "not it"},
                                          {"username", "mallory"},
                                          {"email", nullptr},
                                          {"password", nullptr}});
    EXPECT_EQ(answer.status, 403);
    EXPECT_EQ(answer.body, "Invalid current password");
    EXPECT_EQ(client.get("/user/current").json()["username"], "alice2");

    const auto other = addOwner("bob");
    // The leading spaces show that the address is trimmed before it is compared; untrimmed, it
    // would count as a different address and slip past the conflict.
    answer = client.put("/user/current", {{"current_password", "first password"},
                                          {"username", nullptr},
                                          {"email", "  " + other.email},
                                          {"password", nullptr}});
    EXPECT_EQ(answer.status, 409);
    EXPECT_EQ(answer.body, "That email address is already used by another account owner");

    // The address is given in mixed case and read back in lower case below, so it is stored in the
    // form used for comparing.
    answer = client.put("/user/current", {{"current_password", "first password"},
                                          {"username", nullptr},
                                          {"email", "New.Address@Example.org"},
                                          {"password", "second password"}});
    ASSERT_EQ(answer.status, 200) << answer.body;
    // This client still sends the first password, which stopped working with the change. The id
    // stays the same, so only the password is renewed below.
    EXPECT_EQ(client.get("/user/current").status, 401);
    const ApiClient renewed(server->port(), server->tls().caCertificate,
                            ApiClient::Credentials{owner.id, "second password"});
    EXPECT_EQ(renewed.get("/user/current").json()["email"], "new.address@example.org");
}

// Status and body must be equal for both addresses, since a difference would tell anyone who asks
// whether an address is registered.
TEST_F(UserEndpointsTest, ForgotPasswordAnswersAlikeForUnknownAddresses) {
    const auto unknown =
        anonymousClient().post("/user/forgot-password", {{"email", "nobody@example.org"}});
    EXPECT_EQ(unknown.status, 200);
    const auto known = anonymousClient().post("/user/forgot-password", {{"email", owner.email}});
    EXPECT_EQ(known.body, unknown.body);
    // Requests are handled in order: once the owner's mail is out, the other one was handled.
    ASSERT_TRUE(eventually([&] { return !mailsIn(server->outboxFolder()).empty(); }));
    const auto mails = mailsIn(server->outboxFolder());
    // Two requests but one mail: the unknown address got the same answer and nothing was sent.
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_NE(mails.front().find("To: " + owner.email), std::string::npos);
    EXPECT_EQ(anonymousClient().post("/user/forgot-password", {{"email", 7}}).status, 400);
}

// Follows a reset from the mail to a login with the new password, then posts the same token again.
// The second try must fail although the token was valid moments ago.
TEST_F(UserEndpointsTest, ResetTokenWorksOnceAndSetsTheNewPassword) {
    const std::string token = requestToken();
    ASSERT_FALSE(token.empty());
    const auto mail = mailsIn(server->outboxFolder()).front();
    EXPECT_NE(mail.find("To: " + owner.email), std::string::npos);

    auto answer = anonymousClient().post("/user/reset-password",
                                         {{"token", token}, {"password", "new password"}});
    ASSERT_EQ(answer.status, 200) << answer.body;
    // The answer names the owner, which the request did not; the server found the owner from the
    // token alone.
    EXPECT_EQ(answer.json(), (nlohmann::json{{"account_owner_uuid", owner.id}}));
    const ApiClient renewed(server->port(), server->tls().caCertificate,
                            ApiClient::Credentials{owner.id, "new password"});
    EXPECT_EQ(renewed.get("/user/current").status, 200);

    answer = anonymousClient().post("/user/reset-password",
                                    {{"token", token}, {"password", "third password"}});
    EXPECT_EQ(answer.status, 400);
    EXPECT_EQ(answer.body, "The reset token is invalid or has expired");
}

// Anyone may ask for a reset mail for any address; a later request must not take away the
// token an earlier mail brought the owner.
TEST_F(UserEndpointsTest, EveryMailedTokenWorksUntilOneIsUsed) {
    const std::string older = requestToken();
    const std::string newer = requestToken();
    ASSERT_NE(older, newer);
    // The older token is used although a newer one exists. Its use then voids the newer one, which
    // would otherwise allow a second reset from a mail still lying around.
    const auto answer = anonymousClient().post("/user/reset-password",
                                               {{"token", older}, {"password", "new password"}});
    EXPECT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(anonymousClient()
                  .post("/user/reset-password", {{"token", newer}, {"password", "third password"}})
                  .status,
              400);
    // The password of the first reset stands, so the refused second one changed nothing.
    EXPECT_EQ(clientFor({owner.id, owner.email, "new password"}).get("/user/current").status, 200);
}

// An owner who changes the password or the address may be shutting someone out, so a token mailed
// earlier must not undo that.
TEST_F(UserEndpointsTest, AChangedPasswordOrEmailVoidsEveryResetToken) {
    struct Case {
        const char* what;
        nlohmann::json change;
    };
    for (const auto& [what, change] : std::vector<Case>{
             {"password", {{"password", "changed password"}}},
             {"email", {{"email", "moved-" + newId() + "@example.org"}}},
         }) {
        // Each case gets an owner of its own, because the first one changes the password the next
        // relies on. It is stored in the member since requestToken reads the address from there.
        owner = addOwner("carol", "first password");
        const std::string token = requestToken();
        // Only the changed value and the current password are sent; fields left out are accepted
        // just like null ones.
        auto body = change;
        body["current_password"] = "first password";
        ASSERT_EQ(clientFor(owner).put("/user/current", body).status, 200) << what;
        const auto answer =
            anonymousClient().post("/user/reset-password", {{"token", token}, {"password", "x"}});
        EXPECT_EQ(answer.status, 400) << what;
    }
}

TEST_F(UserEndpointsTest, BadAndExpiredTokensAreRefused) {
    const std::string token = requestToken();
    std::string tampered = token;
    // Replaces the last character with one that surely differs: '0' becomes '1', and anything else
    // becomes '0'.
    tampered.back() = tampered.back() == '0' ? '1' : '0';
    // The loop's token hides the outer one, which stays unused and is needed for the expiry check
    // below.
    for (const auto& token : {tampered, std::string("garbage"), std::string("")}) {
        const auto answer =
            anonymousClient().post("/user/reset-password", {{"token", token}, {"password", "x"}});
        EXPECT_EQ(answer.status, 400) << token;
    }

    {
        pqxx::connection connection(sharedDatabaseUrl());
        pqxx::work transaction(connection);
        // Moves the expiry one second into the past by the database's clock, which avoids waiting.
        // The commit is needed for the server's own connections to see it.
        transaction.exec_params("UPDATE password_reset_tokens SET expires_at = "
                                "clock_timestamp() - interval '1 second' WHERE owner_id = $1",
                                owner.id);
        transaction.commit();
    }
    const auto expired =
        anonymousClient().post("/user/reset-password", {{"token", token}, {"password", "x"}});
    EXPECT_EQ(expired.status, 400);
    // The first password still works, so none of the refused resets took effect.
    EXPECT_EQ(clientFor(owner).get("/user/current").status, 200);
}

// Someone who can read the database must not be able to use what is there as a token, so the
// secret part of the mailed token may not occur in the stored text.
TEST_F(UserEndpointsTest, TokensAreStoredOnlyAsHashes) {
    const std::string token = requestToken();
    pqxx::connection connection(sharedDatabaseUrl());
    pqxx::work transaction(connection);
    // Exactly one row is demanded here, which holds because this owner is new and asked for one
    // mail only.
    const auto stored = transaction.exec_params1(
        "SELECT token_hash FROM password_reset_tokens WHERE owner_id = $1", owner.id)[0];
    // The secret follows the dot. Were there no dot, npos + 1 would wrap to 0 and the whole token
    // would be searched for.
    const std::string secret = token.substr(token.find('.') + 1);
    EXPECT_EQ(stored.as<std::string>().find(secret), std::string::npos);
    // A prefix test: an Argon2id hash in its usual text form begins with this marker.
    EXPECT_EQ(
        transaction.exec_params1("SELECT password_hash FROM owners WHERE id = $1", owner.id)[0]
            .as<std::string>()
            .rfind("$argon2id$", 0),
        0u);
}

// A reset token carries its secret: until a token is found, nothing is worth a costly hash.
TEST_F(UserEndpointsTest, AResetWithAnUnknownTokenComputesNoHash) {
    // Built from a real owner's id, a dot and 64 letters, so a known owner by itself must not be
    // enough to start a hash.
    const std::string unknown = owner.id + "." + std::string(64, 'a');
    const auto before = argon2RunsSoFar();
    const auto answer =
        anonymousClient().post("/user/reset-password", {{"token", unknown}, {"password", "x"}});
    EXPECT_EQ(answer.status, 400);
    EXPECT_EQ(argon2RunsSoFar(), before);
}

// Whether an address belongs to an owner must not show in what a login costs: a wrong
// password for a known address and any password for an unknown one take the same steps.
TEST_F(UserEndpointsTest, KnownAndUnknownEmailsCostTheSameAtEveryPasswordLength) {
    // The count has to be equal for both addresses at each length; no particular number is
    // required. The owner's address collects four failures on the way, and the check for 401 would
    // fail if the throttle set in, so added lengths need care.
    for (const std::size_t length : {8, 1024, 1025, 100000}) {
        const std::string password(length, 'p');
        const auto hashesFor = [&](const std::string& email) {
            const auto before = argon2RunsSoFar();
            const auto answer = anonymousClient().post("/user/login-test",
                                                       {{"email", email}, {"password", password}});
            EXPECT_EQ(answer.status, 401) << email;
            return argon2RunsSoFar() - before;
        };
        // The unknown address is new each time, so no failures from an earlier round count against
        // it.
        EXPECT_EQ(hashesFor(owner.email), hashesFor("nobody-" + newId() + "@example.org"))
            << length;
    }
}

// Every owner behind one proxy or NAT shares its address; failures for other addresses from
// there must not lock them out.
TEST_F(UserEndpointsTest, FailuresForOtherEmailsDoNotLockOutOwnersBehindTheSameAddress) {
    // Eight failures from one network address, each for a different email. None is throttled, and
    // the owner then logs in from that same address, so failures count by the email tried and not
    // by the sender alone.
    for (int i = 0; i < 8; ++i) {
        const auto guess = anonymousClient().post(
            "/user/login-test",
            {{"email", "someone-" + std::to_string(i) + "@example.org"}, {"password", "guess"}});
        EXPECT_EQ(guess.status, 401) << i;
    }
    const auto login = anonymousClient().post(
        "/user/login-test", {{"email", owner.email}, {"password", "first password"}});
    EXPECT_EQ(login.status, 200);
}

// PostgreSQL's lower() keeps the unique index on addresses; lookups must use the same lower-casing
// or an address with a non-ASCII capital is registered but can never log in.
TEST_F(UserEndpointsTest, EmailsCompareWithoutCaseBeyondAscii) {
    // The random part keeps the address unique in the shared database, where an earlier run may
    // have left its own.
    const std::string rest = "lodie-" + newId();
    Session session(sharedDatabaseUrl());
    createOwner(session,
                {.email = "É" + rest + "@Example.org", .username = "élodie", .password = "pw"});
    // Both spellings differ from the registered one, in the É or in the domain. Lower-casing that
    // knows only ASCII would leave É as it is and miss the owner for the first of them.
    for (const auto& email : {"é" + rest + "@example.org", "É" + rest + "@EXAMPLE.ORG"}) {
        const auto login =
            anonymousClient().post("/user/login-test", {{"email", email}, {"password", "pw"}});
        EXPECT_EQ(login.status, 200) << email;
    }
    // The same address with a small é must count as taken, or two owners would share one login
    // address.
    EXPECT_THROW(
        createOwner(session,
                    {.email = "é" + rest + "@example.org", .username = "twin", .password = "pw"}),
        Conflict);
}
