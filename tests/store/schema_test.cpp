// SPDX-License-Identifier: GPL-3.0-or-later

#include "store_fixture.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <fstream>
#include <functional>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Checks how the store creates, copies and upgrades its database file, and how threads share it.
// Most tests first write a file of a chosen schema version with plain SQLite, then let the first
// use of LocalDbService open it, which is when any copying and upgrading happens. They then
// inspect columns, rows and the version kept in user_version. The file therefore has to be in
// place before anything touches the store. The last test leaves versions aside and follows
// connections across threads and a change of folder.
std::vector<std::string> columnNames(const std::string& table) {
    SQLite::Statement query(LocalDbService::database(), "SELECT name FROM pragma_table_info(?)");
    query.bind(1, table);
    std::vector<std::string> names;
    while (query.executeStep()) {
        names.push_back(query.getColumn(0).getString());
    }
    return names;
}

// Writes a database file of an older (or newer) schema before the store first opens it.
void writeDatabase(const fs::path& path, const std::vector<std::string>& statements) {
    // SQLite creates a missing file but not the folders above it.
    fs::create_directories(path.parent_path());
    // The connection is local, so it is closed again before the store opens the file.
    SQLite::Database db(path.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    for (const auto& sql : statements) {
        db.exec(sql);
    }
}

// Sets no user_version; each test appends the one it needs. The table lacks the five columns that
// later versions add, and row t1 has an updated_at from which the upgrade can fill created_at.
const std::vector<std::string> versionOneSchema = {
    "CREATE TABLE accounts (id TEXT PRIMARY KEY, userid TEXT, name TEXT, account_type TEXT, "
    "current_balance "
    "INTEGER, updated_at TEXT, is_deleted INTEGER DEFAULT 0, deleted_at TEXT, issync INTEGER "
    "DEFAULT 1)",
    "CREATE TABLE transactions (id TEXT PRIMARY KEY, accountid TEXT, transaction_date TEXT, payee "
    "TEXT, "
    "category TEXT, comment TEXT, amount INTEGER, balance INTEGER, clr TEXT, source_transfer_name "
    "TEXT, "
    "updated_at TEXT, is_deleted INTEGER DEFAULT 0, deleted_at TEXT, issync INTEGER DEFAULT 1)",
    "CREATE TABLE pending_sync (id INTEGER PRIMARY KEY AUTOINCREMENT, entity_type TEXT NOT NULL, "
    "entity_id TEXT "
    "NOT NULL, action TEXT NOT NULL, payload TEXT, created_at TEXT NOT NULL)",
    "CREATE TABLE app_state (key TEXT PRIMARY KEY, value TEXT)",
    "INSERT INTO transactions (id, accountid, transaction_date, payee, amount, balance, "
    "updated_at) VALUES "
    "('t1', 'a1', '2024-01-01', 'Rent', -100, -100, '2024-01-01T10:00:00.000')",
};

} // namespace

using SchemaTest = StoreTest;

TEST_F(SchemaTest, FirstStartCreatesTheVersionFourSchema) {
    auto& db = LocalDbService::database();
    // Checked after database() has been called, since that call creates the file.
    EXPECT_TRUE(fs::exists(root / "support" / "Vellamoor" / "vellamoor.db"));
    EXPECT_EQ(db.execAndGet("PRAGMA user_version").getInt(), 4);
    // The comparison includes column order, so adding or moving a column in the schema has to be
    // matched here.
    EXPECT_EQ(columnNames("transactions"),
              (std::vector<std::string>{"id", "accountid", "transaction_date", "checknumber",
                                        "payee", "category", "comment", "amount", "balance", "clr",
                                        "source_transfer_name", "transfer_accountid",
                                        "transfer_group_id", "transaction_type", "created_at",
                                        "updated_at", "is_deleted", "deleted_at", "issync"}));
    EXPECT_EQ(columnNames("accounts"),
              (std::vector<std::string>{"id", "userid", "name", "account_type", "current_balance",
                                        "updated_at", "is_deleted", "deleted_at", "issync"}));
    EXPECT_EQ(columnNames("pending_sync").size(), 6u);
    EXPECT_EQ(columnNames("app_state"), (std::vector<std::string>{"key", "value"}));
    EXPECT_EQ(
        queryInteger(
            "SELECT COUNT(*) FROM sqlite_master WHERE name = 'idx_transactions_transfer_group'"),
        1);
}

