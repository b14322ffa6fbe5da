// SPDX-License-Identifier: GPL-3.0-or-later

#include "store_fixture.h"

#include <SQLiteCpp/SQLiteCpp.h>

using nlohmann::ordered_json;

namespace {
// The payload text without what each write of a transaction's item adds to it (the clocks of
// the fields its changes set and its operation id), which tests of their own check.
std::string withoutStamps(const std::optional<std::string>& payload) {
    // The ordered type keeps keys in stored order, so comparing the dumped text checks the order
    // of the keys as well as their values. An item whose payload is NULL makes value() throw,
    // which fails the test.
    auto object = ordered_json::parse(payload.value());
    // Erasing a key that is absent does nothing, so payloads written without these stamps, such as
    // those of accounts or of addItem, can go through the same helper.
    object.erase("field_clocks");
    object.erase("operation_id");
    return object.dump();
}
} // namespace

// The helpers write rows with plain SQL, so a test can start from states that the service's own
// calls would have folded together or rewritten, such as several items for one entity.
class SyncQueueTest : public StoreTest {
protected:
    // Inserts an item past addPendingSync, so nothing is coalesced, stamped or logged. The
    // created_at text 'earlier' is a marker: an item that still carries it afterwards was not
    // rewritten. The returned row id lets a test tell an item updated in place from one deleted
    // and inserted again.
    std::int64_t addItem(const std::string& entityType, const std::string& entityId,
                         const std::string& action, const std::optional<std::string>& payload) {
        SQLite::Statement insert(LocalDbService::database(),
                                 "INSERT INTO pending_sync (entity_type, entity_id, action, "
                                 "payload, created_at) VALUES (?, ?, ?, ?, 'earlier')");
        insert.bind(1, entityType);
        insert.bind(2, entityId);
        insert.bind(3, action);
        // Calling bind with just the index binds NULL, so an item without a payload differs from
        // one whose payload is the JSON text null.
        payload ? insert.bind(4, *payload) : insert.bind(4);
        insert.exec();
        return LocalDbService::database().getLastInsertRowid();
    }
    // Sets up x (-150 in chk) and y (+150 in sav). The UPDATE fills the transfer columns of x
    // alone; a test that needs y in group 'g' as well must set that itself. x also starts with
    // issync 0, so a later 1 shows that some call marked it synced.
    void addTransferPair() {
        addAccount("chk", "Checking");
        addAccount("sav", "Savings");
        addRow("x", "chk", "2024-01-04", -150, "2024-01-04T09:00:00.000");
        addRow("y", "sav", "2024-01-04", 150, "2024-01-04T09:00:00.000");
        exec("UPDATE transactions SET transfer_group_id = 'g', transaction_type = 'transfer', "
             "transfer_accountid = 'sav', checknumber = '7', clr = 'C', category = 'Moves', "
             "comment = 'for rent', source_transfer_name = 'Savings', issync = 0, "
             "updated_at = '2024-01-05T00:00:00.000' WHERE id = 'x'");
    }
};

TEST_F(SyncQueueTest, AFirstChangeInsertsOneItem) {
    LocalDbService::addPendingSync("create", "t1", "transaction", {{"id", "t1"}, {"amount", -5}});
    const auto items = queueItemsFor("t1");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].entityType, "transaction");
    EXPECT_EQ(items[0].action, "create");
    EXPECT_EQ(withoutStamps(items[0].payload), R"({"id":"t1","amount":-5})");
    EXPECT_FALSE(items[0].createdAt.empty());
    EXPECT_EQ(logLines,
              std::vector<std::string>{"SYNC QUEUE INSERT: type=transaction id=t1 action=create"});
}

