// SPDX-License-Identifier: GPL-3.0-or-later
// Finishing a statement commits the cleared marks, an adjustment row with its balances, every
// queue item, the statement and the removal of the draft as one database transaction, or writes
// nothing at all.

#include "services/changes/reconcile_change_service.h"

#include "commit_recorder.h"
#include "services/store/sql_support.h"
#include "store_fixture.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>

namespace {

using Balances = std::vector<std::pair<std::string, std::int64_t>>;

// Every row of every table a finish writes.
std::string storedTables() {
    // The fixed order makes two snapshots of the same contents equal as text.
    return storedRows(
        {"SELECT * FROM transactions ORDER BY id", "SELECT * FROM accounts ORDER BY id",
         "SELECT * FROM pending_sync ORDER BY id", "SELECT * FROM reconcile_statements ORDER BY id",
         "SELECT * FROM reconcile_drafts ORDER BY accountid"});
}

class ReconcileChangeTest : public StoreTest {
protected:
    // chk, reconciled with January (ending 945.00 = j1 - j2): f1 -40.00 (01-20) left outstanding,
    // f2 +200.00 (02-03) cleared since, f3 -30.00 (02-10) and f4 -8.00 (03-05) open.
    void addReconciledRegister() {
        addAccount("chk", "Checking");
        addRow("j1", "chk", "2024-01-05", 100000, "2024-01-05T09:00:00.000");
        addRow("j2", "chk", "2024-01-10", -5500, "2024-01-10T09:00:00.000");
        addRow("f1", "chk", "2024-01-20", -4000, "2024-01-20T09:00:00.000");
        addRow("f2", "chk", "2024-02-03", 20000, "2024-02-03T09:00:00.000");
        addRow("f3", "chk", "2024-02-10", -3000, "2024-02-10T09:00:00.000");
        addRow("f4", "chk", "2024-03-05", -800, "2024-03-05T09:00:00.000");
        exec("UPDATE transactions SET clr = 'C' WHERE id IN ('j1', 'j2', 'f2')");
        // Fills in the running balances, which become 100000, 94500, 90500, 110500, 107500 and
        // 106700 in date order.
        LocalDbService::recalculateLocalAccountBalanceFrom("chk", "", 1, "", "");
        LocalDbService::recordReconcileStatement(
            "chk", {.statementDate = "2024-01-31", .endingBalance = 94500, .finishedAt = "x"});
        // Gives a successful finish a draft to remove, and a refused one a draft that has to
        // survive.
        LocalDbService::saveReconcileDraft(
            "chk", {.statementDate = "2024-02-29", .endingBalance = "", .tickedIds = {"f1"}});
    }

    // The February statement: 945.00 + 200.00 - 40.00 - 30.00 = 1075.00.
    static StatementFinish february(std::int64_t endingBalance = 107500) {
        // f2 is not ticked because it is already cleared and counts without a tick. Any other
        // ending balance leaves a difference: 107450 - 107500 = -50.
        return {.accountId = "chk",
                .statementDate = "2024-02-29",
                .endingBalance = endingBalance,
                .tickedIds = {"f1", "f3"},
                .adjustment = std::nullopt};
    }

    // EXPECT_EQ records a wrong count but does not stop the helper, so an empty queue returns null
    // JSON instead of reading items[0]. The caller's at() then throws, which also fails the test.
    nlohmann::json payloadOf(const std::string& id) {
        const auto items = queueItemsFor(id);
        EXPECT_EQ(items.size(), 1u) << id;
        return items.empty() ? nlohmann::json() : nlohmann::json::parse(*items[0].payload);
    }