TEST_F(SchemaTest, LegacyFileIsCopiedOnceWithItsWalButNoShm) {
    const auto legacy = root / "legacy" / "vellamoor.db";
    auto statements = versionOneSchema;
    statements.push_back("INSERT INTO app_state VALUES ('user_id', 'legacy-user')");
    statements.push_back("PRAGMA user_version = 1");
    writeDatabase(legacy, statements);
    // An empty log holds no changes, so the legacy data reads the same with it; only its presence
    // matters here.
    std::ofstream(root / "legacy" / "vellamoor.db-wal") << "";

    // This first use triggers the copy. The legacy files must still exist afterwards, as they are
    // copied and not moved.
    EXPECT_EQ(LocalDbService::getAppState("user_id"), "legacy-user");
    EXPECT_TRUE(fs::exists(legacy));
    EXPECT_TRUE(fs::exists(root / "legacy" / "vellamoor.db-wal"));
    EXPECT_EQ(logLinesStartingWith("SQLite database migrated to persistent storage:").size(), 1u);

    // Changes the copy only. After closing and reopening, a second copy from the legacy file would
    // bring back "legacy-user" and write another log line.
    LocalDbService::setAppState("user_id", "changed");
    LocalDbService::closeDatabaseForTesting();
    EXPECT_EQ(LocalDbService::getAppState("user_id"), "changed");
    EXPECT_EQ(logLinesStartingWith("SQLite database migrated").size(), 1u);
}

TEST_F(SchemaTest, ExistingFileWinsOverANewerLegacyFile) {
    // Even a file without tables counts as existing. It is written before the legacy one, which is
    // thus the newer of the two.
    writeDatabase(root / "support" / "Vellamoor" / "vellamoor.db", {});
    writeDatabase(root / "legacy" / "vellamoor.db", {"CREATE TABLE marker (x)"});
    LocalDbService::database();
    // The marker table exists only in the legacy file, so finding it would mean that file had been
    // copied over.
    EXPECT_EQ(queryInteger("SELECT COUNT(*) FROM sqlite_master WHERE name = 'marker'"), 0);
    EXPECT_TRUE(logLinesStartingWith("SQLite database migrated").empty());
}

TEST_F(SchemaTest, VersionOneGainsEveryLaterColumnAndKeepsItsRows) {
    auto statements = versionOneSchema;
    statements.push_back("PRAGMA user_version = 1");
    writeDatabase(root / "support" / "Vellamoor" / "vellamoor.db", statements);

    // The first call that reaches the store, so the upgrade runs inside it.
    const auto columns = columnNames("transactions");
    for (const char* added : {"transfer_accountid", "transfer_group_id", "transaction_type",
                              "checknumber", "created_at"}) {
        EXPECT_NE(std::find(columns.begin(), columns.end(), added), columns.end()) << added;
    }
    // The old row had no created_at; the upgrade gives it the value of its updated_at.
    EXPECT_EQ(queryText("SELECT created_at FROM transactions WHERE id = 't1'"),
              "2024-01-01T10:00:00.000");
    EXPECT_EQ(queryInteger("PRAGMA user_version"), 4);
    EXPECT_EQ(
        queryInteger(
            "SELECT COUNT(*) FROM sqlite_master WHERE name = 'idx_transactions_transfer_group'"),
        1);
}

TEST_F(SchemaTest, VersionThreeGainsOnlyCreatedAt) {
    auto statements = versionOneSchema;
    // Builds a version 3 file by adding to the version 1 table the columns it had gained by then,
    // all but created_at.
    for (const char* column :
         {"transfer_accountid", "transfer_group_id", "transaction_type", "checknumber"}) {
        statements.push_back(std::string("ALTER TABLE transactions ADD COLUMN ") + column +
                             " TEXT");
    }
    statements.push_back("PRAGMA user_version = 3");
    writeDatabase(root / "support" / "Vellamoor" / "vellamoor.db", statements);

    const auto columns = columnNames("transactions");
    // ADD COLUMN appends at the end, so created_at in last place shows that nothing was added
    // after it. Repeating an earlier step would fail on a duplicate column.
    EXPECT_EQ(columns.back(), "created_at");
    EXPECT_EQ(std::count(columns.begin(), columns.end(), "checknumber"), 1);
    EXPECT_EQ(queryText("SELECT created_at FROM transactions WHERE id = 't1'"),
              "2024-01-01T10:00:00.000");
}

