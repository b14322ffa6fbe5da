// SPDX-License-Identifier: GPL-3.0-or-later
// The lock screen at start and password recovery, against the fake server: what unlocks, when
// the first sync runs, and what a reset stores on this device.

#include "services/store/local_db_service.h"
#include "sync_window_fixture.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <filesystem>

namespace {

// Runs the lock page and the reset dialogs of a window that has an account owner. The fixture
// writes the owner, the sync switch and the lock setting to the local store before it opens the
// window, and the fake server's script decides how each request ends. Typing and clicks then lead
// through the page, and the outcome is read from the visible page, the transient message, the
// stored "user_password" and the requests the server recorded. Those request counts show whether a
// password was checked on the device or by the server, and whether a sync ran too early.
const QString newPassword = QStringLiteral("Fresh start ");

} // namespace

class LockAndRecoveryTest : public SyncWindowTest {
protected:
    // An owner who asked for the password at start, with sync switched on.
    void openLockedWindow() {
        configureOwner();
        enableSync();
        // The setting and the server's answers are in place before the window opens, because the
        // lock and the start-up sync depend on them.
        LocalDbService::setAppState("require_password_on_open", "true");
        // The download carries a server time and no records, so the sync after the unlock has
        // nothing to bring in.
        answerDownloadsWith({{"server_time", "2024-03-05T14:07:09Z"}});
        openWindow();
    }

    // An owner whose stored password this device cannot open (its key file is gone), so the
    // lock screen takes the password again and, when the lock is set, asks the server.
    void openWindowWithUnreadablePassword(bool lockSet) {
        configureOwner();
        enableSync();
        LocalDbService::setAppState("user_email", "owner@example.com");
        // Written for both values, so the outcome does not hang on what the store held before.
        LocalDbService::setAppState("require_password_on_open", lockSet ? "true" : "false");
        // The key goes after the owner is set up and before the window opens, so the window meets
        // a stored password without its key. No server answers are set here; the test has to
        // script them before it types a password that the server is asked about.
        std::filesystem::remove(LocalDbService::locations().secretKeyDirectory /
                                "owner-password.key");
        openWindow();
    }

    bool isLocked() const { return isShown("lockedPage") && !isShown("registerPage"); }
    // The password field is a compound widget and the line edit sits inside it. The reset dialog's
    // fields use the same inner name, so a search has to start at the enclosing field.
    QLineEdit* lockField() const {
        return child<QLineEdit>(find<QWidget>("lockPasswordField"), "passwordEdit");
    }
    void typeLockPassword(const QString& text) {
        typeInto(find<QWidget>("lockPasswordField"), "passwordEdit", text);
    }
    void pressEnter() { QTest::keyClick(lockField(), Qt::Key_Return); }
    void clickUnlock() { QTest::mouseClick(find<QAbstractButton>("unlockButton"), Qt::LeftButton); }

    // From the lock screen's reset button: asks for the reset e-mail of `email`.
    void requestResetEmail(const QString& email) {
        // Returns once the button is clicked and store work is done. The server's answer may still
        // be on its way, so the caller waits for the dialog or message that follows.
        QTest::mouseClick(find<QAbstractButton>("resetPasswordButton"), Qt::LeftButton);
        QDialog* forgot = waitForDialog("forgotPasswordDialog");
        ASSERT_NE(forgot, nullptr);
        typeInto(forgot, "emailField", email);
        clickButton(forgot, "Send Reset Email");
    }

