// SPDX-License-Identifier: GPL-3.0-or-later

#include "transaction_dialog_fixture.h"
#include "ui/transaction_form.h"

#include <QCheckBox>
#include <QLabel>
#include <QTableView>

namespace {

// Takes the transaction dialog from opening to the stored result: rows, running balances, account
// balances, what the window shows and the queue for the server. Tests arrange rows with balances
// worked out by hand, fill the dialog as a user would and compare the store afterwards. Where a
// test opens the dialog itself, it holds the flow and must await it after closing; a dialog opened
// by button or key has no flow to hold, so the test polls for the effect. Amounts are in cents.
// The arranged ids, c1 to c3 and s1 to s3, are also how a newly saved row is told apart.
class TransactionSaveTest : public TransactionDialogTest {
protected:
    // Checking with a deposit of 100.00 on 2024-03-01 and a payment of 20.00 on 2024-03-09;
    // Savings with a deposit of 5.00 on 2024-03-02 and a fee of 10.00 on 2024-03-07.
    void arrangeTwoAccounts() {
        addAccount("chk", "Checking");
        addAccount("sav", "Savings");
        // These match the last running balance of each account: 10000 - 2000 = 8000 and 500 - 1000
        // = -500. The rows carry balances written by hand, so a changed amount means changing the
        // later balances and this one as well.
        setAccountBalance("chk", 8000);
        setAccountBalance("sav", -500);
        addRegisterRow({.id = "c1",
                        .accountId = "chk",
                        .date = "2024-03-01",
                        .payee = "Pay",
                        .amount = 10000,
                        .balance = 10000});
        addRegisterRow({.id = "c3",
                        .accountId = "chk",
                        .date = "2024-03-09",
                        .payee = "Rent",
                        .amount = -2000,
                        .balance = 8000});
        addRegisterRow({.id = "s1",
                        .accountId = "sav",
                        .date = "2024-03-02",
                        .payee = "Open",
                        .amount = 500,
                        .balance = 500});
        addRegisterRow({.id = "s3",
                        .accountId = "sav",
                        .date = "2024-03-07",
                        .payee = "Fee",
                        .amount = -1000,
                        .balance = -500});
    }

    // The transfer pair of 25.00 from Checking to Savings on 2024-03-05, on top of the rows
    // above, with the balances it gives.
    void arrangeTransferPair() {
        // The pair falls between the two rows of each account, so the later row and the account
        // move by 2500. Checking goes 10000, 7500, 5500 and Savings 500, 3000, 2000.
        arrangeTwoAccounts();
        setAccountBalance("chk", 5500);
        setAccountBalance("sav", 2000);
        exec("UPDATE transactions SET balance = 5500 WHERE id = 'c3'");
        exec("UPDATE transactions SET balance = 2000 WHERE id = 's3'");
        // The halves name each other's account and share the group "g1". An edit of one has to
        // find the other through these links.
        addRegisterRow({.id = "c2",
                        .accountId = "chk",
                        .date = "2024-03-05",
                        .payee = "Move",
                        .amount = -2500,
                        .balance = 7500,
                        .transferAccountId = "sav",
                        .transferName = "Savings",
                        .transferGroupId = "g1"});
        addRegisterRow({.id = "s2",
                        .accountId = "sav",
                        .date = "2024-03-05",
                        .payee = "Move",
                        .amount = 2500,
                        .balance = 3000,
                        .transferAccountId = "chk",
                        .transferName = "Checking",
                        .transferGroupId = "g1"});
    }

