#pragma once

#include "models/account.h"
#include "models/account_search_match.h"
#include "models/register_transaction.h"
#include "models/transaction_position.h"
#include "models/transaction_search_criteria.h"
#include "rules/display_settings.h"
#include "ui/async_load.h"

#include <QPointer>
#include <nlohmann/json.hpp>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>
#include <string>
#include <vector>

class AccountPanel;
class BlockingProgressDialog;
class LockScreen;
class QStackedLayout;
class RegisterHeaderStrip;
class RegisterTableModel;
class RegisterTableView;
class RegisterToolbar;
struct SwitchOwnerIdentity;
class TitleBar;
class TransientMessageBar;

// The program's only window: a spinner while it starts, the lock screen while it is locked, and
// otherwise the register page with the account panel, the header strip, the register table and
// the toolbar. It owns everything shown, and is the only caller of the store apart from the
// dialogs it opens. Every change to what is shown goes through refresh().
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
    // The rows to show for the account: the whole register, or the matches of the active filter
    // (which also sets the matching count).
    std::vector<RegisterTransaction> loadVisibleTransactions(const std::string& accountId);
    // Reloads accounts and the register after a change, keeping filter and scroll offset.
    void refreshAll();
    QCoro::Task<> showAccountsDialog();
    // Puts a filter on the selected account's register, or removes it with none, and shows the
    // reloaded rows; the search dialog applies its result through this.
    void applyRegisterFilter(std::optional<TransactionSearchCriteria> criteria);

    // ---- Register scrolling, each acting after the next frame ----
    void scrollToBottom(int attemptsRemaining = 5);
    void restoreTransactionScrollOffset(int offset, int attemptsRemaining = 10);

    // ---- Row actions: change, recalculate, queue, reload ----
    void toggleTransactionCleared(RegisterTransaction row);
    QCoro::Task<> confirmDeleteTransaction();
    void recalculateMutationAccounts(const LocalTransactionMutationResult& result);

    // A message at the bottom of the window for four seconds.
    void showTransientMessage(const QString& text);

    // ---- Dialog pieces the owner and sync flows share (main_screen_dialogs.cpp) ----
    // Opens the spinner dialog that blocks the window and returns at once; the caller finishes it.
    // Without a width it takes the width its message needs.
    QPointer<BlockingProgressDialog> showBlockingProgressDialog(const QString& message,
                                                                int width = 0);
    // "Online Sync Not Available", awaited until it is closed.
    QCoro::Task<> showOnlineSyncNotAvailableDialog();

    // ---- Transaction dialog: a new row without `transaction`, an edit with it ----
    QCoro::Task<> showTransactionDialog(std::optional<RegisterTransaction> transaction = {});

    // ---- Search (main_screen_search.cpp) ----
    // The selected account's filter, or a search over all accounts whose rows are shown in the
    // results dialog; finishes when every dialog it opened has closed.
    QCoro::Task<> showTransactionSearchDialog(bool allAccounts = false);
    QCoro::Task<> showAllAccountSearchResults(std::vector<AccountSearchMatch> rows);

    // ---- Flows that later dialogs fill in (main_screen_hooks.cpp) ----
    QCoro::Task<> showSettingsDialog();
    QCoro::Task<> showSwitchAccountOwnerDialog();
    QCoro::Task<> showModifyAccountOwnerDialog(nlohmann::json currentUserInfo);

    // ---- Sync runs and their report (main_screen_sync.cpp) ----
    QCoro::Task<> runManualSync();
    QCoro::Task<> runStartupSync();
    QCoro::Task<> syncServerToLocal();
    QCoro::Task<> showSyncStatusDialog(std::int64_t accountCount, std::optional<std::string> lastSyncTime,
                                       std::int64_t pendingCount, bool connected, std::int64_t transactionCount,
                                       bool syncAttempted = true,
                                       std::optional<std::string> serverStatusMessage = std::nullopt);

    // ---- Password recovery (main_screen_password_recovery.cpp) and unlock (main_screen_lock.cpp)
    QCoro::Task<> showForgotPasswordDialog();
    QCoro::Task<> showResetPasswordDialog();
    QCoro::Task<> unlockApp();

private:
    struct State {
        AsyncLoad<std::vector<Account>> accountsLoad = AsyncLoad<std::vector<Account>>::loading();
        std::optional<Account> selectedAccount;
        std::optional<RegisterTransaction> selectedTransaction;
        std::optional<TransactionSearchCriteria> activeSearchCriteria;
        std::optional<std::int64_t> matchingTransactionCount;
        // None means that no account is selected.
        std::optional<AsyncLoad<std::vector<RegisterTransaction>>> transactionsLoad;
        // registerScroller is the register table's vertical scroll bar, and registerFocus the
        // register page's keyboard focus; both live with their widgets.
        std::string currentUserName;
        std::string rowColorTheme = "blue";
        double registerFontSize = 14;
        bool isSyncing = false;
        // Rows written of the total while a sync run writes its download.
        std::optional<std::pair<std::size_t, std::size_t>> downloadProgress;
        bool isSettingsDialogOpen = false;
        bool isInitialized = false;
        bool isUnlocked = true;
        std::string lockPasswordField;
        bool showLockPassword = false;
        ColumnWidthWeights columnWidthWeights = defaultColumnWidthWeights();
    };

    QCoro::Task<> initializeApp();
    QCoro::Task<> searchAllAccounts(TransactionSearchCriteria criteria); // main_screen_search.cpp

    // main_screen.cpp: pages and the display state.
    QWidget* buildStartingPage();
    LockScreen* buildLockedScreen(); // main_screen_lock.cpp
    QWidget* buildRegisterPage();
    void refresh();

    // main_screen_register.cpp: what the register page shows.
    void refreshRegisterPage();
    void drawAccountPanel();
    void drawHeaderAndToolbar();
    void drawRegister();
    AsyncLoad<std::vector<RegisterTransaction>> loadRegister(const std::string& accountId);
    std::optional<std::string> selectedAccountId() const;
    void onAccountClicked(int index);
    void onRowClicked(int row);
    void onClearedBoxClicked(int row);

    // main_screen_sync.cpp and main_screen_lock.cpp: the sync run's steps and the lock screen.
    void setSyncing(bool syncing);
    // Uploads and downloads when both switches allow it; true when that ended without error.
    QCoro::Task<bool> runSyncStep();
    void reloadAfterSync(std::optional<int> savedOffset);
    void drawLockScreen();

    // main_screen_owner_switch.cpp: from the confirmed warning to the closing message.
    QCoro::Task<> switchToConfirmedOwner(SwitchOwnerIdentity owner, std::string password);

    State state;
    QStackedLayout* pages = nullptr;
    QWidget* startingPage = nullptr;
    LockScreen* lockedPage = nullptr;
    QWidget* registerPage = nullptr;
    TitleBar* titleBar = nullptr;
    AccountPanel* accountPanel = nullptr;
    RegisterHeaderStrip* headerStrip = nullptr;
    RegisterTableModel* registerModel = nullptr;
    RegisterTableView* registerTable = nullptr;
    RegisterToolbar* toolbar = nullptr;
    TransientMessageBar* messageBar = nullptr;
};
