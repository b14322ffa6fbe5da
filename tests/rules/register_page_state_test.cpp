// SPDX-License-Identifier: GPL-3.0-or-later

#include "rules/register_page_state.h"

#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace {

// The name is derived from the id, so two accounts with the same id are equal in these fields.
// Tests can then pass a "fresh record" of an account by calling this again.
Account account(const std::string& id) {
    return Account{.id = id, .name = "Name " + id, .accountType = "checking", .currentBalance = 0};
}

// Sets nothing but the id, which is enough where a test only counts rows or checks the choice.
// Tests that look at dates, amounts or balances use `rowOf` or `dated`.
RegisterTransaction row(const std::string& id) {
    RegisterTransaction transaction;
    transaction.id = id;
    return transaction;
}

// Leaves `anyText` unset, so a page with this filter has an empty quick filter text.
TransactionSearchCriteria payeeFilter() {
    TransactionSearchCriteria criteria;
    criteria.payeeText = "shop";
    return criteria;
}

// Account "a" chosen with a filter, its two matching rows and the first of them chosen.
RegisterPageState filteredPage() {
    // The order of the calls matters. Choosing a different account drops the filter, so the
    // account comes first. Putting rows clears the chosen row, so the row is chosen last.
    RegisterPageState page;
    page.putAccounts({account("a"), account("b")});
    page.chooseAccount(account("a"));
    page.setFilter(payeeFilter());
    page.putRows({.rows = {row("r1"), row("r2")}, .matchingCount = 2});
    page.chooseRow(row("r1"));
    return page;
}

// What the page must show after one operation. `hasRows` is about whether any outcome of a read is
// held, and a failed read counts as one. A failure is therefore `hasRows` true with a `rowCount`
// of 0, while a cleared account has `hasRows` false.
struct Expected {
    std::optional<std::string> accountId;
    bool hasFilter;
    std::optional<std::int64_t> matchingCount;
    bool hasRows;
    std::size_t rowCount;
    bool hasChosenRow;
};

TEST(RegisterPageState, OperationsKeepTheFilterRowsAndSelectionTogether) {
    // Each operation starts from `filteredPage()`: account "a", a filter, a count of 2, two rows
    // and a chosen row. The page keeps showing old rows until new ones replace them, so switching
    // the account or the filter leaves `rowCount` at 2. The count goes with the filter when that
    // is dropped, but outlives a change from one filter to another. Only the arrival of rows,
    // failed or not, a choice of account or clearing the account removes the chosen row.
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
        // Built anew for each case, so that no operation sees what an earlier one left behind.
        RegisterPageState page = filteredPage();
        testCase.act(page);
        const Expected& expected = testCase.expected;
        EXPECT_EQ(page.selectedAccountId(), expected.accountId);
        EXPECT_EQ(page.filter().has_value(), expected.hasFilter);
        EXPECT_EQ(page.matchingCount(), expected.matchingCount);
        // Checked with ASSERT because the block below reads the rows only if they are held; going
        // on after a mismatch here would skip that comparison.
        ASSERT_EQ(page.rows().has_value(), expected.hasRows);
        if (page.rows()) {
            // After a failed read `rows()` holds an outcome but `value()` gives a null pointer. It
            // is tested before use, and a failure counts as no rows.
            const auto rows = page.rows()->value();
            EXPECT_EQ(rows ? rows->size() : 0, expected.rowCount);
        }
        EXPECT_EQ(page.selectedRow().has_value(), expected.hasChosenRow);
    }
}

// A row for the totals, which depend on the amount and, where a stretch is put from a date, on the
// date. The balance keeps its default because it plays no part in the sum.
RegisterTransaction rowOf(const std::string& id, const std::string& date, std::int64_t amount) {
    RegisterTransaction transaction = row(id);
    transaction.transactionDate = date;
    transaction.amount = amount;
    return transaction;
}

