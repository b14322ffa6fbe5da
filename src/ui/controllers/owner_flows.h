// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "ui/flows/exclusive_flag.h"

#include <QObject>
#include <QPointer>
#include <nlohmann/json.hpp>
#include <optional>
#include <qcoro/qcorotask.h>
#include <string>

class BlockingProgressDialog;
class FlowHost;
class RegisterController;
class SyncRunner;
struct SwitchOwnerIdentity;

// The account owner's part of the window: the lock screen and its password check, switching the
// device to another owner, changing the owner's details, and password recovery. At most one of
// the operations that wait on the server runs at a time.
class OwnerFlows : public QObject {
    Q_OBJECT
public:
    // What the lock screen shows.
    struct LockScreenView {
        std::string passwordField;
        bool showPassword = false;
        // The stored owner password cannot be opened here; the lock screen asks for it again.
        bool passwordUnreadable = false;
        // Locked behind the password of a user without an owner, which no server can reset.
        bool localLock = false;
    };

    OwnerFlows(FlowHost& host, RegisterController& registerController, SyncRunner& syncRunner);

    const std::string& currentUserName() const { return userName; }
    // An owner is configured: there is a server to sync with.
    bool isOwnerConfigured() const { return ownerConfigured; }
    bool isUnlocked() const { return unlocked; }
    const LockScreenView& lockScreenView() const { return lockScreen; }
    // A flow that syncs by itself (the owner switch) or changes the owner's password (recovery)
    // is open: no other run may start meanwhile.
    bool isSyncOwnedByAFlow() const { return syncOwningFlows > 0; }

    // The user name and whether the window opens locked. Throws when the app state cannot be
    // read; a stored password this device cannot open locks the window instead.
    void readOwnerAtStart();
    // Reads the user name for the title bar and whether an owner is configured; called again
    // after the owner or the name changed.
    void loadCurrentUserName();

    // ---- The lock screen ----
    void editLockPassword(std::string text);
    void showLockPassword(bool shown);
    QCoro::Task<> unlockApp();

    // ---- Flows the settings and the lock screen lead to ----
    QCoro::Task<> showSwitchAccountOwnerDialog();
    QCoro::Task<> showModifyAccountOwnerDialog(nlohmann::json currentUserInfo);
    QCoro::Task<> showForgotPasswordDialog();
    QCoro::Task<> showResetPasswordDialog();

private:
    // Counts, for its life, one open flow that keeps sync runs out.
    class SyncOwningFlow {
    public:
        explicit SyncOwningFlow(OwnerFlows& owner);
        ~SyncOwningFlow();
        SyncOwningFlow(const SyncOwningFlow&) = delete;
        SyncOwningFlow& operator=(const SyncOwningFlow&) = delete;

    private:
        QPointer<OwnerFlows> owner;
    };

    // The mark that an owner operation waits on the server; empty, with the message saying
    // nothing was changed, while another one runs.
    ExclusiveFlag::Hold startOwnerOperation();
    // Takes the typed password in place of the one this device cannot read, checking it with
    // the server first when the register is locked behind it, and unlocks.
    QCoro::Task<> restoreOwnerPassword();
    // Checks the typed password against the local lock's hash off the UI thread, and unlocks.
    QCoro::Task<> unlockLocalLock();
    void unlock();
    // From the confirmed warning to the closing message.
    QCoro::Task<> switchToConfirmedOwner(SwitchOwnerIdentity owner, std::string password);
    // The switch behind its progress: the old owner's data replaced, then the new owner's
    // downloaded; returns the closing message.
    QCoro::Task<std::string> replaceOwnerAndDownload(SwitchOwnerIdentity owner,
                                                     std::string password,
                                                     QPointer<BlockingProgressDialog> progress);

    FlowHost& host;
    RegisterController& registerController;
    SyncRunner& syncRunner;
    std::string userName;
    bool ownerConfigured = false;
    bool unlocked = true;
    LockScreenView lockScreen;
    ExclusiveFlag ownerOperation;
    // One check of the local password at a time: Enter and a click can both arrive.
    ExclusiveFlag localPasswordCheck;
    int syncOwningFlows = 0;
};
