// SPDX-License-Identifier: GPL-3.0-or-later
// SyncService::fullSync and pullServerChanges: what is asked for, what is written, when the last
// sync time moves, and that a bad answer leaves the store as it was.

#include "services/changes/register_change_service.h"
#include "services/store/local_db_service.h"
#include "services/sync/api_exception.h"
#include "services/sync/sync_service.h"
#include "sync_fixture.h"

#include <QTimer>

namespace {
nlohmann::json serverAccount(const std::string& id, std::int64_t balance) {
    return {{"id", id},
            {"userid", "u-1"},
            {"name", "Account " + id},
            {"account_type", "checking"},
            {"current_balance", balance},
            {"updated_at", "2024-03-05T10:00:00Z"},
            {"is_deleted", false},
            {"deleted_at", nullptr}};
}

// Each row is in account a-1 and has its own amount as its balance, so the sum for the account has
// to be worked out by the test that needs it.
nlohmann::json serverTransaction(const std::string& id, std::int64_t amount) {
    return {{"id", id},
            {"accountid", "a-1"},
            {"transaction_date", "2024-03-05"},
            {"payee", "Payee " + id},
            {"amount", amount},
            {"balance", amount},
            {"transaction_type", "manual"},
            {"created_at", "2024-03-05T10:00:00Z"},
            {"updated_at", "2024-03-05T10:00:00Z"},
            {"is_deleted", false}};
}

// The number in an id is the position in the list, starting at 0: t-700 is the 701st record and
// falls into the second chunk of 500.
nlohmann::json transactions(std::size_t count) {
    nlohmann::json list = nlohmann::json::array();
    for (std::size_t i = 0; i < count; ++i) {
        list.push_back(serverTransaction("t-" + std::to_string(i), -100));
    }
    return list;
}

// The fraction and the offset are there to show any reformatting: a time parsed and printed again
// could easily lose digits or change its offset.
const std::string serverTime = "2024-03-05T14:07:09.123456+00:00";

// Answers the download with `answer` and accepts every upload.
FakeServer::Script downloadServer(nlohmann::json answer) {
    // The answer is captured by value, because the script is called long after this function has
    // returned.
    return [answer](const RecordedRequest& request) {
        return request.path() == "/sync" ? ScriptedAnswer::json(answer)
                                         : ScriptedAnswer::json(nlohmann::json::object());
    };
}
} // namespace

class SyncDownloadTest : public SyncTest {
protected:
    std::int64_t count(const std::string& table) {
        return queryInteger("SELECT COUNT(*) FROM " + table);
    }
};

TEST_F(SyncDownloadTest, FirstSyncAsksForEverythingAndStoresTheServerTime) {
    const nlohmann::json answer = {
        // The balance the server has for a-1: the sum of its three rows.
        {"accounts", {serverAccount("a-1", -300), serverAccount("a-2", 0)}},
        {"transactions", transactions(3)},
        {"server_time", serverTime}};
    server->setScript(downloadServer(answer));

    // The caller gets the whole decoded answer back, not just the parts that were stored.
    EXPECT_EQ(*run(SyncService::fullSync()), answer);

    const auto requests = server->requests();
    // With nothing queued there is no upload, so the download is the only request.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method + " " + requests[0].target, "GET /sync");
    EXPECT_EQ(count("accounts"), 2);
    EXPECT_EQ(count("transactions"), 3);
    EXPECT_EQ(queryInteger("SELECT current_balance FROM accounts WHERE id = 'a-1'"), -300);
    EXPECT_EQ(LocalDbService::getAppState("last_sync_timestamp"), serverTime);
    EXPECT_EQ(logLinesStartingWith("SYNC PULL: "),
              (std::vector<std::string>{"SYNC PULL: lastSync=null",
                                        "SYNC PULL: response decoded. accounts=2, transactions=3",
                                        "SYNC PULL: starting transaction save (3 records)..."}));

    // The next sync asks for what changed since the stored time, character for character.
    run(SyncService::fullSync());
    // The target is compared as text, so the plus sign and the colons of the time have to arrive
    // unescaped.
    EXPECT_EQ(server->requests().back().target, "/sync?since=" + serverTime);
}

