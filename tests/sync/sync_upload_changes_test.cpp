// SPDX-License-Identifier: GPL-3.0-or-later
// A local change that reaches the queue while the item it is merged into is being uploaded must
// survive the upload's confirmation.

#include "services/changes/register_change_service.h"
#include "services/store/local_db_service.h"
#include "services/sync/sync_service.h"
#include "sync_fixture.h"

#include <atomic>

namespace {
ScriptedAnswer confirmingServer(const RecordedRequest& request) {
    if (request.path() != "/sync/transactions/batch") {
        return ScriptedAnswer::json(nlohmann::json::object());
    }
    const auto body = request.jsonBody();
    nlohmann::json ids = nlohmann::json::array();
    for (const auto& operation : body["operations"]) {
        ids.push_back(operation["queue_id"].get<std::int64_t>());
    }
    return ScriptedAnswer::json({{"status", "ok"}, {"processed_queue_ids", ids}});
}

nlohmann::ordered_json createPayload(const std::string& id) {
    nlohmann::ordered_json payload = nlohmann::ordered_json::object();
    payload["id"] = id;
    payload["accountid"] = "acc-1";
    payload["transaction_date"] = "2024-03-05";
    payload["payee"] = "Grocer";
    payload["amount"] = -1234;
    payload["transfer_transaction_id"] = nullptr;
    return payload;
}
} // namespace

class SyncUploadChangesTest : public SyncTest {
protected:
    void SetUp() override {
        SyncTest::SetUp();
        addAccount("acc-1", "Checking");
        server->setScript([this](const RecordedRequest& request) {
            ScriptedAnswer answer = confirmingServer(request);
            answer.holdUntilReleased = holdRequests;
            return answer;
        });
    }

    // Runs one upload and makes the change while its first request waits at the server.
    bool uploadWithChangeInFlight(const std::function<void()>& change) {
        holdRequests = true;
        RunningTask<bool> upload(SyncService::pushPendingSyncQueue());
        EXPECT_TRUE(waitUntil([&] { return server->requestCount() == 1; }));
        change();
        holdRequests = false;
        server->releaseHeldRequests();
        return upload.result();
    }

    void createTransaction(const std::string& id) {
        NewLocalTransaction transaction;
        transaction.id = id;
        transaction.accountId = "acc-1";
        transaction.transactionDate = "2024-03-05";
        transaction.payee = "Grocer";
        transaction.amount = -1234;
        LocalDbService::insertLocalTransaction(transaction);
        LocalDbService::addPendingSync("create", id, "transaction", createPayload(id));
    }

    // A new transfer of 5.00 from acc-1 (t-1, whose create carries the pair) to a new account
    // acc-2 (t-2), as the transaction dialog saves it.
    void addNewTransfer() {
        addAccount("acc-2", "Savings");
        const auto accounts = LocalDbService::getLocalAccounts();
        TransactionFieldTexts fields;
        fields.payee = "Move";
        RegisterChangeService::addTransaction(
            newTransactionRows(fields, "2024-03-05", -500, accounts[0], accounts[1],
                               {.row = "t-1", .transferGroup = "g-1", .partner = "t-2"}));
    }

    std::int64_t issync(const std::string& table, const std::string& id) {
        return queryInteger("SELECT issync FROM " + table + " WHERE id = '" + id + "'");
    }

    std::atomic<bool> holdRequests = false;
};

TEST_F(SyncUploadChangesTest, EditMadeWhileTheBatchIsOnItsWayStaysQueued) {
    createTransaction("t-1");
    const auto queued = queueItemsFor("t-1").at(0);

    EXPECT_TRUE(uploadWithChangeInFlight([] {
        LocalDbService::updateLocalTransaction(
            {.id = "t-1", .transactionDate = "2024-03-06", .payee = "Baker", .amount = -999});
        LocalDbService::addPendingSync("update", "t-1", "transaction",
                                       nlohmann::ordered_json::object());
    }));

    const auto kept = queueItemsFor("t-1");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].id, queued.id);
    // The server confirmed the create, so what is left goes up as an update of that row.
    EXPECT_EQ(kept[0].action, "update");
    EXPECT_EQ(nlohmann::json::parse(*kept[0].payload)["payee"], "Baker");
    EXPECT_EQ(issync("transactions", "t-1"), 0);
    EXPECT_EQ(logLinesStartingWith("SYNC QUEUE KEPT: "),
              std::vector<std::string>{"SYNC QUEUE KEPT: queueId=" + std::to_string(queued.id) +
                                       " type=transaction id=t-1 changed during its upload"});

    // The next run sends the edited values and only then settles the row.
    EXPECT_TRUE(run(SyncService::pushPendingSyncQueue()));
    const auto resent = server->requests().back().jsonBody()["operations"][0];
    EXPECT_EQ(resent["operation"], "update_transaction");
    EXPECT_EQ(resent["payload"]["payee"], "Baker");
    EXPECT_EQ(resent["payload"]["amount"], -999);
    EXPECT_TRUE(queueItemsFor("t-1").empty());
    EXPECT_EQ(issync("transactions", "t-1"), 1);
}

