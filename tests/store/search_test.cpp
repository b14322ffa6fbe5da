// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/store/sql_support.h"
#include "store_fixture.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <functional>
#include <gmock/gmock.h>
#include <thread>
#include <tuple>

using ::testing::HasSubstr;

namespace {

// One transactions row spelled out for the fixture; insertRow binds the fields in this order. An
// empty optional stands for a NULL column and differs from an empty text: c3 has no clr and c4 has
// an empty one, and the search for uncleared rows must return both.
struct StoredRow {
    std::string id;
    std::string accountId;
    std::string date;
    // Signed cents: a payment is negative and a deposit positive. The payment bounds of a search
    // compare the size without the sign, so minPaymentCents = 1000 takes -1000 and -2500 but not
    // 5000.
    std::int64_t amount = 0;
    std::string payee;
    std::optional<std::string> category;
    std::optional<std::string> comment;
    std::optional<std::string> checknumber;
    std::optional<std::string> transferName;
    std::optional<std::string> clr;
    // Goes into created_at and updated_at alike. Within one day the payment c2 of 08:00 is
    // expected before the payment s2 of 08:30, yet the deposit c3 of 09:00 comes ahead of both.
    std::string createdAt;
};

void insertRow(const StoredRow& row) {
    SQLite::Statement insert(
        LocalDbService::database(),
        "INSERT INTO transactions (id, accountid, transaction_date, amount, balance, payee, "
        "category, comment, checknumber, source_transfer_name, clr, created_at, updated_at, "
        "is_deleted, issync) VALUES (?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?, ?, ?, 0, 1)");
    // The values fill the twelve placeholders by position, so a column added to the statement
    // needs its value at the same place here. balance, is_deleted and issync are literals in the
    // statement and take no value.
    store::bindAll(insert, row.id, row.accountId, row.date, row.amount, row.payee, row.category,
                   row.comment, row.checknumber, row.transferName, row.clr, row.createdAt,
                   row.createdAt);
    insert.exec();
}

// Keeps the order of the records, so a comparison with a list of ids checks the sort order as well
// as the set of matches.
std::vector<std::string> idsOf(const std::vector<RegisterTransaction>& records) {
    std::vector<std::string> ids;
    for (const auto& record : records) {
        ids.push_back(record.id);
    }
    return ids;
}

// Reads one column of the rows as text, in row order. A NULL comes out as an empty text, so a test
// that must tell the two apart has to compare the SqlValue itself.
std::vector<std::string> textsOf(const std::vector<SqlRow>& rows, std::string_view column) {
    std::vector<std::string> texts;
    for (const auto& row : rows) {
        texts.push_back(sqlValueToText(valueOf(row, column)));
    }
    return texts;
}

// Two live accounts, a deleted one and rows whose account row is missing.
class SearchTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        addAccount("chk", "Checking");
        addAccount("sav", "Savings");
        addAccount("old", "Old");
        // Only the account is marked deleted; its row o1 stays live. A search over all accounts
        // must therefore still return o1, under the name Old.
        exec("UPDATE accounts SET is_deleted = 1 WHERE id = 'old'");
        // The first letter of an id shows the account; g1 belongs to ghost, which is never added.
        // c1 and c6 agree in payee, amount and clr, the categories of c2 and c4 differ only in
        // case, and c2, c3 and s2 share a date, which brings the order within a day into play.
        for (const auto& row : std::vector<StoredRow>{
                 {"c1", "chk", "2024-01-05", -1000, "ACME Corp", "Office", "Paper", "1001",
                  std::nullopt, "C", "2024-01-05T09:00:00.000"},
                 {"c2", "chk", "2024-01-10", -2500, "Grocer", "Food", std::nullopt, std::nullopt,
                  std::nullopt, "c", "2024-01-10T08:00:00.000"},
                 {"c3", "chk", "2024-01-10", 5000, "Employer", "Salary", "January pay",
                  std::nullopt, std::nullopt, std::nullopt, "2024-01-10T09:00:00.000"},
                 {"c4", "chk", "2024-02-01", -999, "Coffee 50% off", "food", "", "1002",
                  std::nullopt, "", "2024-02-01T09:00:00.000"},
                 {"c5", "chk", "2024-02-15", -300, "Transfer to Savings", std::nullopt,
                  std::nullopt, std::nullopt, "Savings", "X", "2024-02-15T09:00:00.000"},
                 {"c6", "chk", "2024-01-07", -1000, "ACME Corp", std::nullopt, std::nullopt,
                  std::nullopt, std::nullopt, "C", "2024-01-07T09:00:00.000"},
                 {"s1", "sav", "2024-01-06", 300, "Transfer from Checking", std::nullopt,
                  std::nullopt, std::nullopt, "Checking", "C", "2024-01-06T09:00:00.000"},
                 {"s2", "sav", "2024-01-10", -50, "Fee", std::nullopt, std::nullopt, std::nullopt,
                  std::nullopt, std::nullopt, "2024-01-10T08:30:00.000"},
                 {"o1", "old", "2024-01-08", 10, "Old interest", std::nullopt, std::nullopt,
                  std::nullopt, std::nullopt, std::nullopt, "2024-01-08T09:00:00.000"},
                 {"g1", "ghost", "2024-01-09", -20, "Orphan", std::nullopt, std::nullopt,
                  std::nullopt, std::nullopt, std::nullopt, "2024-01-09T09:00:00.000"},
             }) {
            insertRow(row);
        }
        // c6 has the payee, amount and clr of c1, so a search that returned deleted rows would
        // show it next to c1 in the cases on those columns.
        exec("UPDATE transactions SET is_deleted = 1 WHERE id = 'c6'");
    }
};

} // namespace

