// Flows that belong to dialogs and sync code still to come. Each is the one place where its
// feature plugs into the window; until then it does nothing.

#include "rules/register_texts.h"
#include "ui/main_screen.h"
#include "ui/theme.h"
#include "ui/title_bar.h"

#include <QLabel>
#include <QVBoxLayout>

QCoro::Task<> MainScreen::showSettingsDialog() {
    // The settings dialog opens here, guarded by isSettingsDialogOpen.
    co_return;
}

QCoro::Task<> MainScreen::runManualSync() {
    // The Sync button's run goes here, guarded by isSyncing.
    co_return;
}

QCoro::Task<> MainScreen::runStartupSync() {
    // The start-up sync goes here; it runs once the window is unlocked.
    co_return;
}

QCoro::Task<> MainScreen::syncServerToLocal() {
    // A whole sync run with its reload and status report goes here.
    co_return;
}

QCoro::Task<> MainScreen::showSyncStatusDialog(std::int64_t, std::optional<std::string>, std::int64_t, bool,
                                               std::int64_t, bool, std::optional<std::string>) {
    // The sync status report opens here.
    co_return;
}

QCoro::Task<> MainScreen::showSwitchAccountOwnerDialog() {
    // Signing the device in as another owner goes here.
    co_return;
}

QCoro::Task<> MainScreen::showModifyAccountOwnerDialog(nlohmann::json) {
    // The owner's details dialog opens here.
    co_return;
}

QCoro::Task<> MainScreen::showForgotPasswordDialog() {
    // Password recovery starts here.
    co_return;
}

QCoro::Task<> MainScreen::showResetPasswordDialog() {
    // The reset token dialog opens here.
    co_return;
}

QCoro::Task<> MainScreen::unlockApp() {
    // The lock screen's password check goes here.
    co_return;
}

QWidget* MainScreen::buildLockedScreen() {
    // The lock screen with its password field replaces this plain page.
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("lockedPage"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new TitleBar(page));
    auto* message = new QLabel(toQString(appTitle) + QStringLiteral(" is locked"), page);
    message->setObjectName(QStringLiteral("lockedMessage"));
    message->setAlignment(Qt::AlignCenter);
    message->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 600;"));
    layout->addWidget(message, 1);
    return page;
}
