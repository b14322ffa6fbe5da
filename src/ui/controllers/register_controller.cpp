// SPDX-License-Identifier: GPL-3.0-or-later
// The register page's state: choosing an account, filtering, the reloads after changes, and the
// busy indicator while the window awaits the store.

#include "ui/controllers/register_controller.h"

#include "common/dev_log.h"
#include "common/error_text.h"
#include "rules/account_selection.h"
#include "rules/search_form.h"
#include "services/store/local_db_service.h"
#include "services/store_thread/store_thread.h"
#include "ui/account_creation.h"
#include "ui/controllers/register_reads.h"
#include "ui/controllers/register_suggestions.h"
#include "ui/dialog_flow.h"
#include "ui/dialogs/account_form_dialog.h"
#include "ui/dialogs/accounts_dialog.h"
#include "ui/flow_launcher.h"
#include "ui/flows/flow_host.h"
#include "ui/register_page.h"
#include "ui/theme.h"

#include <QTimer>
#include <algorithm>

namespace {

// Changes to the selected account, the filter or the stored data go into `state` first and then
// into a register read started by startRegisterRead. readAndShowRegister does that read on the
// store thread and puts the rows into `state`, unless a newer read has taken its place; it may
// start a follow-up read for rows still missing. StoreWork counts the waits on the store so that
// the busy indicator appears only for long ones. Coroutines hold a guarded pointer to the
// controller and test it after each wait before touching members.
void logFailure(std::string_view operation, const std::exception& error) {
    devLog("REGISTER PAGE: " + std::string(operation) + " failed: " + error.what());
}

} // namespace

RegisterController::RegisterController(FlowHost& host, RegisterPage& view)
    : host(host)
    , view(view) {
    // Waits shorter than this pass without the busy indicator flickering up.
    storeBusyDelay = new QTimer(this);
    storeBusyDelay->setSingleShot(true);
    storeBusyDelay->setInterval(100);
    connect(storeBusyDelay, &QTimer::timeout, this,
            &RegisterController::showStoreBusyIfStillWorking);
    // A failed read is kept in the state as the accounts' failure and does not leave the
    // constructor, so the controller is still built.
    try {
        state.putAccounts(LocalDbService::getLocalAccounts());
    } catch (const std::exception& error) {
        state.accountsFailed(error.what());
    }
}

RegisterController::~RegisterController() = default;

RegisterController::StoreWork::StoreWork(RegisterController& owner)
    : controller(&owner) {
    // Only the step from 0 to 1 starts the timer. A second wait that begins meanwhile raises the
    // count to 2 and leaves the running delay alone, so the delay counts from the first wait.
    if (owner.storeWorkInFlight++ == 0) {
        owner.storeBusyDelay->start();
    }
}

RegisterController::StoreWork::~StoreWork() {
    // With two waits in flight, the first to end lowers the count to 1 and returns here; the last
    // one lowers it to 0 and clears up below.
    if (!controller || --controller->storeWorkInFlight > 0) {
        return;
    }
    // Stopping the timer keeps a wait that ended within the delay from showing the indicator
    // afterwards; a redraw is needed only if it was shown.
    controller->storeBusyDelay->stop();
    if (controller->storeBusyShown) {
        controller->storeBusyShown = false;
        controller->host.requestRefresh();
    }
}

void RegisterController::showStoreBusyIfStillWorking() {
    if (storeWorkInFlight > 0 && !storeBusyShown) {
        storeBusyShown = true;
        host.requestRefresh();
    }
}

void RegisterController::selectAccount(Account account) {
    state.chooseAccount(std::move(account));
    host.requestRefresh(); // the register keeps its present rows until the new ones are read
    // The newest rows are asked for first, and readAndShowRegister starts another read if rows are
    // still unread after that.
    startRegisterRead({.scroll = RegisterReload::Scroll::toEnd,
                       .firstRows = FirstRows::newest,
                       .operation = "selecting an account"});
}

void RegisterController::chooseRow(const RegisterTransaction& row) {
    state.chooseRow(row);
    host.requestRefresh();
}

