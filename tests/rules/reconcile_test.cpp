// SPDX-License-Identifier: GPL-3.0-or-later

#include "rules/reconcile.h"

#include "rules/reconcile_form.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

// Checks the arithmetic and the form of reconciling a register with bank statements, all in cents.
// Cleared rows dated up to the last statement count as reconciled; their total, the rows cleared
// since and the newly ticked rows make the cleared balance, which is compared with the
// statement's. One test plays a whole finish, from the figures through the ticks to the adjustment
// row, and checks that the result can open the next statement. The tests share one small register
// and its January statement, so a change to either shifts the expected numbers throughout.
RegisterTransaction row(const char* id, const char* date, std::int64_t amount,
                        std::optional<std::string> clr = std::nullopt) {
    RegisterTransaction transaction;
    transaction.id = id;
    transaction.transactionDate = date;
    transaction.payee = id;
    transaction.amount = amount;
    transaction.clr = std::move(clr);
    return transaction;
}

// A checking register reconciled once, with the January statement (ending $960.00 = r1 + r2 +
// r4). r3 was left outstanding by it, r5 was cleared by hand since, the rest is open.
const std::vector<RegisterTransaction> checking = {
    row("r1", "2024-01-05", 100000, "C"), // pay
    row("r2", "2024-01-10", -2500, "C"),
    row("r3", "2024-01-20", -4000), // a check the bank cashed in February
    row("r4", "2024-01-31", -1500, "c"),
    row("r5", "2024-02-03", 20000, "C"),
    row("r6", "2024-02-10", -3000),
    row("r7", "2024-02-28", -1200),
    row("r8", "2024-03-05", -800),
};
// Its date is the cut-off for the February cases: r5 is cleared but dated 2024-02-03, so it counts
// as cleared since, not as reconciled.
const ReconcileStatement january{
    .statementDate = "2024-01-31", .endingBalance = 96000, .finishedAt = "2024-02-02T09:00:00.000"};

TEST(Reconcile, OpeningBalanceIsTheLastStatementsEndingBalance) {
    // Before any statement the opening balance is zero, so a first statement has to account for
    // the whole register up to its date.
    EXPECT_EQ(openingBalance(std::nullopt), 0);
    EXPECT_EQ(openingBalance(january), 96000);
}

TEST(Reconcile, ARowIsReconciledWhenClearedOnOrBeforeTheCutOff) {
    const std::optional<std::string> cutOff = "2024-01-31";
    struct Case {
        RegisterTransaction row;
        std::optional<std::string> cutOff;
        bool reconciled;
    };
    // The cut-off day itself is included and the mark may be in either case, but a mark other than
    // C does not count. Without a cut-off nothing is reconciled, however the row is marked.
    const Case cases[] = {
        {row("a", "2024-01-31", -1, "C"), cutOff, true},
        {row("a", "2024-01-02", -1, "c"), cutOff, true},
        {row("a", "2024-02-01", -1, "C"), cutOff, false},
        {row("a", "2024-01-02", -1), cutOff, false},
        {row("a", "2024-01-02", -1, "x"), cutOff, false},
        {row("a", "2024-01-02", -1, "C"), std::nullopt, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.row.transactionDate + " " + testCase.row.clr.value_or("none"));
        EXPECT_EQ(isReconciled(testCase.row, testCase.cutOff), testCase.reconciled);
    }
}

// The total of the rows a cut-off reconciles, as the store reads it.
std::int64_t reconciledTotalOf(const std::vector<RegisterTransaction>& rows,
                               const std::optional<std::string>& cutOff) {
    // For the checking register and January's cut-off this gives 100000 - 2500 - 1500 = 96000;
    // without a cut-off it stays 0.
    std::int64_t total = 0;
    for (const auto& transaction : rows) {
        if (isReconciled(transaction, cutOff)) {
            total += transaction.amount;
        }
    }
    return total;
}

