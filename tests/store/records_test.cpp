// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/store/write_transaction.h"
#include "store_fixture.h"

#include <gmock/gmock.h>

using ::testing::HasSubstr;

namespace {

// Checks how stored rows become the records the register works with, first from hand-made row maps
// and then through the database. The two row builders return a complete, valid row, and the record
// tests alter columns of a fresh copy, so that a failure points to the altered column. The
// database tests fill tables through the fixture, set special values by SQL, and mostly compare
// ids to check order and selection. A value that cannot be read fails the read with the column's
// name, and reading straight from the columns has to agree with reading through the row map.
SqlRow accountRow() {
    return {{"id", "a1"},
            {"userid", nullptr},
            {"name", "Checking"},
            {"account_type", "checking"},
            {"current_balance", std::int64_t{12345}},
            {"updated_at", "2024-01-01T00:00:00.000"},
            {"is_deleted", std::int64_t{0}},
            {"deleted_at", nullptr},
            {"issync", std::int64_t{1}}};
}

// Holds 19 columns, the same number the register test expects of a row from getTransactions.
// Integers are spelled std::int64_t because a value may also be a real number or text, and the
// record reads tell these kinds apart.
TransactionRow transactionRow() {
    return {{"id", "t1"},
            {"accountid", "a1"},
            {"transaction_date", "2024-03-05"},
            {"checknumber", "1001"},
            {"payee", "Acme"},
            {"category", "Office"},
            {"comment", "paper"},
            {"amount", std::int64_t{-1234}},
            {"balance", std::int64_t{8766}},
            {"clr", "C"},
            {"source_transfer_name", "Savings"},
            {"transfer_accountid", "a2"},
            {"transfer_group_id", "g1"},
            {"transaction_type", "transfer"},
            {"created_at", "2024-03-05T10:00:00.000"},
            {"updated_at", "2024-03-05T10:00:00.000"},
            {"is_deleted", std::int64_t{0}},
            {"deleted_at", nullptr},
            {"issync", std::int64_t{1}}};
}

// One column and the value that has to make the read fail while the rest of the row stays valid.
struct BadValue {
    std::string column;
    SqlValue value; // NULL stands for both a NULL value and a missing key below
};

// Keeps the order of the read, so one comparison of ids finds wrong order, missing rows and extra
// rows alike.
std::vector<std::string> idsOf(const std::vector<RegisterTransaction>& records) {
    std::vector<std::string> ids;
    for (const auto& record : records) {
        ids.push_back(record.id);
    }
    return ids;
}

std::vector<std::string> idsOf(const std::vector<TransactionRow>& rows) {
    std::vector<std::string> ids;
    for (const auto& row : rows) {
        // std::get throws when the id is not held as text, so such a row fails the test instead of
        // being passed over.
        ids.push_back(std::get<std::string>(valueOf(row, "id")));
    }
    return ids;
}

} // namespace

TEST(AccountRecord, ReadsEveryFieldAndTakesNullBalanceAsZero) {
    const auto account = Account::fromJson(accountRow());
    EXPECT_EQ(account.id, "a1");
    EXPECT_EQ(account.name, "Checking");
    EXPECT_EQ(account.accountType, "checking");
    EXPECT_EQ(account.currentBalance, 12345);

    // NULL and a missing key both read as 0 for the balance, whereas the other columns of an
    // account must be there.
    auto row = accountRow();
    row["current_balance"] = nullptr;
    EXPECT_EQ(Account::fromJson(row).currentBalance, 0);
    row.erase("current_balance");
    EXPECT_EQ(Account::fromJson(row).currentBalance, 0);
}

