// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/account.h"
#include "models/register_transaction.h"
#include "models/transaction_search_criteria.h"
#include "rules/register_page_state.h"
#include "ui/flows/exclusive_flag.h"
#include "ui/transaction_form.h"

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <optional>
#include <qcoro/qcorotask.h>
#include <string>
#include <string_view>
#include <vector>

class FlowHost;
class QTimer;
class RegisterPage;
class TransactionDialog;
struct LocalTransactionMutationResult;

// The register page's part of the window: which account and rows it shows, the reads that bring
// them, the changes made from it (rows typed in the transaction dialog, the cleared mark,
// deleting, the accounts dialog), and the busy indicator while store work the window awaits is
// out. The account tools read the selection, filter and rows from here and ask it for reloads.
class RegisterController : public QObject {
    Q_OBJECT
public:
    RegisterController(FlowHost& host, RegisterPage& view);
    ~RegisterController() override;

    const RegisterPageState& page() const { return state; }
    bool isStoreBusy() const { return storeBusyShown; }
    // Whether store work the window started has not come back yet (for tests and benchmarks,
    // which wait for the window to settle).
    bool hasStoreWorkInFlight() const { return storeWorkInFlight > 0; }

    // ---- Choosing what the register shows ----
    void selectAccount(Account account);
    void chooseRow(const RegisterTransaction& row);
    // A row an all-account search found (AccountSearchMatch::rowId): its account's whole
    // register, without a filter, scrolled to the row and the row chosen.
    QCoro::Task<> showSearchMatch(std::int64_t rowId);
    // The first time accounts are listed, the first one is selected without a click, and its
    // register opens at its newest rows as when it is chosen.
    void selectFirstAccountIfNone();
    // Puts a filter on the selected account's register, or removes it with none, and shows the
    // reloaded rows; the search dialog applies its result through this.
    void applyRegisterFilter(std::optional<TransactionSearchCriteria> criteria);
    // The quick filter's text as one condition of the register's filter, beside the search
    // dialog's; the matches show from their newest.
    void setQuickFilterText(std::string text);

    // ---- Reloads after changes ----
    // Every change the window writes ends in one of these (or in the accounts dialog's reload),
    // so they also tell that one was written (changeWritten).
    // Reloads accounts and the register after a change, keeping filter and scroll offset.
    void refreshAll();
    // The same after a change whose effect on the selected register is known: reads only the
    // rows it can have altered.
    void refreshAfterChange(const RegisterChange& change);
    void refreshAfterRowsChanged(const LocalTransactionMutationResult& changed);
    // After an import or a new account: the register shows that account, a new one included.
    void showImportedAccount(const std::string& accountId);
    // After an import: the account with only the rows it wrote (`created`), a filter that Clear
    // Search removes; the whole account when none were written.
    void showImportedRows(const std::string& accountId, std::optional<CreatedBetween> created);
    // After a sync run: the account list at once, the selected register read on the store thread.
    void reloadAfterSync();
    // Before another owner's data comes in: no account, no rows, and nobody's suggestions.
    void resetForNewOwner();
    // The new owner's accounts after the switch's download, the first one open at its end.
    void showNewOwnerAccounts(std::vector<Account> accounts);

    // ---- Flows from the register's buttons ----
    // The transaction dialog: a new row without `transaction`, an edit with it.
    QCoro::Task<> showTransactionDialog(std::optional<RegisterTransaction> transaction = {});
    void toggleTransactionCleared(RegisterTransaction row);
    QCoro::Task<> confirmDeleteTransaction();
    QCoro::Task<> showAccountsDialog();
    // The form for a new account; once it is written the register shows the new account.
    QCoro::Task<> addAccount();

    // One reconcile at a time: from the click until what its view handed back is written.
    ExclusiveFlag& reconcileFlag() { return reconcileRunning; }

    // Counts, for its life, one piece of store work the window awaits. Work that takes longer
    // than a moment shows the busy indicator until all of it is back.
    class StoreWork {
    public:
        explicit StoreWork(RegisterController& controller);
        ~StoreWork();
        StoreWork(const StoreWork&) = delete;
        StoreWork& operator=(const StoreWork&) = delete;

    private:
        QPointer<RegisterController> controller;
    };

signals:
    // A change was written to the store and queued for the server.
    void changeWritten();

private:
    // How a read of the selected register is shown once it is back.
    struct RegisterReload {
        RegisterChange change = WholeRegister{};
        bool withAccounts = false; // also the account list, refreshing the selection from it
        enum class Scroll { stay, keepOffset, toEnd } scroll = Scroll::stay;
        bool showFailure = false;             // a failed read is shown in the page, not only logged
        FirstRows firstRows = FirstRows::all; // of a whole register with no filter
        bool readsRemainingRows = false;      // the rest after one end, keeping the chosen row
        std::optional<std::string> rowToShow; // chosen and scrolled to once among the rows read
        std::string_view operation;
    };
    // Reads on the store thread and shows the rows when they are back, unless a later read began
    // or rows were put meanwhile. The window stays usable while it reads.
    void startRegisterRead(RegisterReload reload);
    void filterRegister(std::optional<TransactionSearchCriteria> criteria,
                        RegisterReload::Scroll scroll);
    QCoro::Task<> readAndShowRegister(RegisterReload reload);
    // Chooses the row and scrolls to it when it is among the rows read; false otherwise.
    bool showRowIfRead(const std::string& id);
    // Chooses the account by its id alone, unless it is chosen already; the reload that must
    // follow brings its record.
    void chooseAccountById(const std::string& accountId);
    void showStoreBusyIfStillWorking();

    // One transaction dialog and its save; the date for the next row's dialog when the user
    // chose "Save and New".
    QCoro::Task<std::optional<std::string>>
    enterTransaction(std::optional<RegisterTransaction> transaction,
                     std::optional<std::string> date);
    QCoro::Task<> setClearedMark(RegisterTransaction row);
    // Asks before a reconciled row loses its cleared mark; true when the user confirmed.
    QCoro::Task<bool> confirmUnclearingReconciled(RegisterTransaction row);

    // Reads the typing suggestions on the store thread and keeps them as the last read; false
    // when the read failed (logged as `step`) or the window is gone meanwhile.
    QCoro::Task<bool> readDialogSuggestions(std::string_view step);
    // Reads the typing suggestions again for a dialog opened with `offered`, the lists of the
    // last read, and hands them to it when they differ.
    QCoro::Task<> refreshDialogSuggestions(QPointer<TransactionDialog> dialog,
                                           TransactionSuggestions offered);

    FlowHost& host;
    RegisterPage& view;
    RegisterPageState state;
    // The transaction dialog opens with these at once and gets newer ones when they are read: at
    // a million rows the lists take half a second to read again after a change.
    std::optional<TransactionSuggestions> lastSuggestions;
    int storeWorkInFlight = 0;
    bool storeBusyShown = false;
    QTimer* storeBusyDelay = nullptr;
    ExclusiveFlag reconcileRunning;
};
