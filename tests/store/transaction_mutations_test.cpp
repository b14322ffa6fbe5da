// SPDX-License-Identifier: GPL-3.0-or-later

#include "store_fixture.h"

#include <algorithm>
#include <functional>

namespace {

using Balances = std::vector<std::pair<std::string, std::int64_t>>;

// Sets just what a plain payment or deposit needs: a negative amount is a payment, a positive one
// a deposit. The fields not set here keep the defaults of NewLocalTransaction.
NewLocalTransaction manualRow(std::string id, std::string accountId, std::string date,
                              std::int64_t amount) {
    NewLocalTransaction row;
    row.id = std::move(id);
    row.accountId = std::move(accountId);
    row.transactionDate = std::move(date);
    row.payee = "Payee";
    row.amount = amount;
    return row;
}

// The two rows of a transfer as the transaction dialog writes them.
void insertTransfer(const std::string& id, const std::string& accountId,
                    const std::string& partnerId, const std::string& partnerAccountId,
                    const std::string& date, std::int64_t amount, const std::string& group) {
    auto entered = manualRow(id, accountId, date, amount);
    entered.checknumber = "101";
    entered.sourceTransferName = partnerAccountId;
    entered.transferAccountId = partnerAccountId;
    entered.transferGroupId = group;
    entered.transactionType = "transfer";
    LocalDbService::insertLocalTransaction(entered);

    // The partner mirrors the entered row: it has the negated amount, the two accounts swapped and
    // the same group, which is what ties the pair together. A row of 300 in chk gives one of -300
    // in sav. Neither insert computes balances, so the caller recalculates both accounts.
    auto partner = manualRow(partnerId, partnerAccountId, date, -amount);
    partner.sourceTransferName = accountId;
    partner.transferAccountId = accountId;
    partner.transferGroupId = group;
    partner.transactionType = "transfer";
    LocalDbService::insertLocalTransaction(partner);
}

// Recalculates the row's account from the row's own position onwards, which is what an insert
// needs. The amount belongs to the position because, on one date, deposits sort before payments. A
// failed assertion here leaves this helper but not the calling test.
void recalculateFromRow(const std::string& id) {
    const auto found = LocalDbService::getLocalTransactionPosition(id);
    ASSERT_TRUE(found) << id;
    LocalDbService::recalculateLocalAccountBalanceFrom(
        found->accountId, found->transactionDate, found->amount, found->createdAtText(), found->id);
}

// Edits one field of a row and passes every other one through unchanged, as the dialogs do.
using Edit = TransactionEdit;

// Searches just the two accounts that addRegisters creates and throws if neither lists the row, so
// a mistyped id or a deleted row stops the test instead of producing a blank edit.
Edit currentValues(const std::string& id) {
    for (const auto& accountId : {"chk", "sav"}) {
        for (const auto& row : LocalDbService::getLocalTransactions(accountId)) {
            if (row.id == id) {
                return TransactionEdit::of(row);
            }
        }
    }
    throw std::runtime_error("No live row " + id);
}

// The edit is a copy and its id is set here, so the row written is the one named in the call even
// if the edit was built from another.
LocalTransactionMutationResult applyEdit(const std::string& id, Edit edit) {
    edit.id = id;
    return LocalDbService::updateLocalTransaction(edit);
}

} // namespace

