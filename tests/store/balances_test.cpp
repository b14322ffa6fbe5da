// SPDX-License-Identifier: GPL-3.0-or-later

#include "store_fixture.h"

#include <SQLiteCpp/SQLiteCpp.h>

namespace {

using Balances = std::vector<std::pair<std::string, std::int64_t>>;

// Keeps a missing created_at apart from an empty one. The two rank alike in the register but are
// different values in the database, and the tests need both.
struct Row {
    std::string id;
    std::string date;
    std::int64_t amount;
    std::optional<std::string> createdAt; // none stores NULL
};

// The account is fixed to "a1", so a result compared with == against a whole position must come
// from a row of that account.
TransactionPosition position(std::string id, std::string date, std::int64_t amount,
                             std::optional<std::string> createdAt) {
    return {.id = std::move(id),
            .accountId = "a1",
            .transactionDate = std::move(date),
            .amount = amount,
            .createdAt = std::move(createdAt)};
}

// Reads the row's position as it is stored now, so a test must change the row before calling this.
// It works for deleted rows too. The ASSERT leaves only this helper when the id is unknown; the
// calling test records the failure and goes on.
void recalculateFromRow(const std::string& id) {
    const auto found = LocalDbService::getLocalTransactionPosition(id);
    ASSERT_TRUE(found) << id;
    LocalDbService::recalculateLocalAccountBalanceFrom(
        found->accountId, found->transactionDate, found->amount, found->createdAtText(), found->id);
}

} // namespace

class BalancesTest : public StoreTest {
protected:
    void addRows(const std::string& accountId, const std::vector<Row>& rows) {
        for (const auto& row : rows) {
            // A missing created_at is first stored as empty text, then set to NULL by the update
            // below.
            addRow(row.id, accountId, row.date, row.amount, row.createdAt.value_or(""));
            if (!row.createdAt) {
                exec("UPDATE transactions SET created_at = NULL WHERE id = '" + row.id + "'");
            }
        }
    }
    // Every live row's balance as the running sum of the amounts in register order.
    Balances runningSums(const std::string& accountId) {
        // Takes only the order and the amounts from the register and ignores the stored balances,
        // so it is an independent check on what the recalculation wrote.
        Balances sums;
        std::int64_t total = 0;
        for (const auto& row : LocalDbService::getLocalTransactions(accountId)) {
            total += row.amount;
            sums.emplace_back(row.id, total);
        }
        return sums;
    }
    // SQLite's running count of rows changed on this connection. Only the difference between two
    // readings means anything: it gives the number of row writes in between.
    int totalChanges() { return LocalDbService::database().getTotalChanges(); }
};

