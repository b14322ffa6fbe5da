// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/account.h"
#include "models/async_load.h"
#include "models/register_transaction.h"
#include "models/transaction_position.h"
#include "models/transaction_search_criteria.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// Rows of a long register not read yet, before and after the rows that were: a window first shows
// one end of the register and reads the rest after it.
struct UnreadRows {
    std::size_t before = 0;
    std::size_t after = 0;
    bool any() const { return before > 0 || after > 0; }
};

// Which rows of a whole register are read first: all of them, or only those at one end, which
// the window shows at once while it reads the rest.
enum class FirstRows { all, oldest, newest };

// The rows the register shows for one account: its whole register (or one end of it, with the
// number of rows not read yet), or the matches of a filter with their count.
struct VisibleRows {
    std::vector<RegisterTransaction> rows;
    std::optional<std::int64_t> matchingCount; // set only for a filter with conditions
    UnreadRows unread = {};
};

// What a change did to the selected register, so that the reload after it reads no more than
// it must.
struct WholeRegister {};     // not known: read it all
struct RegisterChangedFrom { // the rows dated this day or later may differ
    std::string date;
};
// The rows with these ids were written (added, edited or deleted). With `balances`, every row
// from a position on that `fromDate` is the date of, in its order and with its balance as now
// stored; without, no balance moved and the written rows stayed where they were.
struct RegisterRowsChanged {
    std::vector<std::string> ids;
    std::shared_ptr<const RecalculatedBalances> balances;
    std::string fromDate;
};
using RegisterChange = std::variant<WholeRegister, RegisterChangedFrom, RegisterRowsChanged>;

// One change covering both, `earlier` having been made first: the rows both wrote in place when
// neither moved a balance, else the whole register when either change is, else from the earlier
// date of the two.
RegisterChange mergedChange(const RegisterChange& earlier, const RegisterChange& later);

// A read of the register's rows that has begun: its ticket, and what it reads.
struct RowsRead {
    std::uint64_t ticket = 0;
    RegisterChange reading;
    // For written rows: the loaded rows the change is laid over (shared, never changed).
    using LoadedRows = std::shared_ptr<const std::vector<RegisterTransaction>>;
    LoadedRows loaded;
};

// The register after a change, from the rows loaded before it: `stored` (the selected account's
// rows among the change's ids, as now stored) put in, and with balances every row the balances
// name in their order, as stored when written, else as loaded, each with its new balance. None
// when a row is missing from both, which a change made while this one was read can cause. It
// copies every row, so for a long register it runs off the UI thread.
std::optional<std::vector<RegisterTransaction>>
rowsAfterChange(const std::vector<RegisterTransaction>& loaded, const RegisterRowsChanged& change,
                const std::vector<RegisterTransaction>& stored);

// What a change of rows did to the register of `accountId`: the rows it wrote with the balances
// it left there; else changed from the date of its earliest changed position there, or the whole
// register when the change names none for it.
RegisterChange registerChangeOf(const LocalTransactionMutationResult& changed,
                                const std::optional<std::string>& accountId);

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
    // The sum of the amounts of the rows a filter shows; none without a filter with conditions,
    // or when the sum leaves the 64-bit range.
    std::optional<std::int64_t> matchingTotal() const { return matchingSum; }
    // The quick filter's text: the present filter's, empty without one.
    std::string quickFilterText() const;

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
    // The rows of the whole register in place of one end of it: like putRows, but the chosen row
    // stays chosen when it is among them, since the user may have chosen it meanwhile.
    void putRemainingRows(VisibleRows rows);
    // The rows of the register not read yet (none when the loaded rows are all of them).
    UnreadRows unreadRows() const { return unread; }
    void rowsFailed(std::string error);
    // After a change that left every row dated before `fromDate` as it was (a change from a
    // position on that date): keeps those loaded rows and puts `tail`, the rows read from that
    // date on, after them. The chosen row is cleared as by putRows. False, changing nothing,
    // when no rows are loaded or only one end of the register is.
    bool putRowsFrom(const std::string& fromDate, VisibleRows tail);

    void chooseRow(std::optional<RegisterTransaction> row);

    // The date through which the shown rows are reconciled (the last finished statement's), none
    // before the first statement. Put together with the rows it was read with, so that the rows
    // of one account never show another's.
    const std::optional<std::string>& reconciledThrough() const { return cutOff; }
    void putReconciledThrough(std::optional<std::string> date) { cutOff = std::move(date); }

    // Rows are read off the UI thread and may arrive after later reads were begun. A read begins
    // here: what it must read is `change` together with the changes of earlier reads that were
    // overtaken before they were shown, or the whole register when the loaded rows cannot take
    // that (none, or one end of the register). Its rows may be put only while isLatestRowsRead
    // holds for its ticket: no read began after it and no rows were put since.
    RowsRead beginRowsRead(const RegisterChange& change);
    bool isLatestRowsRead(std::uint64_t ticket) const { return ticket == rowsVersion; }

private:
    bool holdsWholeUnfilteredRegister() const;
    void rowsReplaced();

    Accounts accountList = Accounts::loading();
    std::optional<Account> account;
    std::optional<Rows> rowsLoad;
    std::optional<RegisterTransaction> chosenRow;
    std::optional<TransactionSearchCriteria> criteria;
    std::optional<std::int64_t> matching;
    std::optional<std::int64_t> matchingSum;
    std::optional<std::string> cutOff;
    UnreadRows unread;
    std::uint64_t rowsVersion = 0;
    // The changes whose reads began but whose rows were not put yet.
    std::optional<RegisterChange> unshownChange;
};
