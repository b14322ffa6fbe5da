// SPDX-License-Identifier: GPL-3.0-or-later

#include "commit_recorder.h"
#include "models/app_state_keys.h"
#include "services/store/sql_support.h"
#include "store_fixture.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <functional>
#include <gmock/gmock.h>
#include <regex>

using nlohmann::json;
using ::testing::HasSubstr;

namespace {

// A complete server record with 18 keys, which together with the local issync make up the 19
// columns of a stored row. created_at and updated_at differ, so a test can tell which of them was
// stored. Tests overwrite single keys to build their variants.
json transactionRecord(const std::string& id, const std::string& accountId = "a1") {
    return {{"id", id},
            {"accountid", accountId},
            {"transaction_date", "2024-02-01"},
            {"checknumber", "17"},
            {"payee", "Server payee"},
            {"category", "Food"},
            {"comment", "from server"},
            {"amount", -250},
            {"balance", 9750},
            {"clr", "C"},
            {"source_transfer_name", nullptr},
            {"transfer_accountid", nullptr},
            {"transfer_group_id", nullptr},
            {"transaction_type", "manual"},
            {"created_at", "2024-02-01T09:00:00Z"},
            {"updated_at", "2024-02-02T10:00:00Z"},
            {"is_deleted", false},
            {"deleted_at", nullptr}};
}

// The number in an id equals the index in the array, so t700 is the record at index 700. The tests
// on chunk limits and failures rely on this.
json manyTransactionRecords(int count) {
    json records = json::array();
    for (int index = 0; index < count; ++index) {
        records.push_back(transactionRecord("t" + std::to_string(index)));
    }
    return records;
}

// Name and balance differ from what the tests store locally, so the stored row shows whether the
// download or the local version won.
json accountRecord(const std::string& id) {
    return {{"id", id},
            {"userid", "u1"},
            {"name", "Server checking"},
            {"account_type", "checking"},
            {"current_balance", 9750},
            {"updated_at", "2024-02-02T10:00:00Z"},
            {"is_deleted", false},
            {"deleted_at", nullptr}};
}

// Reads the row as it is in the table, deleted or not. The table name is pasted because SQL cannot
// bind one, while the id is bound. An id that is not found gives an empty row.
SqlRow storedRow(const std::string& table, const std::string& id) {
    SQLite::Statement query(LocalDbService::database(), "SELECT * FROM " + table + " WHERE id = ?");
    query.bind(1, id);
    if (!query.executeStep()) {
        return {};
    }
    return store::readRow(query);
}

} // namespace

using ServerDataTest = StoreTest;

// 1200 records make chunks of 500, 500 and 200, each committed on its own. The recorder counts
// changed rows per commit, so each number is one higher than the chunk.
TEST_F(ServerDataTest, TransactionsAreWrittenInChunksOfFiveHundred) {
    CommitRecorder commits;
    LocalDbService::saveTransactions(manyTransactionRecords(1200));

    // Each chunk also keeps where its rows were written, in one app_state row.
    EXPECT_EQ(commits.rowsPerCommit, (std::vector<int>{501, 501, 201}));
    EXPECT_EQ(LocalDbService::transactionCount(), 1200);
    const auto lines = logLinesStartingWith("LOCAL SAVE: ");
    // Each chunk logs a prepared line and then a committed line, so the committed line of a chunk
    // is at chunk * 2 + 1. Stopping here on a wrong count keeps the indexes below inside the list.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "LOCAL SAVE: prepared rows 1 - 500 of 1200");
    EXPECT_EQ(lines[2], "LOCAL SAVE: prepared rows 501 - 1000 of 1200");
    EXPECT_EQ(lines[4], "LOCAL SAVE: prepared rows 1001 - 1200 of 1200");
    const std::vector<std::string> ends = {"500", "1000", "1200"};
    for (std::size_t chunk = 0; chunk < ends.size(); ++chunk) {
        // The duration varies from run to run, so only its form is checked; regex_match has to
        // cover the whole line.
        EXPECT_TRUE(std::regex_match(
            lines[chunk * 2 + 1],
            std::regex("LOCAL SAVE: committed " + ends[chunk] + " / 1200 in [0-9]+ ms")))
            << lines[chunk * 2 + 1];
    }
}

