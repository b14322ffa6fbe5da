// SPDX-License-Identifier: GPL-3.0-or-later

#include "rules/account_selection.h"

#include <gtest/gtest.h>

namespace {

// Checks which account is selected once the list of accounts has changed. The selected account is
// looked up by id; the rules differ in the record they return. After the accounts dialog it is the
// one held before, after a refresh or a sync the one from the list. When the id is gone, the
// dialog and sync rules take the first account or none, while a refresh keeps the old record.
Account account(const std::string& id, const std::string& name, std::int64_t balance = 0) {
    return Account{.id = id, .name = name, .accountType = "checking", .currentBalance = balance};
}

// Shared by the dialog and sync tests. The expected id and name are both set or both absent,
// because the tests read the name whenever an id is expected.
struct SelectionCase {
    const char* name;
    std::optional<Account> selected;
    std::vector<Account> accounts;
    std::optional<std::string> expectedId;
    std::optional<std::string> expectedName;
};

TEST(AccountSelection, AfterTheAccountsDialogClosed) {
    const SelectionCase cases[] = {
        {"nothing selected takes the first",
         std::nullopt,
         {account("a", "Alpha"), account("b", "Beta")},
         "a",
         "Alpha"},
        {"nothing selected and no accounts", std::nullopt, {}, std::nullopt, std::nullopt},
        // The record held before is kept, even when the list has a renamed copy of it.
        {"still listed keeps its record",
         account("b", "Old name"),
         {account("a", "Alpha"), account("b", "New name")},
         "b",
         "Old name"},
        {"deleted selection falls back to the first",
         account("x", "Gone"),
         {account("a", "Alpha"), account("b", "Beta")},
         "a",
         "Alpha"},
        {"deleted selection and no accounts left",
         account("x", "Gone"),
         {},
         std::nullopt,
         std::nullopt},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const auto selection = selectionAfterAccountsChanged(row.selected, row.accounts);
        // Ends the test on a mismatch, so the expected values below are read only when they exist.
        ASSERT_EQ(selection.has_value(), row.expectedId.has_value());
        if (selection) {
            EXPECT_EQ(selection->id, *row.expectedId);
            EXPECT_EQ(selection->name, *row.expectedName);
        }
    }
}

// The result is an account and not an optional, so there is one even when the id is not listed: x
// keeps its balance of 100, while b goes from 100 to the listed -250.
TEST(AccountSelection, RefreshTakesTheFreshRecordWhenListed) {
    const auto fresh = refreshedSelection(account("b", "Beta", 100),
                                          {account("a", "Alpha"), account("b", "Beta", -250)});
    EXPECT_EQ(fresh.currentBalance, -250);
    const auto kept = refreshedSelection(account("x", "Gone", 100), {account("a", "Alpha")});
    EXPECT_EQ(kept.id, "x");
    EXPECT_EQ(kept.currentBalance, 100);
}

// The first case has the same input as its counterpart in the dialog test and expects "New name"
// instead of "Old name".
TEST(AccountSelection, AfterASyncRun) {
    const SelectionCase cases[] = {
        // Unlike the accounts dialog, the run takes the downloaded record (its new name and
        // balance).
        {"still listed takes the fresh record",
         account("b", "Old name"),
         {account("a", "Alpha"), account("b", "New name")},
         "b",
         "New name"},
        {"deleted on the server falls back to the first",
         account("x", "Gone"),
         {account("a", "Alpha"), account("b", "Beta")},
         "a",
         "Alpha"},
        {"nothing selected takes the first", std::nullopt, {account("a", "Alpha")}, "a", "Alpha"},
        {"no accounts left", account("x", "Gone"), {}, std::nullopt, std::nullopt},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const auto selection = selectionAfterSync(row.selected, row.accounts);
        ASSERT_EQ(selection.has_value(), row.expectedId.has_value());
        if (selection) {
            EXPECT_EQ(selection->id, *row.expectedId);
            EXPECT_EQ(selection->name, *row.expectedName);
        }
    }
}

} // namespace
