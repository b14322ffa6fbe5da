// Flows that belong to dialogs and sync code still to come. Each is the one place where its
// feature plugs into the window; until then it does nothing.

#include "ui/main_screen.h"

QCoro::Task<> MainScreen::showSettingsDialog() {
    // The settings dialog opens here, guarded by isSettingsDialogOpen.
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
