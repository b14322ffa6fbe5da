// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/account.h"
#include "models/account_search_matches.h"
#include "models/new_local_transaction.h"
#include "models/pending_sync_item.h"
#include "models/reconcile_records.h"
#include "models/register_transaction.h"
#include "models/report_totals.h"
#include "models/sql_value.h"
#include "models/transaction_edit.h"
#include "models/transaction_position.h"
#include "models/transaction_search_criteria.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace SQLite {
class Database;
}
namespace store {
struct StatementCache;
}

// Raised for edits and deletes of rows that do not exist (or are deleted already).
class StateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where the store keeps its files. The entry point fills it from the platform's standard
// locations; tests point every folder at a temporary directory.
struct LocalDbLocations {
    std::filesystem::path applicationSupportDirectory; // the folder "Vellamoor" is made inside it
    std::filesystem::path legacyDatabasesDirectory;    // where earlier builds kept vellamoor.db
    std::filesystem::path secretKeyDirectory; // per-user config folder for the password key
};

// The program's only access to its stored data: one SQLite file, opened once by each thread that
// uses it and kept open for the life of the process. Every operation is synchronous, runs on the
// calling thread's connection, returns its value and throws on failure (SQLite::Exception,
// StateError, RecordReadError, nlohmann::json errors).
class LocalDbService {
public:
    LocalDbService() = delete;

    // ---- Database file, schema and app state ----
    static void configure(LocalDbLocations locations);
    static const LocalDbLocations& locations();
    // This thread's connection to the database; opens it (creating or upgrading the file) on
    // the thread's first use. Each thread that uses the store has its own.
    static SQLite::Database& database();
    // The statements store::ReusedStatement keeps for this thread's connection.
    static store::StatementCache& statementCache();
    // Full path of vellamoor.db; creates its folder when missing.
    static std::filesystem::path getPersistentDatabasePath();
    // Closes this thread's connection, and makes every other thread reopen at its next call, so
    // a test can open another file. Never used by the program.
    static void closeDatabaseForTesting();

    static std::optional<std::string> getAppState(const std::string& key);
    static void setAppState(const std::string& key, const std::string& value);
    // Each entry in turn, all in one database transaction.
    using AppStateEntries = std::vector<std::pair<std::string, std::string>>;
    static void setAppStates(const AppStateEntries& entries);
    static bool isSyncEnabled();
    static void setSyncEnabled(bool enabled);
    static std::int64_t pendingSyncCount();
    static std::int64_t transactionCount();
    // The live rows of one account.
    static std::int64_t accountTransactionCount(const std::string& accountId);
    static std::int64_t accountCount();

    // ---- Records ----
    static std::vector<SqlRow> getAccounts();
    static std::vector<Account> getLocalAccounts();
    static std::vector<TransactionRow> getTransactions(const std::string& accountId);
    static std::vector<RegisterTransaction> getLocalTransactions(const std::string& accountId);
    // The register's rows dated `fromDate` or later, in register order: what a change from a
    // position on that date may have altered (the rows before it and their balances stay).
    static std::vector<RegisterTransaction> getLocalTransactionsFrom(const std::string& accountId,
                                                                     const std::string& fromDate);
    // The cleared mark of the live row `id` as stored; none when it has none or there is no such
    // row.
    static std::optional<std::string> getLocalTransactionClearedMark(const std::string& id);
    // The live rows of `accountId` among `ids` (a few), in register order.
    static std::vector<RegisterTransaction>
    getLocalTransactionsWithIds(const std::string& accountId, const std::vector<std::string>& ids);
    // The first or the last `limit` rows of the register, in register order, with the number of
    // rows the whole register holds (both as of one moment): what a window shows of a long
    // register before the rest is read.
    enum class RegisterEnd { first, last };
    struct RegisterEndRows {
        std::vector<RegisterTransaction> rows;
        std::size_t registerRowCount = 0;
    };
    static RegisterEndRows getLocalTransactionsAtEnd(const std::string& accountId, RegisterEnd end,
                                                     std::size_t limit);

    // The register's rows dated within `dates` (an open end reads to that end of the register),
    // in register order, with the balance before the first of them: the stored balance of the
    // last live row dated before the period, or 0. Both as of one moment.
    struct RegisterStretch {
        std::int64_t openingBalance = 0;
        std::vector<RegisterTransaction> rows;
    };
    static RegisterStretch getRegisterStretch(const std::string& accountId,
                                              const ReportPeriod& dates);

