// SPDX-License-Identifier: GPL-3.0-or-later

#include "main_screen_fixture.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

// Drives the accounts dialog and its add, edit and delete forms by typing and clicking, then
// checks the store, the sync queue and the main window behind it. A test opens the dialog as a
// coroutine task that it holds itself, works on the listed entries, closes the dialog and awaits
// the task before it looks at the window. Store work finishes later than the click that starts it,
// so the helpers wait for a visible result, such as the list of names, before the next step.
class AccountsDialogTest : public MainScreenTest {
protected:
    QDialog* openAccountsDialog(QCoro::Task<>& flow) {
        flow = window->registerController().showAccountsDialog();
        return shownDialog("accountsDialog");
    }

    // Entries are found by their object name, and the texts come back in the order findChildren
    // yields them. Calling this again after a change is necessary, as the result is a snapshot.
    static std::vector<std::string> entryTexts(QDialog* dialog, const char* labelName) {
        std::vector<std::string> texts;
        for (auto* entry : dialog->findChildren<QWidget*>(QStringLiteral("accountEntry"))) {
            texts.push_back(child<QLabel>(entry, labelName)->text().toStdString());
        }
        return texts;
    }

    // Returns null when no entry has the name, which one test uses to wait until a deleted account
    // has left the list.
    static QWidget* entryNamed(QDialog* dialog, const std::string& name) {
        for (auto* entry : dialog->findChildren<QWidget*>(QStringLiteral("accountEntry"))) {
            if (child<QLabel>(entry, "accountEntryName")->text().toStdString() == name) {
                return entry;
            }
        }
        return nullptr;
    }

    // Waits until the dialog lists exactly these names, in this order.
    static bool waitForNames(QDialog* dialog, const std::vector<std::string>& names) {
        // The entries are looked up again on each poll while events are processed, so the wait
        // also works when the list is rebuilt in between.
        return QTest::qWaitFor([&] { return entryTexts(dialog, "accountEntryName") == names; });
    }

    void clickEntryButton(QDialog* dialog, const std::string& name, const char* button) {
        QWidget* entry = entryNamed(dialog, name);
        // A failed assertion in a helper leaves only the helper. The test goes on and would then
        // usually fail at its next wait.
        ASSERT_NE(entry, nullptr) << name;
        QTest::mouseClick(child<QToolButton>(entry, button), Qt::LeftButton);
    }

    // Fills the open add or edit form and saves it.
    void saveForm(const std::string& name, const std::optional<std::string>& type = {}) {
        QDialog* form = shownDialog("accountFormDialog");
        ASSERT_NE(form, nullptr);
        auto* nameField = child<QLineEdit>(form, "accountNameField");
        // An edit form opens with the current name filled in. Without clearing it, the typed keys
        // would be added to that name.
        nameField->clear();
        QTest::keyClicks(nameField, QString::fromStdString(name));
        // Without a type the selection stays as the form set it, which lets tests check both the
        // default and a kept stored type.
        if (type) {
            auto* types = child<QComboBox>(form, "accountTypeList");
            // Looks for the stored value such as "savings", not for the label "Savings". An
            // unknown value gives index -1, which clears the selection, and the assertion below
            // then stops the helper before it saves.
            types->setCurrentIndex(types->findData(QString::fromStdString(*type)));
            ASSERT_EQ(types->currentData().toString().toStdString(), *type);
        }
        // Does not wait for the form to close. The caller waits for the new list, or finds the
        // form still open when the input was refused.
        clickButton(form, "Save");
    }

    // The delete question, once the account's rows are counted.
    QDialog* deleteQuestion() {
        // The question does not appear right after the click, so it has to be waited for. If it
        // never comes, the failure is recorded here and the caller gets null.
        EXPECT_TRUE(QTest::qWaitFor([this] { return shownDialog("deleteAccountDialog"); }));
        return shownDialog("deleteAccountDialog");
    }

    void closeWith(QDialog* dialog, QCoro::Task<>& flow, std::string_view button) {
        clickButton(dialog, button);
        // The window is brought up to date by the rest of the flow, so it may be checked only
        // after the task has finished.
        awaitFlow(flow);
    }
};

