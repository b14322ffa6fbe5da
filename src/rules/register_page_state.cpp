// SPDX-License-Identifier: GPL-3.0-or-later

#include "rules/register_page_state.h"

#include "common/cents.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>
#include <unordered_set>

namespace {

// The written rows are read back by id; a change of more rows than this (an import) is read as a
// stretch of the register instead.
constexpr std::size_t mostRowsReadById = 100;

// The same change as a read of rows that knows nothing of the written ones.
RegisterChange withoutWrittenRows(const RegisterChange& change) {
    const auto* rows = std::get_if<RegisterRowsChanged>(&change);
    if (!rows) {
        return change;
    }
    // A change without balances carries no usable date, as registerChangeOf leaves it empty, so
    // only the whole register is sure to cover it.
    if (!rows->balances) {
        return WholeRegister{};
    }
    return RegisterChangedFrom{rows->fromDate};
}

// The sum of the rows' amounts; none when it leaves the 64-bit range.
std::optional<std::int64_t> sumOfAmounts(const std::vector<RegisterTransaction>& rows) {
    std::int64_t sum = 0;
    // An overflow costs only the sum: the rows can still be shown without it.
    try {
        for (const auto& row : rows) {
            sum = addCents(sum, row.amount);
        }
    } catch (const std::overflow_error&) {
        return std::nullopt;
    }
    return sum;
}

// The pointer leads into `stored` and is valid only as long as that vector is unchanged.
const RegisterTransaction* storedRowWithId(const std::vector<RegisterTransaction>& stored,
                                           const std::string& id) {
    const auto found = std::find_if(stored.begin(), stored.end(),
                                    [&id](const RegisterTransaction& row) { return row.id == id; });
    return found == stored.end() ? nullptr : &*found;
}

} // namespace

// Chooses the narrowest read that still covers the change: the written rows by id, else the
// register from the changed position's date, else the whole register.
RegisterChange registerChangeOf(const LocalTransactionMutationResult& changed,
                                const std::optional<std::string>& accountId) {
    if (!accountId) {
        return WholeRegister{};
    }
    const TransactionPosition* position = changed.positionFor(*accountId);
    if (!changed.changedIds.empty() && changed.changedIds.size() <= mostRowsReadById) {
        if (!position) {
            // Written without moving: an edit of texts or marks.
            return RegisterRowsChanged{.ids = changed.changedIds, .balances = {}, .fromDate = {}};
        }
        // Without balances for this account the written rows are not enough, as later rows may
        // carry other balances; the change then falls through to a read from the position's date.
        if (auto balances = changed.balancesFor(*accountId)) {
            return RegisterRowsChanged{.ids = changed.changedIds,
                                       .balances = std::move(balances),
                                       .fromDate = position->transactionDate};
        }
    }
    if (!position) {
        return WholeRegister{};
    }
    return RegisterChangedFrom{position->transactionDate};
}

// Gives one change that covers both. Dates can be compared only when both sides have one;
// otherwise the result widens to the whole register.
RegisterChange mergedChange(const RegisterChange& earlier, const RegisterChange& later) {
    const auto* earlierRows = std::get_if<RegisterRowsChanged>(&earlier);
    const auto* laterRows = std::get_if<RegisterRowsChanged>(&later);
    if (earlierRows && laterRows && !earlierRows->balances && !laterRows->balances) {
        // Neither moved a row or a balance (two marks set quickly): both written sets in place.
        RegisterRowsChanged both = *earlierRows;
        both.ids.insert(both.ids.end(), laterRows->ids.begin(), laterRows->ids.end());
        return both;
    }
    if (std::holds_alternative<RegisterRowsChanged>(earlier) ||
        std::holds_alternative<RegisterRowsChanged>(later)) {
        // Recurses once at most, since withoutWrittenRows never returns a RegisterRowsChanged.
        // Rows with balances from 2024-03-05 merged with a change from 2024-03-01 become a read
        // from 2024-03-01; rows without balances in the same place make it the whole register.
        return mergedChange(withoutWrittenRows(earlier), withoutWrittenRows(later));
    }
    if (std::holds_alternative<WholeRegister>(earlier) ||
        std::holds_alternative<WholeRegister>(later)) {
        return WholeRegister{};
    }
    return RegisterChangedFrom{std::min(std::get<RegisterChangedFrom>(earlier).date,
                                        std::get<RegisterChangedFrom>(later).date)};
}