// The result is the index just past the last record written, which is also the start for the next
// call. Starting at 1000 leaves out records 500 to 999 and writes the last 200, so the table holds
// 700 rows. The log counts from 1, so start 1000 appears as row 1001.
TEST_F(ServerDataTest, ChunkReturnsWhereTheNextOneStarts) {
    const auto records = manyTransactionRecords(1200);
    EXPECT_EQ(LocalDbService::saveTransactionChunk(records, 0), 500u);
    EXPECT_EQ(LocalDbService::transactionCount(), 500);
    EXPECT_EQ(LocalDbService::saveTransactionChunk(records, 1000), 1200u);
    EXPECT_EQ(LocalDbService::transactionCount(), 700);
    EXPECT_EQ(logLinesStartingWith("LOCAL SAVE: prepared")[1],
              "LOCAL SAVE: prepared rows 1001 - 1200 of 1200");
}

// Waiting work makes a chunk stop at the next check and commit what it wrote; the next chunk
// starts there, so no row is written twice or left out.
TEST_F(ServerDataTest, AChunkStopsEarlyWhenAskedAndTheNextGoesOnFromThere) {
    const auto records = manyTransactionRecords(1200);
    struct Case {
        const char* name;
        int stopAtCheck; // the check (1, 2, ...) that says stop; 0 for never
        std::size_t start;
        std::size_t end;
    };
    // A check comes after every 50 rows. Told at the first one, a chunk from 500 ends at 550; told
    // at the third, a chunk from 550 ends at 700. The chunk from 1170 has only 30 rows left and
    // finishes before any check. The ranges do not overlap, so each case adds new rows only.
    const Case cases[] = {
        {"never told", 0, 0, 500},
        {"told at once", 1, 500, 550},
        {"told at the third check", 3, 550, 700},
        {"a short last chunk is not told before its end", 1, 1170, 1200},
    };
    // Running total over the cases: 500, 550, 700 and 730 rows.
    std::int64_t written = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int checks = 0;
        // True at exactly one check. The counter is raised before the comparison and so starts at
        // 1, which means a stopAtCheck of 0 is never met.
        const std::function<bool()> stopEarly = [&checks, &c] { return ++checks == c.stopAtCheck; };
        // Created anew for each case, so it holds only the commit of this chunk. An early stop
        // must still end in one commit that includes the app_state row.
        CommitRecorder commits;
        EXPECT_EQ(LocalDbService::saveTransactionChunk(records, c.start, stopEarly), c.end);
        written += static_cast<std::int64_t>(c.end - c.start);
        EXPECT_EQ(LocalDbService::transactionCount(), written);
        // The rows and the one app_state row that keeps where they were written.
        EXPECT_EQ(commits.rowsPerCommit, (std::vector<int>{static_cast<int>(c.end - c.start) + 1}));
    }
}

// An empty array is valid input, unlike a value that is no array. It must not even cause a commit
// for the app_state row that goes with a chunk.
TEST_F(ServerDataTest, EmptyListWritesAndLogsNothing) {
    CommitRecorder commits;
    LocalDbService::saveTransactions(json::array());
    LocalDbService::saveAccounts(json::array());
    EXPECT_TRUE(commits.rowsPerCommit.empty());
    EXPECT_TRUE(logLinesStartingWith("LOCAL SAVE").empty());
}

