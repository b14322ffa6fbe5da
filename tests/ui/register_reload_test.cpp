// SPDX-License-Identifier: GPL-3.0-or-later
// After a change the window re-reads only what the change can have altered: the rows it wrote,
// with the balances it left handed over, or under a filter the rows from the change's date on.
// Whatever it read, the table must then hold exactly the rows a whole read gives.

#include "main_screen_fixture.h"
#include "rules/money_text.h"
#include "rules/register_colors.h"
#include "services/changes/register_change_service.h"
#include "services/store_thread/store_thread.h"
#include "ui/register_table_model.h"
#include "ui/theme.h"

#include <QAbstractButton>
#include <QTableView>
#include <QTest>
#include <SQLiteCpp/SQLiteCpp.h>
#include <atomic>
#include <functional>
#include <sqlite3.h>

namespace {

// The store thread's connection, on which the window reads.
sqlite3* storeThreadConnection() {
    // database() is called inside the lambda so that it runs on the store thread. The tests' own
    // reads and writes call LocalDbService from the test's thread.
    return waitOnStoreThread([] { return LocalDbService::database().getHandle(); });
}

// Counts the rows SQLite hands out from the transactions table on the window's store thread while
// it lives.
class RegisterRowCounter {
public:
    RegisterRowCounter()
        : handle(storeThreadConnection()) {
        // SQLite keeps one trace callback per connection and passes `this` back to it, so the
        // counter must stay at one address while tracing is on. SQLITE_TRACE_ROW fires once for
        // each row a statement returns.
        sqlite3_trace_v2(handle, SQLITE_TRACE_ROW, &onRow, this);
    }
    // An empty mask and a null callback end the tracing, so SQLite cannot call into a counter that
    // is gone.
    ~RegisterRowCounter() { sqlite3_trace_v2(handle, 0, nullptr, nullptr); }
    RegisterRowCounter(const RegisterRowCounter&) = delete;
    RegisterRowCounter& operator=(const RegisterRowCounter&) = delete;

    // Counted up on the store thread and read on the test's thread, hence atomic.
    std::atomic<int> rows = 0;

private:
    static int onRow(unsigned, void* self, void* statement, void*) {
        const std::string_view sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
        // A statement counts when this exact text occurs anywhere in its SQL, so the row returned
        // by a total over transactions would count too, while rows read from other tables alone do
        // not.
        if (sql.find("FROM transactions") != std::string_view::npos) {
            ++static_cast<RegisterRowCounter*>(self)->rows;
        }
        return 0;
    }

    sqlite3* handle;
};

TransactionEdit storedEdit(const std::string& id) {
    // Reads the stored row afresh, so an edit changes only the field a case sets and keeps the
    // rest as they are.
    for (const auto& row : LocalDbService::getLocalTransactions("chk")) {
        if (row.id == id) {
            return TransactionEdit::of(row);
        }
    }
    throw std::runtime_error("No row " + id);
}

NewTransactionRows newRow(const std::string& date, std::int64_t amount) {
    NewLocalTransaction row;
    row.id = "new";
    row.accountId = "chk";
    row.transactionDate = date;
    row.payee = "Shop";
    row.amount = amount;
    return {.row = row, .partner = std::nullopt};
}

class RegisterReloadTest : public MainScreenTest {
protected:
    // Checking, one row a day from the 1st to the 8th, each -1.00 except a +50.00 pay day on the
    // 4th; savings with one row the transfer cases pair with.
    void arrangeRegisters() {
        addAccount("chk", "Checking");
        addAccount("sav", "Savings");
        for (int day = 1; day <= 8; ++day) {
            const std::string date = "2024-05-0" + std::to_string(day);
            addRegisterRow({.id = "d" + std::to_string(day),
                            .accountId = "chk",
                            .date = date,
                            .payee = day == 4 ? "Employer" : "Shop",
                            .amount = day == 4 ? 5000 : -100,
                            .createdAt = date + "T09:00:00.000"});
        }
        addRegisterRow({.id = "s1", .accountId = "sav", .date = "2024-05-01", .amount = 900});
        LocalDbService::recalculateLocalAccountBalanceFrom("chk", "", 1, "", "");
        LocalDbService::recalculateLocalAccountBalanceFrom("sav", "", 1, "", "");
    }

