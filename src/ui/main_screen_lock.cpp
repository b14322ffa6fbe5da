// The lock screen the window shows at start for an owner who asked for the password, and its
// password check.

#include "common/dev_log.h"
#include "services/store/local_db_service.h"
#include "ui/lock_screen.h"
#include "ui/main_screen.h"

LockScreen* MainScreen::buildLockedScreen() {
    auto* screen = new LockScreen(this);
    connect(screen, &LockScreen::passwordEdited, this, [this](const QString& text) {
        state.lockPasswordField = text.toStdString();
        refresh();
    });
    connect(screen, &LockScreen::passwordShownChanged, this, [this](bool shown) {
        state.showLockPassword = shown;
        refresh();
    });
    connect(screen, &LockScreen::unlockRequested, this, [this] { unlockApp(); });
    connect(screen, &LockScreen::resetPasswordRequested, this,
            [this] { showForgotPasswordDialog(); });
    return screen;
}

void MainScreen::drawLockScreen() {
    lockedPage->showPassword(QString::fromStdString(state.lockPasswordField),
                             state.showLockPassword);
}

QCoro::Task<> MainScreen::unlockApp() {
    if (state.isUnlocked) {
        co_return; // Enter and a click can both arrive; the first one unlocked
    }
    const std::string entered = state.lockPasswordField;
    std::string stored;
    try {
        stored = LocalDbService::getAppState("user_password").value_or("");
    } catch (const std::exception& error) {
        // The screen stays locked without a message.
        devLog(std::string("UNLOCK: reading the stored password failed: ") + error.what());
        co_return;
    }
    // Exactly as stored: nothing trimmed, letter case counts.
    if (entered != stored) {
        showTransientMessage(QStringLiteral("Incorrect password."));
        co_return;
    }
    state.lockPasswordField.clear();
    state.isUnlocked = true;
    refresh();
    // The first sync of this session waits for the unlock.
    co_await runStartupSync();
}
