// SPDX-License-Identifier: GPL-3.0-or-later
// Writing imported rows: normal new rows in chunks, each chunk whole or not at all, and a file
// imported twice writes nothing the second time.

#include "import/import_writer.h"

#include "commit_recorder.h"
#include "expected_rows.h"
#include "import/duplicate_detection.h"
#include "import/import_file.h"
#include "sample_files.h"
#include "store_fixture.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>

namespace {

// The store's created_at text: milliseconds, and microseconds when they are not zero.
const std::regex timestampFormat(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}(\d{3})?)");

// The row carries no errors, so the writer accepts it unless a test adds some. Amounts are in
// cents, negative for a payment.
ImportedRow readableRow(const std::string& date, std::int64_t amount, const std::string& payee) {
    ImportedRow row;
    row.date = date;
    row.amountCents = amount;
    row.payee = payee;
    return row;
}

class ImportWriterTest : public StoreTest {
protected:
    // The base set-up has to come first, because the account is added to the store it prepares.
    // Each test then starts with "chk" and no rows in it.
    void SetUp() override {
        StoreTest::SetUp();
        addAccount("chk", "Checking");
    }

    // What the import does after the user confirms without unticking: the new rows only.
    ImportWriteResult importFile(const std::string& sample, const std::string& accountId = "chk") {
        // Runs the steps of an import in order: read the sample, compare its rows with the
        // account's register, keep the fresh ones, write them. It expects a sample with a single
        // account, which it takes through onlyRows.
        const ImportedFile file = readImportFile(sampleBytes(sample));
        const auto& rows = onlyRows(file);
        // The register is read anew on each call, so a second import sees the rows the first one
        // wrote. The verdicts come back in the order of the rows, which the loop below relies on.
        const auto verdicts = classifyImportedRows(rows, existingRegisterRows(accountId));
        std::vector<ImportedRow> fresh;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (verdicts[i].status == ImportRowStatus::fresh) {
                fresh.push_back(rows[i]);
            }
        }
        return writeImportedRows(accountId, fresh);
    }

    // Gives an empty string when no row has the payee, which tests use to show that a row was not
    // written. With several matches it returns whichever comes first, so a test should give the
    // rows it looks up distinct payees.
    std::string idOfPayee(const std::string& payee) {
        SQLite::Statement query(LocalDbService::database(),
                                "SELECT id FROM transactions WHERE payee = ?");
        query.bind(1, payee);
        return query.executeStep() ? query.getColumn(0).getString() : std::string();
    }
};

// One new row falls before the stored row and one after it, so the stored balance has to move as
// well: -2500, then -2500 + 100000 = 97500, then 97500 - 4000 = 93500.
TEST_F(ImportWriterTest, WritesNormalNewRowsWithBalancesAndOneCreateItemEach) {
    // The last argument is the running balance stored with the row. The fixture adds no queue item
    // for it, as the pending count of 2 at the end of this test shows.
    addRow("old", "chk", "2024-01-05", 100000, "2024-01-05T09:00:00.000", 100000);
    ImportedRow before = readableRow("2024-01-02", -2500, "Before");
    before.memo = "first";
    before.checkNumber = "77";
    before.category = "Fees";
    before.cleared = true;
    std::vector<ImportedRow> rows = {before, readableRow("2024-01-09", -4000, "After")};

    const ImportWriteResult result = writeImportedRows("chk", rows);

    EXPECT_EQ(result.written, 2u);
    EXPECT_EQ(result.error, std::nullopt);
    const std::string beforeId = idOfPayee("Before");
    const std::string afterId = idOfPayee("After");
    EXPECT_EQ(registerBalances("chk"), (std::vector<std::pair<std::string, std::int64_t>>{
                                           {beforeId, -2500}, {"old", 97500}, {afterId, 93500}}));
    EXPECT_EQ(currentBalance("chk"), 93500);
    EXPECT_EQ(queryText("SELECT clr FROM transactions WHERE id = '" + beforeId + "'"), "C");

    // A single "create" item has to carry the whole row, its category, memo and cleared mark
    // included, and not a create followed by updates.
    const auto items = queueItemsFor(beforeId);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].action, "create");
    auto payload = nlohmann::json::parse(items[0].payload.value());
    EXPECT_EQ(payload["accountid"], "chk");
    EXPECT_EQ(payload["transaction_date"], "2024-01-02");
    EXPECT_EQ(payload["amount"], -2500);
    EXPECT_EQ(payload["checknumber"], "77");
    EXPECT_EQ(payload["category"], "Fees");
    EXPECT_EQ(payload["comment"], "first");
    EXPECT_EQ(payload["clr"], "C");
    // The row's place among the rows of its day travels with it, and the server merges the
    // import as one change of all the fields each row sets, each row under its own operation id.
    EXPECT_EQ(payload["created_at"],
              queryText("SELECT created_at FROM transactions WHERE id = '" + beforeId + "'"));
    ASSERT_EQ(queueItemsFor(afterId).size(), 1u);
    auto after = nlohmann::json::parse(queueItemsFor(afterId)[0].payload.value());
    // These are texts, and the fixed-width timestamp format makes comparing them as text the same
    // as comparing the times. The row that comes first in the file gets the earlier stamp.
    EXPECT_LT(payload["created_at"], after["created_at"]);
    // Each field is compared with the amount clock of the other row, so one check proves both that
    // the fields of a row share a clock and that the two rows share it.
    for (const char* field : {"accountid", "transaction_date", "payee", "amount", "checknumber",
                              "category", "comment", "clr"}) {
        EXPECT_TRUE(payload["field_clocks"].contains(field)) << field;
        EXPECT_EQ(payload["field_clocks"][field], after["field_clocks"]["amount"]) << field;
    }
    EXPECT_NE(payload["operation_id"], after["operation_id"]);
    EXPECT_EQ(LocalDbService::pendingSyncCount(), 2);
}

