// SPDX-License-Identifier: GPL-3.0-or-later
// SyncService::pushPendingSyncQueue against the fake server: order, batching, confirmation and
// what stays queued after each kind of failure.

#include "services/store/local_db_service.h"
#include "services/sync/sync_service.h"
#include "sync_fixture.h"

#include <SQLiteCpp/SQLiteCpp.h>

namespace {
// Fills the pending_sync table, lets a scripted server answer, runs the upload and then compares
// four traces of it: the requests sent, the queue ids left, the issync flags and the log lines.
// Queue ids tie these together. The queueing helpers return the id of the row they insert,
// sentQueueIds reads the ids back out of a batch request, and confirmingServer echoes them as
// processed. A script has to be set before the upload starts, and the queue has to be filled
// before that too.
std::vector<std::int64_t> sentQueueIds(const RecordedRequest& request) {
    std::vector<std::int64_t> ids;
    const auto body = request.jsonBody();
    for (const auto& operation : body["operations"]) {
        ids.push_back(operation["queue_id"].get<std::int64_t>());
    }
    return ids;
}

// Confirms every batch with exactly the queue ids it carried and accepts account calls.
ScriptedAnswer confirmingServer(const RecordedRequest& request) {
    // The path is tested before the body is read. An account body has no "operations" array, and
    // sentQueueIds indexes a const json value, where looking up an absent key is not allowed.
    if (request.path() == "/sync/transactions/batch") {
        // The single entry in recalculated_accounts is what makes the batching test's completion
        // line end in "1 account recalculation(s)".
        return ScriptedAnswer::json({{"status", "ok"},
                                     {"processed_queue_ids", sentQueueIds(request)},
                                     {"recalculated_accounts", {"acc-1"}}});
    }
    return ScriptedAnswer::json(nlohmann::json::object());
}

// The key order and the absence of spaces matter, because one test compares the whole request body
// as text. The id is inserted without escaping, so it must not hold quotes or backslashes.
std::string transactionPayload(const std::string& id) {
    return R"({"id":")" + id + R"(","accountid":"acc-1","payee":"Grocer","amount":-1234})";
}
} // namespace

// Queue entry and row are separate things here. queueItem writes only to pending_sync, while
// queuedTransaction and queuedAccount also store the row with issync 0. A test can therefore check
// both effects of a confirmation: the entry disappears and the row's flag turns to 1.
class SyncUploadTest : public SyncTest {
public:
    // Public, so a table of cases can arrange its queue through them.
    std::int64_t queueItem(const std::string& entityType, const std::string& entityId,
                           const std::string& action, const std::string& payload) {
        SQLite::Statement insert(LocalDbService::database(),
                                 "INSERT INTO pending_sync (entity_type, entity_id, action, "
                                 "payload, created_at) VALUES (?, ?, ?, ?, ?)");
        insert.bind(1, entityType);
        insert.bind(2, entityId);
        insert.bind(3, action);
        insert.bind(4, payload);
        // Items share one timestamp, so the upload order the tests expect cannot come from
        // created_at.
        insert.bind(5, "2024-03-05T10:00:00.000");
        insert.exec();
        // This is the queue id the server has to confirm. It must be read straight after the
        // insert, since a further insert on the same connection would replace it.
        return LocalDbService::database().getLastInsertRowid();
    }

    // A register row changed locally and queued as "create".
    std::int64_t queuedTransaction(const std::string& id, const std::string& action = "create") {
        addRow(id, "acc-1", "2024-03-05", -1234, "2024-03-05T10:00:00.000");
        // The flag is set explicitly, so that a 1 found later proves the upload changed it. The
        // row has to exist first: an UPDATE that matches nothing succeeds silently.
        exec("UPDATE transactions SET issync = 0 WHERE id = '" + id + "'");
        return queueItem("transaction", id, action, transactionPayload(id));
    }

    std::int64_t queuedAccount(const std::string& id, const std::string& action) {
        addAccount(id, "Account " + id);
        exec("UPDATE accounts SET issync = 0 WHERE id = '" + id + "'");
        // For an upsert this text is expected back unchanged as the body of POST /account, the
        // issync field included.
        return queueItem("account", id, action,
                         R"({"id":")" + id + R"(","name":"Account )" + id + R"(","issync":0})");
    }

protected:
    // Keeps the order in which the store hands out the items, so comparing the result with a
    // vector checks order as well as content.
    std::vector<std::int64_t> queuedIds() {
        std::vector<std::int64_t> ids;
        for (const auto& item : LocalDbService::getPendingSyncItems()) {
            ids.push_back(item.id);
        }
        return ids;
    }