    // The id of the one row of the account that the test did not arrange.
    std::string newRowOf(const std::string& accountId) {
        // A row arranged under a further id must be added to this list, or it would be taken for
        // the new one. The answer is clear only while the account has a single new row, and
        // callers check that it is not empty.
        return queryText("SELECT id FROM transactions WHERE accountid = '" + accountId +
                         "' AND id NOT IN ('c1', 'c2', 'c3', 's1', 's2', 's3')");
    }
};

// Goes through the ways to open the dialog in turn, closing it each time, and ends by checking
// that none of this wrote a row or a queue entry.
TEST_F(TransactionSaveTest, NewButtonCtrlNAndEditOpenTheDialog) {
    arrangeTwoAccounts();
    openWindow();

    QTest::mouseClick(toolbarButton("newButton"), Qt::LeftButton);
    // The dialog opens once its suggestions are read.
    ASSERT_TRUE(QTest::qWaitFor([this] { return dialog() != nullptr; }));
    EXPECT_EQ(dialog()->windowTitle().toStdString(), "New Transaction");
    QTest::keyClick(dialog(), Qt::Key_Escape);
    // The next opening must not begin before this dialog is gone, or the wait for the new one
    // would be met by the old one.
    ASSERT_TRUE(QTest::qWaitFor([this] { return dialog() == nullptr; }));

    // The shortcut belongs to the active window, which the closed dialog may not have handed back
    // yet on an offscreen display.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // The key goes to a widget inside the window, so it works only as a shortcut of the whole
    // window.
    QTest::keyClick(find<QWidget>("registerPage"), Qt::Key_N, Qt::ControlModifier);
    // The dialog opens once its suggestions are read.
    ASSERT_TRUE(QTest::qWaitFor([this] { return dialog() != nullptr; }));
    EXPECT_EQ(dialog()->windowTitle().toStdString(), "New Transaction");
    QTest::keyClick(dialog(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([this] { return dialog() == nullptr; }));

    clickRow(1);
    QTest::mouseClick(toolbarButton("editButton"), Qt::LeftButton);
    // The dialog opens once its suggestions are read.
    ASSERT_TRUE(QTest::qWaitFor([this] { return dialog() != nullptr; }));
    EXPECT_EQ(dialog()->windowTitle().toStdString(), "Edit Transaction");
    EXPECT_EQ(text("payeeField"), "Rent");
    // The stored amount is -2000. The dialog shows it without a sign, since the payment field
    // itself says which way the money goes.
    EXPECT_EQ(text("paymentField"), "20.00");
    // An edit offers no transfer.
    EXPECT_EQ(child<QCheckBox>(dialog(), "transferCheckBox"), nullptr);
    clickButton(dialog(), "Cancel");
    ASSERT_TRUE(QTest::qWaitFor([this] { return dialog() == nullptr; }));

    // From the keyboard: the row above the chosen one, then Enter.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // Row 1 was chosen by the click above, so one step up leads to row 0. Its payee is read from
    // the table for the comparison below.
    QTest::keyClick(registerTable(), Qt::Key_Up);
    QTest::keyClick(registerTable(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([this] { return dialog() != nullptr; }));
    EXPECT_EQ(dialog()->windowTitle().toStdString(), "Edit Transaction");
    EXPECT_EQ(text("payeeField"), cellText(0, RegisterColumn::payee));
    clickButton(dialog(), "Cancel");
    ASSERT_TRUE(QTest::qWaitFor([this] { return dialog() == nullptr; }));
    EXPECT_EQ(transactionRows(), 4);
    EXPECT_TRUE(queue().empty());
}

// Nothing is arranged, so no account can be selected. The flow then ends by itself without a
// dialog, which is why it can be awaited right after opening.
TEST_F(TransactionSaveTest, NoSelectedAccountOpensNothingAndSaysWhy) {
    openWindow();
    QCoro::Task<> flow;
    EXPECT_EQ(openDialog(flow), nullptr);
    awaitFlow(flow);
    EXPECT_TRUE(isShown("transientMessage"));
    EXPECT_EQ(labelText("transientMessage"),
              "Add an account first: a new transaction goes into the selected account.");
}

// One flow covers both dialogs: "Save and New" stores the row and goes on with a fresh dialog, and
// only the plain save by Ctrl+Enter ends it. The flow is therefore awaited once, at the very end.
TEST_F(TransactionSaveTest, SaveAndNewThenCtrlEnter) {
    arrangeTwoAccounts();
    openWindow();
    const std::int64_t rowsBefore = transactionRows();
    QCoro::Task<> flow;
    QDialog* first = openDialog(flow);
    ASSERT_NE(first, nullptr);
    type("dateField", "2024-03-05");
    type("payeeField", "Grocer");
    type("paymentField", "12.34");
    clickButton(first, "Save and New");
    // Asking only for a visible dialog would be met by the first one before it closes, so the wait
    // also asks for a different one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog() != nullptr && dialog() != first; }));

    // The next row's dialog opens on the date just saved, everything else empty.
    QDialog* next = dialog();
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, first);
    // The first row is already stored while the second dialog is open, not held back until the
    // flow ends.
    EXPECT_EQ(transactionRows(), rowsBefore + 1);
    EXPECT_EQ(text("dateField"), "2024-03-05");
    EXPECT_EQ(text("payeeField"), "");
    EXPECT_EQ(text("paymentField"), "");

    type("payeeField", "Baker");
    type("depositField", "3.00");
    QTest::keyClick(field("depositField"), Qt::Key_Return, Qt::ControlModifier);
    awaitFlow(flow);
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(transactionRows(), rowsBefore + 2);
}

// Follows one payment through all its results: the starting state of the form, the trimmed
// columns, the balances, the table and the exact queue entry.
TEST_F(TransactionSaveTest, NewPayment) {
    arrangeTwoAccounts();
    openWindow();
    QCoro::Task<> flow;
    ASSERT_NE(openDialog(flow), nullptr);
    // The dialog opens in its final arrangement: 85% of 1280 is wider than 700.
    EXPECT_TRUE(child<TransactionForm>(dialog(), "transactionForm")->isWide());
    EXPECT_EQ(text("dateField"), today());
    for (const char* name :
         {"checkNumberField", "payeeField", "paymentField", "depositField", "commentField"}) {
        EXPECT_EQ(text(name), "") << name;
    }
    EXPECT_EQ(categoryBox()->currentText().toStdString(), "");
    // Without payee and amount there is nothing to save yet.
    EXPECT_FALSE(isSaveEnabled());

    // The blanks around number, payee and category are typed on purpose. The stored columns below
    // must come out as "101", "Grocer" and "Food".
    type("checkNumberField", " 101 ");
    type("payeeField", "  Grocer ");
    type("paymentField", "12.34");
    // The category can be typed freely, so the keys go to the line edit inside the box.
    categoryBox()->setFocus();
    QTest::keyClicks(categoryBox()->lineEdit(), QStringLiteral(" Food "));
    type("commentField", "weekly shop");
    ASSERT_TRUE(isSaveEnabled());
    saveAndWait(flow);

    const std::string id = newRowOf("chk");
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(stored(id, "transaction_date"), today());
    EXPECT_EQ(stored(id, "checknumber"), "101");
    EXPECT_EQ(stored(id, "payee"), "Grocer");
    EXPECT_EQ(stored(id, "category"), "Food");
    EXPECT_EQ(stored(id, "comment"), "weekly shop");
    EXPECT_EQ(stored(id, "amount"), "-1234");
    EXPECT_EQ(stored(id, "clr"), "<null>");
    EXPECT_EQ(stored(id, "transaction_type"), "manual");
    EXPECT_EQ(stored(id, "transfer_group_id"), "<null>");
    // Today comes after the arranged rows, so the new row ends the register.
    EXPECT_EQ(storedBalance(id), 8000 - 1234);
    // The account's balance follows its last row: 8000 - 1234 = 6766, shown as $67.66 both in the
    // table and above it.
    EXPECT_EQ(storedAccountBalance("chk"), 8000 - 1234);
    EXPECT_EQ(registerRowCount(), 3);
    EXPECT_EQ(cellText(2, RegisterColumn::payee), "Grocer");
    EXPECT_EQ(cellText(2, RegisterColumn::balance), "$67.66");
    EXPECT_EQ(labelText("balanceLabel"), "$67.66");

    const auto items = queue();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].action, "create");
    EXPECT_EQ(items[0].entityType, "transaction");
    EXPECT_EQ(items[0].entityId, id);
    // Without what every write of an item adds: its clocks, operation id and created_at.
    auto payload = nlohmann::ordered_json::parse(items[0].payload.value_or("{}"));
    for (const char* stamp : {"field_clocks", "operation_id", "created_at"}) {
        EXPECT_TRUE(payload.contains(stamp)) << stamp;
        // These values differ from run to run, so only their presence is checked and they are
        // removed before the exact comparison.
        payload.erase(stamp);
    }
    EXPECT_EQ(payload.dump(),
              R"({"id":")" + id + R"(","accountid":"chk","transaction_date":")" + today() +
                  R"(","payee":"Grocer","amount":-1234,"checknumber":"101","category":"Food",)"
                  R"("comment":"weekly shop","clr":null,"transfer_accountid":null,)"
                  R"("transfer_transaction_id":null,"transfer_group_id":null})");
}

