// SPDX-License-Identifier: GPL-3.0-or-later
// A password lock for a user without an account owner: set in the settings, kept only as a salted
// Argon2id hash, asked for when the window opens. The owner's lock stays as it is.

#include "owner_window_fixture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

// Drives the settings dialog and the lock page with simulated typing and clicks, for a user who
// has no account owner. A test saves a password in the settings, destroys the window and opens a
// new one, because the lock comes up when a window opens. What was kept is read back from the app
// state under the key below, and the fake server's request count shows that unlocking asks nobody
// else.
constexpr const char* hashKey = "local_password_hash";

class LocalLockTest : public OwnerWindowTest {
protected:
    // The task goes into the caller's variable, so the caller can end the flow with awaitFlow
    // after Save or reject has closed the dialog.
    QDialog* openSettings(QCoro::Task<>& flow) {
        flow = window->settingsFlow().showSettingsDialog();
        return waitForDialog("settingsDialog");
    }
    // Sets the switch and types the two password fields, then presses Save.
    void saveLock(QDialog* dialog, bool on, const std::string& password,
                  const std::string& repeated) {
        auto* lock = child<QCheckBox>(dialog, "localPasswordSwitch");
        ASSERT_NE(lock, nullptr);
        lock->setChecked(on);
        // With the switch off the fields are left untouched and both password arguments are
        // ignored.
        if (on) {
            typePassword(dialog, "localPasswordField", password);
            typePassword(dialog, "localPasswordRepeatField", repeated);
        }
        clickButton(dialog, "Save");
    }
    // Sets the lock through the settings and opens the window again.
    void setLockAndReopen(const std::string& password) {
        QCoro::Task<> flow;
        QDialog* dialog = openSettings(flow);
        ASSERT_NE(dialog, nullptr);
        saveLock(dialog, true, password, password);
        // The flow has to finish first, so that the hash is stored before the window goes.
        awaitFlow(flow);
        // openWindow builds the new window before it drops the old one; the reset keeps the two
        // from existing side by side.
        window.reset();
        openWindow();
    }
    bool isLocked() const { return isShown("lockedPage") && !isShown("registerPage"); }
    void unlockWith(const QString& text) {
        typeInto(find<QWidget>("lockPasswordField"), "passwordEdit", text);
        QTest::mouseClick(find<QAbstractButton>("unlockButton"), Qt::LeftButton);
    }
};

TEST_F(LocalLockTest, APasswordSetWithoutAnOwnerLocksTheWindowAndIsKeptOnlyAsAHash) {
    openWindow();
    setLockAndReopen("correct horse");

    const auto stored = appState(hashKey);
    ASSERT_TRUE(stored.has_value());
    // An encoded Argon2id hash starts with this tag. The checks after it make sure that neither
    // the hash nor the owner's password entry gives the text away.
    EXPECT_TRUE(stored->starts_with("$argon2id$")) << *stored;
    EXPECT_EQ(stored->find("correct horse"), std::string::npos);
    EXPECT_EQ(appState("user_password"), std::nullopt);

    ASSERT_TRUE(isLocked());
    // Nobody can reset a password only this computer knows.
    EXPECT_FALSE(isShown("resetPasswordButton"));
    // One blank too many, one capital too many, and nothing at all: neither trimming nor ignoring
    // case may let an entry pass.
    for (const QString& attempt :
         {QStringLiteral("correct horse "), QStringLiteral("Correct horse"), QString()}) {
        SCOPED_TRACE(attempt.toStdString());
        unlockWith(attempt);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !transientMessage().empty(); }));
        EXPECT_EQ(transientMessage(), "Incorrect password.");
        EXPECT_TRUE(isLocked());
        // Hidden so that the wait in the next round is met by that round's message and not by this
        // one.
        child<QLabel>(window.get(), "transientMessage")->hide();
    }
    unlockWith(QStringLiteral("correct horse"));
    EXPECT_TRUE(QTest::qWaitFor([this] { return !isLocked(); }));
    EXPECT_EQ(server->requestCount(), 0u);
}

TEST_F(LocalLockTest, TheSettingsRefuseAPasswordTheyCannotTrust) {
    openWindow();
    struct Case {
        const char* name;
        const char* password;
        const char* repeated;
        const char* error;
    };
    const Case cases[] = {
        {"nothing typed", "", "", "Enter the password twice to turn the lock on."},
        {"typed differently", "first try", "first tyr", "The two passwords differ."},
    };
    for (const auto& [name, password, repeated, error] : cases) {
        SCOPED_TRACE(name);
        QCoro::Task<> flow;
        QDialog* dialog = openSettings(flow);
        ASSERT_NE(dialog, nullptr);
        saveLock(dialog, true, password, repeated);
        auto* saveError = child<QLabel>(dialog, "settingsSaveError");
        EXPECT_TRUE(saveError->isVisible());
        EXPECT_EQ(saveError->text().toStdString(), error);
        // A refused save writes no entry at all, not even an empty one.
        EXPECT_EQ(appState(hashKey), std::nullopt);
        EXPECT_EQ(shownDialog("settingsDialog"), dialog) << "the dialog stays open";
        // The refused save left the flow running; without the reject, awaitFlow would run into its
        // timeout.
        dialog->reject();
        awaitFlow(flow);
    }
}

TEST_F(LocalLockTest, TurningTheLockOffForgetsThePassword) {
    openWindow();
    setLockAndReopen("pass phrase");
    unlockWith(QStringLiteral("pass phrase"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !isLocked(); }));

    QCoro::Task<> flow;
    QDialog* dialog = openSettings(flow);
    ASSERT_NE(dialog, nullptr);
    auto* lock = child<QCheckBox>(dialog, "localPasswordSwitch");
    ASSERT_NE(lock, nullptr);
    EXPECT_TRUE(lock->isChecked());
    // On, with the fields left empty, keeps the password as it is.
    clickButton(dialog, "Save");
    awaitFlow(flow);
    const auto kept = appState(hashKey);
    ASSERT_TRUE(kept.has_value());

    // The first task has finished by now, so its variable can take the second one.
    dialog = openSettings(flow);
    saveLock(dialog, false, "", "");
    awaitFlow(flow);
    // An entry that is gone and one that is empty both count as forgotten.
    EXPECT_EQ(appState(hashKey).value_or(""), "");
    window.reset();
    openWindow();
    EXPECT_FALSE(isLocked());
}

// With an owner the settings offer the owner's lock as before, and no second password.
TEST_F(LocalLockTest, AnOwnerKeepsTheOwnersLock) {
    configureOwner();
    LocalDbService::setAppState("user_id", "alice");
    server->answerAll(ScriptedAnswer::json({{"username", "alice"}}));
    openWindow();
    QCoro::Task<> flow;
    QDialog* dialog = openSettings(flow);
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(child<QCheckBox>(dialog, "requirePasswordSwitch"), nullptr);
    EXPECT_EQ(child<QCheckBox>(dialog, "localPasswordSwitch"), nullptr);
    dialog->reject();
    awaitFlow(flow);
}

} // namespace