// Runs each set of conditions through both one-account searches, the one giving records and the
// one giving raw rows, and expects the same ids in the same order from both. Rows of the other
// accounts must stay out even where they would match.
TEST_F(SearchTest, EachConditionFiltersOneAccount) {
    struct Case {
        const char* name;
        TransactionSearchCriteria criteria;
        // Listed in register order, not in order of insertion: c3 stands before c2.
        std::vector<std::string> ids;
    };
    // A text condition matches anywhere in the column: "100" finds 1001 and 1002, and "a_m" finds
    // ACME because the underscore stands for one character. An amount bound also selects the sign,
    // so a maximum payment of 999 takes -999 and -300 but not the deposit of 5000, and a payment
    // bound with a deposit bound can match no row. "25.00" finds nothing although c2 is a payment
    // of that size. Designated initializers must follow the order in which the criteria fields are
    // declared.
    const std::vector<Case> cases = {
        {"no condition", {}, {"c1", "c3", "c2", "c4", "c5"}},
        {"payee ignores ASCII case", {.payeeText = "acme"}, {"c1"}},
        {"payee is trimmed", {.payeeText = "  acme  "}, {"c1"}},
        {"blank payee adds nothing", {.payeeText = "  "}, {"c1", "c3", "c2", "c4", "c5"}},
        {"underscore keeps its LIKE meaning", {.payeeText = "a_m"}, {"c1"}},
        {"category", {.categoryText = "FOOD"}, {"c2", "c4"}},
        {"comment", {.commentText = "pay"}, {"c3"}},
        {"check number", {.checkNumberText = "100"}, {"c1", "c4"}},
        {"transfer name", {.transferText = "sav"}, {"c5"}},
        {"dates are inclusive",
         {.dateFrom = "2024-01-10", .dateTo = "2024-02-01"},
         {"c3", "c2", "c4"}},
        {"only dateTo", {.dateTo = "2024-01-05"}, {"c1"}},
        {"minimum payment", {.minPaymentCents = 1000}, {"c1", "c2"}},
        {"maximum payment", {.maxPaymentCents = 999}, {"c4", "c5"}},
        {"minimum deposit", {.minDepositCents = 5000}, {"c3"}},
        {"maximum deposit", {.maxDepositCents = 4999}, {}},
        {"payment and deposit bounds together", {.minPaymentCents = 1, .minDepositCents = 1}, {}},
        {"cleared takes C and c", {.clearedStatus = "cleared"}, {"c1", "c2"}},
        {"uncleared takes the others", {.clearedStatus = "uncleared"}, {"c3", "c4", "c5"}},
        {"conditions combine", {.categoryText = "food", .maxPaymentCents = 1000}, {"c4"}},
        {"quotes stay data", {.payeeText = "'; DROP TABLE transactions; --"}, {}},
        // The quick filter: any of the five text columns, never the amount.
        {"any text: comment, payee or memo", {.anyText = "pa"}, {"c1", "c3"}},
        {"any text: category", {.anyText = " FOOD "}, {"c2", "c4"}},
        {"any text: check number", {.anyText = "1002"}, {"c4"}},
        {"any text: transfer name", {.anyText = "savings"}, {"c5"}},
        {"any text is not an amount", {.anyText = "25.00"}, {}},
        {"any text beside another condition",
         {.clearedStatus = "cleared", .anyText = "o"},
         {"c1", "c2"}},
    };
    for (const auto& [name, criteria, ids] : cases) {
        EXPECT_EQ(idsOf(LocalDbService::searchLocalTransactions("chk", criteria)), ids) << name;
        EXPECT_EQ(textsOf(LocalDbService::searchTransactions(criteria, "chk"), "id"), ids) << name;
    }
    // Ten rows were inserted and c6 was marked deleted, which leaves nine live ones. The count
    // also shows that the payee text with DROP TABLE in it did not touch the table.
    EXPECT_EQ(LocalDbService::transactionCount(), 9);
}