    // Table and id are pasted into the SQL text, because a table name cannot be a bound parameter.
    // Pass plain literals.
    std::int64_t issync(const std::string& table, const std::string& id) {
        return queryInteger("SELECT issync FROM " + table + " WHERE id = '" + id + "'");
    }

    void SetUp() override {
        SyncTest::SetUp();
        // The rows made by queuedTransaction belong to acc-1. A test that resets the database has
        // to add this account again.
        addAccount("acc-1", "Checking");
    }
};

TEST_F(SyncUploadTest, EmptyQueueSendsNothing) {
    // The script would confirm a batch if one came, so the zero below means that nothing was sent,
    // not that sending failed. An empty queue counts as success.
    server->setScript(confirmingServer);
    EXPECT_TRUE(run(SyncService::pushPendingSyncQueue()));
    EXPECT_EQ(server->requestCount(), 0u);
}

TEST_F(SyncUploadTest, TransactionsGoInBatchesOfFiftyEachRemovedOnceConfirmed) {
    std::vector<std::int64_t> ids;
    for (int i = 0; i < 120; ++i) {
        ids.push_back(queuedTransaction("t-" + std::to_string(i)));
    }
    // Every batch after the first waits, so the queue can be inspected while it is on its way.
    server->setScript([](const RecordedRequest& request) {
        ScriptedAnswer answer = confirmingServer(request);
        // The first item inserted has queue id 1, so a batch starting with any other id is not the
        // first one. Held batches keep the upload waiting for its answer while the test reads the
        // queue.
        answer.holdUntilReleased = sentQueueIds(request).front() != 1;
        return answer;
    });
    // The upload has to be in progress while the loop below looks at the queue; running it to its
    // end here would wait for batches that nobody releases.
    RunningTask<bool> upload(SyncService::pushPendingSyncQueue());
    // With 70 items left the server must have seen (120 - 70) / 50 + 1 = 2 requests, with 20 left
    // (120 - 20) / 50 + 1 = 3. The last request of each count is the one being held.
    for (const std::size_t remaining : {70u, 20u}) {
        ASSERT_TRUE(
            waitUntil([&] { return server->requestCount() == (120 - remaining) / 50 + 1; }));
        // When a batch arrives, the one before it is already gone from the queue, while the held
        // batch is still there in full. Waiting for the request first is needed, since otherwise
        // the earlier batch might not be removed yet.
        EXPECT_EQ(queuedIds(), std::vector<std::int64_t>(ids.end() - remaining, ids.end()));
        // Lets the held batch be confirmed; without this the next batch would not be sent and the
        // loop would stall.
        server->releaseHeldRequests();
    }
    EXPECT_TRUE(upload.result());

    const auto requests = server->requests();
    ASSERT_EQ(requests.size(), 3u);
    // Half-open index ranges into ids: the last batch holds the remaining 20 items, from index 100
    // up to but not including 120.
    const std::vector<std::pair<std::size_t, std::size_t>> ranges = {
        {0, 50}, {50, 100}, {100, 120}};
    for (std::size_t batch = 0; batch < 3; ++batch) {
        EXPECT_EQ(requests[batch].target, "/sync/transactions/batch");
        EXPECT_EQ(sentQueueIds(requests[batch]),
                  std::vector<std::int64_t>(ids.begin() + ranges[batch].first,
                                            ids.begin() + ranges[batch].second));
    }
    EXPECT_TRUE(queuedIds().empty());
    // Confirmation does more than empty the queue: it also marks the rows themselves as synced.
    EXPECT_EQ(queryInteger("SELECT COUNT(*) FROM transactions WHERE issync = 0"), 0);
    EXPECT_EQ(logLinesStartingWith("Sending transaction batch: "),
              (std::vector<std::string>{"Sending transaction batch: 50 operation(s)",
                                        "Sending transaction batch: 50 operation(s)",
                                        "Sending transaction batch: 20 operation(s)"}));
    EXPECT_EQ(logLinesStartingWith("Transaction batch completed: ").back(),
              "Transaction batch completed: 20 operation(s), 1 account recalculation(s)");
}