TEST(AccountRecord, MissingOrWrongKindFailsNamingTheColumn) {
    // current_balance is listed only with wrong kinds, since its NULL is allowed. The 1.5 must be
    // refused, not cut to 1.
    const std::vector<BadValue> cases = {
        {"id", nullptr},           {"id", std::int64_t{7}}, {"name", nullptr},
        {"account_type", nullptr}, {"account_type", 1.5},   {"current_balance", "100"},
        {"current_balance", 1.5},
    };
    for (const auto& [column, value] : cases) {
        // A fresh row for each case keeps an earlier bad value from causing the later failure.
        auto withValue = accountRow();
        withValue[column] = value;
        // Both the exception type and the quoted column name in its message are required; a
        // failure that blames another column does not pass.
        EXPECT_THAT([&] { Account::fromJson(withValue); },
                    ::testing::ThrowsMessage<RecordReadError>(HasSubstr("'" + column + "'")))
            << column << " = " << sqlValueToText(value);
        // A NULL case runs a second time with the key erased, because a missing column has to fail
        // just as a NULL one does.
        if (isNull(value) && column != "current_balance") {
            auto without = accountRow();
            without.erase(column);
            EXPECT_THROW(Account::fromJson(without), RecordReadError) << "missing " << column;
        }
    }
}

TEST(RegisterTransactionRecord, ReadsEveryField) {
    const auto record = RegisterTransaction::fromJson(transactionRow());
    EXPECT_EQ(record.id, "t1");
    EXPECT_EQ(record.transactionDate, "2024-03-05");
    EXPECT_EQ(record.checknumber, "1001");
    EXPECT_EQ(record.payee, "Acme");
    EXPECT_EQ(record.category, "Office");
    EXPECT_EQ(record.comment, "paper");
    EXPECT_EQ(record.amount, -1234);
    EXPECT_EQ(record.balance, 8766);
    EXPECT_EQ(record.sourceTransferName, "Savings");
    EXPECT_EQ(record.clr, "C");
    EXPECT_TRUE(record.isSynced);
    EXPECT_TRUE(record.isCleared());
}

TEST(RegisterTransactionRecord, OptionalFieldsMayBeNullOrMissing) {
    auto row = transactionRow();
    for (const char* column :
         {"checknumber", "category", "comment", "source_transfer_name", "clr", "issync"}) {
        row[column] = nullptr;
    }
    auto record = RegisterTransaction::fromJson(row);
    EXPECT_EQ(record.checknumber, std::nullopt);
    EXPECT_EQ(record.category, std::nullopt);
    EXPECT_EQ(record.comment, std::nullopt);
    EXPECT_EQ(record.sourceTransferName, std::nullopt);
    EXPECT_EQ(record.clr, std::nullopt);
    EXPECT_FALSE(record.isSynced);
    EXPECT_FALSE(record.isCleared());

    // Erasing the keys is a different input from NULL: the lookup now finds no entry at all, and
    // has to give the same empty fields.
    for (const char* column :
         {"checknumber", "category", "comment", "source_transfer_name", "clr", "issync"}) {
        row.erase(column);
    }
    record = RegisterTransaction::fromJson(row);
    EXPECT_EQ(record.checknumber, std::nullopt);
    EXPECT_FALSE(record.isSynced);
}

TEST(RegisterTransactionRecord, MissingOrWrongKindFailsNamingTheColumn) {
    // The last three cases are columns that may be NULL, yet a value of the wrong kind still fails
    // there: the integer 1001 is not turned into the text "1001".
    const std::vector<BadValue> cases = {
        {"id", nullptr},
        {"transaction_date", nullptr},
        {"transaction_date", std::int64_t{20240305}},
        {"payee", nullptr},
        {"payee", std::int64_t{5}},
        {"amount", nullptr},
        {"amount", "12"},
        {"amount", 12.5},
        {"balance", nullptr},
        {"balance", "abc"},
        {"checknumber", std::int64_t{1001}},
        {"clr", 1.0},
        {"category", std::int64_t{3}},
    };
    for (const auto& [column, value] : cases) {
        auto withValue = transactionRow();
        withValue[column] = value;
        EXPECT_THAT([&] { RegisterTransaction::fromJson(withValue); },
                    ::testing::ThrowsMessage<RecordReadError>(HasSubstr("'" + column + "'")))
            << column << " = " << sqlValueToText(value);
        if (isNull(value)) {
            auto without = transactionRow();
            without.erase(column);
            EXPECT_THROW(RegisterTransaction::fromJson(without), RecordReadError)
                << "missing " << column;
        }
    }
}

