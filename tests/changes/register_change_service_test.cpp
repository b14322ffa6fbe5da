// SPDX-License-Identifier: GPL-3.0-or-later
// Each register change commits its rows, the balances of every account it touches and its queue
// item as one database transaction, or writes nothing at all.

#include "services/changes/register_change_service.h"

#include "commit_recorder.h"
#include "services/store/sql_support.h"
#include "store_fixture.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <algorithm>
#include <functional>
#include <limits>

namespace {

using Balances = std::vector<std::pair<std::string, std::int64_t>>;

// Every row of the three tables the changes write.
std::string storedTables() {
    return storedRows({"SELECT * FROM transactions ORDER BY id",
                       "SELECT * FROM accounts ORDER BY id",
                       "SELECT * FROM pending_sync ORDER BY id"});
}

TransactionEdit storedEdit(const std::string& id) {
    SQLite::Statement query(LocalDbService::database(), "SELECT * FROM transactions WHERE id = ?");
    query.bind(1, id);
    if (!query.executeStep()) {
        throw std::runtime_error("No row " + id);
    }
    return TransactionEdit::of(RegisterTransaction::fromJson(store::readRow(query)));
}

TransactionEdit editedAmount(const std::string& id, std::int64_t amount) {
    TransactionEdit edit = storedEdit(id);
    edit.amount = amount;
    return edit;
}

} // namespace

class RegisterChangeTest : public StoreTest {
protected:
    // chk: a1 +1000 (01-01), x -150 (01-04, transfer to sav), a2 -200 (01-05)
    // sav: b1 +500 (01-03), y +150 (01-04, transfer from chk)
    // All synced, with balances as stored by a download and no queue item.
    void addRegisters() {
        addAccount("chk", "Checking");
        addAccount("sav", "Savings");
        addRow("a1", "chk", "2024-01-01", 1000, "2024-01-01T09:00:00.000");
        addRow("x", "chk", "2024-01-04", -150, "2024-01-04T09:00:00.000");
        addRow("a2", "chk", "2024-01-05", -200, "2024-01-05T09:00:00.000");
        addRow("b1", "sav", "2024-01-03", 500, "2024-01-03T09:00:00.000");
        addRow("y", "sav", "2024-01-04", 150, "2024-01-04T09:00:00.000");
        exec("UPDATE transactions SET transfer_group_id = 'g', transaction_type = 'transfer', "
             "transfer_accountid = CASE id WHEN 'x' THEN 'sav' ELSE 'chk' END "
             "WHERE id IN ('x', 'y')");
        LocalDbService::recalculateLocalAccountBalanceFrom("chk", "", 1, "", "");
        LocalDbService::recalculateLocalAccountBalanceFrom("sav", "", 1, "", "");
    }

    Account account(const std::string& id) {
        for (const auto& account : LocalDbService::getLocalAccounts()) {
            if (account.id == id) {
                return account;
            }
        }
        throw std::runtime_error("No account " + id);
    }

    // A new row as the transaction dialog makes it, and for a transfer its partner.
    NewTransactionRows newRows(const std::string& date, std::int64_t amount,
                               const std::optional<std::string>& transferTo) {
        TransactionFieldTexts fields;
        fields.payee = "Grocer";
        fields.category = "Food";
        return newTransactionRows(fields, date, amount, account("chk"),
                                  transferTo ? std::optional(account(*transferTo)) : std::nullopt,
                                  {.row = "n",
                                   .transferGroup = transferTo ? "g2" : "",
                                   .partner = transferTo ? "p" : ""});
    }

    // The action and payload of the row's one item, without what each write of an item adds
    // (the clocks of the fields the change set, its operation id).
    std::string payloadOf(const std::string& id) {
        const auto items = queueItemsFor(id);
        return items.size() == 1 ? items[0].action + " " + withoutStamps(items[0].payload)
                                 : std::to_string(items.size()) + " items";
    }