TEST_F(TransactionSaveTest, SaveFollowsPayeeAndExactlyOneAmount) {
    arrangeTwoAccounts();
    openWindow();
    QCoro::Task<> flow;
    ASSERT_NE(openDialog(flow), nullptr);
    struct Step {
        const char* field;
        const char* text;
        bool enabled;
    };
    // The steps build on each other, as a step replaces one field and the rest keep their text.
    // After the third step payment is 12.00 and payee "Rent". Adding deposit 5 gives two amounts
    // and blocks saving, and blanking the payment leaves the deposit alone and allows it again.
    const Step steps[] = {
        {"paymentField", "12.00", false},                               // no payee yet
        {"payeeField", "   ", false},                                   // blanks are no payee
        {"payeeField", "Rent", true},     {"depositField", "5", false}, // both amounts
        {"paymentField", " ", true},   // a blank payment counts as empty
        {"depositField", "", false},   // neither amount
        {"depositField", "abc", true}, // the form of the amount is checked only on Save
    };
    for (const auto& step : steps) {
        type(step.field, step.text);
        EXPECT_EQ(isSaveEnabled(), step.enabled) << step.field << " '" << step.text << "'";
    }
    QTest::keyClick(dialog(), Qt::Key_Escape);
    awaitFlow(flow);
}

