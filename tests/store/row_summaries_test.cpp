// SPDX-License-Identifier: GPL-3.0-or-later
// The short description of rows a list names them by.

#include "services/store/row_summaries.h"

#include "store_fixture.h"

// Checks that store::readRowSummaries answers a list of ids in the order given, with each row's
// account name, rowid and deleted flag.
class RowSummariesTest : public StoreTest {};

TEST_F(RowSummariesTest, RowsComeInTheOrderAskedWithTheirAccountAndRowid) {
    addAccount("a-1", "Checking");
    addAccount("a-2", "Savings");
    addRow("t-1", "a-1", "2024-03-05", -1250, "2024-03-05T10:00:00.000");
    addRow("t-2", "a-2", "2024-03-06", 9900, "2024-03-06T10:00:00.000");
    exec("UPDATE transactions SET payee = 'Grocer' WHERE id = 't-1'");
    exec("UPDATE transactions SET payee = 'Payroll', is_deleted = 1 WHERE id = 't-2'");
    // Reads the rowid back from the table, so the test assumes no particular numbering.
    const auto rowid = [this](const char* id) {
        return queryInteger(std::string("SELECT rowid FROM transactions WHERE id = '") + id + "'");
    };

    // The ids are asked against insertion order with an unknown one between them. That one is
    // skipped without leaving a gap, and the deleted t-2 is still described.
    const auto rows = store::readRowSummaries({"t-2", "gone", "t-1"});
    // Must stop the test on failure, because the lines below index both rows.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id, "t-2");
    EXPECT_EQ(rows[0].rowId, rowid("t-2"));
    EXPECT_EQ(rows[0].accountName, "Savings");
    EXPECT_EQ(rows[0].transactionDate, "2024-03-06");
    EXPECT_EQ(rows[0].payee, "Payroll");
    EXPECT_EQ(rows[0].amount, 9900);
    EXPECT_TRUE(rows[0].deleted);
    EXPECT_EQ(rows[1].id, "t-1");
    EXPECT_EQ(rows[1].rowId, rowid("t-1"));
    EXPECT_EQ(rows[1].accountName, "Checking");
    EXPECT_EQ(rows[1].payee, "Grocer");
    EXPECT_EQ(rows[1].amount, -1250);
    EXPECT_FALSE(rows[1].deleted);
}