QCoro::Task<> RegisterController::showSearchMatch(std::int64_t rowId) {
    QPointer<RegisterController> self(this);
    std::optional<TransactionPosition> found;
    try {
        found = co_await onStoreThread(
            [rowId] { return LocalDbService::getSearchMatchPosition(rowId); });
    } catch (const std::exception& error) {
        // Runs before the check of self, so it must not touch a member; logFailure is a free
        // function for that reason.
        logFailure("finding a search result", error);
        co_return;
    }
    if (!self) {
        co_return;
    }
    if (!found) {
        host.showTransientMessage(toQString(searchMatchGoneText));
        co_return;
    }
    chooseAccountById(found->accountId);
    // The filter goes because it could leave out the very row that is to be shown.
    state.setFilter(std::nullopt);
    host.requestRefresh();
    // The row may not be in the first rows read; rowToShow is then handed on to the follow-up
    // read.
    startRegisterRead({.withAccounts = true,
                       .showFailure = true,
                       .rowToShow = found->id,
                       .operation = "showing a search result"});
}

void RegisterController::selectFirstAccountIfNone() {
    if (auto first = state.firstAccountToSelect()) {
        state.chooseAccount(std::move(*first));
        startRegisterRead({.scroll = RegisterReload::Scroll::toEnd,
                           .showFailure = true,
                           .firstRows = FirstRows::newest,
                           .operation = "loading the register"});
    }
}

void RegisterController::applyRegisterFilter(std::optional<TransactionSearchCriteria> criteria) {
    const bool filterRemoved = !criteria;
    // Removing the filter goes to the end of the register, setting one leaves the scrolling alone.
    // The quick filter below goes to the end in both cases.
    filterRegister(std::move(criteria),
                   filterRemoved ? RegisterReload::Scroll::toEnd : RegisterReload::Scroll::stay);
}

void RegisterController::setQuickFilterText(std::string text) {
    // Starts from the filter in force and replaces only its text, so the other conditions of a
    // search stay on while the user types.
    TransactionSearchCriteria criteria = state.filter().value_or(TransactionSearchCriteria{});
    // Unchanged text starts no new read.
    if (criteria.anyText == text) {
        return;
    }
    criteria.anyText = std::move(text);
    // Without another condition, an emptied box is no filter at all.
    filterRegister(criteria.isEmpty() ? std::nullopt : std::optional(std::move(criteria)),
                   RegisterReload::Scroll::toEnd);
}

void RegisterController::filterRegister(std::optional<TransactionSearchCriteria> criteria,
                                        RegisterReload::Scroll scroll) {
    // Without a selected account the filter is dropped, not kept for the next account chosen.
    if (!state.selectedAccountId()) {
        return;
    }
    state.setFilter(std::move(criteria));
    startRegisterRead({.scroll = scroll, .operation = "filtering the register"});
}

void RegisterController::refreshAll() {
    refreshAfterChange(WholeRegister{});
}

void RegisterController::refreshAfterRowsChanged(const LocalTransactionMutationResult& changed) {
    // The change is worked out from the mutation result and the selected account, so the read can
    // be narrower than the WholeRegister that refreshAll asks for.
    refreshAfterChange(registerChangeOf(changed, state.selectedAccountId()));
}

void RegisterController::refreshAfterChange(const RegisterChange& change) {
    // Sent even when no account is selected, in which case startRegisterRead below does nothing.
    emit changeWritten();
    startRegisterRead({.change = change,
                       .withAccounts = true,
                       .scroll = RegisterReload::Scroll::keepOffset,
                       .operation = "reloading the page"});
}

void RegisterController::chooseAccountById(const std::string& accountId) {
    // The reload that follows reads the account's record from the refreshed list.
    if (state.selectedAccountId() != accountId) {
        // Only the id is filled in, so a caller must follow up with a read that has withAccounts
        // set; without it the selected account would keep an empty name.
        state.chooseAccount(Account{.id = accountId, .name = {}, .accountType = {}});
    }
}

void RegisterController::showImportedAccount(const std::string& accountId) {
    chooseAccountById(accountId);
    refreshAll();
}

