// SPDX-License-Identifier: GPL-3.0-or-later
// A download never writes over a local change that is still queued: the queued change wins until
// it is uploaded, and the server's answer to that upload brings the agreed row.

#include "services/changes/register_change_service.h"
#include "services/store/local_db_service.h"
#include "services/sync/sync_service.h"
#include "sync_fixture.h"

#include <atomic>
#include <map>
#include <mutex>

namespace {

// A server that keeps the transactions it is sent and answers every download with all of them.
class RowKeepingServer {
public:
    // The mutex covers the rows and the download count for the whole call.
    ScriptedAnswer answer(const RecordedRequest& request) {
        std::lock_guard lock(mutex);
        if (request.path() == "/sync") {
            // The since parameter is ignored. A row therefore comes back in each download, changed
            // or not, and that is what puts a queued edit at risk.
            nlohmann::json list = nlohmann::json::array();
            for (const auto& [id, row] : rows) {
                list.push_back(row);
            }
            // The time numbers the downloads, T1 and then T2, so a test can tell from the stored
            // time which download was the last one taken in.
            return ScriptedAnswer::json(
                {{"transactions", list}, {"server_time", "T" + std::to_string(++downloads)}});
        }
        if (request.path() != "/sync/transactions/batch") {
            return ScriptedAnswer::json(nlohmann::json::object());
        }
        nlohmann::json confirmed = nlohmann::json::array();
        const auto body = nlohmann::json::parse(request.body);
        for (const auto& operation : body["operations"]) {
            // Rows are kept before the answer is held, so the server already has the uploaded
            // version while the client still waits for its confirmation.
            apply(operation);
            confirmed.push_back(operation["queue_id"]);
        }
        ScriptedAnswer answer =
            ScriptedAnswer::json({{"status", "ok"}, {"processed_queue_ids", confirmed}});
        answer.holdUntilReleased = holdBatches;
        return answer;
    }

    // Atomic because the test sets it without taking the mutex.
    std::atomic<bool> holdBatches = false;

private:
    void apply(const nlohmann::json& operation) {
        // An unknown id gets a null value here, which turns into an object with the first key
        // written.
        auto& row = rows[operation["transaction_id"].get<std::string>()];
        // A delete only sets the mark. The row keeps its other values and stays in later downloads
        // as deleted.
        if (operation["operation"] == "delete_transaction") {
            row["is_deleted"] = true;
            return;
        }
        for (const auto& [key, value] : operation["payload"].items()) {
            if (key != "transfer_transaction_id" && key != "category_detail") {
                row[key] = value;
            }
        }
        // The amount is the right balance only while an account has a single row, as in the test
        // below.
        row["balance"] = row["amount"];
        // Adds the mark where it is missing and keeps one already set, so an update without that
        // key does not bring a deleted row back.
        row["is_deleted"] = row.value("is_deleted", false);
    }

    std::mutex mutex;
    std::map<std::string, nlohmann::json> rows;
    int downloads = 0;
};

} // namespace

class SyncDownloadQueuedTest : public SyncTest {
protected:
    void SetUp() override {
        SyncTest::SetUp();
        addAccount("acc-1", "Checking");
        server->setScript(
            [this](const RecordedRequest& request) { return keeper.answer(request); });
    }

    std::string stored(const std::string& id, const std::string& column) {
        return queryText("SELECT " + column + " FROM transactions WHERE id = '" + id + "'");
    }

    RowKeepingServer keeper;
};

TEST_F(SyncDownloadQueuedTest, AnEditMadeWhileItsUploadIsHeldStaysAndReachesTheServerNextRun) {
    NewLocalTransaction row;
    row.id = "t-1";
    row.accountId = "acc-1";
    row.transactionDate = "2024-03-05";
    row.payee = "Grocer";
    row.amount = -1234;
    RegisterChangeService::addTransaction({.row = row, .partner = std::nullopt});

    // Set before the sync starts, so that the very first batch is held.
    keeper.holdBatches = true;
    RunningTask<SyncAnswer> sync(SyncService::fullSync());
    // The one request is the batch with the new row. Its answer is held, so the edit below falls
    // between upload and confirmation.
    ASSERT_TRUE(waitUntil([&] { return server->requestCount() == 1; }));
    TransactionEdit edit = TransactionEdit::of(LocalDbService::getLocalTransactions("acc-1")[0]);
    edit.payee = "Baker";
    RegisterChangeService::editTransaction(edit);
    // Cleared before the release, because nothing would release the batch of the second sync.
    keeper.holdBatches = false;
    server->releaseHeldRequests();
    sync.result();

    // The server sent back the row as it had it; the edit is still in the row and queued.
    EXPECT_EQ(stored("t-1", "payee"), "Baker");
    EXPECT_EQ(stored("t-1", "issync"), "0");
    const auto queued = queueItemsFor("t-1");
    // The create's item went with its confirmation; the one left belongs to the edit and must not
    // be removed with it.
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].action, "update");
    EXPECT_EQ(nlohmann::json::parse(*queued[0].payload)["payee"], "Baker");
    EXPECT_EQ(
        logLinesStartingWith("LOCAL SAVE: skipped "),
        std::vector<std::string>{"LOCAL SAVE: skipped 1 of rows 1 - 1 with queued local changes"});
    // The time moves on although a row was skipped.
    EXPECT_EQ(LocalDbService::getAppState("last_sync_timestamp"), "T1");

    run(SyncService::fullSync());
    const auto requests = server->requests();
    // The last request is the download, the one before it the batch.
    const auto sent = requests[requests.size() - 2].jsonBody()["operations"];
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["operation"], "update_transaction");
    EXPECT_EQ(sent[0]["payload"]["payee"], "Baker");
    EXPECT_TRUE(queueItemsFor("t-1").empty());
    EXPECT_EQ(stored("t-1", "payee"), "Baker");
    EXPECT_EQ(stored("t-1", "issync"), "1");
    EXPECT_EQ(LocalDbService::getAppState("last_sync_timestamp"), "T2");
}