    std::vector<RegisterTransaction> shownRows() const {
        const auto* model = dynamic_cast<const RegisterTableModel*>(registerTable()->model());
        std::vector<RegisterTransaction> rows;
        for (int row = 0; model && row < model->rowCount(); ++row) {
            // A row the table has not read yet gives null. It becomes an empty transaction, so the
            // list keeps its length and the comparison with a whole read fails at that row.
            const RegisterTransaction* shown = model->transactionAt(row);
            rows.push_back(shown ? *shown : RegisterTransaction{});
        }
        return rows;
    }
};

TEST_F(RegisterReloadTest, EachChangeShowsWhatAWholeReadShowsHavingReadOnlyWhatItAltered) {
    struct Case {
        const char* name;
        std::optional<TransactionSearchCriteria> filter;
        // A function and not a value, because it has to run after the database was reset and
        // filled for its case. The table of cases is built before any row exists.
        std::function<RegisterChange()> change;
        int registerRowsRead; // rows of the register read back by the reload
    };
    const auto editAmount = [](const std::string& id, std::int64_t amount) {
        // Captured by copy, as the lambda runs long after the reference `id` has gone out of
        // scope.
        return [id, amount] {
            TransactionEdit edit = storedEdit(id);
            edit.amount = amount;
            return registerChangeOf(RegisterChangeService::editTransaction(edit), "chk");
        };
    };
    const auto clearedMark = [](const std::string& id) {
        return [id] {
            RegisterChangeService::setTransactionCleared(id, true);
            // The mark moves no balance, so the change names just the row to read again.
            return RegisterChange(RegisterRowsChanged{.ids = {id}});
        };
    };
    const TransactionSearchCriteria shopOnly{.payeeText = "shop"};
    // Without a filter at most the row written is read. When d1 goes from -1.00 to -7.00 all eight
    // balances drop by 6.00, yet those come with the change. Under a filter the matching rows from
    // the change's date on are read: from the 1st that is the seven Shop rows, as the pay day does
    // not match.
    const std::vector<Case> cases = {
        {"cleared mark on the oldest row", std::nullopt, clearedMark("d1"), 1},
        {"cleared mark under a filter", shopOnly, clearedMark("d1"), 7},
        {"amount of the oldest row", std::nullopt, editAmount("d1", -700), 1},
        {"amount of the newest row", std::nullopt, editAmount("d8", -700), 1},
        {"a row moved to an earlier date", std::nullopt,
         [] {
             TransactionEdit edit = storedEdit("d7");
             // Moving the -1.00 from the 7th to the 2nd lowers the balances from the 3rd to the
             // 6th by 1.00, still with one row read.
             edit.transactionDate = "2024-05-02";
             return registerChangeOf(RegisterChangeService::editTransaction(edit), "chk");
         },
         1},
        {"the payee of the oldest row", std::nullopt,
         [] {
             TransactionEdit edit = storedEdit("d1");
             edit.payee = "Grocer";
             return registerChangeOf(RegisterChangeService::editTransaction(edit), "chk");
         },
         1},
        {"a new row on the newest day", std::nullopt,
         [] {
             return registerChangeOf(
                 RegisterChangeService::addTransaction(newRow("2024-05-08", -250)), "chk");
         },
         1},
        {"a new transfer to savings", std::nullopt,
         [] {
             NewTransactionRows rows = newRow("2024-05-03", -250);
             rows.row.transferGroupId = "g";
             rows.row.transferAccountId = "sav";
             // The partner starts as a copy, so both sides share the date, payee and group "g".
             // Then its accounts are swapped and its amount turned to +2.50. Its row in savings is
             // not read, as the window shows checking.
             NewLocalTransaction partner = rows.row;
             partner.id = "new-partner";
             partner.accountId = "sav";
             partner.transferAccountId = "chk";
             partner.amount = 250;
             rows.partner = partner;
             return registerChangeOf(RegisterChangeService::addTransaction(rows), "chk");
         },
         1},
        {"a new row in the middle under a filter", shopOnly,
         [] {
             // From the 5th on: d5, the new row, d6, d7 and d8 make five.
             return registerChangeOf(
                 RegisterChangeService::addTransaction(newRow("2024-05-05", -250)), "chk");
         },
         5},
        {"a deleted middle row", std::nullopt,
         [] { return registerChangeOf(RegisterChangeService::deleteTransaction("d5"), "chk"); }, 0},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        resetDatabase();
        arrangeRegisters();
        MainScreen& screen = openWindow();
        if (testCase.filter) {
            screen.registerController().applyRegisterFilter(testCase.filter);
            waitForStoreWork();
        }
        // Without a chosen row the last check of the loop would hold from the start.
        clickRow(0);

        // The change is written before the counter starts, so what the write itself reads is not
        // counted, only what the reload does.
        const RegisterChange change = testCase.change();
        RegisterRowCounter counter;
        screen.registerController().refreshAfterChange(change);
        waitForStoreWork();
        // For the deletion this is 0: there is no row left to read, and the later balances come
        // with the change.
        EXPECT_EQ(counter.rows, testCase.registerRowsRead);

        const auto whole = testCase.filter
                               ? LocalDbService::searchLocalTransactions("chk", *testCase.filter)
                               : LocalDbService::getLocalTransactions("chk");
        EXPECT_EQ(shownRows(), whole);
        // The account panel is read whole: its balance follows the change.
        EXPECT_EQ(accountTileBalance(0), formatMoney(storedAccountBalance("chk"), MoneyFormat{}));
        EXPECT_FALSE(toolbarButton("editButton")->isEnabled()) << "the selection is cleared";
    }
}

} // namespace