TEST_F(TransactionSaveTest, TransferChoice) {
    arrangeTwoAccounts();
    // A third account, so that the list has more than one entry and its order can be seen.
    addAccount("wallet", "Wallet");
    openWindow();
    QCoro::Task<> flow;
    ASSERT_NE(openDialog(flow), nullptr);
    auto* transfer = child<QCheckBox>(dialog(), "transferCheckBox");
    auto* accounts = child<QComboBox>(dialog(), "transferAccountBox");
    ASSERT_NE(transfer, nullptr);
    ASSERT_NE(accounts, nullptr);
    EXPECT_EQ(transfer->text().toStdString(), "Transfer");
    EXPECT_FALSE(transfer->isChecked());
    EXPECT_FALSE(accounts->isVisible());

    type("payeeField", "Move");
    type("paymentField", "25");
    EXPECT_TRUE(isSaveEnabled());
    // A check box reacts only on its mark and its text. The default click goes to the middle of
    // the widget, which can lie beyond both if the layout stretches it, so the click aims at the
    // mark near the left edge.
    QTest::mouseClick(transfer, Qt::LeftButton, {}, QPoint(8, transfer->height() / 2));
    ASSERT_TRUE(transfer->isChecked());
    EXPECT_TRUE(accounts->isVisible());
    EXPECT_EQ(accounts->width(), 250);
    EXPECT_EQ(accounts->placeholderText().toStdString(), "Transfer account");
    // Every account but the selected one, by name.
    std::vector<std::string> names;
    for (int index = 0; index < accounts->count(); ++index) {
        names.push_back(accounts->itemText(index).toStdString());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Savings", "Wallet"}));
    // No account is chosen in advance. Until the user picks one, a ticked transfer has no target
    // and cannot be saved.
    EXPECT_EQ(accounts->currentIndex(), -1);
    EXPECT_FALSE(isSaveEnabled());

    accounts->setCurrentIndex(0);
    EXPECT_TRUE(isSaveEnabled());
    // Unticking and ticking again starts the choice afresh.
    transfer->click();
    // Unticked, the entry is an ordinary payment again, and payee and amount are enough.
    EXPECT_TRUE(isSaveEnabled());
    EXPECT_FALSE(accounts->isVisible());
    transfer->click();
    EXPECT_EQ(accounts->currentIndex(), -1);
    EXPECT_FALSE(isSaveEnabled());

    QTest::keyClick(dialog(), Qt::Key_Escape);
    awaitFlow(flow);
    EXPECT_EQ(transactionRows(), 4);
}

// One save must write two rows: a payment in the selected account and the matching deposit in the
// other. Both registers are recalculated, but only one entry is queued.
TEST_F(TransactionSaveTest, TransferOf25FromCheckingToSavings) {
    arrangeTwoAccounts();
    openWindow();
    ASSERT_EQ(labelText("accountNameLabel"), "Checking");
    QCoro::Task<> flow;
    ASSERT_NE(openDialog(flow), nullptr);
    type("dateField", "2024-03-05");
    type("checkNumberField", "77");
    type("payeeField", "Move");
    type("paymentField", "25.00");
    child<QCheckBox>(dialog(), "transferCheckBox")->click();
    // Savings is the only other account here, so it has index 0.
    child<QComboBox>(dialog(), "transferAccountBox")->setCurrentIndex(0);
    saveAndWait(flow);

    const std::string rowA = newRowOf("chk");
    const std::string rowB = newRowOf("sav");
    ASSERT_FALSE(rowA.empty());
    ASSERT_FALSE(rowB.empty());
    EXPECT_EQ(stored(rowA, "amount"), "-2500");
    EXPECT_EQ(stored(rowA, "source_transfer_name"), "Savings");
    EXPECT_EQ(stored(rowA, "transfer_accountid"), "sav");
    EXPECT_EQ(stored(rowA, "transaction_type"), "transfer");
    EXPECT_EQ(stored(rowA, "checknumber"), "77");
    EXPECT_EQ(stored(rowB, "amount"), "2500");
    EXPECT_EQ(stored(rowB, "source_transfer_name"), "Checking");
    EXPECT_EQ(stored(rowB, "transfer_accountid"), "chk");
    EXPECT_EQ(stored(rowB, "transaction_type"), "transfer");
    // The check number belongs to the payment side alone, whereas payee and date are copied to
    // both rows.
    EXPECT_EQ(stored(rowB, "checknumber"), "<null>");
    EXPECT_EQ(stored(rowB, "payee"), "Move");
    EXPECT_EQ(stored(rowB, "transaction_date"), "2024-03-05");
    const std::string group = stored(rowA, "transfer_group_id");
    EXPECT_NE(group, "<null>");
    EXPECT_EQ(stored(rowB, "transfer_group_id"), group);
    // The group has an id of its own and does not borrow that of either row.
    EXPECT_NE(group, rowA);
    EXPECT_NE(group, rowB);

    // Both registers are recalculated from the new rows on.
    EXPECT_EQ(storedBalance(rowA), 7500);
    EXPECT_EQ(storedBalance("c3"), 5500);
    EXPECT_EQ(storedAccountBalance("chk"), 5500);
    EXPECT_EQ(storedBalance(rowB), 3000);
    EXPECT_EQ(storedBalance("s3"), 2000);
    EXPECT_EQ(storedAccountBalance("sav"), 2000);
    EXPECT_EQ(accountTileBalance(0), "$55.00");
    EXPECT_EQ(accountTileBalance(1), "$20.00");
    EXPECT_EQ(registerRowCount(), 3);
    // By date the new row comes between those of the 1st and the 9th, hence index 1.
    EXPECT_EQ(cellText(1, RegisterColumn::transfer), "Savings");

    // One item, for the row in the selected account; it names its partner.
    const auto items = queue();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].action, "create");
    EXPECT_EQ(items[0].entityId, rowA);
    const auto payload = payloadOf(items[0]);
    EXPECT_EQ(payload.at("accountid"), "chk");
    EXPECT_EQ(payload.at("amount"), -2500);
    EXPECT_EQ(payload.at("transfer_accountid"), "sav");
    // With a single entry for two rows, this id is what tells the receiver which row is the other
    // half.
    EXPECT_EQ(payload.at("transfer_transaction_id"), rowB);
    EXPECT_EQ(payload.at("transfer_group_id"), group);
}