TEST_F(SyncUploadTest, AccountsGoFirstOneRequestEach) {
    // Transactions and accounts are interleaved on purpose. The queue reads t-1, acc-2, t-2,
    // acc-3, t-3, yet the requests must be acc-2, acc-3 and then a single batch with the three
    // transactions in their queue order.
    const auto firstTransaction = queuedTransaction("t-1");
    const auto upsert = queuedAccount("acc-2", "upsert");
    const auto secondTransaction = queuedTransaction("t-2", "update");
    queuedAccount("acc-3", "delete");
    const auto thirdTransaction = queuedTransaction("t-3", "delete");
    server->setScript(confirmingServer);

    EXPECT_TRUE(run(SyncService::pushPendingSyncQueue()));

    const auto requests = server->requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].method + " " + requests[0].target, "POST /account");
    EXPECT_EQ(requests[0].body, R"({"id":"acc-2","name":"Account acc-2","issync":0})");
    EXPECT_EQ(requests[1].method + " " + requests[1].target, "DELETE /account/acc-3");
    EXPECT_EQ(requests[2].target, "/sync/transactions/batch");
    EXPECT_EQ(sentQueueIds(requests[2]),
              (std::vector<std::int64_t>{firstTransaction, secondTransaction, thirdTransaction}));
    // Shows that the account really was queued after a transaction, so its earlier request is due
    // to its type and not to its id.
    EXPECT_LT(firstTransaction, upsert);
    EXPECT_TRUE(queuedIds().empty());
    EXPECT_EQ(issync("accounts", "acc-2"), 1);
    // The delete was sent for a row that is still stored, and that row is marked as synced like an
    // upserted one.
    EXPECT_EQ(issync("accounts", "acc-3"), 1);
}

TEST_F(SyncUploadTest, BatchOperationsCarryTheStoredPayloadOrAnEmptyOneForDeletes) {
    const auto create = queuedTransaction("t-1", "create");
    const auto update = queuedTransaction("t-2", "update");
    // queuedTransaction stores a full payload for the delete as well, so the empty object in the
    // expected body shows that the stored text is not sent for this action.
    const auto remove = queuedTransaction("t-3", "delete");
    server->setScript(confirmingServer);

    EXPECT_TRUE(run(SyncService::pushPendingSyncQueue()));

    const auto id = [](std::int64_t value) { return std::to_string(value); };
    // Comparing text and not parsed JSON pins the key order too. The payload keeps the order id,
    // accountid, payee, amount as stored; a round trip through a default nlohmann::json object
    // would have sorted the keys by name.
    EXPECT_EQ(server->requests().back().body, R"({"operations":[)"
                                              R"({"queue_id":)" +
                                                  id(create) +
                                                  R"(,"operation":"create_transaction",)"
                                                  R"("transaction_id":"t-1","payload":)" +
                                                  transactionPayload("t-1") +
                                                  "},"
                                                  R"({"queue_id":)" +
                                                  id(update) +
                                                  R"(,"operation":"update_transaction",)"
                                                  R"("transaction_id":"t-2","payload":)" +
                                                  transactionPayload("t-2") +
                                                  "},"
                                                  R"({"queue_id":)" +
                                                  id(remove) +
                                                  R"(,"operation":"delete_transaction",)"
                                                  R"("transaction_id":"t-3","payload":{}}]})");
}

TEST_F(SyncUploadTest, ConfirmedTransferCreateAlsoMarksThePartnerRow) {
    for (const auto& id : {"t-own", "t-partner", "t-updated", "t-other"}) {
        addRow(id, "acc-1", "2024-03-05", -100, "2024-03-05T10:00:00.000");
    }
    // Clears the flag on all four rows, so each 1 found below was set by the upload.
    exec("UPDATE transactions SET issync = 0");
    // Two items are queued for four rows. Both payloads name a partner, and the server confirms
    // just the two queue ids, so a change to t-partner or t-other can only come from how the
    // client reads the payload.
    queueItem("transaction", "t-own", "create",
              R"({"id":"t-own","transfer_transaction_id":"t-partner"})");
    queueItem("transaction", "t-updated", "update",
              R"({"id":"t-updated","transfer_transaction_id":"t-other"})");
    server->setScript(confirmingServer);

    EXPECT_TRUE(run(SyncService::pushPendingSyncQueue()));

    EXPECT_EQ(issync("transactions", "t-own"), 1);
    EXPECT_EQ(issync("transactions", "t-partner"), 1);
    EXPECT_EQ(issync("transactions", "t-updated"), 1);
    // Only a create names a partner that has no item of its own.
    EXPECT_EQ(issync("transactions", "t-other"), 0);
    EXPECT_TRUE(queuedIds().empty());
}