// Each case puts an old item in the queue, sends one new change for the same entity and checks the
// single item that remains, or that none does. Merging happens for create+update alone: payee A
// becomes B in its old place, transfer_transaction_id "p" survives and amount 7 is appended. In
// update+update the new payload replaces the old one, so the key "old" disappears. Pairs without a
// rule of their own, such as delete+create, take the new action and payload and are logged as
// FALLBACK.
TEST_F(SyncQueueTest, LaterChangesFollowTheCoalescingRules) {
    struct Case {
        std::string entityType;
        std::string oldAction;
        std::string oldPayload;
        std::string newAction;
        ordered_json newPayload;
        std::optional<std::string> expectedAction; // none: the item is gone
        std::string expectedPayload;
        std::string expectedLine;
    };
    const std::vector<Case> cases = {
        {"transaction",
         "create",
         R"({"id":"e","payee":"A","transfer_transaction_id":"p"})",
         "delete",
         {{"id", "e"}},
         std::nullopt,
         "",
         "SYNC QUEUE CANCELLED: type=transaction id=e create+delete"},
        {"account",
         "create",
         R"({"id":"e"})",
         "delete",
         {{"id", "e"}},
         std::nullopt,
         "",
         "SYNC QUEUE CANCELLED: type=account id=e create+delete"},
        {"transaction",
         "create",
         R"({"id":"e","payee":"A","transfer_transaction_id":"p"})",
         "update",
         {{"id", "e"}, {"payee", "B"}, {"amount", 7}},
         "create",
         R"({"id":"e","payee":"B","transfer_transaction_id":"p","amount":7})",
         "SYNC QUEUE COALESCED: type=transaction id=e create+update -> create"},
        {"transaction",
         "update",
         R"({"id":"e","payee":"A","old":1})",
         "update",
         {{"id", "e"}, {"payee", "B"}},
         "update",
         R"({"id":"e","payee":"B"})",
         "SYNC QUEUE COALESCED: type=transaction id=e update+update -> update"},
        {"transaction",
         "update",
         R"({"id":"e","payee":"A"})",
         "delete",
         {{"id", "e"}},
         "delete",
         R"({"id":"e"})",
         "SYNC QUEUE COALESCED: type=transaction id=e update+delete -> delete"},
        {"transaction",
         "create",
         R"({"id":"e","payee":"A"})",
         "create",
         {{"id", "e"}},
         "create",
         R"({"id":"e"})",
         "SYNC QUEUE REPLACED: type=transaction id=e action=create"},
        {"transaction",
         "delete",
         R"({"id":"e","x":1})",
         "delete",
         {{"id", "e"}},
         "delete",
         R"({"id":"e"})",
         "SYNC QUEUE REPLACED: type=transaction id=e action=delete"},
        {"account",
         "upsert",
         R"({"id":"e","name":"Old"})",
         "upsert",
         {{"id", "e"}, {"name", "New"}},
         "upsert",
         R"({"id":"e","name":"New"})",
         "SYNC QUEUE REPLACED: type=account id=e action=upsert"},
        {"account",
         "upsert",
         R"({"id":"e","name":"Old"})",
         "delete",
         {{"id", "e"}, {"is_deleted", 1}},
         "delete",
         R"({"id":"e","is_deleted":1})",
         "SYNC QUEUE FALLBACK: type=account id=e upsert+delete -> delete"},
        {"transaction",
         "delete",
         R"({"id":"e"})",
         "create",
         {{"id", "e"}, {"payee", "C"}},
         "create",
         R"({"id":"e","payee":"C"})",
         "SYNC QUEUE FALLBACK: type=transaction id=e delete+create -> create"},
    };
    for (const auto& testCase : cases) {
        const std::string name =
            testCase.entityType + " " + testCase.oldAction + "+" + testCase.newAction;
        // Each case uses the same entity id "e", so without a fresh database the items and sync
        // marks of one case would leak into the next.
        resetDatabase();
        // A stored row for "e" lets the cancellation show that it marks the row synced; it has
        // no transaction row, so an update keeps the caller's payload.
        addAccount("e", "Account e");
        // Starting from 0 means that a 1 found below was set by the call under test.
        exec("UPDATE accounts SET issync = 0");
        const auto oldId =
            addItem(testCase.entityType, "e", testCase.oldAction, testCase.oldPayload);
        // A second item of the same entity type shows that the rewrite or removal is limited to
        // the one entity id.
        const auto otherId = addItem(testCase.entityType, "other", "create", "{}");
        // Drops whatever the setup logged, so the line checked below comes from the call that
        // follows.
        logLines.clear();

        LocalDbService::addPendingSync(testCase.newAction, "e", testCase.entityType,
                                       testCase.newPayload);
        const auto items = queueItemsFor("e");
        if (testCase.expectedAction) {
            ASSERT_EQ(items.size(), 1u) << name;
            // The surviving item keeps its row id, so a change rewrites the existing row instead
            // of deleting it and inserting another.
            EXPECT_EQ(items[0].id, oldId) << name;
            EXPECT_EQ(items[0].action, *testCase.expectedAction) << name;
            EXPECT_EQ(withoutStamps(items[0].payload), testCase.expectedPayload) << name;
            // Coalescing also renews created_at, so the time on an item is that of its latest
            // change and not of its first.
            EXPECT_NE(items[0].createdAt, "earlier") << name;
        } else {
            EXPECT_TRUE(items.empty()) << name;
        }
        // An update of a transaction that has no stored row can log a SYNC QUEUE WARNING as well,
        // so the comparison takes the last line, which names the outcome.
        EXPECT_EQ(logLinesStartingWith("SYNC QUEUE ").back(), testCase.expectedLine) << name;
        // The condition reads as (cancelled and account) ? 1 : 0. A cancelled transaction that
        // shares the id "e" must leave the account row at 0, so the mark has to go to the table of
        // the item's own entity type.
        EXPECT_EQ(queryInteger("SELECT issync FROM accounts WHERE id = 'e'"),
                  !testCase.expectedAction && testCase.entityType == "account" ? 1 : 0)
            << name;
        EXPECT_EQ(LocalDbService::getPendingSyncItem(otherId)->createdAt, "earlier") << name;
    }
}

