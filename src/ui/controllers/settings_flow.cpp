// SPDX-License-Identifier: GPL-3.0-or-later
// The settings dialog: the owner check against the server, the live register preview of the
// font size and column weights, Save, and the dialogs its buttons lead to.

#include "ui/controllers/settings_flow.h"

#include "common/dev_log.h"
#include "common/text.h"
#include "models/app_state_keys.h"
#include "rules/local_lock.h"
#include "rules/owner_state.h"
#include "rules/settings_form.h"
#include "services/store/local_db_service.h"
#include "services/store/local_password.h"
#include "services/store_thread/store_thread.h"
#include "services/sync/api_exception.h"
#include "services/sync/api_service.h"
#include "services/sync/server_base_url.h"
#include "ui/controllers/owner_flows.h"
#include "ui/controllers/register_controller.h"
#include "ui/dialog_flow.h"
#include "ui/dialogs/settings_dialog.h"
#include "ui/flow_launcher.h"
#include "ui/flows/flow_host.h"
#include "ui/theme.h"

#include <algorithm>
#include <functional>
#include <optional>

namespace {

// Holds how the register is drawn and runs the settings dialog, from the first reads to the dialog
// it leads on to. showSettingsDialog reads the app state, has the owner checked, and fills the
// dialog with both. The font size and column sliders write straight into displaySettings and ask
// for a redraw; the other choices are read from the dialog when Save is pressed. Save checks them
// and passes them to saveSettings, which writes on the store thread and only then has the theme
// and formats put into displaySettings.
struct OwnerCheck {
    nlohmann::json record;
    bool online = false;
};

// The owner's record from the server; when the server cannot confirm it, for whatever reason,
// the stored user name and owner id stand in, and no message is shown.
QCoro::Task<OwnerCheck> checkOwnerOnline(std::string userName, std::optional<std::string> ownerId) {
    // Both strings are taken by value, so the coroutine owns them across the wait. A failed
    // request throws out of the co_await, so the return after the catch is reached only then, and
    // the caller tells the two cases apart by `online`.
    try {
        nlohmann::json record = co_await ApiService::getCurrentUser();
        co_return OwnerCheck{.record = std::move(record), .online = true};
    } catch (const std::exception& error) {
        devLog("SETTINGS: online account check failed: " + errorText(error));
    }
    co_return OwnerCheck{.record = fallbackOwnerRecord(userName, ownerId), .online = false};
}

// Writes every setting, each waited for before the next; the first failure stops it. The local
// lock's password is hashed here, on the store thread, where its deliberate slowness holds up
// no window.
void storeSettings(const SettingsChoices& choices, const LocalLockChange& localLock) {
    // Nothing here takes back an earlier write when a later one throws.
    LocalDbService::setSyncEnabled(choices.syncEnabled);
    for (const auto& [key, value] : settingsEntriesToSave(choices)) {
        LocalDbService::setAppState(key, value);
    }
    // Any action other than set or remove leaves the stored hash as it is.
    if (localLock.action == LocalLockAction::set) {
        LocalDbService::setAppState(AppStateKey::localPasswordHash,
                                    local_password::hashForStorage(localLock.password));
    } else if (localLock.action == LocalLockAction::remove) {
        LocalDbService::setAppState(AppStateKey::localPasswordHash, "");
    }
}

// Writes the choices on the store thread; then `onSaved` and the dialog closes, or the dialog
// says why they could not be saved and stays open.
QCoro::Task<> saveSettings(QPointer<SettingsDialog> view, SettingsChoices choices,
                           LocalLockChange localLock, std::function<void()> onSaved) {
    // Kept as text and shown after the catch, once it is known that there is still a dialog to
    // show it in.
    std::optional<std::string> failure;
    try {
        // std::bind copies the choices and the lock change, so the store thread works on values of
        // its own.
        co_await onStoreThread(std::bind(&storeSettings, choices, localLock));
    } catch (const std::exception& error) {
        devLog(std::string("SETTINGS: saving failed: ") + error.what());
        failure = error.what();
    }
    // The dialog may have been deleted during the write; onSaved is then skipped along with the
    // message.
    if (!view) {
        co_return;
    }
    if (failure) {
        view->showSaveError(QStringLiteral("Settings could not be saved: ") +
                            QString::fromStdString(*failure));
        co_return;
    }
    // Runs before accept, so displaySettings holds the new theme and formats by the time the
    // dialog closes and showSettingsDialog goes on.
    onSaved();
    view->accept();
}

// Stores the weights; a failure is only logged, and the widths stay for this run.
QCoro::Task<> storeColumnWeights(ColumnWidthWeights weights) {
    try {
        // columnWeightEntries is evaluated here, before the hand-over; the store thread only gets
        // the finished entries, all in one call.
        co_await onStoreThread(
            std::bind(&LocalDbService::setAppStates, columnWeightEntries(weights)));
    } catch (const std::exception& error) {
        devLog(std::string("SETTINGS: keeping the column widths failed: ") + error.what());
    }
}

} // namespace