TEST_F(AccountsDialogTest, AddEditAndDeleteAccounts) {
    addAccount("chk", "Checking");
    setAccountBalance("chk", 4200);
    addRegisterRow({.id = "r1", .accountId = "chk", .amount = 4200, .balance = 4200});
    openWindow();
    QCoro::Task<> flow;
    QDialog* dialog = openAccountsDialog(flow);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle().toStdString(), "Accounts");
    ASSERT_TRUE(waitForNames(dialog, {"Checking"}));

    // Add: the form starts empty with the type "checking".
    clickButton(dialog, "Add Account");
    QDialog* form = shownDialog("accountFormDialog");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle().toStdString(), "Add Account");
    EXPECT_EQ(child<QLineEdit>(form, "accountNameField")->text().toStdString(), "");
    EXPECT_EQ(child<QComboBox>(form, "accountTypeList")->currentData().toString().toStdString(),
              "checking");
    // The blanks around the name are cut off before it is stored, so the list shows "Savings". No
    // type is passed, so the form's "checking" is saved.
    saveForm("  Savings ");
    ASSERT_TRUE(waitForNames(dialog, {"Checking", "Savings"}));
    EXPECT_EQ(entryTexts(dialog, "accountEntryType"),
              (std::vector<std::string>{"checking", "checking"}));
    const auto items = LocalDbService::getPendingSyncItems();
    // Only the account added through the form is queued; the one the test placed in the store with
    // addAccount is not.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].entityType, "account");
    EXPECT_EQ(items[0].action, "upsert");

    // A name of blanks adds nothing; the form says so and stays open.
    clickButton(dialog, "Add Account");
    saveForm("   ");
    // The form is looked up again and still found, so a refused save has not closed it.
    form = shownDialog("accountFormDialog");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(child<QLabel>(form, "accountFormError")->text().toStdString(),
              "Enter a name for the account.");
    clickButton(form, "Cancel");
    ASSERT_TRUE(QTest::qWaitFor([this] { return !shownDialog("accountFormDialog"); }));
    // Checking and Savings: the blank name has not created a third account.
    EXPECT_EQ(LocalDbService::accountCount(), 2);

    // Edit: prefilled; name and type change, balance and rows stay.
    clickEntryButton(dialog, "Checking", "editAccountButton");
    form = shownDialog("accountFormDialog");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle().toStdString(), "Edit Account");
    EXPECT_EQ(child<QLineEdit>(form, "accountNameField")->text().toStdString(), "Checking");
    // Both values differ from the stored ones, so the checks on balance and rows show that the
    // edit leaves alone what the form does not change.
    saveForm("Everyday", "savings");
    ASSERT_TRUE(waitForNames(dialog, {"Everyday", "Savings"}));
    EXPECT_EQ(entryTexts(dialog, "accountEntryType"),
              (std::vector<std::string>{"savings", "checking"}));
    EXPECT_EQ(storedAccountBalance("chk"), 4200);
    EXPECT_EQ(LocalDbService::getLocalTransactions("chk").size(), 1u);

    // Delete: cancelling keeps the account, confirming removes it from the list only.
    clickEntryButton(dialog, "Everyday", "deleteAccountButton");
    QDialog* confirmation = deleteQuestion();
    ASSERT_NE(confirmation, nullptr);
    EXPECT_EQ(confirmation->windowTitle().toStdString(), "Delete Account?");
    // One row gives the singular "1 transaction". Only the start is compared here; the full
    // wording has its own test.
    EXPECT_TRUE(child<QLabel>(confirmation, "confirmMessage")
                    ->text()
                    .startsWith(QStringLiteral("Delete \"Everyday\" and its 1 transaction?")));
    clickButton(confirmation, "Cancel");
    ASSERT_TRUE(QTest::qWaitFor([this] { return !shownDialog("deleteAccountDialog"); }));
    // Gives a removal that was wrongly started the chance to show up before the list is compared.
    letEventsRun();
    EXPECT_EQ(entryTexts(dialog, "accountEntryName"),
              (std::vector<std::string>{"Everyday", "Savings"}));

    clickEntryButton(dialog, "Everyday", "deleteAccountButton");
    clickButton(deleteQuestion(), "Delete");
    ASSERT_TRUE(waitForNames(dialog, {"Savings"}));
    // The row r1 outlives its account in the store. Deleting takes the account out of the lists
    // without removing its transactions from the table.
    EXPECT_EQ(LocalDbService::getTransactions("chk").size(), 1u);
    EXPECT_EQ(queryInteger("SELECT COUNT(*) FROM transactions WHERE id = 'r1'"), 1);

    // Close: the window lists what the store holds and selects the remaining account.
    closeWith(dialog, flow, "Close");
    // Closing with the button reloads the window. The selected account is gone, so Savings takes
    // its place, and as it has no rows the placeholder appears.
    EXPECT_EQ(accountTileNames(), (std::vector<std::string>{"Savings"}));
    EXPECT_EQ(labelText("accountNameLabel"), "Savings");
    EXPECT_EQ(labelText("registerPlaceholder"), "No transactions.");
}

