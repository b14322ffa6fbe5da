// SPDX-License-Identifier: GPL-3.0-or-later

#include "owner_window_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <chrono>

namespace {

// Tests drive the window against a scripted server through a switch from one account owner to
// another. Most first fill the local store as Alice's device and script Bob's login test and
// download, then open the window. The switch runs as a coroutine task that the test holds:
// credentials, login answer, confirmation, then the download. A test acts on the dialogs between
// these steps and awaits the task before it compares the message, the stored owner keys, the rows
// and the requests. Held or delayed answers stop the flow at a chosen step, so that other actions
// can be tried meanwhile.
constexpr const char* newOwnerId = "b0b00000-0000-4000-8000-000000000001";
// Blanks at both ends and inside show whether the password is trimmed anywhere: the login body and
// the stored value are compared with it character by character.
constexpr const char* newPassword = " bob's pass word ";
// Used for the rows and as the download's server_time, which the switch test expects back
// unchanged as last_sync_timestamp.
constexpr const char* serverTime = "2024-03-05T14:07:09.123+00:00";

// Only the id and the name vary, and the tests tell the accounts apart by them.
nlohmann::json serverAccount(const std::string& id, const std::string& name) {
    return {{"id", id},
            {"userid", "bob"},
            {"name", name},
            {"account_type", "checking"},
            {"current_balance", 0},
            {"updated_at", serverTime},
            {"is_deleted", false},
            {"deleted_at", nullptr}};
}

// The rows share date, amount and balance and differ in id, payee and account. The tests count
// them per account and do not add them up.
nlohmann::json serverTransaction(const std::string& id, const std::string& accountId) {
    return {{"id", id},
            {"accountid", accountId},
            {"transaction_date", "2024-03-05"},
            {"payee", "Payee " + id},
            {"amount", -100},
            {"balance", -100},
            {"transaction_type", "manual"},
            {"created_at", serverTime},
            {"updated_at", serverTime},
            {"is_deleted", false}};
}

nlohmann::json bobsLoginAnswer() {
    return {{"id", newOwnerId}, {"username", "bob"}, {"email", " Bob@Example.COM "}};
}

// Bob's copy on the server: "Bills" with two rows and "Savings" with one.
nlohmann::json bobsDownload() {
    // nlohmann turns a braced list of string-keyed pairs into an object and a braced list of
    // objects into an array, so "accounts" and "transactions" become arrays. Savings is sent ahead
    // of Bills so that the expected order Bills, Savings cannot come from the server's order.
    return {{"accounts", {serverAccount("s-1", "Savings"), serverAccount("b-1", "Bills")}},
            {"transactions",
             {serverTransaction("t-1", "b-1"), serverTransaction("t-2", "b-1"),
              serverTransaction("t-3", "s-1")}},
            {"server_time", serverTime}};
}

ScriptedAnswer held(ScriptedAnswer answer) {
    // Works on its own copy, so the caller's answer is not marked. The request stays open until
    // the test calls releaseHeldRequests, and a flow that waits for it cannot be awaited before
    // that.
    answer.holdUntilReleased = true;
    return answer;
}

// Alice is the owner stored on the device and Bob the one the server knows. The helpers keep to
// that split, so a value found afterwards shows whose data it is.
class OwnerSwitchTest : public OwnerWindowTest {
protected:
    // Alice's device: her owner keys, her account with a row, and `pendingChanges` queue items.
    void arrangeAlicesDevice(int pendingChanges) {
        // These four keys and the two ids below are what expectAlicesDeviceUnchanged compares; a
        // value changed here has to be changed there too.
        LocalDbService::setAppState("user_id", "alice");
        LocalDbService::setAppState("account_owner_uuid", "a11ce000-0000-4000-8000-000000000001");
        LocalDbService::setAppState("user_password", "alice secret");
        LocalDbService::setAppState("user_email", "alice@mail.com");
        addAccount("alice-acc", "Alice Checking");
        // The row counts as synced only when nothing is queued, so its own flag agrees with the
        // queue.
        addRegisterRow(
            {.id = "alice-row", .accountId = "alice-acc", .synced = pendingChanges == 0});
        // With 3 pending changes this queues alice-change-0 to alice-change-2, and the
        // confirmation is then expected to name 3. With 0 the queue stays empty.
        for (int change = 0; change < pendingChanges; ++change) {
            LocalDbService::addPendingSync("update", "alice-change-" + std::to_string(change),
                                           "transaction", {{"amount", change}});
        }
    }