TEST(RegisterTransactionRecord, SyncedOnlyForTheIntegerOne) {
    // SQLite stores a boolean true as the integer 1, so that is the one synced value.
    const std::vector<std::pair<SqlValue, bool>> cases = {
        {std::int64_t{1}, true},
        {std::int64_t{0}, false},
        {nullptr, false},
        {std::int64_t{2}, false},
        {"1", false},
        {"true", false},
    };
    // The text "1" and the integer 2 read as unsynced without an error, unlike a wrong kind in
    // amount or payee, which throws.
    for (const auto& [issync, synced] : cases) {
        auto row = transactionRow();
        row["issync"] = issync;
        EXPECT_EQ(RegisterTransaction::fromJson(row).isSynced, synced) << sqlValueToText(issync);
    }
}

TEST(RegisterTransactionRecord, ClearedForUpperOrLowerC) {
    // The vector type is spelled out because a nested braced list gives the loop nothing to deduce
    // a type from. An empty mark, another letter and NULL all count as not cleared.
    for (const auto& [clr, cleared] : std::vector<std::pair<SqlValue, bool>>{
             {"C", true}, {"c", true}, {"", false}, {"X", false}, {nullptr, false}}) {
        auto row = transactionRow();
        row["clr"] = clr;
        EXPECT_EQ(RegisterTransaction::fromJson(row).isCleared(), cleared) << sqlValueToText(clr);
    }
}

TEST(TransactionSearchCriteriaRecord, EmptinessAndActiveFilterCount) {
    struct Case {
        const char* name;
        TransactionSearchCriteria criteria;
        int count;
    };
    // Each set filter counts as one, and each end of a range counts separately: five texts, two
    // dates, four amount bounds and the cleared status make the 12 of the last case. Texts of
    // white space alone count as unset, but an amount bound of 0 counts, so bounds are judged by
    // presence and not by value.
    const std::vector<Case> cases = {
        {"defaults", {}, 0},
        {"blank payee", {.payeeText = "  "}, 0},
        {"blank texts of every kind",
         {.payeeText = "\t",
          .categoryText = " ",
          .commentText = "\n",
          .checkNumberText = " ",
          .transferText = "  "},
         0},
        {"payee with spaces", {.payeeText = " acme "}, 1},
        {"only dateTo", {.dateTo = "2024-01-31"}, 1},
        {"zero bound is still set", {.minPaymentCents = 0}, 1},
        {"cleared", {.clearedStatus = "cleared"}, 1},
        {"uncleared", {.clearedStatus = "uncleared"}, 1},
        {"the rows an import wrote",
         {.createdBetween = CreatedBetween{"2024-03-01T10:00:00.000", "2024-03-01T10:00:00.002"}},
         1},
        {"everything",
         {.payeeText = "a",
          .categoryText = "b",
          .commentText = "c",
          .checkNumberText = "1",
          .transferText = "s",
          .dateFrom = "2024-01-01",
          .dateTo = "2024-12-31",
          .minPaymentCents = 1,
          .maxPaymentCents = 2,
          .minDepositCents = 3,
          .maxDepositCents = 4,
          .clearedStatus = "cleared"},
         12},
    };
    for (const auto& [name, criteria, count] : cases) {
        EXPECT_EQ(criteria.activeFilterCount(), count) << name;
        // isEmpty() has to agree with the count in every case, so a new filter must be known to
        // both.
        EXPECT_EQ(criteria.isEmpty(), count == 0) << name;
    }
}

using RegisterReadsTest = StoreTest;