    // ---- Register order and running balances ----
    static int compareLocalTransactionPositions(const TransactionPosition& a,
                                                const TransactionPosition& b);
    // Deleted rows are found as well; none when no row has the id.
    static std::optional<TransactionPosition> getLocalTransactionPosition(const std::string& id);
    static RecalculatedBalances
    recalculateLocalAccountBalanceFrom(const std::string& accountId,
                                       const std::string& transactionDate, std::int64_t amount,
                                       const std::string& createdAt, const std::string& id);
    // Runs the recalculation for every entry of a mutation result, in its order, and keeps each
    // account's new balances in it.
    static void recalculateFrom(LocalTransactionMutationResult& result);

    // ---- Transaction mutations ----
    static void insertLocalTransaction(const NewLocalTransaction& transaction);
    static LocalTransactionMutationResult updateLocalTransaction(const TransactionEdit& edit);
    static LocalTransactionMutationResult softDeleteLocalTransaction(const std::string& id);
    // Sets or clears the cleared mark of the stored live row ("C" when set) and nothing else; the
    // partner of a transfer is not touched, so no balance changes. Returns the row as now stored,
    // or none when it already had that mark (then nothing is written). StateError for a missing
    // or deleted row.
    static std::optional<RegisterTransaction> setLocalTransactionCleared(const std::string& id,
                                                                         bool cleared);

    // ---- Account mutations (each queues its own item) ----
    static void insertLocalAccount(const std::string& accountType, const std::string& id,
                                   const std::string& name);
    static void updateLocalAccount(const std::string& id, const std::string& accountType,
                                   std::int64_t currentBalance, const std::string& name);
    // The accounts dialog's edit: name and type, keeping the balance as stored when it is written
    // (a balance read earlier could undo a change or a download committed meanwhile). Nothing for
    // an id that does not exist.
    static void renameLocalAccount(const std::string& id, const std::string& accountType,
                                   const std::string& name);
    static void softDeleteLocalAccount(const std::string& id);

    // ---- Pending sync queue ----
    // A transaction's item carries the clocks of the fields its changes set, and a fresh
    // operation id (queued_field_clocks.h): an update those that differ from `rowBefore`, the
    // row's full payload before the change, when given.
    static void
    addPendingSync(const std::string& action, const std::string& entityId,
                   const std::string& entityType, const nlohmann::ordered_json& payload,
                   const std::optional<nlohmann::ordered_json>& rowBefore = std::nullopt);
    // Accounts first, then transactions, each in increasing id.
    static std::vector<PendingSyncItem> getPendingSyncItems();
    static std::optional<PendingSyncItem> getPendingSyncItem(std::int64_t id);
    static void removePendingSyncItem(std::int64_t id);
    static void markAccountSynced(const std::string& id);
    static void markTransactionSynced(const std::string& id);
    // For the other row of a confirmed transfer: marks it synced only when it has no queue item of
    // its own (a change of it made meanwhile is still to be uploaded).
    static void markTransactionSyncedUnlessQueued(const std::string& id);
    // The row, and the other row of its transfer, are not as the server has them (a delete of a
    // row whose create the server confirmed after all is queued again).
    static void markTransactionUnsynced(const std::string& id);
    // A transaction's "create" item that the server confirmed while a later change was merged into
    // it: the row now exists on the server, so the item goes up next as an "update" with the
    // row's full payload. Does nothing to an item of another kind or action.
    static void requeueConfirmedCreateAsUpdate(std::int64_t queueId);
    static std::optional<nlohmann::ordered_json>
    getFullTransactionSyncPayload(const std::string& id);
    static nlohmann::ordered_json
    mergePendingPayloads(const std::optional<std::string>& storedPayloadText,
                         const nlohmann::ordered_json& payload);

    // ---- Applying server data ----
    // Each record replaces the local row with its id, except where that id still has a queue
    // item: the queued local change wins until it is uploaded (the skipped records are counted in
    // a "LOCAL SAVE: skipped" log line). A number outside the 64-bit range is refused.
    static void saveAccounts(const nlohmann::json& records);
    static void saveTransactions(const nlohmann::json& records);
    // Writes the chunk of at most 500 records that starts at `start`, in its own database
    // transaction, and returns where the next chunk starts. saveTransactions is this in a loop;
    // the sync code calls it directly to keep the window responsive between chunks. Every
    // `rowsBetweenStopChecks` rows it asks `stopEarly` (when given) and, told so, commits what it
    // wrote and returns there: a chunk takes up to a few hundred milliseconds, which the user's
    // own change should not wait for.
    static std::size_t saveTransactionChunk(const nlohmann::json& records, std::size_t start,
                                            const std::function<bool()>& stopEarly = {});
    static constexpr std::size_t transactionChunkSize = 500;
    // The server sends a row when the row changed, not when only its running balance moved: the
    // chunks keep where their rows were written (and where they were before), and this
    // recalculates the balances of each such account from the earliest date among them. The sync
    // calls it once the last chunk is written; nothing to do when no chunk wrote a row since.
    static void recalculateDownloadedBalances();
    static constexpr std::size_t rowsBetweenStopChecks = 50;
    static void clearDataForAccountOwnerSwitch();

