// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/credential_cache.h"
#include "core/login_throttle.h"
#include "core/migrations.h"
#include "core/reset_token.h"
#include "server_fixture.h"
#include "test_database.h"

#include <pqxx/pqxx>
#include <thread>

using namespace std::chrono_literals;

TEST(LoginThrottleTest, BlocksAfterTheLimitUntilTheOldestFailureLeavesTheWindow) {
    LoginThrottle throttle({.failures = 3, .window = 60s});
    const auto start = LoginThrottle::Clock::time_point{} + 1h;
    throttle.recordFailure("k", start);
    throttle.recordFailure("k", start + 10s);
    EXPECT_FALSE(throttle.isBlocked("k", start + 11s));
    throttle.recordFailure("k", start + 20s);
    EXPECT_TRUE(throttle.isBlocked("k", start + 21s));
    EXPECT_FALSE(throttle.isBlocked("other", start + 21s));
    EXPECT_FALSE(throttle.isBlocked("k", start + 60s));
    throttle.recordFailure("k", start + 61s);
    EXPECT_TRUE(throttle.isBlocked("k", start + 62s));
    throttle.forget("k");
    EXPECT_FALSE(throttle.isBlocked("k", start + 62s));
}

TEST(CredentialCacheTest, RemembersOnlyTheCheckedPasswordForTheSameStoredHash) {
    CredentialCache cache(60s);
    const auto now = CredentialCache::Clock::now();
    cache.remember("owner", "hash-1", "right", now);
    EXPECT_TRUE(cache.remembers("owner", "hash-1", "right", now + 1s));
    EXPECT_FALSE(cache.remembers("owner", "hash-1", "wrong", now + 1s));
    EXPECT_FALSE(cache.remembers("owner", "hash-2", "right", now + 1s));
    EXPECT_FALSE(cache.remembers("other", "hash-1", "right", now + 1s));
    EXPECT_FALSE(cache.remembers("owner", "hash-1", "right", now + 61s));
}

TEST(ResetTokenTest, ParsesOnlyItsOwnForm) {
    const auto token = ResetToken::generate("7f1c2a9e-3b4d-4e5f-8a6b-9c0d1e2f3a4b");
    const auto parsed = ResetToken::parse(token.text());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->hash(), token.hash());
    EXPECT_NE(ResetToken::generate(token.ownerId).hash(), token.hash());
    for (const std::string& bad :
         {std::string(""), token.secret, token.ownerId + ".", token.text() + "0",
          "7F1C2A9E-3B4D-4E5F-8A6B-9C0D1E2F3A4B." + token.secret}) {
        EXPECT_FALSE(ResetToken::parse(bad)) << bad;
    }
}

TEST(MigrationsTest, ConcurrentStartsApplyEachFileOnce) {
    const TestDatabase database;
    const std::vector<Migration> files{
        {"001_first.sql", "CREATE TABLE first_table (id integer)"},
        {"002_second.sql", "CREATE TABLE second_table (id integer)"},
    };
    std::atomic<int> applied = 0;
    std::vector<std::thread> starts;
    for (int i = 0; i < 4; ++i) {
        starts.emplace_back([&] {
            pqxx::connection connection(database.connectionString());
            applied += applyMigrations(connection, files);
        });
    }
    for (auto& start : starts) {
        start.join();
    }
    EXPECT_EQ(applied, 2);

    pqxx::connection connection(database.connectionString());
    auto more = files;
    more.push_back({"003_third.sql", "CREATE TABLE third_table (id integer)"});
    EXPECT_EQ(applyMigrations(connection, more), 1);
    EXPECT_EQ(applyMigrations(connection, more), 0);
    const std::vector<Migration> broken{
        {"004_broken.sql", "CREATE TABLE third_table (id integer)"}};
    EXPECT_THROW(applyMigrations(connection, broken), pqxx::sql_error);
    EXPECT_EQ(
        pqxx::work(connection).exec1("SELECT max(version) FROM schema_migrations")[0].as<int>(), 3);
}
