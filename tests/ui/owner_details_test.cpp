// SPDX-License-Identifier: GPL-3.0-or-later

#include "owner_window_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

// Follows a change of the account owner's name, e-mail or password from the dialog's fields,
// through the request to the server, to what is stored and shown afterwards. Each test opens the
// window over a stored owner, and those that expect a request script the server's answer first.
// Most then run the dialog through one helper and check the message, the recorded request and the
// stored values. New values are stored only once the server has accepted them; a refusal, a fault
// or a failed check leaves the old ones. This password differs from every typed one, so the checks
// can tell them apart.
constexpr const char* storedPassword = "alice old secret";

class OwnerDetailsTest : public OwnerWindowTest {
protected:
    // The owner is stored before any test opens the window, which then shows "Current User:
    // alice".
    void SetUp() override {
        OwnerWindowTest::SetUp();
        LocalDbService::setAppState("user_id", "alice");
        LocalDbService::setAppState("account_owner_uuid", "a11ce000-0000-4000-8000-000000000001");
        LocalDbService::setAppState("user_password", storedPassword);
        LocalDbService::setAppState("user_email", "alice@mail.com");
    }

    // The record as the server's "/user/current" gives it.
    static nlohmann::json alicesRecord() { return {{"username", "alice"}, {"email", nullptr}}; }

    // A field left out stays empty, which means no change: an empty new name, e-mail or password
    // is sent as null.
    struct Entries {
        std::string currentPassword;
        std::string newUserId;
        std::string newEmail;
        std::string confirmEmail;
        std::string newPassword;
        std::string confirmPassword;
    };

    // Opens the dialog for the record, fills it and presses Save; waits for the flow to end.
    void saveDetails(const nlohmann::json& record, const Entries& entries) {
        QCoro::Task<> flow = window->ownerFlows().showModifyAccountOwnerDialog(record);
        QDialog* dialog = shownDialog("modifyOwnerDialog");
        // A failed assertion here leaves only this helper, so the calling test still runs its own
        // checks.
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle().toStdString(), "Modify Current Account Owner");
        typePassword(dialog, "currentPasswordField", entries.currentPassword);
        typeInto(dialog, "newUserIdField", QString::fromStdString(entries.newUserId));
        typeInto(dialog, "newEmailField", QString::fromStdString(entries.newEmail));
        typeInto(dialog, "confirmEmailField", QString::fromStdString(entries.confirmEmail));
        typePassword(dialog, "newPasswordField", entries.newPassword);
        typePassword(dialog, "confirmPasswordField", entries.confirmPassword);
        clickButton(dialog, "Save");
        // The flow also ends when a check fails, because the dialog closes then instead of staying
        // open for a correction.
        awaitFlow(flow);
    }

    void expectStoredOwner(const std::string& userId, const std::string& password,
                           const std::string& email) {
        EXPECT_EQ(appState("user_id"), userId);
        EXPECT_EQ(appState("user_password"), password);
        EXPECT_EQ(appState("user_email"), email);
    }

    // Looks for the secret anywhere within a line, so one embedded in a longer message is found
    // too.
    void expectNoLogLineHolds(const std::string& secret) {
        for (const auto& line : logLines) {
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
    }
};

TEST_F(OwnerDetailsTest, OnlyANewPassword) {
    // The answer is an empty object, so the values stored afterwards must come from the entries
    // and the record.
    answerRequests({{"PUT /user/current", ScriptedAnswer::json(nlohmann::json::object())}});
    openWindow();
    // The blanks around the current password are deliberate: passwords must be sent exactly as
    // typed, while names and e-mail addresses are trimmed.
    saveDetails(alicesRecord(), {.currentPassword = " typed current ",
                                 .newPassword = "brand new secret",
                                 .confirmPassword = "brand new secret"});
    EXPECT_EQ(transientMessage(), "Account owner updated");

    const auto changes = recordedRequests("PUT", "/user/current");
    // Stops the test when there is not exactly one request, since the lines below read the first
    // element.
    ASSERT_EQ(changes.size(), 1u);
    // The body is compared as text, so the order of the keys counts as well as their values.
    EXPECT_EQ(changes[0].body, R"({"current_password":" typed current ","username":null,)"
                               R"("email":null,"password":"brand new secret"})");
    // The request is authenticated as the stored owner.
    EXPECT_EQ(changes[0].header("X-Account-Owner-Id"), "a11ce000-0000-4000-8000-000000000001");
    // Two passwords travel in one request: the stored one in this header, the typed one in the
    // body.
    EXPECT_EQ(changes[0].header("X-Password"), storedPassword);
    // The record's name stays, its missing e-mail is stored as the empty text.
    expectStoredOwner("alice", "brand new secret", "");
    expectNoLogLineHolds(" typed current ");
    expectNoLogLineHolds("brand new secret");
    expectNoLogLineHolds(storedPassword);
}

TEST_F(OwnerDetailsTest, NewNameAndEmailAreStoredAsSent) {
    answerRequests({{"PUT /user/current", ScriptedAnswer::json(nlohmann::json::object())}});
    openWindow();
    // The name is trimmed but keeps its capitals, while the e-mail is trimmed and put in lower
    // case. The two addresses differ as typed and match only after that.
    saveDetails({{"username", "alice"}, {"email", "alice@mail.com"}},
                {.currentPassword = "typed current",
                 .newUserId = "  Alice Smith ",
                 .newEmail = "Alice.Smith@Mail.COM",
                 .confirmEmail = "alice.smith@mail.com "});
    EXPECT_EQ(transientMessage(), "Account owner updated");
    const auto changes = recordedRequests("PUT", "/user/current");
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].body, R"({"current_password":"typed current","username":"Alice Smith",)"
                               R"("email":"alice.smith@mail.com","password":null})");
    // The password the server has just accepted becomes the stored one.
    expectStoredOwner("Alice Smith", "typed current", "alice.smith@mail.com");
    // The open window must follow the new name without being opened again.
    EXPECT_EQ(labelText("currentUserLabel"), "Current User: Alice Smith");
}