TEST_F(ServerDataTest, TransactionRecordIsStoredAsReceivedAndSynced) {
    // Fills the keys that are null in the standard record, so each column is compared with a real
    // value. deleted_at is set while is_deleted stays false: the date is stored as sent and does
    // not mark the row deleted.
    auto record = transactionRecord("t1");
    record["source_transfer_name"] = "Savings";
    record["transfer_accountid"] = "a2";
    record["transfer_group_id"] = "g1";
    record["transaction_type"] = "transfer";
    record["deleted_at"] = "2024-02-03T00:00:00Z";
    LocalDbService::saveTransactions(json::array({record}));

    const auto row = storedRow("transactions", "t1");
    ASSERT_EQ(row.size(), 19u);
    // Comparing the JSON text also checks the type: the check number must come back as the text
    // "17" and not as the number 17. is_deleted is left out because false is stored as the integer
    // 0, which is checked separately below.
    for (const auto& [key, value] : record.items()) {
        if (key != "is_deleted") {
            EXPECT_EQ(store::toJson(valueOf(row, key)).dump(), value.dump()) << key;
        }
    }
    EXPECT_EQ(valueOf(row, "is_deleted"), SqlValue(std::int64_t{0}));
    EXPECT_EQ(valueOf(row, "issync"), SqlValue(std::int64_t{1}));
}

TEST_F(ServerDataTest, MissingKeysAreNullAndCreatedAtFallsBackToUpdatedAt) {
    // One record lacks created_at and the other sends it as null. Both must take updated_at
    // instead, while other missing keys become NULL and get no default value.
    json sparse = {{"id", "sparse"}, {"updated_at", "2024-05-05T05:05:05Z"}};
    auto nullCreated = transactionRecord("null-created");
    nullCreated["created_at"] = nullptr;
    LocalDbService::saveTransactions(json::array({sparse, nullCreated}));

    const auto row = storedRow("transactions", "sparse");
    EXPECT_EQ(valueOf(row, "created_at"), SqlValue("2024-05-05T05:05:05Z"));
    for (const char* column : {"accountid", "payee", "amount", "balance", "clr", "deleted_at"}) {
        EXPECT_TRUE(isNull(valueOf(row, column))) << column;
    }
    EXPECT_EQ(valueOf(storedRow("transactions", "null-created"), "created_at"),
              SqlValue("2024-02-02T10:00:00Z"));
}

TEST_F(ServerDataTest, OnlyBooleanTrueMarksARecordDeleted) {
    // Each pair holds the value sent and the integer expected in the table. The number 1 and the
    // text "true" look like a yes but must be stored as 0.
    const std::vector<std::pair<json, std::int64_t>> cases = {
        {true, 1}, {false, 0}, {1, 0}, {"true", 0}, {nullptr, 0}};
    json transactions = json::array();
    json accounts = json::array();
    for (std::size_t index = 0; index < cases.size(); ++index) {
        auto transaction = transactionRecord("t" + std::to_string(index));
        transaction["is_deleted"] = cases[index].first;
        transactions.push_back(transaction);
        auto account = accountRecord("a" + std::to_string(index));
        account["is_deleted"] = cases[index].first;
        accounts.push_back(account);
    }
    // The same five values go through both save calls, so accounts and transactions have to read
    // the mark by the same rule.
    LocalDbService::saveAccounts(accounts);
    LocalDbService::saveTransactions(transactions);

    for (std::size_t index = 0; index < cases.size(); ++index) {
        const auto id = std::to_string(index);
        EXPECT_EQ(valueOf(storedRow("transactions", "t" + id), "is_deleted"),
                  SqlValue(cases[index].second))
            << cases[index].first.dump();
        EXPECT_EQ(valueOf(storedRow("accounts", "a" + id), "is_deleted"),
                  SqlValue(cases[index].second))
            << cases[index].first.dump();
    }
    // The deleted row is not listed; the one sent with the number 1 is.
    EXPECT_EQ(LocalDbService::getTransactions("a1").size(), cases.size() - 1);
}