// Writing a row and computing balances are separate steps: an edit or delete returns the earliest
// changed position for each account, and a recalculation must follow before the stored balances
// are right again. The tests check both halves, the positions returned and the balances that
// result.
class TransactionMutationsTest : public StoreTest {
protected:
    // chk: a1 +1000 (01-01), x -150 (01-04, transfer to sav), a2 -200 (01-05), a3 -300 (01-10)
    // sav: b1 +500 (01-03), y +150 (01-04, transfer from chk)
    void addRegisters() {
        addAccount("chk", "Checking");
        addAccount("sav", "Savings");
        addRow("a1", "chk", "2024-01-01", 1000, "2024-01-01T09:00:00.000");
        addRow("x", "chk", "2024-01-04", -150, "2024-01-04T09:00:00.000");
        addRow("a2", "chk", "2024-01-05", -200, "2024-01-05T09:00:00.000");
        addRow("a3", "chk", "2024-01-10", -300, "2024-01-10T09:00:00.000");
        addRow("b1", "sav", "2024-01-03", 500, "2024-01-03T09:00:00.000");
        addRow("y", "sav", "2024-01-04", 150, "2024-01-04T09:00:00.000");
        // One statement links both rows, each pointing at the account of the other, so x and y
        // form a complete transfer in group 'g'.
        exec("UPDATE transactions SET transfer_group_id = 'g', transaction_type = 'transfer', "
             "transfer_accountid = CASE id WHEN 'x' THEN 'sav' ELSE 'chk' END, "
             "source_transfer_name = CASE id WHEN 'x' THEN 'Savings' ELSE 'Checking' END "
             "WHERE id IN ('x', 'y')");
        // Starting at the first row of each account fills in all running balances: chk becomes
        // 1000, 850, 650 and 350, and sav becomes 500 and 650.
        recalculateFromRow("a1");
        recalculateFromRow("b1");
    }
    // The column is spliced into the SQL, so an expression would work too. NULL comes back as
    // '<null>', which keeps it apart from a stored text.
    std::string textOf(const std::string& id, const std::string& column) {
        return queryText("SELECT COALESCE(" + column +
                         ", '<null>') FROM transactions WHERE id = '" + id + "'");
    }
    std::int64_t integerOf(const std::string& id, const std::string& column) {
        return queryInteger("SELECT " + column + " FROM transactions WHERE id = '" + id + "'");
    }
    // The row must exist, since the optional is dereferenced unchecked. The result is a copy, so a
    // position read before a change still describes the old place afterwards.
    TransactionPosition positionOf(const std::string& id) {
        return *LocalDbService::getLocalTransactionPosition(id);
    }
    // Recalculates after a change, as the change services do, and checks the balances it hands
    // on to the window: every stored row after the row before the position, in order.
    void recalculate(LocalTransactionMutationResult result) {
        // Fills balancesByAccount in the result, which is why this helper takes its own copy.
        LocalDbService::recalculateFrom(result);
        // Each account with a reported position must get exactly one list of balances.
        ASSERT_EQ(result.balancesByAccount.size(), result.earliestPositionByAccount.size());
        for (const auto& [accountId, balances] : result.balancesByAccount) {
            const Balances stored = registerBalances(accountId);
            auto from = stored.begin();
            // Without a row before the position, the change reaches back to the start of the
            // register and the list must cover all its rows.
            if (balances->rowBefore) {
                from = std::find_if(stored.begin(), stored.end(), [&](const auto& row) {
                    return row.first == *balances->rowBefore;
                });
                ASSERT_NE(from, stored.end()) << *balances->rowBefore;
                // The row before the change keeps its balance, so the expected list starts after
                // it. When a2 changes from -200 to -250, the row before is x, and the list holds
                // a2 with 600 and a3 with 300.
                ++from;
            }
            EXPECT_EQ(Balances(from, stored.end()), balances->rows) << accountId;
        }
    }
};