TEST_F(OwnerDetailsTest, RejectedChangeStoresNothing) {
    answerRequests({{"PUT /user/current", ScriptedAnswer::text(403, "Invalid current password")}});
    openWindow();
    saveDetails(alicesRecord(), {.currentPassword = "wrong",
                                 .newPassword = "brand new secret",
                                 .confirmPassword = "brand new secret"});
    EXPECT_EQ(transientMessage(),
              "Failed updating account owner: Exception: Invalid current password");
    EXPECT_EQ(recordedRequests("PUT", "/user/current").size(), 1u);
    // The stored e-mail is still there although the record has none, so a refused change does not
    // write the record's values either.
    expectStoredOwner("alice", storedPassword, "alice@mail.com");
    EXPECT_EQ(labelText("currentUserLabel"), "Current User: alice");
    expectNoLogLineHolds("brand new secret");
}

TEST_F(OwnerDetailsTest, ServerTextIsShownAsItCame) {
    answerRequests({{"PUT /user/current", ScriptedAnswer::text(400, "<b>Name</b> taken")}});
    openWindow();
    saveDetails(alicesRecord(), {.currentPassword = "typed current", .newUserId = "bob"});
    EXPECT_EQ(transientMessage(), "Failed updating account owner: Exception: <b>Name</b> taken");
    // Never read as markup.
    EXPECT_EQ(find<QLabel>("transientMessage")->textFormat(), Qt::PlainText);
    expectStoredOwner("alice", storedPassword, "alice@mail.com");
}

// A server that throttles, fails or cannot be reached is named as such, not as a refusal.
TEST_F(OwnerDetailsTest, ServerFaultsAreNamed) {
    openWindow();
    struct Case {
        const char* name;
        ScriptedAnswer answer;
        std::string message;
    };
    // In these cases the server's own text is replaced by a fixed message, unlike the 400 and 403
    // answers above, whose text is shown.
    const Case cases[] = {
        {"throttled", ScriptedAnswer::text(429, "Too many failed logins; try again later"),
         "Failed updating account owner: Too many attempts. Try again later."},
        {"server error", ScriptedAnswer::text(502, "<html>Bad Gateway</html>", "text/html"),
         "Failed updating account owner: The server had a problem. Try again later."},
        {"dropped connection", ScriptedAnswer::dropped(),
         "Failed updating account owner: The server could not be reached. Check your connection "
         "and the server address in Settings."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The script is replaced for each case while the window stays open. The three messages all
        // differ, so one left over from the case before cannot pass.
        answerRequests({{"PUT /user/current", c.answer}});
        saveDetails(alicesRecord(), {.currentPassword = "typed current",
                                     .newPassword = "brand new secret",
                                     .confirmPassword = "brand new secret"});
        EXPECT_EQ(transientMessage(), c.message);
        expectStoredOwner("alice", storedPassword, "alice@mail.com");
    }
}

TEST_F(OwnerDetailsTest, FailedCheckSendsNothing) {
    openWindow();
    saveDetails(
        alicesRecord(),
        {.currentPassword = "typed current", .newUserId = "bob", .newEmail = "bob@mail.com"});
    EXPECT_EQ(transientMessage(), "Email addresses do not match");
    // No request at all has reached the server, so the check comes before sending, and opening the
    // window sends nothing either.
    EXPECT_EQ(server->requestCount(), 0u);
    EXPECT_EQ(shownDialog("modifyOwnerDialog"), nullptr);
    expectStoredOwner("alice", storedPassword, "alice@mail.com");
}

TEST_F(OwnerDetailsTest, DialogShowsTheRecordAndCancelSendsNothing) {
    openWindow();
    QCoro::Task<> flow = window->ownerFlows().showModifyAccountOwnerDialog(
        {{"username", "alice"}, {"email", "a@mail.com"}});
    QDialog* dialog = shownDialog("modifyOwnerDialog");
    ASSERT_NE(dialog, nullptr);
    const auto* currentName = child<QLineEdit>(dialog, "currentUserIdField");
    EXPECT_EQ(currentName->text().toStdString(), "alice");
    // The current name is only for reading. The fields for new values start empty and are not
    // filled from the record, so an untouched field means no change.
    EXPECT_FALSE(currentName->isEnabled());
    for (const char* field : {"newUserIdField", "newEmailField", "confirmEmailField"}) {
        EXPECT_TRUE(child<QLineEdit>(dialog, field)->text().isEmpty()) << field;
    }
    // Escape rejects a dialog in Qt, just as its Cancel button would.
    QTest::keyClick(dialog, Qt::Key_Escape);
    awaitFlow(flow);
    EXPECT_EQ(server->requestCount(), 0u);
    EXPECT_EQ(transientMessage(), "");

    // A record without a user name opens nothing.
    flow = window->ownerFlows().showModifyAccountOwnerDialog({{"email", "a@mail.com"}});
    // The flow is finished as soon as it returns, without having paused for a dialog, so there is
    // nothing to await.
    EXPECT_TRUE(flow.isReady());
    EXPECT_EQ(shownDialog("modifyOwnerDialog"), nullptr);
}

} // namespace
