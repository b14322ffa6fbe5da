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

VisibleRows MainScreen::readVisibleRows(const std::string& accountId,
                                        const std::optional<std::string>& fromDate) const {
    auto criteria = state.page.filterFor(accountId);
    if (!criteria || criteria->isEmpty()) {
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

RegisterChange MainScreen::applicableChange(const RegisterChange& change) const {
    // Only loaded rows can be kept, and only a row still in its place can be replaced.
    const bool loaded = state.page.rows() && state.page.rows()->value();
    const auto* row = std::get_if<RegisterRowChanged>(&change);
    if (!loaded || (row && !state.page.canReplaceRow(row->row))) {
        return WholeRegister{};
    }
    return change;
}

void MainScreen::refreshAll() {
    refreshAfterChange(WholeRegister{});
}

void MainScreen::refreshAfterRowsChanged(const LocalTransactionMutationResult& changed) {
    refreshAfterChange(registerChangeOf(changed, state.page.selectedAccountId()));
}

void MainScreen::refreshAfterChange(const RegisterChange& change) {
    const auto& selected = state.page.selectedAccount();
    if (!selected) {
        return;
    }
    const std::optional<int> savedOffset = registerPage->scrollOffset();
    try {
        auto accounts = LocalDbService::getLocalAccounts();
        Account refreshed = refreshedSelection(*selected, accounts);
        // Everything is read before anything shown changes, so a failed read leaves the page
        // as it was.
        const RegisterChange reading =
            refreshed.id == selected->id ? applicableChange(change) : WholeRegister{};
        std::optional<VisibleRows> rows;
        if (std::holds_alternative<WholeRegister>(reading)) {
            rows = readVisibleRows(refreshed.id);
        } else if (const auto* from = std::get_if<RegisterChangedFrom>(&reading)) {
            rows = readVisibleRows(refreshed.id, from->date);
        }
        state.page.chooseAccount(std::move(refreshed));
        state.page.putAccounts(std::move(accounts));
        if (const auto* from = std::get_if<RegisterChangedFrom>(&reading)) {
            state.page.putRowsFrom(from->date, std::move(*rows));
        } else if (const auto* changed = std::get_if<RegisterRowChanged>(&reading)) {
            state.page.replaceRow(changed->row);
        } else {
            state.page.putRows(std::move(*rows));
        }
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