TEST_F(BalancesTest, RecalculatingFromTheFirstRowFollowsTheRegisterOrder) {
    struct Case {
        const char* name;
        std::vector<Row> rows;
        Balances expected;
    };
    // The rows are inserted in an order that differs from the expected one in every case, so
    // insertion order alone cannot pass. In the first case the deposit is walked first, giving
    // 100, and the payment then gives 100 - 30 = 70, although the payment was entered an hour
    // earlier.
    const std::vector<Case> cases = {
        {"a deposit entered after a payment of the same date comes first",
         {{"pay", "2024-01-01", -30, "2024-01-01T10:00:00.000"},
          {"dep", "2024-01-01", 100, "2024-01-01T11:00:00.000"}},
         {{"dep", 100}, {"pay", 70}}},
        {"a zero amount ranks with the payments",
         {{"zero", "2024-01-01", 0, "2024-01-01T09:00:00.000"},
          {"pay", "2024-01-01", -20, "2024-01-01T10:00:00.000"},
          {"dep", "2024-01-01", 50, "2024-01-01T12:00:00.000"}},
         {{"dep", 50}, {"zero", 50}, {"pay", 30}}},
        {"the date decides before the direction",
         {{"dep", "2024-01-02", 100, "2024-01-01T00:00:00.000"},
          {"pay", "2024-01-01", -40, "2024-01-02T00:00:00.000"}},
         {{"pay", -40}, {"dep", 60}}},
        {"equal date, direction and created_at are ordered by id",
         {{"b", "2024-01-01", -10, "2024-01-01T10:00:00.000"},
          {"a", "2024-01-01", -5, "2024-01-01T10:00:00.000"}},
         {{"a", -5}, {"b", -15}}},
        {"a missing created_at sorts first",
         {{"x", "2024-01-01", -10, "2024-01-01T10:00:00.000"},
          {"y", "2024-01-01", -20, std::nullopt}},
         {{"y", -20}, {"x", -30}}},
        {"a missing and an empty created_at are one key, so the id decides",
         {{"b", "2024-01-01", -10, std::nullopt}, {"a", "2024-01-01", -20, ""}},
         {{"a", -20}, {"b", -30}}},
    };
    for (const auto& testCase : cases) {
        resetDatabase();
        addAccount("a1", "Checking");
        addRows("a1", testCase.rows);
        // This position sorts ahead of every row used here: the empty date is smaller than any
        // date text. The walk therefore starts from zero and covers the whole account.
        LocalDbService::recalculateLocalAccountBalanceFrom("a1", "", 1, "", "");
        EXPECT_EQ(registerBalances("a1"), testCase.expected) << testCase.name;
        // The account's balance has to equal the balance of the last row in register order.
        EXPECT_EQ(currentBalance("a1"), testCase.expected.back().second) << testCase.name;
    }
}

TEST_F(BalancesTest, ComparesPositionsByDateDirectionCreationAndId) {
    struct Case {
        const char* name;
        TransactionPosition a;
        TransactionPosition b;
        int expectedSign;
    };
    const auto base = position("m", "2024-05-05", -100, "2024-05-05T10:00:00.000");
    // Each case varies the later keys against the expected answer where it can. The deposit has a
    // later created_at and a higher id than the base, yet comes first. The amounts -1 and -7
    // compare as equal, because only the direction of an amount takes part, not its size.
    const std::vector<Case> cases = {
        {"itself", base, base, 0},
        {"earlier date", position("z", "2024-05-04", 500, "2024-05-09"), base, -1},
        {"deposit before payment", position("z", "2024-05-05", 1, "2024-05-09"), base, -1},
        {"zero amount is a payment", position("a", "2024-05-05", 0, "2024-05-09"), base, 1},
        {"missing created_at first", position("z", "2024-05-05", -1, std::nullopt), base, -1},
        {"missing equals empty created_at", position("m", "2024-05-05", -1, std::nullopt),
         position("m", "2024-05-05", -7, ""), 0},
        {"id decides last", position("l", "2024-05-05", -1, "2024-05-05T10:00:00.000"), base, -1},
    };
    for (const auto& testCase : cases) {
        const int forward =
            LocalDbService::compareLocalTransactionPositions(testCase.a, testCase.b);
        const int backward =
            LocalDbService::compareLocalTransactionPositions(testCase.b, testCase.a);
        // Only the sign of the result is relied on, so it is reduced to -1, 0 or 1. Swapping the
        // arguments must flip the sign, otherwise the order would contradict itself.
        EXPECT_EQ((forward > 0) - (forward < 0), testCase.expectedSign) << testCase.name;
        EXPECT_EQ((backward > 0) - (backward < 0), -testCase.expectedSign) << testCase.name;
    }
}