TEST_F(ServerDataTest, DownloadReplacesLocalRowsAndLeavesOthersAlone) {
    addAccount("a1", "Local name");
    addAccount("a9", "Untouched");
    // issync is 0 here, but no change is queued in pending_sync. The mark alone does not hold a
    // download back, so a1 must be overwritten and come out with issync 1.
    exec("UPDATE accounts SET issync = 0, current_balance = 5 WHERE id = 'a1'");
    addRow("t1", "a1", "2024-01-01", -999, "2024-01-01T00:00:00.000", -999);
    addRow("t9", "a1", "2024-01-01", 1, "2024-01-01T00:00:00.000", 1);
    // Clears the mark on both rows. t1 gets it back with the download, and t9, which is not in the
    // download, must keep its 0.
    exec("UPDATE transactions SET issync = 0");

    LocalDbService::saveAccounts(json::array({accountRecord("a1")}));
    LocalDbService::saveTransactions(json::array({transactionRecord("t1")}));

    const auto account = storedRow("accounts", "a1");
    EXPECT_EQ(valueOf(account, "name"), SqlValue("Server checking"));
    EXPECT_EQ(valueOf(account, "userid"), SqlValue("u1"));
    EXPECT_EQ(valueOf(account, "current_balance"), SqlValue(std::int64_t{9750}));
    EXPECT_EQ(valueOf(account, "issync"), SqlValue(std::int64_t{1}));
    const auto row = storedRow("transactions", "t1");
    EXPECT_EQ(valueOf(row, "amount"), SqlValue(std::int64_t{-250}));
    EXPECT_EQ(valueOf(row, "balance"), SqlValue(std::int64_t{9750}));
    EXPECT_EQ(valueOf(row, "issync"), SqlValue(std::int64_t{1}));

    EXPECT_EQ(valueOf(storedRow("accounts", "a9"), "name"), SqlValue("Untouched"));
    EXPECT_EQ(valueOf(storedRow("transactions", "t9"), "issync"), SqlValue(std::int64_t{0}));
    // Counts all rows, deleted ones included: t1 was replaced in place and not added a second
    // time.
    EXPECT_EQ(queryInteger("SELECT COUNT(*) FROM transactions"), 2);
}

// A queued local change is newer than anything the server sent: the download leaves that row or
// account alone (and says how many it left), and writes the rest.
TEST_F(ServerDataTest, RecordsWithAQueuedLocalChangeAreSkipped) {
    addAccount("a1", "Local name");
    addRow("t1", "a1", "2024-01-01", -999, "2024-01-01T00:00:00.000", -999);
    exec("UPDATE transactions SET issync = 0");
    exec("UPDATE accounts SET issync = 0");
    // These queue entries are what protects a1 and t1. The records around them, a2, t0 and t2,
    // have none and must be written in the same call.
    LocalDbService::addPendingSync("upsert", "a1", "account", {{"id", "a1"}});
    LocalDbService::addPendingSync("update", "t1", "transaction", {{"id", "t1"}});

    LocalDbService::saveAccounts(json::array({accountRecord("a1"), accountRecord("a2")}));
    LocalDbService::saveTransactions(
        json::array({transactionRecord("t0"), transactionRecord("t1"), transactionRecord("t2")}));

    // Joins id, name and issync of each account into one text, so a single comparison covers which
    // rows exist and whether each is the local or the downloaded version. A kept row also keeps
    // its issync of 0.
    EXPECT_EQ(queryText("SELECT group_concat(id || ':' || name || ':' || issync) FROM (SELECT * "
                        "FROM accounts ORDER BY id)"),
              "a1:Local name:0,a2:Server checking:1");
    EXPECT_EQ(queryText("SELECT group_concat(id || ':' || amount || ':' || issync) FROM (SELECT * "
                        "FROM transactions ORDER BY id)"),
              "t0:-250:1,t1:-999:0,t2:-250:1");
    EXPECT_EQ(logLinesStartingWith("LOCAL SAVE: skipped "),
              (std::vector<std::string>{
                  "LOCAL SAVE: skipped 1 of 2 account(s) with queued local changes",
                  "LOCAL SAVE: skipped 1 of rows 1 - 3 with queued local changes"}));
    // The download only reads the queue; both changes must still be there to be sent.
    EXPECT_EQ(LocalDbService::pendingSyncCount(), 2);
}