TEST_F(SyncUploadChangesTest, AccountEditMadeWhileItsUploadIsOnItsWayStaysQueued) {
    LocalDbService::insertLocalAccount("savings", "acc-9", "Savings");

    EXPECT_TRUE(uploadWithChangeInFlight(
        [] { LocalDbService::updateLocalAccount("acc-9", "savings", 0, "Rainy Day"); }));

    const auto kept = queueItemsFor("acc-9");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(*kept[0].payload)["name"], "Rainy Day");
    EXPECT_EQ(issync("accounts", "acc-9"), 0);

    EXPECT_TRUE(run(SyncService::pushPendingSyncQueue()));
    EXPECT_EQ(server->requests().back().jsonBody()["name"], "Rainy Day");
    EXPECT_TRUE(queueItemsFor("acc-9").empty());
    EXPECT_EQ(issync("accounts", "acc-9"), 1);
}

// Deleting a new row cancels its queued create, on the assumption that the server never saw it;
// when the create is already on its way, the server does see it, so the delete must follow.
TEST_F(SyncUploadChangesTest, NewRowDeletedWhileItsCreateIsOnItsWayIsDeletedOnTheServerToo) {
    createTransaction("t-1");

    EXPECT_TRUE(uploadWithChangeInFlight([] {
        LocalDbService::softDeleteLocalTransaction("t-1");
        nlohmann::ordered_json payload = nlohmann::ordered_json::object();
        payload["id"] = "t-1";
        LocalDbService::addPendingSync("delete", "t-1", "transaction", payload);
    }));

    const auto requeued = queueItemsFor("t-1");
    ASSERT_EQ(requeued.size(), 1u);
    EXPECT_EQ(requeued[0].action, "delete");

    EXPECT_TRUE(run(SyncService::pushPendingSyncQueue()));
    const auto sent = server->requests().back().jsonBody()["operations"][0];
    EXPECT_EQ(sent["operation"], "delete_transaction");
    EXPECT_EQ(sent["transaction_id"], "t-1");
    EXPECT_TRUE(queueItemsFor("t-1").empty());
}

TEST_F(SyncUploadChangesTest, NewRowDeletedBeforeAnyUploadNeverReachesTheServer) {
    createTransaction("t-1");
    LocalDbService::softDeleteLocalTransaction("t-1");
    nlohmann::ordered_json payload = nlohmann::ordered_json::object();
    payload["id"] = "t-1";
    LocalDbService::addPendingSync("delete", "t-1", "transaction", payload);

    EXPECT_TRUE(run(SyncService::pushPendingSyncQueue()));
    EXPECT_EQ(server->requestCount(), 0u);
}

// The other row of a new transfer is settled by its pair's confirmed create, unless it was changed
// itself while that create was on its way: then its own item is still to go up.
TEST_F(SyncUploadChangesTest, APartnerChangedWhileItsPairIsUploadedStaysUnsyncedAndQueued) {
    addNewTransfer();

    EXPECT_TRUE(uploadWithChangeInFlight([] {
        TransactionEdit edit =
            TransactionEdit::of(LocalDbService::getLocalTransactions("acc-2")[0]);
        edit.payee = "Own words";
        RegisterChangeService::editTransaction(edit);
    }));

    EXPECT_EQ(issync("transactions", "t-1"), 1);
    EXPECT_TRUE(queueItemsFor("t-1").empty());
    EXPECT_EQ(issync("transactions", "t-2"), 0);
    const auto own = queueItemsFor("t-2");
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0].action, "update");

    EXPECT_TRUE(run(SyncService::pushPendingSyncQueue()));
    const auto sent = server->requests().back().jsonBody()["operations"][0];
    EXPECT_EQ(sent["operation"], "update_transaction");
    EXPECT_EQ(sent["payload"]["payee"], "Own words");
    EXPECT_EQ(issync("transactions", "t-2"), 1);
    EXPECT_TRUE(queueItemsFor("t-2").empty());
}

// Deleting a new transfer settles both rows as never uploaded; when its create is already on its
// way the server does get the pair, so the delete follows, and until it has gone up neither row
// may count as synced or be written back live by a download.
TEST_F(SyncUploadChangesTest,
       ATransferDeletedWhileItsCreateIsOnItsWayIsLeftAloneUntilItsDeleteIsUp) {
    addNewTransfer();
    const auto serverCopy = [](const std::string& id, const std::string& accountId,
                               std::int64_t amount) {
        return nlohmann::json{{"id", id},
                              {"accountid", accountId},
                              {"transaction_date", "2024-03-05"},
                              {"payee", "Move"},
                              {"amount", amount},
                              {"transfer_group_id", "g-1"},
                              {"transaction_type", "transfer"},
                              {"created_at", "2024-03-05T10:00:00Z"},
                              {"updated_at", "2024-03-05T10:00:00Z"},
                              {"is_deleted", false}};
    };

    EXPECT_TRUE(uploadWithChangeInFlight([] { RegisterChangeService::deleteTransaction("t-2"); }));

    ASSERT_EQ(queueItemsFor("t-1").size(), 1u);
    EXPECT_EQ(queueItemsFor("t-1")[0].action, "delete");
    EXPECT_EQ(issync("transactions", "t-1"), 0);
    EXPECT_EQ(issync("transactions", "t-2"), 0);
    // The same run's download still has the pair live.
    LocalDbService::saveTransactions(
        nlohmann::json{serverCopy("t-1", "acc-1", -500), serverCopy("t-2", "acc-2", 500)});
    EXPECT_EQ(queryInteger("SELECT COUNT(*) FROM transactions WHERE is_deleted = 0 AND id IN "
                           "('t-1', 't-2')"),
              0);
}