    // Goes from the lock screen through the e-mail request to the filled reset dialog and
    // confirms it; the server answers the reset with `resetAnswer`.
    void resetPasswordThroughLockScreen(const ScriptedAnswer& resetAnswer) {
        // The answer is captured by copy because the server keeps the script after this function
        // has returned. It also replaces the script set by the opener: any path but the reset gets
        // an empty object, which is enough for the e-mail request to succeed.
        server->setScript([resetAnswer](const RecordedRequest& request) {
            return request.path() == "/user/reset-password"
                       ? resetAnswer
                       : ScriptedAnswer::json(nlohmann::json::object());
        });
        requestResetEmail(QStringLiteral("  Owner@Example.COM "));

        QDialog* requested = waitForDialog("resetEmailRequestedDialog");
        ASSERT_NE(requested, nullptr);
        EXPECT_EQ(textIn(requested, "messageText"),
                  "If a matching account with a verified email exists, password reset "
                  "instructions have been sent.");
        clickButton(requested, "Continue");

        QDialog* reset = waitForDialog("resetPasswordDialog");
        ASSERT_NE(reset, nullptr);
        // The token is sent without its outer blanks, as "token-123", while the password keeps its
        // trailing one.
        typeInto(reset, "resetTokenField", QStringLiteral(" token-123  "));
        typeInto(child<QWidget>(reset, "newPasswordField"), "passwordEdit", newPassword);
        typeInto(child<QWidget>(reset, "confirmPasswordField"), "passwordEdit", newPassword);
        clickButton(reset, "Reset Password");
        // Both conditions are needed: right after the click the progress dialog may not be up yet,
        // so its absence alone would end the wait too early, and the message alone could be seen
        // while the dialog still covers the window.
        ASSERT_TRUE(QTest::qWaitFor(
            [this] {
                return shownDialog("blockingProgressDialog") == nullptr &&
                       !transientMessage().empty();
            },
            5000));
    }
};

TEST_F(LockAndRecoveryTest, OnlyTheExactPasswordUnlocksByEnterOrButton) {
    openLockedWindow();
    ASSERT_TRUE(isLocked());
    // The entries vary capitals and blanks at either end and finish with nothing typed. Four texts
    // by two ways of confirming make eight refusals.
    const QString nearMisses[] = {QStringLiteral("Open Sesame "), QStringLiteral("open sesame"),
                                  QStringLiteral(" Open Sesame"), QString()};
    for (const QString& attempt : nearMisses) {
        for (const bool byEnter : {true, false}) {
            SCOPED_TRACE(attempt.toStdString() + (byEnter ? " by Enter" : " by Unlock"));
            typeLockPassword(attempt);
            byEnter ? pressEnter() : clickUnlock();
            letEventsRun();
            EXPECT_EQ(transientMessage(), "Incorrect password.");
            EXPECT_TRUE(isLocked());
            EXPECT_EQ(lockField()->text(), attempt); // the typed text stays
        }
    }
    // The eight refusals reached no server: a readable stored password is compared on the device.
    EXPECT_EQ(server->requestCount(), 0u);

    typeLockPassword(QString::fromLatin1(ownerPassword));
    clickUnlock();
    EXPECT_NE(waitForDialog("syncStatusDialog"), nullptr); // the start-up sync's report
    EXPECT_FALSE(isLocked());
    EXPECT_TRUE(isShown("registerPage"));
    // An accepted password does not stay behind in the field, unlike a refused one.
    EXPECT_TRUE(lockField()->text().isEmpty());
}

// A restored data folder or a cleared config folder leaves a stored password this device cannot
// open: the lock screen says so and takes the password again instead of spinning for good.
TEST_F(LockAndRecoveryTest, UnreadableStoredPasswordIsAskedForAgain) {
    const std::string note =
        "The saved Account Owner password cannot be read on this device: its key file is missing "
        "or belongs to another user. Enter the Account Owner's password to go on, or reset it.";
    for (const bool lockSet : {false, true}) {
        SCOPED_TRACE(lockSet ? "lock set" : "no lock");
        // The window of the round before has to go before the store is changed under it. In the
        // first round there is none and this does nothing.
        window.reset();
        // The server's record runs on over both rounds, so each round counts from here. With the
        // lock set two logins are added, the refused guess and the accepted password; without it
        // none.
        const std::size_t loginsBefore = requestsTo("POST", "/user/login-test");
        // The login is decided by whether the raw body contains the owner's password, whatever the
        // field around it is called. Other paths get the small download that the start-up sync
        // needs.
        server->setScript([](const RecordedRequest& request) {
            if (request.path() == "/user/login-test") {
                return request.body.find(ownerPassword) != std::string::npos
                           ? ScriptedAnswer::json(
                                 {{"id", ownerId}, {"username", "owner"}, {"email", "o@x.com"}})
                           : ScriptedAnswer::text(401, "Unauthorized");
            }
            return ScriptedAnswer::json({{"server_time", "2024-03-05T14:07:09Z"}});
        });
        openWindowWithUnreadablePassword(lockSet);
        ASSERT_TRUE(QTest::qWaitFor([this] { return isLocked(); }));
        EXPECT_EQ(labelText("lockNote"), note);

        // Behind a lock only the server's word lets a password in; without one nothing is asked.
        if (lockSet) {
            typeLockPassword(QStringLiteral("guess"));
            pressEnter();
            ASSERT_TRUE(QTest::qWaitFor([this] { return !transientMessage().empty(); }));
            EXPECT_EQ(transientMessage(), "Incorrect password.");
            EXPECT_TRUE(isLocked());
        }
        typeLockPassword(QString::fromLatin1(ownerPassword));
        pressEnter();
        EXPECT_NE(waitForDialog("syncStatusDialog"), nullptr); // the start-up sync's report
        EXPECT_FALSE(isLocked());
        // The typed password has been stored anew and can be read again, although the old key file
        // was removed.
        EXPECT_EQ(LocalDbService::getAppState("user_password"), ownerPassword);
        EXPECT_EQ(requestsTo("POST", "/user/login-test") - loginsBefore, lockSet ? 2u : 0u);
    }
}