TEST_F(SearchTest, OneAccountRowsAreFullRowsWithTheAccountName) {
    const auto rows = LocalDbService::searchTransactions({.payeeText = "acme"}, "chk");
    ASSERT_EQ(rows.size(), 1u);
    // The 19 columns of the transactions table plus account_name.
    EXPECT_EQ(rows[0].size(), 20u);
    EXPECT_EQ(valueOf(rows[0], "account_name"), SqlValue("Checking"));
    EXPECT_EQ(valueOf(rows[0], "clr"), SqlValue("C"));
    EXPECT_EQ(valueOf(rows[0], "amount"), SqlValue(std::int64_t{-1000}));
}

TEST_F(SearchTest, AllAccountsInterleaveInRegisterOrder) {
    // The end date drops c4 and c5, both of February, and c6 is deleted, so seven of the ten rows
    // remain. They include the rows of the deleted account and of ghost, because no account is
    // given.
    const TransactionSearchCriteria january = {.dateTo = "2024-01-31"};
    const auto rows = LocalDbService::searchTransactions(january, std::nullopt);
    EXPECT_EQ(textsOf(rows, "payee"),
              (std::vector<std::string>{"ACME Corp", "Transfer from Checking", "Old interest",
                                        "Orphan", "Employer", "Grocer", "Fee"}));
    // A deleted account keeps its name; a row without an account row gets the empty text.
    EXPECT_EQ(textsOf(rows, "account_name"),
              (std::vector<std::string>{"Checking", "Savings", "Old", "", "Checking", "Checking",
                                        "Savings"}));
    // A row of the all-account search carries these eight columns, not the 20 of a one-account
    // search. The expected list is alphabetical because the row yields its keys in that order.
    std::vector<std::string> keys;
    for (const auto& [key, value] : rows.front()) {
        keys.push_back(key);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"account_name", "amount", "category", "checknumber",
                                              "comment", "payee", "rowid", "transaction_date"}));

    // The all-account search gives the same rows as records, NULL texts as empty ones.
    AccountSearchMatches expected;
    // Builds the records from the raw rows, so the comparison below demands the same order from
    // both searches too. The amount stays an SqlValue, while rowid has to hold an integer:
    // std::get throws for any other type.
    for (const auto& row : rows) {
        expected.push_back({.transactionDate = sqlValueToText(valueOf(row, "transaction_date")),
                            .checknumber = sqlValueToText(valueOf(row, "checknumber")),
                            .payee = sqlValueToText(valueOf(row, "payee")),
                            .category = sqlValueToText(valueOf(row, "category")),
                            .comment = sqlValueToText(valueOf(row, "comment")),
                            .amount = valueOf(row, "amount"),
                            .accountName = sqlValueToText(valueOf(row, "account_name")),
                            .rowId = std::get<std::int64_t>(valueOf(row, "rowid"))});
    }
    EXPECT_EQ(LocalDbService::searchAllLocalTransactions(january), expected);
    // Literal values tie the derived list to the fixture: the first match is c1, and the second is
    // s1, whose NULL category reads as an empty text.
    EXPECT_EQ(expected[0].checknumber, "1001");
    EXPECT_EQ(expected[0].amount, SqlValue(std::int64_t{-1000}));
    EXPECT_EQ(expected[1].category, "");
}

// The window shows a match in its register by the row's rowid; a row deleted since is gone.
TEST_F(SearchTest, AMatchIsFoundAgainByItsRowId) {
    const auto matches = LocalDbService::searchAllLocalTransactions({.payeeText = "Grocer"});
    ASSERT_EQ(matches.size(), 1u);
    const auto position = LocalDbService::getSearchMatchPosition(matches[0].rowId);
    // Ends the test when there is no position, because the lines below dereference the optional.
    ASSERT_TRUE(position.has_value());
    EXPECT_EQ(queryText("SELECT payee FROM transactions WHERE id = '" + position->id + "'"),
              "Grocer");
    EXPECT_EQ(position->transactionDate, matches[0].transactionDate);
    EXPECT_EQ(SqlValue(position->amount), matches[0].amount);

    // The row still exists under its rowid and only carries the deleted mark, so the lookup has to
    // check the mark as well. The -1 below covers a rowid that no row has.
    exec("UPDATE transactions SET is_deleted = 1 WHERE id = '" + position->id + "'");
    EXPECT_EQ(LocalDbService::getSearchMatchPosition(matches[0].rowId), std::nullopt);
    EXPECT_EQ(LocalDbService::getSearchMatchPosition(-1), std::nullopt);
}

