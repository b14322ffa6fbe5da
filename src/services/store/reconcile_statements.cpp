// SPDX-License-Identifier: GPL-3.0-or-later
// The statements each account was reconciled with, and the reconciliation put aside for later.
//
// Both tables stay on this device and are not part of the versioned schema: every open makes them
// when missing, older builds never read them, and the schema version stays as it is.

#include "common/local_time.h"
#include "services/store/local_db_service.h"
#include "services/store/raw_statement.h"
#include "services/store/read_snapshot.h"
#include "services/store/sql_support.h"

#include <SQLiteCpp/SQLiteCpp.h>

namespace {

// The cut-off of an account without a statement: every date comes after it.
constexpr const char* beforeEveryDate = "";

// No statement stays nullopt here, so that callers can tell an account never reconciled from one
// with a date.
std::optional<std::string> cutOffOf(const std::optional<ReconcileStatement>& statement) {
    return statement ? std::optional(statement->statementDate) : std::nullopt;
}

// Sums the live rows marked C or c and dated up to and including the cut-off. With a cut-off of
// 2024-01-31, marked rows of 100 on 01-31 and 50 on 02-01 give 100. The 50 belongs to the rows
// getUnreconciledTransactions returns. Dates compare as text, so their text order must be their
// date order.
std::int64_t reconciledTotal(SQLite::Database& db, const std::string& accountId,
                             const std::optional<std::string>& cutOff) {
    // Without a statement nothing counts as reconciled, even when rows carry the mark.
    if (!cutOff) {
        return 0;
    }
    // SUM over no rows is NULL, and COALESCE turns it into 0. An aggregate without GROUP BY gives
    // exactly one row, so the result of executeStep needs no test.
    SQLite::Statement sum(db, "SELECT COALESCE(SUM(amount), 0) FROM transactions WHERE "
                              "accountid = ? AND is_deleted = 0 AND clr IN ('C', 'c') AND "
                              "transaction_date <= ?");
    store::bindAll(sum, accountId, *cutOff);
    sum.executeStep();
    return sum.getColumn(0).getInt64();
}

// Returns nullopt when the account has no draft. The ending balance is kept as text here, unlike
// the integer of a finished statement.
std::optional<ReconcileDraft> readDraft(SQLite::Database& db, const std::string& accountId) {
    SQLite::Statement query(db, "SELECT statement_date, ending_balance, ticked_ids FROM "
                                "reconcile_drafts WHERE accountid = ?");
    query.bind(1, accountId);
    if (!query.executeStep()) {
        return std::nullopt;
    }
    ReconcileDraft draft{.statementDate = query.getColumn(0).getString(),
                         .endingBalance = query.getColumn(1).getString(),
                         .tickedIds = {}};
    // Written by this program only; a list it cannot read is no ticks rather than no view.
    const auto ids = nlohmann::json::parse(query.getColumn(2).getString(), nullptr, false);
    // Unparsable text gives a discarded value, which is not an array, so the draft still comes
    // back with its date and balance. Elements that are not strings are skipped one by one.
    if (ids.is_array()) {
        for (const auto& id : ids) {
            if (id.is_string()) {
                draft.tickedIds.push_back(id.get<std::string>());
            }
        }
    }
    return draft;
}

} // namespace

// Every statement uses IF NOT EXISTS, so running this on a database that already has the tables
// changes nothing and keeps their rows.
void LocalDbService::createReconcileTables(SQLite::Database& db) {
    db.exec("CREATE TABLE IF NOT EXISTS reconcile_statements ( id INTEGER PRIMARY KEY "
            "AUTOINCREMENT, accountid TEXT NOT NULL, statement_date TEXT NOT NULL, "
            "ending_balance INTEGER NOT NULL, finished_at TEXT NOT NULL )");
    // Serves the lookups by account that then order by, or take the minimum or maximum of, the
    // statement date.
    db.exec("CREATE INDEX IF NOT EXISTS idx_reconcile_statements_account ON "
            "reconcile_statements(accountid, statement_date)");
    // The account is the primary key, so an account has at most one draft. saveReconcileDraft
    // relies on this when it replaces a row.
    db.exec("CREATE TABLE IF NOT EXISTS reconcile_drafts ( accountid TEXT PRIMARY KEY, "
            "statement_date TEXT NOT NULL, ending_balance TEXT NOT NULL, ticked_ids TEXT NOT NULL, "
            "saved_at TEXT NOT NULL )");
}

// The last statement is the one with the latest statement date, not the one finished last. If ids
// 1, 2 and 3 are dated January, March and February, id 2 is returned. Between two of the same date
// the higher id wins, which is the one recorded later.
std::optional<ReconcileStatement>
LocalDbService::getLastReconcileStatement(const std::string& accountId) {
    SQLite::Statement query(database(),
                            "SELECT statement_date, ending_balance, finished_at FROM "
                            "reconcile_statements WHERE accountid = ? ORDER BY statement_date "
                            "DESC, id DESC LIMIT 1");
    query.bind(1, accountId);
    if (!query.executeStep()) {
        return std::nullopt;
    }
    return ReconcileStatement{.statementDate = query.getColumn(0).getString(),
                              .endingBalance = query.getColumn(1).getInt64(),
                              .finishedAt = query.getColumn(2).getString()};
}