// The total of the rows a filter shows, whichever way they came in; none without a filter and
// none where the sum cannot be carried.
TEST(RegisterPageState, AFilterTotalsTheRowsItShows) {
    // The largest amount a row can carry; adding a second row of 1 to it goes past the range of
    // the type.
    const std::int64_t most = std::numeric_limits<std::int64_t>::max();
    // A total of 0 and no total are different answers: a filter without matches gives 0. The page
    // starts with a filter in each case, yet rows put without a count still give no total, so the
    // presence of `matchingCount` decides as well.
    const struct {
        const char* name;
        std::function<void(RegisterPageState&)> act;
        std::optional<std::int64_t> total;
    } cases[] = {
        {"the rows of a filter",
         [](auto& page) {
             page.putRows(
                 {.rows = {rowOf("r1", "2024-01-01", -1250), rowOf("r2", "2024-01-02", 500)},
                  .matchingCount = 2});
         },
         -750},
        {"no matches", [](auto& page) { page.putRows({.rows = {}, .matchingCount = 0}); }, 0},
        {"the whole register",
         [](auto& page) {
             page.putRows({.rows = {rowOf("r1", "d", 5)}, .matchingCount = std::nullopt});
         },
         std::nullopt},
        {"the filter dropped", [](auto& page) { page.setFilter(std::nullopt); }, std::nullopt},
        {"the kept rows and the rows read from a date",
         [](auto& page) {
             page.putRows(
                 {.rows = {rowOf("r1", "2024-01-01", -1250), rowOf("r2", "2024-01-05", 500)},
                  .matchingCount = 2});
             // Replaces the rows from 2024-01-03 on. "r2" of 2024-01-05 goes with its 500, "r1"
             // stays, and "r3" comes in, so the total is -1250 - 100 = -1350. Adding the new rows
             // to the earlier total without taking "r2" off would give -850.
             page.putRowsFrom("2024-01-03",
                              {.rows = {rowOf("r3", "2024-01-04", -100)}, .matchingCount = 1});
         },
         -1350},
        {"a sum beyond the 64-bit range",
         [most](auto& page) {
             // The sum has to be checked before it overflows, since overflow of a signed integer
             // is undefined behaviour. The page reports no total instead of a wrapped or clipped
             // number.
             page.putRows(
                 {.rows = {rowOf("r1", "d", most), rowOf("r2", "d", 1)}, .matchingCount = 2});
         },
         std::nullopt},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        RegisterPageState page = filteredPage();
        testCase.act(page);
        EXPECT_EQ(page.matchingTotal(), testCase.total);
    }
}

// The text follows the filter through its whole life: empty for a filter that has only a payee,
// "gro" once a filter carries it, and empty again when another account takes the filter away. A
// search box fed from it cannot show the text of a filter that no longer applies.
TEST(RegisterPageState, TheQuickFilterTextIsThePresentFiltersOwn) {
    RegisterPageState page = filteredPage();
    EXPECT_EQ(page.quickFilterText(), "");
    page.setFilter(TransactionSearchCriteria{.payeeText = "shop", .anyText = "gro"});
    EXPECT_EQ(page.quickFilterText(), "gro");
    page.chooseAccount(account("b"));
    EXPECT_EQ(page.quickFilterText(), "") << "a filter belongs to its account";
}

// Asking for an account other than the selected one gives no filter, even while the page holds
// one. A caller working on behalf of another account therefore does not narrow its rows by
// mistake. A page with no account answers the same way.
TEST(RegisterPageState, FilterBelongsToTheSelectedAccount) {
    const RegisterPageState page = filteredPage();
    EXPECT_EQ(page.filterFor("a"), payeeFilter());
    EXPECT_EQ(page.filterFor("b"), std::nullopt);
    EXPECT_EQ(RegisterPageState().filterFor("a"), std::nullopt);
}

// Four different situations give `std::nullopt`: the list has not arrived, it is empty, an account
// is already selected, or the list failed to load. Only a loaded list with accounts and no
// selection offers the first one.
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
    // The failure is followed by `clearAccount()` so that no account is selected when the page is
    // asked. The empty answer then comes from the failed list alone, and shows that the accounts
    // put earlier are no longer offered.
    page.accountsFailed("locked");
    page.clearAccount();
    EXPECT_EQ(page.firstAccountToSelect(), std::nullopt) << "the list failed to load";
}

// A row for the tests that compare dates and balances, the two values `describeRows` prints next
// to the id.
RegisterTransaction dated(const std::string& id, const std::string& date, std::int64_t balance) {
    RegisterTransaction transaction = row(id);
    transaction.transactionDate = date;
    transaction.balance = balance;
    return transaction;
}

