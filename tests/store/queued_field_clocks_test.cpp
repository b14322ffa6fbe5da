// SPDX-License-Identifier: GPL-3.0-or-later

#include "common/field_clock.h"
#include "store_fixture.h"

#include <algorithm>
#include <set>

using nlohmann::json;
using nlohmann::ordered_json;

class QueuedFieldClocksTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        addAccount("chk", "Checking");
        addRow("r", "chk", "2024-01-04", -150, "2024-01-04T09:00:00.000");
    }

    // Changes the stored row by the statement, then queues the update as the change service
    // does, with the row as it was before.
    void edit(const std::string& id, const std::string& assignments) {
        const auto before = LocalDbService::getFullTransactionSyncPayload(id);
        exec("UPDATE transactions SET " + assignments + " WHERE id = '" + id + "'");
        LocalDbService::addPendingSync("update", id, "transaction", {{"id", id}}, before);
    }

    // The payload of the entity's one queue item.
    json queued(const std::string& id) {
        const auto items = queueItemsFor(id);
        EXPECT_EQ(items.size(), 1u) << id;
        return items.empty() ? json() : json::parse(items[0].payload.value_or("null"));
    }

    static std::vector<std::string> clockedFields(const json& payload) {
        std::vector<std::string> names;
        for (const auto& [name, clock] : payload["field_clocks"].items()) {
            EXPECT_TRUE(FieldClock::parse(clock.get<std::string>())) << clock;
            names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

// The server applies only the fields an item has clocks for: an edit clocks exactly those it
// changed, so that it cannot overwrite another device's change of the others.
TEST_F(QueuedFieldClocksTest, AnEditClocksOnlyTheFieldsItChanged) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"payee = 'Bakery'", {"payee"}},
        {"amount = -99", {"amount"}},
        {"clr = 'C'", {"clr"}},
        {"transaction_date = '2024-02-01', comment = 'rolls'", {"comment", "transaction_date"}},
        {"checknumber = '12', category = 'Food'", {"category", "checknumber"}},
        {"payee = payee", {}},
    };
    for (const auto& [assignments, expected] : cases) {
        resetDatabase();
        addAccount("chk", "Checking");
        addRow("r", "chk", "2024-01-04", -150, "2024-01-04T09:00:00.000");
        edit("r", assignments);
        const auto payload = queued("r");
        EXPECT_EQ(clockedFields(payload), expected) << assignments;
        // Every other key stays, for servers that write rows whole.
        EXPECT_EQ(payload["amount"], queryInteger("SELECT amount FROM transactions"))
            << assignments;
        EXPECT_TRUE(payload.contains("payee")) << assignments;
    }
}

// Changes folded into one item keep the clocks of every field any of them changed, each at its
// latest change; every write of the item has a new operation id.
TEST_F(QueuedFieldClocksTest, FoldedChangesKeepTheUnionOfTheirClocks) {
    LocalDbService::addPendingSync("create", "r", "transaction",
                                   {{"id", "r"},
                                    {"accountid", "chk"},
                                    {"transaction_date", "2024-01-04"},
                                    {"payee", "P"},
                                    {"amount", -150}});
    const auto created = queued("r");
    EXPECT_EQ(clockedFields(created),
              (std::vector<std::string>{"accountid", "amount", "payee", "transaction_date"}));
    EXPECT_EQ(created["created_at"], "2024-01-04T09:00:00.000");

    edit("r", "payee = 'Bakery'");
    const auto afterPayee = queued("r");
    edit("r", "comment = 'rolls'");
    const auto afterComment = queued("r");
    EXPECT_EQ(queueItemsFor("r")[0].action, "create");
    EXPECT_EQ(
        clockedFields(afterComment),
        (std::vector<std::string>{"accountid", "amount", "comment", "payee", "transaction_date"}));
    const auto clocks = afterComment["field_clocks"];
    EXPECT_EQ(clocks["amount"], created["field_clocks"]["amount"]);
    EXPECT_GT(clocks["payee"], clocks["amount"]);
    EXPECT_GT(clocks["comment"], clocks["payee"]);
    EXPECT_EQ(clocks["payee"], afterPayee["field_clocks"]["payee"]);
    std::set<std::string> operations = {created["operation_id"], afterPayee["operation_id"],
                                        afterComment["operation_id"]};
    EXPECT_EQ(operations.size(), 3u);

    // Once uploaded, the row's later edit and delete fold into one delete with every clock.
    exec("DELETE FROM pending_sync");
    edit("r", "amount = -200");
    exec("UPDATE transactions SET is_deleted = 1 WHERE id = 'r'");
    LocalDbService::addPendingSync("delete", "r", "transaction", {{"id", "r"}});
    const auto deleted = queued("r");
    EXPECT_EQ(queueItemsFor("r")[0].action, "delete");
    EXPECT_EQ(clockedFields(deleted), (std::vector<std::string>{"amount", "is_deleted"}));
    EXPECT_GT(deleted["field_clocks"]["is_deleted"], deleted["field_clocks"]["amount"]);
}