TEST_F(BalancesTest, WritesOnlyTheBalancesThatChanged) {
    addAccount("a1", "Checking");
    addRow("t1", "a1", "2024-01-01", 100, "2024-01-01T00:00:00.000", 100);
    // Stored as 999, while the running sum is 100 - 30 = 70, so this row has to be rewritten.
    addRow("t2", "a1", "2024-01-02", -30, "2024-01-02T00:00:00.000", 999);
    addRow("t3", "a1", "2024-01-03", -20, "2024-01-03T00:00:00.000", 50);
    // The right balance is 70 - 20 = 50. NULL has to count as different from it and be replaced.
    exec("UPDATE transactions SET balance = NULL WHERE id = 't3'");

    int before = totalChanges();
    recalculateFromRow("t1");
    // Two rows and the account's current balance.
    EXPECT_EQ(totalChanges() - before, 3);
    EXPECT_EQ(registerBalances("a1"), (Balances{{"t1", 100}, {"t2", 70}, {"t3", 50}}));
    EXPECT_EQ(currentBalance("a1"), 50);

    before = totalChanges();
    recalculateFromRow("t1");
    // A second run finds every balance correct and must not write at all, not even to the account
    // row.
    EXPECT_EQ(totalChanges() - before, 0);
    // Starting at t2 takes t1's stored 100 as the opening balance and walks two rows. In the log,
    // "affected" counts the rows walked and "changed" the rows rewritten. The account write is not
    // included, which is why the first run logs 2 for 3 changes.
    recalculateFromRow("t2");
    EXPECT_EQ(logLinesStartingWith("Local balance recalculation"),
              (std::vector<std::string>{
                  "Local balance recalculation: account=a1, affected=3, changed=2",
                  "Local balance recalculation: account=a1, affected=3, changed=0",
                  "Local balance recalculation: account=a1, affected=2, changed=0"}));
}

TEST_F(BalancesTest, APositionAfterTheLastRowOnlySetsTheCurrentBalance) {
    addAccount("a1", "Checking");
    addRow("t1", "a1", "2024-01-01", 100, "2024-01-01T00:00:00.000", 5); // wrong, left alone
    addRow("t2", "a1", "2024-01-02", -30, "2024-01-02T00:00:00.000", 70);
    // The date lies after both rows, so none is walked. The total is the stored balance of the
    // last row before the position, 70 from t2. The wrong 5 on t1 is neither read for it nor
    // repaired.
    LocalDbService::recalculateLocalAccountBalanceFrom("a1", "2024-02-01", -1, "", "zzz");
    EXPECT_EQ(registerBalances("a1"), (Balances{{"t1", 5}, {"t2", 70}}));
    EXPECT_EQ(currentBalance("a1"), 70);
    EXPECT_EQ(logLines.back(), "Local balance recalculation: account=a1, affected=0, changed=0");
}

TEST_F(BalancesTest, CurrentBalanceIsRewrittenUnlessItHoldsTheTotal) {
    struct Case {
        const char* stored;
        std::int64_t rowAmount;
        bool rewritten;
    };
    // The total equals the row's amount. NULL and 'abc' must be rewritten even though the total is
    // 0, while a stored integer 0 already holds it and stays.
    for (const auto& testCase : std::vector<Case>{
             {"NULL", 0, true}, {"'abc'", 0, true}, {"0", 0, false}, {"500", -20, true}}) {
        resetDatabase();
        addAccount("a1", "Checking");
        addRow("t1", "a1", "2024-01-01", testCase.rowAmount, "2024-01-01T00:00:00.000",
               testCase.rowAmount);
        exec(std::string("UPDATE accounts SET updated_at = 'old', current_balance = ") +
             testCase.stored);
        // The row is a payment or zero amount of the same date with a later created_at, so this
        // position falls just before it and the row is walked.
        LocalDbService::recalculateLocalAccountBalanceFrom("a1", "2024-01-01", -1, "", "");
        // SQLite turns both NULL and 'abc' into 0 when they are read as an integer, so the stored
        // type is checked besides the value.
        EXPECT_EQ(queryText("SELECT typeof(current_balance) FROM accounts"), "integer")
            << testCase.stored;
        EXPECT_EQ(currentBalance("a1"), testCase.rowAmount) << testCase.stored;
        // updated_at moves only together with the balance; an account that already holds the total
        // keeps its old stamp.
        EXPECT_EQ(queryText("SELECT updated_at FROM accounts") != "old", testCase.rewritten)
            << testCase.stored;
    }
}