    // The login answer is fixed and the download is the caller's, so a test can send a larger one
    // while the steps before it stay the same.
    void answerBob(ScriptedAnswer download) {
        answerRequests({{"POST /user/login-test", ScriptedAnswer::json(bobsLoginAnswer())},
                        {"GET /sync", std::move(download)}});
    }

    // Starts the switch, types the credentials and continues.
    void enterCredentials(QCoro::Task<>& flow, const std::string& email,
                          const std::string& password) {
        // The task goes out through a parameter because ASSERT_NE needs a function that returns
        // void. The coroutine runs up to its first wait inside this call, which is why the dialog
        // can be looked up next without waiting.
        flow = window->ownerFlows().showSwitchAccountOwnerDialog();
        QDialog* dialog = shownDialog("switchOwnerDialog");
        // A failure here leaves only this helper, and the calling test goes on to its next line.
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle().toStdString(), "Switch to Existing Account Owner");
        typeInto(dialog, "switchEmailField", QString::fromStdString(email));
        typePassword(dialog, "switchPasswordField", password);
        // The login answer arrives later, so callers wait for the confirmation dialog or, where
        // none is expected, for the task itself.
        clickButton(dialog, "Continue");
    }

    static std::string warningText(QDialog* confirmation) {
        return child<QLabel>(confirmation, "confirmMessage")->text().toStdString();
    }

    // Looks at push buttons at any depth below the dialog and compares the whole text. A missing
    // button gives false and not a test failure, so it serves for buttons that must be absent as
    // well.
    static bool hasButton(QDialog* dialog, const std::string& text) {
        for (const auto* button : dialog->findChildren<QPushButton*>()) {
            if (button->text().toStdString() == text) {
                return true;
            }
        }
        return false;
    }

    // Pass the same count that was given to arrangeAlicesDevice. The checks are EXPECTs, so one
    // run reports every difference, and the two rows are looked for by id, not compared field by
    // field.
    void expectAlicesDeviceUnchanged(std::int64_t pendingChanges) {
        EXPECT_EQ(appState("user_id"), "alice");
        EXPECT_EQ(appState("user_password"), "alice secret");
        EXPECT_EQ(appState("account_owner_uuid"), "a11ce000-0000-4000-8000-000000000001");
        EXPECT_EQ(appState("user_email"), "alice@mail.com");
        EXPECT_EQ(LocalDbService::pendingSyncCount(), pendingChanges);
        EXPECT_EQ(queryInteger("SELECT COUNT(*) FROM accounts WHERE id = 'alice-acc'"), 1);
        EXPECT_EQ(queryInteger("SELECT COUNT(*) FROM transactions WHERE id = 'alice-row'"), 1);
        // Nothing was downloaded as the new owner.
        for (const auto& download : recordedRequests("GET", "/sync")) {
            // Downloads as such are allowed, since Alice's own sync runs ask for /sync too; only
            // one sent under Bob's id would mean that the switch went ahead.
            EXPECT_NE(download.header("X-Account-Owner-Id"), newOwnerId);
        }
    }

