// SPDX-License-Identifier: GPL-3.0-or-later

#include "main_screen_fixture.h"
#include "rules/register_colors.h"
#include "ui/register_table_model.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <nlohmann/json.hpp>

namespace {

// Acts on register rows through the main window, by the cleared box, the delete question, the
// mouse and the keyboard, and checks the effect in the store, on screen and in the queue of
// changes waiting to be sent. Rows are stored before the window opens and appear in date order, so
// row numbers follow from the dates. Some tests click the toolbar, while others start the delete
// flow on the register controller, which gives them something to await before they look at the
// results. Amounts are in cents.
class RowActionsTest : public MainScreenTest {
protected:
    // Checking: +100.00 on the 1st, -12.50 to Grocer on the 2nd, -20.00 on the 3rd.
    void arrangeCheckingAccount() {
        addAccount("chk", "Checking");
        // The account balance must equal that of the last row: 10000 - 1250 - 2000 = 6750.
        setAccountBalance("chk", 6750);
        addRegisterRow({.id = "pay",
                        .accountId = "chk",
                        .date = "2024-03-01",
                        .payee = "Pay",
                        .amount = 10000,
                        .balance = 10000});
        addRegisterRow({.id = "grocer",
                        .accountId = "chk",
                        .date = "2024-03-02",
                        .payee = "Grocer",
                        .amount = -1250,
                        .balance = 8750});
        // The mark is a small "c" on purpose, as stored rows may have either case; the box writes
        // a capital "C".
        addRegisterRow({.id = "rent",
                        .accountId = "chk",
                        .date = "2024-03-03",
                        .payee = "Rent",
                        .amount = -2000,
                        .balance = 6750,
                        .clr = "c"});
    }

    // Reads the store anew at every call, so a list fetched earlier does not show later changes.
    std::vector<PendingSyncItem> queue() { return LocalDbService::getPendingSyncItems(); }
};

TEST_F(RowActionsTest, ClrBoxChangesTheStoreAndQueuesOneUpdate) {
    arrangeCheckingAccount();
    openWindow();
    // A row is selected first so that the checks below can tell that the reload dropped the
    // selection.
    clickRow(0);

    clickClearedBox(1);
    EXPECT_EQ(storedClr("grocer"), "C");
    EXPECT_EQ(cellData(1, RegisterColumn::clr, Qt::CheckStateRole).toInt(), Qt::Checked);
    // The row now differs from what was last sent, so its sync mark is off.
    EXPECT_EQ(cellData(1, RegisterColumn::sync, Qt::CheckStateRole).toInt(), Qt::Unchecked);
    // Balances stay as they were, and the reload leaves no row selected.
    EXPECT_EQ(storedBalance("pay"), 10000);
    EXPECT_EQ(storedBalance("grocer"), 8750);
    EXPECT_EQ(storedBalance("rent"), 6750);
    // The ordinary colour of the first row, not the selected one, and the disabled edit button
    // both show that nothing is chosen any more.
    EXPECT_EQ(rowBackground(0), QColor::fromRgba(rowColor("blue", 0)));
    EXPECT_FALSE(toolbarButton("editButton")->isEnabled());

    auto items = queue();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].action, "update");
    EXPECT_EQ(items[0].entityType, "transaction");
    EXPECT_EQ(items[0].entityId, "grocer");
    ASSERT_TRUE(items[0].payload.has_value());
    // The payload carries the new mark itself, so the queued item can be checked without looking
    // at the row.
    EXPECT_EQ(nlohmann::json::parse(*items[0].payload).at("clr"), "C");

    // A small "c" counts as cleared: the box clears it.
    clickClearedBox(2);
    EXPECT_EQ(storedClr("rent"), std::nullopt);
    EXPECT_EQ(cellData(2, RegisterColumn::clr, Qt::CheckStateRole).toInt(), Qt::Unchecked);

    // Unticking the first row again folds into its queued update.
    clickClearedBox(1);
    EXPECT_EQ(storedClr("grocer"), std::nullopt);
    items = queue();
    // Two items for three clicks: the second click on the grocer row rewrote its waiting item,
    // which also kept its place ahead of the rent.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].entityId, "grocer");
    // The cleared mark is sent as an explicit null. A key left out would make at() throw, so
    // absence does not pass for null here.
    EXPECT_TRUE(nlohmann::json::parse(*items[0].payload).at("clr").is_null());
    EXPECT_EQ(items[1].entityId, "rent");
}

