// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/auth/authenticator.h"
#include "core/auth/owners.h"
#include "core/auth/passwords.h"
#include "core/db/migrations.h"
#include "server_fixture.h"

#include <pqxx/pqxx>

using korrowin::server::auth::argon2RunsSoFar;
using korrowin::server::auth::Authenticator;
using korrowin::server::auth::changeOwner;
using korrowin::server::auth::createOwner;
using korrowin::server::auth::CredentialCache;
using korrowin::server::auth::CredentialKey;
using korrowin::server::auth::Login;
using korrowin::server::auth::LoginLimits;
using korrowin::server::auth::LoginOutcome;
using korrowin::server::db::applyMigrations;
using korrowin::server::db::Session;

namespace {
// What one server process keeps for checking logins; processes of one deployment share the
// database and, when the operator gives them one, the credential key.
struct ProcessLogins {
    // The default argument is evaluated at each call, so two default-constructed instances hold
    // different random keys and do not recognise each other's checked passwords; a test that wants
    // sharing passes one key to both.
    explicit ProcessLogins(CredentialKey key = CredentialKey::random(), LoginLimits limits = {})
        : authenticator(limits, key) {}
    Authenticator authenticator;
};
} // namespace

// Each test makes its own owner under a new id, because the database is shared and the failure
// counts of one test must not reach another.
class LoginAttemptsTest : public ::testing::Test {
protected:
    void SetUp() override {
        applyMigrations(session.connection());
        email = "owner-" + newId() + "@example.org";
        ownerId = createOwner(session, {.email = email, .username = "owner", .password = right});
    }

    Login byEmail(ProcessLogins& process, const std::string& password, const std::string& address) {
        return process.authenticator.byEmail(session, email, password, address);
    }

    // The seconds the pair waits after its last failure; none when it does not wait.
    std::optional<double> waitOf(const std::string& address) {
        // The transaction is only read from and ends when the method returns. It must not outlive
        // the call, since a pqxx connection takes one transaction at a time and the next login
        // uses the same session.
        pqxx::work transaction(session.connection());
        // Subtracting the two stored times gives the length of the wait as it was set, so the time
        // the test itself takes does not blur the result.
        const auto rows = transaction.exec_params(
            "SELECT extract(epoch FROM waits_until - last_failure_at) FROM login_failures "
            "WHERE owner_key = $1 AND client_address = $2 AND waits_until IS NOT NULL",
            "owner:" + ownerId, address);
        // A missing row and a row without a wait both end here as nullopt, because the query
        // leaves out rows whose waits_until is NULL.
        return rows.empty() ? std::nullopt : std::optional(rows[0][0].as<double>());
    }

    // Moves the end of the wait into the past instead of sleeping through it. The failure count
    // stays untouched, so the next failure continues the doubling.
    void endWait(const std::string& address) {
        pqxx::work transaction(session.connection());
        transaction.exec_params("UPDATE login_failures SET waits_until = clock_timestamp() - "
                                "interval '1 second' WHERE owner_key = $1 AND client_address = $2",
                                "owner:" + ownerId, address);
        // Without the commit the update would be rolled back when the transaction is destroyed,
        // and the pair would still be waiting.
        transaction.commit();
    }

    Session session{sharedDatabaseUrl()};
    std::string email;
    std::string ownerId;
    const std::string right = "right password";
    const std::string attacker = "203.0.113.7";
    const std::string owners = "198.51.100.2";
};

// Failures count per claimed owner and client address together: the guesser waits, the owner
// logging in from elsewhere does not.
TEST_F(LoginAttemptsTest, AGuesserIsSlowedWithoutLockingTheOwnerOut) {
    ProcessLogins process;
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(byEmail(process, "guess", attacker).outcome, LoginOutcome::refused) << i;
    }
    // Even the right password is throttled during the wait, so the answer does not tell a guesser
    // that the guess was correct.
    EXPECT_EQ(byEmail(process, right, attacker).outcome, LoginOutcome::throttled);
    EXPECT_EQ(byEmail(process, right, owners).outcome, LoginOutcome::accepted);
    EXPECT_EQ(process.authenticator.byOwnerId(session, ownerId, right, owners).outcome,
              LoginOutcome::accepted);
}

// Behind a load balancer each guess may reach another process.
TEST_F(LoginAttemptsTest, FailuresCountAcrossServerProcesses) {
    ProcessLogins first, second;
    for (int i = 0; i < 5; ++i) {
        // The first process sees guesses 0, 2 and 4, the second 1 and 3. Neither reaches five
        // alone, so the throttling below can only come from a count kept in the shared database.
        auto& process = i % 2 == 0 ? first : second;
        EXPECT_EQ(byEmail(process, "guess", attacker).outcome, LoginOutcome::refused) << i;
    }
    EXPECT_EQ(byEmail(first, "guess", attacker).outcome, LoginOutcome::throttled);
    EXPECT_EQ(byEmail(second, "guess", attacker).outcome, LoginOutcome::throttled);
}

