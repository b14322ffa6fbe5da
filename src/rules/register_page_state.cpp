#include "rules/register_page_state.h"

#include <algorithm>
#include <iterator>

RegisterChange registerChangeOf(const LocalTransactionMutationResult& changed,
                                const std::optional<std::string>& accountId) {
    const TransactionPosition* position = accountId ? changed.positionFor(*accountId) : nullptr;
    if (!position) {
        return WholeRegister{};
    }
    return RegisterChangedFrom{position->transactionDate};
}

RegisterChange mergedChange(const RegisterChange& earlier, const RegisterChange& later) {
    if (std::holds_alternative<WholeRegister>(earlier) ||
        std::holds_alternative<WholeRegister>(later)) {
        return WholeRegister{};
    }
    const auto* earlierRow = std::get_if<RegisterRowChanged>(&earlier);
    const auto* laterRow = std::get_if<RegisterRowChanged>(&later);
    if (earlierRow && laterRow && earlierRow->row.id == laterRow->row.id) {
        return later;
    }
    const auto dateOf = [](const RegisterChange& change) {
        const auto* row = std::get_if<RegisterRowChanged>(&change);
        return row ? row->row.transactionDate : std::get<RegisterChangedFrom>(change).date;
    };
    return RegisterChangedFrom{std::min(dateOf(earlier), dateOf(later))};
}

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
    unread = {};
    rowsReplaced();
    chosenRow.reset();
    setFilter(std::nullopt);
    cutOff.reset();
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
    unread = visible.unread;
    chosenRow.reset();
    rowsReplaced();
}

void RegisterPageState::putRemainingRows(VisibleRows visible) {
    auto chosen = std::move(chosenRow);
    putRows(std::move(visible));
    if (!chosen) {
        return;
    }
    const auto& rows = *rowsLoad->value();
    const auto found = std::find_if(rows.begin(), rows.end(),
                                    [&chosen](const auto& row) { return row.id == chosen->id; });
    if (found != rows.end()) {
        chosenRow = *found;
    }
}

void RegisterPageState::rowsReplaced() {
    ++rowsVersion;
    unshownChange.reset();
}

RowsRead RegisterPageState::beginRowsRead(const RegisterChange& change) {
    RegisterChange reading = unshownChange ? mergedChange(*unshownChange, change) : change;
    const auto loaded = rowsLoad ? rowsLoad->value() : nullptr;
    const auto* row = std::get_if<RegisterRowChanged>(&reading);
    if (!loaded || unread.any() || (row && !canReplaceRow(row->row))) {
        reading = WholeRegister{};
    }
    unshownChange = reading;
    return {.ticket = ++rowsVersion, .reading = std::move(reading)};
}

bool RegisterPageState::putRowsFrom(const std::string& fromDate, VisibleRows tail) {
    const auto loaded = rowsLoad ? rowsLoad->value() : nullptr;
    if (!loaded || unread.any()) {
        return false;
    }
    // Loaded rows are in register order, which starts with the date.
    const auto kept = std::lower_bound(loaded->begin(), loaded->end(), fromDate,
                                       [](const RegisterTransaction& row, const std::string& date) {
                                           return row.transactionDate < date;
                                       });
    std::vector<RegisterTransaction> rows;
    rows.reserve(static_cast<std::size_t>(kept - loaded->begin()) + tail.rows.size());
    rows.insert(rows.end(), loaded->begin(), kept);
    rows.insert(rows.end(), std::make_move_iterator(tail.rows.begin()),
                std::make_move_iterator(tail.rows.end()));
    const auto keptCount = static_cast<std::int64_t>(kept - loaded->begin());
    putRows({.rows = std::move(rows),
             .matchingCount = tail.matchingCount ? std::optional(keptCount + *tail.matchingCount)
                                                 : std::nullopt});
    return true;
}

std::optional<std::size_t>
RegisterPageState::replaceableIndex(const RegisterTransaction& row) const {
    const auto loaded = rowsLoad ? rowsLoad->value() : nullptr;
    if (!loaded || unread.any() || (criteria && !criteria->isEmpty())) {
        return std::nullopt;
    }
    const auto found = std::find_if(loaded->begin(), loaded->end(), [&row](const auto& present) {
        return present.id == row.id && present.transactionDate == row.transactionDate;
    });
    if (found == loaded->end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found - loaded->begin());
}

bool RegisterPageState::canReplaceRow(const RegisterTransaction& row) const {
    return replaceableIndex(row).has_value();
}

bool RegisterPageState::replaceRow(RegisterTransaction row) {
    const auto index = replaceableIndex(row);
    if (!index) {
        return false;
    }
    std::vector<RegisterTransaction> rows(*rowsLoad->value());
    rows[*index] = std::move(row);
    putRows({.rows = std::move(rows), .matchingCount = matching});
    return true;
}

void RegisterPageState::rowsFailed(std::string error) {
    rowsLoad = Rows::failed(std::move(error));
    unread = {};
    chosenRow.reset();
    rowsReplaced();
}

void RegisterPageState::chooseRow(std::optional<RegisterTransaction> row) {
    chosenRow = std::move(row);
}