// An edit of one row of a transfer moves the other's date and amount: an item the other row
// already has keeps its own clocks and takes the edit's clock for what moved.
TEST_F(QueuedFieldClocksTest, TheOtherRowOfATransferTakesTheClockOfWhatMoved) {
    addAccount("sav", "Savings");
    addRow("p", "sav", "2024-01-04", 150, "2024-01-04T09:00:00.000");
    exec("UPDATE transactions SET transfer_group_id = 'g', transaction_type = 'transfer'");
    exec("UPDATE transactions SET transfer_accountid = 'sav' WHERE id = 'r'");
    exec("UPDATE transactions SET transfer_accountid = 'chk' WHERE id = 'p'");
    edit("p", "comment = 'own note'");
    const auto ownClock = queued("p")["field_clocks"]["comment"];

    const auto before = LocalDbService::getFullTransactionSyncPayload("r");
    exec("UPDATE transactions SET amount = -300 WHERE id = 'r'");
    exec("UPDATE transactions SET amount = 300 WHERE id = 'p'");
    LocalDbService::addPendingSync("update", "r", "transaction", {{"id", "r"}}, before);

    const auto partner = queued("p");
    EXPECT_EQ(partner["amount"], 300);
    EXPECT_EQ(clockedFields(partner), (std::vector<std::string>{"amount", "comment"}));
    EXPECT_EQ(partner["field_clocks"]["comment"], ownClock);
    EXPECT_EQ(partner["field_clocks"]["amount"], queued("r")["field_clocks"]["amount"]);
}

// A change made after a download is newer than every change the download brought, even one
// stamped ahead of this device's wall clock.
TEST_F(QueuedFieldClocksTest, ADownloadMovesTheDevicesClockPastWhatItBrought) {
    const FieldClock ahead{9999999999999, 7, "other"};
    const json record = {{"id", "seen"},
                         {"updated_at", "2024-05-05T05:05:05Z"},
                         {"field_clocks", {{"payee", ahead.text()}, {"amount", "not a clock"}}}};
    LocalDbService::saveTransactions(json::array({record}));
    edit("r", "payee = 'Later'");
    const auto clock = FieldClock::parse(queued("r")["field_clocks"]["payee"].get<std::string>());
    ASSERT_TRUE(clock);
    EXPECT_EQ(clock->milliseconds, ahead.milliseconds);
    EXPECT_EQ(clock->counter, ahead.counter + 1);
    EXPECT_NE(clock->device, ahead.device);
}

// The server makes the other row of a transfer from its first row's create, texts included. An
// edit of the first row's texts folded into that create before the upload must not reach the
// other row, which keeps its own here: the other row gets an item carrying them, clocked later.
TEST_F(QueuedFieldClocksTest, AnEditFoldedIntoATransfersCreateLeavesTheOtherRowsTexts) {
    addAccount("sav", "Savings");
    addRow("p", "sav", "2024-01-04", 150, "2024-01-04T09:00:00.000");
    exec("UPDATE transactions SET transfer_group_id = 'g', transaction_type = 'transfer', "
         "payee = 'Move', category = 'Savings'");
    LocalDbService::addPendingSync("create", "r", "transaction",
                                   {{"id", "r"},
                                    {"accountid", "chk"},
                                    {"payee", "Move"},
                                    {"category", "Savings"},
                                    {"amount", -150},
                                    {"transfer_accountid", "sav"},
                                    {"transfer_transaction_id", "p"}});
    edit("r", "amount = -200");
    EXPECT_TRUE(queueItemsFor("p").empty()) << "the amount is the pair's, the server mirrors it";

    edit("r", "payee = 'Move to savings', category = 'Monthly'");
    const auto create = queued("r");
    const auto partner = queued("p");
    EXPECT_EQ(queueItemsFor("p").at(0).action, "update");
    EXPECT_EQ(partner["payee"], "Move");
    EXPECT_EQ(partner["category"], "Savings");
    EXPECT_EQ(clockedFields(partner), (std::vector<std::string>{"category", "payee"}));
    EXPECT_GT(partner["field_clocks"]["payee"], create["field_clocks"]["payee"]);
    EXPECT_GT(queueItemsFor("p").at(0).id, queueItemsFor("r").at(0).id);
}