// The stored row stays as a deleted row and just its queue item goes. Since the server was not
// told of x, there is nothing left to send, and issync must become 1 or the row would look
// unsynced with no item to settle it.
TEST_F(SyncQueueTest, ACreateDeletedBeforeUploadLeavesNothingAndMarksTheRowSynced) {
    addTransferPair();
    LocalDbService::addPendingSync("create", "x", "transaction", {{"id", "x"}});
    LocalDbService::softDeleteLocalTransaction("x");
    LocalDbService::addPendingSync("delete", "x", "transaction", {{"id", "x"}});
    EXPECT_TRUE(queueItemsFor("x").empty());
    EXPECT_EQ(queryInteger("SELECT is_deleted FROM transactions WHERE id = 'x'"), 1);
    EXPECT_EQ(queryInteger("SELECT issync FROM transactions WHERE id = 'x'"), 1);
}

// The queued updates name just the id; the new values reach the payload because addPendingSync
// reads the stored row for an update. They are then merged into the waiting create, which stays a
// create because the server does not have the row yet.
TEST_F(SyncQueueTest, ACreateAndItsEditsUploadAsOneCreateWithTheLatestValues) {
    addTransferPair();
    LocalDbService::addPendingSync("create", "x", "transaction",
                                   {{"id", "x"},
                                    {"accountid", "chk"},
                                    {"transaction_date", "2024-01-04"},
                                    {"payee", "Payee"},
                                    {"amount", -150},
                                    {"transfer_transaction_id", "y"}});
    // Kept to prove that both edits land in the item of the original create.
    const auto firstId = queueItemsFor("x").at(0).id;
    for (const auto& [date, payee, amount] :
         {std::tuple{"2024-02-01", "Landlord", -175}, std::tuple{"2024-03-01", "Bank", -180}}) {
        LocalDbService::updateLocalTransaction({.id = "x",
                                                .transactionDate = date,
                                                .checknumber = "7",
                                                .payee = payee,
                                                .amount = amount,
                                                .category = "Moves",
                                                .comment = "c",
                                                .clr = "C"});
        // This has to come after updateLocalTransaction, because the payload is built from the row
        // as it is stored at this moment. Queued first, it would carry the values from before the
        // edit.
        LocalDbService::addPendingSync("update", "x", "transaction", {{"id", "x"}});
    }
    const auto items = queueItemsFor("x");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].id, firstId);
    EXPECT_EQ(items[0].action, "create");
    const auto payload = ordered_json::parse(*items[0].payload);
    EXPECT_EQ(payload["transaction_date"], "2024-03-01");
    EXPECT_EQ(payload["payee"], "Bank");
    EXPECT_EQ(payload["amount"], -180);
    // The full row has no transfer_transaction_id key, so this value survives just because merging
    // keeps the keys of the old payload that the new one lacks.
    EXPECT_EQ(payload["transfer_transaction_id"], "y");
}

