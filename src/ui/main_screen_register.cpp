// The register page's flows: choosing an account, filtering, and reloading what the page shows.

#include "ui/main_screen.h"

#include "common/dev_log.h"
#include "rules/account_selection.h"
#include "services/store/local_db_service.h"
#include "services/store_thread/store_thread.h"
#include "ui/dialog_flow.h"
#include "ui/dialogs/accounts_dialog.h"
#include "ui/flow_launcher.h"
#include "ui/register_page.h"

#include <QPointer>
#include <QTimer>
#include <functional>

namespace {

void logFailure(std::string_view operation, const std::exception& error) {
    devLog("REGISTER PAGE: " + std::string(operation) + " failed: " + error.what());
}

// More than a window of any size shows at once: the rest of a long register can be read after.
constexpr std::size_t rowsAtOneEnd = 300;

VisibleRows readRegisterEnd(const std::string& accountId, FirstRows end) {
    auto [rows, count] = LocalDbService::getLocalTransactionsAtEnd(
        accountId,
        end == FirstRows::oldest ? LocalDbService::RegisterEnd::first
                                 : LocalDbService::RegisterEnd::last,
        rowsAtOneEnd);
    const std::size_t unread = count - rows.size();
    return {.rows = std::move(rows),
            .matchingCount = {},
            .unread = end == FirstRows::oldest ? UnreadRows{.before = 0, .after = unread}
                                               : UnreadRows{.before = unread, .after = 0}};
}

// The rows of `accountId` through `criteria`; only those dated `fromDate` or later when one is
// given, or only `firstRows` of a whole register. Runs on any thread: it reads nothing of the
// window.
VisibleRows readRows(const std::string& accountId,
                     std::optional<TransactionSearchCriteria> criteria,
                     const std::optional<std::string>& fromDate, FirstRows firstRows) {
    if (!criteria || criteria->isEmpty()) {
        if (!fromDate && firstRows != FirstRows::all) {
            return readRegisterEnd(accountId, firstRows);
        }
        return {.rows = fromDate ? LocalDbService::getLocalTransactionsFrom(accountId, *fromDate)
                                 : LocalDbService::getLocalTransactions(accountId),
                .matchingCount = {}};
    }
    if (fromDate && (!criteria->dateFrom || *criteria->dateFrom < *fromDate)) {
        criteria->dateFrom = fromDate;
    }
    auto rows = LocalDbService::searchLocalTransactions(accountId, *criteria);
    const auto count = static_cast<std::int64_t>(rows.size());
    return {.rows = std::move(rows), .matchingCount = count};
}

// What one read on the store thread brings back: the account list when it was asked for (with
// the selection refreshed from it), and the rows the read had to read (none for one changed row,
// which the change handed over already).
struct RegisterReadResult {
    std::optional<std::vector<Account>> accounts;
    Account selection;
    RegisterChange reading;
    std::optional<VisibleRows> rows;
    std::optional<std::string> reconciledThrough; // of the selection
};

// The register after a change that wrote `written`, laid over the `loaded` rows; read whole when
// they no longer take it.
VisibleRows readAfterWrites(const std::string& accountId,
                            const std::vector<RegisterTransaction>& loaded,
                            const RegisterRowsChanged& written) {
    auto rows = rowsAfterChange(
        loaded, written, LocalDbService::getLocalTransactionsWithIds(accountId, written.ids));
    if (!rows) {
        devLog("REGISTER PAGE: the loaded rows did not take a change; reading them all");
        return readRows(accountId, std::nullopt, std::nullopt, FirstRows::all);
    }
    return {.rows = std::move(*rows), .matchingCount = {}};
}

RegisterReadResult readRegister(Account selected, std::optional<TransactionSearchCriteria> filter,
                                RegisterChange reading, RowsRead::LoadedRows loaded,
                                bool withAccounts, FirstRows firstRows) {
    RegisterReadResult result{
        .accounts = {}, .selection = selected, .reading = reading, .rows = {}};
    if (withAccounts) {
        result.accounts = LocalDbService::getLocalAccounts();
        result.selection = refreshedSelection(selected, *result.accounts);
        if (result.selection.id != selected.id) {
            // Another account is shown, with no filter: everything of it is read.
            result.reading = WholeRegister{};
            filter.reset();
        }
    }
    if (std::holds_alternative<WholeRegister>(result.reading)) {
        result.rows = readRows(result.selection.id, filter, std::nullopt, firstRows);
    } else if (const auto* from = std::get_if<RegisterChangedFrom>(&result.reading)) {
        result.rows = readRows(result.selection.id, filter, from->date, FirstRows::all);
    } else if (const auto* written = std::get_if<RegisterRowsChanged>(&result.reading)) {
        result.rows = readAfterWrites(result.selection.id, *loaded, *written);
    }
    result.reconciledThrough = LocalDbService::getReconciledThrough(result.selection.id);
    return result;
}

// The read as work for the store thread. Made here rather than as a lambda inside the coroutine
// that awaits it (see onStoreThread).
std::function<RegisterReadResult()>
registerReadWork(Account selected, std::optional<TransactionSearchCriteria> filter,
                 RegisterChange reading, RowsRead::LoadedRows loaded, bool withAccounts,
                 FirstRows firstRows) {
    return [=] { return readRegister(selected, filter, reading, loaded, withAccounts, firstRows); };
}

} // namespace

void MainScreen::selectAccount(Account account) {
    state.page.chooseAccount(std::move(account));
    refresh(); // the register keeps its present rows until the new ones are read
    startRegisterRead({.scroll = RegisterReload::Scroll::toEnd,
                       .firstRows = FirstRows::newest,
                       .operation = "selecting an account"});
}

