// SPDX-License-Identifier: GPL-3.0-or-later

#include "owner_window_fixture.h"
#include "ui/register_table_model.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTableView>
#include <QTest>

namespace {

// Plays the user in the settings flow: a test opens the dialog, works its controls with keys and
// clicks, then compares the app state and the register. The flow stays suspended while a dialog is
// open, so a test closes the dialog first and only then calls awaitFlow; the other way round the
// wait could not end.
class SettingsDialogTest : public OwnerWindowTest {
protected:
    // Starts the settings flow and returns the dialog once it is shown.
    QDialog* openSettings(QCoro::Task<>& flow) {
        // The task goes into the caller's variable because the flow is still running when this
        // returns. The caller has to finish it before using the same variable for another opening.
        flow = window->settingsFlow().showSettingsDialog();
        return waitForDialog("settingsDialog");
    }

    // The child is used without a null check, so ask only about widgets the dialog is known to
    // have.
    static bool isEnabled(QDialog* dialog, const char* objectName) {
        return child<QWidget>(dialog, objectName)->isEnabled();
    }

    // The column title is part of the object name: "Category" looks up
    // "columnWeightSliderCategory". A changed title therefore changes the name to search for.
    static QSlider* weightSlider(QDialog* dialog, const char* title) {
        return child<QSlider>(dialog, ("columnWeightSlider" + std::string(title)).c_str());
    }

    // Asks the model for the font of row 0, so the register needs at least one row.
    int registerFontPixels() const {
        return cellData(0, RegisterColumn::payee, Qt::FontRole).value<QFont>().pixelSize();
    }

    // The model maps the column to its section in the view; the enum value itself need not be the
    // position on screen.
    int categoryColumnWidth() const {
        return registerTable()->columnWidth(
            RegisterTableModel::sectionOf(RegisterColumn::category));
    }

    // Every app state key the dialog writes, with its value; absent keys are left out.
    std::map<std::string, std::string> storedSettings() const {
        // A new setting has to be added to this list, or the comparison with the full set of
        // defaults cannot notice it. The server address is left out: the fixture stores one before
        // the test begins, so the checks for an empty result could not hold with it.
        std::map<std::string, std::string> stored;
        std::vector<std::string> keys = {
            "sync_enabled",       "automatic_sync",  "require_password_on_open",  "row_color_theme",
            "register_font_size", "currency_symbol", "currency_symbol_placement", "decimal_mark",
            "grouping_mark",      "date_style"};
        // One width key for each register column, including those whose sliders no test moves,
        // such as "column_width_Balance".
        for (const auto& title : registerColumnTitles) {
            keys.push_back("column_width_" + std::string(title));
        }
        for (const auto& key : keys) {
            if (const auto value = appState(key)) {
                stored[key] = *value;
            }
        }
        return stored;
    }

