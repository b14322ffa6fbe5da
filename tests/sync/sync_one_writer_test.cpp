// SPDX-License-Identifier: GPL-3.0-or-later
// A sync run and changes written by another connection at the same time: nothing the other
// connection writes is lost, and the run neither fails nor drops an edit because of it.

#include "commit_recorder.h"
#include "services/changes/register_change_service.h"
#include "services/store/local_db_service.h"
#include "services/store/write_generation.h"
#include "services/store_thread/store_thread.h"
#include "services/sync/sync_service.h"
#include "sync_fixture.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <sqlite3.h>
#include <thread>

namespace {

using namespace std::chrono_literals;

nlohmann::json confirmAll(const RecordedRequest& request) {
    nlohmann::json ids = nlohmann::json::array();
    const auto body = request.jsonBody();
    for (const auto& operation : body["operations"]) {
        ids.push_back(operation["queue_id"].get<std::int64_t>());
    }
    return {{"status", "ok"}, {"processed_queue_ids", ids}};
}

// Runs a change on a thread of its own, so on a connection of its own, right after the next
// commit of the process's store connections once armed: the moment between two statements of a
// confirmation that did not commit as one.
class ChangeAfterNextCommit {
public:
    explicit ChangeAfterNextCommit(std::function<void()> change)
        : change(std::move(change)) {
        forEachConnection([this](sqlite3* handle) { sqlite3_wal_hook(handle, &onCommit, this); });
    }
    ~ChangeAfterNextCommit() {
        forEachConnection([](sqlite3* handle) { store::countCommitsOf(handle, true); });
    }
    ChangeAfterNextCommit(const ChangeAfterNextCommit&) = delete;
    ChangeAfterNextCommit& operator=(const ChangeAfterNextCommit&) = delete;

    void arm() { armed = true; }
    bool changed() const { return made; }

private:
    // The calling thread's connection and the store thread's.
    static void forEachConnection(const std::function<void(sqlite3*)>& act) {
        act(LocalDbService::database().getHandle());
        waitOnStoreThread([act] { act(LocalDbService::database().getHandle()); });
    }

    static int onCommit(void* self, sqlite3*, const char*, int) {
        auto& hook = *static_cast<ChangeAfterNextCommit*>(self);
        if (hook.armed.exchange(false)) {
            std::thread(hook.change).join();
            hook.made = true;
        }
        return SQLITE_OK;
    }

    std::function<void()> change;
    std::atomic<bool> armed = false;
    std::atomic<bool> made = false;
};

} // namespace

class SyncOneWriterTest : public SyncTest {
protected:
    void SetUp() override {
        SyncTest::SetUp();
        addAccount("acc-1", "Checking");
        TransactionFieldTexts fields;
        fields.payee = "Grocer";
        RegisterChangeService::addTransaction(
            newTransactionRows(fields, "2024-03-05", -1234, LocalDbService::getLocalAccounts()[0],
                               std::nullopt, {.row = "t-1", .transferGroup = {}, .partner = {}}));
    }

    std::int64_t issync(const std::string& id) {
        return queryInteger("SELECT issync FROM transactions WHERE id = '" + id + "'");
    }
};

