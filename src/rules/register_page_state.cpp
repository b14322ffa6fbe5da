#include "rules/register_page_state.h"

std::optional<std::string> RegisterPageState::selectedAccountId() const {
    return account ? std::optional(account->id) : std::nullopt;
}

std::optional<TransactionSearchCriteria>
RegisterPageState::filterFor(const std::string& accountId) const {
    return selectedAccountId() == accountId ? criteria : std::nullopt;
}

void RegisterPageState::putAccounts(std::vector<Account> accounts) {
    accountList = Accounts::loaded(std::move(accounts));
}

void RegisterPageState::accountsFailed(std::string error) {
    accountList = Accounts::failed(std::move(error));
}

void RegisterPageState::chooseAccount(Account chosen) {
    if (selectedAccountId() != chosen.id) {
        setFilter(std::nullopt);
    }
    account = std::move(chosen);
    chosenRow.reset();
}

std::optional<Account> RegisterPageState::firstAccountToSelect() const {
    const auto listed = accountList.value();
    if (account || !listed || listed->empty()) {
        return std::nullopt;
    }
    return listed->front();
}

void RegisterPageState::clearAccount() {
    account.reset();
    rowsLoad.reset();
    chosenRow.reset();
    setFilter(std::nullopt);
}

void RegisterPageState::setFilter(std::optional<TransactionSearchCriteria> filter) {
    criteria = std::move(filter);
    if (!criteria) {
        matching.reset();
    }
}

void RegisterPageState::putRows(VisibleRows visible) {
    rowsLoad = Rows::loaded(std::move(visible.rows));
    matching = visible.matchingCount;
    chosenRow.reset();
}

void RegisterPageState::rowsFailed(std::string error) {
    rowsLoad = Rows::failed(std::move(error));
    chosenRow.reset();
}

void RegisterPageState::chooseRow(std::optional<RegisterTransaction> row) {
    chosenRow = std::move(row);
}