// Only the server's refusal of the password is called a wrong password: a server that throttles,
// fails or cannot be reached, or an address requests cannot go to, is named as such.
TEST_F(LockAndRecoveryTest, ServerFaultsAreNotCalledAWrongPassword) {
    // This is the fake server's own port with the plain http scheme, so it is the scheme that
    // makes the address unfit and not a server that is absent.
    const std::string badAddress = "http://127.0.0.1:" + std::to_string(server->port());
    struct Case {
        const char* name;
        ScriptedAnswer login;
        std::string serverAddress; // empty: the fake server
        std::string message;
    };
    // In no row does the server's text equal the expected message, so the wording has to come from
    // the status, the broken connection or the address check.
    const Case cases[] = {
        {"wrong password", ScriptedAnswer::text(401, "Wrong email address or password"), "",
         "Incorrect password."},
        {"throttled", ScriptedAnswer::text(429, "Too many failed logins; try again later"), "",
         "Too many attempts. Try again later."},
        {"server error", ScriptedAnswer::text(500, "Internal Server Error"), "",
         "The server had a problem. Try again later."},
        {"dropped connection", ScriptedAnswer::dropped(), "",
         "The server could not be reached. Check your connection and the server address in "
         "Settings."},
        {"address that is not https", ScriptedAnswer::text(401, "unused"), badAddress,
         "The server address in Settings is not a valid https:// address."},
    };
    // One window serves all the rows, since each of them has to end with the lock still in place.
    openWindowWithUnreadablePassword(true);
    ASSERT_TRUE(QTest::qWaitFor([this] { return isLocked(); }));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server->answerAll(c.login);
        // Set in each row, not just in the one with its own address, so no row depends on its
        // place in the list. The open window has to pick the change up at the next attempt.
        LocalDbService::setAppState("server_base_url",
                                    c.serverAddress.empty() ? server->baseUrl() : c.serverAddress);
        // The last row's message would satisfy the wait below at once, so it is hidden first.
        child<QLabel>(window.get(), "transientMessage")->hide();
        // The right password is typed each time; a refusal can therefore come only from how the
        // server answers or whether it can be reached.
        typeLockPassword(QString::fromLatin1(ownerPassword));
        pressEnter();
        ASSERT_TRUE(QTest::qWaitFor([this] { return !transientMessage().empty(); }, 10000));
        EXPECT_EQ(transientMessage(), c.message);
        EXPECT_EQ(shownDialog("blockingProgressDialog"), nullptr);
        EXPECT_TRUE(isLocked());
    }
    // Nothing got past the lock, so no sync ran either.
    EXPECT_EQ(requestsTo("GET", "/sync"), 0u);
}

TEST_F(LockAndRecoveryTest, StartUpSyncWaitsForTheUnlock) {
    openLockedWindow();
    QTest::qWait(300); // time enough for a sync that would start on its own
    EXPECT_EQ(server->requestCount(), 0u);
    EXPECT_EQ(shownDialog("syncStatusDialog"), nullptr);

    typeLockPassword(QString::fromLatin1(ownerPassword));
    pressEnter();
    QDialog* report = waitForDialog("syncStatusDialog");
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(textIn(report, "serverStatusLine"), "Server Status: Connected");
    EXPECT_EQ(requestsTo("GET", "/sync"), 1u);
    // The sync download is the only request: no login is sent when the stored password can be
    // read.
    EXPECT_EQ(server->requestCount(), 1u);
}