TEST_F(SyncUploadTest, AnswerThatDoesNotConfirmExactlyTheBatchRemovesNothing) {
    const auto first = queuedTransaction("t-1");
    const auto second = queuedTransaction("t-2");
    const auto third = queuedTransaction("t-3");
    const auto ids = [](std::vector<std::int64_t> values) { return nlohmann::json(values); };
    // The error text lists ids in braces in ascending order. With queue ids 1, 2 and 3 the
    // expected part is "{1, 2, 3}", and the answer with one id too many is reported as "{1, 2, 3,
    // 4}".
    const std::string expected = "{" + std::to_string(first) + ", " + std::to_string(second) +
                                 ", " + std::to_string(third) + "}";
    struct Case {
        const char* name;
        nlohmann::json answer;
        std::string error;
    };
    // An answer is refused as a whole, whichever part is wrong. The status case confirms all three
    // ids and the superseded case has a good status and good ids, yet neither may remove an item.
    const std::vector<Case> cases = {
        {"one id missing",
         {{"status", "ok"}, {"processed_queue_ids", ids({first, second})}},
         "Exception: Transaction batch response did not confirm every queue item. Expected=" +
             expected + ", confirmed={" + std::to_string(first) + ", " + std::to_string(second) +
             "}"},
        {"one id more",
         {{"status", "ok"}, {"processed_queue_ids", ids({first, second, third, third + 1})}},
         "Exception: Transaction batch response did not confirm every queue item. Expected=" +
             expected + ", confirmed={" + std::to_string(first) + ", " + std::to_string(second) +
             ", " + std::to_string(third) + ", " + std::to_string(third + 1) + "}"},
        {"status not ok",
         {{"status", "error"}, {"processed_queue_ids", ids({first, second, third})}},
         "Exception: Server returned an unsuccessful transaction batch result"},
        {"queue ids that are not numbers",
         {{"status", "ok"}, {"processed_queue_ids", {"one", "two", "three"}}},
         R"(Invalid queue id in batch update response: "one")"},
        {"superseded entry without its fields",
         {{"status", "ok"},
          {"processed_queue_ids", ids({first, second, third})},
          {"superseded", {{{"id", "t-1"}}}}},
         R"(Invalid batch update response: "superseded" entry 0 is not an object with a text )"
         R"("id" and a list of texts "fields")"},
    };
    // The cases share the same three items without a reset in between. This works because a
    // refused answer leaves the queue as it was, which is also what each round checks.
    for (const auto& testCase : cases) {
        // The log check below compares the complete list of failure lines, so lines from the
        // previous case have to go first.
        logLines.clear();
        server->answerAll(ScriptedAnswer::json(testCase.answer));
        EXPECT_FALSE(run(SyncService::pushPendingSyncQueue())) << testCase.name;
        EXPECT_EQ(queuedIds(), (std::vector<std::int64_t>{first, second, third})) << testCase.name;
        EXPECT_EQ(queryInteger("SELECT COUNT(*) FROM transactions WHERE issync = 0"), 3);
        EXPECT_EQ(logLinesStartingWith("Failed syncing transaction batch: "),
                  std::vector<std::string>{"Failed syncing transaction batch: count=3, error=" +
                                           testCase.error})
            << testCase.name;
    }
    // The same set in another order, with a repeat, is a full confirmation.
    server->answerAll(ScriptedAnswer::json(
        {{"status", "ok"}, {"processed_queue_ids", ids({third, first, second, first})}}));
    // The items refused five times go up now without being queued again. Ids are compared as a
    // set: 3, 1, 2, 1 covers 1, 2, 3.
    EXPECT_TRUE(run(SyncService::pushPendingSyncQueue()));
    EXPECT_TRUE(queuedIds().empty());
}