// Five rows in chunks of two make chunks of 2, 2 and 1. The progress callback gets the running
// total and not the chunk size, hence 2, 4, 5, while the store still sees a single commit for the
// whole import.
TEST_F(ImportWriterTest, TheImportCommitsOnceAndReportsEachChunk) {
    std::vector<ImportedRow> rows;
    for (int day = 1; day <= 5; ++day) {
        rows.push_back(
            readableRow("2024-02-0" + std::to_string(day), -100, "Row " + std::to_string(day)));
    }
    // Created just before the write, so the commits that set up the account are not among those it
    // counts.
    CommitRecorder commits;
    std::vector<std::size_t> reported;
    const auto progress = [&reported](std::size_t written) { reported.push_back(written); };
    EXPECT_EQ(writeImportedRows("chk", rows, 2, progress).written, 5u);
    EXPECT_EQ(commits.rowsPerCommit.size(), 1u);
    EXPECT_EQ(reported, (std::vector<std::size_t>{2, 4, 5}));
    EXPECT_EQ(currentBalance("chk"), -500);
}

// The chunks are One and Two, Three and Refused, then Five. The failure takes Three with it and
// Five is not tried, while the first chunk stays: two rows, two queue items and a balance of -100
// - 200 = -300.
TEST_F(ImportWriterTest, AFailingChunkWritesNothingOfItselfAndSaysHowFarItGot) {
    // RAISE(ABORT) undoes the failing statement alone and leaves earlier changes of the
    // transaction standing. That Three is gone afterwards therefore depends on the writer rolling
    // back its chunk.
    exec("CREATE TRIGGER refuse BEFORE INSERT ON transactions WHEN NEW.payee = 'Refused' "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const std::vector<ImportedRow> rows = {
        readableRow("2024-03-01", -100, "One"), readableRow("2024-03-02", -200, "Two"),
        readableRow("2024-03-03", -300, "Three"), readableRow("2024-03-04", -400, "Refused"),
        readableRow("2024-03-05", -500, "Five")};

    const ImportWriteResult result = writeImportedRows("chk", rows, 2);

    EXPECT_EQ(result.written, 2u);
    EXPECT_EQ(result.error, "refused");
    EXPECT_EQ(LocalDbService::transactionCount(), 2);
    EXPECT_EQ(LocalDbService::pendingSyncCount(), 2);
    EXPECT_EQ(currentBalance("chk"), -300);
    EXPECT_EQ(idOfPayee("Three"), "");
}

// The broken row has a date, an amount and a payee, so its error list alone is what gets it
// refused. It shares the second chunk with Three, which must not be written either.
TEST_F(ImportWriterTest, AnUnreadableRowIsRefusedBeforeItsChunkWritesAnything) {
    ImportedRow broken = readableRow("2024-03-04", -400, "Broken");
    broken.sourceLine = 5;
    broken.errors = {"Not an amount: x"};
    const std::vector<ImportedRow> rows = {readableRow("2024-03-01", -100, "One"),
                                           readableRow("2024-03-02", -200, "Two"),
                                           readableRow("2024-03-03", -300, "Three"), broken};

    const ImportWriteResult result = writeImportedRows("chk", rows, 2);

    EXPECT_EQ(result.written, 2u);
    EXPECT_EQ(result.error, "The row of line 5 cannot be written");
    EXPECT_EQ(LocalDbService::transactionCount(), 2);
    EXPECT_EQ(LocalDbService::pendingSyncCount(), 2);
    EXPECT_EQ(idOfPayee("Three"), "");
}

// After the first row the balance is INT64_MAX - 110, and adding 500 goes past the largest 64-bit
// value. Unlike a chunk that fails to insert, this leaves nothing behind: even "Fine", a chunk of
// its own, is not kept, and the count of 1 is the row stored beforehand.
TEST_F(ImportWriterTest, ABalanceThatCannotBeSummedWritesNothingAtAll) {
    addRow("huge", "chk", "2024-01-01", INT64_MAX - 10, "2024-01-01T09:00:00.000", INT64_MAX - 10);
    const std::vector<ImportedRow> rows = {readableRow("2024-01-02", -100, "Fine"),
                                           readableRow("2024-01-03", 500, "Too much")};

    const ImportWriteResult result = writeImportedRows("chk", rows, 1);

    EXPECT_EQ(result.written, 0u);
    EXPECT_TRUE(result.error.has_value());
    EXPECT_EQ(LocalDbService::transactionCount(), 1);
    EXPECT_EQ(LocalDbService::pendingSyncCount(), 0);
}

// With single-row chunks in this order, later chunks land before rows that earlier chunks wrote,
// so balances must come out right whatever the order of writing. The final ones run -1, 999, 699,
// 899, 949 and 944, the last also being the current balance.
TEST_F(ImportWriterTest, BalancesAreRightWhereverTheNewRowsFallAmongTheOldOnes) {
    addRow("early", "chk", "2024-05-01", 1000, "2024-05-01T09:00:00.000", 1000);
    addRow("middle", "chk", "2024-05-10", -300, "2024-05-10T09:00:00.000", 700);
    addRow("late", "chk", "2024-05-20", 50, "2024-05-20T09:00:00.000", 750);
    // File order is newest first, as many banks write it; the chunks are single rows.
    const std::vector<ImportedRow> rows = {readableRow("2024-05-25", -5, "After all"),
                                           readableRow("2024-05-15", 200, "Between"),
                                           readableRow("2024-04-01", -1, "Before all")};

    ASSERT_EQ(writeImportedRows("chk", rows, 1).written, 3u);

    EXPECT_EQ(registerBalances("chk"),
              (std::vector<std::pair<std::string, std::int64_t>>{{idOfPayee("Before all"), -1},
                                                                 {"early", 999},
                                                                 {"middle", 699},
                                                                 {idOfPayee("Between"), 899},
                                                                 {"late", 949},
                                                                 {idOfPayee("After all"), 944}}));
    EXPECT_EQ(currentBalance("chk"), 944);
}

// The chunk borders cut through the mix, for example Rent and Salary, then Bakery and Refund.
// Ordering inside each chunk would not be enough to give the expected list.
TEST_F(ImportWriterTest, RowsOfOneDayKeepTheFileOrderAcrossChunks) {
    // One day, deposits and payments mixed, written two rows a chunk: the register puts the
    // deposits first and otherwise follows the file.
    struct Row {
        const char* payee;
        std::int64_t amount;
    };
    const Row file[] = {{"Rent", -90000},    {"Salary", 250000}, {"Bakery", -450},
                        {"Refund", 1200},    {"Fuel", -6000},    {"Gift", 5000},
                        {"Pharmacy", -1875}, {"Interest", 14}};
    const std::vector<std::string> expected = {"Salary", "Refund", "Gift", "Interest",
                                               "Rent",   "Bakery", "Fuel", "Pharmacy"};
    std::vector<ImportedRow> rows;
    for (const auto& row : file) {
        rows.push_back(readableRow("2024-06-14", row.amount, row.payee));
    }

    ASSERT_EQ(writeImportedRows("chk", rows, 2).written, rows.size());

    std::vector<std::string> payees;
    std::set<std::string> stamps;
    // The rows are read through the store's own listing, so the order checked is the one the
    // register gives, not the order of insertion.
    for (const auto& row : LocalDbService::getLocalTransactions("chk")) {
        payees.push_back(row.payee);
        const std::string stamp =
            queryText("SELECT created_at FROM transactions WHERE id = '" + row.id + "'");
        EXPECT_TRUE(std::regex_match(stamp, timestampFormat)) << stamp;
        stamps.insert(stamp);
    }
    EXPECT_EQ(payees, expected);
    // A set drops equal values, so its size falls below the row count as soon as two rows share a
    // stamp. Rows of one day and the same sign would then have no difference in created_at to keep
    // them in file order.
    EXPECT_EQ(stamps.size(), rows.size()) << "two rows share a created_at";
}

// The three samples cover OFX, QIF and CSV, so finding the rows again must also work for formats
// other than OFX.
TEST_F(ImportWriterTest, ImportingTheSameFileTwiceWritesNothingTheSecondTime) {
    for (const char* sample :
         {"harrowgate_statement.ofx", "household.qif", "pellmoor_export.csv"}) {
        SCOPED_TRACE(sample);
        // SetUp runs once per test and not once per sample, so the store is emptied and the
        // account added again here. Otherwise one sample's rows could affect the verdicts of the
        // next.
        resetDatabase();
        addAccount("chk", "Checking");
        const ImportWriteResult first = importFile(sample);
        // Guards the checks below: a sample that gave no rows at all would also write nothing the
        // second time.
        EXPECT_GT(first.written, 0u);
        EXPECT_EQ(first.error, std::nullopt);
        const std::int64_t rowsAfterFirst = LocalDbService::transactionCount();
        const std::int64_t itemsAfterFirst = LocalDbService::pendingSyncCount();

        EXPECT_EQ(importFile(sample).written, 0u);
        EXPECT_EQ(LocalDbService::transactionCount(), rowsAfterFirst);
        EXPECT_EQ(LocalDbService::pendingSyncCount(), itemsAfterFirst);
    }
}

// Rows are compared with the register and not with each other, so the second coffee is no
// duplicate of the first while the register is empty. Once both are stored, each of the two file
// rows finds a match.
TEST_F(ImportWriterTest, TwoGenuineEqualRowsAreBothWrittenAndBothFoundAgain) {
    const std::vector<ImportedRow> rows = {readableRow("2024-04-02", -250, "Coffee"),
                                           readableRow("2024-04-02", -250, "Coffee")};
    for (const auto& verdict : classifyImportedRows(rows, existingRegisterRows("chk"))) {
        EXPECT_EQ(verdict.status, ImportRowStatus::fresh);
    }
    EXPECT_EQ(writeImportedRows("chk", rows).written, 2u);
    for (const auto& verdict : classifyImportedRows(rows, existingRegisterRows("chk"))) {
        EXPECT_EQ(verdict.status, ImportRowStatus::duplicate);
    }
}

// The sample's three rows have to come back from the register with their bank ids. After one is
// marked deleted two live rows are left, so the second import finds those two, writes one row and
// brings the count back to three.
TEST_F(ImportWriterTest, BankIdsAreKeptForLiveRowsOnly) {
    importFile("harrowgate_statement.ofx");
    const auto rows = existingRegisterRows("chk");
    ASSERT_EQ(rows.size(), 3u);
    for (const auto& row : rows) {
        EXPECT_TRUE(row.bankTransactionId.has_value()) << row.payee;
    }

    // A deleted row no longer stands for the bank's row: importing again brings it back.
    exec("UPDATE transactions SET is_deleted = 1 WHERE payee = 'Corner Grocery'");
    EXPECT_EQ(importFile("harrowgate_statement.ofx").written, 1u);
    EXPECT_EQ(LocalDbService::transactionCount(), 3);
}

// importFile compares with the register of the account it is given. The rows in "chk" therefore do
// not make the same bank ids duplicates in "sav", where only the third call finds them already
// present.
TEST_F(ImportWriterTest, BankIdsBelongToTheAccountTheyWereImportedInto) {
    addAccount("sav", "Savings");
    EXPECT_EQ(importFile("harrowgate_statement.ofx", "chk").written, 3u);
    EXPECT_EQ(importFile("harrowgate_statement.ofx", "sav").written, 3u);
    EXPECT_EQ(importFile("harrowgate_statement.ofx", "sav").written, 0u);
}

} // namespace