// Puts the rows into one string such as "r1@01=1 r2@02=2 ", so that order, day and balance are
// compared at once. Each row ends in a space, and the expected strings do too. Rows that were
// never put or failed to load give "no rows", while a loaded but empty list gives an empty string.
std::string describeRows(const RegisterPageState& page) {
    const auto rows = page.rows() ? page.rows()->value() : nullptr;
    if (!rows) {
        return "no rows";
    }
    std::string text;
    for (const auto& present : *rows) {
        // `substr(8)` takes the day from a yyyy-mm-dd date and throws for a string of fewer than 8
        // characters. The month is not shown: a row of 2024-02-01 prints as "@01" like one of
        // 2024-01-01.
        text += present.id + "@" + present.transactionDate.substr(8) + "=" +
                std::to_string(present.balance) + " ";
    }
    return text;
}

// A change that wrote the rows `ids` and left `rows` (id, balance) after `before`.
RegisterRowsChanged written(std::vector<std::string> ids, std::optional<std::string> before,
                            std::vector<std::pair<std::string, std::int64_t>> rows) {
    // The rows in `balances` stand in register order, starting right after `rowBefore`; without a
    // `rowBefore` they start at the top. `fromDate` is fixed and is what a page falls back to when
    // it cannot take the rows, as the "from 2024-01-02" results further down show.
    return {.ids = std::move(ids),
            .balances = std::make_shared<const RecalculatedBalances>(
                RecalculatedBalances{.rowBefore = std::move(before), .rows = std::move(rows)}),
            .fromDate = "2024-01-02"};
}

// The rows after a change laid over the loaded ones, put as the window puts them; false, putting
// nothing, when the loaded rows do not take the change.
bool putAfterChange(RegisterPageState& page, const RegisterRowsChanged& change,
                    const std::vector<RegisterTransaction>& stored) {
    // Expects the page to hold successfully loaded rows, because both the optional and the pointer
    // are used unchecked. `rowsAfterChange` returns a new list and leaves the loaded one alone, so
    // a refusal has nothing to undo.
    auto rows = rowsAfterChange(*page.rows()->value(), change, stored);
    if (rows) {
        // Passes no `matchingCount`, so the count is empty afterwards. That fits the cases using
        // this helper, which have no filter.
        page.putRows({.rows = std::move(*rows)});
    }
    return rows.has_value();
}

