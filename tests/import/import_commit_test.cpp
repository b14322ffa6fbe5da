// SPDX-License-Identifier: GPL-3.0-or-later
// The wizard's confirm for a file of several accounts: each part into its own account (made when
// asked for), one database transaction, and a stop at the first part that fails; and the rows an
// import wrote are found again by their creation stamps.

#include "import/import_commit.h"

#include "commit_recorder.h"
#include "store_fixture.h"

#include <SQLiteCpp/SQLiteCpp.h>

namespace {

// Sets just what a row needs to be written. The errors stay empty, which marks it as readable.
ImportedRow readableRow(const std::string& date, std::int64_t amount, const std::string& payee) {
    ImportedRow row;
    row.date = date;
    row.amountCents = amount;
    row.payee = payee;
    return row;
}

class ImportCommitTest : public StoreTest {
protected:
    std::vector<std::string> payeesOf(const std::vector<RegisterTransaction>& rows) {
        std::vector<std::string> payees;
        for (const auto& row : rows) {
            payees.push_back(row.payee);
        }
        return payees;
    }

    std::vector<std::string> payeesIn(const std::string& accountId) {
        return payeesOf(LocalDbService::getLocalTransactions(accountId));
    }

    // Gives the id of the first account with exactly this name, or an empty string if there is
    // none. Tests use it because a new account's id is not known beforehand.
    std::string accountNamed(const std::string& name) {
        for (const auto& account : LocalDbService::getLocalAccounts()) {
            if (account.name == name) {
                return account.id;
            }
        }
        return {};
    }
};

TEST_F(ImportCommitTest, EachPartGoesToItsAccountInOneTransaction) {
    addAccount("chk", "Checking");
    // Has to exist before the import starts, so that it sees the commits the import makes.
    CommitRecorder commits;
    std::vector<std::size_t> reported;
    // The type of the target decides what happens: a string is the id of an account that exists,
    // while form values ask for a new account. The explicit std::string keeps the two apart.
    const auto outcomes = commitImport(
        {{.target = std::string("chk"),
          .rows = {readableRow("2024-03-01", -100, "Grocer"),
                   readableRow("2024-03-02", -200, "Cafe")}},
         {.target = AccountFormValues{.name = "Savings 9200", .accountType = "savings"},
          .rows = {readableRow("2024-03-03", 5000, "Interest")}}},
        std::nullopt, [&reported](std::size_t written) { reported.push_back(written); });

    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[0].accountId, "chk");
    EXPECT_EQ(outcomes[0].result.written, 2u);
    const std::string savings = accountNamed("Savings 9200");
    // Stops here if the account was not made, since the checks below would otherwise run with an
    // empty id.
    ASSERT_NE(savings, "");
    EXPECT_EQ(outcomes[1].accountId, savings);
    EXPECT_EQ(outcomes[1].result.written, 1u);
    EXPECT_EQ(payeesIn("chk"), (std::vector<std::string>{"Grocer", "Cafe"}));
    EXPECT_EQ(payeesIn(savings), std::vector<std::string>{"Interest"});
    EXPECT_EQ(queryText("SELECT account_type FROM accounts WHERE id = '" + savings + "'"),
              "savings");
    EXPECT_EQ(queueItemsFor(savings).size(), 1u) << "the new account is not queued";
    // The new account has a single row of 5000, so its balance must be the same and not include
    // anything else.
    EXPECT_EQ(currentBalance(savings), 5000);
    // One entry means one commit for both parts and the new account together.
    EXPECT_EQ(commits.rowsPerCommit.size(), 1u);
    // The second report is 3 and not 1, since it adds the one row of the second part to the two of
    // the first.
    EXPECT_EQ(reported, (std::vector<std::size_t>{2, 3})) << "progress counts over all parts";
}

TEST_F(ImportCommitTest, APartThatFailsEndsTheImportAndKeepsThePartsBeforeIt) {
    addAccount("chk", "Checking");
    addAccount("card", "Card");
    addAccount("cash", "Cash");
    // Makes the database refuse one payee, so the second part fails after its first row has
    // already been inserted. That is what shows whether a part is undone as a whole.
    exec("CREATE TRIGGER refuse BEFORE INSERT ON transactions WHEN NEW.payee = 'Refused' "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END");

    const auto outcomes = commitImport(
        {{.target = std::string("chk"), .rows = {readableRow("2024-03-01", -100, "Grocer")}},
         {.target = std::string("card"),
          .rows = {readableRow("2024-03-02", -200, "Cafe"),
                   readableRow("2024-03-03", -300, "Refused")}},
         {.target = std::string("cash"), .rows = {readableRow("2024-03-04", -400, "Bakery")}}},
        std::nullopt);

    // Three parts give two outcomes: the failing part gets one of its own, and the part after it
    // is never tried and has none.
    ASSERT_EQ(outcomes.size(), 2u) << "the part after the failure was written";
    EXPECT_EQ(outcomes[0].result.written, 1u);
    // Nothing counts as written although Cafe was inserted before the refusal, because that insert
    // is taken back with the rest of its part.
    EXPECT_EQ(outcomes[1].result.written, 0u);
    EXPECT_EQ(outcomes[1].result.error, "refused");
    EXPECT_EQ(payeesIn("chk"), std::vector<std::string>{"Grocer"});
    EXPECT_EQ(payeesIn("card"), std::vector<std::string>{});
    EXPECT_EQ(payeesIn("cash"), std::vector<std::string>{});
    // Only Grocer may wait for syncing. An entry left for Cafe would announce a row that no longer
    // exists.
    EXPECT_EQ(LocalDbService::pendingSyncCount(), 1);
}

TEST_F(ImportCommitTest, TheRowsAnImportWroteAreFoundByTheirCreationStamps) {
    addAccount("chk", "Checking");
    // A row of the day before and one written by a later import are not among them.
    addRow("older", "chk", "2024-03-01", -100, "2000-01-01T09:00:00.000");
    // The result keeps the range of creation stamps of this import, which is all the search below
    // has to go by.
    const auto first = commitImport(
        {{.target = std::string("chk"),
          .rows = {readableRow("2024-03-01", -100, "One"), readableRow("2024-03-02", -200, "Two"),
                   readableRow("2024-03-03", -300, "Three")}}},
        std::nullopt);
    // Has the same date and amount as the row One, so only its creation stamp can keep it out of
    // the result.
    commitImport(
        {{.target = std::string("chk"), .rows = {readableRow("2024-03-01", -100, "Later")}}},
        std::nullopt);
    ASSERT_EQ(first.size(), 1u);
    // Needed before the search, which would otherwise run without a range and could return other
    // rows too.
    ASSERT_TRUE(first[0].result.created.has_value());

    const auto found = LocalDbService::searchLocalTransactions(
        "chk", TransactionSearchCriteria{.createdBetween = first[0].result.created});
    EXPECT_EQ(payeesOf(found), (std::vector<std::string>{"One", "Two", "Three"}));
    // A part without rows still gets its outcome, so taking the first one is valid, but it has no
    // range of stamps.
    const auto none = commitImport({{.target = std::string("chk"), .rows = {}}}, std::nullopt);
    EXPECT_EQ(none[0].result.created, std::nullopt) << "no rows, nothing to find";
}

} // namespace