// A queued change of one row of a transfer may have written the other row as well (an edit moves
// its date and amount, a delete removes it): that row stays as written until the change has
// reached the server. A partner the change left alone takes the download as any row does.
TEST_F(ServerDataTest, TheTransferPartnerThatAQueuedChangeWroteIsSkippedToo) {
    addAccount("a1", "Checking");
    addAccount("a2", "Savings");
    // g1: x edited, its partner y moved with it. g2: p's cleared mark changed, q untouched.
    addRow("x", "a1", "2024-01-04", -999, "2024-01-04T00:00:00.000");
    addRow("y", "a2", "2024-01-04", 999, "2024-01-04T00:00:00.000");
    addRow("p", "a1", "2024-01-05", -999, "2024-01-05T00:00:00.000");
    addRow("q", "a2", "2024-01-05", 999, "2024-01-05T00:00:00.000");
    // Makes two transfers of the four rows: x and y share g1, p and q share g2. The shared group
    // id is what links a row to its partner.
    exec("UPDATE transactions SET transaction_type = 'transfer', transfer_group_id = CASE WHEN id "
         "IN ('x', 'y') THEN 'g1' ELSE 'g2' END");
    // q is the only row left as synced, which says that the queued change of its partner did not
    // write it. y has 0 although no change of its own is queued.
    exec("UPDATE transactions SET issync = CASE id WHEN 'q' THEN 1 ELSE 0 END");
    // Only one row of each transfer is queued. y can therefore be protected only through x, and q
    // must not be protected merely because p is queued.
    LocalDbService::addPendingSync("update", "x", "transaction", {{"id", "x"}});
    LocalDbService::addPendingSync("update", "p", "transaction", {{"id", "p"}});

    json records = json::array();
    for (const auto& [id, accountId] :
         {std::pair{"x", "a1"}, std::pair{"y", "a2"}, std::pair{"p", "a1"}, std::pair{"q", "a2"}}) {
        records.push_back(transactionRecord(id, accountId));
    }
    LocalDbService::saveTransactions(records);

    // The server sends -250 for all four rows. Only q takes it; x and p stay because they are
    // queued, and y because the change of x wrote it. That makes the three skipped rows in the log
    // line.
    EXPECT_EQ(queryText("SELECT group_concat(id || ':' || amount || ':' || issync) FROM (SELECT * "
                        "FROM transactions ORDER BY id)"),
              "p:-999:0,q:-250:1,x:-999:0,y:999:0");
    EXPECT_EQ(logLinesStartingWith("LOCAL SAVE: skipped "),
              (std::vector<std::string>{
                  "LOCAL SAVE: skipped 3 of rows 1 - 4 with queued local changes"}));
}

// A download that is repeated must change nothing. The first comparison covers the listed rows
// with their content, the count also covers rows that a listing would leave out.
TEST_F(ServerDataTest, WritingTheSameRecordsTwiceEqualsWritingThemOnce) {
    const auto records = manyTransactionRecords(10);
    LocalDbService::saveTransactions(records);
    const auto once = LocalDbService::getTransactions("a1");
    LocalDbService::saveTransactions(records);
    EXPECT_EQ(LocalDbService::getTransactions("a1"), once);
    EXPECT_EQ(queryInteger("SELECT COUNT(*) FROM transactions"), 10);
}

TEST_F(ServerDataTest, MalformedListsAreRefusedBeforeAnythingIsWritten) {
    // Each message names the first bad record by its index from 0 and says what is wrong with it.
    // 9223372036854775808 is one more than the largest signed 64-bit integer, and -1e19 lies below
    // the smallest; both must be refused, not cut to fit. The record t0 before the number 5 is
    // valid and still must not be written.
    const std::vector<std::pair<json, std::string>> cases = {
        {json::object(), "Server transactions are not a JSON array: got object"},
        {nullptr, "Server transactions are not a JSON array: got null"},
        {"[]", "Server transactions are not a JSON array: got string"},
        {json::array({transactionRecord("t0"), 5}),
         "Server transaction at index 1 is not a JSON object: got number"},
        {json::array({json::array()}),
         "Server transaction at index 0 is not a JSON object: got array"},
        {json::array({json{{"payee", "no id"}}}),
         "Server transaction at index 0 has no text \"id\""},
        {json::array({json{{"id", nullptr}}}), "Server transaction at index 0 has no text \"id\""},
        {json::array({json{{"id", "t0"}, {"amount", std::uint64_t{9223372036854775808u}}}}),
         "Server transaction at index 0: \"amount\" is a number outside the 64-bit range"},
        {json::array({json{{"id", "t0"}, {"balance", -1e19}}}),
         "Server transaction at index 0: \"balance\" is a number outside the 64-bit range"},
    };
    for (const auto& [records, message] : cases) {
        EXPECT_THAT([&] { LocalDbService::saveTransactions(records); },
                    ::testing::ThrowsMessage<std::invalid_argument>(message))
            << records.dump();
    }
    // Checked once after all the cases, so a row left by any of them fails here. The log stays
    // empty too: a chunk is reported as prepared only after its records have passed.
    EXPECT_EQ(queryInteger("SELECT COUNT(*) FROM transactions"), 0);
    EXPECT_TRUE(logLinesStartingWith("LOCAL SAVE").empty());
}