// In byte order capitals come before small letters, so "Alpha" precedes "alpha" whatever the order
// of insertion. "Aardvark" would come first if deleted accounts were not left out.
TEST_F(RegisterReadsTest, AccountsAreLiveOnesInByteOrderOfName) {
    addAccount("b", "beta");
    addAccount("A", "Alpha");
    addAccount("a", "alpha");
    addAccount("gone", "Aardvark");
    exec("UPDATE accounts SET is_deleted = 1 WHERE id = 'gone'");
    exec("UPDATE accounts SET current_balance = NULL WHERE id = 'b'");

    const auto rows = LocalDbService::getAccounts();
    // ASSERT ends the test here on a wrong count, before the indexing below could run past the
    // end.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].size(), 9u); // every column of the table
    std::vector<std::string> rowNames;
    for (const auto& row : rows) {
        rowNames.push_back(std::get<std::string>(valueOf(row, "name")));
    }
    EXPECT_EQ(rowNames, (std::vector<std::string>{"Alpha", "alpha", "beta"}));

    // The record read has to give the same accounts in the same order, and turns the NULL balance
    // of "b" into 0.
    const auto accounts = LocalDbService::getLocalAccounts();
    ASSERT_EQ(accounts.size(), 3u);
    EXPECT_EQ(accounts[0].id, "A");
    EXPECT_EQ(accounts[1].id, "a");
    EXPECT_EQ(accounts[2].id, "b");
    EXPECT_EQ(accounts[2].currentBalance, 0);
}

// The order checked is date, then deposits before other amounts, then created_at, then id. "first"
// has the latest created_at and still leads by its date; "dep" was entered after "pay" but
// precedes it as a deposit.
TEST_F(RegisterReadsTest, RowsComeInRegisterOrder) {
    addAccount("a1", "Checking");
    addAccount("a2", "Savings");
    // Inserted out of order on purpose.
    addRow("late", "a1", "2024-01-03", -10, "2024-01-01T00:00:00.000");
    addRow("pay", "a1", "2024-01-02", -30, "2024-01-02T08:00:00.000");
    addRow("dep", "a1", "2024-01-02", 100, "2024-01-02T09:00:00.000"); // entered after "pay"
    addRow("zero", "a1", "2024-01-02", 0, "2024-01-02T07:00:00.000");
    addRow("tie-b", "a1", "2024-01-02", -5, "2024-01-02T10:00:00.000");
    // Equal to "tie-b" in date, amount and created_at and inserted after it, so insertion order
    // would put it second; the expected order has it first.
    addRow("tie-a", "a1", "2024-01-02", -5, "2024-01-02T10:00:00.000");
    addRow("nocreated", "a1", "2024-01-02", -1, "");
    exec("UPDATE transactions SET created_at = NULL WHERE id = 'nocreated'");
    addRow("first", "a1", "2024-01-01", -1, "2024-01-09T00:00:00.000");
    addRow("deleted", "a1", "2024-01-01", 50, "2024-01-01T00:00:00.000");
    exec("UPDATE transactions SET is_deleted = 1 WHERE id = 'deleted'");
    // Its date falls among those of a1, so it would show up in the lists below if the account were
    // not part of the condition.
    addRow("other", "a2", "2024-01-02", 1, "2024-01-02T00:00:00.000");

    // A zero amount ranks with the payments (after the deposit, by created_at among payments);
    // a missing created_at comes first among its equals.
    const std::vector<std::string> expected = {"first", "dep",   "nocreated", "zero",
                                               "pay",   "tie-a", "tie-b",     "late"};
    EXPECT_EQ(idsOf(LocalDbService::getLocalTransactions("a1")), expected);
    const auto rows = LocalDbService::getTransactions("a1");
    EXPECT_EQ(idsOf(rows), expected);
    EXPECT_EQ(rows.front().size(), 19u);
    EXPECT_TRUE(LocalDbService::getLocalTransactions("nobody").empty());

    // From a date on: the same order, none of the rows before it.
    EXPECT_EQ(idsOf(LocalDbService::getLocalTransactionsFrom("a1", "2024-01-02")),
              std::vector<std::string>(expected.begin() + 1, expected.end()));
    // The last row is dated 2024-01-03, so a later start gives an empty list, not an error.
    EXPECT_EQ(idsOf(LocalDbService::getLocalTransactionsFrom("a1", "2024-01-04")),
              std::vector<std::string>{});

    // One end: the same order, cut at the limit, with the count of the whole register.
    using End = LocalDbService::RegisterEnd;
    // End::last picks rows from the end but still returns them in register order: a limit of 3
    // gives "tie-a", "tie-b", "late". A limit of 100 exceeds the eight rows and gives them all.
    const struct {
        End end;
        std::size_t limit;
        std::vector<std::string> ids;
    } ends[] = {
        {End::first, 3, {expected.begin(), expected.begin() + 3}},
        {End::last, 3, {expected.end() - 3, expected.end()}},
        {End::last, 100, expected},
    };
    for (const auto& [end, limit, ids] : ends) {
        const auto [rows, count] = LocalDbService::getLocalTransactionsAtEnd("a1", end, limit);
        EXPECT_EQ(idsOf(rows), ids) << limit;
        // The count is 8 whatever the limit, so a caller can tell how many rows were left out.
        EXPECT_EQ(count, expected.size());
    }

    // Inside a change's open transaction the reads join it and see its rows.
    store::WriteTransaction change(LocalDbService::database());
    addRow("later", "a1", "2024-01-04", -1, "2024-01-04T00:00:00.000");
    EXPECT_EQ(idsOf(LocalDbService::getLocalTransactions("a1")).back(), "later");
    // The limit cuts the list to one row, yet the count is 9 because it includes the row added
    // within the open transaction.
    EXPECT_EQ(LocalDbService::getLocalTransactionsAtEnd("a1", End::last, 1).registerRowCount,
              expected.size() + 1);
}