// The balance is the store's, not the one read when the dialog listed the account: a change or a
// download written meanwhile stays.
TEST_F(AccountsDialogTest, EditingAnAccountKeepsTheBalanceWrittenSinceTheDialogOpened) {
    addAccount("chk", "Checking");
    setAccountBalance("chk", 4200);
    openWindow();
    QCoro::Task<> flow;
    QDialog* dialog = openAccountsDialog(flow);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(waitForNames(dialog, {"Checking"}));
    // Writes to the store behind the open dialog, whose list was read when the balance was still
    // 4200. An edit that saved the listed account as a whole would bring 4200 back.
    setAccountBalance("chk", 9900);

    clickEntryButton(dialog, "Checking", "editAccountButton");
    saveForm("Everyday");
    ASSERT_TRUE(waitForNames(dialog, {"Everyday"}));
    EXPECT_EQ(storedAccountBalance("chk"), 9900);
    const auto items = LocalDbService::getPendingSyncItems();
    ASSERT_EQ(items.size(), 1u);
    // The queued payload has to carry the new balance too; otherwise the next upload would send
    // the old one even though the local row is right.
    EXPECT_EQ(nlohmann::json::parse(*items[0].payload)["current_balance"], 9900);
    closeWith(dialog, flow, "Close");
}