// Each case makes one change on fresh registers and compares the full running balances of both
// accounts, including the row order. Moving a3 to 2023-12-31, for instance, puts it first: -300,
// then 1000 more gives 700, then 550 and 350. For transfers both accounts must follow, whichever
// row of the pair was changed.
TEST_F(TransactionMutationsTest, BalancesFollowEveryKindOfChange) {
    struct Case {
        const char* name;
        std::function<void()> change;
        Balances checking;
        Balances savings;
    };
    // Reads the stored values, changes what the case names and writes the whole edit back. The
    // cases hold this lambda by reference, so it has to be declared before them and outlive their
    // run.
    auto editAndRecalculate = [this](const std::string& id, std::function<void(Edit&)> tweak) {
        Edit edit = currentValues(id);
        tweak(edit);
        recalculate(applyEdit(id, edit));
    };
    // The expected savings for cases that touch checking alone: 500, then 150 more gives 650.
    const Balances savingsBefore = {{"b1", 500}, {"y", 650}};
    const std::vector<Case> cases = {
        {"insert a payment between rows",
         [] {
             // The new row falls between a2 and a3, so 650 becomes 550 at n, and a3 ends at 250
             // instead of 350.
             LocalDbService::insertLocalTransaction(manualRow("n", "chk", "2024-01-07", -100));
             recalculateFromRow("n");
         },
         {{"a1", 1000}, {"x", 850}, {"a2", 650}, {"n", 550}, {"a3", 250}},
         savingsBefore},
        {"change an amount",
         [&] { editAndRecalculate("a2", [](Edit& e) { e.amount = -250; }); },
         {{"a1", 1000}, {"x", 850}, {"a2", 600}, {"a3", 300}},
         savingsBefore},
        {"move a row to a later date",
         [&] { editAndRecalculate("a2", [](Edit& e) { e.transactionDate = "2024-01-12"; }); },
         {{"a1", 1000}, {"x", 850}, {"a3", 550}, {"a2", 350}},
         savingsBefore},
        {"move a row to an earlier date",
         [&] { editAndRecalculate("a3", [](Edit& e) { e.transactionDate = "2023-12-31"; }); },
         {{"a3", -300}, {"a1", 700}, {"x", 550}, {"a2", 350}},
         savingsBefore},
        {"turn a payment into a deposit",
         [&] { editAndRecalculate("a2", [](Edit& e) { e.amount = 200; }); },
         {{"a1", 1000}, {"x", 850}, {"a2", 1050}, {"a3", 750}},
         savingsBefore},
        {"delete a row",
         [&] { recalculate(LocalDbService::softDeleteLocalTransaction("a2")); },
         {{"a1", 1000}, {"x", 850}, {"a3", 550}},
         savingsBefore},
        {"change a transfer's amount",
         [&] { editAndRecalculate("x", [](Edit& e) { e.amount = -400; }); },
         {{"a1", 1000}, {"x", 600}, {"a2", 400}, {"a3", 100}},
         {{"b1", 500}, {"y", 900}}},
        {"move a transfer to an earlier date from its partner row",
         [&] { editAndRecalculate("y", [](Edit& e) { e.transactionDate = "2023-12-30"; }); },
         {{"x", -150}, {"a1", 850}, {"a2", 650}, {"a3", 350}},
         {{"y", 150}, {"b1", 650}}},
        {"delete a transfer from its partner row",
         [&] { recalculate(LocalDbService::softDeleteLocalTransaction("y")); },
         {{"a1", 1000}, {"a2", 800}, {"a3", 500}},
         {{"b1", 500}}},
        {"insert a transfer",
         [] {
             insertTransfer("z", "chk", "w", "sav", "2024-01-02", 300, "g2");
             // Each half of the transfer lies in an account of its own, so each needs a
             // recalculation; leaving out the second would keep w at its stored 0 and the rows
             // after it at their old balances.
             recalculateFromRow("z");
             recalculateFromRow("w");
         },
         {{"a1", 1000}, {"z", 1300}, {"x", 1150}, {"a2", 950}, {"a3", 650}},
         {{"w", -300}, {"b1", 200}, {"y", 350}}},
    };
    for (const auto& testCase : cases) {
        // The changes are stored as functions and run here, after the reset, so each starts from
        // the registers as addRegisters leaves them.
        resetDatabase();
        addRegisters();
        testCase.change();
        EXPECT_EQ(registerBalances("chk"), testCase.checking) << testCase.name;
        EXPECT_EQ(registerBalances("sav"), testCase.savings) << testCase.name;
        // The account's current balance must equal the running balance of its last row. Every case
        // leaves at least one row in each account, so back() has something to read.
        EXPECT_EQ(currentBalance("chk"), testCase.checking.back().second) << testCase.name;
        EXPECT_EQ(currentBalance("sav"), testCase.savings.back().second) << testCase.name;
    }
}

