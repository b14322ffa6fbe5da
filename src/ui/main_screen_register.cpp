// The register page: choosing an account, reloading what the page shows, and drawing it.

#include "common/dev_log.h"
#include "rules/account_selection.h"
#include "rules/register_texts.h"
#include "services/store/local_db_service.h"
#include "services/sync/sync_status.h"
#include "ui/account_panel.h"
#include "ui/dialog_flow.h"
#include "ui/dialogs/accounts_dialog.h"
#include "ui/main_screen.h"
#include "ui/register_header_strip.h"
#include "ui/register_table_model.h"
#include "ui/register_table_view.h"
#include "ui/register_toolbar.h"
#include "ui/theme.h"
#include "ui/title_bar.h"

#include <QPointer>
#include <QTimer>

namespace {

void logFailure(std::string_view operation, const std::exception& error) {
    devLog("REGISTER PAGE: " + std::string(operation) + " failed: " + error.what());
}

} // namespace

void MainScreen::selectAccount(Account account) {
    if (selectedAccountId() != account.id) {
        state.activeSearchCriteria.reset();
        state.matchingTransactionCount.reset();
    }
    const std::string accountId = account.id;
    state.selectedAccount = std::move(account);
    state.selectedTransaction.reset();
    refresh(); // the register keeps its present rows until the new ones are read
    try {
        auto rows = loadVisibleTransactions(accountId);
        state.transactionsLoad =
            AsyncLoad<std::vector<RegisterTransaction>>::loaded(std::move(rows));
    } catch (const std::exception& error) {
        logFailure("selecting an account", error);
        return;
    }
    refresh();
    scrollToBottom();
}

std::vector<RegisterTransaction> MainScreen::loadVisibleTransactions(const std::string& accountId) {
    const auto criteria = state.activeSearchCriteria;
    if (!criteria || criteria->isEmpty()) {
        auto rows = LocalDbService::getLocalTransactions(accountId);
        state.matchingTransactionCount.reset();
        return rows;
    }
    auto rows = LocalDbService::searchLocalTransactions(accountId, *criteria);
    state.matchingTransactionCount = static_cast<std::int64_t>(rows.size());
    return rows;
}

