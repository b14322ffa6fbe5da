// The settings dialog: the owner check against the server, the live register preview of the
// font size and column weights, Save, and the dialogs its buttons lead to.

#include "ui/main_screen.h"

#include "common/dev_log.h"
#include "common/text.h"
#include "models/app_state_keys.h"
#include "rules/owner_state.h"
#include "rules/settings_form.h"
#include "services/store/local_db_service.h"
#include "services/store_thread/store_thread.h"
#include "services/sync/api_exception.h"
#include "services/sync/api_service.h"
#include "services/sync/server_base_url.h"
#include "ui/dialog_flow.h"
#include "ui/dialogs/blocking_progress_dialog.h"
#include "ui/dialogs/settings_dialog.h"
#include "ui/flow_launcher.h"
#include "ui/theme.h"

#include <algorithm>
#include <functional>
#include <optional>

namespace {

struct OwnerCheck {
    nlohmann::json record;
    bool online = false;
};

// The owner's record from the server; when the server cannot confirm it, for whatever reason,
// the stored user name and owner id stand in, and no message is shown.
QCoro::Task<OwnerCheck> checkOwnerOnline(std::string userName, std::optional<std::string> ownerId) {
    try {
        nlohmann::json record = co_await ApiService::getCurrentUser();
        co_return OwnerCheck{.record = std::move(record), .online = true};
    } catch (const std::exception& error) {
        devLog("SETTINGS: online account check failed: " + errorText(error));
    }
    // Reached only after a caught failure, since a successful request has already returned from
    // inside the try block.
    co_return OwnerCheck{.record = fallbackOwnerRecord(userName, ownerId), .online = false};
}

// Writes every setting, each waited for before the next; the first failure stops it.
void storeSettings(const SettingsChoices& choices) {
    // A throw from any of these calls skips the remaining writes and surfaces at the `co_await` in
    // `saveSettings`, which turns it into the message the dialog shows.
    LocalDbService::setSyncEnabled(choices.syncEnabled);
    for (const auto& [key, value] : settingsEntriesToSave(choices)) {
        LocalDbService::setAppState(key, value);
    }
}

// Writes the choices on the store thread; then `onSaved` and the dialog closes, or the dialog
// says why they could not be saved and stays open.
QCoro::Task<> saveSettings(QPointer<SettingsDialog> view, SettingsChoices choices,
                           std::function<void()> onSaved) {
    // Keeps the error text beyond the catch block, so that success and failure both pass the
    // `view` check before either touches the dialog.
    std::optional<std::string> failure;
    try {
        // `std::bind` stores its own copy of `choices`, so the work on the store thread does not
        // refer to this coroutine's parameter.
        co_await onStoreThread(std::bind(&storeSettings, choices));
    } catch (const std::exception& error) {
        devLog(std::string("SETTINGS: saving failed: ") + error.what());
        failure = error.what();
    }
    // The dialog may have been destroyed during the write. Leaving here also skips `onSaved`,
    // whose callback holds the window as a bare pointer.
    if (!view) {
        co_return;
    }
    if (failure) {
        view->showSaveError(QStringLiteral("Settings could not be saved: ") +
                            QString::fromStdString(*failure));
        co_return;
    }
    // Called before `accept`, so the new theme is already in the display state when closing the
    // dialog lets `showSettingsDialog` go on.
    onSaved();
    view->accept();
}

} // namespace