// Changes date and amount of the Checking half and expects the Savings half to follow with the
// opposite sign. In Savings the new date also moves the row past its neighbour, so the order of
// the running balances changes.
TEST_F(TransactionSaveTest, EditingATransferHalfMovesItsPartner) {
    arrangeTransferPair();
    openWindow();
    clickRow(1);
    ASSERT_EQ(cellText(1, RegisterColumn::payee), "Move");
    QTest::mouseClick(toolbarButton("editButton"), Qt::LeftButton);
    // The dialog opens once its suggestions are read.
    ASSERT_TRUE(QTest::qWaitFor([this] { return dialog() != nullptr; }));
    EXPECT_EQ(text("dateField"), "2024-03-05");
    EXPECT_EQ(text("paymentField"), "25.00");
    EXPECT_EQ(text("depositField"), "");
    EXPECT_TRUE(isSaveEnabled());

    // Typed without leading zeros: the form accepts it, and the stored date must have them.
    type("dateField", "2024-3-8");
    type("paymentField", "30");
    // The toolbar's flow runs on its own: the test waits for the store instead.
    clickButton(dialog(), "Save");
    // The partner's amount is awaited because it shows that the change has reached the other
    // account as well.
    ASSERT_TRUE(QTest::qWaitFor([this] { return stored("s2", "amount") == "3000"; }));
    letEventsRun();

    EXPECT_EQ(stored("c2", "transaction_date"), "2024-03-08");
    EXPECT_EQ(stored("c2", "amount"), "-3000");
    EXPECT_EQ(stored("s2", "transaction_date"), "2024-03-08");
    // Checking: 100.00, then Rent on the 9th after the moved row.
    EXPECT_EQ(storedBalance("c2"), 7000);
    EXPECT_EQ(storedBalance("c3"), 5000);
    EXPECT_EQ(storedAccountBalance("chk"), 5000);
    // Savings: 5.00, the fee on the 7th now comes before the transfer on the 8th.
    EXPECT_EQ(storedBalance("s3"), -500);
    EXPECT_EQ(storedBalance("s2"), 2500);
    EXPECT_EQ(storedAccountBalance("sav"), 2500);
    EXPECT_EQ(labelText("balanceLabel"), "$50.00");
    EXPECT_EQ(accountTileBalance(1), "$25.00");

    const auto items = queue();
    // The partner's change is not queued separately; the entry names only the half that was
    // edited.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].action, "update");
    EXPECT_EQ(items[0].entityId, "c2");
    EXPECT_EQ(payloadOf(items[0]).at("transaction_date"), "2024-03-08");
    EXPECT_EQ(payloadOf(items[0]).at("amount"), -3000);
}