    // Searches the lines logged up to this moment, so it belongs at the end of a test, after the
    // flow has finished.
    void expectNoLogLineHolds(const std::string& secret) {
        for (const auto& line : logLines) {
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
    }
};

TEST_F(OwnerSwitchTest, SwitchWithoutUnsyncedChangesReplacesTheData) {
    arrangeAlicesDevice(0);
    answerBob(ScriptedAnswer::json(bobsDownload()));
    openWindow();
    // Seeing Alice's tile first makes the later list of Bob's accounts proof of a replacement.
    ASSERT_EQ(accountTileNames(), (std::vector<std::string>{"Alice Checking"}));

    QCoro::Task<> flow;
    // Typed with blanks and capitals to show in the request body what becomes of them.
    enterCredentials(flow, "  Bob@Example.COM ", newPassword);
    // The dialog appears only after the login answer, so it has to be waited for.
    QDialog* confirmation = waitForDialog("switchOwnerConfirmDialog");
    ASSERT_NE(confirmation, nullptr);
    // The address goes out trimmed and in lower case, the password exactly as typed.
    const auto logins = recordedRequests("POST", "/user/login-test");
    // An ASSERT, because the next line reads the first element.
    ASSERT_EQ(logins.size(), 1u);
    // The raw body is compared, which also fixes the order of the keys and rules out further
    // fields.
    EXPECT_EQ(logins[0].body, R"({"email":"bob@example.com","password":" bob's pass word "})");
    EXPECT_EQ(confirmation->windowTitle().toStdString(), "Switch Account Owner?");
    const std::string warning = warningText(confirmation);
    EXPECT_TRUE(warning.starts_with("This device is currently using Account Owner: alice\n\n"))
        << warning;
    EXPECT_NE(warning.find("Current unsynced changes: 0\n\nAny local changes for alice that"),
              std::string::npos);
    EXPECT_TRUE(warning.ends_with(
        "synchronized online records for Account Owner \"bob\" will be downloaded to this "
        "device."));
    EXPECT_TRUE(hasButton(confirmation, "Switch Account Owner"));
    // The button that speaks of discarding is kept for a queue that holds something; here the
    // count is 0.
    EXPECT_FALSE(hasButton(confirmation, "Discard Local Changes and Switch"));

    clickButton(confirmation, "Switch Account Owner");
    awaitFlow(flow);
    // The two accounts are s-1 and b-1 from bobsDownload; the three transactions are not part of
    // the number.
    EXPECT_EQ(transientMessage(), "Switched to Account Owner \"bob\". 2 account(s) restored.");
    EXPECT_EQ(shownDialog("blockingProgressDialog"), nullptr);
    EXPECT_EQ(appState("user_id"), "bob");
    EXPECT_EQ(appState("user_password"), newPassword);
    EXPECT_EQ(appState("account_owner_uuid"), newOwnerId);
    EXPECT_EQ(appState("user_email"), "bob@example.com");
    // The stored time is the server's own server_time, not the clock of the device.
    EXPECT_EQ(appState("last_sync_timestamp"), serverTime);
    EXPECT_EQ(labelText("currentUserLabel"), "Current User: bob");

    // Everything was asked for, as the new owner.
    const auto downloads = recordedRequests("GET", "/sync");
    ASSERT_EQ(downloads.size(), 1u);
    // The target still has the query that path() leaves out, so a bare /sync shows that no
    // parameter narrowed the download.
    EXPECT_EQ(downloads[0].target, "/sync");
    EXPECT_EQ(downloads[0].header("X-Account-Owner-Id"), newOwnerId);
    // Header values lose their surrounding blanks on the way (HTTP's optional white space).
    EXPECT_NE(downloads[0].header("X-Password").value_or("").find("bob's pass word"),
              std::string::npos);

    // Alice's data is gone; Bob's first account is selected with its rows.
    EXPECT_EQ(queryInteger("SELECT COUNT(*) FROM accounts WHERE id = 'alice-acc'"), 0);
    EXPECT_EQ(queryInteger("SELECT COUNT(*) FROM transactions WHERE id = 'alice-row'"), 0);
    // Bills stands first although the server sent Savings first.
    EXPECT_EQ(accountTileNames(), (std::vector<std::string>{"Bills", "Savings"}));
    EXPECT_EQ(labelText("accountNameLabel"), "Bills");
    // Rows t-1 and t-2 belong to Bills; t-3 is in Savings and does not show here.
    EXPECT_EQ(registerRowCount(), 2);
    expectNoLogLineHolds(newPassword);
    // The old owner's password is replaced during the switch and must not reach the log either.
    expectNoLogLineHolds("alice secret");
}

// Runs the same switch twice on one window: the first is cancelled and must leave all three queued
// changes, the second is confirmed and must drop them.
TEST_F(OwnerSwitchTest, UnsyncedChangesAreNamedAndCancellingKeepsEverything) {
    arrangeAlicesDevice(3);
    answerBob(ScriptedAnswer::json(bobsDownload()));
    openWindow();

    QCoro::Task<> flow;
    enterCredentials(flow, "bob@example.com", newPassword);
    QDialog* confirmation = waitForDialog("switchOwnerConfirmDialog");
    ASSERT_NE(confirmation, nullptr);
    // The line break after the number keeps a count such as 30 from matching.
    EXPECT_NE(warningText(confirmation).find("Current unsynced changes: 3\n"), std::string::npos);
    EXPECT_TRUE(hasButton(confirmation, "Discard Local Changes and Switch"));
    EXPECT_FALSE(hasButton(confirmation, "Switch Account Owner"));
    // Enter does not discard the unsynced changes.
    QTest::keyClick(confirmation, Qt::Key_Return);
    // Gives a wrongly accepted dialog time to close before the next check.
    letEventsRun();
    // Comparing the pointer shows that it is still the same dialog and not one opened anew.
    EXPECT_EQ(shownDialog("switchOwnerConfirmDialog"), confirmation);
    clickButton(confirmation, "Cancel");
    awaitFlow(flow);
    // Cancelling is the user's own choice and brings up no message.
    EXPECT_EQ(transientMessage(), "");
    expectAlicesDeviceUnchanged(3);

    // The task variable can be used again because the cancelled flow was awaited above.
    enterCredentials(flow, "bob@example.com", newPassword);
    confirmation = waitForDialog("switchOwnerConfirmDialog");
    ASSERT_NE(confirmation, nullptr);
    clickButton(confirmation, "Discard Local Changes and Switch");
    awaitFlow(flow);
    EXPECT_EQ(transientMessage(), "Switched to Account Owner \"bob\". 2 account(s) restored.");
    // Alice's queued changes must not stay behind, or they would be waiting to be sent under Bob's
    // credentials.
    EXPECT_EQ(LocalDbService::pendingSyncCount(), 0);
    EXPECT_EQ(LocalDbService::accountCount(), 2);
    EXPECT_EQ(labelText("accountNameLabel"), "Bills");
}

// Leaves out arrangeAlicesDevice, so the test stores no user_id. The warning then has no name to
// show and uses a different wording in both places where the name would stand.
TEST_F(OwnerSwitchTest, UnknownCurrentOwnerIsNamedSo) {
    answerBob(ScriptedAnswer::json(bobsDownload()));
    openWindow();
    QCoro::Task<> flow;
    enterCredentials(flow, "bob@example.com", newPassword);
    QDialog* confirmation = waitForDialog("switchOwnerConfirmDialog");
    ASSERT_NE(confirmation, nullptr);
    const std::string warning = warningText(confirmation);
    EXPECT_TRUE(warning.starts_with("This device is currently using Account Owner: (unknown)\n"));
    EXPECT_NE(warning.find("Any local changes for the current owner that"), std::string::npos);
    // Cancelling and awaiting lets the coroutine finish before the window it works on is torn
    // down.
    clickButton(confirmation, "Cancel");
    awaitFlow(flow);
}

// A sync run is looked for at two points: when the switch is started and again once the warning is
// confirmed, since a run may begin between the two. Both give the same refusal, and a third
// attempt without a run succeeds.
TEST_F(OwnerSwitchTest, NoSwitchWhileASyncRunIsUnderWay) {
    arrangeAlicesDevice(0);
    // Has to come before openWindow, as the first part relies on the run that starts with the
    // window.
    enableSync();
    // Alice's own downloads wait until released; Bob's login test answers after a moment, in
    // which the window is usable.
    ScriptedAnswer slowLogin = ScriptedAnswer::json(bobsLoginAnswer());
    // The 400 ms leave room to start a sync run after Continue is pressed and before the
    // confirmation appears.
    slowLogin.delay = std::chrono::milliseconds(400);
    // Empty lists let Alice's runs finish without changing the rows that are checked later.
    const nlohmann::json nothingNew = {{"accounts", nlohmann::json::array()},
                                       {"transactions", nlohmann::json::array()}};
    // Only the download is held. The login test must be answered while the run is still waiting,
    // or the confirmation would never appear.
    answerRequests({{"POST /user/login-test", slowLogin},
                    {"GET /sync", held(ScriptedAnswer::json(nothingNew))}});
    const std::string refusal =
        "Sync in progress. Switch the Account Owner once it has finished. No local data was "
        "changed.";

    // The start-up run waits for its download: the switch does not start at all.
    openWindow();
    // Once the server has the request, the run is certain to be under way.
    ASSERT_TRUE(QTest::qWaitFor([this] { return recordedRequests("GET", "/sync").size() == 1; }));
    QCoro::Task<> flow = window->ownerFlows().showSwitchAccountOwnerDialog();
    // The task is finished as soon as the call returns: the refusal waits for nothing and asks
    // nothing.
    EXPECT_TRUE(flow.isReady());
    EXPECT_EQ(shownDialog("switchOwnerDialog"), nullptr);
    EXPECT_EQ(transientMessage(), refusal);
    EXPECT_TRUE(recordedRequests("POST", "/user/login-test").empty());
    // Lets the start-up run end; its report is closed before the next part begins.
    server->releaseHeldRequests();
    QDialog* report = waitForDialog("syncStatusDialog");
    ASSERT_NE(report, nullptr);
    clickButton(report, "OK");

    // A run started from the window while the login test was on its way: confirming the warning
    // changes nothing.
    enterCredentials(flow, "bob@example.com", newPassword);
    // Started while the login answer is still delayed, so the switch passed its first check with
    // no run under way.
    QCoro::Task<> run = window->syncRunner().syncServerToLocal();
    // Two requests in all: the one of the start-up run and the one of this run.
    ASSERT_TRUE(QTest::qWaitFor([this] { return recordedRequests("GET", "/sync").size() == 2; }));
    QDialog* confirmation = waitForDialog("switchOwnerConfirmDialog");
    ASSERT_NE(confirmation, nullptr);
    // The run's download is still held at this moment, so the confirmed switch meets a run in
    // progress.
    clickButton(confirmation, "Switch Account Owner");
    awaitFlow(flow);
    EXPECT_EQ(shownDialog("blockingProgressDialog"), nullptr);
    EXPECT_EQ(transientMessage(), refusal);
    expectAlicesDeviceUnchanged(0);
    // The run has to finish and be awaited before the last part, which needs a window without one.
    server->releaseHeldRequests();
    report = waitForDialog("syncStatusDialog");
    ASSERT_NE(report, nullptr);
    clickButton(report, "OK");
    awaitFlow(run);

    // With no run under way the same switch goes through.
    answerBob(ScriptedAnswer::json(bobsDownload()));
    enterCredentials(flow, "bob@example.com", newPassword);
    confirmation = waitForDialog("switchOwnerConfirmDialog");
    ASSERT_NE(confirmation, nullptr);
    clickButton(confirmation, "Switch Account Owner");
    awaitFlow(flow);
    EXPECT_EQ(transientMessage(), "Switched to Account Owner \"bob\". 2 account(s) restored.");
    EXPECT_EQ(appState("user_id"), "bob");
}

// The login answer is held to keep the first switch open while two other owner changes are tried,
// one of them through a different dialog. Both must be refused without disturbing the first, which
// then completes.
TEST_F(OwnerSwitchTest, NoSecondOwnerChangeWhileTheFirstWaitsOnTheServer) {
    arrangeAlicesDevice(0);
    answerRequests({{"POST /user/login-test", held(ScriptedAnswer::json(bobsLoginAnswer()))},
                    {"GET /sync", ScriptedAnswer::json(bobsDownload())}});
    openWindow();
    const std::string refusal = "Another Account Owner change is in progress. Try again once it "
                                "has finished. Nothing was changed.";

    QCoro::Task<> first;
    enterCredentials(first, "bob@example.com", newPassword);
    // Waits until the login request has reached the server, so the first switch is truly waiting
    // there.
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return recordedRequests("POST", "/user/login-test").size() == 1; }));

    // While the login test is held, neither a second switch nor a details change starts.
    QCoro::Task<> second = window->ownerFlows().showSwitchAccountOwnerDialog();
    EXPECT_TRUE(second.isReady());
    EXPECT_EQ(shownDialog("switchOwnerDialog"), nullptr);
    EXPECT_EQ(transientMessage(), refusal);
    // Changing the owner's details is a separate flow, but it is refused under the same rule and
    // with the same result: a finished task and no dialog.
    QCoro::Task<> details = window->ownerFlows().showModifyAccountOwnerDialog(
        {{"username", "alice"}, {"email", "a@mail.com"}});
    EXPECT_TRUE(details.isReady());
    EXPECT_EQ(shownDialog("modifyOwnerDialog"), nullptr);
    expectAlicesDeviceUnchanged(0);

    server->releaseHeldRequests();
    QDialog* confirmation = waitForDialog("switchOwnerConfirmDialog");
    ASSERT_NE(confirmation, nullptr);
    clickButton(confirmation, "Switch Account Owner");
    awaitFlow(first);
    EXPECT_EQ(transientMessage(), "Switched to Account Owner \"bob\". 2 account(s) restored.");
    // Still a single login request: the refused attempt sent none.
    EXPECT_EQ(recordedRequests("POST", "/user/login-test").size(), 1u);
    EXPECT_EQ(appState("user_id"), "bob");

    // Once it has finished, the next change may start.
    QCoro::Task<> next = window->ownerFlows().showSwitchAccountOwnerDialog();
    QDialog* dialog = shownDialog("switchOwnerDialog");
    ASSERT_NE(dialog, nullptr);
    // Escape closes the credentials dialog, which ends the flow so that it can be awaited.
    QTest::keyClick(dialog, Qt::Key_Escape);
    awaitFlow(next);
}