TEST_F(ServerDataTest, MalformedAccountsWriteNothingOfTheCall) {
    EXPECT_THAT([] { LocalDbService::saveAccounts(json::object()); },
                ::testing::ThrowsMessage<std::invalid_argument>(
                    "Server accounts are not a JSON array: got object"));
    // The first account is valid and comes before the bad one, yet it must not be stored: accounts
    // are saved all or none.
    EXPECT_THAT(
        [] {
            LocalDbService::saveAccounts(json::array({accountRecord("a1"), "a2"}));
        },
        ::testing::ThrowsMessage<std::invalid_argument>(
            "Server account at index 1 is not a JSON object: got string"));
    EXPECT_EQ(queryInteger("SELECT COUNT(*) FROM accounts"), 0);
}

TEST_F(ServerDataTest, BadRecordInALaterChunkKeepsEarlierChunksOnly) {
    auto records = manyTransactionRecords(1200);
    // Index 700 lies in the second chunk, 500 to 999. The first chunk is already committed by then
    // and stays, while the second fails before it logs its prepared line.
    records[700] = "not a record";
    EXPECT_THAT([&] { LocalDbService::saveTransactions(records); },
                ::testing::ThrowsMessage<std::invalid_argument>(HasSubstr("index 700")));
    EXPECT_EQ(LocalDbService::transactionCount(), 500);
    EXPECT_EQ(logLinesStartingWith("LOCAL SAVE: prepared").size(), 1u);
}

TEST_F(ServerDataTest, FailingStatementRollsBackItsChunkAndStopsTheSave) {
    // RAISE(ABORT) undoes only the failing statement and leaves the transaction open. The rows
    // t500 to t699, written just before it, disappear only if the save rolls the chunk back
    // itself.
    exec("CREATE TRIGGER refuse BEFORE INSERT ON transactions WHEN NEW.id = 't700' "
         "BEGIN SELECT RAISE(ABORT, 'refused by test'); END");
    CommitRecorder commits;
    EXPECT_THAT([] { LocalDbService::saveTransactions(manyTransactionRecords(1200)); },
                ::testing::ThrowsMessage<SQLite::Exception>(HasSubstr("refused by test")));
    EXPECT_EQ(commits.rowsPerCommit, std::vector<int>{501}); // with where its rows went
    // A plain count that also includes rows marked deleted.
    EXPECT_EQ(queryInteger("SELECT COUNT(*) FROM transactions"), 500);
    // Strips the leading t and compares numbers, because as text t99 would be greater than t499. A
    // highest number of 499 means that nothing of the second or third chunk is left.
    EXPECT_EQ(queryInteger("SELECT MAX(CAST(SUBSTR(id, 2) AS INTEGER)) FROM transactions"), 499);
    EXPECT_EQ(logLinesStartingWith("LOCAL SAVE: committed").size(), 1u);
}

TEST_F(ServerDataTest, FailingAccountStatementWritesNoAccount) {
    // The refused account is the middle one of three: a1 has already been inserted and must be
    // rolled back, and a3 must not be tried on its own.
    exec("CREATE TRIGGER refuse BEFORE INSERT ON accounts WHEN NEW.id = 'a2' "
         "BEGIN SELECT RAISE(ABORT, 'refused by test'); END");
    EXPECT_THROW(LocalDbService::saveAccounts(
                     json::array({accountRecord("a1"), accountRecord("a2"), accountRecord("a3")})),
                 SQLite::Exception);
    EXPECT_EQ(queryInteger("SELECT COUNT(*) FROM accounts"), 0);
}