TEST_F(SchemaTest, NewerFileIsUsedUnchangedAndKeepsItsVersion) {
    auto statements = versionOneSchema;
    // One above the version this program creates. The missing created_at makes an attempted
    // upgrade visible, and the number must not be lowered to 4.
    statements.push_back("PRAGMA user_version = 5");
    writeDatabase(root / "support" / "Vellamoor" / "vellamoor.db", statements);

    const auto columns = columnNames("transactions");
    EXPECT_EQ(std::find(columns.begin(), columns.end(), "created_at"), columns.end());
    EXPECT_EQ(queryInteger("PRAGMA user_version"), 5);
}

TEST_F(SchemaTest, FailedUpgradeLeavesTheFileAsItWasAndTheNextUseTriesAgain) {
    // A version 2 file that already has checknumber makes the version 3 step fail.
    auto statements = versionOneSchema;
    statements.push_back("ALTER TABLE transactions ADD COLUMN checknumber TEXT");
    // The version must be 2 for the failing step to run at all; a file stamped 3 would skip it.
    statements.push_back("PRAGMA user_version = 2");
    writeDatabase(root / "support" / "Vellamoor" / "vellamoor.db", statements);

    EXPECT_THROW(LocalDbService::database(), SQLite::Exception);
    // Opened directly, since going through the store would start the upgrade again. The version
    // still reads 2, so the failed step did not stamp the file.
    SQLite::Database raw((root / "support" / "Vellamoor" / "vellamoor.db").string());
    EXPECT_EQ(raw.execAndGet("PRAGMA user_version").getInt(), 2);
    // The first failure must not leave a half-upgraded connection behind for the next caller: the
    // call tries again and throws again.
    EXPECT_THROW(LocalDbService::database(), SQLite::Exception);
}

// The window reads and writes on a thread of its own while the UI thread's sync writes: each
// thread has its own connection to the same file, sees the other's committed changes, never its
// uncommitted ones, and follows a new configuration.
TEST_F(SchemaTest, EachThreadHasItsOwnConnectionToTheConfiguredFile) {
    // Joins before returning, so the steps run strictly one after another and the captured
    // variables need no lock. Each call starts a new thread.
    const auto onOtherThread = [](const std::function<void()>& work) {
        std::thread thread(work);
        thread.join();
    };
    addAccount("a1", "Checking");
    // Kept only to compare addresses. It must not be dereferenced, as the thread that owned the
    // connection has ended by then.
    SQLite::Database* otherConnection = nullptr;
    // No count can be -1, so a thread that failed to store its result would be noticed.
    std::int64_t seenByOther = -1;
    // Sees the committed a1 and then adds a2 outside any transaction, so this thread counts 2
    // afterwards.
    onOtherThread([&] {
        otherConnection = &LocalDbService::database();
        seenByOther = LocalDbService::accountCount();
        addAccount("a2", "Savings");
    });
    EXPECT_NE(otherConnection, &LocalDbService::database());
    EXPECT_EQ(seenByOther, 1);
    EXPECT_EQ(LocalDbService::accountCount(), 2);

    // A transaction open on this thread's connection is not seen from another thread.
    SQLite::Transaction open(LocalDbService::database());
    // Written inside the open transaction, so the other thread still counts 2 and not 3.
    addAccount("a3", "Cash");
    onOtherThread([&] { seenByOther = LocalDbService::accountCount(); });
    EXPECT_EQ(seenByOther, 2);
    // Committed before the store is pointed elsewhere; after this the transaction's destructor at
    // the end of the test has nothing to roll back.
    open.commit();

    // Pointed at another folder, every thread opens the new file.
    const auto elsewhere = root / "elsewhere";
    // The legacy folder named here is never created by this test, so there is nothing to copy and
    // the new database starts empty.
    LocalDbService::configure({.applicationSupportDirectory = elsewhere,
                               .legacyDatabasesDirectory = root / "no-legacy",
                               .secretKeyDirectory = root / "config"});
    // Asked from a new thread and then from this one, which already had a connection to the old
    // file: both must count 0, not 3.
    onOtherThread([&] { seenByOther = LocalDbService::accountCount(); });
    EXPECT_EQ(seenByOther, 0);
    EXPECT_EQ(LocalDbService::accountCount(), 0);
}
