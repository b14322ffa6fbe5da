// SPDX-License-Identifier: GPL-3.0-or-later

#include "main_screen_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

namespace {

class AccountsDialogTest : public MainScreenTest {
protected:
    QDialog* openAccountsDialog(QCoro::Task<>& flow) {
        flow = window->registerController().showAccountsDialog();
        return shownDialog("accountsDialog");
    }

    static std::vector<std::string> entryTexts(QDialog* dialog, const char* labelName) {
        std::vector<std::string> texts;
        for (auto* entry : dialog->findChildren<QWidget*>(QStringLiteral("accountEntry"))) {
            texts.push_back(child<QLabel>(entry, labelName)->text().toStdString());
        }
        return texts;
    }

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
        return QTest::qWaitFor([&] { return entryTexts(dialog, "accountEntryName") == names; });
    }

    void clickEntryButton(QDialog* dialog, const std::string& name, const char* button) {
        QWidget* entry = entryNamed(dialog, name);
        ASSERT_NE(entry, nullptr) << name;
        QTest::mouseClick(child<QToolButton>(entry, button), Qt::LeftButton);
    }

    // Fills the open add or edit form and saves it.
    void saveForm(const std::string& name, const std::optional<std::string>& type = {}) {
        QDialog* form = shownDialog("accountFormDialog");
        ASSERT_NE(form, nullptr);
        auto* nameField = child<QLineEdit>(form, "accountNameField");
        nameField->clear();
        QTest::keyClicks(nameField, QString::fromStdString(name));
        if (type) {
            auto* typeField = child<QLineEdit>(form, "accountTypeField");
            typeField->clear();
            QTest::keyClicks(typeField, QString::fromStdString(*type));
        }
        clickButton(form, "Save");
    }

    void closeWith(QDialog* dialog, QCoro::Task<>& flow, std::string_view button) {
        clickButton(dialog, button);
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
    EXPECT_EQ(child<QLineEdit>(form, "accountTypeField")->text().toStdString(), "checking");
    saveForm("  Savings ");
    ASSERT_TRUE(waitForNames(dialog, {"Checking", "Savings"}));
    EXPECT_EQ(entryTexts(dialog, "accountEntryType"),
              (std::vector<std::string>{"checking", "checking"}));
    const auto items = LocalDbService::getPendingSyncItems();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].entityType, "account");
    EXPECT_EQ(items[0].action, "upsert");

    // A name of blanks adds nothing and closes the form.
    clickButton(dialog, "Add Account");
    saveForm("   ");
    ASSERT_TRUE(QTest::qWaitFor([this] { return !shownDialog("accountFormDialog"); }));
    EXPECT_EQ(LocalDbService::accountCount(), 2);

    // Edit: prefilled; name and type change, balance and rows stay.
    clickEntryButton(dialog, "Checking", "editAccountButton");
    form = shownDialog("accountFormDialog");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle().toStdString(), "Edit Account");
    EXPECT_EQ(child<QLineEdit>(form, "accountNameField")->text().toStdString(), "Checking");
    saveForm("Everyday", "joint");
    ASSERT_TRUE(waitForNames(dialog, {"Everyday", "Savings"}));
    EXPECT_EQ(entryTexts(dialog, "accountEntryType"),
              (std::vector<std::string>{"joint", "checking"}));
    EXPECT_EQ(storedAccountBalance("chk"), 4200);
    EXPECT_EQ(LocalDbService::getLocalTransactions("chk").size(), 1u);

    // Delete: cancelling keeps the account, confirming removes it from the list only.
    clickEntryButton(dialog, "Everyday", "deleteAccountButton");
    QDialog* confirmation = shownDialog("deleteAccountDialog");
    ASSERT_NE(confirmation, nullptr);
    EXPECT_EQ(confirmation->windowTitle().toStdString(), "Delete Account?");
    EXPECT_EQ(child<QLabel>(confirmation, "confirmMessage")->text().toStdString(),
              "Delete \"Everyday\"?\n\nExisting transactions will remain for history and "
              "balances will not be recalculated away.");
    clickButton(confirmation, "Cancel");
    ASSERT_TRUE(QTest::qWaitFor([this] { return !shownDialog("deleteAccountDialog"); }));
    letEventsRun();
    EXPECT_EQ(entryTexts(dialog, "accountEntryName"),
              (std::vector<std::string>{"Everyday", "Savings"}));

    clickEntryButton(dialog, "Everyday", "deleteAccountButton");
    clickButton(shownDialog("deleteAccountDialog"), "Delete");
    ASSERT_TRUE(waitForNames(dialog, {"Savings"}));
    EXPECT_EQ(LocalDbService::getTransactions("chk").size(), 1u);
    EXPECT_EQ(queryInteger("SELECT COUNT(*) FROM transactions WHERE id = 'r1'"), 1);

    // Close: the window lists what the store holds and selects the remaining account.
    closeWith(dialog, flow, "Close");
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
    setAccountBalance("chk", 9900);

    clickEntryButton(dialog, "Checking", "editAccountButton");
    saveForm("Everyday");
    ASSERT_TRUE(waitForNames(dialog, {"Everyday"}));
    EXPECT_EQ(storedAccountBalance("chk"), 9900);
    const auto items = LocalDbService::getPendingSyncItems();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(*items[0].payload)["current_balance"], 9900);
    closeWith(dialog, flow, "Close");
}

