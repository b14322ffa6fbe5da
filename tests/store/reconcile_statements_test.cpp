// SPDX-License-Identifier: GPL-3.0-or-later
// The statements and drafts of reconciliation: tables beside the versioned schema, and the reads
// the reconcile view and the register's cut-off rely on.

#include "store_fixture.h"

namespace {

class ReconcileStatementsTest : public StoreTest {
protected:
    // chk: four rows, two of them cleared in different spellings; sav: one cleared row.
    void addRegisters() {
        addAccount("chk", "Checking");
        addAccount("sav", "Savings");
        addRow("c1", "chk", "2024-01-05", 100000, "2024-01-05T09:00:00.000");
        addRow("c2", "chk", "2024-01-20", -4000, "2024-01-20T09:00:00.000");
        addRow("c3", "chk", "2024-01-31", -1500, "2024-01-31T09:00:00.000");
        addRow("c4", "chk", "2024-02-03", 20000, "2024-02-03T09:00:00.000");
        addRow("c5", "chk", "2024-01-31", 700, "2024-01-31T10:00:00.000");
        addRow("s1", "sav", "2024-01-10", 5000, "2024-01-10T09:00:00.000");
        exec("UPDATE transactions SET clr = 'C' WHERE id IN ('c1', 'c4', 's1')");
        exec("UPDATE transactions SET clr = 'c' WHERE id = 'c3'");
        exec("UPDATE transactions SET clr = '' WHERE id = 'c2'");
    }

    static std::vector<std::string> ids(const std::vector<RegisterTransaction>& rows) {
        std::vector<std::string> result;
        for (const auto& row : rows) {
            result.push_back(row.id);
        }
        return result;
    }