TEST_F(BalancesTest, AnAccountWithoutLiveRowsEndsAtZero) {
    addAccount("a1", "Checking");
    exec("UPDATE accounts SET current_balance = 500");
    addRow("t1", "a1", "2024-01-01", 500, "2024-01-01T00:00:00.000", 500);
    exec("UPDATE transactions SET is_deleted = 1");
    // The deleted row still supplies the starting position, but no live row is left to add up, so
    // the account goes from 500 to 0. The deleted row keeps its own balance.
    recalculateFromRow("t1");
    EXPECT_EQ(currentBalance("a1"), 0);
    EXPECT_EQ(queryInteger("SELECT balance FROM transactions WHERE id = 't1'"), 500);
}

TEST_F(BalancesTest, ADeletedRowsPositionSubtractsItsAmountFromLaterRows) {
    addAccount("a1", "Checking");
    addRow("t1", "a1", "2024-01-01", 100, "2024-01-01T00:00:00.000", 100);
    addRow("t2", "a1", "2024-01-02", -30, "2024-01-02T00:00:00.000", 70);
    addRow("t3", "a1", "2024-01-03", -20, "2024-01-03T00:00:00.000", 50);
    exec("UPDATE transactions SET is_deleted = 1 WHERE id = 't2'");
    // The walk starts where t2 stood and skips it: t1's 100 is the opening balance and t3 becomes
    // 100 - 20 = 80. The deleted row keeps the 70 it had.
    recalculateFromRow("t2");
    EXPECT_EQ(registerBalances("a1"), (Balances{{"t1", 100}, {"t3", 80}}));
    EXPECT_EQ(queryInteger("SELECT balance FROM transactions WHERE id = 't2'"), 70);
    EXPECT_EQ(currentBalance("a1"), 80);
}

// Rows downloaded without a created_at must still count: comparing NULL with "<" or "=" in SQL
// is never true, which would leave such a row out of both the starting balance and the walk.
TEST_F(BalancesTest, RowsWithoutCreatedAtKeepTheirPlaceInTheRecalculation) {
    // Each pass changes a row at a different place: the two without created_at, the one right
    // after them on the same date, and one on a later date.
    for (const auto& changedRow : {"n1", "n2", "t", "late"}) {
        resetDatabase();
        addAccount("a1", "Checking");
        addRows("a1", {{"early", "2023-12-31", 100, "2023-12-31T00:00:00.000"},
                       {"t", "2024-01-01", -20, "2024-01-01T10:00:00.000"},
                       {"n2", "2024-01-01", -5, std::nullopt},
                       {"n1", "2024-01-01", -10, std::nullopt},
                       {"late", "2024-01-02", -1, "2024-01-02T00:00:00.000"}});
        LocalDbService::recalculateLocalAccountBalanceFrom("a1", "", 1, "", "");
        // On 2024-01-01 the rows without created_at precede "t", and their ids put n1 before n2
        // although n2 was inserted first: 100 - 10 = 90, 85, 65, then 64.
        ASSERT_EQ(registerBalances("a1"),
                  (Balances{{"early", 100}, {"n1", 90}, {"n2", 85}, {"t", 65}, {"late", 64}}));

        // Every row in the list is already a payment, so taking off another 100 changes its amount
        // but not its place in the order.
        exec(std::string("UPDATE transactions SET amount = amount - 100 WHERE id = '") +
             changedRow + "'");
        recalculateFromRow(changedRow);
        EXPECT_EQ(registerBalances("a1"), runningSums("a1")) << changedRow;
        // The full total was 64, so it is 64 - 100 = -36 whichever row was changed.
        EXPECT_EQ(currentBalance("a1"), -36) << changedRow;
    }
}