// The window's copy can be older than the stored row (a download writes between its chunks while
// the window stays usable): the box changes the stored row's mark and nothing else.
TEST_F(RowActionsTest, ClrBoxActsOnTheStoredRowNotTheShownCopy) {
    arrangeCheckingAccount();
    openWindow();
    // Written straight to the store, so the open window still holds the old payee and no category.
    exec("UPDATE transactions SET payee = 'Grocer (downloaded)', category = 'Food', issync = 1 "
         "WHERE id = 'grocer'");

    clickClearedBox(1);
    EXPECT_EQ(storedClr("grocer"), "C");
    // The new payee appears because the click reloads the rows from the store.
    EXPECT_EQ(cellText(1, RegisterColumn::payee), "Grocer (downloaded)");
    const auto items = queue();
    ASSERT_EQ(items.size(), 1u);
    // Had the update been built from the window's copy, the payload would carry the old payee and
    // undo the download.
    const auto payload = nlohmann::json::parse(*items[0].payload);
    EXPECT_EQ(payload.at("payee"), "Grocer (downloaded)");
    EXPECT_EQ(payload.at("category"), "Food");
    EXPECT_EQ(payload.at("clr"), "C");

    // A download that already cleared the row: the shown box was empty, the stored row is
    // cleared, so the click asks for what is already there and writes nothing.
    exec("UPDATE transactions SET clr = 'C', issync = 1 WHERE id = 'pay'");
    clickClearedBox(0);
    EXPECT_EQ(storedClr("pay"), "C");
    // The one item is still the grocer's from before; the click on the pay row added none.
    EXPECT_EQ(queue().size(), 1u);
}

TEST_F(RowActionsTest, DeletingAPlainRow) {
    arrangeCheckingAccount();
    MainScreen& screen = openWindow();

    // Without a chosen row there is nothing to delete.
    EXPECT_FALSE(toolbarButton("deleteButton")->isEnabled());

    clickRow(1);
    ASSERT_TRUE(toolbarButton("deleteButton")->isEnabled());
    // The question opens without blocking the click, so the test can look for the dialog on the
    // next line.
    QTest::mouseClick(toolbarButton("deleteButton"), Qt::LeftButton);
    QDialog* dialog = shownDialog("deleteTransactionDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle().toStdString(), "Delete Transaction?");
    EXPECT_EQ(child<QLabel>(dialog, "confirmMessage")->text().toStdString(),
              "Delete transaction:\n\nGrocer\n-$12.50");
    // Cancelling changes nothing and keeps the row selected.
    clickButton(dialog, "Cancel");
    // The dialog closes through the event loop, and the checks after it need the flow to have
    // taken the answer.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !shownDialog("deleteTransactionDialog"); }));
    letEventsRun();
    EXPECT_FALSE(isStoredDeleted("grocer"));
    EXPECT_EQ(rowBackground(1), QColor::fromRgba(selectedRowColor));

    // Dismissing it with Escape is not a confirmation either.
    auto dismissed = screen.registerController().confirmDeleteTransaction();
    QTest::keyClick(shownDialog("deleteTransactionDialog"), Qt::Key_Escape);
    awaitFlow(dismissed);
    EXPECT_FALSE(isStoredDeleted("grocer"));

    auto confirmed = screen.registerController().confirmDeleteTransaction();
    clickButton(shownDialog("deleteTransactionDialog"), "Delete");
    // Deleting, recalculating and reloading must be over before the store and the screen are
    // compared.
    awaitFlow(confirmed);
    EXPECT_TRUE(isStoredDeleted("grocer"));
    // Without the 1250 spent at the grocer, the rent row ends at 10000 - 2000 = 8000, and so does
    // the account.
    EXPECT_EQ(storedBalance("rent"), 8000);
    EXPECT_EQ(storedAccountBalance("chk"), 8000);
    EXPECT_EQ(registerRowCount(), 2);
    // The rent moves up from row 2 to row 1 once the grocer is gone.
    EXPECT_EQ(cellText(1, RegisterColumn::payee), "Rent");
    EXPECT_EQ(cellText(1, RegisterColumn::balance), "$80.00");
    EXPECT_EQ(labelText("balanceLabel"), "$80.00");
    EXPECT_EQ(accountTileBalance(0), "$80.00");
    EXPECT_FALSE(toolbarButton("editButton")->isEnabled());

    const auto items = queue();
    // Neither the two refused questions nor the recalculated balances leave an item of their own.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].action, "delete");
    EXPECT_EQ(items[0].entityId, "grocer");
    // A missing payload is read as an empty object, so the lookup of "id" fails the test instead
    // of the access to an empty optional.
    const auto payload = nlohmann::json::parse(items[0].payload.value_or("{}"));
    EXPECT_EQ(payload.at("id"), "grocer");
    // Just the deletion mark has a clock, so the item claims no change to the row's other fields.
    EXPECT_EQ(payload.at("field_clocks").size(), 1u);
    EXPECT_TRUE(payload.at("field_clocks").contains("is_deleted"));
}

TEST_F(RowActionsTest, DeletingATransferRowDeletesBothAndRecalculatesBothAccounts) {
    addAccount("chk", "Checking");
    addAccount("sav", "Savings");
    setAccountBalance("chk", 5500);
    setAccountBalance("sav", 2000);
    addRegisterRow({.id = "c1",
                    .accountId = "chk",
                    .date = "2024-03-01",
                    .payee = "Pay",
                    .amount = 10000,
                    .balance = 10000});
    // One half of the transfer, with a later row after it in the same account. The group id "g1"
    // ties it to "s2", which has the opposite amount.
    addRegisterRow({.id = "c2",
                    .accountId = "chk",
                    .date = "2024-03-05",
                    .payee = "Move",
                    .amount = -2500,
                    .balance = 7500,
                    .transferAccountId = "sav",
                    .transferName = "Savings",
                    .transferGroupId = "g1"});
    addRegisterRow({.id = "c3",
                    .accountId = "chk",
                    .date = "2024-03-09",
                    .payee = "Rent",
                    .amount = -2000,
                    .balance = 5500});
    addRegisterRow({.id = "s1",
                    .accountId = "sav",
                    .date = "2024-03-02",
                    .payee = "Open",
                    .amount = 500,
                    .balance = 500});
    addRegisterRow({.id = "s2",
                    .accountId = "sav",
                    .date = "2024-03-05",
                    .payee = "Move",
                    .amount = 2500,
                    .balance = 3000,
                    .transferAccountId = "chk",
                    .transferName = "Checking",
                    .transferGroupId = "g1"});
    // It follows the transfer, so its balance has to change with the deletion: 500 + 2500 - 1000 =
    // 2000 before, 500 - 1000 = -500 after.
    addRegisterRow({.id = "s3",
                    .accountId = "sav",
                    .date = "2024-03-07",
                    .payee = "Fee",
                    .amount = -1000,
                    .balance = 2000});
    MainScreen& screen = openWindow();
    // The clicks below count on Checking being the account shown at the start.
    ASSERT_EQ(labelText("accountNameLabel"), "Checking");
    EXPECT_EQ(cellText(1, RegisterColumn::transfer), "Savings");

    clickRow(1);
    auto flow = screen.registerController().confirmDeleteTransaction();
    EXPECT_EQ(child<QLabel>(shownDialog("deleteTransactionDialog"), "confirmMessage")
                  ->text()
                  .toStdString(),
              "Delete transaction:\n\nMove\n-$25.00");
    clickButton(shownDialog("deleteTransactionDialog"), "Delete");
    awaitFlow(flow);

    EXPECT_TRUE(isStoredDeleted("c2"));
    EXPECT_TRUE(isStoredDeleted("s2"));
    // 10000 - 2000, now that the 2500 moved out is back.
    EXPECT_EQ(storedBalance("c3"), 8000);
    EXPECT_EQ(storedAccountBalance("chk"), 8000);
    // Savings is not the account on screen, yet its rows are recalculated too, and the balance may
    // go below zero.
    EXPECT_EQ(storedBalance("s3"), -500);
    EXPECT_EQ(storedAccountBalance("sav"), -500);
    EXPECT_EQ(registerRowCount(), 2);
    EXPECT_EQ(accountTileNames(), (std::vector<std::string>{"Checking", "Savings"}));
    EXPECT_EQ(accountTileBalance(1), "-$5.00");

    // Opening the other account shows that its register has lost its half of the transfer as well.
    clickAccountTile(1);
    EXPECT_EQ(registerRowCount(), 2);
    EXPECT_EQ(cellText(0, RegisterColumn::payee), "Open");
    EXPECT_EQ(cellText(1, RegisterColumn::payee), "Fee");
    EXPECT_EQ(cellText(1, RegisterColumn::balance), "-$5.00");
    EXPECT_EQ(labelText("balanceLabel"), "-$5.00");

    const auto items = queue();
    // One item stands for the whole transfer and names the half that was chosen; "s2" gets none of
    // its own.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].action, "delete");
    EXPECT_EQ(items[0].entityId, "c2");
}

} // namespace

