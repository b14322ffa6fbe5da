// SPDX-License-Identifier: GPL-3.0-or-later

#include "store_fixture.h"

// Runs account mutations through LocalDbService and checks two places: the row in accounts and the
// item waiting in pending_sync. storedRow renders the row as JSON text, so a test can require the
// queued payload to equal the stored row character for character. Where a payload is checked
// against storedRow, the row is read after the mutation, so a payload built from older values
// would not match. The later tests cover several mutations before an upload, ids that have no
// account, and a queue insert that is refused.
class AccountMutationsTest : public StoreTest {
protected:
    // json_object writes its keys in argument order, so the order here is part of what the payload
    // comparisons check. The id is pasted between single quotes and must not contain one itself.
    std::string storedRow(const std::string& id) {
        return queryText("SELECT json_object('id', id, 'userid', userid, 'name', name, "
                         "'account_type', account_type, 'current_balance', current_balance, "
                         "'updated_at', updated_at, 'is_deleted', is_deleted, 'deleted_at', "
                         "deleted_at, 'issync', issync) FROM accounts WHERE id = '" +
                         id + "'");
    }
};

TEST_F(AccountMutationsTest, AddingQueuesTheNewRow) {
    LocalDbService::insertLocalAccount("savings", "acc-1", "Rainy Day");
    // The timestamp is set during the insert and cannot be known beforehand, so it is read back.
    // The rest of the expected text is spelled out by hand, which fixes the defaults of a new
    // account: null userid, balance 0, not deleted, issync 0.
    const auto updatedAt = queryText("SELECT updated_at FROM accounts WHERE id = 'acc-1'");
    const std::string expected = R"({"id":"acc-1","userid":null,"name":"Rainy Day",)"
                                 R"("account_type":"savings","current_balance":0,"updated_at":")" +
                                 updatedAt + R"(","is_deleted":0,"deleted_at":null,"issync":0})";
    EXPECT_EQ(storedRow("acc-1"), expected);

    const auto items = queueItemsFor("acc-1");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].entityType, "account");
    EXPECT_EQ(items[0].action, "upsert");
    EXPECT_EQ(items[0].payload, expected);
    EXPECT_EQ(logLinesStartingWith("Queued account sync"),
              std::vector<std::string>{"Queued account sync: acc-1 Rainy Day"});
}

TEST_F(AccountMutationsTest, EditingWritesTheBalanceClearsUseridAndQueuesTheStoredRow) {
    addAccount("acc-1", "Old");
    // Gives every column checked below a value the edit has to replace. No WHERE is needed because
    // acc-1 is the only account.
    exec("UPDATE accounts SET userid = 'server-user', updated_at = 'old', current_balance = 5");
    LocalDbService::updateLocalAccount("acc-1", "credit", -4200, "New");

    const auto row = storedRow("acc-1");
    // The fragment spans four neighbouring keys, so it matches only while storedRow lists userid,
    // name, account_type and current_balance in this order.
    EXPECT_NE(row.find(R"("userid":null,"name":"New","account_type":"credit",)"
                       R"("current_balance":-4200)"),
              std::string::npos)
        << row;
    EXPECT_NE(queryText("SELECT updated_at FROM accounts"), "old");
    EXPECT_EQ(queryInteger("SELECT issync FROM accounts"), 0);
    const auto items = queueItemsFor("acc-1");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].action, "upsert");
    EXPECT_EQ(items[0].payload, row);
}

TEST_F(AccountMutationsTest, DeletingLeavesTheRegisterAlone) {
    addAccount("acc-1", "Checking");
    addAccount("acc-2", "Savings");
    addRow("t1", "acc-1", "2024-01-01", 100, "2024-01-01T00:00:00.000", 100);
    LocalDbService::softDeleteLocalAccount("acc-1");

    EXPECT_EQ(LocalDbService::accountCount(), 1);
    // The transaction of the deleted account still counts as live: deleting an account does not
    // cascade to its rows.
    EXPECT_EQ(LocalDbService::transactionCount(), 1);
    // The comparison yields 1 when both stamps are the same value. COALESCE turns a missing
    // deleted_at into an empty string, so the result would be 0 rather than NULL.
    EXPECT_EQ(queryText("SELECT COALESCE(deleted_at, '') = updated_at FROM accounts "
                        "WHERE id = 'acc-1'"),
              "1");
    const auto items = queueItemsFor("acc-1");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].action, "delete");
    EXPECT_EQ(items[0].payload, storedRow("acc-1"));
}

TEST_F(AccountMutationsTest, ChangesBeforeAnUploadFoldIntoOneItem) {
    struct Case {
        const char* name;
        bool edit;
        bool remove;
        std::string expectedAction;
    };
    for (const auto& testCase :
         std::vector<Case>{{"added and edited", true, false, "upsert"},
                           {"added and deleted", false, true, "delete"},
                           {"added, edited, deleted", true, true, "delete"}}) {
        // Each case inserts acc-1 again, so it must not meet the row or the queue item of the case
        // before.
        resetDatabase();
        LocalDbService::insertLocalAccount("checking", "acc-1", "First");
        if (testCase.edit) {
            LocalDbService::updateLocalAccount("acc-1", "checking", 0, "Second");
        }
        if (testCase.remove) {
            LocalDbService::softDeleteLocalAccount("acc-1");
        }
        const auto items = queueItemsFor("acc-1");
        // ASSERT rather than EXPECT, because items[0] below must exist.
        ASSERT_EQ(items.size(), 1u) << testCase.name;
        // The last mutation decides the action: insert, edit and delete end as a single "delete",
        // even though no upsert was ever sent.
        EXPECT_EQ(items[0].action, testCase.expectedAction) << testCase.name;
        EXPECT_EQ(items[0].payload, storedRow("acc-1")) << testCase.name;
    }
}

TEST_F(AccountMutationsTest, EditingOrDeletingAMissingAccountQueuesNothing) {
    // An unknown id is not an error. The edit must not create the account either, which the row
    // count at the end confirms.
    EXPECT_NO_THROW(LocalDbService::updateLocalAccount("nope", "checking", 0, "X"));
    EXPECT_NO_THROW(LocalDbService::softDeleteLocalAccount("nope"));
    EXPECT_EQ(LocalDbService::pendingSyncCount(), 0);
    EXPECT_EQ(queryInteger("SELECT COUNT(*) FROM accounts"), 0);
}

TEST_F(AccountMutationsTest, AQueueFailureKeepsTheAccountChangeAndReachesTheCaller) {
    LocalDbService::database(); // creates the tables the trigger refers to
    exec("CREATE TRIGGER refuse BEFORE INSERT ON pending_sync "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // The account row and its queue item are not undone together: the exception reaches the caller
    // while the account stays stored. A caller must not read the exception as "nothing was saved".
    EXPECT_ANY_THROW(LocalDbService::insertLocalAccount("checking", "acc-1", "Kept"));
    EXPECT_EQ(LocalDbService::accountCount(), 1);
    EXPECT_EQ(LocalDbService::pendingSyncCount(), 0);
}