TEST_F(ServerDataTest, OwnerSwitchClearsDataAndLastSyncTimeOnly) {
    addAccount("a1", "Checking");
    addRow("t1", "a1", "2024-01-01", 1, "2024-01-01T00:00:00.000");
    // Puts a row in each table checked below, so a count of 0 afterwards means that it was cleared
    // and not that it was empty all along.
    exec("INSERT INTO pending_sync (entity_type, entity_id, action, payload, created_at) "
         "VALUES ('transaction', 't1', 'create', '{}', 'now')");
    LocalDbService::setAppState("last_sync_timestamp", "2024-01-01T00:00:00Z");
    // Says from where downloaded balances still have to be recalculated. It refers to accounts
    // that the clearing removes, so it has to go with them, whereas the owner id and the colour
    // theme stay.
    LocalDbService::setAppState(AppStateKey::balancesDownloadedFrom, R"({"a1": "2024-01-01"})");
    LocalDbService::setAppState("account_owner_uuid", "owner-1");
    LocalDbService::setAppState("row_color_theme", "green");
    LocalDbService::recordImportedBankId("a1", "bank-1", "t1");
    LocalDbService::recordReconcileStatement(
        "a1", {.statementDate = "2024-01-31", .endingBalance = 1, .finishedAt = "now"});
    LocalDbService::saveReconcileDraft(
        "a1", {.statementDate = "2024-02-29", .endingBalance = "1.00", .tickedIds = {"t1"}});

    LocalDbService::clearDataForAccountOwnerSwitch();

    for (const char* table : {"accounts", "transactions", "pending_sync", "imported_bank_ids",
                              "reconcile_statements", "reconcile_drafts"}) {
        EXPECT_EQ(queryInteger(std::string("SELECT COUNT(*) FROM ") + table), 0) << table;
    }
    EXPECT_EQ(LocalDbService::getAppState("last_sync_timestamp"), std::nullopt);
    EXPECT_EQ(LocalDbService::getAppState(AppStateKey::balancesDownloadedFrom), std::nullopt);
    EXPECT_EQ(LocalDbService::getAppState("account_owner_uuid"), "owner-1");
    EXPECT_EQ(LocalDbService::getAppState("row_color_theme"), "green");
}

TEST_F(ServerDataTest, FailedOwnerSwitchClearingLeavesEverything) {
    addAccount("a1", "Checking");
    addRow("t1", "a1", "2024-01-01", 1, "2024-01-01T00:00:00.000");
    exec("INSERT INTO pending_sync (entity_type, entity_id, action, payload, created_at) "
         "VALUES ('transaction', 't1', 'create', '{}', 'now')");
    LocalDbService::setAppState("last_sync_timestamp", "2024-01-01T00:00:00Z");
    // The trigger fires once per deleted row, so it needs the account added above. Wherever the
    // accounts come in the order of deletion, the other tables and the sync time must be as
    // before, which holds only if the whole clearing is one transaction.
    exec("CREATE TRIGGER refuse BEFORE DELETE ON accounts "
         "BEGIN SELECT RAISE(ABORT, 'refused by test'); END");

    EXPECT_THROW(LocalDbService::clearDataForAccountOwnerSwitch(), SQLite::Exception);

    for (const char* table : {"accounts", "transactions", "pending_sync"}) {
        EXPECT_EQ(queryInteger(std::string("SELECT COUNT(*) FROM ") + table), 1) << table;
    }
    EXPECT_EQ(LocalDbService::getAppState("last_sync_timestamp"), "2024-01-01T00:00:00Z");
}