// A change re-reads only what it can have altered; the page must then show exactly what a whole
// read would: the rows before the change's date as they were, the re-read ones after them.
TEST(RegisterPageState, PartialUpdatesGiveTheRowsAWholeReadWould) {
    // `act` returns whether the page took the change, and `applied` is the answer expected. For a
    // refused change `rows` lists the loaded rows untouched, since the caller is then to read more
    // instead of showing a half-updated list.
    const struct {
        const char* name;
        bool filtered;
        std::function<bool(RegisterPageState&)> act;
        bool applied;
        std::string rows;
        std::optional<std::int64_t> matchingCount;
    } cases[] = {
        {"rows from a date replace every loaded row of that day and after", false,
         [](auto& page) {
             // The loaded "r2" and "r3" are dropped because their dates are not before 2024-01-02,
             // and the rows handed in take their place. They must therefore include the unchanged
             // rows of that day too: one left out would vanish from the page.
             return page.putRowsFrom(
                 "2024-01-02", {.rows = {dated("n", "2024-01-02", 5), dated("r2", "2024-01-02", 7),
                                         dated("r3", "2024-01-03", 9)},
                                .matchingCount = std::nullopt});
         },
         true, "r1@01=1 n@02=5 r2@02=7 r3@03=9 ", std::nullopt},
        {"a date after the last row appends", false,
         [](auto& page) {
             return page.putRowsFrom("2024-02-01", {.rows = {dated("n", "2024-02-01", 9)},
                                                    .matchingCount = std::nullopt});
         },
         true, "r1@01=1 r2@02=2 r3@03=3 n@01=9 ", std::nullopt},
        {"an empty tail after the first date drops the deleted rows", false,
         [](auto& page) {
             return page.putRowsFrom("2024-01-02", {.rows = {}, .matchingCount = std::nullopt});
         },
         true, "r1@01=1 ", std::nullopt},
        {"a date before every row replaces them all", false,
         [](auto& page) {
             return page.putRowsFrom("2023-12-31", {.rows = {dated("n", "2024-01-05", 4)},
                                                    .matchingCount = std::nullopt});
         },
         true, "n@05=4 ", std::nullopt},
        {"under a filter the count is the kept rows and the tail's matches", true,
         [](auto& page) {
             // The count handed in covers the tail only. Two rows before 2024-01-03 are kept and
             // one match is read, so the page's count becomes 3.
             return page.putRowsFrom("2024-01-03",
                                     {.rows = {dated("r3", "2024-01-03", 8)}, .matchingCount = 1});
         },
         true, "r1@01=1 r2@02=2 r3@03=8 ", 3},
        {"an edited amount: the written row as stored, the rows after it with their balances",
         false,
         [](auto& page) {
             // The two rows are updated from different sources. "r2" was written, so its record
             // comes from `stored`; "r3" was only recalculated, so the loaded row stays and takes
             // the balance 21 from the list.
             return putAfterChange(page, written({"r2"}, "r1", {{"r2", 20}, {"r3", 21}}),
                                   {dated("r2", "2024-01-02", 20)});
         },
         true, "r1@01=1 r2@02=20 r3@03=21 ", std::nullopt},
        {"a deleted row drops out", false,
         [](auto& page) {
             // "r2" is among the written ids but is neither named by the balances nor read back,
             // which is how a deletion looks. The balances going on with "r3" after "r1" confirm
             // the gap.
             return putAfterChange(page, written({"r2"}, "r1", {{"r3", 1}}), {});
         },
         true, "r1@01=1 r3@03=1 ", std::nullopt},
        {"an added row stands where the balances name it", false,
         [](auto& page) {
             // The new row's place comes from the balances, right after "r2", and not from its
             // date. Dates alone could not settle the order, as "r2" and "n" share one.
             return putAfterChange(page, written({"n"}, "r2", {{"n", 7}, {"r3", 10}}),
                                   {dated("n", "2024-01-02", 7)});
         },
         true, "r1@01=1 r2@02=2 n@02=7 r3@03=10 ", std::nullopt},
        {"a row moved before every other one", false,
         [](auto& page) {
             // Without a row before them the balances cover the register from its top. "r3" must
             // be taken from its old place as well as put in the new one, or it would appear
             // twice.
             return putAfterChange(page,
                                   written({"r3"}, std::nullopt, {{"r3", 5}, {"r1", 6}, {"r2", 8}}),
                                   {dated("r3", "2023-12-31", 5)});
         },
         true, "r3@31=5 r1@01=6 r2@02=8 ", std::nullopt},
        {"a row written where it stood, with no balance moved", false,
         [](auto& page) {
             // With no balances there is no order to follow, so a written row is replaced where it
             // stands. An id that is not loaded, here "other-account", is passed over and does not
             // make the page refuse the change.
             return putAfterChange(page, {.ids = {"r2", "other-account"}, .balances = {}},
                                   {dated("r2", "2024-01-02", 22)});
         },
         true, "r1@01=1 r2@02=22 r3@03=3 ", std::nullopt},
        {"the row before the balances is not loaded", false,
         [](auto& page) {
             // The balances can only be joined to the loaded rows at the row before them. With
             // "gone" not loaded there is no place to start, so the change is refused.
             return putAfterChange(page, written({"r3"}, "gone", {{"r3", 5}}),
                                   {dated("r3", "2024-01-03", 5)});
         },
         false, "r1@01=1 r2@02=2 r3@03=3 ", std::nullopt},
        {"the balances name a row that is neither loaded nor written", false,
         [](auto& page) {
             // "q" has a balance but no record to show it with, since it is neither loaded nor in
             // `stored`. Leaving it out would give a register with a hole, so the whole change is
             // refused.
             return putAfterChange(page, written({"r3"}, "r2", {{"q", 1}, {"r3", 5}}),
                                   {dated("r3", "2024-01-03", 5)});
         },
         false, "r1@01=1 r2@02=2 r3@03=3 ", std::nullopt},
        {"a written row the read did not bring back", false,
         [](auto& page) {
             // Differs from a deletion only in that the balances still name "r3". The row exists,
             // but its new contents were not read, and the loaded copy is out of date.
             return putAfterChange(page, written({"r3"}, "r2", {{"r3", 5}}), {});
         },
         false, "r1@01=1 r2@02=2 r3@03=3 ", std::nullopt},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        RegisterPageState page;
        page.chooseAccount(account("a"));
        if (testCase.filtered) {
            page.setFilter(payeeFilter());
        }
        page.putRows(
            {.rows = {dated("r1", "2024-01-01", 1), dated("r2", "2024-01-02", 2),
                      dated("r3", "2024-01-03", 3)},
             .matchingCount = testCase.filtered ? std::optional<std::int64_t>(3) : std::nullopt});
        // Chosen after the rows are put, because putting rows clears the choice. Its later absence
        // then shows that the change was applied.
        page.chooseRow(row("r2"));

        EXPECT_EQ(testCase.act(page), testCase.applied);
        EXPECT_EQ(describeRows(page), testCase.rows);
        EXPECT_EQ(page.matchingCount(), testCase.matchingCount);
        // A change that is taken clears the chosen row, while one that is refused leaves it alone.
        // Hence the choice is expected to be the opposite of `applied`.
        EXPECT_EQ(page.selectedRow().has_value(), !testCase.applied);
    }

    // A stretch needs loaded rows to follow on from. Without them it is refused even when it is
    // empty, and the page goes on showing that nothing was loaded.
    RegisterPageState nothingLoaded;
    nothingLoaded.chooseAccount(account("a"));
    EXPECT_FALSE(nothingLoaded.putRowsFrom("2024-01-01", {}));
    EXPECT_EQ(describeRows(nothingLoaded), "no rows");
}

} // namespace