TEST_F(AccountsDialogTest, CloseKeepsOrReplacesTheSelection) {
    addAccount("a", "Alpha");
    addAccount("b", "Beta");
    addRegisterRow({.id = "b1", .accountId = "b", .payee = "Shop", .amount = -100});
    addRegisterRow({.id = "b2", .accountId = "b", .payee = "Rent", .amount = -100});
    MainScreen& screen = openWindow();
    clickAccountTile(1);
    TransactionSearchCriteria shops;
    shops.payeeText = "shop";
    screen.registerController().applyRegisterFilter(shops);
    waitForStoreWork();
    ASSERT_EQ(labelText("filterLineLabel"), "Showing 1 matching transaction");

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
    EXPECT_EQ(labelText("filterLineLabel"), "Showing 1 matching transaction");
    EXPECT_EQ(registerRowCount(), 1);

    // The selected account was deleted: the first account takes its place, without filter.
    dialog = openAccountsDialog(flow);
    ASSERT_TRUE(waitForNames(dialog, {"Alpha", "Beta", "Cash"}));
    clickEntryButton(dialog, "Beta", "deleteAccountButton");
    clickButton(shownDialog("deleteAccountDialog"), "Delete");
    ASSERT_TRUE(waitForNames(dialog, {"Alpha", "Cash"}));
    closeWith(dialog, flow, "Close");
    EXPECT_EQ(labelText("accountNameLabel"), "Alpha");
    EXPECT_FALSE(isShown("filterLineLabel"));
    EXPECT_EQ(toolbarButton("currentSearchButton")->text().toStdString(), "Current");

    // No account left: nothing is selected.
    dialog = openAccountsDialog(flow);
    ASSERT_TRUE(waitForNames(dialog, {"Alpha", "Cash"}));
    for (const std::string name : {"Alpha", "Cash"}) {
        clickEntryButton(dialog, name, "deleteAccountButton");
        clickButton(shownDialog("deleteAccountDialog"), "Delete");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !entryNamed(dialog, name); }));
    }
    closeWith(dialog, flow, "Close");
    EXPECT_TRUE(accountTileNames().empty());
    EXPECT_EQ(labelText("accountNameLabel"), "No Account Selected");
    EXPECT_EQ(labelText("registerPlaceholder"), "Select an account");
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
    clickButton(shownDialog("deleteAccountDialog"), "Delete");
    ASSERT_TRUE(waitForNames(dialog, {"Alpha"}));
    QTest::keyClick(dialog, Qt::Key_Escape);
    awaitFlow(flow);

    // The change is in the store, but the window shows it only with its next reload.
    EXPECT_EQ(LocalDbService::accountCount(), 1);
    EXPECT_EQ(accountTileNames(), (std::vector<std::string>{"Alpha", "Beta"}));
    EXPECT_EQ(labelText("accountNameLabel"), "Beta");
}

} // namespace