TEST_F(SyncDownloadTest, FailedUploadMeansNoDownload) {
    LocalDbService::setAppState("last_sync_timestamp", "T0");
    // The new account is queued, which gives the sync something to upload before it may download.
    LocalDbService::insertLocalAccount("checking", "a-local", "Local");
    // Only the account upload fails. A download would succeed and bring T1, so going on in spite
    // of the failure would also show in the stored time.
    server->setScript([](const RecordedRequest& request) {
        return request.path() == "/account" ? ScriptedAnswer::text(503, "")
                                            : ScriptedAnswer::json({{"server_time", "T1"}});
    });
    try {
        run(SyncService::fullSync());
        // Reached only if fullSync() returns normally.
        FAIL() << "expected the upload failure";
    } catch (const GeneralError& error) {
        EXPECT_EQ(error.text(), "Exception: Pending changes could not be uploaded. The sync "
                                "queue was not cleared.");
    }
    for (const auto& request : server->requests()) {
        EXPECT_NE(request.path(), "/sync");
    }
    EXPECT_EQ(LocalDbService::getAppState("last_sync_timestamp"), "T0");
    // The account is still queued, so a later sync can try it again.
    EXPECT_EQ(LocalDbService::pendingSyncCount(), 1);
}

TEST_F(SyncDownloadTest, AnswerWithoutServerTimeKeepsTheOldTime) {
    // storedTime serves both as the starting state and as the expected one, with nullopt for a
    // store that has never had a time.
    struct Case {
        const char* name;
        std::optional<std::string> storedTime;
        nlohmann::json answer;
    };
    for (const auto& [name, storedTime, answer] : std::vector<Case>{
             {"no time stored, none sent", std::nullopt, {{"accounts", {serverAccount("a-1", 0)}}}},
             {"time stored, null sent",
              "T0",
              {{"accounts", {serverAccount("a-1", 0)}}, {"server_time", nullptr}}},
             {"accounts only", "T0", {{"accounts", {serverAccount("a-1", 0)}}}}}) {
        SCOPED_TRACE(name);
        // Each case gets an empty store, so that neither the account nor the time of the case
        // before can make it pass.
        resetDatabase();
        useServer(*server);
        if (storedTime) {
            LocalDbService::setAppState("last_sync_timestamp", *storedTime);
        }
        server->setScript(downloadServer(answer));
        run(SyncService::fullSync());
        EXPECT_EQ(count("accounts"), 1);
        EXPECT_EQ(count("transactions"), 0);
        // Compared as optionals: nullopt must still be nullopt and not an empty text, and T0 must
        // still be T0.
        EXPECT_EQ(LocalDbService::getAppState("last_sync_timestamp"), storedTime);
        // The second sync shows the effect of the kept time: without one everything is asked for
        // again, with T0 the same span as before.
        run(SyncService::fullSync());
        EXPECT_EQ(server->requests().back().target,
                  storedTime ? "/sync?since=" + *storedTime : "/sync");
    }
}

TEST_F(SyncDownloadTest, ServerTimeThatIsNoTextFailsAfterTheRecordsWereWritten) {
    LocalDbService::setAppState("last_sync_timestamp", "T0");
    // The server time is a number here where a text is expected; the records themselves are in
    // order.
    server->setScript(downloadServer({{"accounts", {serverAccount("a-1", 0)}},
                                      {"transactions", transactions(2)},
                                      {"server_time", 1709647629}}));
    EXPECT_THROW(run(SyncService::fullSync()), MalformedAnswerError);
    // Unlike the answers in BadDownloadChangesNothing, this one fails only when the time is taken,
    // after the records are in. As T0 stays, the next sync asks from the same point again and no
    // change is passed over.
    EXPECT_EQ(count("accounts"), 1);
    EXPECT_EQ(count("transactions"), 2);
    EXPECT_EQ(LocalDbService::getAppState("last_sync_timestamp"), "T0");
}