TEST_F(TransactionSaveTest, AnEditKeepsTheClearedMark) {
    arrangeTwoAccounts();
    // Set before the rows are read below, because the dialog is opened with that copy and must
    // carry the mark through from it.
    exec("UPDATE transactions SET clr = 'c', checknumber = '55', category = 'Home' "
         "WHERE id = 'c3'");
    openWindow();
    const auto rows = LocalDbService::getLocalTransactions("chk");
    ASSERT_EQ(rows.size(), 2u);
    QCoro::Task<> flow;
    // Index 1 is "c3", the later of the two rows by date.
    ASSERT_NE(openDialog(flow, rows[1]), nullptr);
    EXPECT_EQ(text("checkNumberField"), "55");
    EXPECT_EQ(categoryBox()->currentText().toStdString(), "Home");
    type("payeeField", "Landlord");
    type("checkNumberField", "");
    categoryBox()->setEditText(QStringLiteral("  "));
    saveAndWait(flow);

    EXPECT_EQ(stored("c3", "payee"), "Landlord");
    EXPECT_EQ(stored("c3", "clr"), "c");
    // The two emptied fields are stored differently: a cleared check number becomes NULL, a blank
    // category an empty text.
    EXPECT_EQ(stored("c3", "checknumber"), "<null>");
    EXPECT_EQ(stored("c3", "category"), "");
    EXPECT_EQ(stored("c3", "amount"), "-2000");
    EXPECT_EQ(cellData(1, RegisterColumn::clr, Qt::CheckStateRole).toInt(), Qt::Checked);
    const auto items = queue();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].action, "update");
    // The entry for an edit carries the mark even though it did not change, so the receiver is not
    // left to guess it.
    EXPECT_EQ(payloadOf(items[0]).at("clr"), "c");
    EXPECT_EQ(payloadOf(items[0]).at("payee"), "Landlord");
}