// The register after changes made to reconciled rows since January.
std::vector<RegisterTransaction> changed(const char* id, std::optional<std::string> clr,
                                         bool deleted = false) {
    std::vector<RegisterTransaction> rows;
    // Taken by value, so that the shared register stays as it is for the other tests.
    for (auto transaction : checking) {
        if (transaction.id == id) {
            if (deleted) {
                // A deleted row is left out altogether, so the clr argument has no effect in that
                // case.
                continue;
            }
            transaction.clr = clr;
        }
        rows.push_back(transaction);
    }
    return rows;
}

TEST(Reconcile, FiguresAgainstHandComputedStatements) {
    // Either change to r2 lowers the reconciled total from 96000 to 98500 - 2500 + 2500 = 98500,
    // that is, it takes the payment of 2500 out of the sum.
    const auto unticked = changed("r2", std::nullopt); // the rent of 25.00, reconciled, unticked
    const auto deleted = changed("r2", "C", true);
    struct Case {
        const char* name;
        std::optional<ReconcileStatement> last;
        // A reference, so the vector must outlive the table; checking and the two locals above do.
        const std::vector<RegisterTransaction>& rows;
        const char* statementDate;
        std::int64_t statementBalance;
        std::set<std::string> ticked;
        // In order: the opening balance, the cleared balance, the statement's balance, and the
        // statement's balance minus the cleared one. A negative difference means the register
        // holds more than the bank.
        ReconcileFigures expected;
    };
    // The opening balance stays at January's 96000 even when r2 has changed, while the cleared
    // balance starts from the rows still reconciled. With r2 unticked and left open that is 98500
    // + 20000 (r5) - 4000 (r3) - 3000 (r6) = 111500, and 109000 - 111500 gives the difference of
    // -2500. Ticks that must count for nothing are r8 (after the date), r5 (already cleared), r1
    // (already reconciled) and an id that no row has.
    const Case cases[] = {
        {"first statement: every cleared row up to its date counts, an open one does not",
         std::nullopt,
         checking,
         "2024-01-31",
         96000,
         {},
         {0, 96000, 96000, 0}},
        {"first statement with the outstanding check ticked",
         std::nullopt,
         checking,
         "2024-01-31",
         92000,
         {"r3"},
         {0, 92000, 92000, 0}},
        // 96000 opening + 20000 (r5, cleared since) - 4000 (r3) - 3000 (r6) = 109000.
        {"February: opening, the row cleared since and two ticks",
         january,
         checking,
         "2024-02-29",
         109000,
         {"r3", "r6"},
         {96000, 109000, 109000, 0}},
        {"February with a tick missing",
         january,
         checking,
         "2024-02-29",
         109000,
         {"r3"},
         {96000, 112000, 109000, -3000}},
        {"ticks of a later, a cleared, a reconciled and an unknown row count for nothing",
         january,
         checking,
         "2024-02-29",
         109000,
         {"r3", "r6", "r8", "r5", "r1", "gone"},
         {96000, 109000, 109000, 0}},
        {"an earlier statement date leaves out the ticked row after it",
         january,
         checking,
         "2024-02-05",
         112000,
         {"r3", "r6"},
         {96000, 112000, 112000, 0}},
        {"a bank fee the register lacks: the difference is what an adjustment carries",
         january,
         checking,
         "2024-02-29",
         108950,
         {"r3", "r6"},
         {96000, 109000, 108950, -50}},
        {"a deposit the register lacks",
         january,
         checking,
         "2024-02-29",
         109500,
         {"r3", "r6"},
         {96000, 109000, 109500, 500}},
        // 98500 reconciled now (r2 left them) + 20000 - 4000 - 3000 - 2500 (r2 ticked again).
        {"a reconciled row unticked since and ticked again counts once",
         january,
         unticked,
         "2024-02-29",
         109000,
         {"r3", "r6", "r2"},
         {96000, 109000, 109000, 0}},
        {"a reconciled row unticked since and left open",
         january,
         unticked,
         "2024-02-29",
         109000,
         {"r3", "r6"},
         {96000, 111500, 109000, -2500}},
        {"a reconciled row deleted since: the bank still has it",
         january,
         deleted,
         "2024-02-29",
         109000,
         {"r3", "r6"},
         {96000, 111500, 109000, -2500}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A first statement has no cut-off, so the total passed in is 0 and the cleared rows are
        // all counted as cleared since.
        const auto cutOff =
            testCase.last ? std::optional(testCase.last->statementDate) : std::nullopt;
        // The total has to be taken with the cut-off of the same last statement. With a later one,
        // r5 would be in the total and be added again as a row cleared since.
        EXPECT_EQ(reconcileFigures(testCase.last, reconciledTotalOf(testCase.rows, cutOff),
                                   testCase.statementDate, testCase.statementBalance, testCase.rows,
                                   testCase.ticked),
                  testCase.expected);
    }
}

// Finishing makes what the next statement relies on: the rows reconciled by the new cut-off add
// up to the new ending balance, which opens the next statement, also after a reconciled row was
// changed in between.
TEST(Reconcile, AfterAFinishTheReconciledRowsAddUpToTheEndingBalance) {
    const auto unticked = changed("r2", std::nullopt);
    struct Case {
        const char* name;
        std::optional<ReconcileStatement> last;
        const std::vector<RegisterTransaction>& rows;
        ReconcileStatement statement;
        std::set<std::string> ticked;
    };
    // In the last case the adjustment makes up for r2: the cleared balance is 98500 + 20000 - 4000
    // - 3000 = 111500, so a row of -2500 brings the sum back to 109000.
    const Case cases[] = {
        {"first statement", std::nullopt, checking, {"2024-01-31", 92000, ""}, {"r3"}},
        {"second statement", january, checking, {"2024-02-29", 109000, ""}, {"r3", "r6"}},
        {"second statement with an adjustment",
         january,
         checking,
         {"2024-02-29", 108950, ""},
         {"r3", "r6"}},
        {"second statement after a reconciled row was unticked",
         january,
         unticked,
         {"2024-02-29", 109000, ""},
         {"r3", "r6"}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto& statement = testCase.statement;
        const auto cutOff =
            testCase.last ? std::optional(testCase.last->statementDate) : std::nullopt;
        // The figures are taken before any tick is written to the rows, as the ticked rows are
        // still open at that point.
        const auto figures = reconcileFigures(
            testCase.last, reconciledTotalOf(testCase.rows, cutOff), statement.statementDate,
            statement.endingBalance, testCase.rows, testCase.ticked);
        // A copy, because the rows are shared with the other cases.
        auto finished = testCase.rows;
        // Goes by the listed ids rather than the raw ticks, so that the rows marked here are the
        // same ones the figures counted.
        for (const auto& id :
             tickedListedIds(testCase.rows, statement.statementDate, testCase.ticked)) {
            for (auto& transaction : finished) {
                if (transaction.id == id) {
                    transaction.clr = "C";
                }
            }
        }
        // A balanced statement gets no adjustment row.
        if (figures.difference != 0) {
            const auto adjustment =
                reconcileAdjustmentRow("adj", "chk", statement.statementDate, figures.difference);
            // The row is cleared and dated on the statement, which puts it within the new cut-off;
            // a later date would leave it out of the sum below.
            finished.push_back(
                row("adj", adjustment.transactionDate.c_str(), adjustment.amount, "C"));
        }
        // The statement just finished now supplies the cut-off. With the adjustment of -50 the sum
        // is 96000 + 20000 - 4000 - 3000 - 50 = 108950.
        EXPECT_EQ(reconciledTotalOf(finished, statement.statementDate), statement.endingBalance);
    }
}

TEST(Reconcile, TheListedRowsAreTheUnclearedOnesUpToTheDateWhateverTheirAge) {
    // r8 is dated after the statement, r5 is already cleared and "gone" matches no row, which
    // leaves r3 and r7.
    EXPECT_EQ(tickedListedIds(checking, "2024-02-29", {"r8", "r7", "r5", "r3", "gone"}),
              (std::vector<std::string>{"r3", "r7"}));
    // The indexes are positions in the shared register: 2 is r3, 4 is r5 and 7 is r8. A row
    // inserted before them would change what is tested.
    EXPECT_TRUE(isListedForStatement(checking[2], "2024-02-29"));  // outstanding since January
    EXPECT_FALSE(isListedForStatement(checking[4], "2024-02-29")); // cleared
    EXPECT_FALSE(isListedForStatement(checking[7], "2024-02-29")); // after the statement
}

TEST(Reconcile, DriftOfTheReconciledRowsFromTheLastStatement) {
    // Without a statement there is nothing to drift from, so the answer is 0 whatever the total.
    // Otherwise it is the total minus the ending balance, here 95000 - 96000 = -1000.
    EXPECT_EQ(reconciledDrift(std::nullopt, 5000), 0);
    EXPECT_EQ(reconciledDrift(january, 96000), 0);
    EXPECT_EQ(reconciledDrift(january, 95000), -1000); // a reconciled deposit of 10.00 unticked
}

TEST(Reconcile, TheAdjustmentRowIsNamedAndDatedOnTheStatement) {
    // The amount is the difference with its sign: adding -50 to a cleared balance of 109000 gives
    // the statement's 108950.
    const auto adjustment = reconcileAdjustmentRow("adj", "chk", "2024-02-29", -50);
    EXPECT_EQ(adjustment.id, "adj");
    EXPECT_EQ(adjustment.accountId, "chk");
    EXPECT_EQ(adjustment.transactionDate, "2024-02-29");
    EXPECT_EQ(adjustment.payee, "Reconciliation adjustment");
    EXPECT_EQ(adjustment.amount, -50);
    EXPECT_EQ(adjustment.transactionType, "manual");
    EXPECT_FALSE(adjustment.transferGroupId.has_value());
}

TEST(Reconcile, FiguresBeyondTheLargestAmountAreRefused) {
    constexpr auto highest = std::numeric_limits<std::int64_t>::max();
    const std::vector<RegisterTransaction> huge = {row("a", "2024-01-01", highest, "C"),
                                                   row("b", "2024-01-02", 1, "C")};
    // Here the sum of the cleared rows overflows: the largest amount plus 1.
    EXPECT_THROW(reconcileFigures(std::nullopt, 0, "2024-01-31", 0, huge, {}), std::overflow_error);
    const std::vector<RegisterTransaction> payment = {row("a", "2024-01-01", -100, "C")};
    // Here the sum is fine, but the difference overflows: the largest amount minus -100.
    EXPECT_THROW(reconcileFigures(std::nullopt, 0, "2024-01-31", highest, payment, {}),
                 std::overflow_error);
}

TEST(ReconcileForm, EntriesAreReadDateFirst) {
    const std::optional<std::string> cutOff = "2024-01-31";
    struct Case {
        const char* date;
        const char* balance;
        std::optional<std::string> cutOff;
        std::optional<std::string> readDate;
        std::optional<std::int64_t> readBalance;
        const char* error;
    };
    // An empty or blank entry gives no value and no message, so an unfinished form shows no error.
    // The two entries are read independently: a refused date still leaves the balance of 500. The
    // day must exist, so February 29 passes in 2024 but not in 2023, and it must lie after the
    // cut-off, not on it; without a cut-off the same 2024-01-31 is accepted.
    const Case cases[] = {
        {" 2024-2-29 ", "1090.00", cutOff, "2024-02-29", 109000, ""},
        {"2024-02-29", "-20", cutOff, "2024-02-29", -2000, ""},
        {"2024-01-31", "5", std::nullopt, "2024-01-31", 500, ""},
        {"2023-02-29", "5", cutOff, std::nullopt, 500, "Enter the statement date as YYYY-MM-DD."},
        {"", "  ", cutOff, std::nullopt, std::nullopt, ""},
        {"2024-02-29", "", cutOff, "2024-02-29", std::nullopt, ""},
        {"  ", "ten", cutOff, std::nullopt, std::nullopt,
         "Ending balance: Enter an amount such as 1234.56."},
        {"2024-01-31", "5", cutOff, std::nullopt, 500,
         "The statement date must be after the last reconciled statement (2024-01-31)."},
        // Grouped thousands and the symbol, as the register shows amounts.
        {"2024-02-29", "1,090.00", cutOff, "2024-02-29", 109000, ""},
        {"2024-02-29", "-$5", cutOff, "2024-02-29", -500, ""},
        {"2024-02-29", "1,09.00", cutOff, "2024-02-29", std::nullopt,
         "Ending balance: Write \",\" only between groups of three digits, as in 1,234.56."},
        {"2024-02-29", "\u20AC5", cutOff, "2024-02-29", std::nullopt,
         "Ending balance: Enter an amount such as 1234.56."},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(std::string(testCase.date) + " / " + testCase.balance);
        // The default money format decides which symbol is accepted, hence "$" is read and the
        // euro sign refused.
        const auto check =
            checkReconcileForm({.statementDate = testCase.date, .endingBalance = testCase.balance},
                               testCase.cutOff, MoneyFormat{});
        EXPECT_EQ(check.statementDate, testCase.readDate);
        EXPECT_EQ(check.endingBalance, testCase.readBalance);
        EXPECT_EQ(check.error, testCase.error);
    }
}

TEST(ReconcileForm, Texts) {
    const DisplayFormats formats;
    EXPECT_EQ(openingBalanceText(96000, "2024-01-31", formats),
              "Opening balance $960.00, from the statement of 2024-01-31");
    EXPECT_EQ(openingBalanceText(0, std::nullopt, formats),
              "Opening balance $0.00 (no statement reconciled yet)");
    // No change gives nullopt instead of a sentence about a change of zero.
    EXPECT_EQ(reconciledDriftText(0, formats.money), std::nullopt);
    EXPECT_EQ(reconciledDriftText(-1000, formats.money),
              "The reconciled rows have changed by -$10.00 since the last statement (a "
              "reconciled row was edited, deleted or unticked); the cleared balance includes the "
              "change.");
    // The difference is shown twice with its sign, once as the gap and once as the amount of the
    // row to be added.
    EXPECT_EQ(adjustmentQuestionText(-50, "2024-02-29", formats),
              "The cleared rows differ from the statement by -$0.50.\n\nAdd a cleared row "
              "\"Reconciliation adjustment\" of -$0.50 dated 2024-02-29 to the register, and "
              "finish?");
}

TEST(Reconcile, AnAdjustmentIsOfferedOnceARowIsTickedOrForASmallDifference) {
    // A missing or zero difference is never offered an adjustment. Otherwise a ticked row is
    // enough, and without one the difference may be at most 1000 cents either way, both ends
    // included. The smallest int64 is tried because its absolute value does not fit the type, so a
    // limit check through a plain negation would overflow.
    const struct {
        std::optional<std::int64_t> difference;
        bool ticked;
        bool offered;
    } cases[] = {
        {std::nullopt, true, false},
        {0, true, false},
        {-7000, false, false},
        {-7000, true, true},
        {1000, false, true},
        {-1000, false, true},
        {1001, false, false},
        {-1001, false, false},
        {std::numeric_limits<std::int64_t>::min(), false, false},
        {std::numeric_limits<std::int64_t>::min(), true, true},
    };
    for (const auto& [difference, ticked, offered] : cases) {
        // The -1 stands for a missing difference in the trace text only; the call below gets the
        // optional itself.
        SCOPED_TRACE(std::to_string(difference.value_or(-1)) + (ticked ? " ticked" : ""));
        EXPECT_EQ(offersAdjustment(difference, ticked), offered);
    }
}

} // namespace