// An insert leaves the balance at 0 although the amount is -1234, so a caller that skips the
// recalculation shows a wrong register. The row also starts unsynced, which marks it as still to
// be uploaded.
TEST_F(TransactionMutationsTest, InsertStoresAnUnsyncedRowWithBalanceZero) {
    addAccount("chk", "Checking");
    auto row = manualRow("n", "chk", "2024-03-01", -1234);
    row.checknumber = "42";
    row.category = "Food";
    LocalDbService::insertLocalTransaction(row);

    const auto stored = LocalDbService::getTransactions("chk").at(0);
    const auto text = [&](const char* column) { return sqlValueToText(valueOf(stored, column)); };
    EXPECT_EQ(valueOf(stored, "balance"), SqlValue(std::int64_t{0}));
    EXPECT_EQ(valueOf(stored, "amount"), SqlValue(std::int64_t{-1234}));
    EXPECT_EQ(valueOf(stored, "issync"), SqlValue(std::int64_t{0}));
    EXPECT_EQ(valueOf(stored, "is_deleted"), SqlValue(std::int64_t{0}));
    EXPECT_EQ(text("checknumber"), "42");
    EXPECT_EQ(text("category"), "Food");
    EXPECT_EQ(text("transaction_type"), "manual");
    // Optional fields that were not set must be stored as NULL, not as some blank text.
    for (const char* column : {"comment", "clr", "source_transfer_name", "transfer_accountid",
                               "transfer_group_id", "deleted_at"}) {
        EXPECT_TRUE(isNull(valueOf(stored, column))) << column;
    }
    EXPECT_FALSE(text("created_at").empty());
    // Both times come out equal, so a row that has not been edited can be recognized by them.
    EXPECT_EQ(text("created_at"), text("updated_at"));
}

// None of these fields affects the order or the amounts, so the result has no position and no
// recalculation is needed. The row is still written, so it must be reported as changed, become
// unsynced and get a new updated_at.
TEST_F(TransactionMutationsTest, EditingOnlyTextsReturnsNoPosition) {
    const std::vector<std::pair<const char*, std::function<void(Edit&)>>> edits = {
        {"payee", [](Edit& e) { e.payee = "Other"; }},
        {"category", [](Edit& e) { e.category = std::nullopt; }},
        {"comment", [](Edit& e) { e.comment = "new comment"; }},
        {"checknumber", [](Edit& e) { e.checknumber = "77"; }},
        {"clr", [](Edit& e) { e.clr = "C"; }},
    };
    for (const auto& [name, tweak] : edits) {
        resetDatabase();
        addRegisters();
        // Gives every row known marks, so a write to any of them shows. The category is set here
        // so that clearing it in the second edit is a real change.
        exec("UPDATE transactions SET updated_at = 'old', issync = 1, category = 'Rent'");
        Edit edit = currentValues("a2");
        tweak(edit);
        const auto result = applyEdit("a2", edit);
        EXPECT_TRUE(result.earliestPositionByAccount.empty()) << name;
        EXPECT_EQ(result.changedIds, std::vector<std::string>{"a2"}) << name;
        EXPECT_EQ(currentValues("a2").payee, edit.payee) << name;
        EXPECT_EQ(currentValues("a2").category, edit.category) << name;
        EXPECT_EQ(currentValues("a2").comment, edit.comment) << name;
        EXPECT_EQ(currentValues("a2").checknumber, edit.checknumber) << name;
        EXPECT_EQ(currentValues("a2").clr, edit.clr) << name;
        EXPECT_EQ(integerOf("a2", "issync"), 0) << name;
        EXPECT_NE(textOf("a2", "updated_at"), "old") << name;
        // The registers hold six rows and just a2 may be written, so five must keep the old time.
        EXPECT_EQ(queryInteger("SELECT COUNT(*) FROM transactions WHERE updated_at = 'old'"), 5)
            << name;
    }
    // The partner of a transfer is written too (its sync mark), so the window must show it anew.
    Edit edit = currentValues("x");
    edit.payee = "Other";
    // The order of the reported ids is not part of what is promised here, so they are sorted
    // before the comparison.
    auto written = applyEdit("x", edit).changedIds;
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"x", "y"}));
}

