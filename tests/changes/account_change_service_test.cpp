// SPDX-License-Identifier: GPL-3.0-or-later
// A new account and its opening row commit together, or not at all.

#include "services/changes/account_change_service.h"

#include "store_fixture.h"

#include <nlohmann/json.hpp>

namespace {

class AccountChangeTest : public StoreTest {
protected:
    // The ids are fixed so that the tests can look up the account and its opening row by name;
    // only the opening balance varies.
    static NewAccount savings(std::optional<OpeningBalance> opening) {
        return {.id = "sav",
                .values = {.name = "Savings", .accountType = "savings"},
                .opening = std::move(opening),
                .openingRowId = "open-1"};
    }
};

TEST_F(AccountChangeTest, TheOpeningBalanceIsTheFirstRowClearedAndQueuedAfterItsAccount) {
    AccountChangeService::addAccount(
        savings(OpeningBalance{.amount = 25075, .date = "2024-03-01"}));

    const auto accounts = LocalDbService::getLocalAccounts();
    // ASSERT rather than EXPECT, because the lines below read accounts[0], which must exist.
    ASSERT_EQ(accounts.size(), 1u);
    EXPECT_EQ(accounts[0].name, "Savings");
    EXPECT_EQ(accounts[0].accountType, "savings");
    // No row comes before the opening one, so its amount, its running balance and the account's
    // balance are all 25075.
    EXPECT_EQ(currentBalance("sav"), 25075);
    const auto rows = LocalDbService::getLocalTransactions("sav");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].payee, "Opening balance");
    EXPECT_EQ(rows[0].transactionDate, "2024-03-01");
    EXPECT_EQ(rows[0].balance, 25075);
    EXPECT_TRUE(rows[0].isCleared());

    // A later row counts on from it, as from any other row.
    addRow("later", "sav", "2024-03-02", -75, "2024-03-02T09:00:00.000");
    // Works out the running balances again, which gives the later row 25075 - 75 = 25000.
    LocalDbService::recalculateLocalAccountBalanceFrom("sav", "", 1, "", "");
    EXPECT_EQ(registerBalances("sav"), (std::vector<std::pair<std::string, std::int64_t>>{
                                           {"open-1", 25075}, {"later", 25000}}));

    // Still two items, as the fixture's addRow queues nothing. The transaction's payload names its
    // account in accountid, so the account's item has to come first.
    const auto items = LocalDbService::getPendingSyncItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].entityType, "account");
    EXPECT_EQ(items[0].entityId, "sav");
    EXPECT_EQ(items[1].entityType, "transaction");
    EXPECT_EQ(items[1].action, "create");
    const auto payload = nlohmann::json::parse(*items[1].payload);
    EXPECT_EQ(payload.at("accountid"), "sav");
    EXPECT_EQ(payload.at("amount"), 25075);
    EXPECT_EQ(payload.at("clr"), "C");
}

TEST_F(AccountChangeTest, WithoutAnOpeningBalanceOnlyTheAccountIsWritten) {
    // With no opening balance, the id in openingRowId goes unused, and the one queue item is the
    // account's own.
    AccountChangeService::addAccount(savings(std::nullopt));
    EXPECT_EQ(LocalDbService::accountCount(), 1);
    EXPECT_EQ(LocalDbService::transactionCount(), 0);
    EXPECT_EQ(LocalDbService::getPendingSyncItems().size(), 1u);
}

TEST_F(AccountChangeTest, ARowThatCannotBeWrittenLeavesNoAccountEither) {
    // Only the insert into transactions is refused, so an account or a queue item written in the
    // same call has to be rolled back with it.
    exec("CREATE TRIGGER refuse BEFORE INSERT ON transactions BEGIN "
         "SELECT RAISE(ABORT, 'refused'); END");
    // Whole rows are compared rather than counts, so a changed column would show up as well as a
    // leftover row.
    const std::string before = storedRows(
        {"SELECT * FROM accounts", "SELECT * FROM pending_sync", "SELECT * FROM transactions"});
    EXPECT_ANY_THROW(AccountChangeService::addAccount(
        savings(OpeningBalance{.amount = 100, .date = "2024-03-01"})));
    EXPECT_EQ(storedRows({"SELECT * FROM accounts", "SELECT * FROM pending_sync",
                          "SELECT * FROM transactions"}),
              before);
}

} // namespace