TEST_F(TransactionSaveTest, EntriesThatCannotBeReadKeepTheDialogOpenAndSayWhy) {
    arrangeTwoAccounts();
    openWindow();
    struct Case {
        const char* date;
        const char* payment;
        const char* deposit;
        const char* wrongField;
        const char* message;
        const char* correction;
    };
    // A case gives the typed date, payment and deposit, the field to blame, the exact message and
    // a text that mends it. "nan" and "inf" are included because common number parsers read them
    // as valid numbers. The correction "2,000.00" shows that proper grouping is accepted.
    const Case cases[] = {
        {"2025-02-30", "12.34", "", "dateField", "February has 28 days in 2025.", "2025-02-28"},
        {"2024-13-05", "12.34", "", "dateField", "There is no month 13: months go from 1 to 12.",
         "2024-12-05"},
        {"2024/03/05", "12.34", "", "dateField", "Enter a valid date as YYYY-MM-DD.", "2024-03-05"},
        {"2024-03-05", "12,3.4", "", "paymentField",
         "Payment: write \",\" only between groups of three digits, as in 1,234.56.", "12.34"},
        {"2024-03-05", "nan", "", "paymentField", "Payment: enter an amount such as 1234.56.",
         "2,000.00"},
        {"2024-03-05", "", "inf", "depositField", "Deposit: enter an amount such as 1234.56.",
         "100.00"},
    };
    std::int64_t rows = transactionRows();
    for (const auto& c : cases) {
        // Names the case in any failure below, since the cases share the same checks.
        SCOPED_TRACE(std::string(c.date) + "|" + c.payment + "|" + c.deposit);
        QCoro::Task<> flow;
        QDialog* shown = openDialog(flow);
        ASSERT_NE(shown, nullptr);
        // All four fields are typed in each case. An empty text also clears the field, so the date
        // of today that a new dialog offers is replaced as well.
        type("dateField", c.date);
        type("payeeField", "Grocer");
        type("paymentField", c.payment);
        type("depositField", c.deposit);
        clickButton(shown, "Save");
        letEventsRun();

        // Nothing typed is lost: the dialog stays, the wrong field has the focus and the
        // message says what is wrong with it.
        ASSERT_EQ(dialog(), shown);
        EXPECT_EQ(shown->focusWidget(), field(c.wrongField));
        // The mark is a property of the field. It must be set after the refused save and gone as
        // soon as the text is changed, before the next save.
        EXPECT_TRUE(field(c.wrongField)->property("entryProblem").toBool());
        EXPECT_EQ(child<QLabel>(shown, "entryProblemLabel")->text().toStdString(), c.message);
        EXPECT_EQ(text("payeeField"), "Grocer");
        EXPECT_EQ(transactionRows(), rows);
        // Four rows were arranged without queue entries, and a mended case adds one row and one
        // entry. The queue is therefore 0 long in the first case and 1 in the second, and a
        // refused save must not add to it.
        EXPECT_EQ(queue().size(), static_cast<std::size_t>(rows - 4));

        type(c.wrongField, c.correction);
        EXPECT_FALSE(field(c.wrongField)->property("entryProblem").toBool());
        // The same flow goes on after the refusal, so the corrected entry is saved from the dialog
        // that was kept open.
        saveAndWait(flow);
        EXPECT_EQ(dialog(), nullptr);
        // Counts the row just saved and prepares the number that the next case starts from.
        EXPECT_EQ(transactionRows(), ++rows);
    }
}