// Balances go stale from the earlier of the two places onwards. When a2 moves from 2024-01-05 to
// 2024-02-01, a3 on 2024-01-10 changes as well, so starting at the new place would miss it.
TEST_F(TransactionMutationsTest, EditReportsTheEarlierOfTheOldAndNewPosition) {
    struct Case {
        const char* name;
        std::function<void(Edit&)> tweak;
        bool expectNewPosition;
    };
    // The last two cases keep the date and change the amount. Turned into a deposit, a2 sorts
    // before payments of the same day, so its new position is the earlier one. A larger payment
    // does not move forward, so the old position is expected.
    const std::vector<Case> cases = {
        {"moved later", [](Edit& e) { e.transactionDate = "2024-02-01"; }, false},
        {"moved earlier", [](Edit& e) { e.transactionDate = "2023-01-01"; }, true},
        {"payment turned deposit", [](Edit& e) { e.amount = 5; }, true},
        {"payment made larger", [](Edit& e) { e.amount = -999; }, false},
    };
    for (const auto& testCase : cases) {
        resetDatabase();
        addRegisters();
        // Has to be read before the edit, because the old position can no longer be looked up
        // afterwards.
        const auto before = positionOf("a2");
        Edit edit = currentValues("a2");
        testCase.tweak(edit);
        const auto result = applyEdit("a2", edit);
        const auto after = positionOf("a2");
        ASSERT_EQ(result.earliestPositionByAccount.size(), 1u) << testCase.name;
        EXPECT_EQ(result.earliestPositionByAccount[0].first, "chk") << testCase.name;
        EXPECT_EQ(result.earliestPositionByAccount[0].second,
                  testCase.expectNewPosition ? after : before)
            << testCase.name;
    }
}

// The partner takes over the new date and the negated amount, 2500 becoming -2500, while its payee
// and cleared mark stay its own. Both rows move from 2024-01-04 to 2024-01-20, so the old position
// is the earlier one in each account.
TEST_F(TransactionMutationsTest, AnEditedTransferMovesItsPartnerAlong) {
    addRegisters();
    // y starts synced and cleared, so the test can see that the first mark is reset and the second
    // is kept.
    exec("UPDATE transactions SET issync = 1, clr = 'C' WHERE id = 'y'");
    const auto oldX = positionOf("x");
    const auto oldY = positionOf("y");
    Edit edit = currentValues("x");
    edit.amount = 2500;
    edit.transactionDate = "2024-01-20";
    edit.payee = "Renamed";
    const auto result = applyEdit("x", edit);

    EXPECT_EQ(integerOf("y", "amount"), -2500);
    EXPECT_EQ(textOf("y", "transaction_date"), "2024-01-20");
    EXPECT_EQ(textOf("y", "payee"), "Payee"); // its own texts and cleared mark stay
    EXPECT_EQ(textOf("y", "clr"), "C");
    EXPECT_EQ(integerOf("y", "issync"), 0);
    // Equal times show that the pair is written with one timestamp.
    EXPECT_EQ(textOf("y", "updated_at"), textOf("x", "updated_at"));
    ASSERT_EQ(result.earliestPositionByAccount.size(), 2u);
    EXPECT_EQ(*result.positionFor("chk"), oldX);
    EXPECT_EQ(*result.positionFor("sav"), oldY);
}

// The cleared mark belongs to one row of the pair: x gets it and y stays without. No position is
// reported, yet y is still marked unsynced, although its amount and date are unchanged.
TEST_F(TransactionMutationsTest, FlippingTheClearedMarkOfATransferTouchesNoBalance) {
    addRegisters();
    exec("UPDATE transactions SET issync = 1");
    Edit edit = currentValues("x");
    edit.clr = "C";
    EXPECT_TRUE(applyEdit("x", edit).earliestPositionByAccount.empty());
    EXPECT_EQ(textOf("x", "clr"), "C");
    EXPECT_EQ(textOf("y", "clr"), "<null>");
    EXPECT_EQ(integerOf("y", "amount"), 150);
    EXPECT_EQ(textOf("y", "transaction_date"), "2024-01-04");
    EXPECT_EQ(integerOf("y", "issync"), 0);
}

// Deleting x or y must give the same outcome, so the loop runs the same checks for both.
TEST_F(TransactionMutationsTest, DeletingEitherRowOfATransferDeletesBoth) {
    for (const std::string deleted : {"x", "y"}) {
        resetDatabase();
        addRegisters();
        // The positions reported after the delete are those the rows held before it, so they are
        // read first.
        const auto oldX = positionOf("x");
        const auto oldY = positionOf("y");
        const auto result = LocalDbService::softDeleteLocalTransaction(deleted);
        EXPECT_EQ(integerOf("x", "is_deleted"), 1) << deleted;
        EXPECT_EQ(integerOf("y", "is_deleted"), 1) << deleted;
        // Marks are 0 or 1, so a sum of 0 means that both rows are unsynced.
        EXPECT_EQ(integerOf("x", "issync") + integerOf("y", "issync"), 0) << deleted;
        EXPECT_NE(textOf("x", "deleted_at"), "<null>") << deleted;
        EXPECT_EQ(textOf("x", "deleted_at"), textOf("y", "deleted_at")) << deleted;
        ASSERT_EQ(result.earliestPositionByAccount.size(), 2u) << deleted;
        EXPECT_EQ(*result.positionFor("chk"), oldX) << deleted;
        EXPECT_EQ(*result.positionFor("sav"), oldY) << deleted;
        // Four of the six rows remain, so the count leaves out deleted rows, although they are
        // still stored.
        EXPECT_EQ(LocalDbService::transactionCount(), 4) << deleted;
    }
}

