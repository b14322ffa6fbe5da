// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the selected register on the store thread: one end of a long register first, the
// rows a change can have altered, or the rows of a filter.

#include "ui/controllers/register_reads.h"

#include "common/dev_log.h"
#include "rules/account_selection.h"
#include "services/store/local_db_service.h"

namespace {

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

} // namespace

std::function<RegisterReadResult()>
registerReadWork(Account selected, std::optional<TransactionSearchCriteria> filter,
                 RegisterChange reading, RowsRead::LoadedRows loaded, bool withAccounts,
                 FirstRows firstRows) {
    return [=] { return readRegister(selected, filter, reading, loaded, withAccounts, firstRows); };
}