TEST_F(AccountsDialogTest, CloseKeepsOrReplacesTheSelection) {
    addAccount("a", "Alpha");
    addAccount("b", "Beta");
    addRegisterRow({.id = "b1", .accountId = "b", .payee = "Shop", .amount = -100});
    addRegisterRow({.id = "b2", .accountId = "b", .payee = "Rent", .amount = -100});
    MainScreen& screen = openWindow();
    // Tiles count from 0, so this selects Beta. A selection other than the first account is needed
    // to tell "kept" from "fell back to the first".
    clickAccountTile(1);
    TransactionSearchCriteria shops;
    // The search text is in lower case and matches the payee "Shop", so the filter ignores case.
    // It leaves one of Beta's two rows, and -100 cents shows as -$1.00.
    shops.payeeText = "shop";
    screen.registerController().applyRegisterFilter(shops);
    // The filter reads from the store, so its line is complete only after that work is done.
    waitForStoreWork();
    ASSERT_EQ(labelText("filterLineLabel"), "Showing 1 matching transaction, total -$1.00");

    // The selected account is still listed: it stays selected with its filter.
    QCoro::Task<> flow;
    QDialog* dialog = openAccountsDialog(flow);
    ASSERT_TRUE(waitForNames(dialog, {"Alpha", "Beta"}));
    clickButton(dialog, "Add Account");
    saveForm("Cash");
    ASSERT_TRUE(waitForNames(dialog, {"Alpha", "Beta", "Cash"}));
    closeWith(dialog, flow, "Close");
    EXPECT_EQ(accountTileNames(), (std::vector<std::string>{"Alpha", "Beta", "Cash"}));
    EXPECT_EQ(labelText("accountNameLabel"), "Beta");
    EXPECT_EQ(labelText("filterLineLabel"), "Showing 1 matching transaction, total -$1.00");
    // Beta has two rows, so a count of 1 shows that the filter is applied to the reloaded register
    // and not just mentioned in the line above it.
    EXPECT_EQ(registerRowCount(), 1);

    // The selected account was deleted: the first account takes its place, without filter.
    dialog = openAccountsDialog(flow);
    ASSERT_TRUE(waitForNames(dialog, {"Alpha", "Beta", "Cash"}));
    clickEntryButton(dialog, "Beta", "deleteAccountButton");
    clickButton(deleteQuestion(), "Delete");
    ASSERT_TRUE(waitForNames(dialog, {"Alpha", "Cash"}));
    closeWith(dialog, flow, "Close");
    EXPECT_EQ(labelText("accountNameLabel"), "Alpha");
    EXPECT_FALSE(isShown("filterLineLabel"));
    // With the filter gone, the button carries its plain text again.
    EXPECT_EQ(toolbarButton("currentSearchButton")->text().toStdString(), "Current");

    // No account left: nothing is selected.
    dialog = openAccountsDialog(flow);
    ASSERT_TRUE(waitForNames(dialog, {"Alpha", "Cash"}));
    for (const std::string name : {"Alpha", "Cash"}) {
        clickEntryButton(dialog, name, "deleteAccountButton");
        clickButton(deleteQuestion(), "Delete");
        // The entry has to be gone before the next deletion starts, so that the next click meets a
        // settled list.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !entryNamed(dialog, name); }));
    }
    closeWith(dialog, flow, "Close");
    EXPECT_TRUE(accountTileNames().empty());
    EXPECT_EQ(labelText("accountNameLabel"), "No Account Selected");
    EXPECT_EQ(labelText("registerPlaceholder"),
              "No accounts yet.\nAdd an account or import a bank file to begin.");
    // Without an account there is no register to search, so the button is disabled.
    EXPECT_FALSE(toolbarButton("currentSearchButton")->isEnabled());
}

TEST_F(AccountsDialogTest, DismissingTheDialogLeavesTheWindowAsItWas) {
    addAccount("a", "Alpha");
    addAccount("b", "Beta");
    openWindow();
    clickAccountTile(1);

    QCoro::Task<> flow;
    QDialog* dialog = openAccountsDialog(flow);
    ASSERT_TRUE(waitForNames(dialog, {"Alpha", "Beta"}));
    clickEntryButton(dialog, "Beta", "deleteAccountButton");
    clickButton(deleteQuestion(), "Delete");
    ASSERT_TRUE(waitForNames(dialog, {"Alpha"}));
    // Escape ends the dialog without the Close button, and the flow then skips the reload that
    // Close brings.
    QTest::keyClick(dialog, Qt::Key_Escape);
    awaitFlow(flow);

    // The change is in the store, but the window shows it only with its next reload.
    EXPECT_EQ(LocalDbService::accountCount(), 1);
    // The tile and the selection of the deleted Beta are still shown, although the store holds one
    // account.
    EXPECT_EQ(accountTileNames(), (std::vector<std::string>{"Alpha", "Beta"}));
    EXPECT_EQ(labelText("accountNameLabel"), "Beta");
}