TEST_F(SyncUploadTest, SupersededRowsOfConfirmedBatchesReachTheRun) {
    // 60 items make a batch of 50 and one of 10, so the first rows of the batches are t-1 and
    // t-51.
    for (int i = 1; i <= 60; ++i) {
        queuedTransaction("t-" + std::to_string(i));
    }
    // Each batch names its first row superseded; the third batch is refused.
    int batches = 0;
    // The counter is captured by reference and runs on across both uploads: two batches in the
    // first, then the refused third in the second.
    server->setScript([&batches](const RecordedRequest& request) {
        if (++batches == 3) {
            return ScriptedAnswer::text(500, "down");
        }
        // Plain auto makes a copy of the id, so it does not depend on how long the parsed body
        // lives.
        const auto first = request.jsonBody()["operations"][0]["transaction_id"];
        return ScriptedAnswer::json({{"status", "ok"},
                                     {"processed_queue_ids", sentQueueIds(request)},
                                     {"superseded", {{{"id", first}, {"fields", {"payee"}}}}}});
    });
    // One inner list per call of the sink, which lets the test tell two calls with one row each
    // from a single call with both rows.
    std::vector<std::vector<SupersededRow>> told;
    const SupersededRowsSink collect = [&told](const std::vector<SupersededRow>& rows) {
        told.push_back(rows);
    };
    EXPECT_TRUE(run(SyncService::pushPendingSyncQueue(collect)));
    EXPECT_EQ(told, (std::vector<std::vector<SupersededRow>>{
                        {{.transactionId = "t-1", .fields = {"payee"}}},
                        {{.transactionId = "t-51", .fields = {"payee"}}}}));

    // A refused batch tells nothing: its rows stay queued and go again.
    told.clear();
    // The first run emptied the queue, so this one item forms the third batch, the one the script
    // refuses.
    queuedTransaction("t-61");
    EXPECT_FALSE(run(SyncService::pushPendingSyncQueue(collect)));
    EXPECT_TRUE(told.empty());
}