TEST_F(RegisterReadsTest, ALongRegisterComesWholeAndInOrder) {
    // Long enough that the read gathers many blocks of rows into one list, with a part block
    // at the end. Inserted newest first, so the table's own order is the reverse of the register.
    addAccount("a1", "Checking");
    constexpr int rowCount = 20011;
    // One recursive statement makes all the rows. With i running from 1 to 20011, the first row
    // inserted is row020010 and the last is row000000. Date and amount are the same throughout, so
    // created_at, which carries the same falling number, decides the order.
    exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
         std::to_string(rowCount) +
         ") INSERT INTO transactions (id, accountid, transaction_date, payee, amount, balance, "
         "transaction_type, created_at, updated_at, is_deleted, issync) "
         "SELECT printf('row%06d', " +
         std::to_string(rowCount) +
         " - i), 'a1', '2024-01-01', 'Payee', -1, 0, 'manual', printf('%06d', " +
         std::to_string(rowCount) + " - i), '', 0, 1 FROM n");
    std::vector<std::string> expected;
    for (int index = 0; index < rowCount; ++index) {
        char id[16];
        // Must pad to six digits as the SQL printf does, or the ids would not match. "row", six
        // digits and the terminator need 10 of the 16 bytes.
        std::snprintf(id, sizeof id, "row%06d", index);
        expected.emplace_back(id);
    }
    EXPECT_EQ(idsOf(LocalDbService::getLocalTransactions("a1")), expected);
    // "pay" is found in "Payee" regardless of case, so the search selects the whole register and
    // has to return it in the same order.
    EXPECT_EQ(idsOf(LocalDbService::searchLocalTransactions("a1", {.payeeText = "pay"})), expected);
}

TEST_F(RegisterReadsTest, RecordsReadStraightFromTheColumnsEqualThoseReadFromTheRowMap) {
    addAccount("a1", "Checking");
    addRow("plain", "a1", "2024-01-01", -1250, "1");
    addRow("full", "a1", "2024-01-02", 99900, "2");
    // The accented letters take more than one byte each in UTF-8, so a read that took the number
    // of characters for the number of bytes would cut the comment short.
    exec("UPDATE transactions SET checknumber = '1001', category = 'Food', comment = 'été', "
         "source_transfer_name = 'Savings', clr = 'c', issync = 0 WHERE id = 'full'");
    addRow("blobs", "a1", "2024-01-03", 5, "3");
    // SQLite keeps a blob as a blob even in a text column, so this payee reaches the two reads as
    // another kind of value, and both have to treat it alike.
    exec("UPDATE transactions SET payee = CAST('Shop' AS BLOB), checknumber = NULL, "
         "category = NULL, comment = NULL, clr = NULL WHERE id = 'blobs'");

    std::vector<RegisterTransaction> fromRowMaps;
    for (const auto& row : LocalDbService::getTransactions("a1")) {
        fromRowMaps.push_back(RegisterTransaction::fromJson(row));
    }
    // Compares whole records, not just ids. A change to how RegisterTransaction::fromJson reads a
    // column therefore has to be made in the direct read too.
    EXPECT_EQ(LocalDbService::getLocalTransactions("a1"), fromRowMaps);
}