    // Makes the store look as if an owner had signed in earlier. With a user name present, opening
    // the settings asks the server about the owner first, so tests script "GET /user/current"
    // along with this. The name is stored as given, spaces included.
    void storeOwner(const std::string& userName) {
        LocalDbService::setAppState("user_id", userName);
        LocalDbService::setAppState("account_owner_uuid", "owner-uuid");
        LocalDbService::setAppState("user_password", "stored secret");
    }
};

TEST_F(SettingsDialogTest, NewDatabaseShowsDefaultsAndSaveWritesEveryKey) {
    openWindow();
    // Called directly rather than through openSettings, whose waiting would accept a dialog that
    // came up late.
    QCoro::Task<> flow = window->settingsFlow().showSettingsDialog();
    // No user name: no server check, the dialog is there at once.
    QDialog* dialog = shownDialog("settingsDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(shownDialog("blockingProgressDialog"), nullptr);
    EXPECT_EQ(dialog->windowTitle().toStdString(), "Settings");
    EXPECT_EQ(textIn(dialog, "settingsCurrentUserLabel"), "Current User: (not set)");
    // Without an owner the note and the password switch are not created at all, so the lookups
    // give null instead of a hidden widget.
    EXPECT_EQ(child<QLabel>(dialog, "onlineStatusNote"), nullptr);
    EXPECT_EQ(child<QCheckBox>(dialog, "requirePasswordSwitch"), nullptr);
    EXPECT_TRUE(isEnabled(dialog, "manageAccountsButton"));
    // Changing the owner's details or recovering a password needs an owner; switching to one does
    // not, so that button stays enabled.
    EXPECT_FALSE(isEnabled(dialog, "modifyOwnerButton"));
    EXPECT_TRUE(isEnabled(dialog, "switchOwnerButton"));
    EXPECT_FALSE(isEnabled(dialog, "forgotPasswordButton"));
    EXPECT_FALSE(child<QCheckBox>(dialog, "syncEnabledSwitch")->isChecked());
    EXPECT_EQ(child<QComboBox>(dialog, "rowColorThemeList")->currentText().toStdString(),
              "Light Blue");
    EXPECT_EQ(textIn(dialog, "registerFontSizeLabel"), "Register font size: 14");
    EXPECT_EQ(child<QSlider>(dialog, "registerFontSizeSlider")->value(), 14);
    std::vector<int> weights;
    for (const char* title : {"Date", "Check", "Payee", "Category", "Comment", "Transfer"}) {
        weights.push_back(weightSlider(dialog, title)->value());
    }
    // In the order of the titles above: Payee starts at 4, Category at 2 and Comment at 5. The
    // tests that move a slider count from these defaults.
    EXPECT_EQ(weights, (std::vector<int>{1, 1, 4, 2, 5, 1}));

    // Pressing Settings again while it is open does nothing.
    QCoro::Task<> second = window->settingsFlow().showSettingsDialog();
    // The second call runs to its end without suspending, which shows that it turned back at the
    // guard. The count below shows that no second dialog was created on the way.
    EXPECT_TRUE(second.isReady());
    EXPECT_EQ(window->findChildren<QDialog*>(QStringLiteral("settingsDialog")).size(), 1);

    clickButton(dialog, "Save");
    awaitFlow(flow);
    // Save writes the defaults too, not just changed values. The whole map is compared, so one
    // listed key missing or holding another value fails the test. The font size is stored with a
    // decimal, "14.0", although the slider moves in whole pixels.
    const std::map<std::string, std::string> expected = {
        {"sync_enabled", "false"},
        {"automatic_sync", "true"},
        {"require_password_on_open", "false"},
        {"row_color_theme", "blue"},
        {"register_font_size", "14.0"},
        {"column_width_Date", "1"},
        {"column_width_Check", "1"},
        {"column_width_Payee", "4"},
        {"column_width_Category", "2"},
        {"column_width_Comment", "5"},
        {"column_width_Payment", "3"},
        {"column_width_Deposit", "3"},
        {"column_width_Balance", "3"},
        {"column_width_Transfer", "1"},
        {"column_width_Clr", "1"},
        {"column_width_Sync", "1"},
        {"currency_symbol", "$"},
        {"currency_symbol_placement", "before"},
        {"decimal_mark", "point"},
        {"grouping_mark", "none"},
        {"date_style", "year_month_day"},
    };
    EXPECT_EQ(storedSettings(), expected);
    // Neither opening nor saving may contact the server while no owner is set.
    EXPECT_EQ(server->requestCount(), 0u);

    // Closed: the guard lets the next press open it again.
    dialog = openSettings(flow);
    ASSERT_NE(dialog, nullptr);
    clickButton(dialog, "Cancel");
    awaitFlow(flow);
}

TEST_F(SettingsDialogTest, AutomaticSyncIsOnByDefaultAndFollowsEnableSync) {
    // Only "sync_enabled" is stored; "automatic_sync" stays absent, so the checked state below
    // comes from the default.
    LocalDbService::setAppState("sync_enabled", "true");
    openWindow();
    QCoro::Task<> flow;
    QDialog* dialog = openSettings(flow);
    ASSERT_NE(dialog, nullptr);
    auto* syncSwitch = child<QCheckBox>(dialog, "syncEnabledSwitch");
    auto* automatic = child<QCheckBox>(dialog, "automaticSyncSwitch");
    ASSERT_NE(automatic, nullptr);
    EXPECT_TRUE(automatic->isChecked());
    EXPECT_TRUE(automatic->isEnabled());
    // Only runs "Enable Sync" allows can be automatic.
    QTest::keyClick(syncSwitch, Qt::Key_Space);
    EXPECT_FALSE(automatic->isEnabled());
    // Sync goes back on first, because a disabled check box ignores the key. The next Space then
    // turns automatic sync from on to off, and Save stores "false".
    QTest::keyClick(syncSwitch, Qt::Key_Space);
    QTest::keyClick(automatic, Qt::Key_Space);
    clickButton(dialog, "Save");
    awaitFlow(flow);
    EXPECT_EQ(appState("automatic_sync"), "false");

    // Read back as stored.
    dialog = openSettings(flow);
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(child<QCheckBox>(dialog, "automaticSyncSwitch")->isChecked());
    clickButton(dialog, "Cancel");
    awaitFlow(flow);
}

TEST_F(SettingsDialogTest, SaveStoresTheChoicesAndRecoloursTheRegister) {
    // The owner is needed for the password switch, which the dialog leaves out of a database
    // without one.
    storeOwner("alice");
    answerRequests({{"GET /user/current", ScriptedAnswer::json({{"username", "alice"}})}});
    addAccount("chk", "Checking");
    addRegisterRow({.id = "r1", .accountId = "chk"});
    addRegisterRow({.id = "r2", .accountId = "chk", .date = "2024-01-02"});
    openWindow();
    // The colour before any choice, the default blue. It is checked again while the dialog is
    // open, to show that picking a theme previews nothing.
    ASSERT_EQ(rowBackground(0), QColor::fromRgba(0xFFE1F5FE));

    QCoro::Task<> flow;
    QDialog* dialog = openSettings(flow);
    ASSERT_NE(dialog, nullptr);
    auto* themes = child<QComboBox>(dialog, "rowColorThemeList");
    // One step down from "Light Blue", the default, to the next entry of the list.
    QTest::keyClick(themes, Qt::Key_Down);
    EXPECT_EQ(themes->currentText().toStdString(), "Light Green");
    QTest::keyClick(child<QCheckBox>(dialog, "syncEnabledSwitch"), Qt::Key_Space);
    QTest::keyClick(child<QCheckBox>(dialog, "requirePasswordSwitch"), Qt::Key_Space);
    // Nothing is stored before Save.
    EXPECT_EQ(appState("row_color_theme"), std::nullopt);
    EXPECT_EQ(rowBackground(0), QColor::fromRgba(0xFFE1F5FE));

    clickButton(dialog, "Save");
    awaitFlow(flow);
    // The list shows "Light Green", but the store keeps the short key "green". The two names have
    // to be matched when a theme is added.
    EXPECT_EQ(appState("row_color_theme"), "green");
    EXPECT_EQ(appState("sync_enabled"), "true");
    EXPECT_EQ(appState("require_password_on_open"), "true");
    // The register that is already open takes the new colour; no reopening of the window is
    // involved.
    EXPECT_EQ(rowBackground(0), QColor::fromRgba(0xFFE8F5E9));
}

TEST_F(SettingsDialogTest, OwnerConfirmedByTheServer) {
    storeOwner("alice");
    answerRequests({{"GET /user/current",
                     ScriptedAnswer::json({{"username", "alice"}, {"email", "a@mail.com"}})}});
    openWindow();
    QCoro::Task<> flow;
    QDialog* dialog = openSettings(flow);
    ASSERT_NE(dialog, nullptr);
    // The dialog is already up here, so the check has been answered. Exactly one request is
    // expected for one opening.
    const auto checks = recordedRequests("GET", "/user/current");
    ASSERT_EQ(checks.size(), 1u);
    // The server is told which owner is meant by the stored "account_owner_uuid", not by the user
    // name.
    EXPECT_EQ(checks[0].header("X-Account-Owner-Id"), "owner-uuid");
    EXPECT_EQ(textIn(dialog, "settingsCurrentUserLabel"), "Current User: alice");
    // The note is there only when the check failed; after a good answer it does not exist.
    EXPECT_EQ(child<QLabel>(dialog, "onlineStatusNote"), nullptr);
    EXPECT_TRUE(isEnabled(dialog, "modifyOwnerButton"));
    EXPECT_TRUE(isEnabled(dialog, "forgotPasswordButton"));
    EXPECT_TRUE(child<QCheckBox>(dialog, "requirePasswordSwitch")->isVisible());

    // The modify button closes the settings and opens the details with the server's record.
    QTest::mouseClick(child<QAbstractButton>(dialog, "modifyOwnerButton"), Qt::LeftButton);
    QDialog* details = waitForDialog("modifyOwnerDialog");
    ASSERT_NE(details, nullptr);
    // One task covers both dialogs: the settings close, the same flow opens the details, and it
    // ends only when those are closed as well. That is why awaitFlow comes last.
    EXPECT_EQ(shownDialog("settingsDialog"), nullptr);
    EXPECT_EQ(child<QLineEdit>(details, "currentUserIdField")->text().toStdString(), "alice");
    // The address appears in the server's answer and nowhere in the store, so finding it here
    // shows that the checked record was handed on to this dialog.
    EXPECT_EQ(child<QLineEdit>(details, "currentEmailField")->text().toStdString(), "a@mail.com");
    EXPECT_FALSE(child<QLineEdit>(details, "currentEmailField")->isEnabled());
    clickButton(details, "Cancel");
    awaitFlow(flow);
}

TEST_F(SettingsDialogTest, FailedOwnerCheckFallsBackToTheStoredRecord) {
    // The spaces around the name are deliberate: the label further down has to show it exactly as
    // stored, which gives two spaces after the colon.
    storeOwner(" alice ");
    // The lambda is called on the spot, because the hold flag is set on an answer that has already
    // been built. Holding the answer keeps the check running long enough to look at the progress
    // dialog.
    answerRequests({{"GET /user/current", [] {
                         ScriptedAnswer answer = ScriptedAnswer::text(500, "down");
                         answer.holdUntilReleased = true;
                         return answer;
                     }()}});
    openWindow();
    QCoro::Task<> flow = window->settingsFlow().showSettingsDialog();
    QDialog* progress = waitForDialog("blockingProgressDialog");
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(child<QLabel>(progress, "blockingProgressMessage")->text().toStdString(),
              "Checking online account...");
    EXPECT_EQ(shownDialog("settingsDialog"), nullptr);
    // The request has to arrive before the release, so that there is a held answer to let go.
    ASSERT_TRUE(QTest::qWaitFor([this] { return server->requestCount() == 1; }));
    server->releaseHeldRequests();

    QDialog* dialog = waitForDialog("settingsDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(shownDialog("blockingProgressDialog"), nullptr);
    EXPECT_EQ(textIn(dialog, "settingsCurrentUserLabel"), "Current User:  alice ");
    EXPECT_EQ(textIn(dialog, "onlineStatusNote"), "Online account status unavailable");
    // Both actions need a confirmed online account, so the failed check disables them. Switching
    // the owner stays possible, and the password switch depends on the stored owner alone.
    EXPECT_FALSE(isEnabled(dialog, "modifyOwnerButton"));
    EXPECT_FALSE(isEnabled(dialog, "forgotPasswordButton"));
    EXPECT_TRUE(isEnabled(dialog, "switchOwnerButton"));
    EXPECT_TRUE(child<QCheckBox>(dialog, "requirePasswordSwitch")->isVisible());
    // The failure is told by the note inside the dialog; the window's message bar stays silent.
    EXPECT_EQ(transientMessage(), "");
    clickButton(dialog, "Cancel");
    awaitFlow(flow);
}

TEST_F(SettingsDialogTest, SlidersChangeTheRegisterAtOnceAndCancelKeepsOnlyThem) {
    addAccount("chk", "Checking");
    addRegisterRow({.id = "r1", .accountId = "chk"});
    openWindow();
    ASSERT_EQ(registerFontPixels(), 14);
    // Taken before the dialog opens, as the sliders act on the register immediately.
    const int categoryWidthBefore = categoryColumnWidth();

    QCoro::Task<> flow;
    QDialog* dialog = openSettings(flow);
    ASSERT_NE(dialog, nullptr);
    auto* fontSlider = child<QSlider>(dialog, "registerFontSizeSlider");
    // Each key press is one pixel: 14, 15, 16.
    QTest::keyClick(fontSlider, Qt::Key_Right);
    QTest::keyClick(fontSlider, Qt::Key_Right);
    EXPECT_EQ(textIn(dialog, "registerFontSizeLabel"), "Register font size: 16");
    EXPECT_EQ(textIn(dialog, "registerFontSizeValue"), "16");
    EXPECT_EQ(registerFontPixels(), 16);

    auto* category = weightSlider(dialog, "Category");
    // Four steps from the default weight 2 lead to 6.
    for (int step = 0; step < 4; ++step) {
        QTest::keyClick(category, Qt::Key_Right);
    }
    EXPECT_EQ(textIn(dialog, "columnWeightValueCategory"), "6");
    // The weight is a share and not a pixel count, so only growth is asserted. The width reached
    // is kept for comparison after Cancel.
    EXPECT_GT(categoryColumnWidth(), categoryWidthBefore);
    const int widenedCategory = categoryColumnWidth();

    // These two choices are made only to be thrown away: unlike the sliders, they take effect on
    // Save alone.
    QTest::keyClick(child<QComboBox>(dialog, "rowColorThemeList"), Qt::Key_Down);
    QTest::keyClick(child<QCheckBox>(dialog, "syncEnabledSwitch"), Qt::Key_Space);
    clickButton(dialog, "Cancel");
    awaitFlow(flow);

    // The slider values survive in the running window but not in the store. A Save would be needed
    // to keep them beyond it.
    EXPECT_TRUE(storedSettings().empty());
    EXPECT_EQ(registerFontPixels(), 16);
    EXPECT_EQ(categoryColumnWidth(), widenedCategory);
    EXPECT_EQ(rowBackground(0), QColor::fromRgba(0xFFE1F5FE)); // the theme choice is dropped

    // The dialog opens again with the sliders where they were left, the rest as stored.
    dialog = openSettings(flow);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(child<QSlider>(dialog, "registerFontSizeSlider")->value(), 16);
    EXPECT_EQ(weightSlider(dialog, "Category")->value(), 6);
    EXPECT_FALSE(child<QCheckBox>(dialog, "syncEnabledSwitch")->isChecked());
    // Escape has to end the flow just as Cancel does, again without storing anything.
    QTest::keyClick(dialog, Qt::Key_Escape);
    awaitFlow(flow);
    EXPECT_TRUE(storedSettings().empty());
}

TEST_F(SettingsDialogTest, StoredValuesOutsideTheSlidersAreKeptUntilMoved) {
    // None of the three values can be shown exactly by its control: the theme is unknown, and the
    // font size and the weight lie beyond the ends of their sliders.
    LocalDbService::setAppState("row_color_theme", "purple");
    LocalDbService::setAppState("register_font_size", "22.5");
    LocalDbService::setAppState("column_width_Payee", "12");
    openWindow();
    QCoro::Task<> flow;
    QDialog* dialog = openSettings(flow);
    ASSERT_NE(dialog, nullptr);
    // An unknown theme selects nothing. Falling back to the first entry would make Save replace
    // the stored name.
    EXPECT_EQ(child<QComboBox>(dialog, "rowColorThemeList")->currentIndex(), -1);
    // The label rounds 22.5 up to 23, while the slider stops at its end, 18. The label follows the
    // stored value and not the slider position.
    EXPECT_EQ(textIn(dialog, "registerFontSizeLabel"), "Register font size: 23");
    EXPECT_EQ(child<QSlider>(dialog, "registerFontSizeSlider")->value(), 18);
    // The slider stops at 8 while the text beside it still tells the stored 12.
    EXPECT_EQ(weightSlider(dialog, "Payee")->value(), 8);
    EXPECT_EQ(textIn(dialog, "columnWeightValuePayee"), "12");
    clickButton(dialog, "Save");
    awaitFlow(flow);
    // No control was touched, so Save has to write back the original values; writing the slider
    // positions would turn 22.5 into 18 and 12 into 8.
    EXPECT_EQ(appState("row_color_theme"), "purple");
    EXPECT_EQ(appState("register_font_size"), "22.5");
    EXPECT_EQ(appState("column_width_Payee"), "12");
}

TEST_F(SettingsDialogTest, OwnerButtonsCloseSettingsAndOpenTheirDialogs) {
    storeOwner("alice");
    // The good answer is required: after a failed check the forgotten password button would be
    // disabled and the click would do nothing.
    answerRequests({{"GET /user/current", ScriptedAnswer::json({{"username", "alice"}})}});
    openWindow();
    const std::pair<const char*, const char*> buttons[] = {
        {"switchOwnerButton", "switchOwnerDialog"},
        {"forgotPasswordButton", "forgotPasswordDialog"},
    };
    for (const auto& [button, followUp] : buttons) {
        SCOPED_TRACE(button);
        // A fresh task for each button; the previous one has been awaited at the end of its round,
        // so the guard allows a new opening.
        QCoro::Task<> flow;
        QDialog* dialog = openSettings(flow);
        ASSERT_NE(dialog, nullptr);
        QTest::mouseClick(child<QAbstractButton>(dialog, button), Qt::LeftButton);
        QDialog* opened = waitForDialog(followUp);
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(shownDialog("settingsDialog"), nullptr);
        clickButton(opened, "Cancel");
        awaitFlow(flow);
    }
    // Cancelling the follow-up dialogs, the one for switching included, leaves the stored owner
    // alone.
    EXPECT_EQ(appState("user_id"), "alice");
}

TEST_F(SettingsDialogTest, ManageAccountsClosesSettingsAndOpensTheAccounts) {
    // No owner is set up, as managing accounts is allowed without one.
    openWindow();
    QCoro::Task<> flow;
    QDialog* dialog = openSettings(flow);
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(child<QAbstractButton>(dialog, "manageAccountsButton"), Qt::LeftButton);
    QDialog* accounts = waitForDialog("accountsDialog");
    ASSERT_NE(accounts, nullptr);
    EXPECT_EQ(shownDialog("settingsDialog"), nullptr);
    EXPECT_FALSE(flow.isReady()); // it waits for the accounts dialog
    clickButton(accounts, "Close");
    awaitFlow(flow);
    // Leaving through this button is not a Save: not even the defaults are written.
    EXPECT_TRUE(storedSettings().empty());
}

TEST_F(SettingsDialogTest, ServerAddressIsCheckedAsTheSyncLayerChecksItBeforeItIsStored) {
    // Replaces the fixture's address. As no owner is stored, opening the settings sends no request
    // to it.
    LocalDbService::setAppState("server_base_url", "https://old.example.org");
    openWindow();
    struct Case {
        const char* typed;
        std::optional<std::string> stored; // none: refused, the dialog stays open
    };
    // Plain HTTP, a path after the host and free text are refused. The accepted address loses its
    // surrounding spaces and its final slash but keeps its port. The rounds build on one another:
    // each starts from what the previous one left in the store.
    const Case cases[] = {
        {"http://plain.example.org", std::nullopt},
        {"https://example.org/sync", std::nullopt},
        {"not an address", std::nullopt},
        {"  https://self.example.org:8443/ ", "https://self.example.org:8443"},
        {"", ""},
    };
    for (const auto& [typed, stored] : cases) {
        // Read anew in every round; it is both the text the field must open with and the value a
        // refusal must leave in place.
        const std::string before = appState("server_base_url").value_or("(absent)");
        QCoro::Task<> flow;
        QDialog* dialog = openSettings(flow);
        ASSERT_NE(dialog, nullptr);
        auto* field = child<QLineEdit>(dialog, "serverAddressField");
        EXPECT_EQ(field->text().toStdString(), before) << typed;
        // setText replaces the address already in the field, where typed keys would be added to
        // it.
        field->setText(QString::fromUtf8(typed));
        clickButton(dialog, "Save");
        if (stored) {
            awaitFlow(flow);
            EXPECT_EQ(appState("server_base_url"), stored) << typed;
        } else {
            auto* error = child<QLabel>(dialog, "settingsSaveError");
            EXPECT_TRUE(error->isVisible()) << typed;
            // Only the beginning is compared, so the reason given after it can differ from case to
            // case.
            EXPECT_TRUE(error->text().startsWith(QStringLiteral("Server address: "))) << typed;
            EXPECT_EQ(appState("server_base_url"), before) << typed;
            // After a refusal the dialog is still open and the flow suspended. Without this the
            // wait below would not end.
            dialog->reject();
            awaitFlow(flow);
        }
    }
}

} // namespace