// The register shows the rows in the order the recalculation walks them, also where a missing and
// an empty created_at meet on one date and side: otherwise a row is skipped and the next counted
// twice.
TEST_F(BalancesTest, AMissingAndAnEmptyCreatedAtAreWalkedInTheOrderTheRegisterShows) {
    for (const auto& changedRow : {"n", "e", "n2"}) {
        resetDatabase();
        addAccount("a1", "Checking");
        // On 2024-01-02 NULL and empty text are one key, so the ids decide and the order is e, n,
        // n2. Ranking NULL ahead of empty text would give n, n2, e instead.
        addRows("a1", {{"first", "2024-01-01", 100, "2024-01-01T00:00:00.000"},
                       {"n", "2024-01-02", -5, std::nullopt},
                       {"e", "2024-01-02", -7, ""},
                       {"n2", "2024-01-02", -11, std::nullopt},
                       {"last", "2024-01-03", -1, "2024-01-03T00:00:00.000"}});
        LocalDbService::recalculateLocalAccountBalanceFrom("a1", "", 1, "", "");
        ASSERT_EQ(registerBalances("a1"), runningSums("a1"));

        exec(std::string("UPDATE transactions SET amount = amount - 100 WHERE id = '") +
             changedRow + "'");
        recalculateFromRow(changedRow);
        EXPECT_EQ(registerBalances("a1"), runningSums("a1")) << changedRow;
        // 100 - 5 - 7 - 11 - 1 is 76, and the changed row takes off another 100.
        EXPECT_EQ(currentBalance("a1"), -24) << changedRow;
    }
}