// The local change of owner comes before the download and is not undone when the download fails.
// Holding the 500 answer makes the state in between visible.
TEST_F(OwnerSwitchTest, FailedDownloadKeepsTheNewOwnerWithEmptyData) {
    arrangeAlicesDevice(0);
    answerRequests(
        {{"POST /user/login-test", ScriptedAnswer::json({{"id", newOwnerId}, {"username", "bob"}})},
         {"GET /sync", held(ScriptedAnswer::text(500, "boom"))}});
    openWindow();
    QCoro::Task<> flow;
    enterCredentials(flow, "bob@example.com", newPassword);
    QDialog* confirmation = waitForDialog("switchOwnerConfirmDialog");
    ASSERT_NE(confirmation, nullptr);
    clickButton(confirmation, "Switch Account Owner");

    // While the download waits, the window is blocked and shows no account.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !recordedRequests("GET", "/sync").empty(); }));
    QDialog* progress = shownDialog("blockingProgressDialog");
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(child<QLabel>(progress, "blockingProgressMessage")->text().toStdString(),
              "Switching Account Owner...");
    // Alice's tiles are gone and Bob's name is shown before any of his data has arrived.
    EXPECT_TRUE(accountTileNames().empty());
    EXPECT_EQ(labelText("currentUserLabel"), "Current User: bob");
    server->releaseHeldRequests();
    awaitFlow(flow);

    // The message carries the status and the body of the answer, and points to Sync as the way to
    // repeat the download.
    EXPECT_EQ(transientMessage(),
              "Account Owner changed, but data download failed. Click Sync to try again. Error: "
              "Exception: Failed syncing data: status=500, body=boom");
    EXPECT_EQ(shownDialog("blockingProgressDialog"), nullptr);
    EXPECT_EQ(appState("user_id"), "bob");
    EXPECT_EQ(appState("user_password"), newPassword);
    EXPECT_EQ(appState("account_owner_uuid"), newOwnerId);
    EXPECT_EQ(appState("user_email"), ""); // the answer had no e-mail
    // The key is absent, not empty: no download has completed for Bob, and Alice's time must not
    // be taken for his.
    EXPECT_EQ(appState("last_sync_timestamp"), std::nullopt);
    EXPECT_EQ(LocalDbService::accountCount(), 0);
    EXPECT_TRUE(accountTileNames().empty());
    EXPECT_EQ(labelText("accountNameLabel"), "No Account Selected");
    expectNoLogLineHolds(newPassword);
}