void RegisterController::showImportedRows(const std::string& accountId,
                                          std::optional<CreatedBetween> created) {
    // Without a creation range there is nothing to filter by, so the whole account is shown.
    if (!created) {
        showImportedAccount(accountId);
        return;
    }
    // This path does not go through refreshAfterChange, so it has to send the signal itself.
    emit changeWritten();
    chooseAccountById(accountId);
    // Set after the account is chosen, so that the filter belongs to that account.
    state.setFilter(TransactionSearchCriteria{.createdBetween = std::move(created)});
    host.showTransientMessage(
        QStringLiteral("Showing the rows just imported. Clear Search shows the whole register."));
    startRegisterRead({.withAccounts = true,
                       .scroll = RegisterReload::Scroll::toEnd,
                       .showFailure = true,
                       .operation = "showing the imported rows"});
}

void RegisterController::reloadAfterSync() {
    // Not caught here: a failure reaches the caller before any of the state has changed.
    auto accounts = LocalDbService::getLocalAccounts();
    // Has to be worked out before the list is moved into the state on the next line.
    std::optional<Account> target = selectionAfterSync(state.selectedAccount(), accounts);
    state.putAccounts(std::move(accounts));
    if (!target) {
        state.clearAccount();
        host.requestRefresh();
        return;
    }
    // A filter stays on across a run, like after any other reload, but only on the account it
    // was set for.
    state.chooseAccount(std::move(*target));
    host.requestRefresh();
    startRegisterRead({.scroll = RegisterReload::Scroll::keepOffset,
                       .showFailure = true,
                       .operation = "reloading after a sync run"});
}

void RegisterController::resetForNewOwner() {
    // Suggestions and accounts of the old owner must not stay on the page while the new owner's
    // data is downloaded. No read starts here; showNewOwnerAccounts fills the page once the
    // download is done.
    lastSuggestions.reset();
    state.clearAccount();
    state.putAccounts({});
    host.requestRefresh();
}

void RegisterController::showNewOwnerAccounts(std::vector<Account> accounts) {
    // Noted, and the first account copied, before the list is moved away below. An empty list
    // leaves the page without an account, as resetForNewOwner left it.
    const bool selected = !accounts.empty();
    if (selected) {
        state.chooseAccount(accounts.front());
    }
    state.putAccounts(std::move(accounts));
    host.requestRefresh();
    if (selected) {
        // As when an account is chosen: its latest rows.
        startRegisterRead({.scroll = RegisterReload::Scroll::toEnd,
                           .showFailure = true,
                           .firstRows = FirstRows::newest,
                           .operation = "loading the register"});
    }
}

void RegisterController::startRegisterRead(RegisterReload reload) {
    // readAndShowRegister dereferences the selected account without a check, so this test is its
    // precondition. The read is launched and not awaited: callers go on before the rows arrive.
    if (state.selectedAccount()) {
        launchFlow(readAndShowRegister(std::move(reload)), "register read");
    }
}

QCoro::Task<> RegisterController::readAndShowRegister(RegisterReload reload) {
    // Account, ticket and scroll offset are taken before the first wait, since the user can choose
    // another account or scroll while the store works. The account is a copy for the same reason.
    const Account selected = *state.selectedAccount();
    const RowsRead read = state.beginRowsRead(reload.change);
    const std::optional<int> savedOffset = view.scrollOffset();
    QPointer<RegisterController> self(this);
    // Lives until the coroutine ends, so each return below also ends the wait it counts.
    const StoreWork work(*this);
    RegisterReadResult result;
    try {
        result = co_await onStoreThread(registerReadWork(selected, state.filterFor(selected.id),
                                                         read.reading, read.loaded,
                                                         reload.withAccounts, reload.firstRows));
    } catch (const std::exception& error) {
        // The failure of an outdated read is neither logged nor shown, as its rows would not have
        // been used either. For the latest read, showFailure decides whether the failure replaces
        // the rows or is only logged.
        if (self && state.isLatestRowsRead(read.ticket)) {
            logFailure(reload.operation, error);
            if (reload.showFailure) {
                state.rowsFailed(error.what());
                host.requestRefresh();
            }
        }
        co_return;
    }
    // A later read, or rows put meanwhile by a sync run, take the place of these.
    if (!self || !state.isLatestRowsRead(read.ticket)) {
        co_return;
    }
    if (result.accounts) {
        // Selection and list come from the same read, which also replaces the bare id left by
        // chooseAccountById with the full record.
        state.chooseAccount(std::move(result.selection));
        state.putAccounts(std::move(*result.accounts));
    }
    // Goes by the reading the result reports, not the one requested. Rows from a date on replace
    // that part of the register, remaining rows complete what is there, and anything else replaces
    // all rows.
    if (const auto* from = std::get_if<RegisterChangedFrom>(&result.reading)) {
        state.putRowsFrom(from->date, std::move(*result.rows));
    } else if (reload.readsRemainingRows) {
        state.putRemainingRows(std::move(*result.rows));
    } else {
        state.putRows(std::move(*result.rows));
    }
    state.putReconciledThrough(std::move(result.reconciledThrough));
    host.requestRefresh();
    readSuggestionsAhead();
    if (reload.scroll == RegisterReload::Scroll::toEnd) {
        view.scrollToBottom();
    } else if (reload.scroll == RegisterReload::Scroll::keepOffset && savedOffset) {
        // The offset was taken before the read, so the user returns to the same place after the
        // rows were replaced.
        view.restoreScrollOffset(*savedOffset);
    }
    std::optional<std::string> rowToShow = std::move(reload.rowToShow);
    // Once shown, the row is forgotten, so the follow-up read does not scroll back to it after the
    // user has moved on.
    if (rowToShow && showRowIfRead(*rowToShow)) {
        rowToShow.reset();
    }
    if (state.unreadRows().any()) {
        // The rows shown stay in place while the rest fill in around them.
        startRegisterRead({.readsRemainingRows = true,
                           .rowToShow = std::move(rowToShow),
                           .operation = reload.operation});
    }
}