TEST_F(BalancesTest, AFailureWritesNoBalanceAtAll) {
    struct Case {
        const char* name;
        const char* breakage;
    };
    // The breakages strike at different stages: reading the opening balance from t0, reading
    // amounts, adding them up, and writing the account once the rows are written. In the overflow
    // case the sum stands at 10 + 100 = 110 when the largest 64-bit amount is added.
    const std::vector<Case> cases = {
        {"amount stored as text", "UPDATE transactions SET amount = '12abc' WHERE id = 't3'"},
        {"amount stored as a real number", "UPDATE transactions SET amount = 1.5 WHERE id = 't3'"},
        {"amount missing", "UPDATE transactions SET amount = NULL WHERE id = 't3'"},
        {"starting balance stored as text",
         "UPDATE transactions SET balance = 'x' WHERE id = 't0'"},
        {"a running sum beyond the largest amount",
         "UPDATE transactions SET amount = 9223372036854775807 WHERE id = 't2'"},
        {"account write refused after the row writes",
         "CREATE TRIGGER refuse BEFORE UPDATE OF current_balance ON accounts "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END"},
    };
    for (const auto& testCase : cases) {
        resetDatabase();
        addAccount("a1", "Checking");
        addRow("t0", "a1", "2023-12-31", 10, "2023-12-31T00:00:00.000", 10);
        // The stored 0 marks a row as unwritten. An undisturbed run would give 110, 80 and 60,
        // none of them 0, so counting three zeros afterwards shows that no row write survived.
        addRow("t1", "a1", "2024-01-01", 100, "2024-01-01T00:00:00.000", 0);
        addRow("t2", "a1", "2024-01-02", -30, "2024-01-02T00:00:00.000", 0);
        addRow("t3", "a1", "2024-01-03", -20, "2024-01-03T00:00:00.000", 0);
        exec(testCase.breakage);
        // Drops what the setup may have logged, so that the check below sees only lines from the
        // failing run.
        logLines.clear();

        EXPECT_ANY_THROW(recalculateFromRow("t1")) << testCase.name;
        EXPECT_EQ(queryInteger("SELECT COUNT(*) FROM transactions WHERE balance = 0"), 3)
            << testCase.name;
        EXPECT_EQ(currentBalance("a1"), 0) << testCase.name;
        EXPECT_TRUE(logLines.empty()) << testCase.name;
        // The connection is usable afterwards: no transaction was left open.
        EXPECT_NO_THROW(exec("BEGIN; COMMIT;")) << testCase.name;
    }
}

TEST_F(BalancesTest, AStoredAmountOfTheWrongKindIsNamedInTheError) {
    addAccount("a1", "Checking");
    addRow("t1", "a1", "2024-01-01", 100, "2024-01-01T00:00:00.000");
    exec("UPDATE transactions SET amount = 'ten' WHERE id = 't1'");
    // The message matters here, so the exception is caught by hand. An exception of another type
    // is not caught and fails the test as well.
    try {
        LocalDbService::recalculateLocalAccountBalanceFrom("a1", "", 1, "", "");
        FAIL() << "expected a failure";
    } catch (const RecordReadError& error) {
        // The message has to name the record, the column and the kind of value found, so that the
        // broken row can be located.
        EXPECT_STREQ(error.what(),
                     "Transaction t1: column 'amount' holds text where an integer is required");
    }
}

TEST_F(BalancesTest, FindsThePositionOfLiveAndDeletedRows) {
    addAccount("a1", "Checking");
    addRow("live", "a1", "2024-01-01", -100, "2024-01-01T10:00:00.000");
    addRow("gone", "a1", "2024-01-02", 250, "2024-01-02T10:00:00.000");
    addRow("old", "a1", "2024-01-03", 0, "");
    exec("UPDATE transactions SET is_deleted = 1 WHERE id = 'gone'");
    exec("UPDATE transactions SET created_at = NULL WHERE id = 'old'");

    EXPECT_EQ(LocalDbService::getLocalTransactionPosition("live"),
              position("live", "2024-01-01", -100, "2024-01-01T10:00:00.000"));
    // A deleted row has to be found as well, since recalculating after a deletion starts from the
    // place the row held.
    EXPECT_EQ(LocalDbService::getLocalTransactionPosition("gone"),
              position("gone", "2024-01-02", 250, "2024-01-02T10:00:00.000"));
    // A NULL created_at comes back as none and not as empty text, even though both rank alike.
    EXPECT_EQ(LocalDbService::getLocalTransactionPosition("old"),
              position("old", "2024-01-03", 0, std::nullopt));
    EXPECT_EQ(LocalDbService::getLocalTransactionPosition("missing"), std::nullopt);
}

TEST_F(BalancesTest, RecalculatesEveryAccountOfAMutationResultInItsOrder) {
    addAccount("a1", "Checking");
    addAccount("a2", "Savings");
    addRow("t1", "a1", "2024-01-01", 100, "2024-01-01T00:00:00.000");
    addRow("t2", "a1", "2024-01-02", -40, "2024-01-02T00:00:00.000");
    addRow("s1", "a2", "2024-01-01", 7, "2024-01-01T00:00:00.000");
    LocalTransactionMutationResult result;
    // The savings row is included first on purpose: a2 then has to be recalculated before a1,
    // which neither the account ids nor the order of creation would give.
    result.includePosition(*LocalDbService::getLocalTransactionPosition("s1"));
    result.includePosition(*LocalDbService::getLocalTransactionPosition("t1"));

    LocalDbService::recalculateFrom(result);
    // Only t1 was included, yet t2 is updated too, because the walk runs from the given position
    // to the end of the account: 100 - 40 = 60.
    EXPECT_EQ(registerBalances("a1"), (Balances{{"t1", 100}, {"t2", 60}}));
    EXPECT_EQ(registerBalances("a2"), (Balances{{"s1", 7}}));
    // The log lines show the order of the accounts, which the balances alone cannot.
    EXPECT_EQ(logLinesStartingWith("Local balance recalculation"),
              (std::vector<std::string>{
                  "Local balance recalculation: account=a2, affected=1, changed=1",
                  "Local balance recalculation: account=a1, affected=2, changed=2"}));
}