    // A count other than one comes back as text such as "0 items", which equals no action, so the
    // failed comparison shows the count.
    std::string actionOf(const std::string& id) {
        const auto items = queueItemsFor(id);
        return items.size() == 1 ? items[0].action : std::to_string(items.size()) + " items";
    }
};

TEST_F(ReconcileChangeTest, AFinishMarksTheTickedRowsRecordsTheStatementInOneCommit) {
    addReconciledRegister();
    // Clearing a row leaves its amount alone, so the finish must not move any running balance.
    const Balances balances = registerBalances("chk");
    // Made after the fixture's own writes, so that only the commits of the finish are counted.
    CommitRecorder commits;
    ReconcileChangeService::finishStatement(february());

    EXPECT_EQ(commits.rowsPerCommit.size(), 1u);
    // Without COALESCE a NULL mark would make the whole entry NULL, and group_concat would leave
    // f4 out instead of showing it as unmarked.
    EXPECT_EQ(queryText("SELECT group_concat(id || ':' || COALESCE(clr, '-'), ' ') FROM "
                        "(SELECT id, clr FROM transactions ORDER BY id)"),
              "f1:C f2:C f3:C f4:- j1:C j2:C");
    for (const char* id : {"f1", "f3"}) {
        EXPECT_EQ(actionOf(id), "update");
        EXPECT_EQ(payloadOf(id).at("clr"), "C");
        EXPECT_EQ(
            queryInteger(std::string("SELECT issync FROM transactions WHERE id = '") + id + "'"),
            0);
    }
    // f2 was cleared before the finish, so it is not written again and only f1 and f3 have items.
    EXPECT_EQ(LocalDbService::pendingSyncCount(), 2);
    EXPECT_EQ(registerBalances("chk"), balances);
    EXPECT_EQ(LocalDbService::getLastReconcileStatement("chk")->endingBalance, 107500);
    EXPECT_EQ(LocalDbService::getReconciledThrough("chk"), "2024-02-29");
    EXPECT_EQ(LocalDbService::getReconcileSession("chk").draft, std::nullopt);
    EXPECT_EQ(LocalDbService::getReconcileSession("chk").reconciledTotal, 107500);
}

TEST_F(ReconcileChangeTest, AnAdjustmentIsANewClearedRowWithBalancesAndOneCreateItem) {
    addReconciledRegister();
    // The register explains 107500, so the adjustment has to be exactly 107450 - 107500 = -50.
    auto finish = february(107450); // a bank fee of 0.50 the register lacks
    finish.adjustment = ConfirmedAdjustment{.id = "adj", .amount = -50};
    CommitRecorder commits;
    ReconcileChangeService::finishStatement(finish);

    EXPECT_EQ(commits.rowsPerCommit.size(), 1u);
    const auto rows = LocalDbService::getLocalTransactions("chk");
    const auto adjustment =
        std::find_if(rows.begin(), rows.end(), [](const auto& row) { return row.id == "adj"; });
    // Has to stop the test here, since the end iterator must not be dereferenced below.
    ASSERT_NE(adjustment, rows.end());
    // Taking the statement's date puts the row between f3 (02-10) and f4 (03-05), so only f4's
    // balance moves, from 106700 to 106650.
    EXPECT_EQ(adjustment->transactionDate, "2024-02-29");
    EXPECT_EQ(adjustment->payee, "Reconciliation adjustment");
    EXPECT_EQ(adjustment->amount, -50);
    EXPECT_EQ(adjustment->clr, "C");
    // Balances recalculated from the adjustment's place on.
    EXPECT_EQ(registerBalances("chk"), (Balances{{"j1", 100000},
                                                 {"j2", 94500},
                                                 {"f1", 90500},
                                                 {"f2", 110500},
                                                 {"f3", 107500},
                                                 {"adj", 107450},
                                                 {"f4", 106650}}));
    EXPECT_EQ(currentBalance("chk"), 106650);
    // One "create" that carries the mark to the server.
    EXPECT_EQ(actionOf("adj"), "create");
    const auto payload = payloadOf("adj");
    EXPECT_EQ(payload.at("clr"), "C");
    EXPECT_EQ(payload.at("amount"), -50);
    EXPECT_EQ(payload.at("payee"), "Reconciliation adjustment");
    EXPECT_EQ(payload.at("accountid"), "chk");
    // The updates of f1 and f3, and the adjustment's create. Its mark needs no update item of its
    // own.
    EXPECT_EQ(LocalDbService::pendingSyncCount(), 3);
    EXPECT_EQ(LocalDbService::getReconcileSession("chk").reconciledTotal, 107450);
}

// Covers refusals by the service's own checks and by triggers that fail a write partway. Either
// way the tables must be as they were before the call.
TEST_F(ReconcileChangeTest, AFinishThatCannotStandWritesNothing) {
    struct Case {
        const char* name;
        std::string arrangement; // SQL run before the store is looked at
        std::function<StatementFinish()> finish;
        std::string message; // empty: SQLite's own error
    };
    // The cases capture this lambda by reference, so it has to be declared before them and outlive
    // them.
    const auto withAdjustment = [](std::int64_t balance, std::int64_t amount) {
        auto finish = february(balance);
        finish.adjustment = ConfirmedAdjustment{.id = "adj", .amount = amount};
        return finish;
    };
    // The ending balances are chosen so that the rule under test is the one that refuses. With f3
    // changed to -3100 the register explains 107400, and 107500 - 107400 is the $1.00 in the
    // message. With f3 deleted, 94500 + 20000 - 4000 = 110500 leaves no difference, so the check
    // of the ticked rows has to catch it.
    const std::vector<Case> cases = {
        {"a difference without an adjustment", "", [] { return february(107450); },
         "The register no longer explains the statement: the difference is -$0.50, not $0.00."},
        {"an adjustment that is not the difference", "",
         [&withAdjustment] { return withAdjustment(107450, -40); },
         "The register no longer explains the statement: the difference is -$0.50, not -$0.40."},
        {"an adjustment of nothing", "", [&withAdjustment] { return withAdjustment(107500, 0); },
         "An adjustment of $0.00 explains nothing."},
        {"a row changed since the view was read",
         "UPDATE transactions SET amount = -3100 WHERE id = 'f3'", [] { return february(); },
         "The register no longer explains the statement: the difference is $1.00, not $0.00."},
        {"a ticked row deleted since", "UPDATE transactions SET is_deleted = 1 WHERE id = 'f3'",
         [] { return february(110500); },
         "A ticked row is no longer an uncleared row of this statement."},
        {"a ticked row after the statement date", "",
         [] {
             // Allows for f4's -800, as 107500 - 800 = 106700, so that only the row's date is
             // wrong.
             auto finish = february(106700);
             finish.tickedIds.push_back("f4");
             return finish;
         },
         "A ticked row is no longer an uncleared row of this statement."},
        {"a statement date not after the last one", "",
         [] {
             // The rows cleared up to 01-31 already come to 94500, so with nothing ticked the
             // amounts agree and only the date can be refused.
             auto finish = february(94500);
             finish.statementDate = "2024-01-31";
             finish.tickedIds.clear();
             return finish;
         },
         "The statement date must be after the last reconciled statement (2024-01-31)."},
        {"the queue refuses the marks",
         "CREATE TRIGGER refuse BEFORE INSERT ON pending_sync BEGIN SELECT RAISE(ABORT, "
         "'refused'); END",
         [] { return february(); }, ""},
        {"the balances of the adjustment are refused",
         "CREATE TRIGGER refuse BEFORE UPDATE OF current_balance ON accounts BEGIN SELECT "
         "RAISE(ABORT, 'refused'); END",
         [&withAdjustment] { return withAdjustment(107450, -50); }, ""},
        {"the statement is refused after the marks and the adjustment",
         "CREATE TRIGGER refuse BEFORE INSERT ON reconcile_statements BEGIN SELECT "
         "RAISE(ABORT, 'refused'); END",
         [&withAdjustment] { return withAdjustment(107450, -50); }, ""},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Each case needs a new store: the arrangements change rows, and the triggers share one
        // name, so creating a second in the same database would fail.
        resetDatabase();
        addReconciledRegister();
        if (!testCase.arrangement.empty()) {
            exec(testCase.arrangement);
        }
        // Taken after the arrangement, whose changes belong to the expected state.
        const std::string before = storedTables();
        try {
            ReconcileChangeService::finishStatement(testCase.finish());
            ADD_FAILURE() << "the finish was not refused";
        } catch (const SQLite::Exception& error) {
            // SQLite::Exception is itself a std::exception, so its handler has to come first. It
            // is accepted only where the case gives no message.
            EXPECT_TRUE(testCase.message.empty()) << error.what();
        } catch (const std::exception& error) {
            // The message is a std::string, so this compares the text and not two pointers.
            EXPECT_EQ(error.what(), testCase.message);
        }
        EXPECT_EQ(storedTables(), before);
        // SQLite refuses a BEGIN inside an open transaction, so this would throw if the failed
        // finish had not ended its own.
        EXPECT_NO_THROW(exec("BEGIN; COMMIT;")); // no transaction was left open
    }
}

} // namespace