TEST_F(LockAndRecoveryTest, EyeButtonShowsTheTypedTextAndHidesItAgain) {
    openLockedWindow();
    typeLockPassword(QStringLiteral("abc"));
    auto* eye =
        child<QAbstractButton>(find<QWidget>("lockPasswordField"), "passwordVisibilityButton");
    ASSERT_NE(eye, nullptr);
    QTest::mouseClick(eye, Qt::LeftButton);
    EXPECT_EQ(lockField()->echoMode(), QLineEdit::Normal);
    // The tip names what the next click does, not the present state: "Hide password" while the
    // text is readable.
    EXPECT_EQ(eye->toolTip().toStdString(), "Hide password");
    QTest::mouseClick(eye, Qt::LeftButton);
    EXPECT_EQ(lockField()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(eye->toolTip().toStdString(), "Show password");
    EXPECT_EQ(lockField()->text().toStdString(), "abc");
}

TEST_F(LockAndRecoveryTest, ResetForThisOwnerStoresTheNewPasswordForTheLock) {
    openLockedWindow();
    // Left in the field to show what the reset does with it: a reset for this owner clears it, one
    // for another owner leaves it.
    typeLockPassword(QStringLiteral("half-remembered"));
    // The new password is stored because the id in the answer is the id of the owner set up on
    // this device.
    resetPasswordThroughLockScreen(ScriptedAnswer::json({{"account_owner_uuid", ownerId}}));

    EXPECT_EQ(transientMessage(), "Password reset successful.");
    EXPECT_EQ(LocalDbService::getAppState("user_password"), newPassword.toStdString());
    EXPECT_TRUE(lockField()->text().isEmpty());
    const auto requests = server->requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path(), "/user/forgot-password");
    EXPECT_EQ(requests[0].jsonBody(), nlohmann::ordered_json({{"email", "owner@example.com"}}));
    EXPECT_EQ(requests[1].path(), "/user/reset-password");
    EXPECT_EQ(requests[1].jsonBody(),
              nlohmann::ordered_json({{"token", "token-123"}, {"password", "Fresh start "}}));

    // The old password no longer opens the window; the new one does, trailing blank included.
    typeLockPassword(QString::fromLatin1(ownerPassword));
    pressEnter();
    letEventsRun();
    EXPECT_TRUE(isLocked());
    typeLockPassword(newPassword);
    pressEnter();
    // The reset's script is still in force, so this sync gets an empty object as its download; its
    // report is shown all the same.
    EXPECT_NE(waitForDialog("syncStatusDialog"), nullptr);
    EXPECT_FALSE(isLocked());
}

TEST_F(LockAndRecoveryTest, ResetForAnotherOwnerStoresNothing) {
    // Another owner's id, a null id and no id at all: anything but a match with this device's
    // owner must leave the stored password alone.
    const nlohmann::json answers[] = {
        {{"account_owner_uuid", "00000000-0000-4000-8000-000000000000"}},
        {{"account_owner_uuid", nullptr}},
        nlohmann::json::object(),
    };
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer.dump());
        openLockedWindow();
        typeLockPassword(QStringLiteral("half-remembered"));
        resetPasswordThroughLockScreen(ScriptedAnswer::json(answer));

        // The server did change a password, so success is reported even though nothing is stored
        // here.
        EXPECT_EQ(transientMessage(), "Password reset successful.");
        EXPECT_EQ(LocalDbService::getAppState("user_password"), ownerPassword);
        EXPECT_EQ(lockField()->text().toStdString(), "half-remembered");
        // Each round needs a fresh locked window, because the opener sets the owner up again
        // before it opens one.
        window.reset();
    }
}

