#include "rules/register_page_state.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

Account account(const std::string& id) {
    return Account{.id = id, .name = "Name " + id, .accountType = "checking", .currentBalance = 0};
}

RegisterTransaction row(const std::string& id) {
    RegisterTransaction transaction;
    transaction.id = id;
    return transaction;
}

TransactionSearchCriteria payeeFilter() {
    TransactionSearchCriteria criteria;
    criteria.payeeText = "shop";
    return criteria;
}

// Account "a" chosen with a filter, its two matching rows and the first of them chosen.
RegisterPageState filteredPage() {
    RegisterPageState page;
    page.putAccounts({account("a"), account("b")});
    page.chooseAccount(account("a"));
    page.setFilter(payeeFilter());
    page.putRows({.rows = {row("r1"), row("r2")}, .matchingCount = 2});
    page.chooseRow(row("r1"));
    return page;
}

struct Expected {
    std::optional<std::string> accountId;
    bool hasFilter;
    std::optional<std::int64_t> matchingCount;
    bool hasRows;
    std::size_t rowCount;
    bool hasChosenRow;
};

TEST(RegisterPageState, OperationsKeepTheFilterRowsAndSelectionTogether) {
    const struct {
        const char* name;
        std::function<void(RegisterPageState&)> act;
        Expected expected;
    } cases[] = {
        {"another account drops the filter and the chosen row, rows stay until replaced",
         [](auto& page) { page.chooseAccount(account("b")); },
         {"b", false, std::nullopt, true, 2, false}},
        {"a fresh record of the same account keeps the filter",
         [](auto& page) { page.chooseAccount(account("a")); },
         {"a", true, 2, true, 2, false}},
        {"clearing the account empties everything",
         [](auto& page) { page.clearAccount(); },
         {std::nullopt, false, std::nullopt, false, 0, false}},
        {"dropping the filter drops its count and keeps the rows for now",
         [](auto& page) { page.setFilter(std::nullopt); },
         {"a", false, std::nullopt, true, 2, true}},
        {"a new filter keeps the old count until its rows arrive",
         [](auto& page) { page.setFilter(TransactionSearchCriteria{.commentText = "x"}); },
         {"a", true, 2, true, 2, true}},
        {"new rows clear the chosen row and bring their count",
         [](auto& page) { page.putRows({.rows = {row("r3")}, .matchingCount = std::nullopt}); },
         {"a", true, std::nullopt, true, 1, false}},
        {"failed rows clear the chosen row",
         [](auto& page) { page.rowsFailed("disk I/O error"); },
         {"a", true, 2, true, 0, false}},
        {"new accounts keep the selection",
         [](auto& page) { page.putAccounts({account("c")}); },
         {"a", true, 2, true, 2, true}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        RegisterPageState page = filteredPage();
        testCase.act(page);
        const Expected& expected = testCase.expected;
        EXPECT_EQ(page.selectedAccountId(), expected.accountId);
        EXPECT_EQ(page.filter().has_value(), expected.hasFilter);
        EXPECT_EQ(page.matchingCount(), expected.matchingCount);
        ASSERT_EQ(page.rows().has_value(), expected.hasRows);
        if (page.rows()) {
            const auto rows = page.rows()->value();
            EXPECT_EQ(rows ? rows->size() : 0, expected.rowCount);
        }
        EXPECT_EQ(page.selectedRow().has_value(), expected.hasChosenRow);
    }
}

TEST(RegisterPageState, FilterBelongsToTheSelectedAccount) {
    const RegisterPageState page = filteredPage();
    EXPECT_EQ(page.filterFor("a"), payeeFilter());
    EXPECT_EQ(page.filterFor("b"), std::nullopt);
    EXPECT_EQ(RegisterPageState().filterFor("a"), std::nullopt);
}

TEST(RegisterPageState, FirstAccountIsOfferedOnlyWhileNoneIsSelected) {
    RegisterPageState page;
    EXPECT_EQ(page.firstAccountToSelect(), std::nullopt) << "accounts still loading";
    page.putAccounts({});
    EXPECT_EQ(page.firstAccountToSelect(), std::nullopt) << "no accounts";
    page.putAccounts({account("a"), account("b")});
    ASSERT_TRUE(page.firstAccountToSelect());
    EXPECT_EQ(page.firstAccountToSelect()->id, "a");
    page.chooseAccount(account("b"));
    EXPECT_EQ(page.firstAccountToSelect(), std::nullopt) << "one is selected";
    page.accountsFailed("locked");
    page.clearAccount();
    EXPECT_EQ(page.firstAccountToSelect(), std::nullopt) << "the list failed to load";
}

} // namespace
