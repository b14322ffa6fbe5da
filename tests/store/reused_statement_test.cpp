// SPDX-License-Identifier: GPL-3.0-or-later
// Statements kept with the connection for the next use: each use starts from a fresh statement
// and leaves nothing open behind it.

#include "services/store/reused_statement.h"

#include "services/store/local_db_service.h"
#include "store_fixture.h"

#include <sqlite3.h>

namespace {

constexpr std::string_view accountNames = "SELECT name FROM accounts ORDER BY name";

class ReusedStatementTest : public StoreTest {
protected:
    // Statements of the connection that are stepping, with a read open.
    static int busyStatements() {
        int busy = 0;
        sqlite3* db = LocalDbService::database().getHandle();
        for (sqlite3_stmt* statement = sqlite3_next_stmt(db, nullptr); statement != nullptr;
             statement = sqlite3_next_stmt(db, statement)) {
            busy += sqlite3_stmt_busy(statement) ? 1 : 0;
        }
        return busy;
    }
};

TEST_F(ReusedStatementTest, EachUseStartsAfreshAndLeavesNoReadOpen) {
    addAccount("a1", "Checking");
    addAccount("a2", "Savings");
    const SQLite::Statement* first = nullptr;
    for (const char* expected : {"Checking", "Checking"}) {
        const store::ReusedStatement names(accountNames);
        // Only the first of the two rows is read: the guard's end must still end the read.
        ASSERT_TRUE(names->executeStep());
        EXPECT_EQ(names->getColumn(0).getString(), expected);
        EXPECT_EQ(busyStatements(), 1);
        first = first ? first : &*names;
        EXPECT_EQ(&*names, first); // prepared once
    }
    EXPECT_EQ(busyStatements(), 0);

    // A row written since is seen: no snapshot stayed behind.
    addAccount("a0", "Brokerage");
    const store::ReusedStatement names(accountNames);
    ASSERT_TRUE(names->executeStep());
    EXPECT_EQ(names->getColumn(0).getString(), "Brokerage");
}

TEST_F(ReusedStatementTest, AStatementInUseIsPreparedAgainForANestedUse) {
    addAccount("a1", "Checking");
    addAccount("a2", "Savings");
    const store::ReusedStatement outer(accountNames);
    ASSERT_TRUE(outer->executeStep());
    {
        const store::ReusedStatement inner(accountNames);
        EXPECT_NE(&*inner, &*outer);
        ASSERT_TRUE(inner->executeStep());
        EXPECT_EQ(inner->getColumn(0).getString(), "Checking");
    }
    // The outer read goes on where it was.
    ASSERT_TRUE(outer->executeStep());
    EXPECT_EQ(outer->getColumn(0).getString(), "Savings");
}

TEST_F(ReusedStatementTest, ANewDatabaseGetsStatementsOfItsOwn) {
    addAccount("a1", "Checking");
    {
        const store::ReusedStatement names(accountNames);
        ASSERT_TRUE(names->executeStep());
    }
    resetDatabase();
    addAccount("b1", "Cash");
    const store::ReusedStatement names(accountNames);
    ASSERT_TRUE(names->executeStep());
    EXPECT_EQ(names->getColumn(0).getString(), "Cash");
    EXPECT_FALSE(names->executeStep());
}

} // namespace