// Only references are kept, so all three objects must outlive this flow.
SettingsFlow::SettingsFlow(FlowHost& host, RegisterController& registerController,
                           OwnerFlows& ownerFlows)
    : host(host)
    , registerController(registerController)
    , ownerFlows(ownerFlows) {}

// The lambda is how readDisplaySettings gets at the store, and the reads run on the calling
// thread. Nothing is caught here: if a read throws out of it, displaySettings keeps its former
// values and no redraw is asked for.
void SettingsFlow::loadSettings() {
    displaySettings = readDisplaySettings(
        [](const std::string& key) { return LocalDbService::getAppState(key); });
    host.requestRefresh();
}

// The write gets its own copy of the weights and is not waited for, so a slider moved meanwhile
// changes displaySettings but not what this write stores.
void SettingsFlow::keepColumnWeights(const ColumnWidthWeights& weights) {
    displaySettings.columnWidthWeights = weights;
    host.requestRefresh();
    launchFlow(storeColumnWeights(weights), "keeping the column widths");
}

// Finds the column by its title and replaces its weight. With Payee at 3 and Amount at 2, a call
// with Amount and 4 leaves Payee at 3 and sets Amount to 4. A title without an entry adds nothing
// and causes no redraw.
void SettingsFlow::previewColumnWeight(const std::string& columnTitle, double weight) {
    auto& weights = displaySettings.columnWidthWeights;
    const auto entry =
        std::find_if(weights.begin(), weights.end(),
                     [&columnTitle](const auto& pair) { return pair.first == columnTitle; });
    if (entry != weights.end()) {
        entry->second = weight;
        host.requestRefresh();
    }
}