// Gathers the stored settings, checks the owner if a user name is stored, shows the dialog, then
// opens whichever dialog the user left for. Saving runs as a separate flow while this one is still
// waiting for the dialog to close.
QCoro::Task<> MainScreen::showSettingsDialog() {
    if (state.isSettingsDialogOpen) {
        co_return;
    }
    // Set before the first `co_await`, so a second request made during the online check or while
    // the dialog is open returns at once.
    state.isSettingsDialogOpen = true;
    QPointer<MainScreen> self(this);

    SettingsDialog::Content content;
    std::string userName;
    std::optional<std::string> ownerId;
    try {
        content.rowColorTheme =
            LocalDbService::getAppState(AppStateKey::rowColorTheme).value_or("blue");
        content.syncEnabled = LocalDbService::isSyncEnabled();
        content.requirePassword =
            requiresPasswordOnOpen(LocalDbService::getAppState(AppStateKey::requirePasswordOnOpen));
        userName = LocalDbService::getAppState(AppStateKey::userId).value_or("");
        ownerId = LocalDbService::getAppState(AppStateKey::accountOwnerUuid);
        content.serverBaseUrl =
            LocalDbService::getAppState(AppStateKey::serverBaseUrl).value_or("");
    } catch (const std::exception& error) {
        devLog(std::string("SETTINGS: reading the app state failed: ") + error.what());
        // Without this reset, one failed read would keep the settings from opening again for as
        // long as the window lives.
        state.isSettingsDialogOpen = false;
        co_return;
    }

    // With a missing or blank name there is nobody to look up: no request is made, and
    // `currentUserInfo` is not filled in.
    if (!trimmed(userName).empty()) {
        const auto progress =
            showBlockingProgressDialog(QStringLiteral("Checking online account..."));
        const OwnerCheck check = co_await checkOwnerOnline(userName, ownerId);
        // The open flag is a member of the window, so there is nothing left to reset once the
        // window is gone.
        if (!self) {
            co_return;
        }
        if (progress) {
            progress->finish();
        }
        content.currentUserInfo = check.record;
        content.onlineAccountAvailable = check.online;
    }
    // Both come from the display state, not the store, so slider changes kept after an earlier
    // Cancel show up again here.
    content.registerFontSize = state.display.registerFontSize;
    content.columnWidthWeights = state.display.columnWidthWeights;

    ScopedDialog<SettingsDialog> dialog(new SettingsDialog(this, content));
    // The register follows the sliders at once; Cancel keeps what they set for this run.
    connect(dialog.get(), &SettingsDialog::registerFontSizeChanged, this, [this](double fontSize) {
        state.display.registerFontSize = fontSize;
        refresh();
    });
    connect(dialog.get(), &SettingsDialog::columnWeightChanged, this,
            [this](const QString& columnTitle, int weight) {
                const std::string title = columnTitle.toStdString();
                auto& weights = state.display.columnWidthWeights;
                const auto entry =
                    std::find_if(weights.begin(), weights.end(),
                                 [&title](const auto& pair) { return pair.first == title; });
                // Only a title already in the list is changed, in place, so the column order stays
                // as it was. An unknown title adds nothing and causes no redraw.
                if (entry != weights.end()) {
                    entry->second = weight;
                    refresh();
                }
            });
    connect(dialog.get(), &SettingsDialog::saveRequested, this,
            [this, view = QPointer<SettingsDialog>(dialog.get())] {
                // An empty address skips the check and goes into the choices as it is. Otherwise
                // the form returned by `requireHttpsOrigin` replaces the typed text.
                std::string serverAddress = view->chosenServerAddress();
                try {
                    // Checked as every request checks it, so a saved address is one that works.
                    if (!serverAddress.empty()) {
                        serverAddress =
                            requireHttpsOrigin(QString::fromStdString(serverAddress)).toStdString();
                    }
                } catch (const GeneralError& error) {
                    view->showSaveError(QStringLiteral("Server address: ") +
                                        QString::fromUtf8(error.what()));
                    // Returns before the save flow is launched, so a rejected address means that
                    // none of the settings are written and the dialog stays open.
                    return;
                }
                // Font size and column weights are taken from the display state because the two
                // handlers above have already put the slider values there.
                const SettingsChoices choices{.syncEnabled = view->chosenSyncEnabled(),
                                              .requirePassword = view->chosenRequirePassword(),
                                              .rowColorTheme = view->chosenRowColorTheme(),
                                              .registerFontSize = state.display.registerFontSize,
                                              .columnWidthWeights =
                                                  state.display.columnWidthWeights,
                                              .serverBaseUrl = serverAddress};
                // The slot cannot wait itself, so the save is launched as its own flow. `theme` is
                // copied because `choices` ends with this slot, while the callback runs after the
                // write. Unlike the slider values, the theme reaches the register only once saving
                // has succeeded.
                launchFlow(saveSettings(view, choices,
                                        [this, theme = choices.rowColorTheme] {
                                            state.display.rowColorTheme = theme;
                                            refresh();
                                        }),
                           "saving the settings");
            });

    co_await openAndWait(dialog.get());
    if (!self) {
        co_return;
    }
    // Cleared before the follow-up is awaited, so the settings can be opened again without waiting
    // for that dialog to finish.
    state.isSettingsDialogOpen = false;

    // The dialog is closed before the one its button leads to opens.
    const auto followUp = dialog ? dialog->followUp() : SettingsDialog::FollowUp::none;
    switch (followUp) {
    case SettingsDialog::FollowUp::manageAccounts:
        co_await showAccountsDialog();
        break;
    case SettingsDialog::FollowUp::modifyOwner:
        co_await showModifyAccountOwnerDialog(content.currentUserInfo.value_or(nlohmann::json()));
        break;
    case SettingsDialog::FollowUp::switchOwner:
        co_await showSwitchAccountOwnerDialog();
        break;
    case SettingsDialog::FollowUp::forgotPassword:
        co_await showForgotPasswordDialog();
        break;
    case SettingsDialog::FollowUp::none:
        break;
    }
}