// MAX gives one row even for an account without statements, and its value is then NULL. That NULL,
// not a missing row, is what becomes nullopt.
std::optional<std::string> LocalDbService::getReconciledThrough(const std::string& accountId) {
    SQLite::Statement query(database(), "SELECT MAX(statement_date) FROM reconcile_statements "
                                        "WHERE accountid = ?");
    query.bind(1, accountId);
    query.executeStep();
    const auto date = query.getColumn(0);
    return date.isNull() ? std::nullopt : std::optional(date.getString());
}

// Finds the earliest statement whose date is not before the row's. With statements of 2024-01-31
// and 2024-02-29, a row of 02-10 gives 02-29, a row of 01-31 gives 01-31, and a row of 03-01 gives
// nullopt.
std::optional<std::string> LocalDbService::getReconcilingStatementDate(const std::string& accountId,
                                                                       const std::string& rowDate) {
    SQLite::Statement query(database(), "SELECT MIN(statement_date) FROM reconcile_statements "
                                        "WHERE accountid = ? AND statement_date >= ?");
    store::bindAll(query, accountId, rowDate);
    query.executeStep();
    const auto date = query.getColumn(0);
    return date.isNull() ? std::nullopt : std::optional(date.getString());
}

// Always adds a row. A second statement for the same account and date does not replace the first,
// but its higher id puts it ahead in getLastReconcileStatement.
void LocalDbService::recordReconcileStatement(const std::string& accountId,
                                              const ReconcileStatement& statement) {
    SQLite::Statement insert(database(),
                             "INSERT INTO reconcile_statements (accountid, statement_date, "
                             "ending_balance, finished_at) VALUES (?, ?, ?, ?)");
    store::bindAll(insert, accountId, statement.statementDate, statement.endingBalance,
                   statement.finishedAt);
    insert.exec();
}

// Returns the live rows that are not marked C or c, whatever their date, and the marked ones dated
// after the cut-off. The test for a NULL clr is needed because NULL NOT IN (...) is NULL rather
// than true, which would drop unmarked rows dated up to the cut-off. Without a cut-off, marked
// rows are listed as well.
std::vector<RegisterTransaction>
LocalDbService::getUnreconciledTransactions(const std::string& accountId,
                                            const std::optional<std::string>& cutOff) {
    store::RawStatement query(database(),
                              "SELECT " + store::registerSelectList("") +
                                  " FROM transactions WHERE accountid = ? AND is_deleted = 0 AND "
                                  "(clr IS NULL OR clr NOT IN ('C', 'c') OR transaction_date > ?)" +
                                  store::registerOrder(),
                              {accountId, cutOff.value_or(beforeEveryDate)});
    return store::readRegisterTransactions(query);
}

ReconcileSession LocalDbService::getReconcileSession(const std::string& accountId) {
    auto& db = database();
    // Must come before the first read: the statement, the rows, the total and the draft then
    // describe the same moment, even if another connection writes in between.
    const store::ReadSnapshot snapshot(db);
    ReconcileSession session;
    session.lastStatement = getLastReconcileStatement(accountId);
    // One cut-off feeds both the list and the total. This keeps them complementary: a live, dated
    // row is either listed or summed, never both. Passing different cut-offs would count rows
    // twice or lose them.
    const auto cutOff = cutOffOf(session.lastStatement);
    session.unreconciledRows = getUnreconciledTransactions(accountId, cutOff);
    session.reconciledTotal = reconciledTotal(db, accountId, cutOff);
    session.draft = readDraft(db, accountId);
    return session;
}

// Replaces the account's earlier draft as a whole; nothing of it is merged with the new one.
void LocalDbService::saveReconcileDraft(const std::string& accountId, const ReconcileDraft& draft) {
    SQLite::Statement replace(database(),
                              "INSERT OR REPLACE INTO reconcile_drafts (accountid, statement_date, "
                              "ending_balance, ticked_ids, saved_at) VALUES (?, ?, ?, ?, ?)");
    // The ticked ids are stored as a JSON array of strings, such as ["a","b"], the form readDraft
    // parses. No ticks are stored as [], not as NULL, which the column does not allow.
    store::bindAll(replace, accountId, draft.statementDate, draft.endingBalance,
                   nlohmann::json(draft.tickedIds).dump(), localTimestampNow());
    replace.exec();
}

// Removing the draft of an account that has none deletes no rows and is not an error.
void LocalDbService::removeReconcileDraft(const std::string& accountId) {
    SQLite::Statement remove(database(), "DELETE FROM reconcile_drafts WHERE accountid = ?");
    remove.bind(1, accountId);
    remove.exec();
}