std::optional<std::string> RegisterPageState::selectedAccountId() const {
    return account ? std::optional(account->id) : std::nullopt;
}

std::string RegisterPageState::quickFilterText() const {
    return criteria ? criteria->anyText : std::string();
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
    // A filter belongs to the account it was set for. Choosing the same account again keeps it and
    // only takes in the fresh account data.
    if (selectedAccountId() != chosen.id) {
        setFilter(std::nullopt);
    }
    account = std::move(chosen);
    chosenRow.reset();
}

std::optional<Account> RegisterPageState::firstAccountToSelect() const {
    // An account already selected is left alone, so reloading the list does not move the
    // selection.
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
    // The count and sum describe filtered rows, so they go with the filter. A new filter leaves
    // the old ones in place until putRows brings its own.
    if (!criteria) {
        matching.reset();
        matchingSum.reset();
    }
}

void RegisterPageState::putRows(VisibleRows visible) {
    // The sum must be taken before the next line moves the rows away.
    matchingSum = visible.matchingCount ? sumOfAmounts(visible.rows) : std::nullopt;
    rowsLoad = Rows::loaded(std::move(visible.rows));
    matching = visible.matchingCount;
    unread = visible.unread;
    chosenRow.reset();
    rowsReplaced();
}

void RegisterPageState::putRemainingRows(VisibleRows visible) {
    // Taken out first because putRows clears the chosen row. It is then found again by id and
    // replaced with the newly read row; if the id is gone, no row stays chosen.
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

// Raising the version makes the ticket of a read begun earlier differ from rowsVersion. The
// pending change is dropped because it belonged to the rows just replaced.
void RegisterPageState::rowsReplaced() {
    ++rowsVersion;
    unshownChange.reset();
}

RowsRead RegisterPageState::beginRowsRead(const RegisterChange& change) {
    // A change whose read has not been put yet is merged in, so that this read covers both and the
    // earlier one may be discarded.
    RegisterChange reading = unshownChange ? mergedChange(*unshownChange, change) : change;
    // Written rows can be laid only over the complete register: under a filter, an edit may make a
    // row start or stop matching.
    if (std::holds_alternative<RegisterRowsChanged>(reading) && !holdsWholeUnfilteredRegister()) {
        reading = withoutWrittenRows(reading);
    }
    const auto loaded = rowsLoad ? rowsLoad->value() : nullptr;
    // A partial read needs complete loaded rows to join on to; putRowsFrom refuses under the same
    // condition.
    if (!loaded || unread.any()) {
        reading = WholeRegister{};
    }
    unshownChange = reading;
    // Worked out before `reading` is moved into the result below.
    const bool laidOverLoadedRows = std::holds_alternative<RegisterRowsChanged>(reading);
    return {.ticket = ++rowsVersion,
            .reading = std::move(reading),
            .loaded = laidOverLoadedRows ? loaded : nullptr};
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
    // The tail must hold every row from `fromDate` on. With loaded dates 03-01, 03-05, 03-05 and
    // 03-09 and a tail from 03-05, only the first row is kept, so rows of that day are not
    // doubled.
    std::vector<RegisterTransaction> rows;
    rows.reserve(static_cast<std::size_t>(kept - loaded->begin()) + tail.rows.size());
    rows.insert(rows.end(), loaded->begin(), kept);
    rows.insert(rows.end(), std::make_move_iterator(tail.rows.begin()),
                std::make_move_iterator(tail.rows.end()));
    // Counted before putRows replaces the loaded rows. Under a filter, 40 kept rows and a tail
    // count of 3 give a matching count of 43.
    const auto keptCount = static_cast<std::int64_t>(kept - loaded->begin());
    putRows({.rows = std::move(rows),
             .matchingCount = tail.matchingCount ? std::optional(keptCount + *tail.matchingCount)
                                                 : std::nullopt});
    return true;
}

bool RegisterPageState::holdsWholeUnfilteredRegister() const {
    // Criteria that are present but empty count as no filter.
    return rowsLoad && rowsLoad->value() && !unread.any() && !(criteria && !criteria->isEmpty());
}

namespace {

// The loaded rows up to the one before the balances, then the rows the balances name.
std::optional<std::vector<RegisterTransaction>>
rowsWithBalances(const std::vector<RegisterTransaction>& loaded,
                 const RecalculatedBalances& balances, const std::vector<std::string>& changedIds,
                 const std::vector<RegisterTransaction>& stored) {
    // Stays 0 when the balances name no row before them: they then start at the first row of the
    // register.
    std::size_t kept = 0;
    if (balances.rowBefore) {
        // Changes are mostly near the end of a register: look from there.
        const auto before =
            std::find_if(loaded.rbegin(), loaded.rend(),
                         [&balances](const auto& row) { return row.id == *balances.rowBefore; });
        if (before == loaded.rend()) {
            return std::nullopt;
        }
        // Turns the reverse position into a count that includes the found row: a match at index 4
        // keeps the 5 rows 0 to 4.
        kept = static_cast<std::size_t>(loaded.rend() - before);
    }
    // The loaded rows after the kept ones mostly come in the same order; they are looked up by id
    // only after a row was added, moved or taken out.
    std::size_t next = kept;
    std::unordered_map<std::string_view, std::size_t> loadedIndex;
    const auto loadedRow = [&](const std::string& id) -> const RegisterTransaction* {
        if (next < loaded.size() && loaded[next].id == id) {
            return &loaded[next++];
        }
        // Built at the first mismatch only, and only over the rows after the kept ones. Its keys
        // are views of the ids in `loaded`.
        if (loadedIndex.empty()) {
            for (std::size_t index = kept; index < loaded.size(); ++index) {
                loadedIndex.emplace(loaded[index].id, index);
            }
        }
        const auto found = loadedIndex.find(id);
        if (found == loadedIndex.end()) {
            return nullptr;
        }
        // Moves on past the found row but never back. With A, B, C, D loaded and B deleted, A
        // matches in order, C is looked up, and D matches in order again.
        next = std::max(next, found->second + 1);
        return &loaded[found->second];
    };

    const std::unordered_set<std::string_view> written(changedIds.begin(), changedIds.end());
    std::vector<RegisterTransaction> rows;
    rows.reserve(kept + balances.rows.size());
    rows.insert(rows.end(), loaded.begin(), loaded.begin() + static_cast<std::ptrdiff_t>(kept));
    for (const auto& [id, balance] : balances.rows) {
        // A written row is taken from `stored`, as its loaded copy is out of date; any other row
        // only gets a new balance. Loaded rows after the kept ones that the balances do not name
        // are left out, which is how a deleted row disappears.
        const RegisterTransaction* row =
            written.contains(id) ? storedRowWithId(stored, id) : loadedRow(id);
        // A row found in neither place gives no result at all, not a register with a gap.
        if (!row) {
            return std::nullopt;
        }
        rows.push_back(*row);
        rows.back().balance = balance;
    }
    return rows;
}

} // namespace

std::optional<std::vector<RegisterTransaction>>
rowsAfterChange(const std::vector<RegisterTransaction>& loaded, const RegisterRowsChanged& change,
                const std::vector<RegisterTransaction>& stored) {
    if (change.balances) {
        return rowsWithBalances(loaded, *change.balances, change.ids, stored);
    }
    // No row moved, so the order and number of rows stay as loaded. A stored row replaces its
    // loaded copy whole, and one whose id is not loaded is not added.
    std::vector<RegisterTransaction> rows = loaded;
    for (auto& row : rows) {
        if (const auto* written = storedRowWithId(stored, row.id)) {
            row = *written;
        }
    }
    return rows;
}

void RegisterPageState::rowsFailed(std::string error) {
    rowsLoad = Rows::failed(std::move(error));
    unread = {};
    chosenRow.reset();
    // A failed load also ends the pending change and outdates the tickets given before it.
    rowsReplaced();
}

void RegisterPageState::chooseRow(std::optional<RegisterTransaction> row) {
    chosenRow = std::move(row);
}