// The update fills the item with the whole stored row, and the delete then replaces that payload
// instead of merging into it, which leaves the id alone.
TEST_F(SyncQueueTest, AnEditThenADeleteLeavesOneDeleteCarryingTheId) {
    addTransferPair();
    LocalDbService::addPendingSync("update", "x", "transaction", {{"id", "x"}});
    LocalDbService::addPendingSync("delete", "x", "transaction", {{"id", "x"}});
    const auto items = queueItemsFor("x");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].action, "delete");
    EXPECT_EQ(withoutStamps(items[0].payload), R"({"id":"x"})");
}

// For an update the stored row wins over what the caller passes: payee "stale" is dropped for the
// stored "Payee". Columns without a value go out as explicit nulls, as category_detail does, and
// is_deleted goes out as a JSON boolean. The local columns issync and source_transfer_name are
// left out. The comparison is textual, so the key order is part of what is pinned here.
TEST_F(SyncQueueTest, AnUpdateCarriesTheFullStoredRow) {
    addTransferPair();
    LocalDbService::addPendingSync("update", "x", "transaction", {{"id", "x"}, {"payee", "stale"}});
    EXPECT_EQ(
        withoutStamps(queueItemsFor("x").at(0).payload),
        R"({"id":"x","accountid":"chk","transfer_accountid":"sav","transfer_group_id":"g",)"
        R"("transaction_date":"2024-01-04","checknumber":"7","payee":"Payee","category":"Moves",)"
        R"("category_detail":null,"comment":"for rent","amount":-150,"clr":"C",)"
        R"("transaction_type":"transfer","created_at":"2024-01-04T09:00:00.000",)"
        R"("updated_at":"2024-01-05T00:00:00.000","is_deleted":false,"deleted_at":null})");
}

// A row flagged as deleted can still be read, so its payload can be built after a soft delete.
// Just the exact value 1 counts as deleted: NULL, 2 and a text all give false. An id without a row
// gives no payload at all.
TEST_F(SyncQueueTest, TheFullPayloadReadsDeletedRowsAndFlagsOnlyOneAsDeleted) {
    addTransferPair();
    for (const auto& [stored, expected] : std::vector<std::pair<std::string, bool>>{
             {"1", true}, {"0", false}, {"NULL", false}, {"2", false}, {"'yes'", false}}) {
        // The value is spliced in as an SQL literal, which is how NULL and the quoted text reach
        // the column as such.
        exec("UPDATE transactions SET is_deleted = " + stored + " WHERE id = 'x'");
        const auto payload = LocalDbService::getFullTransactionSyncPayload("x");
        ASSERT_TRUE(payload) << stored;
        EXPECT_EQ((*payload)["is_deleted"], expected) << stored;
    }
    EXPECT_EQ(LocalDbService::getFullTransactionSyncPayload("missing"), std::nullopt);
}

// With no stored row to read, the update is still queued with the caller's own keys, and a warning
// records that the payload may be incomplete.
TEST_F(SyncQueueTest, AnUpdateOfAMissingRowKeepsTheCallersPayload) {
    LocalDbService::addPendingSync("update", "gone", "transaction", {{"id", "gone"}, {"x", 1}});
    EXPECT_EQ(withoutStamps(queueItemsFor("gone").at(0).payload), R"({"id":"gone","x":1})");
    EXPECT_EQ(logLinesStartingWith("SYNC QUEUE WARNING"),
              std::vector<std::string>{
                  "SYNC QUEUE WARNING: full transaction not found for update id=gone"});
}

