// SPDX-License-Identifier: GPL-3.0-or-later

#include "store_fixture.h"

#include <algorithm>

namespace {

using Changes = std::vector<PeriodNet>;
using Categories = std::vector<CategoryPeriodTotal>;
using Payees = std::vector<PayeeTotal>;

// Checks the report queries of LocalDbService against one small ledger. SetUp writes the same rows
// before each test, deletes one transaction and one account, and recalculates the two accounts
// that remain. The tests then ask for balance changes, category totals, payee totals, row dates
// and register stretches and compare whole results. The rows are shared by the tests, so a changed
// amount or date in SetUp moves expected figures in several of them. Both ends of a period belong
// to it, and this one ends on the leap day.
const ReportPeriod januaryAndFebruary{"2024-01-01", "2024-02-29"};

// Checking, Savings and Old (deleted), with the rows below; every figure the tests expect is
// worked out by hand from them.
class ReportQueriesTest : public StoreTest {
protected:
    // Counted rows of Checking, in date order, bring its balance to 100000, 98000, 88000, 38000,
    // 37500, 37400, 34400 and 24401. The opening balances expected below are taken from this
    // series.
    void SetUp() override {
        StoreTest::SetUp();
        addAccount("chk", "Checking");
        addAccount("sav", "Savings");
        addAccount("old", "Old");
        add("c1", "chk", "2023-12-31", "Employer", "Salary", 100000); // before the period
        add("c2", "chk", "2024-01-01", "Grocer", "Food", -2000);      // its first day
        add("c3", "chk", "2024-01-15", "Landlord", "Rent", -50000);
        // Shares payee, category and month with c2, so counting it would turn January's Food from
        // 2000 into 9777.
        add("cdel", "chk", "2024-01-20", "Grocer", "Food", -7777); // deleted below
        add("c4", "chk", "2024-02-29", "Grocer", "Food", -3000);   // its last day
        // Without a category the row is expected under the empty category, which sorts ahead of
        // the named ones.
        add("c6", "chk", "2024-02-10", "Kiosk", std::nullopt, -100);
        add("c5", "chk", "2024-03-01", "Grocer", "Food", -9999); // after it
        add("s1", "sav", "2024-02-10", "Bank", "Interest", 150);
        // Would raise Grocer over all accounts from 5000 to 9444 if rows of a deleted account were
        // counted.
        add("o1", "old", "2024-01-05", "Grocer", "Food", -4444);
        // A payee, a category and a year that only the deleted account has.
        add("o2", "old", "2024-02-20", "Ghost", "Gone", -123);
        // Older than every other row: counted by mistake, it would add a 2022 step to the yearly
        // changes and move the first date over all accounts.
        add("o3", "old", "2022-06-01", "Ghost", "Gone", -77);
        addTransfer("t1", "chk", "t2", "sav", "2024-01-10", -10000, "g1");
        // A transfer to the account deleted below: only its row in Checking is still counted.
        addTransfer("x1", "chk", "x2", "old", "2024-02-05", -500, "g2");
        // Deletions follow the inserts because they act on rows that must already exist.
        LocalDbService::softDeleteLocalTransaction("cdel");
        LocalDbService::softDeleteLocalAccount("old");
        for (const char* account : {"chk", "sav"}) {
            // Runs last, as add and addTransfer pass no balance and the deletions must be in place
            // first. The deleted account is not recalculated.
            LocalDbService::recalculateLocalAccountBalanceFrom(account, "", 1, "", "");
        }
    }

