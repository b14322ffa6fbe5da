// SPDX-License-Identifier: GPL-3.0-or-later
// Where the database file lives, the legacy copy, and the schema (version 4).

#include "common/dev_log.h"
#include "common/path_text.h"
#include "services/store/local_db_service.h"
#include "services/store/reused_statement.h"
#include "services/store/write_generation.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <atomic>
#include <memory>
#include <system_error>

namespace {

constexpr int schemaVersion = 4;
// The data folder and file keep the names the first releases stored them under (the program's
// working name then): renaming them would leave every existing user's data behind.
constexpr const char* folderName = "Vellamoor";
constexpr const char* fileName = "vellamoor.db";

LocalDbLocations& configuredLocations() {
    static LocalDbLocations locations;
    return locations;
}

// Set once the thread's connection is destroyed with the thread's other objects: a clean-up that
// runs after that (an exit handler of the main thread) must not touch it. A plain bool has no
// destructor, so it can still be read then.
thread_local bool threadConnectionGone = false;

// Every thread that uses the store has a connection of its own to the one file: the UI thread
// and the window's store thread. The write-ahead log lets one read while the other writes, each
// reader sees only committed changes, and two writers take turns (the busy timeout). A new
// configuration makes every thread open the configured file at its next call.
struct ThreadConnection {
    ~ThreadConnection() {
        close();
        threadConnectionGone = true;
    }

    std::unique_ptr<SQLite::Database> database;
    // Declared after the database, so its statements are finalized before it closes.
    store::StatementCache statements;
    unsigned generation = 0;

    void close() {
        statements.clear();
        database.reset();
    }
};

std::atomic<unsigned> configurationGeneration{1};

ThreadConnection& threadConnection() {
    thread_local ThreadConnection connection;
    return connection;
}

int userVersion(SQLite::Database& db) {
    return db.execAndGet("PRAGMA user_version").getInt();
}

// Indexes that serve the register order, the queue look-ups, the suggestions and the reports. They
// are not part of the stored format: they change no value, older builds ignore them, and IF NOT
// EXISTS makes them cheap to ask for at every open.
void createSupportingIndexes(SQLite::Database& db) {
    // The register order takes a missing created_at as the empty text, the way the recalculation
    // compares it; the index holds that same expression so the order is still read from it. The
    // index of earlier builds held the raw column, whose order (NULL before the empty text) is not
    // the register's.
    db.exec("DROP INDEX IF EXISTS idx_transactions_register");
    db.exec("CREATE INDEX IF NOT EXISTS idx_transactions_register_order ON transactions(accountid, "
            "is_deleted, transaction_date, (CASE WHEN amount > 0 THEN 0 ELSE 1 END), "
            "COALESCE(created_at, ''), id)");
    db.exec("CREATE INDEX IF NOT EXISTS idx_pending_sync_entity ON pending_sync(entity_type, "
            "entity_id)");
    // The typing suggestions read the rows of the last 18 months of every account.
    db.exec("CREATE INDEX IF NOT EXISTS idx_transactions_date ON transactions(transaction_date)");
    // The reports add up a million rows from these instead of the table: each holds only the
    // columns a report sums, in the order it sums them (by day and category, or by payee), so
    // SQLite reads a small part of the bytes and sorts nothing large. Measured with sqlite3 on
    // 1,000,000 rows over all accounts: balance by month 0.29 s -> 0.11 s, spending by month
    // and category 0.85 s -> 0.28 s, payees 0.49 s -> 0.14 s. Writing 100,000 rows among them
    // in one transaction takes about twice as long (1.2 s -> 2.4 s).
    db.exec("CREATE INDEX IF NOT EXISTS idx_transactions_report_days ON transactions(is_deleted, "
            "transaction_date, category, payee, amount)");
    db.exec("CREATE INDEX IF NOT EXISTS idx_transactions_report_payees ON transactions("
            "is_deleted, payee, amount)");
}

} // namespace

void LocalDbService::configure(LocalDbLocations locations) {
    configuredLocations() = std::move(locations);
    ++configurationGeneration;
    store::advanceWriteGeneration();
}

const LocalDbLocations& LocalDbService::locations() {
    return configuredLocations();
}

std::filesystem::path LocalDbService::getPersistentDatabasePath() {
    const auto& supportDirectory = configuredLocations().applicationSupportDirectory;
    if (supportDirectory.empty()) {
        throw std::runtime_error("The application-support directory has not been configured");
    }
    const auto folder = supportDirectory / folderName;
    if (!std::filesystem::exists(folder)) {
        std::filesystem::create_directories(folder);
    }
    return folder / fileName;
}

void LocalDbService::migrateLegacyDatabaseIfNeeded(const std::filesystem::path& path) {
    namespace fs = std::filesystem;
    if (fs::exists(path)) {
        return;
    }
    const auto& legacyDirectory = configuredLocations().legacyDatabasesDirectory;
    if (legacyDirectory.empty()) {
        return;
    }
    const auto legacyPath = fs::absolute(legacyDirectory / fileName);
    if (legacyPath == fs::absolute(path) || !fs::exists(legacyPath)) {
        return;
    }
    fs::copy_file(legacyPath, path);
    for (const char* ending : {"-wal", "-shm"}) {
        auto companion = legacyPath;
        companion += ending;
        if (fs::exists(companion)) {
            auto target = path;
            target += ending;
            fs::copy_file(companion, target, fs::copy_options::overwrite_existing);
        }
    }
    devLog("SQLite database migrated to persistent storage:\n  from: " + utf8PathText(legacyPath) +
           "\n  to:   " + utf8PathText(path));
}