// The clean-up comes before coalescing and keeps the oldest item for a type and id. Here the
// create with first=1 stays, while the update with second=2 and the delete are removed without
// being merged. The new update then joins the create, giving first=1 and third=3 with no trace of
// "second". Duplicates are matched on type and id together, so the account item with the same id
// stays.
TEST_F(SyncQueueTest, DuplicateItemsAreFoldedIntoTheOldest) {
    const auto oldest = addItem("transaction", "t1", "create", R"({"id":"t1","first":1})");
    addItem("account", "t1", "upsert", "{}"); // another entity type: not a duplicate
    addItem("transaction", "t1", "update", R"({"id":"t1","second":2})");
    addItem("transaction", "t1", "delete", R"({"id":"t1"})");

    LocalDbService::addPendingSync("update", "t1", "transaction", {{"id", "t1"}, {"third", 3}});
    const auto items = queueItemsFor("t1");
    ASSERT_EQ(items.size(), 2u);
    // The account item comes first although it was inserted after the oldest transaction item.
    EXPECT_EQ(items[0].entityType, "account");
    EXPECT_EQ(items[1].id, oldest);
    EXPECT_EQ(items[1].action, "create");
    EXPECT_EQ(withoutStamps(items[1].payload), R"({"id":"t1","first":1,"third":3})");
    EXPECT_EQ(
        logLinesStartingWith("SYNC QUEUE CLEANUP"),
        std::vector<std::string>{"SYNC QUEUE CLEANUP: type=transaction id=t1 duplicatesRemoved=2"});
}

// A missing payload, or JSON that is not an object, counts as an empty object, so the result is
// the update alone. For an object, b changes from 2 to 3 in its old place and c is appended. A
// null in the update is stored as a null; it does not remove the key, as a JSON merge patch would.
TEST_F(SyncQueueTest, MergeKeepsOldKeysAndLetsNewValuesWin) {
    const ordered_json update = {{"b", 3}, {"c", nullptr}};
    const std::vector<std::pair<std::optional<std::string>, std::string>> cases = {
        {std::nullopt, R"({"b":3,"c":null})"}, {"", R"({"b":3,"c":null})"},
        {"null", R"({"b":3,"c":null})"},       {"[1,2]", R"({"b":3,"c":null})"},
        {"\"text\"", R"({"b":3,"c":null})"},   {R"({"a":1,"b":2})", R"({"a":1,"b":3,"c":null})"},
    };
    for (const auto& [stored, expected] : cases) {
        EXPECT_EQ(LocalDbService::mergePendingPayloads(stored, update).dump(), expected)
            << stored.value_or("<none>");
    }
    // Text that is not JSON is not treated as empty but raises the parse error, so a damaged
    // payload is not silently overwritten.
    EXPECT_THROW(LocalDbService::mergePendingPayloads("not json", update),
                 nlohmann::json::parse_error);
}

// Both actions throw, even the delete, whose rule would otherwise discard the old payload. Each
// failed call must undo its own clean-up, so both items remain with their old text and time.
TEST_F(SyncQueueTest, AStoredPayloadThatIsNotJsonBlocksOnlyItsOwnEntity) {
    const auto broken = addItem("transaction", "t1", "update", "not json");
    addItem("transaction", "t1", "update", "{}"); // its clean-up must roll back too
    for (const auto& action : {"update", "delete"}) {
        EXPECT_THROW(LocalDbService::addPendingSync(action, "t1", "transaction", {{"id", "t1"}}),
                     nlohmann::json::parse_error);
    }
    const auto items = queueItemsFor("t1");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].id, broken);
    EXPECT_EQ(items[0].payload, "not json");
    EXPECT_EQ(items[0].createdAt, "earlier");
    // The shared first letter covers CLEANUP, COALESCED and CANCELLED at once: nothing that was
    // rolled back may be reported as done.
    EXPECT_TRUE(logLinesStartingWith("SYNC QUEUE C").empty());

    // A different entity can still be queued afterwards, so the failures above left neither an
    // open transaction nor a block on the whole queue.
    LocalDbService::addPendingSync("create", "t2", "transaction", {{"id", "t2"}});
    EXPECT_EQ(queueItemsFor("t2").size(), 1u);
}