TEST_F(RegisterReadsTest, SyncedReadsFromTheStoredFlag) {
    addAccount("a1", "Checking");
    addRow("t1", "a1", "2024-01-01", 1, "1");
    addRow("t0", "a1", "2024-01-02", 1, "2");
    addRow("tn", "a1", "2024-01-03", 1, "3");
    // "t1" keeps the flag that addRow stored; 0 and NULL must both read as unsynced, and NULL must
    // not fail the read.
    exec("UPDATE transactions SET issync = 0 WHERE id = 't0'");
    exec("UPDATE transactions SET issync = NULL WHERE id = 'tn'");
    const auto records = LocalDbService::getLocalTransactions("a1");
    ASSERT_EQ(records.size(), 3u);
    EXPECT_TRUE(records[0].isSynced);
    EXPECT_FALSE(records[1].isSynced);
    EXPECT_FALSE(records[2].isSynced);
}

TEST_F(RegisterReadsTest, AnUnreadableRowFailsTheWholeReadNamingTheColumn) {
    // SQLite leaves 'abc' as text in a numeric column because it cannot be converted, so the wrong
    // kind really reaches the read.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"payee", "payee = NULL"},
        {"balance", "balance = NULL"},
        {"amount", "amount = 'abc'"},
        {"transaction_date", "transaction_date = NULL"},
    };
    for (const auto& [column, change] : cases) {
        // Removes the rows of the previous case, so that the only unreadable value is the one set
        // below.
        exec("DELETE FROM transactions");
        addAccount("a1", "Checking");
        addRow("good", "a1", "2024-01-01", 1, "1");
        addRow("bad", "a1", "2024-01-02", 1, "2");
        exec("UPDATE transactions SET " + change + " WHERE id = 'bad'");
        // "good" comes first and is readable, yet no partial list is returned: the exception
        // replaces the whole result.
        EXPECT_THAT([] { LocalDbService::getLocalTransactions("a1"); },
                    ::testing::ThrowsMessage<RecordReadError>(HasSubstr("'" + column + "'")))
            << change;
        // In SQL a comparison with NULL is not true, so a row without a date is filtered out
        // before its columns are read and nothing would throw. In the other cases "bad" lies
        // exactly on the start date and is therefore read.
        if (column != "transaction_date") { // a row without a date is on no date after another
            EXPECT_THAT([] { LocalDbService::getLocalTransactionsFrom("a1", "2024-01-02"); },
                        ::testing::ThrowsMessage<RecordReadError>(HasSubstr("'" + column + "'")))
                << change;
        }
        // The plain row read hands the value over as stored.
        EXPECT_EQ(LocalDbService::getTransactions("a1").size(), 2u) << change;
        // The next case adds "a1" again, so the account has to go as well as the rows.
        exec("DELETE FROM accounts");
    }
}

// The same rule for accounts: "a1" is readable, but one NULL name makes the list fail rather than
// come back without "a2".
TEST_F(RegisterReadsTest, AnUnreadableAccountFailsTheAccountList) {
    addAccount("a1", "Checking");
    addAccount("a2", "Savings");
    exec("UPDATE accounts SET name = NULL WHERE id = 'a2'");
    EXPECT_THAT([] { LocalDbService::getLocalAccounts(); },
                ::testing::ThrowsMessage<RecordReadError>(HasSubstr("'name'")));
}