namespace {

// Only the newest end of a register is loaded: no change can be laid over rows that were never
// read, so every read is a whole one until the rest is put; the rest keeps the row chosen
// meanwhile.
TEST(RegisterPageState, OneEndOfARegisterTakesNoPartialChangeUntilTheRestIsPut) {
    // `unread.before = 1` says that one older row exists which was not read. The loaded rows alone
    // look like a complete register, so this number is what makes the page turn down partial
    // changes.
    RegisterPageState page;
    page.chooseAccount(account("a"));
    page.putRows({.rows = {dated("r2", "2024-01-02", 2), dated("r3", "2024-01-03", 3)},
                  .matchingCount = std::nullopt,
                  .unread = {.before = 1, .after = 0}});
    page.chooseRow(dated("r3", "2024-01-03", 3));

    EXPECT_FALSE(page.putRowsFrom("2024-01-03", {.rows = {dated("r3", "2024-01-03", 9)}}));
    // One change of each partial kind: from a date, rows in place, and rows with balances. None of
    // them may lead to a partial read while rows are unread.
    for (const RegisterChange& change : {RegisterChange(RegisterChangedFrom{"2024-01-03"}),
                                         RegisterChange(RegisterRowsChanged{.ids = {"r3"}}),
                                         RegisterChange(written({"r3"}, "r2", {{"r3", 9}}))}) {
        EXPECT_TRUE(std::holds_alternative<WholeRegister>(page.beginRowsRead(change).reading));
    }
    // Neither the refused stretch nor the reads that were begun touch what is on show. Rows and
    // choice stay until something is put.
    EXPECT_EQ(describeRows(page), "r2@02=2 r3@03=3 ");
    EXPECT_TRUE(page.selectedRow().has_value());

    // Takes the complete list, not just the missing part: "r2" and "r3" are handed in again.
    // Unlike `putRows` it keeps the chosen row, looked up by id in the new list, so the choice
    // carries the new balance 4 and not the old 3.
    page.putRemainingRows({.rows = {dated("r1", "2024-01-01", 1), dated("r2", "2024-01-02", 2),
                                    dated("r3", "2024-01-03", 4)}});
    EXPECT_FALSE(page.unreadRows().any());
    ASSERT_TRUE(page.selectedRow().has_value());
    EXPECT_EQ(page.selectedRow()->balance, 4) << "the chosen row as the rest brought it";
    EXPECT_TRUE(page.putRowsFrom("2024-01-03", {.rows = {dated("r3", "2024-01-03", 9)}}));

    // The stretch put just before cleared the choice, so a row is chosen again before testing what
    // happens when the remaining rows do not contain it.
    page.chooseRow(dated("r3", "2024-01-03", 9));
    page.putRemainingRows({.rows = {dated("r1", "2024-01-01", 1)}});
    EXPECT_FALSE(page.selectedRow().has_value()) << "a chosen row the rest lacks is gone";
}

} // namespace

