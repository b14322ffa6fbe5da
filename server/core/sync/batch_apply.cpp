// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/sync/batch_apply.h"

#include "core/common/errors.h"
#include "core/sync/account_balances.h"
#include "core/sync/change_stamp.h"
#include "core/sync/entity_ids.h"
#include "core/sync/transaction_store.h"

#include <map>

namespace korrowin::server::sync {

using common::Conflict;
using common::InvalidInput;
using db::Session;

namespace {

// The program uploads the other row of a transfer only as part of its partner's create.
std::optional<std::string> partnerIdOf(const BatchOperation& operation) {
    if (operation.kind != BatchOperation::Kind::create) {
        return std::nullopt;
    }
    return operation.changes.transferPartnerId;
}

class BatchApplier {
public:
    BatchApplier(Session& session, pqxx::work& transaction, const std::string& ownerId)
        : session(session)
        , transaction(transaction)
        , ownerId(ownerId)
        , stamp(beginOwnerChange(session, transaction, ownerId)) {}

    void claimIds(const std::vector<BatchOperation>& operations) {
        std::vector<std::string> ids;
        for (const auto& operation : operations) {
            ids.push_back(operation.transactionId);
            if (const auto partner = partnerIdOf(operation)) {
                ids.push_back(*partner);
            }
        }
        const auto taken = claimEntityIds(session, transaction, ownerId, ids);
        if (!taken) {
            return;
        }
        for (const auto& operation : operations) {
            if (operation.transactionId == *taken || partnerIdOf(operation) == taken) {
                throw Conflict(operation.label + ": transaction id " + *taken +
                               " belongs to another account owner");
            }
        }
    }

    void apply(const BatchOperation& operation) {
        if (operation.kind == BatchOperation::Kind::remove) {
            remove(operation);
        } else {
            write(operation);
        }
    }

    std::vector<std::string> recalculate() {
        for (const auto& account : touched) {
            recalculateAccountBalances(session, transaction, ownerId, account,
                                       earliestDates.at(account), stamp);
        }
        return touched;
    }

private:
    void write(const BatchOperation& operation) {
        const auto existing =
            transaction_store::find(session, transaction, ownerId, operation.transactionId);
        TransactionRow row = existing.value_or(TransactionRow{.id = operation.transactionId});
        if (!existing && !operation.changes.complete()) {
            throw InvalidInput(operation.label + ": transaction " + operation.transactionId +
                               " does not exist and the payload lacks accountid, "
                               "transaction_date, payee or amount");
        }
        operation.changes.applyTo(row);
        requireOpenAccount(row.accountId, existing, operation);
        const bool transfer = row.transferAccountId && !row.transferAccountId->empty();
        row.sourceTransferName =
            transfer ? std::optional(accountOf(*row.transferAccountId, operation).name)
                     : std::nullopt;
        if (!existing) {
            if (!operation.changes.transactionType) {
                row.transactionType = transfer ? "transfer" : "manual";
            }
            row.createdAt = row.createdAt.value_or(stamp.rowTime);
        }
        row.updatedAt = row.updatedAt.value_or(stamp.rowTime);
        if (row.isDeleted && !row.deletedAt) {
            row.deletedAt = stamp.rowTime;
        }
        transaction_store::save(session, transaction, ownerId, row, stamp);
        touch(row);
        if (existing) {
            touch(*existing);
        }
        if (const auto partnerId = partnerIdOf(operation)) {
            writePartner(row, *partnerId, operation);
        } else if (row.inTransferGroup() && !row.isDeleted) {
            touchAll(
                transaction_store::mirrorOntoPartners(session, transaction, ownerId, row, stamp));
        }
    }

