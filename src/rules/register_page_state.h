#pragma once

#include "models/account.h"
#include "models/async_load.h"
#include "models/register_transaction.h"
#include "models/transaction_search_criteria.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The rows the register shows for one account: its whole register, or the matches of a filter
// with their count.
struct VisibleRows {
    std::vector<RegisterTransaction> rows;
    std::optional<std::int64_t> matchingCount; // set only for a filter with conditions
};

// What the register page shows, with the rules that tie its parts together: a filter belongs to
// the account it was set on, rows belong to the selected account, and new rows clear the chosen
// row (it may no longer exist). The scroll offset lives with the table that scrolls.
class RegisterPageState {
public:
    using Accounts = AsyncLoad<std::vector<Account>>;
    using Rows = AsyncLoad<std::vector<RegisterTransaction>>;

    const Accounts& accounts() const { return accountList; }
    const std::optional<Account>& selectedAccount() const { return account; }
    std::optional<std::string> selectedAccountId() const;
    // None when no account is selected.
    const std::optional<Rows>& rows() const { return rowsLoad; }
    const std::optional<RegisterTransaction>& selectedRow() const { return chosenRow; }
    const std::optional<TransactionSearchCriteria>& filter() const { return criteria; }
    std::optional<std::int64_t> matchingCount() const { return matching; }

    // The filter rows of `accountId` are read with: the present one for the selected account,
    // none for any other.
    std::optional<TransactionSearchCriteria> filterFor(const std::string& accountId) const;

    void putAccounts(std::vector<Account> accounts);
    void accountsFailed(std::string error);

    // Another account drops the filter; the same account (a fresh record) keeps it. The chosen
    // row is cleared, and the present rows stay until putRows brings the account's own.
    void chooseAccount(Account account);
    // The first listed account when none is selected; none when one is or the list is empty.
    std::optional<Account> firstAccountToSelect() const;
    // No account, rows, chosen row or filter.
    void clearAccount();

    // A filter, or none to drop it (and its count). The rows follow with putRows.
    void setFilter(std::optional<TransactionSearchCriteria> filter);

    void putRows(VisibleRows rows);
    void rowsFailed(std::string error);

    void chooseRow(std::optional<RegisterTransaction> row);

private:
    Accounts accountList = Accounts::loading();
    std::optional<Account> account;
    std::optional<Rows> rowsLoad;
    std::optional<RegisterTransaction> chosenRow;
    std::optional<TransactionSearchCriteria> criteria;
    std::optional<std::int64_t> matching;
};