    // ---- Bank ids of imported rows ----
    // Keeps the bank's id of an imported row (replacing an earlier row of the same id).
    static void recordImportedBankId(const std::string& accountId, const std::string& bankId,
                                     const std::string& transactionId);
    // The bank ids of the account's live imported rows, by transaction id.
    static std::unordered_map<std::string, std::string>
    getImportedBankIds(const std::string& accountId);

    // ---- Reconciliation (kept on this device only; nothing is queued) ----
    // The statement of the account with the latest date; none before its first reconciliation.
    static std::optional<ReconcileStatement>
    getLastReconcileStatement(const std::string& accountId);
    // The latest statement date of the account: rows cleared on or before it are reconciled.
    static std::optional<std::string> getReconciledThrough(const std::string& accountId);
    // The date of the statement that reconciled a cleared row of `rowDate`: the account's earliest
    // statement dated on or after it; none when no statement is that late.
    static std::optional<std::string> getReconcilingStatementDate(const std::string& accountId,
                                                                  const std::string& rowDate);
    // Only as part of finishing a statement (ReconcileChangeService), inside its transaction.
    static void recordReconcileStatement(const std::string& accountId,
                                         const ReconcileStatement& statement);
    // The live rows that are not reconciled by `cutOff` (every row when there is none), in
    // register order.
    static std::vector<RegisterTransaction>
    getUnreconciledTransactions(const std::string& accountId,
                                const std::optional<std::string>& cutOff);
    static ReconcileSession getReconcileSession(const std::string& accountId);
    // One draft per account: a new one replaces the earlier.
    static void saveReconcileDraft(const std::string& accountId, const ReconcileDraft& draft);
    static void removeReconcileDraft(const std::string& accountId);

    // ---- Search and suggestions ----
    static std::vector<SqlRow> searchTransactions(const TransactionSearchCriteria& criteria,
                                                  const std::optional<std::string>& accountId);
    static std::vector<RegisterTransaction>
    searchLocalTransactions(const std::string& accountId,
                            const TransactionSearchCriteria& criteria);
    // The matches of every account in register order across accounts. Such a search can take
    // seconds; it stops with an error soon after `cancelled` turns true.
    static AccountSearchMatches
    searchAllLocalTransactions(const TransactionSearchCriteria& criteria,
                               const std::atomic<bool>& cancelled = neverCancelled);
    static const std::atomic<bool> neverCancelled;
    // The row a search over all accounts found (AccountSearchMatch::rowId); none once it is
    // deleted or gone.
    static std::optional<TransactionPosition> getSearchMatchPosition(std::int64_t rowId);
    static std::vector<std::string> getPayeeSuggestions();
    static std::vector<std::string> getCommentSuggestions();
    static std::vector<std::string> getCategorySuggestions();

    // ---- Reports (sums made by SQLite, so a million rows cost no memory) ----
    // Steps of the period without rows are not listed.
    static BalanceChanges getBalanceChanges(const ReportScope& scope);
    // By step, then category; over all accounts without the transfers between them, for one
    // account with its transfers that have no category under the other account's name. Only the
    // money of the flow: the payments as spent, or the deposits as received (the other is 0),
    // and only the steps and categories that have some.
    static std::vector<CategoryPeriodTotal> getCategoryTotals(const ReportScope& scope,
                                                              CategoryFlow flow);
    // Every payee paid within the period (the grain plays no part), in no particular order; over
    // all accounts without the transfers between them.
    static std::vector<PayeeTotal> getPayeeTotals(const ReportScope& scope);
    // The first and last dates of the live rows of one account, or of every live account with
    // none; both ends none when there are no rows.
    static ReportPeriod getRowDates(const std::optional<std::string>& accountId);

private:
    static void migrateLegacyDatabaseIfNeeded(const std::filesystem::path& path);
    static void createDatabase(SQLite::Database& db, int version);
    static void upgradeDatabase(SQLite::Database& db, int oldVersion, int newVersion);
    static void createReconcileTables(SQLite::Database& db);
};