// Once accounts exist the panel still offers a new one; the form takes the opening balance, which
// becomes the new register's first row, cleared, so that balances, sync and the first reconcile
// all start from it.
TEST_F(AccountsDialogTest, AddAccountStaysInThePanelAndTakesAnOpeningBalance) {
    addAccount("chk", "Checking");
    openWindow();
    // Looked up in the window itself, not in a dialog: this entry leads straight to the form,
    // without the accounts dialog in between.
    auto* add = find<QAbstractButton>("addAccountButton");
    ASSERT_NE(add, nullptr);
    EXPECT_TRUE(add->isVisible());
    EXPECT_FALSE(isShown("firstStartEntries"));

    QTest::mouseClick(add, Qt::LeftButton);
    QDialog* form = shownDialog("accountFormDialog");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(shownDialog("accountsDialog"), nullptr) << "the form opens on its own";
    QTest::keyClicks(child<QLineEdit>(form, "accountNameField"), QStringLiteral("Savings"));
    auto* types = child<QComboBox>(form, "accountTypeList");
    ASSERT_NE(types, nullptr);
    types->setCurrentIndex(types->findData(QStringLiteral("savings")));
    QTest::keyClicks(child<QLineEdit>(form, "openingBalanceField"), QStringLiteral("250.75"));
    auto* date = child<QLineEdit>(form, "openingDateField");
    // Removes any text already in the field, so that the typed date stands alone.
    date->clear();
    QTest::keyClicks(date, QStringLiteral("2024-03-01"));
    clickButton(form, "Save");
    // The new tile is the sign that the account was stored and the window reloaded; the checks
    // that follow depend on it.
    ASSERT_TRUE(QTest::qWaitFor([this] {
        return accountTileNames() == std::vector<std::string>{"Checking", "Savings"};
    }));
    letEventsRun();

    EXPECT_EQ(shownDialog("accountFormDialog"), nullptr);
    EXPECT_EQ(labelText("accountNameLabel"), "Savings");
    EXPECT_EQ(labelText("balanceLabel"), "$250.75");
    ASSERT_EQ(registerRowCount(), 1);
    EXPECT_EQ(cellText(0, RegisterColumn::date), "2024-03-01");
    EXPECT_EQ(cellText(0, RegisterColumn::payee), "Opening balance");
    // A positive opening balance of 250.75 lands in the deposit column and is also the account's
    // balance, since it is the only row.
    EXPECT_EQ(cellText(0, RegisterColumn::deposit), "$250.75");
    EXPECT_EQ(cellData(0, RegisterColumn::clr, Qt::CheckStateRole).toInt(), Qt::Checked);
    const auto accounts = LocalDbService::getLocalAccounts();
    ASSERT_EQ(accounts.size(), 2u);
    EXPECT_EQ(accounts[1].accountType, "savings");
    // The account goes up before its first row.
    const auto items = LocalDbService::getPendingSyncItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].entityType, "account");
    EXPECT_EQ(items[1].entityType, "transaction");
    EXPECT_EQ(items[1].action, "create");
    // The stored mark "C" is the same state that the register shows as a ticked box, so the
    // cleared flag reaches the server with the row.
    EXPECT_EQ(nlohmann::json::parse(*items[1].payload).at("clr"), "C");
}

TEST_F(AccountsDialogTest, AnUnreadableOpeningBalanceKeepsTheFormOpenWithWhatWasTyped) {
    openWindow();
    // No account exists yet, so the form is opened from the entries offered at first start.
    clickButton(find<QWidget>("firstStartEntries"), "Add Account");
    QDialog* form = shownDialog("accountFormDialog");
    ASSERT_NE(form, nullptr);
    QTest::keyClicks(child<QLineEdit>(form, "accountNameField"), QStringLiteral("Wallet"));
    QTest::keyClicks(child<QLineEdit>(form, "openingBalanceField"), QStringLiteral("ten"));
    clickButton(form, "Save");
    // Comparing the pointers shows that it is the same form that stayed open, not a new one with
    // the text copied over.
    ASSERT_EQ(shownDialog("accountFormDialog"), form);
    EXPECT_FALSE(child<QLabel>(form, "accountFormError")->text().isEmpty());
    EXPECT_EQ(child<QLineEdit>(form, "accountNameField")->text().toStdString(), "Wallet");
    // The account is not stored without its balance: a bad amount stops the whole save, even
    // though the name was fine.
    EXPECT_EQ(LocalDbService::accountCount(), 0);
    clickButton(form, "Cancel");
}