TEST_F(LoginAttemptsTest, WaitsDoubleWithEachFurtherFailureUpToTheLongest) {
    using namespace std::chrono_literals;
    // With two free failures the first sets no wait and the second sets 60 s. Doubling then gives
    // 120 s, and the next step, 240 s, is cut to 200 s, where it stays.
    ProcessLogins process(CredentialKey::random(),
                          {.freeFailures = 2, .firstWait = 60s, .longestWait = 200s});
    EXPECT_EQ(byEmail(process, "guess", attacker).outcome, LoginOutcome::refused);
    EXPECT_EQ(waitOf(attacker), std::nullopt);
    for (const double wait : {60.0, 120.0, 200.0, 200.0}) {
        EXPECT_EQ(byEmail(process, "guess", attacker).outcome, LoginOutcome::refused);
        EXPECT_EQ(waitOf(attacker), wait);
        // An attempt made during the wait must not count as a failure: if it did, the second round
        // would already find 200 s instead of 120 s.
        EXPECT_EQ(byEmail(process, "guess", attacker).outcome, LoginOutcome::throttled);
        endWait(attacker);
    }
    // The right password after a wait starts the pair afresh.
    EXPECT_EQ(byEmail(process, right, attacker).outcome, LoginOutcome::accepted);
    // With the count cleared by the accepted login, this failure is again the first of two free
    // ones and sets no wait.
    EXPECT_EQ(byEmail(process, "guess", attacker).outcome, LoginOutcome::refused);
    EXPECT_EQ(waitOf(attacker), std::nullopt);
}

// A device syncing through any process costs one slow hash while its password stays the same.
TEST_F(LoginAttemptsTest, ProcessesSharingAKeyShareTheCheckedPasswords) {
    const CredentialKey deploymentKey = CredentialKey::random();
    ProcessLogins first(deploymentKey), second(deploymentKey), unshared;
    // Returns how many slow hashes a single login took. The counter keeps running, so only the
    // difference between two readings means anything.
    const auto hashesFor = [&](ProcessLogins& process, const std::string& password,
                               LoginOutcome outcome) {
        const auto before = argon2RunsSoFar();
        EXPECT_EQ(process.authenticator.byOwnerId(session, ownerId, password, owners).outcome,
                  outcome);
        return argon2RunsSoFar() - before;
    };
    EXPECT_EQ(hashesFor(first, right, LoginOutcome::accepted), 1u);
    EXPECT_EQ(hashesFor(second, right, LoginOutcome::accepted), 0u);
    // A password that is not remembered still goes through the slow hash; a miss in the cache
    // alone does not refuse a login.
    EXPECT_EQ(hashesFor(second, "wrong", LoginOutcome::refused), 1u);
    EXPECT_EQ(hashesFor(unshared, right, LoginOutcome::accepted), 1u);

    // The new password brings a new stored hash, which the remembered entry no longer fits. Both
    // logins below therefore hash once, and the old password is refused even by the process that
    // had checked it before.
    changeOwner(session, ownerId, {.password = "changed password"});
    EXPECT_EQ(hashesFor(first, right, LoginOutcome::refused), 1u);
    EXPECT_EQ(hashesFor(second, "changed password", LoginOutcome::accepted), 1u);
}

TEST(CredentialCacheTest, RemembersOnlyTheCheckedPasswordForTheSameStoredHash) {
    Session session(sharedDatabaseUrl());
    applyMigrations(session.connection());
    const CredentialCache cache(CredentialKey::random(), std::chrono::seconds(60));
    const std::string owner = newId();
    // This transaction is never committed, so the remembered entry and its forced expiry disappear
    // at the end of the test. The checks have to run inside it to see them.
    pqxx::work transaction(session.connection());
    cache.remember(session, transaction, owner, "hash-1", "right");
    // The checks from here on change one thing at a time: the password, the stored hash, the owner
    // and finally the key.
    EXPECT_TRUE(cache.remembers(session, transaction, owner, "hash-1", "right"));
    EXPECT_FALSE(cache.remembers(session, transaction, owner, "hash-1", "wrong"));
    EXPECT_FALSE(cache.remembers(session, transaction, owner, "hash-2", "right"));
    EXPECT_FALSE(cache.remembers(session, transaction, newId(), "hash-1", "right"));
    EXPECT_FALSE(CredentialCache(CredentialKey::random())
                     .remembers(session, transaction, owner, "hash-1", "right"));
    transaction.exec_params("UPDATE checked_credentials SET expires_at = clock_timestamp() - "
                            "interval '1 second' WHERE owner_id = $1",
                            owner);
    EXPECT_FALSE(cache.remembers(session, transaction, owner, "hash-1", "right"));
}