// a2 and a3 now hold the same blank group. If that counted as a pair, setting a2 to -1 would turn
// a3 into 1, and deleting a2 would take a3 with it.
TEST_F(TransactionMutationsTest, AnEmptyTransferGroupIsNoGroup) {
    addRegisters();
    exec("UPDATE transactions SET transfer_group_id = '' WHERE id IN ('a2', 'a3')");
    Edit edit = currentValues("a2");
    edit.amount = -1;
    const auto result = applyEdit("a2", edit);
    EXPECT_EQ(result.earliestPositionByAccount.size(), 1u);
    EXPECT_EQ(integerOf("a3", "amount"), -300);

    LocalDbService::softDeleteLocalTransaction("a2");
    EXPECT_EQ(integerOf("a3", "is_deleted"), 0);
}

// A row that is already deleted is treated like one that was never stored: edit and delete both
// throw the same StateError, with the id in its text, and write nothing.
TEST_F(TransactionMutationsTest, MissingOrDeletedRowsAreNotFound) {
    addRegisters();
    LocalDbService::softDeleteLocalTransaction("a2");
    // Set after the delete of a2, so that the setup's own write does not count in the check at the
    // end.
    exec("UPDATE transactions SET updated_at = 'old'");
    const std::vector<std::pair<std::string, std::function<void(const std::string&)>>> calls = {
        {"edit",
         [](const std::string& id) {
             // Every value apart from the id is an ordinary one, so the id is what makes the call
             // fail.
             LocalDbService::updateLocalTransaction(
                 {.id = id, .transactionDate = "2024-01-01", .payee = "P", .amount = -1});
         }},
        {"delete", [](const std::string& id) { LocalDbService::softDeleteLocalTransaction(id); }},
    };
    for (const auto& [name, call] : calls) {
        for (const std::string id : {"a2", "nope"}) {
            try {
                call(id);
                // Reached just when the call does not throw; without it a silent success would
                // pass unnoticed.
                ADD_FAILURE() << name << " " << id << " succeeded";
            } catch (const StateError& error) {
                EXPECT_EQ(std::string(error.what()), "Local transaction not found: " + id);
            }
        }
    }
    EXPECT_EQ(queryInteger("SELECT COUNT(*) FROM transactions WHERE updated_at <> 'old'"), 0);
}

// A transfer is written as two rows, so a failure on the second must also undo the first.
// Otherwise x would hold -999 while y still held 150, and the pair would no longer cancel out.
TEST_F(TransactionMutationsTest, AFailedEditOrDeleteLeavesThePairAsItWas) {
    addRegisters();
    exec("UPDATE transactions SET updated_at = 'old', issync = 1");
    // The partner refuses the change after the row itself has been written.
    exec("CREATE TRIGGER refuse BEFORE UPDATE ON transactions WHEN OLD.id = 'y' "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    Edit edit = currentValues("x");
    // Changing the amount forces a write of the partner, which is what sets off the trigger.
    edit.amount = -999;
    EXPECT_ANY_THROW(applyEdit("x", edit));
    EXPECT_ANY_THROW(LocalDbService::softDeleteLocalTransaction("x"));

    EXPECT_EQ(integerOf("x", "amount"), -150);
    // Looks at all rows and at each column that an edit or delete marks, so a leftover from either
    // failed call is counted.
    EXPECT_EQ(queryInteger("SELECT COUNT(*) FROM transactions WHERE updated_at <> 'old' OR "
                           "issync <> 1 OR is_deleted <> 0"),
              0);
    // A new transaction can begin, so neither failed call left its own open.
    EXPECT_NO_THROW(exec("BEGIN; COMMIT;"));
}
