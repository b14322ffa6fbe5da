// The register page's flows: choosing an account, filtering, and reloading what the page shows.

#include "ui/main_screen.h"

#include "common/dev_log.h"
#include "rules/account_selection.h"
#include "services/store/local_db_service.h"
#include "ui/dialog_flow.h"
#include "ui/dialogs/accounts_dialog.h"
#include "ui/register_page.h"

#include <QPointer>

namespace {

void logFailure(std::string_view operation, const std::exception& error) {
    devLog("REGISTER PAGE: " + std::string(operation) + " failed: " + error.what());
}

} // namespace

void MainScreen::selectAccount(Account account) {
    const std::string accountId = account.id;
    state.page.chooseAccount(std::move(account));
    refresh(); // the register keeps its present rows until the new ones are read
    try {
        state.page.putRows(readVisibleRows(accountId));
    } catch (const std::exception& error) {
        logFailure("selecting an account", error);
        return;
    }
    refresh();
    registerPage->scrollToBottom();
}

VisibleRows MainScreen::readVisibleRows(const std::string& accountId) const {
    const auto criteria = state.page.filterFor(accountId);
    if (!criteria || criteria->isEmpty()) {
        return {.rows = LocalDbService::getLocalTransactions(accountId), .matchingCount = {}};
    }
    auto rows = LocalDbService::searchLocalTransactions(accountId, *criteria);
    const auto count = static_cast<std::int64_t>(rows.size());
    return {.rows = std::move(rows), .matchingCount = count};
}

void MainScreen::loadRegister(const std::string& accountId) {
    try {
        state.page.putRows(readVisibleRows(accountId));
    } catch (const std::exception& error) {
        state.page.rowsFailed(error.what());
    }
}

void MainScreen::selectFirstAccountIfNone() {
    // The first time accounts are listed, the first one is selected without a click.
    if (auto first = state.page.firstAccountToSelect()) {
        const std::string accountId = first->id;
        state.page.chooseAccount(std::move(*first));
        loadRegister(accountId);
    }
}

void MainScreen::refreshAll() {
    const auto& selected = state.page.selectedAccount();
    if (!selected) {
        return;
    }
    const std::optional<int> savedOffset = registerPage->scrollOffset();
    try {
        auto accounts = LocalDbService::getLocalAccounts();
        Account refreshed = refreshedSelection(*selected, accounts);
        auto rows = readVisibleRows(refreshed.id);
        state.page.chooseAccount(std::move(refreshed));
        state.page.putAccounts(std::move(accounts));
        state.page.putRows(std::move(rows));
    } catch (const std::exception& error) {
        logFailure("reloading the page", error);
        return;
    }
    refresh();
    if (savedOffset) {
        registerPage->restoreScrollOffset(*savedOffset);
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
    std::optional<Account> selection;
    try {
        auto accounts = LocalDbService::getLocalAccounts();
        selection = selectionAfterAccountsChanged(state.page.selectedAccount(), accounts);
        state.page.putAccounts(std::move(accounts));
    } catch (const std::exception& error) {
        logFailure("reloading accounts", error);
        co_return;
    }
    if (selection) {
        const std::string accountId = selection->id;
        state.page.chooseAccount(std::move(*selection));
        loadRegister(accountId);
    } else {
        state.page.clearAccount();
    }
    refresh();
}

void MainScreen::applyRegisterFilter(std::optional<TransactionSearchCriteria> criteria) {
    const auto accountId = state.page.selectedAccountId();
    if (!accountId) {
        return;
    }
    const bool filterRemoved = !criteria;
    state.page.setFilter(std::move(criteria));
    try {
        state.page.putRows(readVisibleRows(*accountId));
    } catch (const std::exception& error) {
        logFailure("filtering the register", error);
        return;
    }
    refresh();
    if (filterRemoved) {
        registerPage->scrollToBottom();
    }
}