TEST_F(OwnerSwitchTest, AWholeHistoryArrivesInChunks) {
    nlohmann::json download = bobsDownload();
    // The three usual rows give way to 1200, all in b-1. Bills is the account selected afterwards,
    // so the register shows every one of them, while Savings stays empty but still counts among
    // the two accounts.
    download["transactions"] = nlohmann::json::array();
    for (int row = 0; row < 1200; ++row) {
        download["transactions"].push_back(serverTransaction("t-" + std::to_string(row), "b-1"));
    }
    answerBob(ScriptedAnswer::json(download));
    openWindow();
    QCoro::Task<> flow;
    enterCredentials(flow, "bob@example.com", newPassword);
    QDialog* confirmation = waitForDialog("switchOwnerConfirmDialog");
    ASSERT_NE(confirmation, nullptr);
    clickButton(confirmation, "Switch Account Owner");
    // Waits by itself with a limit of 30 seconds, as storing this many rows may take longer than a
    // usual flow.
    ASSERT_TRUE(QTest::qWaitFor([&flow] { return flow.isReady(); }, 30000));
    // The register is filled by work on the store that may still run when the task is done; the
    // row count below needs it finished.
    waitForStoreWork();
    EXPECT_EQ(transientMessage(), "Switched to Account Owner \"bob\". 2 account(s) restored.");
    EXPECT_EQ(LocalDbService::transactionCount(), 1200);
    EXPECT_EQ(registerRowCount(), 1200);
    // Three commits for 1200 rows: neither one for the whole download nor one for each row.
    EXPECT_EQ(logLinesStartingWith("LOCAL SAVE: committed").size(), 3u);
}