namespace {

// A register long enough that reading it takes well over the moment the indicator waits.
void addLongRegister(const std::string& accountId, int rows) {
    auto& db = LocalDbService::database();
    // One transaction for all the inserts, as a commit for each of 200000 rows would take far
    // longer. Leaving without commit() rolls it back.
    SQLite::Transaction transaction(db);
    SQLite::Statement insert(db,
                             "INSERT INTO transactions (id, accountid, transaction_date, payee, "
                             "amount, balance, created_at, is_deleted, issync) "
                             "VALUES (?, ?, '2024-01-01', 'Shop', -1, ?, ?, 0, 1)");
    for (int row = 0; row < rows; ++row) {
        insert.bind(1, accountId + std::to_string(row));
        insert.bind(2, accountId);
        // The running balance of rows of -1 cent each: -1 for the first row, -1000 for the
        // thousandth.
        insert.bind(3, -(row + 1));
        // Starting at 1000000 gives seven digits up to row 199999, so the texts sort as the
        // numbers do. The ids do not: "long10" sorts before "long9".
        insert.bind(4, std::to_string(1000000 + row));
        insert.exec();
        insert.reset();
    }
    transaction.commit();
}

TEST_F(RegisterReloadTest, TheWindowShowsItIsBusyWhileAReadTakesLongerThanAMoment) {
    addAccount("a-short", "A short register");
    addAccount("long", "Long register");
    // "A short register" comes first and is the one selected at start, so the long one is not read
    // before the test chooses it.
    addLongRegister("long", 200000);
    MainScreen& screen = openWindow();
    const auto* indicator = find<QWidget>("registerBusyIndicator");
    ASSERT_NE(indicator, nullptr);
    EXPECT_FALSE(indicator->isVisible());

    // Chosen without waiting, so the window can be looked at while it reads.
    screen.registerController().selectAccount(LocalDbService::getLocalAccounts().at(1));
    EXPECT_FALSE(indicator->isVisible()) << "shown before a moment passed";
    EXPECT_TRUE(QTest::qWaitFor([&] { return indicator->isVisible(); }, 5000));
    waitForStoreWork();
    EXPECT_EQ(registerRowCount(), 200000);
    EXPECT_FALSE(indicator->isVisible());
}

TEST_F(RegisterReloadTest, ALongRegisterShowsItsNewestRowsAtOnceAndTheRestFillInAroundThem) {
    addAccount("a-short", "A short register");
    addAccount("long", "Long register");
    addLongRegister("long", 1000);
    MainScreen& screen = openWindow();

    screen.registerController().selectAccount(LocalDbService::getLocalAccounts().at(1));
    // Queued behind the read of the newest rows; the read of the rest comes after it.
    StoreThreadGate gate;
    // The table takes its full length at once, with blank rows for those not yet read, so the
    // count alone does not show that the newest rows have arrived.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return registerRowCount() == 1000 && !cellText(999, RegisterColumn::date).empty(); },
        5000));
    EXPECT_EQ(cellText(999, RegisterColumn::balance), formatMoney(-1000, MoneyFormat{}));
    EXPECT_EQ(cellText(0, RegisterColumn::date), "") << "the oldest rows are not read yet";
    // Until the new rows are laid out the range is empty and the offset trivially at its end; the
    // jump to the end comes after that.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return maximumScrollOffset() > 0 && scrollOffset() == maximumScrollOffset(); }, 5000))
        << "the register opens at its newest rows";
    // These clicks must not wait for store work, which the gate holds back until it is opened.
    clickRowWithoutWaiting(0);
    EXPECT_FALSE(toolbarButton("editButton")->isEnabled()) << "a row not read cannot be chosen";
    clickRowWithoutWaiting(998);
    EXPECT_TRUE(toolbarButton("editButton")->isEnabled());

    const int offsetBefore = scrollOffset();
    gate.open();
    waitForStoreWork();
    EXPECT_EQ(shownRows(), LocalDbService::getLocalTransactions("long"));
    EXPECT_EQ(scrollOffset(), offsetBefore) << "the rows shown stay in place";
    EXPECT_TRUE(toolbarButton("editButton")->isEnabled()) << "the chosen row stays chosen";
    EXPECT_EQ(rowBackground(998), toQColor(selectedRowColor));
}

} // namespace