// The type comes from a list; a type the list does not hold (typed by an earlier version or
// another device) is shown and kept.
TEST_F(AccountsDialogTest, TheAccountTypeIsChosenFromAListThatKeepsAStoredType) {
    addAccount("joint", "Joint", "joint");
    openWindow();
    QCoro::Task<> flow;
    QDialog* dialog = openAccountsDialog(flow);
    ASSERT_TRUE(waitForNames(dialog, {"Joint"}));

    clickButton(dialog, "Add Account");
    QDialog* form = shownDialog("accountFormDialog");
    ASSERT_NE(form, nullptr);
    auto* types = child<QComboBox>(form, "accountTypeList");
    ASSERT_NE(types, nullptr);
    std::vector<std::string> offered;
    for (int index = 0; index < types->count(); ++index) {
        // These are the labels the user sees. The values that are stored, such as "checking", are
        // kept as item data and checked elsewhere.
        offered.push_back(types->itemText(index).toStdString());
    }
    EXPECT_EQ(offered,
              (std::vector<std::string>{"Checking", "Savings", "Credit card", "Cash", "Loan"}));
    EXPECT_EQ(types->currentText().toStdString(), "Checking");
    clickButton(form, "Cancel");

    clickEntryButton(dialog, "Joint", "editAccountButton");
    form = shownDialog("accountFormDialog");
    ASSERT_NE(form, nullptr);
    types = child<QComboBox>(form, "accountTypeList");
    // The five offered types plus the stored "joint", which is added for this account only and
    // shown exactly as it was stored.
    EXPECT_EQ(types->count(), 6);
    EXPECT_EQ(types->currentText().toStdString(), "joint");
    EXPECT_EQ(child<QLineEdit>(form, "openingBalanceField"), nullptr) << "only a new account";
    // Saving without touching the list must write "joint" back; falling to the first entry would
    // turn the account into a checking account.
    saveForm("Joint account");
    ASSERT_TRUE(waitForNames(dialog, {"Joint account"}));
    EXPECT_EQ(LocalDbService::getLocalAccounts().at(0).accountType, "joint");
    closeWith(dialog, flow, "Close");
}

TEST_F(AccountsDialogTest, TheDeleteQuestionSaysWhatHappensToTheRowsAndEnterCancels) {
    addAccount("chk", "Checking");
    // Three rows call for the plural "3 transactions", while the account without rows gets a
    // different text that does not mention transfers.
    for (const char* id : {"r1", "r2", "r3"}) {
        addRegisterRow({.id = id, .accountId = "chk"});
    }
    addAccount("empty", "Empty");
    openWindow();
    QCoro::Task<> flow;
    QDialog* dialog = openAccountsDialog(flow);
    ASSERT_TRUE(waitForNames(dialog, {"Checking", "Empty"}));

    struct Case {
        const char* account;
        const char* message;
    };
    const Case cases[] = {
        {"Checking",
         "Delete \"Checking\" and its 3 transactions?\n\nThe transactions go with the "
         "account: no register or report shows them again, and this cannot be undone. "
         "Transfers keep their other half in the other account, whose balance does not change."},
        {"Empty", "Delete \"Empty\"?\n\nIt has no transactions. This cannot be undone."},
    };
    for (const auto& [account, message] : cases) {
        SCOPED_TRACE(account);
        clickEntryButton(dialog, account, "deleteAccountButton");
        QDialog* question = deleteQuestion();
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(child<QLabel>(question, "confirmMessage")->text().toStdString(), message);
        // Enter answers with the default, which is Cancel.
        for (const auto* choice : question->findChildren<QPushButton*>()) {
            // Checks both directions at once: Cancel must be the default, and no other button may
            // be.
            EXPECT_EQ(choice->isDefault(), choice->text() == QStringLiteral("Cancel"))
                << choice->text().toStdString();
        }
        // Return presses the default button, so the question closes without deleting and the next
        // case finds its entry still listed.
        QTest::keyClick(question, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !shownDialog("deleteAccountDialog"); }));
        letEventsRun();
    }
    // A deletion started by mistake could still be running on a store thread. Waiting for it makes
    // the count of 2 meaningful.
    waitForStoreThreads();
    EXPECT_EQ(LocalDbService::accountCount(), 2);
    closeWith(dialog, flow, "Close");
}

} // namespace