bool RegisterController::showRowIfRead(const std::string& id) {
    // Rows may not have been read yet, or their read may have failed; the caller then gets false,
    // the same answer as for a row that is not among them.
    const auto rows = state.rows() ? state.rows()->value() : nullptr;
    if (!rows) {
        return false;
    }
    const auto row = std::find_if(rows->begin(), rows->end(),
                                  [&id](const RegisterTransaction& read) { return read.id == id; });
    if (row == rows->end()) {
        return false;
    }
    state.chooseRow(*row);
    host.requestRefresh();
    view.scrollToTransaction(id);
    return true;
}

QCoro::Task<> RegisterController::showAccountsDialog() {
    QPointer<RegisterController> self(this);
    ScopedDialog<AccountsDialog> dialog(
        new AccountsDialog(host.dialogParent(), host.formats().money));
    const int result = co_await openAndWait(dialog.get());
    // Closed with "Close" only; a dismissed dialog changes nothing here.
    if (!self || result != QDialog::Accepted) {
        co_return;
    }
    emit changeWritten();
    // Read on the store thread, after every change the dialog handed to it.
    std::vector<Account> accounts;
    try {
        accounts = co_await onStoreThread(&LocalDbService::getLocalAccounts);
    } catch (const std::exception& error) {
        logFailure("reloading accounts", error);
        co_return;
    }
    if (!self) {
        co_return;
    }
    // Worked out while the list is still here; the next line moves it into the state.
    std::optional<Account> selection =
        selectionAfterAccountsChanged(state.selectedAccount(), accounts);
    state.putAccounts(std::move(accounts));
    if (selection) {
        state.chooseAccount(std::move(*selection));
    } else {
        state.clearAccount();
    }
    host.requestRefresh();
    // Does nothing when the selection was cleared above.
    startRegisterRead({.showFailure = true, .operation = "loading the register"});
}

QCoro::Task<> RegisterController::addAccount() {
    QPointer<RegisterController> self(this);
    ScopedDialog<AccountFormDialog> form(
        new AccountFormDialog(host.dialogParent(), std::nullopt, host.formats().money));
    const int result = co_await openAndWait(form.get());
    // The form is tested as well as the controller, because it is read again below and may have
    // gone during the wait.
    if (!self || !form || result != QDialog::Accepted) {
        co_return;
    }
    std::string accountId;
    try {
        // Scoped to the try block, so the wait is over before a failure message is shown or the
        // new account's register is read.
        const StoreWork work(*this);
        accountId = co_await onStoreThread(addAccountWork(form->accepted()));
    } catch (const std::exception& error) {
        logFailure("adding an account", error);
        // The failure is logged either way, but the message needs the host, which is reached
        // through the controller.
        if (self) {
            host.showTransientMessage(QStringLiteral("The account could not be added: ") +
                                      toQString(errorText(error)));
        }
        co_return;
    }
    if (self) {
        showImportedAccount(accountId);
    }
}