// All cases run on one window and one store, so each must leave Alice's data as it was for the
// next one to start from.
TEST_F(OwnerSwitchTest, EndsBeforeAnyChange) {
    arrangeAlicesDevice(0);
    openWindow();
    struct Case {
        const char* name;
        ScriptedAnswer login;
        std::string email;
        std::string password;
        std::string message;
    };
    // The first two cases fail on the typed input and the other four on the server's answer. An
    // answer that is no JSON object counts as a server problem, while an object with a missing id
    // or an empty user name counts as incomplete owner information.
    const Case cases[] = {
        {"no e-mail", ScriptedAnswer::json(bobsLoginAnswer()), "   ", newPassword,
         "Email address and password are required."},
        {"no password", ScriptedAnswer::json(bobsLoginAnswer()), "bob@example.com", "",
         "Email address and password are required."},
        {"rejected", ScriptedAnswer::text(401, R"({"detail":"bad password"})"), "bob@example.com",
         newPassword, "Account Owner could not be authenticated. No local data was changed."},
        {"not an object", ScriptedAnswer::json(nlohmann::json::array()), "bob@example.com",
         newPassword, "The server had a problem. Try again later. No local data was changed."},
        {"no id", ScriptedAnswer::json({{"username", "bob"}}), "bob@example.com", newPassword,
         "Account Owner authenticated, but required owner information was not returned."},
        {"empty user name", ScriptedAnswer::json({{"id", newOwnerId}, {"username", ""}}),
         "bob@example.com", newPassword,
         "Account Owner authenticated, but required owner information was not returned."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The download is scripted as well, although no case should ask for it.
        answerRequests({{"POST /user/login-test", c.login},
                        {"GET /sync", ScriptedAnswer::json(bobsDownload())}});
        QCoro::Task<> flow;
        enterCredentials(flow, c.email, c.password);
        // The flow must end by itself here; a confirmation dialog would leave it waiting for a
        // click.
        awaitFlow(flow);
        EXPECT_EQ(shownDialog("switchOwnerConfirmDialog"), nullptr);
        EXPECT_EQ(transientMessage(), c.message);
        expectAlicesDeviceUnchanged(0);
    }
    // Six cases but four requests: the blank e-mail and the empty password are refused before
    // anything is sent.
    EXPECT_EQ(recordedRequests("POST", "/user/login-test").size(), 4u);

    // Cancelling the credentials ends without a word.
    child<QLabel>(window.get(), "transientMessage")->hide();
    QCoro::Task<> flow = window->ownerFlows().showSwitchAccountOwnerDialog();
    clickButton(shownDialog("switchOwnerDialog"), "Cancel");
    awaitFlow(flow);
    // An empty text counts as silence only because the last case's message was hidden above.
    EXPECT_EQ(transientMessage(), "");
    expectNoLogLineHolds(newPassword);
}

// Only the server's refusal of the credentials says they were not accepted; a throttled, failed
// or unreachable server is named as such.
TEST_F(OwnerSwitchTest, ServerFaultsAreNotBlamedOnTheCredentials) {
    arrangeAlicesDevice(0);
    openWindow();
    struct Case {
        const char* name;
        ScriptedAnswer login;
        std::string message;
    };
    // Status 401 is the one answer that speaks of authentication; 429, 500 and a dropped
    // connection each have their own wording, and all four say that the local data is unchanged.
    const Case cases[] = {
        {"wrong password", ScriptedAnswer::text(401, "Wrong email address or password"),
         "Account Owner could not be authenticated. No local data was changed."},
        {"throttled", ScriptedAnswer::text(429, "Too many failed logins; try again later"),
         "Too many attempts. Try again later. No local data was changed."},
        {"server error", ScriptedAnswer::text(500, "Internal Server Error"),
         "The server had a problem. Try again later. No local data was changed."},
        {"dropped connection", ScriptedAnswer::dropped(),
         "The server could not be reached. Check your connection and the server address in "
         "Settings. No local data was changed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answerRequests({{"POST /user/login-test", c.login},
                        {"GET /sync", ScriptedAnswer::json(bobsDownload())}});
        QCoro::Task<> flow;
        enterCredentials(flow, "bob@example.com", newPassword);
        awaitFlow(flow);
        // No failed login may lead on to the confirmation, whatever the reason for the failure.
        EXPECT_EQ(shownDialog("switchOwnerConfirmDialog"), nullptr);
        EXPECT_EQ(transientMessage(), c.message);
        expectAlicesDeviceUnchanged(0);
    }
    expectNoLogLineHolds(newPassword);
}

TEST_F(OwnerSwitchTest, OnlineSyncNotAllowedForTheOwner) {
    arrangeAlicesDevice(0);
    // Stored before the window opens, so the setting is in place from the start.
    LocalDbService::setAppState("user_sync_enabled", "false");
    openWindow();
    // Unlike the refusals during a sync run, this one shows a notice, and the task ends only after
    // the notice is closed.
    QCoro::Task<> flow = window->ownerFlows().showSwitchAccountOwnerDialog();
    QDialog* notice = waitForDialogTitled(QStringLiteral("Online Sync Not Available"));
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(child<QLabel>(notice, "messageText")->text().toStdString(),
              "Online synchronization is not enabled.");
    // The credentials are not even asked for.
    EXPECT_EQ(shownDialog("switchOwnerDialog"), nullptr);
    clickButton(notice, "OK");
    awaitFlow(flow);
    expectAlicesDeviceUnchanged(0);
}

} // namespace