// The text is compared, ignoring case, with the transfer name stored in the row. s1 holds Checking
// there and lies in Savings, so accountName is the account that holds the row, not the one
// searched for.
TEST_F(SearchTest, TransferIsFoundThroughTheOtherAccountName) {
    const auto matches = LocalDbService::searchAllLocalTransactions({.transferText = "CHECKING"});
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(matches[0].payee, "Transfer from Checking");
    EXPECT_EQ(matches[0].accountName, "Savings");
}

TEST_F(SearchTest, UnreadableMatchFailsTheRecordSearchNamingTheColumn) {
    // A record needs a payee, so the search throws once c2 is among its matches. With the payee
    // condition further down, a NULL payee cannot match, and c2 is not read into a record.
    exec("UPDATE transactions SET payee = NULL WHERE id = 'c2'");
    EXPECT_THAT([] { LocalDbService::searchLocalTransactions("chk", {}); },
                ::testing::ThrowsMessage<RecordReadError>(HasSubstr("'payee'")));
    // A search that does not match the row is unaffected.
    EXPECT_EQ(idsOf(LocalDbService::searchLocalTransactions("chk", {.payeeText = "acme"})),
              std::vector<std::string>{"c1"});
}

using SuggestionTest = StoreTest;

// Puts the same values into three columns and expects one list from the three suggestion calls, so
// trimming, the age limit, the deleted mark and the merging of spellings must work alike for
// payee, comment and category.
TEST_F(SuggestionTest, RecentLiveValuesOncePerLetterCaseSortedIgnoringCase) {
    addAccount("a1", "Checking");
    // Each value goes into payee, comment and category alike; `age` holds SQLite date modifiers.
    const std::vector<std::tuple<std::string, std::string, int>> rows = {
        {"acme", "'-1 month'", 0},
        {"ACME", "'-2 months'", 0},
        {"Acme", "'-3 months'", 0},
        {" Zed ", "'-1 day'", 0},
        {"cherry", "'-1 day'", 0},
        {"Banana", "'-1 day'", 0},
        {"apple", "'-1 day'", 0},
        {"Edge", "'-18 months'", 0},
        {"Stale", "'-18 months', '-1 day'", 0},
        {"Two years", "'-24 months'", 0},
        {"Deleted", "'-1 day'", 1},
        {"   ", "'-1 day'", 0},
        {"", "'-1 day'", 0},
    };
    int index = 0;
    for (const auto& [value, age, deleted] : rows) {
        // The age is pasted into date() as SQL, quotes included, which lets one entry carry two
        // modifiers: '-18 months', '-1 day' is one day past the limit. The values are pasted as
        // well, so they must not contain a single quote.
        exec("INSERT INTO transactions (id, accountid, transaction_date, payee, comment, "
             "category, amount, balance, is_deleted) VALUES ('t" +
             std::to_string(++index) + "', 'a1', date('now', " + age + "), '" + value + "', '" +
             value + "', '" + value + "', -1, 0, " + std::to_string(deleted) + ")");
    }
    exec("INSERT INTO transactions (id, accountid, transaction_date, payee, amount, balance) "
         "VALUES ('null', 'a1', date('now'), NULL, -1, 0)");

    // Of acme, ACME and Acme the one that sorts first by bytes stays, although acme is the most
    // recent. Edge, exactly 18 months old, is still in, while Stale, a day older, is out. Zed has
    // lost its spaces, and blank, NULL and deleted values are missing. Ignoring case puts apple
    // before Banana.
    const std::vector<std::string> expected = {"ACME", "apple", "Banana", "cherry", "Edge", "Zed"};
    EXPECT_EQ(LocalDbService::getPayeeSuggestions(), expected);
    EXPECT_EQ(LocalDbService::getCommentSuggestions(), expected);
    EXPECT_EQ(LocalDbService::getCategorySuggestions(), expected);
}

TEST_F(SuggestionTest, NoRowsGiveNoSuggestions) {
    EXPECT_TRUE(LocalDbService::getPayeeSuggestions().empty());
}

