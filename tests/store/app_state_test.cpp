// SPDX-License-Identifier: GPL-3.0-or-later

#include "store_fixture.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sys/stat.h>

using AppStateTest = StoreTest;

TEST_F(AppStateTest, MissingKeyIsNoneAndWritesReplace) {
    EXPECT_EQ(LocalDbService::getAppState("row_color_theme"), std::nullopt);
    LocalDbService::setAppState("row_color_theme", "green");
    LocalDbService::setAppState("row_color_theme", "gray");
    EXPECT_EQ(LocalDbService::getAppState("row_color_theme"), "gray");
    // The second write replaces the value in place, so the key still has one row.
    EXPECT_EQ(queryInteger("SELECT COUNT(*) FROM app_state WHERE key = 'row_color_theme'"), 1);

    // A key whose value is NULL reads the same as a key that is absent.
    exec("INSERT INTO app_state VALUES ('user_id', NULL)");
    EXPECT_EQ(LocalDbService::getAppState("user_id"), std::nullopt);
}

TEST_F(AppStateTest, SyncIsEnabledOnlyByTheExactTextTrue) {
    // With no stored entry, sync counts as disabled.
    EXPECT_FALSE(LocalDbService::isSyncEnabled());
    // The comparison respects case and spaces, so "TRUE" and "true " both leave sync off.
    for (const auto& [stored, enabled] : std::vector<std::pair<std::string, bool>>{
             {"true", true}, {"TRUE", false}, {"1", false}, {"true ", false}, {"false", false}}) {
        LocalDbService::setAppState("sync_enabled", stored);
        EXPECT_EQ(LocalDbService::isSyncEnabled(), enabled) << stored;
    }
    // The setter has to write exactly the lower-case text that isSyncEnabled accepts.
    LocalDbService::setSyncEnabled(true);
    EXPECT_EQ(LocalDbService::getAppState("sync_enabled"), "true");
    LocalDbService::setSyncEnabled(false);
    EXPECT_EQ(LocalDbService::getAppState("sync_enabled"), "false");
}

TEST_F(AppStateTest, AnAccountsLiveRowsAreCounted) {
    addAccount("sav", "Savings");
    addAccount("chk", "Checking");
    addRow("s1", "sav", "2024-03-01", 100, "2024-03-01T09:00:00.000");
    addRow("s2", "sav", "2024-03-02", -5, "2024-03-02T09:00:00.000");
    addRow("gone", "sav", "2024-03-03", -5, "2024-03-03T09:00:00.000");
    addRow("c1", "chk", "2024-03-01", 100, "2024-03-01T09:00:00.000");
    exec("UPDATE transactions SET is_deleted = 1 WHERE id = 'gone'");
    // Three rows were added to "sav" and one is flagged deleted, which leaves 2. The row of "chk"
    // must not leak into this count, and an unknown account gives 0 rather than an error.
    EXPECT_EQ(LocalDbService::accountTransactionCount("sav"), 2);
    EXPECT_EQ(LocalDbService::accountTransactionCount("chk"), 1);
    EXPECT_EQ(LocalDbService::accountTransactionCount("nobody"), 0);
}

TEST_F(AppStateTest, OwnerPasswordNeverRestsInClear) {
    LocalDbService::setAppState("user_password", "s3cret pass");
    // Reading the column by SQL goes around getAppState, which would return the password in its
    // readable form.
    const auto stored = queryText("SELECT value FROM app_state WHERE key = 'user_password'");
    EXPECT_EQ(stored.find("s3cret"), std::string::npos);
    EXPECT_EQ(LocalDbService::getAppState("user_password"), "s3cret pass");

    // The key lives in the config folder, readable by the user alone, not beside the database.
    struct stat keyStat {};
    // The first password write has to have created the key file. ASSERT stops here if it is
    // missing, since keyStat would then hold no mode to check.
    ASSERT_EQ(::stat((root / "config" / "owner-password.key").c_str(), &keyStat), 0);
    // The mask drops the file type bits from st_mode. 0600 leaves read and write to the owner and
    // nothing to group or others.
    EXPECT_EQ(keyStat.st_mode & 0777, 0600);
    for (const auto& entry : std::filesystem::directory_iterator(root / "support" / "Vellamoor")) {
        EXPECT_EQ(entry.path().filename().string().find("key"), std::string::npos);
    }

    // Each write seals anew: the same password never gives the same stored text twice.
    LocalDbService::setAppState("user_password", "s3cret pass");
    EXPECT_NE(queryText("SELECT value FROM app_state WHERE key = 'user_password'"), stored);
}

TEST_F(AppStateTest, ClearPasswordFromAnEarlierBuildReadsBackAndIsProtectedAtTheNextWrite) {
    // Plain SQL stores the text without the protection setAppState applies. getAppState has to
    // tell the two stored forms apart and return this one unchanged.
    exec("INSERT INTO app_state VALUES ('user_password', 'old-clear')");
    EXPECT_EQ(LocalDbService::getAppState("user_password"), "old-clear");
    LocalDbService::setAppState("user_password", "old-clear");
    // Writing the same password again is enough to convert the entry: the stored text changes
    // while the value read back does not.
    EXPECT_NE(queryText("SELECT value FROM app_state WHERE key = 'user_password'"), "old-clear");
    EXPECT_EQ(LocalDbService::getAppState("user_password"), "old-clear");
}

TEST_F(AppStateTest, ProtectedPasswordWithoutItsKeyFailsClearly) {
    LocalDbService::setAppState("user_password", "pw");
    std::filesystem::remove(root / "config" / "owner-password.key");
    // A lost key is reported as an error, not as none or as the raw stored text, so the caller can
    // tell it from a password that was never set.
    EXPECT_THROW(LocalDbService::getAppState("user_password"), std::runtime_error);
}

TEST_F(AppStateTest, CountsSkipDeletedRows) {
    addAccount("a1", "Checking");
    addAccount("a2", "Savings");
    exec("UPDATE accounts SET is_deleted = 1 WHERE id = 'a2'");
    addRow("t1", "a1", "2024-01-01", 100, "2024-01-01T00:00:00.000");
    addRow("t2", "a1", "2024-01-02", 100, "2024-01-02T00:00:00.000");
    exec("UPDATE transactions SET is_deleted = 1 WHERE id = 't2'");
    // One queue row is put in directly, so the pending count does not depend on what the account
    // and transaction calls queue.
    exec("INSERT INTO pending_sync (entity_type, entity_id, action, payload, created_at) "
         "VALUES ('transaction', 't1', 'create', '{}', 'now')");
    // Of two accounts and two transactions, one each is flagged deleted, so both counts are 1
    // while the flagged rows stay in their tables.
    EXPECT_EQ(LocalDbService::accountCount(), 1);
    EXPECT_EQ(LocalDbService::transactionCount(), 1);
    EXPECT_EQ(LocalDbService::pendingSyncCount(), 1);
}