TEST_F(SyncUploadTest, RunStopsAtTheFirstFailureAndKeepsWhatWasNotConfirmed) {
    struct Case {
        const char* name;
        std::function<void(SyncUploadTest&)> arrange; // queues items on an empty queue
        std::function<ScriptedAnswer(const RecordedRequest&)> script;
        // Requests and remaining items are checked together: the first shows where the run
        // stopped, the second what had been confirmed by then.
        std::size_t requestsSent;
        std::size_t itemsLeft;
        // Only the start of the line is compared, because some messages end in details from the
        // JSON parser or the network layer.
        std::string logLineStart;
    };
    // The prefix covers both POST /account and DELETE /account/<id>. Batches would still be
    // confirmed, so a transaction left in the queue shows that the run ended at the account.
    const auto failingAccounts = [](const RecordedRequest& request) {
        return request.path().starts_with("/account") ? ScriptedAnswer::text(500, "down")
                                                      : confirmingServer(request);
    };
    // The queue ids in the expected lines count from 1 in every case, which relies on the database
    // reset in the loop below.
    const std::vector<Case> cases = {
        {"account upload refused",
         [](SyncUploadTest& test) {
             test.queuedAccount("acc-2", "upsert");
             test.queuedTransaction("t-1");
         },
         failingAccounts, 1, 2,
         "Failed syncing queue item: queueId=1, entityType=account, entityId=acc-2, "
         "action=upsert, error=Exception: Failed upserting account"},
        {"account delete refused",
         [](SyncUploadTest& test) {
             test.queuedAccount("acc-2", "delete");
             test.queuedAccount("acc-3", "upsert");
         },
         failingAccounts, 1, 2,
         "Failed syncing queue item: queueId=1, entityType=account, entityId=acc-2, "
         "action=delete, error=Exception: Failed deleting account"},
        {"account payload that is not JSON",
         [](SyncUploadTest& test) { test.queueItem("account", "acc-2", "upsert", "{broken"); },
         confirmingServer, 0, 1,
         "Failed syncing queue item: queueId=1, entityType=account, entityId=acc-2, "
         "action=upsert, error=Exception: Queue item payload is not JSON: "},
        {"37th transaction payload that is not JSON",
         [](SyncUploadTest& test) {
             // All 40 items fit into one batch. The broken 37th is found while the batch is being
             // prepared, so no request is sent and the 36 good items before it stay queued as
             // well.
             for (int i = 1; i <= 40; ++i) {
                 const auto id = "t-" + std::to_string(i);
                 if (i == 37) {
                     test.queueItem("transaction", id, "update", "not json");
                 } else {
                     test.queuedTransaction(id);
                 }
             }
         },
         confirmingServer, 0, 40,
         "Failed preparing transaction batch item: queueId=37, entityId=t-37, action=update, "
         "error=Exception: Queue item payload is not JSON: "},
        {"transaction payload with a number beyond a double's range",
         [](SyncUploadTest& test) {
             // 1e400 is well-formed JSON, but the largest double is about 1.8e308. The parser
             // reports such a number as an error, and the upload treats it like text that is not
             // JSON.
             test.queueItem("transaction", "t-1", "create", R"({"amount": 1e400})");
         },
         confirmingServer, 0, 1,
         "Failed preparing transaction batch item: queueId=1, entityId=t-1, action=create, "
         "error=Exception: Queue item payload is not JSON: "},
        {"transaction payload that is a list",
         [](SyncUploadTest& test) { test.queueItem("transaction", "t-1", "create", "[1]"); },
         confirmingServer, 0, 1,
         "Failed preparing transaction batch item: queueId=1, entityId=t-1, action=create, "
         "error=Exception: Queue item payload is not a JSON object"},
        {"transaction action the upload does not know",
         [](SyncUploadTest& test) {
             test.queuedTransaction("t-1");
             // "upsert" is an action for accounts. The payload is a valid empty object, so the
             // action alone is the reason for the failure.
             test.queueItem("transaction", "t-2", "upsert", "{}");
         },
         confirmingServer, 0, 2,
         "Failed preparing transaction batch item: queueId=2, entityId=t-2, action=upsert, "
         "error=Exception: Unsupported transaction action: upsert"},
        {"entity type the upload does not know",
         [](SyncUploadTest& test) {
             // The unknown type splits the queue: t-1 goes up in a batch of its own and is
             // confirmed, c-1 then fails, and t-2 behind it is not tried. That gives one request
             // and two items left.
             test.queuedTransaction("t-1");
             test.queueItem("category", "c-1", "upsert", "{}");
             test.queuedTransaction("t-2");
         },
         confirmingServer, 1, 2,
         "Failed syncing queue item: queueId=2, entityType=category, entityId=c-1, "
         "action=upsert, error=Exception: Unsupported sync entity type: category"},
        {"second batch refused",
         [](SyncUploadTest& test) {
             for (int i = 1; i <= 60; ++i) {
                 test.queuedTransaction("t-" + std::to_string(i));
             }
         },
         [](const RecordedRequest& request) {
             // The batch starting with queue id 1 is confirmed and removes 50 items; the second
             // request fails and leaves the other 10.
             return sentQueueIds(request).front() == 1 ? confirmingServer(request)
                                                       : ScriptedAnswer::text(500, "oops");
         },
         2, 10,
         "Failed syncing transaction batch: count=10, error=Failed to batch update "
         "transactions, status=500, body=oops"},
        {"batch connection dropped", [](SyncUploadTest& test) { test.queuedTransaction("t-1"); },
         [](const RecordedRequest&) { return ScriptedAnswer::dropped(); }, 1, 1,
         "Failed syncing transaction batch: count=1, error=Network error: "},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Starts the queue ids at 1 again and drops the items that the previous case left behind.
        // The account from SetUp goes with them, so it is added again.
        resetDatabase();
        addAccount("acc-1", "Checking");
        useServer(*server);
        logLines.clear();
        testCase.arrange(*this);
        server->setScript(testCase.script);
        // The server keeps counting over all cases, so the requests of this case are a difference.
        const std::size_t requestsBefore = server->requestCount();

        EXPECT_FALSE(run(SyncService::pushPendingSyncQueue()));

        const std::size_t requestsSent = server->requestCount() - requestsBefore;
        // The name is a const char*, so one side has to be a std::string; comparing two pointers
        // would compare addresses and not text.
        if (testCase.name == std::string("batch connection dropped")) {
            // The HTTP stack may try a dropped request once more before giving up.
            EXPECT_GE(requestsSent, testCase.requestsSent);
        } else {
            EXPECT_EQ(requestsSent, testCase.requestsSent);
        }
        EXPECT_EQ(queuedIds().size(), testCase.itemsLeft);
        std::vector<std::string> failures;
        for (const auto& line : logLines) {
            if (line.starts_with("Failed")) {
                failures.push_back(line);
            }
        }
        // Exactly one failure line means the run did not go on to fail at later items. The
        // assertion also guards the index below against an empty list.
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_TRUE(failures[0].starts_with(testCase.logLineStart)) << failures[0];
    }
}