    static ReconcileStatement statement(const char* date, std::int64_t balance) {
        return {.statementDate = date, .endingBalance = balance, .finishedAt = "2024-03-01T10:00"};
    }
};

TEST_F(ReconcileStatementsTest, EveryOpenMakesTheTablesAndTheSchemaVersionStaysFour) {
    addRegisters();
    EXPECT_EQ(queryInteger("SELECT COUNT(*) FROM sqlite_master WHERE name IN "
                           "('reconcile_statements', 'reconcile_drafts')"),
              2);
    // A file of an earlier build: version 4 without the tables.
    exec("DROP TABLE reconcile_statements");
    exec("DROP TABLE reconcile_drafts");
    LocalDbService::closeDatabaseForTesting();

    EXPECT_EQ(LocalDbService::getLastReconcileStatement("chk"), std::nullopt);
    EXPECT_EQ(LocalDbService::getReconciledThrough("chk"), std::nullopt);
    EXPECT_EQ(queryInteger("PRAGMA user_version"), 4);
    EXPECT_EQ(LocalDbService::getLocalTransactions("chk").size(), 5u);
}

TEST_F(ReconcileStatementsTest, TheLastStatementIsTheLatestOfItsOwnAccount) {
    addRegisters();
    LocalDbService::recordReconcileStatement("chk", statement("2024-01-31", 94500));
    LocalDbService::recordReconcileStatement("chk", statement("2024-02-29", 115200));
    LocalDbService::recordReconcileStatement("sav", statement("2024-03-31", 5000));

    EXPECT_EQ(LocalDbService::getLastReconcileStatement("chk"), statement("2024-02-29", 115200));
    EXPECT_EQ(LocalDbService::getReconciledThrough("chk"), "2024-02-29");
    EXPECT_EQ(LocalDbService::getReconciledThrough("sav"), "2024-03-31");
    EXPECT_EQ(LocalDbService::getReconciledThrough("other"), std::nullopt);
    EXPECT_EQ(LocalDbService::getLastReconcileStatement("other"), std::nullopt);
}

// A row is reconciled by the first statement of its account that is not older than it.
TEST_F(ReconcileStatementsTest, TheReconcilingStatementIsTheEarliestOnOrAfterTheRowsDate) {
    addRegisters();
    LocalDbService::recordReconcileStatement("chk", statement("2024-02-29", 1));
    LocalDbService::recordReconcileStatement("chk", statement("2024-01-31", 2));
    LocalDbService::recordReconcileStatement("sav", statement("2024-03-31", 3));
    const struct {
        const char* account;
        const char* rowDate;
        std::optional<std::string> statementDate;
    } cases[] = {
        {"chk", "2024-01-05", "2024-01-31"}, {"chk", "2024-01-31", "2024-01-31"},
        {"chk", "2024-02-01", "2024-02-29"}, {"chk", "2024-03-01", std::nullopt},
        {"sav", "2024-01-10", "2024-03-31"}, {"none", "2024-01-10", std::nullopt},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(std::string(testCase.account) + " " + testCase.rowDate);
        EXPECT_EQ(LocalDbService::getReconcilingStatementDate(testCase.account, testCase.rowDate),
                  testCase.statementDate);
    }
}

TEST_F(ReconcileStatementsTest, UnreconciledRowsByCutOffInRegisterOrder) {
    addRegisters();
    exec("UPDATE transactions SET is_deleted = 1 WHERE id = 'c5'");
    struct Case {
        std::optional<std::string> cutOff;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        // No statement yet: every live row, cleared or not.
        {std::nullopt, {"c1", "c2", "c3", "c4"}},
        // c1 and c3 ("c") are reconciled; c2's empty mark is no mark; c4 is cleared after it.
        {"2024-01-31", {"c2", "c4"}},
        {"2024-02-03", {"c2"}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.cutOff.value_or("none"));
        EXPECT_EQ(ids(LocalDbService::getUnreconciledTransactions("chk", testCase.cutOff)),
                  testCase.expected);
    }
}

TEST_F(ReconcileStatementsTest, TheSessionIsReadAtOneMomentWithItsReconciledTotal) {
    addRegisters();
    LocalDbService::recordReconcileStatement("chk", statement("2024-01-31", 98500));
    auto session = LocalDbService::getReconcileSession("chk");
    EXPECT_EQ(session.lastStatement, statement("2024-01-31", 98500));
    EXPECT_EQ(ids(session.unreconciledRows), (std::vector<std::string>{"c2", "c5", "c4"}));
    EXPECT_EQ(session.reconciledTotal, 98500); // c1 + c3
    EXPECT_EQ(session.draft, std::nullopt);

    // A reconciled row deleted since: the total no longer matches the statement.
    exec("UPDATE transactions SET is_deleted = 1 WHERE id = 'c3'");
    EXPECT_EQ(LocalDbService::getReconcileSession("chk").reconciledTotal, 100000);
    EXPECT_EQ(LocalDbService::getReconcileSession("sav").reconciledTotal, 0); // no statement
}

TEST_F(ReconcileStatementsTest, ADraftIsKeptPerAccountUntilReplacedOrRemoved) {
    addRegisters();
    const ReconcileDraft typed{
        .statementDate = "2024-02-3O", .endingBalance = "1,234", .tickedIds = {"c2", "c5"}};
    LocalDbService::saveReconcileDraft("chk", typed);
    EXPECT_EQ(LocalDbService::getReconcileSession("chk").draft, typed);
    EXPECT_EQ(LocalDbService::getReconcileSession("sav").draft, std::nullopt);

    const ReconcileDraft later{.statementDate = "2024-02-29", .endingBalance = "", .tickedIds = {}};
    LocalDbService::saveReconcileDraft("chk", later);
    EXPECT_EQ(LocalDbService::getReconcileSession("chk").draft, later);
    EXPECT_EQ(queryInteger("SELECT COUNT(*) FROM reconcile_drafts"), 1);

    // A list of ticks it cannot read is no ticks, not a view that cannot open.
    exec("UPDATE reconcile_drafts SET ticked_ids = 'not json'");
    EXPECT_EQ(LocalDbService::getReconcileSession("chk").draft, later);

    LocalDbService::removeReconcileDraft("chk");
    EXPECT_EQ(LocalDbService::getReconcileSession("chk").draft, std::nullopt);
    // Nothing of a reconciliation reaches the queue.
    EXPECT_EQ(LocalDbService::pendingSyncCount(), 0);
}

} // namespace