// A server that cannot be reached does not keep the dialog from opening, as checkOwnerOnline then
// answers with the stored owner and `online` false. A failed read of the app state, or a check
// that yields no result at all, ends the flow without a dialog.
QCoro::Task<> SettingsFlow::showSettingsDialog() {
    // Taken before the first wait, so a second call during the owner check finds the flag taken
    // and returns.
    ExclusiveFlag::Hold open = dialogOpen.tryTake();
    if (!open) {
        co_return;
    }
    // This object may be destroyed while the coroutine is suspended, so members are used after a
    // wait only once `self` has been checked.
    QPointer<SettingsFlow> self(this);

    SettingsDialog::Content content;
    std::string userName;
    std::optional<std::string> ownerId;
    // The reads share one try, so a single failure ends the flow instead of opening a half-filled
    // dialog.
    try {
        content.rowColorTheme =
            LocalDbService::getAppState(AppStateKey::rowColorTheme).value_or("blue");
        content.syncEnabled = LocalDbService::isSyncEnabled();
        content.automaticSync =
            allowsAutomaticSync(LocalDbService::getAppState(AppStateKey::automaticSync));
        content.requirePassword =
            requiresPasswordOnOpen(LocalDbService::getAppState(AppStateKey::requirePasswordOnOpen));
        userName = LocalDbService::getAppState(AppStateKey::userId).value_or("");
        ownerId = LocalDbService::getAppState(AppStateKey::accountOwnerUuid);
        content.serverBaseUrl =
            LocalDbService::getAppState(AppStateKey::serverBaseUrl).value_or("");
        content.localPasswordStored =
            !LocalDbService::getAppState(AppStateKey::localPasswordHash).value_or("").empty();
    } catch (const std::exception& error) {
        devLog(std::string("SETTINGS: reading the app state failed: ") + error.what());
        co_return;
    }

    // A blank user name means there is no owner to ask about: no request is made and
    // currentUserInfo stays unset.
    if (!trimmed(userName).empty()) {
        const std::optional<OwnerCheck> check = co_await withBlockingProgress(
            host, QStringLiteral("Checking online account..."), "SETTINGS: the owner check",
            checkOwnerOnline(userName, ownerId));
        if (!check || !self) {
            co_return;
        }
        content.currentUserInfo = check->record;
        content.onlineAccountAvailable = check->online;
    }
    // Taken after the owner check rather than before it, so the dialog starts from the values in
    // force when it opens.
    content.registerFontSize = displaySettings.registerFontSize;
    content.columnWidthWeights = displaySettings.columnWidthWeights;
    content.formats = displaySettings.formats;

    ScopedDialog<SettingsDialog> dialog(new SettingsDialog(host.dialogParent(), content));
    // The register follows the sliders at once; Cancel keeps what they set for this run.
    connect(dialog.get(), &SettingsDialog::registerFontSizeChanged, this, [this](double fontSize) {
        displaySettings.registerFontSize = fontSize;
        host.requestRefresh();
    });
    connect(dialog.get(), &SettingsDialog::columnWeightChanged, this,
            [this](const QString& columnTitle, int weight) {
                previewColumnWeight(columnTitle.toStdString(), weight);
            });
    // Each check that fails shows its message in the dialog and returns before launchFlow, so
    // nothing is written until the address, the local lock and the money format have all passed.
    connect(dialog.get(), &SettingsDialog::saveRequested, this,
            [this, view = QPointer<SettingsDialog>(dialog.get()),
             passwordStored = content.localPasswordStored] {
                // An empty address skips the check; any other is replaced by what
                // requireHttpsOrigin returns, and that text is what gets saved.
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
                    return;
                }
                // The entries are judged against whether a password was stored when the dialog
                // opened; a refusal comes back in `error`.
                const auto lockEntries = view->chosenLocalLock();
                const LocalLockChange localLock =
                    lockEntries ? localLockChange(*lockEntries, passwordStored) : LocalLockChange{};
                if (!localLock.error.empty()) {
                    view->showSaveError(toQString(localLock.error));
                    return;
                }
                const DisplayFormats formats = view->chosenFormats();
                if (const auto problem = moneyFormatProblem(formats.money)) {
                    view->showSaveError(QString::fromStdString(*problem));
                    return;
                }
                // Font size and column weights come from displaySettings and not from the dialog,
                // because the slider signals have already put them there.
                const SettingsChoices choices{.syncEnabled = view->chosenSyncEnabled(),
                                              .automaticSync = view->chosenAutomaticSync(),
                                              .requirePassword = view->chosenRequirePassword(),
                                              .rowColorTheme = view->chosenRowColorTheme(),
                                              .registerFontSize = displaySettings.registerFontSize,
                                              .columnWidthWeights =
                                                  displaySettings.columnWidthWeights,
                                              .formats = formats,
                                              .serverBaseUrl = serverAddress};
                // This handler returns while the write is still running, so the callback carries
                // copies of the theme and formats. The dialog stays open until saveSettings
                // accepts it, which ends the wait below.
                launchFlow(saveSettings(view, choices, localLock,
                                        [this, theme = choices.rowColorTheme, formats] {
                                            displaySettings.rowColorTheme = theme;
                                            displaySettings.formats = formats;
                                            host.requestRefresh();
                                        }),
                           "saving the settings");
            });

    co_await openAndWait(dialog.get());
    if (!self) {
        co_return;
    }
    // Given back before the follow-up, so the flag covers the settings dialog alone and not the
    // accounts or owner dialog after it.
    open.release();

    // The dialog is closed before the one its button leads to opens.
    const auto followUp = dialog ? dialog->followUp() : SettingsDialog::FollowUp::none;
    // If the dialog object is gone after the wait, followUp is none and the flow simply ends.
    switch (followUp) {
    case SettingsDialog::FollowUp::manageAccounts:
        co_await registerController.showAccountsDialog();
        break;
    case SettingsDialog::FollowUp::modifyOwner:
        // Without a user name there was no check and so no record; the owner dialog then gets a
        // null JSON value.
        co_await ownerFlows.showModifyAccountOwnerDialog(
            content.currentUserInfo.value_or(nlohmann::json()));
        break;
    case SettingsDialog::FollowUp::switchOwner:
        co_await ownerFlows.showSwitchAccountOwnerDialog();
        break;
    case SettingsDialog::FollowUp::forgotPassword:
        co_await ownerFlows.showForgotPasswordDialog();
        break;
    case SettingsDialog::FollowUp::none:
        break;
    }
}