// The lists are kept between reads; every committed change must show in the next read, whichever
// connection made it, and a change rolled back must not.
TEST_F(SuggestionTest, KeptListsFollowEveryChangeWhicheverConnectionMadeIt) {
    // Dates the row today, which keeps it inside the age limit of the suggestions.
    const auto rowWithPayee = [](const std::string& id, const std::string& payee) {
        return "INSERT INTO transactions (id, accountid, transaction_date, payee, amount, "
               "balance) VALUES ('" +
               id + "', 'a1', date('now'), '" + payee + "', -1, 0)";
    };
    // Asks for the database inside the new thread, so the change goes through the connection given
    // to that thread. The join finishes the change before the next read; without it the expected
    // lists would depend on timing.
    const auto onAnotherThread = [](const std::string& sql) {
        std::thread([sql] { LocalDbService::database().exec(sql); }).join();
    };
    addAccount("a1", "Checking");
    exec(rowWithPayee("t1", "Acme"));
    // This read fills the kept list. Without it, the first change below would be followed by a
    // first load and would show nothing about refreshing.
    ASSERT_EQ(LocalDbService::getPayeeSuggestions(), std::vector<std::string>{"Acme"});

    // The changes build on each other, so their order matters: t2 goes from Bakery to Cafe, t1 is
    // deleted, and t3 adds CAFE, which takes the place of Cafe as the spelling that sorts first.
    const std::vector<std::tuple<std::string, std::function<void()>, std::vector<std::string>>>
        changes = {
            {"a row added on this thread",
             [&] { exec(rowWithPayee("t2", "Bakery")); },
             {"Acme", "Bakery"}},
            {"a payee changed on another thread",
             [&] { onAnotherThread("UPDATE transactions SET payee = 'Cafe' WHERE id = 't2'"); },
             {"Acme", "Cafe"}},
            {"a row deleted on another thread",
             [&] { onAnotherThread("UPDATE transactions SET is_deleted = 1 WHERE id = 't1'"); },
             {"Cafe"}},
            {"a variant that sorts first", [&] { exec(rowWithPayee("t3", "CAFE")); }, {"CAFE"}},
            {"a row rolled back after the lists were read with it",
             [&] {
                 // Never committed, so the destructor rolls the insert back when the lambda ends.
                 // The read inside the transaction matters: it gives a list with Dairy in it,
                 // which must not outlive the rollback.
                 SQLite::Transaction transaction(LocalDbService::database());
                 exec(rowWithPayee("t4", "Dairy"));
                 EXPECT_EQ(LocalDbService::getPayeeSuggestions(),
                           (std::vector<std::string>{"CAFE", "Dairy"}));
             },
             {"CAFE"}},
            {"another database file",
             [&] {
                 // The new database has a row t1 again, with another payee. A list kept from the
                 // database before it would still give CAFE.
                 resetDatabase();
                 addAccount("a1", "Checking");
                 exec(rowWithPayee("t1", "Elm"));
             },
             {"Elm"}},
        };
    for (const auto& [change, make, expected] : changes) {
        make();
        EXPECT_EQ(LocalDbService::getPayeeSuggestions(), expected) << change;
    }
}

// A cancelled search stops with an error, and only it: the connection's next statements run.
TEST_F(SearchTest, ACancelledSearchStopsAndLeavesTheConnectionWorking) {
    addAccount("a1", "Checking");
    // These rows come on top of the fixture's and give the search a longer run in which to notice
    // the flag.
    for (int index = 0; index < 500; ++index) {
        addRow("r" + std::to_string(index), "a1", "2024-01-01", -1, "2024-01-01T00:00:00.000");
    }
    // Set before the search starts, so the outcome does not depend on timing between threads.
    const std::atomic<bool> cancelled{true};
    EXPECT_THAT([&] { LocalDbService::searchAllLocalTransactions({}, cancelled); },
                ::testing::ThrowsMessage<SQLite::Exception>(HasSubstr("interrupt")));

    // A write and a search without the flag must both work after the interrupted one. Only r1 gets
    // the new payee, hence the single match.
    exec("UPDATE transactions SET payee = 'Zanzibar' WHERE id = 'r1'");
    EXPECT_EQ(LocalDbService::searchAllLocalTransactions({.payeeText = "zanzibar"}).size(), 1u);
}

TEST_F(SearchTest, DatabaseErrorsReachTheCaller) {
    // With the table gone, both searches must pass the SQLite error on instead of returning an
    // empty list, which a caller would take for no matches.
    exec("DROP TABLE accounts");
    EXPECT_THAT([] { LocalDbService::searchAllLocalTransactions({.payeeText = "acme"}); },
                ::testing::ThrowsMessage<SQLite::Exception>(HasSubstr("accounts")));
    EXPECT_THROW(LocalDbService::searchLocalTransactions("chk", {}), SQLite::Exception);
}