void MainScreen::selectFirstAccountIfNone() {
    // The first time accounts are listed, the first one is selected without a click.
    if (auto first = state.page.firstAccountToSelect()) {
        state.page.chooseAccount(std::move(*first));
        startRegisterRead({.showFailure = true,
                           .firstRows = FirstRows::oldest,
                           .operation = "loading the register"});
    }
}

void MainScreen::refreshAll() {
    refreshAfterChange(WholeRegister{});
}

void MainScreen::refreshAfterRowsChanged(const LocalTransactionMutationResult& changed) {
    refreshAfterChange(registerChangeOf(changed, state.page.selectedAccountId()));
}

void MainScreen::refreshAfterChange(const RegisterChange& change) {
    startRegisterRead({.change = change,
                       .withAccounts = true,
                       .scroll = RegisterReload::Scroll::keepOffset,
                       .operation = "reloading the page"});
}

bool MainScreen::hasStoreWorkInFlight() const {
    return storeWorkInFlight > 0;
}

MainScreen::StoreWork::StoreWork(MainScreen& window)
    : screen(&window) {
    if (window.storeWorkInFlight++ == 0) {
        window.storeBusyDelay->start();
    }
}

MainScreen::StoreWork::~StoreWork() {
    if (!screen || --screen->storeWorkInFlight > 0) {
        return;
    }
    screen->storeBusyDelay->stop();
    if (screen->state.isStoreBusy) {
        screen->state.isStoreBusy = false;
        screen->refresh();
    }
}

MainScreen::SoleFlow::SoleFlow(MainScreen& window, bool State::*running)
    : screen(&window)
    , running(running)
    , owns(!(window.state.*running)) {
    window.state.*running = true;
}

MainScreen::SoleFlow::~SoleFlow() {
    if (owns && screen) {
        screen->state.*running = false;
    }
}

void MainScreen::showStoreBusyIfStillWorking() {
    if (storeWorkInFlight > 0 && !state.isStoreBusy) {
        state.isStoreBusy = true;
        refresh();
    }
}

void MainScreen::startRegisterRead(RegisterReload reload) {
    if (state.page.selectedAccount()) {
        launchFlow(readAndShowRegister(std::move(reload)), "register read");
    }
}

QCoro::Task<> MainScreen::readAndShowRegister(RegisterReload reload) {
    const Account selected = *state.page.selectedAccount();
    const RowsRead read = state.page.beginRowsRead(reload.change);
    const std::optional<int> savedOffset = registerPage->scrollOffset();
    QPointer<MainScreen> self(this);
    const StoreWork work(*this);
    RegisterReadResult result;
    try {
        result = co_await onStoreThread(
            registerReadWork(selected, state.page.filterFor(selected.id), read.reading, read.loaded,
                             reload.withAccounts, reload.firstRows));
    } catch (const std::exception& error) {
        if (self && state.page.isLatestRowsRead(read.ticket)) {
            logFailure(reload.operation, error);
            if (reload.showFailure) {
                state.page.rowsFailed(error.what());
                refresh();
            }
        }
        co_return;
    }
    // A later read, or rows put meanwhile by a sync run, take the place of these.
    if (!self || !state.page.isLatestRowsRead(read.ticket)) {
        co_return;
    }
    if (result.accounts) {
        state.page.chooseAccount(std::move(result.selection));
        state.page.putAccounts(std::move(*result.accounts));
    }
    if (const auto* from = std::get_if<RegisterChangedFrom>(&result.reading)) {
        state.page.putRowsFrom(from->date, std::move(*result.rows));
    } else if (reload.readsRemainingRows) {
        state.page.putRemainingRows(std::move(*result.rows));
    } else {
        state.page.putRows(std::move(*result.rows));
    }
    state.page.putReconciledThrough(std::move(result.reconciledThrough));
    refresh();
    readSuggestionsAhead();
    if (reload.scroll == RegisterReload::Scroll::toEnd) {
        registerPage->scrollToBottom();
    } else if (reload.scroll == RegisterReload::Scroll::keepOffset && savedOffset) {
        registerPage->restoreScrollOffset(*savedOffset);
    }
    if (state.page.unreadRows().any()) {
        // The rows shown stay in place while the rest fill in around them.
        startRegisterRead({.readsRemainingRows = true, .operation = reload.operation});
    }
}

QCoro::Task<> MainScreen::showAccountsDialog() {
    QPointer<MainScreen> self(this);
    ScopedDialog<AccountsDialog> dialog(new AccountsDialog(this));
    const int result = co_await openAndWait(dialog.get());
    // Closed with "Close" only; a dismissed dialog changes nothing here.
    if (!self || result != QDialog::Accepted) {
        co_return;
    }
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
    std::optional<Account> selection =
        selectionAfterAccountsChanged(state.page.selectedAccount(), accounts);
    state.page.putAccounts(std::move(accounts));
    if (selection) {
        state.page.chooseAccount(std::move(*selection));
    } else {
        state.page.clearAccount();
    }
    refresh();
    startRegisterRead({.showFailure = true, .operation = "loading the register"});
}

void MainScreen::applyRegisterFilter(std::optional<TransactionSearchCriteria> criteria) {
    const auto accountId = state.page.selectedAccountId();
    if (!accountId) {
        return;
    }
    const bool filterRemoved = !criteria;
    state.page.setFilter(std::move(criteria));
    startRegisterRead(
        {.scroll = filterRemoved ? RegisterReload::Scroll::toEnd : RegisterReload::Scroll::stay,
         .operation = "filtering the register"});
}
