// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/auth/reset_token.h"
#include "core/common/calendar_text.h"
#include "core/common/entity_id_text.h"
#include "core/db/migrations.h"
#include "core/mail/email_address.h"
#include "server_fixture.h"
#include "test_database.h"

#include <pqxx/pqxx>
#include <thread>

using korrowin::server::auth::ResetToken;
using korrowin::server::common::isCalendarDate;
using korrowin::server::common::isEntityId;
using korrowin::server::common::isServerTime;
using korrowin::server::common::maximumEntityIdLength;
using korrowin::server::db::applyMigrations;
using korrowin::server::db::Migration;
using korrowin::server::mail::isEmailAddress;
using korrowin::server::mail::maximumEmailLength;

using namespace std::chrono_literals;

// Checks core rules of the server without starting one: the text form of password reset tokens,
// the applying of migrations, and the readers that accept or refuse client text. The tests share
// no state and can run in any order. The token and text tests only call functions, while the
// migration test creates a database of its own, lets four connections race over the same list, and
// then continues on one connection with a longer list and a failing one. Its later steps build on
// the tables left by the earlier ones, so their order matters.
TEST(ResetTokenTest, ParsesOnlyItsOwnForm) {
    const auto token = ResetToken::generate("7f1c2a9e-3b4d-4e5f-8a6b-9c0d1e2f3a4b");
    const auto parsed = ResetToken::parse(token.text());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->hash(), token.hash());
    // A second token for the same owner must hash differently, so a token cannot follow from the
    // owner id alone.
    EXPECT_NE(ResetToken::generate(token.ownerId).hash(), token.hash());
    // Each text breaks one part of the form: nothing at all, a secret without an owner, an owner
    // without a secret, one character too many, and the owner id in upper case.
    for (const std::string& bad :
         {std::string(""), token.secret, token.ownerId + ".", token.text() + "0",
          "7F1C2A9E-3B4D-4E5F-8A6B-9C0D1E2F3A4B." + token.secret}) {
        EXPECT_FALSE(ResetToken::parse(bad)) << bad;
    }
}

TEST(MigrationsTest, ConcurrentStartsApplyEachFileOnce) {
    const TestDatabase database;
    // Neither statement says IF NOT EXISTS, so applying a file twice would throw inside a thread
    // and end the whole test program.
    const std::vector<Migration> files{
        {"001_first.sql", "CREATE TABLE first_table (id integer)"},
        {"002_second.sql", "CREATE TABLE second_table (id integer)"},
    };
    std::atomic<int> applied = 0;
    std::vector<std::thread> starts;
    for (int i = 0; i < 4; ++i) {
        // Each thread opens its own connection, because a pqxx connection must not be used by
        // several threads at once.
        starts.emplace_back([&] {
            pqxx::connection connection(database.connectionString());
            applied += applyMigrations(connection, files);
        });
    }
    for (auto& start : starts) {
        start.join();
    }
    // The four results are added up: if one start applies both files, the others must return 0.
    EXPECT_EQ(applied, 2);

    pqxx::connection connection(database.connectionString());
    auto more = files;
    more.push_back({"003_third.sql", "CREATE TABLE third_table (id integer)"});
    EXPECT_EQ(applyMigrations(connection, more), 1);
    EXPECT_EQ(applyMigrations(connection, more), 0);
    // This fails because 003_third.sql has already created third_table.
    const std::vector<Migration> broken{
        {"004_broken.sql", "CREATE TABLE third_table (id integer)"}};
    EXPECT_THROW(applyMigrations(connection, broken), pqxx::sql_error);
    // The failed file must leave no record, so the highest version is still 3, and the connection
    // must be free to begin a new transaction.
    EXPECT_EQ(
        pqxx::work(connection).exec1("SELECT max(version) FROM schema_migrations")[0].as<int>(), 3);
}

// The one-pass readers that replaced regular expressions on client input.
TEST(InputTextTest, DatesTimesIdsAndAddressesAreReadAsTheDatabaseKeepsThem) {
    struct Case {
        // A plain function pointer lets one table drive all four readers.
        bool (*check)(std::string_view);
        // A std::string keeps its length, which the cases with a NUL inside need; a C string would
        // end at the NUL.
        std::string text;
        bool accepted;
    };
    const std::string longestId(maximumEntityIdLength, 'i');
    // "@example.org" has 12 characters, so the whole address is exactly maximumEmailLength long,
    // and one more "a" in front passes the limit.
    const std::string longestEmail = std::string(maximumEmailLength - 12, 'a') + "@example.org";
    for (const auto& [check, text, accepted] : std::vector<Case>{
             {isCalendarDate, "2024-02-29", true},
             {isCalendarDate, "2000-02-29", true},
             {isCalendarDate, "1900-02-29", false},
             {isCalendarDate, "0000-01-01", true}, // the program keeps year 0
             {isCalendarDate, "2024-04-31", false},
             {isCalendarDate, "2024-13-01", false},
             {isCalendarDate, "2024-00-10", false},
             {isCalendarDate, "2024-1-10", false},
             {isCalendarDate, "2024-01-10 ", false},
             {isCalendarDate, "+024-01-10", false},
             {isServerTime, "2024-06-01T10:00:00.123456Z", true},
             {isServerTime, "2024-06-01 23:59:59", true},
             {isServerTime, "2024-06-01T10:00:00.123456789+02:00", true},
             {isServerTime, "2024-06-01T10:00:00-0530", true},
             {isServerTime, "2024-06-01T10:00:00+15", true},
             {isServerTime, "2024-06-01T10:00:00+16", false},
             {isServerTime, "2024-06-01T10:00:00.1234567890Z", false},
             {isServerTime, "2024-06-01T10:00:00.Z", false},
             {isServerTime, "2024-06-01T24:00:00Z", false},
             {isServerTime, "2024-06-31T10:00:00Z", false},
             {isServerTime, "0000-06-01T10:00:00Z", false}, // PostgreSQL has no year 0
             {isServerTime, std::string("2024-06-01T10:00:00Z\0", 21), false},
             {isEntityId, "5d0c6f1e-2b3a-4c5d-8e9f-0a1b2c3d4e5f", true},
             {isEntityId, "compte-é", true},
             {isEntityId, longestId, true},
             {isEntityId, longestId + "i", false},
             {isEntityId, "", false},
             {isEntityId, std::string("a\0b", 3), false},
             {isEntityId, "a\tb", false},
             {isEntityId, "\xc3\x28", false},         // a broken two-byte sequence
             {isEntityId, "\xed\xa0\x80", false},     // a surrogate
             {isEntityId, "\xe0\x80\xaf", false},     // an overlong "/"
             {isEntityId, "\xf4\x90\x80\x80", false}, // beyond U+10FFFF
             {isEmailAddress, "owner@example.org", true},
             {isEmailAddress, "Élodie@Exemple.fr", true},
             {isEmailAddress, longestEmail, true},
             {isEmailAddress, "a" + longestEmail, false},
             {isEmailAddress, "owner@example", false},
             {isEmailAddress, "owner@.org", false},
             {isEmailAddress, "owner@example.", false},
             {isEmailAddress, "@example.org", false},
             {isEmailAddress, "a@b@example.org", false},
             {isEmailAddress, "an owner@example.org", false},
         }) {
        EXPECT_EQ(check(text), accepted) << text;
    }
}