TEST_F(SyncDownloadTest, BadDownloadChangesNothing) {
    // Index 700 lies in the second chunk of 500. If records were checked chunk by chunk, the first
    // 500 would already be stored when this one fails, and the count of 0 below would not hold.
    nlohmann::json laterRecordWithoutId = transactions(1200);
    laterRecordWithoutId[700].erase("id");
    nlohmann::json laterAmountBeyondRange = transactions(1200);
    // One more than the largest signed 64-bit value, 9223372036854775807. The unsigned type lets
    // nlohmann hold it exactly, so the range has to be checked when it is read as an amount.
    laterAmountBeyondRange[700]["amount"] = std::uint64_t{9223372036854775808u};
    struct Case {
        const char* name;
        ScriptedAnswer answer;
    };
    // The braces decide the JSON kind: a list made up of pairs that start with a string becomes an
    // object, so the accounts in the fourth case are no list, while two plain strings become an
    // array. The balance below the range is written as raw text because no 64-bit integer can hold
    // it; nlohmann parses such a number as floating point.
    const std::vector<Case> cases = {
        {"status other than 200", ScriptedAnswer::text(500, "down")},
        {"body that is not JSON", ScriptedAnswer::text(200, "<html>", "text/html")},
        {"a list instead of an object", ScriptedAnswer::json(nlohmann::json::array())},
        {"accounts that are not a list",
         ScriptedAnswer::json({{"accounts", {{"id", "a-1"}}}, {"server_time", "T1"}})},
        {"transactions of the wrong kind",
         ScriptedAnswer::json({{"accounts", {serverAccount("a-1", 0)}},
                               {"transactions", {"t-1", "t-2"}},
                               {"server_time", "T1"}})},
        {"a record deep in the list without an id",
         ScriptedAnswer::json({{"accounts", {serverAccount("a-1", 0)}},
                               {"transactions", laterRecordWithoutId},
                               {"server_time", "T1"}})},
        {"an amount beyond the 64-bit range deep in the list",
         ScriptedAnswer::json({{"accounts", {serverAccount("a-1", 0)}},
                               {"transactions", laterAmountBeyondRange},
                               {"server_time", "T1"}})},
        {"a balance below the 64-bit range",
         ScriptedAnswer::text(200,
                              R"({"accounts": [{"id": "a-1", "current_balance": )"
                              R"(-9223372036854775809}], "server_time": "T1"})",
                              "application/json")},
        {"dropped connection", ScriptedAnswer::dropped()},
    };
    LocalDbService::setAppState("last_sync_timestamp", "T0");
    // The store is not reset between cases. Each must leave it empty, and the name in the message
    // shows the first one that did not.
    for (const auto& [name, answer] : cases) {
        server->answerAll(answer);
        // Any exception will do, as the cases fail at different stages, from the connection to
        // single records.
        EXPECT_ANY_THROW(run(SyncService::fullSync())) << name;
        EXPECT_EQ(count("accounts"), 0) << name;
        EXPECT_EQ(count("transactions"), 0) << name;
        EXPECT_EQ(LocalDbService::getAppState("last_sync_timestamp"), "T0") << name;
    }
}

TEST_F(SyncDownloadTest, TransactionsAreWrittenInChunksWithTheEventLoopRunningBetween) {
    server->setScript(
        downloadServer({{"transactions", transactions(1200)}, {"server_time", "T1"}}));
    // With an interval of 0 the timer fires each time the event loop gets a turn, so a higher
    // count between two progress calls means that the loop ran in between.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, &ticker, [&ticks] { ++ticks; });
    ticker.start(0);
    std::vector<std::pair<std::size_t, std::size_t>> progress;
    std::vector<int> ticksAtProgress;
    run(SyncService::fullSync([&](std::size_t written, std::size_t total) {
        progress.emplace_back(written, total);
        ticksAtProgress.push_back(ticks);
    }));

    // Progress is reported once before anything is written and then after each chunk: 500, 500 and
    // the remaining 200.
    EXPECT_EQ(progress, (std::vector<std::pair<std::size_t, std::size_t>>{
                            {0, 1200}, {500, 1200}, {1000, 1200}, {1200, 1200}}));
    // Other events were handled between one chunk and the next.
    EXPECT_LT(ticksAtProgress[1], ticksAtProgress[2]);
    EXPECT_LT(ticksAtProgress[2], ticksAtProgress[3]);
    EXPECT_EQ(count("transactions"), 1200);
    EXPECT_EQ(logLinesStartingWith("LOCAL SAVE: prepared rows "),
              (std::vector<std::string>{"LOCAL SAVE: prepared rows 1 - 500 of 1200",
                                        "LOCAL SAVE: prepared rows 501 - 1000 of 1200",
                                        "LOCAL SAVE: prepared rows 1001 - 1200 of 1200"}));
}