    // The other row of a transfer, which the program uploads only as part of its partner's create.
    void writePartner(const TransactionRow& row, const std::string& partnerId,
                      const BatchOperation& operation) {
        if (!row.transferAccountId || row.transferAccountId->empty()) {
            throw InvalidInput(operation.label +
                               ": \"transfer_transaction_id\" needs \"transfer_accountid\"");
        }
        const auto existing = transaction_store::find(session, transaction, ownerId, partnerId);
        TransactionRow partner =
            existing.value_or(TransactionRow{.id = partnerId, .createdAt = row.createdAt});
        partner.accountId = *row.transferAccountId;
        requireOpenAccount(partner.accountId, existing, operation);
        partner.transactionDate = row.transactionDate;
        // Amounts are read without -2^63, so every amount has an opposite.
        partner.amount = -row.amount;
        partner.payee = row.payee;
        partner.category = row.category;
        partner.comment = row.comment;
        partner.sourceTransferName = accountOf(row.accountId, operation).name;
        partner.transferAccountId = row.accountId;
        partner.transferGroupId = row.transferGroupId;
        partner.transactionType = "transfer";
        partner.updatedAt = row.updatedAt;
        partner.isDeleted = row.isDeleted;
        partner.deletedAt = row.deletedAt;
        transaction_store::save(session, transaction, ownerId, partner, stamp);
        touch(partner);
        if (existing) {
            touch(*existing);
        }
    }

    void remove(const BatchOperation& operation) {
        const auto existing =
            transaction_store::find(session, transaction, ownerId, operation.transactionId);
        if (existing && !existing->isDeleted) {
            touchAll(
                transaction_store::softDelete(session, transaction, ownerId, *existing, stamp));
        }
    }

    const transaction_store::AccountState& accountOf(const std::string& accountId,
                                                     const BatchOperation& operation) {
        auto found = accounts.find(accountId);
        if (found == accounts.end()) {
            const auto state =
                transaction_store::accountState(session, transaction, ownerId, accountId);
            if (!state) {
                throw InvalidInput(operation.label + ": account " + accountId +
                                   " is not an account of this owner");
            }
            found = accounts.emplace(accountId, *state).first;
        }
        return found->second;
    }

    // A row may stay in an account that was deleted, but none may enter it.
    void requireOpenAccount(const std::string& accountId,
                            const std::optional<TransactionRow>& existing,
                            const BatchOperation& operation) {
        const bool entering = !existing || existing->accountId != accountId;
        if (accountOf(accountId, operation).isDeleted && entering) {
            throw InvalidInput(operation.label + ": account " + accountId +
                               " is deleted; no row can be added to it");
        }
    }

    // Keeps the account for the recalculation, from the earliest date a change in it touched: a
    // row's date before the change and after it both count.
    void touch(const std::string& accountId, const std::string& date) {
        const auto [earliest, first] = earliestDates.try_emplace(accountId, date);
        if (first) {
            touched.push_back(accountId);
        } else if (date < earliest->second) {
            earliest->second = date;
        }
    }
    void touch(const TransactionRow& row) { touch(row.accountId, row.transactionDate); }
    void touchAll(const std::vector<transaction_store::RowPlace>& places) {
        for (const auto& place : places) {
            touch(place.accountId, place.transactionDate);
        }
    }

    Session& session;
    pqxx::work& transaction;
    const std::string& ownerId;
    ChangeStamp stamp;
    std::map<std::string, transaction_store::AccountState> accounts;
    std::vector<std::string> touched; // in the order first touched
    std::map<std::string, std::string> earliestDates;
};

} // namespace

BatchResult applyTransactionBatch(Session& session, const std::string& ownerId,
                                  const std::vector<BatchOperation>& operations) {
    BatchResult result;
    pqxx::work transaction(session.connection());
    BatchApplier applier(session, transaction, ownerId);
    applier.claimIds(operations);
    for (const auto& operation : operations) {
        try {
            applier.apply(operation);
        } catch (const pqxx::data_exception&) {
            // Values of the right kind that the database still cannot hold (an amount beyond
            // 64 bits is caught earlier; text in an encoding PostgreSQL refuses is not).
            throw InvalidInput(operation.label + ": its values cannot be stored");
        }
        result.processedQueueIds.push_back(operation.queueId);
    }
    result.recalculatedAccounts = applier.recalculate();
    transaction.commit();
    return result;
}

} // namespace korrowin::server::sync