// An edit or delete committed between the check of a confirmed item and its removal was folded
// into that item and removed with it: the server never heard of it.
TEST_F(SyncOneWriterTest, AChangeCommittedDuringTheConfirmationStaysQueued) {
    struct Case {
        const char* name;
        std::function<void()> change;
        const char* expectedOperation;
    };
    const std::vector<Case> cases = {
        {"edit",
         [] {
             TransactionEdit edit =
                 TransactionEdit::of(LocalDbService::getLocalTransactions("acc-1")[0]);
             edit.payee = "Baker";
             RegisterChangeService::editTransaction(edit);
         },
         "update_transaction"},
        {"delete", [] { RegisterChangeService::deleteTransaction("t-1"); }, "delete_transaction"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        TearDown();
        SetUp();
        ChangeAfterNextCommit hook(testCase.change);
        server->setScript([&hook](const RecordedRequest& request) {
            hook.arm();
            return ScriptedAnswer::json(confirmAll(request));
        });

        EXPECT_TRUE(run(SyncService::pushPendingSyncQueue()));
        ASSERT_TRUE(hook.changed());
        ASSERT_EQ(queueItemsFor("t-1").size(), 1u) << "the change is no longer queued";
        EXPECT_EQ(issync("t-1"), 0);

        server->setScript([](const RecordedRequest& request) {
            return ScriptedAnswer::json(confirmAll(request));
        });
        EXPECT_TRUE(run(SyncService::pushPendingSyncQueue()));
        const auto sent = server->requests().back().jsonBody()["operations"][0];
        EXPECT_EQ(sent["operation"], testCase.expectedOperation);
        EXPECT_EQ(sent["transaction_id"], "t-1");
    }
}

// A download that began to write while another connection held the write lock failed at once
// with "database is locked" once that connection committed.
TEST_F(SyncOneWriterTest, ADownloadWaitsForAWriterOfAnotherConnection) {
    const nlohmann::json download = {{"accounts",
                                      {{{"id", "acc-2"},
                                        {"name", "Savings"},
                                        {"account_type", "savings"},
                                        {"current_balance", 0},
                                        {"updated_at", "2024-03-05T10:00:00Z"},
                                        {"is_deleted", false},
                                        {"deleted_at", nullptr}}}},
                                     {"transactions",
                                      {{{"id", "t-9"},
                                        {"accountid", "acc-2"},
                                        {"transaction_date", "2024-03-05"},
                                        {"payee", "Bank"},
                                        {"amount", 700},
                                        {"balance", 700},
                                        {"transaction_type", "manual"},
                                        {"created_at", "2024-03-05T10:00:00Z"},
                                        {"updated_at", "2024-03-05T10:00:00Z"},
                                        {"is_deleted", false}}}},
                                     {"server_time", "2024-03-05T14:07:09.000Z"}};
    server->answerAll(ScriptedAnswer::json(download));

    std::promise<void> locked;
    std::thread otherWriter([&locked, path = LocalDbService::getPersistentDatabasePath()] {
        SQLite::Database db(path.string(), SQLite::OPEN_READWRITE);
        db.exec("BEGIN IMMEDIATE");
        db.exec("INSERT INTO app_state (key, value) VALUES ('other', 'writer')");
        locked.set_value();
        std::this_thread::sleep_for(500ms);
        db.exec("COMMIT");
    });
    locked.get_future().wait();
    EXPECT_NO_THROW(run(SyncService::pullServerChanges()));
    otherWriter.join();

    EXPECT_EQ(queryText("SELECT payee FROM transactions WHERE id = 't-9'"), "Bank");
    EXPECT_EQ(queryText("SELECT value FROM app_state WHERE key = 'other'"), "writer");
    EXPECT_EQ(LocalDbService::getAppState("last_sync_timestamp"), "2024-03-05T14:07:09.000Z");
}

// Each confirmed item cost two commits, each an fsync; a batch commits once.
TEST_F(SyncOneWriterTest, AConfirmedBatchCommitsOnce) {
    const auto accounts = LocalDbService::getLocalAccounts();
    for (int index = 0; index < 119; ++index) {
        TransactionFieldTexts fields;
        fields.payee = "Payee " + std::to_string(index);
        RegisterChangeService::addTransaction(newTransactionRows(
            fields, "2024-03-06", -100 - index, accounts[0], std::nullopt,
            {.row = "n-" + std::to_string(index), .transferGroup = {}, .partner = {}}));
    }
    server->setScript(
        [](const RecordedRequest& request) { return ScriptedAnswer::json(confirmAll(request)); });
    // The confirmations' commits, on whichever connection makes them.
    auto storeRecorder = waitOnStoreThread([] { return std::make_shared<CommitRecorder>(); });
    auto ownRecorder = std::make_unique<CommitRecorder>();

    EXPECT_TRUE(run(SyncService::pushPendingSyncQueue()));
    const std::size_t commits = ownRecorder->rowsPerCommit.size() + waitOnStoreThread([&] {
                                    const std::size_t count = storeRecorder->rowsPerCommit.size();
                                    storeRecorder.reset();
                                    return count;
                                });
    ownRecorder.reset();

    EXPECT_EQ(server->requestCount(), 3u);
    EXPECT_EQ(commits, 3u);
    EXPECT_EQ(LocalDbService::pendingSyncCount(), 0);
}
