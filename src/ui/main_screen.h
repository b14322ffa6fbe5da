#pragma once

#include "models/account.h"
#include "models/account_search_matches.h"
#include "models/reconcile_records.h"
#include "models/register_transaction.h"
#include "models/transaction_search_criteria.h"
#include "rules/display_settings.h"
#include "rules/register_page_state.h"
#include "services/changes/reconcile_change_service.h"
#include "services/sync/sync_status.h"
#include "ui/transaction_form.h"

#include <QPointer>
#include <QWidget>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <qcoro/qcorotask.h>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class BlockingProgressDialog;
class QDragEnterEvent;
class QDropEvent;
class LockScreen;
class QStackedLayout;
class QTimer;
class RegisterPage;
struct SwitchOwnerIdentity;
class TransactionDialog;
class TransientMessageBar;

// The program's only window: a spinner while it starts, the lock screen while it is locked, and
// otherwise the register page. It holds the window's state and runs the flows that change it,
// each flow in a file of its own; every change to what is shown goes through refresh().
class MainScreen : public QWidget {
    Q_OBJECT
public:
    explicit MainScreen(QWidget* parent = nullptr);
    ~MainScreen() override;

    // ---- Start-up ----
    // Reads the display settings, theme, font size and column weights, and redraws.
    void loadSettings();
    // Reads the user name for the title bar; called again after the owner or the name changed.
    void loadCurrentUserName();
    bool hasConfiguredAccountOwner() const;
    bool isUserSyncEnabled() const;

    // ---- Register page ----
    void selectAccount(Account account);
    // Reloads accounts and the register after a change, keeping filter and scroll offset.
    void refreshAll();
    // The same after a change whose effect on the selected register is known: reads only the
    // rows it can have altered.
    void refreshAfterChange(const RegisterChange& change);
    void refreshAfterRowsChanged(const LocalTransactionMutationResult& changed);
    // Whether store work the window started has not come back yet (for tests and benchmarks,
    // which wait for the window to settle).
    bool hasStoreWorkInFlight() const;
    QCoro::Task<> showAccountsDialog();
    // The accounts dialog with its add form open: the first step while there is no account.
    void addFirstAccount();
    // Puts a filter on the selected account's register, or removes it with none, and shows the
    // reloaded rows; the search dialog applies its result through this.
    void applyRegisterFilter(std::optional<TransactionSearchCriteria> criteria);

    // ---- Row actions ----
    void toggleTransactionCleared(RegisterTransaction row);
    QCoro::Task<> setClearedMark(RegisterTransaction row);
    // Asks before a reconciled row loses its cleared mark; true when the user confirmed.
    QCoro::Task<bool> confirmUnclearingReconciled(RegisterTransaction row);
    QCoro::Task<> confirmDeleteTransaction();

    // A message at the bottom of the window for four seconds.
    void showTransientMessage(const QString& text);

    // ---- Dialog pieces the owner and sync flows share ----
    // Opens the spinner dialog that blocks the window and returns at once; the caller finishes it.
    // Without a width it takes the width its message needs.
    QPointer<BlockingProgressDialog> showBlockingProgressDialog(const QString& message,
                                                                int width = 0);
    // "Online Sync Not Available", awaited until it is closed.
    QCoro::Task<> showOnlineSyncNotAvailableDialog();

    // ---- Transaction dialog: a new row without `transaction`, an edit with it ----
    QCoro::Task<> showTransactionDialog(std::optional<RegisterTransaction> transaction = {});

    // ---- Search ----
    // The selected account's filter, or a search over all accounts whose rows are shown in the
    // results dialog; finishes when every dialog it opened has closed.
    QCoro::Task<> showTransactionSearchDialog(bool allAccounts = false);
    QCoro::Task<> showAllAccountSearchResults(AccountSearchMatches rows);

    // ---- Reconcile ----
    // The selected account's reconcile view; finishes when the view has closed and what it
    // handed back is written.
    QCoro::Task<> showReconcileDialog();

    // ---- Import and export ----
    // Saves the rows the register shows (the whole register, or those of its filter) as CSV or
    // QIF, by the file name chosen in the save dialog.
    QCoro::Task<> showExportDialog();
    // The import wizard for a file: the one given (dropped on the window), or one chosen first.
    QCoro::Task<> showImportWizard(std::optional<QString> fileName = {});

    // ---- Reports and printing ----
    // The reports window over the accounts as listed, open on the selected one; finishes when it
    // is closed. Its figures are read on the store thread.
    QCoro::Task<> showReportsWindow();
    // Prints the selected account's register (the rows shown, or a range of dates) on a printer
    // chosen in the print dialog, or into a PDF file chosen in a save dialog.
    QCoro::Task<> showPrintDialog();

    // ---- Settings and the account owner ----
    QCoro::Task<> showSettingsDialog();
    QCoro::Task<> showSwitchAccountOwnerDialog();
    QCoro::Task<> showModifyAccountOwnerDialog(nlohmann::json currentUserInfo);

    // ---- Sync runs and their report ----
    QCoro::Task<> runManualSync();
    QCoro::Task<> runStartupSync();
    QCoro::Task<> syncServerToLocal();
    QCoro::Task<> showSyncStatusDialog(SyncStatusReport report);