// The server sends only the rows that changed, not those whose balance alone moved: once the
// download is written, every balance of an account it wrote into (or moved a row out of) must be
// the running sum again.
TEST_F(ServerDataTest, BalancesAreRecalculatedFromWhereTheDownloadedRowsWereAndAre) {
    // Builds the record the server would send for a changed row; fields not given here come from
    // the standard record.
    const auto record = [](const std::string& id, const std::string& accountId,
                           const std::string& date, std::int64_t amount) {
        auto changed = transactionRecord(id, accountId);
        changed["transaction_date"] = date;
        changed["amount"] = amount;
        changed["balance"] = 0; // its own balance is recalculated too
        return changed;
    };
    // Keeps the date and amount that t4 has locally, so the deleted mark is the only thing that
    // can move the balances.
    auto deleted = record("t4", "a1", "2024-01-04", -400);
    deleted["is_deleted"] = true;
    // Before the download the balances of a1 are 1000, 800, 500, 100 and -400. A moved row needs
    // its old place as well as its new one: with t1 going from the 1st to the 5th, the row of the
    // 2nd must drop from 800 to -200, which a recalculation from the 5th would miss. When t3
    // changes account, a1 must end at -100 and a2 at -150.
    const std::vector<std::pair<const char*, json>> cases{
        {"an amount edited", record("t2", "a1", "2024-01-02", -2000)},
        {"a row moved later", record("t1", "a1", "2024-01-05", 1000)},
        {"a row moved earlier", record("t5", "a1", "2023-12-31", -500)},
        {"a row moved to the other account", record("t3", "a2", "2024-01-06", -300)},
        {"a row deleted", deleted},
        {"a new row", record("n1", "a1", "2024-01-03", 7)},
    };
    // Every live row whose balance is not the running sum, and the account if its balance is not
    // the total.
    const auto wrongBalances = [this](const std::string& accountId) {
        // Adds up the rows in the register order of the store. Another order would give other sums
        // between the rows and report correct balances as wrong.
        SQLite::Statement rows(LocalDbService::database(),
                               "SELECT id, amount, balance FROM transactions WHERE accountid = ? "
                               "AND is_deleted = 0" +
                                   store::registerOrder());
        rows.bind(1, accountId);
        std::vector<std::string> wrong;
        std::int64_t total = 0;
        while (rows.executeStep()) {
            total += rows.getColumn(1).getInt64();
            if (rows.getColumn(2).getInt64() != total) {
                wrong.push_back(rows.getColumn(0).getString());
            }
        }
        // The balance kept with the account is stored apart from those of its rows, so it is
        // compared too; an account id in the result means this total is off.
        if (currentBalance(accountId) != total) {
            wrong.push_back(accountId);
        }
        return wrong;
    };
    for (const auto& [what, downloaded] : cases) {
        // Each case starts from the same ten rows, so the cases do not depend on one another.
        resetDatabase();
        addAccount("a1", "Checking");
        addAccount("a2", "Savings");
        for (int day = 1; day <= 5; ++day) {
            const auto date = "2024-01-0" + std::to_string(day);
            // a1 gets 1000 and then -200, -300, -400 and -500; a2 gets 10, 20, 30, 40 and 50. The
            // date is put together with a fixed 0, which works for days of one digit only.
            addRow("t" + std::to_string(day), "a1", date, day == 1 ? 1000 : -100 * day,
                   date + "T09:00:00.000");
            addRow("u" + std::to_string(day), "a2", date, 10 * day, date + "T09:00:00.000");
        }
        // Brings both accounts to correct balances first, so a wrong one found later comes from
        // the handling of the download.
        for (const char* account : {"a1", "a2"}) {
            LocalDbService::recalculateLocalAccountBalanceFrom(account, "", 1, "", "");
        }

        // The two calls belong together in this order. Saving writes the rows and notes in
        // app_state where they were and are; recalculating works from that note and then removes
        // it, so the check for nullopt below shows that no work is left over.
        LocalDbService::saveTransactions(json::array({downloaded}));
        LocalDbService::recalculateDownloadedBalances();

        for (const char* account : {"a1", "a2"}) {
            EXPECT_EQ(wrongBalances(account), std::vector<std::string>{})
                << what << ", " << account;
        }
        EXPECT_EQ(LocalDbService::getAppState(AppStateKey::balancesDownloadedFrom), std::nullopt)
            << what;
    }
}