TEST_F(RowActionsTest, MouseAndKeyboardHabits) {
    arrangeCheckingAccount();
    openWindow();
    QTableView* table = registerTable();
    const auto payeeCell = [table](int row) {
        // The column is looked up by its meaning, so the test keeps working if the columns change
        // places.
        const QModelIndex cell =
            table->model()->index(row, RegisterTableModel::sectionOf(RegisterColumn::payee));
        return table->visualRect(cell).center();
    };

    // A double click on a row edits it.
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, payeeCell(1));
    // The edit dialog appears after work in the store, so it cannot be looked for right after the
    // click.
    waitForStoreWork();
    QDialog* edit = shownDialog("transactionDialog");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(child<QLineEdit>(edit, "payeeField")->text().toStdString(), "Grocer");
    clickButton(edit, "Cancel");
    letEventsRun();

    // Delete on the chosen row asks before deleting it.
    clickRow(2);
    // The key goes to the table, where a user's focus would be after choosing a row.
    QTest::keyClick(table, Qt::Key_Delete);
    QDialog* question = shownDialog("deleteTransactionDialog");
    ASSERT_NE(question, nullptr);
    clickButton(question, "Cancel");
    letEventsRun();
    EXPECT_FALSE(isStoredDeleted("rent"));

    // Ctrl+F searches the selected register. The shortcut belongs to the active window, which
    // the closed dialog may not have handed back yet on an offscreen display.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(table, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([this] { return shownDialog("transactionSearchDialog"); }));
    QDialog* search = shownDialog("transactionSearchDialog");
    // The search dialog is closed by the test itself, so it does not stay open into the teardown.
    search->reject();
    letEventsRun();
}