TEST_F(LockAndRecoveryTest, FailedRequestEndsTheFlowBeforeTheToken) {
    openLockedWindow();
    // Takes the place of the download answers from the opener, so the e-mail request is what gets
    // the 404.
    server->answerAll(ScriptedAnswer::text(404, "No such user"));
    requestResetEmail(QStringLiteral("owner@example.com"));

    ASSERT_TRUE(QTest::qWaitFor([this] { return !transientMessage().empty(); }, 5000));
    // For this status the server's own text is passed on, after the prefix and "Exception: ".
    EXPECT_EQ(transientMessage(), "Password reset request failed: Exception: No such user");
    // Gives a dialog that would come after the message the time to appear before its absence is
    // checked.
    letEventsRun();
    EXPECT_EQ(shownDialog("resetEmailRequestedDialog"), nullptr);
    EXPECT_EQ(shownDialog("resetPasswordDialog"), nullptr);
    EXPECT_EQ(shownDialog("blockingProgressDialog"), nullptr);
}

// The server's own reason for refusing a request is shown as it came (above); a server that
// throttles, fails or cannot be reached is named as such.
TEST_F(LockAndRecoveryTest, RecoveryNamesServerFaults) {
    openLockedWindow();
    struct Case {
        const char* name;
        ScriptedAnswer answer;
        std::string message;
    };
    // The faults are worded as on the lock page, behind a prefix that names the step. The 503 has
    // an empty body, so its message cannot have come from the server.
    const Case requestCases[] = {
        {"throttled", ScriptedAnswer::text(429, "Slow down"),
         "Password reset request failed: Too many attempts. Try again later."},
        {"server error", ScriptedAnswer::text(503, ""),
         "Password reset request failed: The server had a problem. Try again later."},
        {"dropped connection", ScriptedAnswer::dropped(),
         "Password reset request failed: The server could not be reached. Check your connection "
         "and the server address in Settings."},
    };
    for (const auto& c : requestCases) {
        SCOPED_TRACE(c.name);
        server->answerAll(c.answer);
        child<QLabel>(window.get(), "transientMessage")->hide();
        requestResetEmail(QStringLiteral("owner@example.com"));
        ASSERT_TRUE(QTest::qWaitFor([this] { return !transientMessage().empty(); }, 5000));
        EXPECT_EQ(transientMessage(), c.message);
        letEventsRun();
        EXPECT_EQ(shownDialog("resetPasswordDialog"), nullptr);
    }

    child<QLabel>(window.get(), "transientMessage")->hide();
    // Here the e-mail request succeeds and the second step fails, which changes the prefix from
    // "Password reset request failed" to "Password reset failed".
    resetPasswordThroughLockScreen(ScriptedAnswer::text(500, "Internal Server Error"));
    EXPECT_EQ(transientMessage(),
              "Password reset failed: The server had a problem. Try again later.");
    EXPECT_EQ(LocalDbService::getAppState("user_password"), ownerPassword);
}

TEST_F(LockAndRecoveryTest, ResetChecksSendNothing) {
    openLockedWindow();
    struct Case {
        const char* name;
        QString token;
        QString password;
        QString confirmation;
        std::string message;
    };
    // Three blanks count as no token. In the second row "Fresh start " is confirmed as "Fresh
    // start": passwords are compared untrimmed, so one missing blank is a mismatch.
    const Case cases[] = {
        {"blank token", QStringLiteral("   "), newPassword, newPassword,
         "Reset token and new password are required."},
        {"confirmation without the blank", QStringLiteral("token-123"), newPassword,
         QStringLiteral("Fresh start"), "Passwords do not match."},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Opened directly, without the e-mail step, so the request count at the end must stay at
        // zero.
        auto flow = window->ownerFlows().showResetPasswordDialog();
        QDialog* reset = waitForDialog("resetPasswordDialog");
        ASSERT_NE(reset, nullptr);
        typeInto(reset, "resetTokenField", row.token);
        typeInto(child<QWidget>(reset, "newPasswordField"), "passwordEdit", row.password);
        typeInto(child<QWidget>(reset, "confirmPasswordField"), "passwordEdit", row.confirmation);
        clickButton(reset, "Reset Password");
        // A failed check ends the flow too, which is why each row opens a dialog of its own.
        awaitFlow(flow);
        // The two rows expect different texts, so a message left from the first cannot pass for
        // the second.
        EXPECT_EQ(transientMessage(), row.message);
    }
    EXPECT_EQ(server->requestCount(), 0u);
    EXPECT_EQ(LocalDbService::getAppState("user_password"), ownerPassword);
}