    static std::string withoutStamps(const std::optional<std::string>& payload) {
        auto object = nlohmann::ordered_json::parse(payload.value_or("{}"));
        object.erase("field_clocks");
        object.erase("operation_id");
        return object.dump();
    }

    // The fields the row's one item has clocks for, so the server applies, in name order.
    std::vector<std::string> clockedFieldsOf(const std::string& id) {
        const auto items = queueItemsFor(id);
        std::vector<std::string> names;
        if (items.size() == 1) {
            const auto payload = nlohmann::json::parse(items[0].payload.value_or("{}"));
            for (const auto& [name, clock] : payload["field_clocks"].items()) {
                names.push_back(name);
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string fullPayload(const std::string& id) {
        return LocalDbService::getFullTransactionSyncPayload(id)->dump();
    }
};

TEST_F(RegisterChangeTest, ANewRowIsWrittenBalancedAndQueuedInOneCommit) {
    struct Case {
        const char* name;
        std::optional<std::string> transferTo;
        Balances checking;
        Balances savings;
    };
    const std::vector<Case> cases = {
        {"manual row",
         std::nullopt,
         {{"a1", 1000}, {"n", 900}, {"x", 750}, {"a2", 550}},
         {{"b1", 500}, {"y", 650}}},
        {"transfer",
         "sav",
         {{"a1", 1000}, {"n", 900}, {"x", 750}, {"a2", 550}},
         {{"b1", 500}, {"p", 600}, {"y", 750}}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        resetDatabase();
        addRegisters();
        const auto rows = newRows("2024-01-03", -100, testCase.transferTo);
        CommitRecorder commits;
        const auto changed = RegisterChangeService::addTransaction(rows);

        EXPECT_EQ(commits.rowsPerCommit.size(), 1u);
        ASSERT_NE(changed.positionFor("chk"), nullptr);
        EXPECT_EQ(changed.positionFor("chk")->transactionDate, "2024-01-03");
        EXPECT_EQ(changed.positionFor("sav") != nullptr, testCase.transferTo.has_value());
        EXPECT_EQ(registerBalances("chk"), testCase.checking);
        EXPECT_EQ(registerBalances("sav"), testCase.savings);
        EXPECT_EQ(currentBalance("chk"), 550);
        EXPECT_EQ(currentBalance("sav"), testCase.savings.back().second);
        // The row's created_at travels with it: the register orders a day's rows by it.
        auto created = newTransactionPayload(rows);
        created["created_at"] = queryText("SELECT created_at FROM transactions WHERE id = 'n'");
        EXPECT_EQ(payloadOf("n"), "create " + created.dump());
        EXPECT_EQ(clockedFieldsOf("n"),
                  (std::vector<std::string>{"accountid", "amount", "category", "checknumber", "clr",
                                            "comment", "payee", "transaction_date",
                                            "transfer_accountid"}));
        EXPECT_TRUE(queueItemsFor("p").empty());
        EXPECT_EQ(LocalDbService::pendingSyncCount(), 1);
    }
}

TEST_F(RegisterChangeTest, AnEditRecalculatesEveryAccountItMovesAndQueuesTheFullRow) {
    struct Case {
        const char* name;
        TransactionEdit (*edit)();
        Balances checking;
        Balances savings;
        std::vector<std::string> clocked; // the fields the edit changed
    };
    const std::vector<Case> cases = {
        {"a payment moved before the first row",
         [] {
             auto edit = storedEdit("a2");
             edit.transactionDate = "2023-12-31";
             return edit;
         },
         {{"a2", -200}, {"a1", 800}, {"x", 650}},
         {{"b1", 500}, {"y", 650}},
         {"transaction_date"}},
        {"a new amount on one side of a transfer",
         [] { return editedAmount("x", -400); },
         {{"a1", 1000}, {"x", 600}, {"a2", 400}},
         {{"b1", 500}, {"y", 900}},
         {"amount"}},
        {"a payee only",
         [] {
             auto edit = storedEdit("a1");
             edit.payee = "Employer";
             return edit;
         },
         {{"a1", 1000}, {"x", 850}, {"a2", 650}},
         {{"b1", 500}, {"y", 650}},
         {"payee"}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        resetDatabase();
        addRegisters();
        const TransactionEdit edit = testCase.edit();
        CommitRecorder commits;
        RegisterChangeService::editTransaction(edit);

        EXPECT_EQ(commits.rowsPerCommit.size(), 1u);
        EXPECT_EQ(registerBalances("chk"), testCase.checking);
        EXPECT_EQ(registerBalances("sav"), testCase.savings);
        EXPECT_EQ(currentBalance("chk"), testCase.checking.back().second);
        EXPECT_EQ(currentBalance("sav"), testCase.savings.back().second);
        EXPECT_EQ(payloadOf(edit.id), "update " + fullPayload(edit.id));
        EXPECT_EQ(clockedFieldsOf(edit.id), testCase.clocked);
        EXPECT_EQ(LocalDbService::pendingSyncCount(), 1);
    }
}

TEST_F(RegisterChangeTest, AnEditKeepsTheClearedMarkAsStored) {
    struct Case {
        const char* windowMark; // in the copy the dialog edits
        const char* storedMark; // written after the window read the row
        const char* stored;     // the mark and payee after the edit
    };
    for (const auto& [windowMark, storedMark, stored] :
         {Case{"NULL", "'C'", "C Employer"}, Case{"'C'", "NULL", "none Employer"}}) {
        SCOPED_TRACE(windowMark);
        resetDatabase();
        addRegisters();
        exec(std::string("UPDATE transactions SET clr = ") + windowMark + " WHERE id = 'a1'");
        auto edit = storedEdit("a1");
        edit.payee = "Employer";
        // As a download while the dialog is open does.
        exec(std::string("UPDATE transactions SET clr = ") + storedMark + " WHERE id = 'a1'");

        RegisterChangeService::editTransaction(edit);
        EXPECT_EQ(queryText("SELECT COALESCE(clr, 'none') || ' ' || payee FROM transactions "
                            "WHERE id = 'a1'"),
                  stored);
        EXPECT_EQ(payloadOf("a1"), "update " + fullPayload("a1"));
        // The stored mark is not this edit's: its clock would overwrite the server's.
        EXPECT_EQ(clockedFieldsOf("a1"), std::vector<std::string>{"payee"});
    }
}

TEST_F(RegisterChangeTest, ADeleteTakesThePairRecalculatesBothAccountsAndQueuesOneDelete) {
    addRegisters();
    CommitRecorder commits;
    const auto changed = RegisterChangeService::deleteTransaction("y");

    EXPECT_EQ(commits.rowsPerCommit.size(), 1u);
    // Both registers changed from the pair's date on; the rows before it are as they were.
    for (const char* account : {"chk", "sav"}) {
        ASSERT_NE(changed.positionFor(account), nullptr) << account;
        EXPECT_EQ(changed.positionFor(account)->transactionDate, "2024-01-04") << account;
    }
    EXPECT_EQ(registerBalances("chk"), (Balances{{"a1", 1000}, {"a2", 800}}));
    EXPECT_EQ(registerBalances("sav"), (Balances{{"b1", 500}}));
    EXPECT_EQ(currentBalance("chk"), 800);
    EXPECT_EQ(currentBalance("sav"), 500);
    EXPECT_EQ(payloadOf("y"), R"(delete {"id":"y"})");
    EXPECT_EQ(clockedFieldsOf("y"), std::vector<std::string>{"is_deleted"});
    EXPECT_EQ(LocalDbService::pendingSyncCount(), 1);
}

// A transfer goes up as one create item for its first row that carries the partner, and the
// server deletes both rows of a transfer for a delete of either. So once the pair is deleted, no
// item of either row may be left that would write a row as not deleted: the server would hold a
// one-sided transfer that the next download brings back. A pair the server never had leaves
// nothing at all to upload, and both rows need nothing more.
TEST_F(RegisterChangeTest, ADeletedTransferLeavesNoItemThatWouldBringARowBack) {
    struct Case {
        const char* name;
        std::function<void()> changes;  // the user's changes, in order
        std::vector<std::string> queue; // what goes up next, in order
        std::string transfers;          // each transfer row: id, is_deleted, issync
    };
    const auto addTransfer = [this] {
        RegisterChangeService::addTransaction(newRows("2024-01-02", -100, "sav"));
    };
    const auto editPayee = [](const std::string& id) {
        auto edit = storedEdit(id);
        edit.payee = "Landlord";
        RegisterChangeService::editTransaction(edit);
    };
    const auto remove = [](const std::string& id) { RegisterChangeService::deleteTransaction(id); };
    // n and p are the new transfer (n carries p in its create), x and y one the server has.
    const std::vector<Case> cases = {
        {"new transfer, partner edited, deleted through the first row",
         [&] {
             addTransfer();
             editPayee("p");
             remove("n");
         },
         {},
         "n11,p11,x01,y01"},
        {"new transfer, partner edited, deleted through the partner",
         [&] {
             addTransfer();
             editPayee("p");
             remove("p");
         },
         {},
         "n11,p11,x01,y01"},
        {"new transfer, partner cleared, deleted through the first row",
         [&] {
             addTransfer();
             RegisterChangeService::setTransactionCleared("p", true);
             remove("n");
         },
         {},
         "n11,p11,x01,y01"},
        {"new transfer deleted through the partner",
         [&] {
             addTransfer();
             remove("p");
         },
         {},
         "n11,p11,x01,y01"},
        {"new transfer, first row edited, deleted through it",
         [&] {
             addTransfer();
             editPayee("n");
             remove("n");
         },
         {},
         "n11,p11,x01,y01"},
        {"new transfer, first row edited, deleted through the partner",
         [&] {
             addTransfer();
             editPayee("n");
             remove("p");
         },
         {},
         "n11,p11,x01,y01"},
        // The delete of the one row takes both on the server; the partner row is settled by the
        // next download, as after any delete of a transfer.
        {"uploaded transfer, partner edited, deleted through the first row",
         [&] {
             editPayee("y");
             remove("x");
         },
         {"delete x"},
         "x10,y10"},
        {"uploaded transfer, partner edited, deleted through the partner",
         [&] {
             editPayee("y");
             remove("y");
         },
         {"delete y"},
         "x10,y10"},
        {"uploaded transfer, both rows edited, deleted through the first row",
         [&] {
             editPayee("x");
             editPayee("y");
             remove("x");
         },
         {"delete x"},
         "x10,y10"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        resetDatabase();
        addRegisters();
        testCase.changes();

        std::vector<std::string> queue;
        for (const auto& item : LocalDbService::getPendingSyncItems()) {
            queue.push_back(item.action + " " + item.entityId);
        }
        EXPECT_EQ(queue, testCase.queue);
        EXPECT_EQ(queryText("SELECT group_concat(id || is_deleted || issync) FROM (SELECT * FROM "
                            "transactions WHERE transfer_group_id <> '' ORDER BY id)"),
                  testCase.transfers);
    }
}

// An edit of one row moves its partner's date and amount. The partner's own queued item held the
// partner as queued: sent after the edit it would move the pair back on the server, and the next
// download would undo the edit here.
TEST_F(RegisterChangeTest, AnEditOfATransferRowBringsThePartnersQueuedItemUpToDate) {
    addRegisters();
    auto partnerEdit = storedEdit("y");
    partnerEdit.payee = "Own words";
    RegisterChangeService::editTransaction(partnerEdit);
    const auto partnerItem = queueItemsFor("y").at(0);

    auto edit = storedEdit("x");
    edit.transactionDate = "2024-01-09";
    edit.amount = -175;
    RegisterChangeService::editTransaction(edit);

    const auto refreshed = queueItemsFor("y");
    ASSERT_EQ(refreshed.size(), 1u);
    EXPECT_EQ(refreshed[0].id, partnerItem.id);
    EXPECT_EQ(refreshed[0].action, "update");
    EXPECT_EQ(withoutStamps(refreshed[0].payload), fullPayload("y"));
    const auto sent = nlohmann::json::parse(*refreshed[0].payload);
    // The partner keeps its own change's clock; what the edit moved takes the edit's clock,
    // which the server mirrors onto it as well.
    const auto edited = nlohmann::json::parse(*queueItemsFor("x").at(0).payload);
    EXPECT_EQ(sent["field_clocks"]["payee"],
              nlohmann::json::parse(*partnerItem.payload)["field_clocks"]["payee"]);
    EXPECT_EQ(sent["field_clocks"]["amount"], edited["field_clocks"]["amount"]);
    EXPECT_EQ(sent["field_clocks"]["transaction_date"], edited["field_clocks"]["transaction_date"]);
    EXPECT_EQ(sent["field_clocks"].size(), 3u);
    EXPECT_EQ(sent["transaction_date"], "2024-01-09");
    EXPECT_EQ(sent["amount"], 175);
    EXPECT_EQ(sent["payee"], "Own words");
}

TEST_F(RegisterChangeTest, TheClearedMarkChangesOnlyTheMarkOfTheRowAsStored) {
    addRegisters();
    // Written after the window loaded its copy of the row, as a download between chunks does.
    exec("UPDATE transactions SET payee = 'Downloaded', clr = 'c' WHERE id = 'x'");
    exec("UPDATE transactions SET updated_at = 'before' WHERE id = 'y'");
    const std::string partnerBefore = fullPayload("y");

    CommitRecorder commits;
    EXPECT_EQ(RegisterChangeService::setTransactionCleared("x", true), std::nullopt); // "c"
    EXPECT_TRUE(commits.rowsPerCommit.empty());
    EXPECT_EQ(LocalDbService::pendingSyncCount(), 0);

    // The row handed back is the stored one, which the window shows in place of its copy.
    const auto uncleared = RegisterChangeService::setTransactionCleared("x", false);
    ASSERT_TRUE(uncleared.has_value());
    EXPECT_EQ(uncleared->clr, std::nullopt);
    EXPECT_EQ(uncleared->payee, "Downloaded");
    EXPECT_EQ(uncleared->balance, 850);
    EXPECT_EQ(queryText("SELECT COALESCE(clr, 'none') || ' ' || payee FROM transactions "
                        "WHERE id = 'x'"),
              "none Downloaded");
    const auto cleared = RegisterChangeService::setTransactionCleared("x", true);
    ASSERT_TRUE(cleared.has_value());
    EXPECT_EQ(cleared->clr, "C");
    EXPECT_FALSE(cleared->isSynced);
    EXPECT_EQ(queryText("SELECT clr || ' ' || payee || ' ' || issync FROM transactions "
                        "WHERE id = 'x'"),
              "C Downloaded 0");
    EXPECT_EQ(commits.rowsPerCommit.size(), 2u);

    EXPECT_EQ(fullPayload("y"), partnerBefore);
    EXPECT_EQ(queryInteger("SELECT issync FROM transactions WHERE id = 'y'"), 1);
    EXPECT_EQ(registerBalances("chk"), (Balances{{"a1", 1000}, {"x", 850}, {"a2", 650}}));
    EXPECT_EQ(payloadOf("x"), "update " + fullPayload("x"));
    EXPECT_EQ(clockedFieldsOf("x"), std::vector<std::string>{"clr"});
}

TEST_F(RegisterChangeTest, AFailureInAnyStepWritesNothingOfTheChange) {
    struct Operation {
        const char* name;
        std::function<void()> change;
        bool recalculates;
    };
    const std::vector<Operation> operations = {
        {"new row",
         [this] {
             RegisterChangeService::addTransaction(newRows("2024-01-02", -10, std::nullopt));
         },
         true},
        {"new transfer",
         [this] { RegisterChangeService::addTransaction(newRows("2024-01-02", -10, "sav")); },
         true},
        {"edit", [] { RegisterChangeService::editTransaction(editedAmount("a1", 700)); }, true},
        {"edit of a transfer",
         [] { RegisterChangeService::editTransaction(editedAmount("y", 90)); }, true},
        {"delete", [] { RegisterChangeService::deleteTransaction("x"); }, true},
        {"cleared mark", [] { RegisterChangeService::setTransactionCleared("a2", true); }, false},
    };
    const std::vector<std::pair<const char*, const char*>> faults = {
        {"the queue step", "CREATE TRIGGER refuse BEFORE INSERT ON pending_sync "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END"},
        {"the balance step", "CREATE TRIGGER refuse BEFORE UPDATE OF current_balance ON accounts "
                             "BEGIN SELECT RAISE(ABORT, 'refused'); END"},
    };
    for (const auto& [faultName, trigger] : faults) {
        for (const auto& operation : operations) {
            if (std::string(faultName) == "the balance step" && !operation.recalculates) {
                continue;
            }
            SCOPED_TRACE(std::string(operation.name) + ", refused in " + faultName);
            resetDatabase();
            addRegisters();
            exec(trigger);
            const std::string before = storedTables();
            EXPECT_THROW(operation.change(), SQLite::Exception);
            EXPECT_EQ(storedTables(), before);
            EXPECT_NO_THROW(exec("BEGIN; COMMIT;")); // no transaction was left open
        }
    }
}

TEST_F(RegisterChangeTest, ChangesOfRowsThatAreNotThereOrCannotBeCarriedWriteNothing) {
    constexpr auto lowest = std::numeric_limits<std::int64_t>::min();
    constexpr auto highest = std::numeric_limits<std::int64_t>::max();
    struct Case {
        const char* name;
        std::string arrangement; // SQL run before the store is looked at
        std::function<void()> change;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"edit of a missing row", "",
         [] {
             auto edit = storedEdit("a1");
             edit.id = "gone";
             RegisterChangeService::editTransaction(edit);
         },
         "Local transaction not found: gone"},
        {"delete of a deleted row", "UPDATE transactions SET is_deleted = 1 WHERE id = 'a2'",
         [] { RegisterChangeService::deleteTransaction("a2"); }, "Local transaction not found: a2"},
        {"cleared mark of a missing row", "",
         [] { RegisterChangeService::setTransactionCleared("gone", true); },
         "Local transaction not found: gone"},
        {"a transfer of the lowest amount, which has no opposite", "",
         [] { RegisterChangeService::editTransaction(editedAmount("x", lowest)); },
         "The amount -9223372036854775808 cents has no opposite amount, so no transfer can "
         "carry it"},
        {"a balance beyond the largest amount", "",
         [this] {
             RegisterChangeService::addTransaction(newRows("2024-01-02", highest, std::nullopt));
         },
         "The sum of 1000 and 9223372036854775807 cents is beyond the largest amount that can be "
         "kept"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        resetDatabase();
        addRegisters();
        if (!testCase.arrangement.empty()) {
            exec(testCase.arrangement);
        }
        const std::string before = storedTables();
        try {
            testCase.change();
            ADD_FAILURE() << "the change was not refused";
        } catch (const std::exception& error) {
            EXPECT_EQ(error.what(), testCase.message);
        }
        EXPECT_EQ(storedTables(), before);
    }
}