namespace {

// Gives each kind of change a fixed text, so that a table can name the expected kind and a failure
// prints it. A change from a date is told apart by that date, which means a wrong start date fails
// as well.
const char* kindOf(const RegisterChange& change) {
    if (const auto* rows = std::get_if<RegisterRowsChanged>(&change)) {
        return rows->balances ? "written rows with balances" : "written rows in place";
    }
    if (const auto* from = std::get_if<RegisterChangedFrom>(&change)) {
        return from->date == "2024-01-02" ? "from 2024-01-02" : "from another date";
    }
    return "whole register";
}

// A change hands the rows it wrote to the page, unless the page cannot take them: then the rows
// from the change's date on are read, or the whole register when the change moved no balance.
TEST(RegisterPageState, WrittenRowsAreReadAsAStretchWhenThePageCannotTakeThem) {
    // The results are built from one another: `changed` has a position, an id and balances for
    // account "a", and the later ones take something away or add ids. Each therefore differs from
    // `changed` in the one thing its case is about. `inPlace` starts empty, so it has neither a
    // position nor balances.
    LocalTransactionMutationResult changed;
    changed.includePosition({.id = "r2", .accountId = "a", .transactionDate = "2024-01-02"});
    changed.changedIds = {"r2"};
    // The empty list of balances is enough here, since only its presence decides the kind of
    // change.
    changed.balancesByAccount.emplace_back("a", written({}, "r1", {}).balances);
    LocalTransactionMutationResult inPlace;
    inPlace.changedIds = {"r2"};
    LocalTransactionMutationResult manyRows = changed;
    // With 101 ids the change is no longer handed over row by row, though its balances are
    // present; the rows from its date on are read instead. The ids may be equal because only their
    // number matters.
    manyRows.changedIds.assign(101, "r");
    LocalTransactionMutationResult notRecalculated = changed;
    notRecalculated.balancesByAccount.clear();

    const struct {
        const char* name;
        LocalTransactionMutationResult result;
        const char* change;
    } results[] = {
        {"rows written and recalculated", changed, "written rows with balances"},
        {"rows written in place", inPlace, "written rows in place"},
        {"an import's many rows", manyRows, "from 2024-01-02"},
        {"no balances handed over", notRecalculated, "from 2024-01-02"},
        {"nothing named", {}, "whole register"},
    };
    for (const auto& [name, result, change] : results) {
        EXPECT_STREQ(kindOf(registerChangeOf(result, "a")), change) << name;
    }
    // The same result that gave written rows for "a" gives the whole register when no account is
    // named, as there is no account whose positions and balances could be picked.
    EXPECT_STREQ(kindOf(registerChangeOf(changed, std::nullopt)), "whole register");

    RegisterPageState page;
    page.chooseAccount(account("a"));
    page.putRows({.rows = {dated("r1", "2024-01-01", 1), dated("r2", "2024-01-02", 2)}});
    const RegisterChange withBalances = written({"r2"}, "r1", {{"r2", 3}});
    const RegisterChange withoutBalances = RegisterRowsChanged{.ids = {"r2"}};
    // Beginning a read leaves the change pending until rows are put. The next call therefore
    // answers for both changes together, and one with balances cannot be joined to one without
    // them, so the whole register is read.
    EXPECT_STREQ(kindOf(page.beginRowsRead(withBalances).reading), "written rows with balances");
    EXPECT_STREQ(kindOf(page.beginRowsRead(withoutBalances).reading), "whole register")
        << "overtaken before it was shown, the first change is merged with the second";

    // Two marks set before either is shown: both rows are read back and put in place.
    page.putRows({.rows = {dated("r1", "2024-01-01", 1), dated("r2", "2024-01-02", 2)}});
    page.beginRowsRead(RegisterRowsChanged{.ids = {"r1"}});
    // Two changes in place can be joined: the ids are put together in the order they came. Losing
    // "r1" here would leave its old contents on the page.
    const RowsRead both = page.beginRowsRead(RegisterRowsChanged{.ids = {"r2"}});
    EXPECT_STREQ(kindOf(both.reading), "written rows in place");
    EXPECT_EQ(std::get<RegisterRowsChanged>(both.reading).ids,
              (std::vector<std::string>{"r1", "r2"}));

    page.setFilter(payeeFilter());
    page.putRows({.rows = {dated("r2", "2024-01-02", 2)}, .matchingCount = 1});
    // Under a filter the page cannot place written rows, since a changed row may begin or cease to
    // match. The change has a `fromDate`, so reading from there is enough.
    EXPECT_STREQ(kindOf(page.beginRowsRead(withBalances).reading), "from 2024-01-02");
    // Putting rows ends the pending read, so the next change is judged alone and not merged with
    // the one before.
    page.putRows({.rows = {dated("r2", "2024-01-02", 2)}, .matchingCount = 1});
    // This change carries no `fromDate`, so there is no point to read from and the whole register
    // is read.
    EXPECT_STREQ(kindOf(page.beginRowsRead(withoutBalances).reading), "whole register");
}

} // namespace