// The duplicate is deleted before the kept item is rewritten, so a failure at the rewrite comes
// when part of the work is already done. That part must be undone too.
TEST_F(SyncQueueTest, AFailedRewriteLeavesTheQueueAsItWas) {
    addItem("transaction", "t1", "create", R"({"id":"t1"})");
    addItem("transaction", "t1", "create", R"({"id":"t1","dup":1})");
    // The trigger fires on UPDATE alone, so removing the duplicate succeeds and the rewrite fails.
    // RAISE(ABORT) undoes just the failing statement; restoring the deleted duplicate takes a
    // rollback of the whole transaction.
    exec("CREATE TRIGGER refuse BEFORE UPDATE ON pending_sync "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_ANY_THROW(LocalDbService::addPendingSync("update", "t1", "transaction", {{"id", "t1"}}));
    EXPECT_EQ(queryInteger("SELECT COUNT(*) FROM pending_sync WHERE created_at = 'earlier'"), 2);
    EXPECT_TRUE(logLinesStartingWith("SYNC QUEUE CLEANUP").empty());
    // SQLite refuses a BEGIN inside an open transaction, so this succeeds only if the failed call
    // has ended its own.
    EXPECT_NO_THROW(exec("BEGIN; COMMIT;"));
}

// Accounts come before everything else, whatever their action, so that a1 and a2 precede t1. The
// other types are not ranked among themselves: the budget item stays between t1 and t2. All items
// share the same created_at text here, so the order within each group follows the row id.
TEST_F(SyncQueueTest, ItemsAreListedAccountsFirstThenByAge) {
    const auto t1 = addItem("transaction", "t1", "create", "{}");
    const auto a1 = addItem("account", "a1", "upsert", "{}");
    const auto other = addItem("budget", "b1", "upsert", std::nullopt);
    const auto t2 = addItem("transaction", "t2", "delete", "{}");
    const auto a2 = addItem("account", "a2", "delete", "{}");
    std::vector<std::int64_t> order;
    for (const auto& item : LocalDbService::getPendingSyncItems()) {
        order.push_back(item.id);
    }
    EXPECT_EQ(order, (std::vector<std::int64_t>{a1, a2, t1, other, t2}));

    EXPECT_EQ(LocalDbService::getPendingSyncItem(other)->payload, std::nullopt);
    EXPECT_EQ(LocalDbService::getPendingSyncItem(a1)->entityId, "a1");
    LocalDbService::removePendingSyncItem(a1);
    EXPECT_EQ(LocalDbService::getPendingSyncItem(a1), std::nullopt);
    // Five items were added and one was removed.
    EXPECT_EQ(LocalDbService::pendingSyncCount(), 4);
}

// Both rows of each table start at 0, so a statement that marked too many rows would show up in
// the text compared.
TEST_F(SyncQueueTest, MarkingSyncedTouchesOnlyTheNamedRow) {
    addTransferPair();
    exec("UPDATE accounts SET issync = 0");
    exec("UPDATE transactions SET issync = 0");
    LocalDbService::markAccountSynced("sav");
    LocalDbService::markTransactionSynced("y");
    // Each row is written as its id followed by its mark, so "sav1" is sav with issync 1. The
    // sorted subselect feeds the rows to group_concat by id, since the function sets no order
    // itself.
    EXPECT_EQ(
        queryText("SELECT group_concat(id || issync) FROM (SELECT * FROM accounts ORDER BY id)"),
        "chk0,sav1");
    EXPECT_EQ(
        queryText(
            "SELECT group_concat(id || issync) FROM (SELECT * FROM transactions ORDER BY id)"),
        "x0,y1");
}

// The other row of a new transfer was deleted with its pair and never reached the server either;
// an item of its own would upload it alone.
TEST_F(SyncQueueTest, ACancelledCreateSettlesTheDeletedPartnerAndDropsItsItem) {
    // The partner is settled both when it has no item and when an update of its own is waiting,
    // which has to be dropped with the create.
    for (const bool partnerQueued : {false, true}) {
        SCOPED_TRACE(partnerQueued ? "partner queued" : "partner without item");
        resetDatabase();
        addTransferPair();
        // The partner is found through the shared group, and addTransferPair puts just x into it.
        exec("UPDATE transactions SET transfer_group_id = 'g' WHERE id = 'y'");
        LocalDbService::addPendingSync("create", "x", "transaction", {{"id", "x"}});
        if (partnerQueued) {
            LocalDbService::addPendingSync("update", "y", "transaction", {{"id", "y"}});
        }
        // This flags both rows as deleted, so by the time the delete of x cancels its create, y is
        // already a deleted partner.
        LocalDbService::softDeleteLocalTransaction("x");
        LocalDbService::addPendingSync("delete", "x", "transaction", {{"id", "x"}});
        // Each entry is the id, then is_deleted, then issync, so "y11" means that y is deleted and
        // marked synced.
        EXPECT_EQ(queryText("SELECT group_concat(id || is_deleted || issync) FROM (SELECT * FROM "
                            "transactions ORDER BY id)"),
                  "x11,y11");
        EXPECT_EQ(LocalDbService::pendingSyncCount(), 0);
    }
}

// x has no item and becomes synced. y still has an update waiting, so marking it synced would hide
// a change that has yet to be uploaded; it stays at 0.
TEST_F(SyncQueueTest, APartnerIsMarkedSyncedOnlyWithoutAnItemOfItsOwn) {
    addTransferPair();
    exec("UPDATE transactions SET issync = 0");
    addItem("transaction", "y", "update", "{}");
    LocalDbService::markTransactionSyncedUnlessQueued("x");
    LocalDbService::markTransactionSyncedUnlessQueued("y");
    EXPECT_EQ(
        queryText(
            "SELECT group_concat(id || issync) FROM (SELECT * FROM transactions ORDER BY id)"),
        "x1,y0");
}

// Once the server has the row, a create that is still queued must go out as an update. The item
// keeps its row id while its payload is rebuilt from the stored row, so payee "Old" gives way to
// the stored value and transfer_transaction_id disappears.
TEST_F(SyncQueueTest, AConfirmedCreateIsRequeuedAsAnUpdateOfTheFullRow) {
    addTransferPair();
    const auto create = addItem("transaction", "x", "create",
                                R"({"id":"x","payee":"Old","transfer_transaction_id":"y",)"
                                R"("field_clocks":{"payee":"000000000001000-00000-d"},)"
                                R"("operation_id":"op1"})");
    const auto update = addItem("transaction", "y", "update", R"({"id":"y"})");
    LocalDbService::requeueConfirmedCreateAsUpdate(create);
    // An item that is not a create is left alone: its short payload is checked unchanged at the
    // end.
    LocalDbService::requeueConfirmedCreateAsUpdate(update);

    const auto requeued = LocalDbService::getPendingSyncItem(create);
    ASSERT_TRUE(requeued);
    EXPECT_EQ(requeued->action, "update");
    EXPECT_EQ(withoutStamps(requeued->payload),
              LocalDbService::getFullTransactionSyncPayload("x")->dump());
    // Still the same write of the item: the server merges it by the same clocks.
    const auto stamps = ordered_json::parse(requeued->payload.value());
    EXPECT_EQ(stamps["field_clocks"], (ordered_json{{"payee", "000000000001000-00000-d"}}));
    EXPECT_EQ(stamps["operation_id"], "op1");
    // Unlike a change that goes through addPendingSync, requeueing does not renew the time,
    // because the user has changed nothing new.
    EXPECT_EQ(requeued->createdAt, "earlier");
    EXPECT_EQ(LocalDbService::getPendingSyncItem(update)->payload, R"({"id":"y"})");
}