    // Sets no transfer fields, so the row is a plain payment when the amount is negative and a
    // deposit when it is positive.
    void add(const std::string& id, const std::string& accountId, const std::string& date,
             const std::string& payee, std::optional<std::string> category, std::int64_t amount) {
        LocalDbService::insertLocalTransaction({.id = id,
                                                .accountId = accountId,
                                                .transactionDate = date,
                                                .payee = payee,
                                                .category = std::move(category),
                                                .amount = amount});
    }
    // Writes both rows of a transfer with one date and one group id. The amount is the first
    // account's side: -10000 for t1 in Checking gives t2 in Savings 10000.
    void addTransfer(const std::string& id, const std::string& accountId,
                     const std::string& partnerId, const std::string& partnerAccountId,
                     const std::string& date, std::int64_t amount, const std::string& group) {
        // Both tuples must have the same type for the braced list to compile; they copy the
        // strings, and the negated amount stays a 64-bit integer.
        for (const auto& [rowId, account, other, signedAmount] :
             {std::tuple{id, accountId, partnerAccountId, amount},
              std::tuple{partnerId, partnerAccountId, accountId, -amount}}) {
            // Each row points to the account of the other. The category is set, so these rows are
            // totalled under "Transfer" and not under an account name.
            LocalDbService::insertLocalTransaction({.id = rowId,
                                                    .accountId = account,
                                                    .transactionDate = date,
                                                    .payee = "Transfer",
                                                    .category = "Transfer",
                                                    .amount = signedAmount,
                                                    .sourceTransferName = other,
                                                    .transferAccountId = other,
                                                    .transferGroupId = group,
                                                    .transactionType = "transfer"});
        }
    }
};

TEST_F(ReportQueriesTest, BalanceChangesOfOneAccountOrAllOfThem) {
    // The name is printed when a comparison fails, since the loop alone would not tell which case
    // it was.
    struct Case {
        const char* name;
        ReportScope scope;
        BalanceChanges expected;
    };
    // Checking changes by -2000 - 10000 - 50000 = -62000 in January and -500 - 100 - 3000 = -3600
    // in February. Savings adds 10000 and 150, which gives -52000 and -3450 over all accounts. The
    // yearly case also takes in c5: -52000 - 3450 - 9999 = -65449. The last period starts after
    // every row, so its opening is the final 24401 and it has no steps.
    const Case cases[] = {
        {"one account: the row before the period opens it, deleted rows count nowhere",
         {"chk", januaryAndFebruary, ReportGrain::month},
         {100000, Changes{{"2024-01", -62000}, {"2024-02", -3600}}}},
        {"all accounts: the transfer between them cancels out, the deleted account is left out",
         {std::nullopt, januaryAndFebruary, ReportGrain::month},
         {100000, Changes{{"2024-01", -52000}, {"2024-02", -3450}}}},
        {"all dates by year: no opening balance",
         {std::nullopt, {}, ReportGrain::year},
         {0, Changes{{"2023", 100000}, {"2024", -65449}}}},
        {"an open start reads from the first row",
         {"sav", {std::nullopt, "2024-01-31"}},
         {0, Changes{{"2024-01", 10000}}}},
        {"a period without rows keeps its opening balance",
         {"chk", {"2025-01-01", "2025-12-31"}, ReportGrain::month},
         {100000 - 62000 - 3600 - 9999, Changes{}}},
    };
    // EXPECT_EQ lets the remaining cases run after one has failed.
    for (const auto& testCase : cases) {
        EXPECT_EQ(LocalDbService::getBalanceChanges(testCase.scope), testCase.expected)
            << testCase.name;
    }
}

// Each flow is read on its own: the payments as spent, or the deposits as received, and only the
// steps and categories that have money of it.
TEST_F(ReportQueriesTest, CategoryTotalsOfPaymentsOrOfDeposits) {
    // Each case is queried twice, once for either flow, and the amount of the other flow is
    // expected to be 0 in every entry.
    struct Case {
        const char* name;
        std::optional<std::string> accountId;
        Categories spending;
        Categories income;
    };
    // Over all accounts t1 and t2 drop out together, so the 10000 appears in neither flow. The 500
    // of x1 stays, because its partner x2 lies in the deleted account and there is nothing to
    // cancel it. Entries are expected by period, then by category.
    const Case cases[] = {
        {"one account counts its transfers",
         "chk",
         {{"2024-01", "Food", 2000, 0},
          {"2024-01", "Rent", 50000, 0},
          {"2024-01", "Transfer", 10000, 0},
          {"2024-02", "", 100, 0},
          {"2024-02", "Food", 3000, 0},
          {"2024-02", "Transfer", 500, 0}},
         {}},
        {"all accounts leave out a transfer whose both rows are counted",
         std::nullopt,
         {{"2024-01", "Food", 2000, 0},
          {"2024-01", "Rent", 50000, 0},
          {"2024-02", "", 100, 0},
          {"2024-02", "Food", 3000, 0},
          {"2024-02", "Transfer", 500, 0}},
         {{"2024-02", "Interest", 0, 150}}},
        {"deposits of a transfer into an account",
         "sav",
         {},
         {{"2024-01", "Transfer", 0, 10000}, {"2024-02", "Interest", 0, 150}}},
    };
    for (const auto& testCase : cases) {
        const ReportScope scope{testCase.accountId, januaryAndFebruary, ReportGrain::month};
        EXPECT_EQ(LocalDbService::getCategoryTotals(scope, CategoryFlow::spending),
                  testCase.spending)
            << testCase.name;
        EXPECT_EQ(LocalDbService::getCategoryTotals(scope, CategoryFlow::income), testCase.income)
            << testCase.name;
    }
    // The two days fall in different months, but the year grain joins them into one step: c4 and
    // c5 give 12999. It also shows that rows on the first and the last day are both counted.
    EXPECT_EQ(LocalDbService::getCategoryTotals(
                  {"chk", {"2024-02-29", "2024-03-01"}, ReportGrain::year}, CategoryFlow::spending),
              (Categories{{"2024", "Food", 3000 + 9999, 0}}));
}

// From one account, a transfer without a category is counted under the other account's name;
// over all accounts such a transfer is not counted at all.
TEST_F(ReportQueriesTest, OneAccountsTransfersWithoutACategoryCarryTheOtherAccount) {
    // The two rows of one transfer of 700 from Checking to Savings, left without a category on
    // purpose.
    for (const auto& [id, account, other, amount] :
         {std::tuple{"u1", "chk", "sav", -700}, std::tuple{"u2", "sav", "chk", 700}}) {
        // Here sourceTransferName holds the account's name, where addTransfer puts its id. The
        // comparison goes through std::string because other is a C string, and == on two of those
        // would compare pointers.
        LocalDbService::insertLocalTransaction(
            {.id = id,
             .accountId = account,
             .transactionDate = "2024-02-12",
             .payee = "Moving money",
             .amount = amount,
             .sourceTransferName = other == std::string("sav") ? "Savings" : "Checking",
             .transferAccountId = other,
             .transferGroupId = "g3",
             .transactionType = "transfer"});
    }
    const ReportPeriod february{"2024-02-01", "2024-02-29"};
    // The Kiosk payment and the transfer both have an empty category. Only transferAccount keeps
    // them apart; without it they would merge into one entry of 800.
    EXPECT_EQ(LocalDbService::getCategoryTotals({"chk", february, ReportGrain::month},
                                                CategoryFlow::spending),
              (Categories{{"2024-02", "", 100, 0},
                          {.period = "2024-02",
                           .category = "",
                           .spent = 700,
                           .received = 0,
                           .transferAccount = "Savings"},
                          {"2024-02", "Food", 3000, 0},
                          {"2024-02", "Transfer", 500, 0}}));
    // The same transfer seen from the receiving side: the amount is received and the name is that
    // of the paying account.
    EXPECT_EQ(LocalDbService::getCategoryTotals({"sav", february, ReportGrain::month},
                                                CategoryFlow::income),
              (Categories{{.period = "2024-02",
                           .category = "",
                           .spent = 0,
                           .received = 700,
                           .transferAccount = "Checking"},
                          {"2024-02", "Interest", 0, 150}}));
    // With both accounts in scope u1 and u2 are a counted pair and vanish, while x1 remains
    // because its partner is not counted.
    EXPECT_EQ(LocalDbService::getCategoryTotals({std::nullopt, february, ReportGrain::month},
                                                CategoryFlow::spending),
              (Categories{{"2024-02", "", 100, 0},
                          {"2024-02", "Food", 3000, 0},
                          {"2024-02", "Transfer", 500, 0}}));
}

TEST_F(ReportQueriesTest, DaysAndWeeksAreStepsOfTheirOwn) {
    // 2024-01-01 is a Monday, and a week is labelled with its Monday: t1 on Wednesday the 10th
    // falls under 2024-01-08.
    EXPECT_EQ(
        LocalDbService::getBalanceChanges({"chk", {"2024-01-01", "2024-01-31"}, ReportGrain::week}),
        (BalanceChanges{
            100000,
            Changes{{"2024-01-01", -2000}, {"2024-01-08", -10000}, {"2024-01-15", -50000}}}));
    // Days without rows get no step, so the 6th to the 9th are absent. The opening is 100000 -
    // 62000 = 38000.
    EXPECT_EQ(
        LocalDbService::getBalanceChanges({"chk", {"2024-02-05", "2024-02-10"}, ReportGrain::day}),
        (BalanceChanges{38000, Changes{{"2024-02-05", -500}, {"2024-02-10", -100}}}));
    // The rows of the 5th and the 10th share one week but stay separate by category; c4 on
    // Thursday the 29th belongs to the week of the 26th.
    EXPECT_EQ(LocalDbService::getCategoryTotals(
                  {"chk", {"2024-02-01", "2024-02-29"}, ReportGrain::week}, CategoryFlow::spending),
              (Categories{{"2024-02-05", "", 100, 0},
                          {"2024-02-05", "Transfer", 500, 0},
                          {"2024-02-26", "Food", 3000, 0}}));
}

TEST_F(ReportQueriesTest, TheDatesOfTheRowsAreTheFirstAndTheLast) {
    // Deleted rows and the rows of deleted accounts do not count.
    EXPECT_EQ(LocalDbService::getRowDates("chk"), (ReportPeriod{"2023-12-31", "2024-03-01"}));
    // These are the dates of t2 and s1, so the receiving row of a transfer counts like any other.
    EXPECT_EQ(LocalDbService::getRowDates("sav"), (ReportPeriod{"2024-01-10", "2024-02-10"}));
    // o3 would make this start in 2022 if the deleted account were read.
    EXPECT_EQ(LocalDbService::getRowDates(std::nullopt),
              (ReportPeriod{"2023-12-31", "2024-03-01"}));
    addAccount("new", "New");
    // An account without rows gives a period with neither end set, not an error.
    EXPECT_EQ(LocalDbService::getRowDates("new"), ReportPeriod{});
}

TEST_F(ReportQueriesTest, PayeeTotalsCountPaymentsOnly) {
    struct Case {
        const char* name;
        ReportScope scope;
        Payees expected; // by payee
    };
    // Grocer is c2 and c4, 2000 + 3000 in two rows. Transfer is 500 over all accounts, from x1
    // alone, but 10000 for Checking in late January, where t1 counts. Savings has only deposits in
    // the period, hence no payees.
    const Case cases[] = {
        {"all accounts",
         {std::nullopt, januaryAndFebruary, ReportGrain::month},
         {{"Grocer", 5000, 2}, {"Kiosk", 100, 1}, {"Landlord", 50000, 1}, {"Transfer", 500, 1}}},
        {"one account with its transfers",
         {"chk", {"2024-01-10", "2024-01-31"}},
         {{"Landlord", 50000, 1}, {"Transfer", 10000, 1}}},
        {"deposits only", {"sav", januaryAndFebruary}, {}},
    };
    for (const auto& testCase : cases) {
        auto payees = LocalDbService::getPayeeTotals(testCase.scope);
        // Sorted here so that the test does not depend on the order in which the query returns
        // payees.
        std::sort(payees.begin(), payees.end(),
                  [](const PayeeTotal& a, const PayeeTotal& b) { return a.payee < b.payee; });
        EXPECT_EQ(payees, testCase.expected) << testCase.name;
    }
}

TEST_F(ReportQueriesTest, RegisterStretchOpensWithTheBalanceBeforeIt) {
    struct Case {
        const char* name;
        ReportPeriod dates;
        std::int64_t opening;
        std::vector<std::string> ids;
    };
    // The opening is the sum of the rows dated before the range: c1 and c2 give 98000 ahead of t1,
    // and everything up to c6 gives 37400 ahead of c4. With an open start nothing comes before, so
    // it is 0. An empty range still reports the balance reached, 24401.
    const Case cases[] = {
        {"a range inside the register",
         {"2024-01-10", "2024-02-10"},
         98000,
         {"t1", "c3", "x1", "c6"}},
        {"an open start", {std::nullopt, "2024-01-01"}, 0, {"c1", "c2"}},
        {"an open end", {"2024-02-29", std::nullopt}, 37400, {"c4", "c5"}},
        {"nothing in range", {"2024-03-02", "2024-12-31"}, 24401, {}},
    };
    for (const auto& testCase : cases) {
        const auto stretch = LocalDbService::getRegisterStretch("chk", testCase.dates);
        EXPECT_EQ(stretch.openingBalance, testCase.opening) << testCase.name;
        std::vector<std::string> ids;
        for (const auto& row : stretch.rows) {
            ids.push_back(row.id);
        }
        // Compares the order too: rows are expected from the oldest to the newest.
        EXPECT_EQ(ids, testCase.ids) << testCase.name;
    }
}

} // namespace