// The three ways of leaving without saving are tried on a form that could be saved; with an
// incomplete one, an unchanged store would prove little.
TEST_F(TransactionSaveTest, CancelEscapeAndClosingWriteNothing) {
    arrangeTwoAccounts();
    openWindow();
    const auto fillIn = [this] {
        type("payeeField", "Grocer");
        type("paymentField", "12.34");
        ASSERT_TRUE(isSaveEnabled());
    };
    // A flow of its own for each dialog. Awaiting it shows that leaving the dialog this way really
    // ends the flow.
    QCoro::Task<> cancelled;
    ASSERT_NE(openDialog(cancelled), nullptr);
    fillIn();
    clickButton(dialog(), "Cancel");
    awaitFlow(cancelled);

    QCoro::Task<> escaped;
    ASSERT_NE(openDialog(escaped), nullptr);
    fillIn();
    QTest::keyClick(field("paymentField"), Qt::Key_Escape);
    awaitFlow(escaped);

    QCoro::Task<> closed;
    ASSERT_NE(openDialog(closed), nullptr);
    fillIn();
    dialog()->close();
    awaitFlow(closed);

    EXPECT_EQ(transactionRows(), 4);
    EXPECT_TRUE(queue().empty());
    // Leaving is the user's own choice, so no message reports it.
    EXPECT_FALSE(isShown("transientMessage"));
}

// The form is complete and Save is enabled, so a default button reacting to Enter would store the
// row here. The key must only move the focus, from payment to deposit and then to category.
TEST_F(TransactionSaveTest, EnterInAFieldMovesOnAndNeverSaves) {
    arrangeTwoAccounts();
    openWindow();
    QCoro::Task<> flow;
    QDialog* shown = openDialog(flow);
    ASSERT_NE(shown, nullptr);
    type("payeeField", "Grocer");
    type("paymentField", "12.34");
    ASSERT_TRUE(isSaveEnabled());
    QTest::keyClick(field("paymentField"), Qt::Key_Return);
    EXPECT_EQ(shown->focusWidget(), field("depositField"));
    // The first press used the main key and this one uses that of the keypad, as Qt tells the two
    // apart.
    QTest::keyClick(field("depositField"), Qt::Key_Enter);
    // An editable box may pass the focus to its inner line edit, so either of them counts as
    // arrived.
    EXPECT_TRUE(shown->focusWidget() == categoryBox() ||
                categoryBox()->isAncestorOf(shown->focusWidget()));
    letEventsRun();
    EXPECT_EQ(dialog(), shown);
    // The flow is still waiting for the user, so the dialog was not accepted behind the scenes.
    EXPECT_FALSE(flow.isReady());
    EXPECT_EQ(transactionRows(), 4);
    // Closes the dialog so that the flow can finish before the test ends.
    QTest::keyClick(shown, Qt::Key_Escape);
    awaitFlow(flow);
}

} // namespace