// The window stays usable between download chunks. A row changed there has a queued change, which
// a later chunk must not write over; a cleared mark set on a row an earlier chunk has just
// rewritten keeps the downloaded values.
TEST_F(SyncDownloadTest, ChangesMadeBetweenChunksAreKept) {
    // The rows are stored beforehand under their old payees, so that t-700 is there to be edited
    // before its chunk is written.
    LocalDbService::saveTransactions(transactions(1200));
    nlohmann::json renamed = transactions(1200);
    for (auto& record : renamed) {
        record["payee"] = "Renamed " + record["id"].get<std::string>();
    }
    server->setScript(downloadServer({{"transactions", renamed}, {"server_time", "T1"}}));
    // At 500 written, t-0 to t-499 have their new payees and t-500 onwards still the old ones. The
    // callback is also called at 0, 1000 and 1200, where it does nothing, so the changes are made
    // once.
    run(SyncService::fullSync([](std::size_t written, std::size_t) {
        if (written != 500) {
            return;
        }
        TransactionEdit edit;
        // The edit starts from the row as stored at this moment, with only the payee changed
        // afterwards.
        for (const auto& row : LocalDbService::getLocalTransactions("a-1")) {
            if (row.id == "t-700") {
                edit = TransactionEdit::of(row);
            }
        }
        edit.payee = "Mine";
        RegisterChangeService::editTransaction(edit);
        RegisterChangeService::setTransactionCleared("t-10", true);
    }));

    const auto payeeAndMark = [this](const std::string& id) {
        // COALESCE is needed because joining a NULL mark with || would make the whole text NULL.
        return queryText("SELECT payee || ' ' || COALESCE(clr, '-') || ' ' || issync FROM "
                         "transactions WHERE id = '" +
                         id + "'");
    };
    EXPECT_EQ(payeeAndMark("t-700"), "Mine - 0");
    // The neighbour in the same chunk is renamed and synced: only the row with the queued change
    // is skipped, not its chunk.
    EXPECT_EQ(payeeAndMark("t-701"), "Renamed t-701 - 1");
    // The mark went onto the row already rewritten, so the new payee stays, and the row waits for
    // upload with issync 0.
    EXPECT_EQ(payeeAndMark("t-10"), "Renamed t-10 C 0");
    for (const auto& [id, payee] : {std::pair{"t-700", "Mine"}, {"t-10", "Renamed t-10"}}) {
        const auto queued = queueItemsFor(id);
        ASSERT_EQ(queued.size(), 1u) << id;
        // The queued payload matters as much as the row: for t-10 it must carry the downloaded
        // payee, or the upload would send the old one back to the server.
        EXPECT_EQ(nlohmann::json::parse(*queued[0].payload)["payee"], payee) << id;
    }
    // One skip in the second chunk, for t-700. The first chunk reports none, as t-10 was changed
    // only after it had been written.
    EXPECT_EQ(logLinesStartingWith("LOCAL SAVE: skipped "),
              std::vector<std::string>{
                  "LOCAL SAVE: skipped 1 of rows 501 - 1000 with queued local changes"});
    EXPECT_EQ(LocalDbService::getAppState("last_sync_timestamp"), "T1");
}