SQLite::Database& LocalDbService::database() {
    auto& connection = threadConnection();
    if (connection.database && connection.generation == configurationGeneration) {
        return *connection.database;
    }
    connection.close();
    const auto path = getPersistentDatabasePath();
    migrateLegacyDatabaseIfNeeded(path);

    // Each thread opens its own connection and no other thread ever touches it, so SQLite's lock
    // around every call on a connection is pure cost (a tenth of a 100,000-row read).
    auto db = std::make_unique<SQLite::Database>(
        utf8PathText(path), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_NOMUTEX);
    db->setBusyTimeout(5000);
    // Write-ahead log with FULL sync: every commit is on disk before the store reports it, so a
    // committed edit survives a crash of the program and a power cut alike. The cost is one
    // fsync per commit, which a user's edit never notices and a 500-row download chunk shares.
    const bool usesWriteAheadLog = db->execAndGet("PRAGMA journal_mode = WAL").getString() == "wal";
    db->exec("PRAGMA synchronous = FULL");
    store::countCommitsOf(db->getHandle(), usesWriteAheadLog);

    int version = userVersion(*db);
    if (version != schemaVersion) {
        SQLite::Transaction transaction(*db, SQLite::TransactionBehavior::EXCLUSIVE);
        version = userVersion(*db);
        if (version == 0) {
            createDatabase(*db, schemaVersion);
        } else if (version < schemaVersion) {
            upgradeDatabase(*db, version, schemaVersion);
        }
        // A file from a newer build keeps its schema and its own version number: writing 4 into
        // it would make that build re-run its upgrade over tables that already have it.
        if (version < schemaVersion) {
            db->exec("PRAGMA user_version = " + std::to_string(schemaVersion));
        }
        transaction.commit();
    }
    if (version <= schemaVersion) {
        createSupportingIndexes(*db);
    }
    createReconcileTables(*db);

    connection.database = std::move(db);
    connection.generation = configurationGeneration;
    return *connection.database;
}

store::StatementCache& LocalDbService::statementCache() {
    database(); // a new configuration empties the cache with the connection it belonged to
    return threadConnection().statements;
}

void LocalDbService::closeDatabaseForTesting() {
    if (!threadConnectionGone) {
        threadConnection().close();
    }
    ++configurationGeneration;
    store::advanceWriteGeneration();
}

void LocalDbService::createDatabase(SQLite::Database& db, int /*version*/) {
    db.exec(
        "CREATE TABLE accounts ( id TEXT PRIMARY KEY, userid TEXT, name TEXT, account_type TEXT, "
        "current_balance INTEGER, updated_at TEXT, is_deleted INTEGER DEFAULT 0, deleted_at TEXT, "
        "issync INTEGER DEFAULT 1 )");
    db.exec(
        "CREATE TABLE transactions ( id TEXT PRIMARY KEY, accountid TEXT, transaction_date TEXT, "
        "checknumber TEXT, payee TEXT, category TEXT, comment TEXT, amount INTEGER, balance "
        "INTEGER, clr TEXT, "
        "source_transfer_name TEXT, transfer_accountid TEXT, transfer_group_id TEXT, "
        "transaction_type TEXT, "
        "created_at TEXT, updated_at TEXT, is_deleted INTEGER DEFAULT 0, deleted_at TEXT, "
        "issync INTEGER DEFAULT 1 )");
    db.exec(
        "CREATE TABLE pending_sync ( id INTEGER PRIMARY KEY AUTOINCREMENT, entity_type TEXT NOT "
        "NULL, "
        "entity_id TEXT NOT NULL, action TEXT NOT NULL, payload TEXT, created_at TEXT NOT NULL )");
    db.exec("CREATE TABLE app_state ( key TEXT PRIMARY KEY, value TEXT )");
    db.exec("CREATE INDEX idx_transactions_transfer_group ON transactions(transfer_group_id)");
}

void LocalDbService::upgradeDatabase(SQLite::Database& db, int oldVersion, int /*newVersion*/) {
    if (oldVersion < 2) {
        db.exec("ALTER TABLE transactions ADD COLUMN transfer_accountid TEXT");
        db.exec("ALTER TABLE transactions ADD COLUMN transfer_group_id TEXT");
        db.exec("ALTER TABLE transactions ADD COLUMN transaction_type TEXT");
        db.exec("CREATE INDEX IF NOT EXISTS idx_transactions_transfer_group ON "
                "transactions(transfer_group_id)");
    }
    if (oldVersion < 3) {
        db.exec("ALTER TABLE transactions ADD COLUMN checknumber TEXT");
    }
    if (oldVersion < 4) {
        db.exec("ALTER TABLE transactions ADD COLUMN created_at TEXT");
        db.exec("UPDATE transactions SET created_at = updated_at WHERE created_at IS NULL");
    }
}