    // ---- Password recovery and unlock ----
    QCoro::Task<> showForgotPasswordDialog();
    QCoro::Task<> showResetPasswordDialog();
    QCoro::Task<> unlockApp();

protected:
    // A file dropped on the window opens the import wizard for it.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    struct State {
        RegisterPageState page;
        DisplaySettings display;
        std::string currentUserName;
        bool isSyncing = false;
        // Store work the window awaits has taken longer than a moment.
        bool isStoreBusy = false;
        // Rows written of the total while a sync run writes its download.
        std::optional<std::pair<std::size_t, std::size_t>> downloadProgress;
        bool isSettingsDialogOpen = false;
        // From the click on Reconcile until what its view handed back is written.
        bool isReconcileRunning = false;
        // An owner switch, details change or password reset is waiting on the server.
        bool isOwnerOperationRunning = false;
        bool isInitialized = false;
        bool isUnlocked = true;
        // The stored owner password cannot be opened here; the lock screen asks for it again.
        bool ownerPasswordUnreadable = false;
        std::string lockPasswordField;
        bool showLockPassword = false;
    };

    // Pages and start-up.
    QWidget* buildStartingPage();
    LockScreen* buildLockedScreen();
    void connectRegisterPage();
    QCoro::Task<> initializeApp();
    void refresh();

    // What the register shows.
    void selectFirstAccountIfNone();

    // How a read of the selected register is shown once it is back.
    struct RegisterReload {
        RegisterChange change = WholeRegister{};
        bool withAccounts = false; // also the account list, refreshing the selection from it
        enum class Scroll { stay, keepOffset, toEnd } scroll = Scroll::stay;
        bool showFailure = false;             // a failed read is shown in the page, not only logged
        FirstRows firstRows = FirstRows::all; // of a whole register with no filter
        bool readsRemainingRows = false;      // the rest after one end, keeping the chosen row
        std::string_view operation;
    };
    // Reads on the store thread and shows the rows when they are back, unless a later read began
    // or rows were put meanwhile. The window stays usable while it reads.
    void startRegisterRead(RegisterReload reload);
    QCoro::Task<> readAndShowRegister(RegisterReload reload);
    // Reads the transaction dialog's suggestions on the read-ahead thread, so that the dialog
    // finds them kept when it opens after the change just shown.
    static void readSuggestionsAhead();

    // Counts, for its life, one piece of store work the window awaits. Work that takes longer
    // than a moment shows the busy indicator until all of it is back.
    class StoreWork {
    public:
        explicit StoreWork(MainScreen& screen);
        ~StoreWork();
        StoreWork(const StoreWork&) = delete;
        StoreWork& operator=(const StoreWork&) = delete;

    private:
        QPointer<MainScreen> screen;
    };
    void showStoreBusyIfStillWorking();

    // Holds, for its life, the mark that a flow of which only one may run is running: a second
    // click while the first still reads, shows its dialog or writes starts nothing. False when
    // one was running already.
    class SoleFlow {
    public:
        SoleFlow(MainScreen& screen, bool State::*running);
        ~SoleFlow();
        SoleFlow(const SoleFlow&) = delete;
        SoleFlow& operator=(const SoleFlow&) = delete;
        explicit operator bool() const { return owns; }

    private:
        QPointer<MainScreen> screen;
        bool State::*running;
        bool owns;
    };

    QCoro::Task<> searchAllAccounts(TransactionSearchCriteria criteria);

    // Reads the typing suggestions on the store thread and keeps them as the last read; false
    // when the read failed (logged as `step`) or the window is gone meanwhile.
    QCoro::Task<bool> readDialogSuggestions(std::string_view step);
    // Reads the typing suggestions again for a dialog opened with `offered`, the lists of the
    // last read, and hands them to it when they differ.
    QCoro::Task<> refreshDialogSuggestions(QPointer<TransactionDialog> dialog,
                                           TransactionSuggestions offered);

    // The reconcile view's results: a finish written as one store change (its ticks kept as a
    // draft when it fails), or the draft kept; false, with a message, when keeping it failed.
    QCoro::Task<> finishStatement(StatementFinish finish, ReconcileDraft draft);
    QCoro::Task<bool> keepReconcileForLater(std::string accountId, ReconcileDraft draft);

    // The sync run's steps.
    void setSyncing(bool syncing);
    // Uploads and downloads when both switches allow it; true when that ended without error.
    QCoro::Task<bool> runSyncStep();
    // The account list at once, the selected register read on the store thread as after a change.
    void reloadAfterSync();

    void drawLockScreen();
    // Takes the typed password in place of the one this device cannot read, checking it with
    // the server first when the register is locked behind it, and unlocks.
    QCoro::Task<> restoreOwnerPassword();

    // False, with the message saying nothing was changed, while another owner operation runs.
    bool mayStartOwnerOperation();

    // From the confirmed warning to the closing message.
    QCoro::Task<> switchToConfirmedOwner(SwitchOwnerIdentity owner, std::string password);

    State state;
    // The transaction dialog opens with these at once and gets newer ones when they are read: at
    // a million rows the lists take half a second to read again after a change.
    std::optional<TransactionSuggestions> lastSuggestions;
    int storeWorkInFlight = 0;
    QTimer* storeBusyDelay = nullptr;
    QStackedLayout* pages = nullptr;
    QWidget* startingPage = nullptr;
    LockScreen* lockedPage = nullptr;
    RegisterPage* registerPage = nullptr;
    TransientMessageBar* messageBar = nullptr;
};