void MainScreen::refreshAll() {
    if (!state.selectedAccount) {
        return;
    }
    std::optional<int> savedOffset;
    if (registerTable->isRowListShown()) {
        savedOffset = registerTable->scrollOffset();
    }
    try {
        auto accounts = LocalDbService::getLocalAccounts();
        Account refreshed = refreshedSelection(*state.selectedAccount, accounts);
        auto rows = loadVisibleTransactions(refreshed.id);
        state.selectedAccount = std::move(refreshed);
        state.accountsLoad = AsyncLoad<std::vector<Account>>::loaded(std::move(accounts));
        state.transactionsLoad =
            AsyncLoad<std::vector<RegisterTransaction>>::loaded(std::move(rows));
        state.selectedTransaction.reset();
    } catch (const std::exception& error) {
        logFailure("reloading the page", error);
        return;
    }
    refresh();
    if (savedOffset) {
        restoreTransactionScrollOffset(*savedOffset);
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
    const auto previousId = selectedAccountId();
    try {
        auto accounts = LocalDbService::getLocalAccounts();
        state.selectedAccount = selectionAfterAccountsChanged(state.selectedAccount, accounts);
        state.accountsLoad = AsyncLoad<std::vector<Account>>::loaded(std::move(accounts));
    } catch (const std::exception& error) {
        logFailure("reloading accounts", error);
        co_return;
    }
    if (selectedAccountId() != previousId) {
        state.activeSearchCriteria.reset();
        state.matchingTransactionCount.reset();
    }
    state.transactionsLoad.reset();
    if (state.selectedAccount) {
        state.transactionsLoad = loadRegister(state.selectedAccount->id);
    }
    state.selectedTransaction.reset();
    refresh();
}

void MainScreen::applyRegisterFilter(std::optional<TransactionSearchCriteria> criteria) {
    if (!state.selectedAccount) {
        return;
    }
    state.activeSearchCriteria = std::move(criteria);
    if (!state.activeSearchCriteria) {
        state.matchingTransactionCount.reset();
    }
    try {
        auto rows = loadVisibleTransactions(state.selectedAccount->id);
        state.transactionsLoad =
            AsyncLoad<std::vector<RegisterTransaction>>::loaded(std::move(rows));
    } catch (const std::exception& error) {
        logFailure("filtering the register", error);
        return;
    }
    state.selectedTransaction.reset();
    refresh();
    if (!state.activeSearchCriteria) {
        scrollToBottom();
    }
}

void MainScreen::scrollToBottom(int attemptsRemaining) {
    // The timer's context ends the attempt when the window is gone.
    QTimer::singleShot(0, this, [this, attemptsRemaining] {
        if (registerTable->isRowListShown()) {
            registerTable->jumpToBottom();
        } else if (attemptsRemaining > 0) {
            scrollToBottom(attemptsRemaining - 1);
        }
    });
}

void MainScreen::restoreTransactionScrollOffset(int offset, int attemptsRemaining) {
    QTimer::singleShot(0, this, [this, offset, attemptsRemaining] {
        if (registerTable->isRowListShown()) {
            registerTable->jumpToOffset(offset);
        } else if (attemptsRemaining > 0) {
            restoreTransactionScrollOffset(offset, attemptsRemaining - 1);
        }
    });
}

AsyncLoad<std::vector<RegisterTransaction>> MainScreen::loadRegister(const std::string& accountId) {
    try {
        return AsyncLoad<std::vector<RegisterTransaction>>::loaded(
            loadVisibleTransactions(accountId));
    } catch (const std::exception& error) {
        return AsyncLoad<std::vector<RegisterTransaction>>::failed(error.what());
    }
}

std::optional<std::string> MainScreen::selectedAccountId() const {
    return state.selectedAccount ? std::optional(state.selectedAccount->id) : std::nullopt;
}

void MainScreen::refreshRegisterPage() {
    titleBar->setTrailingText(toQString(currentUserText(state.currentUserName)));
    drawAccountPanel(); // first: it may select the first account
    drawHeaderAndToolbar();
    drawRegister();
}

void MainScreen::drawAccountPanel() {
    if (state.accountsLoad.isLoading()) {
        accountPanel->showLoading();
        return;
    }
    if (const auto* error = state.accountsLoad.error()) {
        accountPanel->showError(toQString(accountsLoadErrorText(*error)));
        return;
    }
    const auto accounts = state.accountsLoad.value();
    // The first time accounts are listed, the first one is selected without a click.
    if (!state.selectedAccount && !accounts->empty()) {
        state.selectedAccount = accounts->front();
        state.activeSearchCriteria.reset();
        state.matchingTransactionCount.reset();
        state.transactionsLoad = loadRegister(accounts->front().id);
    }
    accountPanel->showAccounts(accounts, selectedAccountId());
}

void MainScreen::drawHeaderAndToolbar() {
    const auto& account = state.selectedAccount;
    const bool filterActive = state.activeSearchCriteria.has_value();
    headerStrip->setAccountName(account ? QString::fromStdString(account->name)
                                        : toQString(noAccountSelectedText));
    const auto filterLine = filterLineText(filterActive, state.matchingTransactionCount);
    headerStrip->setFilterLine(filterLine ? std::optional(toQString(*filterLine)) : std::nullopt);
    headerStrip->setBalance(account ? std::optional(account->currentBalance) : std::nullopt);
    const auto& progress = state.downloadProgress;
    headerStrip->setSyncProgress(
        progress ? std::optional(toQString(downloadProgressText(progress->first, progress->second)))
                 : std::nullopt);

    toolbar->setEditEnabled(state.selectedTransaction.has_value());
    toolbar->setCurrentSearch(toQString(currentSearchButtonText(state.activeSearchCriteria)),
                              filterActive, account.has_value());
    toolbar->setSyncing(state.isSyncing);
}

void MainScreen::drawRegister() {
    registerModel->setRowColorTheme(state.rowColorTheme);
    registerModel->setRegisterFontSize(state.registerFontSize);
    registerTable->setColumnWidthWeights(state.columnWidthWeights);

    RegisterLoadPhase phase = RegisterLoadPhase::none;
    std::string error;
    std::shared_ptr<const std::vector<RegisterTransaction>> rows;
    if (state.transactionsLoad) {
        rows = state.transactionsLoad->value();
        phase = state.transactionsLoad->isLoading() ? RegisterLoadPhase::loading
                : rows                              ? RegisterLoadPhase::loaded
                                                    : RegisterLoadPhase::failed;
        if (const auto* message = state.transactionsLoad->error()) {
            error = *message;
        }
    }
    if (phase != RegisterLoadPhase::loading) {
        registerModel->setRows(rows);
    }
    registerModel->setSelectedTransactionId(
        state.selectedTransaction ? std::optional(state.selectedTransaction->id) : std::nullopt);
    registerTable->showContent(registerAreaContent(phase, error, rows ? rows->size() : 0,
                                                   state.activeSearchCriteria.has_value()));
}

void MainScreen::onAccountClicked(int index) {
    const auto accounts = state.accountsLoad.value();
    if (accounts && index >= 0 && static_cast<std::size_t>(index) < accounts->size()) {
        selectAccount((*accounts)[static_cast<std::size_t>(index)]);
    }
}

void MainScreen::onRowClicked(int row) {
    state.selectedTransaction = registerModel->transactionAt(row);
    refresh();
}

void MainScreen::onClearedBoxClicked(int row) {
    toggleTransactionCleared(registerModel->transactionAt(row));
}
