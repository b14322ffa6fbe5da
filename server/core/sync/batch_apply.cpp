// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/sync/batch_apply.h"

#include "core/common/errors.h"
#include "core/sync/account_balances.h"
#include "core/sync/batch_accounts.h"
#include "core/sync/batch_rows.h"
#include "core/sync/change_stamp.h"
#include "core/sync/entity_ids.h"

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

void addNonEmpty(std::vector<std::string>& list, const std::optional<std::string>& text) {
    if (text && !text->empty()) {
        list.push_back(*text);
    }
}

// Applies the operations to the rows in memory, in order, with every rule of the program's
// register; nothing is written until all of them passed.
class BatchApplier {
public:
    BatchApplier(Session& session, pqxx::work& transaction, const std::string& ownerId)
        : session(session)
        , transaction(transaction)
        , ownerId(ownerId)
        , stamp(beginOwnerChange(session, transaction, ownerId))
        , accounts(session, transaction, ownerId) {}

    void claimIds(const std::vector<BatchOperation>& operations) {
        const auto taken = claimEntityIds(session, transaction, ownerId, idsOf(operations));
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

    // Reads the rows and accounts the operations can reach, each kind with one statement.
    void load(const std::vector<BatchOperation>& operations) {
        std::vector<std::string> groups, accountIds;
        for (const auto& operation : operations) {
            const auto& changes = operation.changes;
            addNonEmpty(accountIds, changes.accountId);
            if (changes.transferAccountId) {
                addNonEmpty(accountIds, *changes.transferAccountId);
            }
            if (changes.transferGroupId) {
                addNonEmpty(groups, *changes.transferGroupId);
            }
        }
        rows.load(session, transaction, ownerId, idsOf(operations), std::move(groups));
        for (const auto& id : idsOf(operations)) {
            if (const auto row = rows.find(id)) {
                accountIds.push_back(row->accountId);
                addNonEmpty(accountIds, row->transferAccountId);
            }
        }
        accounts.load(accountIds);
    }

    void apply(const BatchOperation& operation) {
        if (operation.kind == BatchOperation::Kind::remove) {
            remove(operation);
        } else {
            write(operation);
        }
    }

    // Writes every changed row, then recalculates each account a change reached from the
    // earliest date it reached there.
    std::vector<std::string> finish() {
        try {
            rows.write(session, transaction, ownerId, stamp);
        } catch (const pqxx::data_exception&) {
            // Values of the right kind that the database still cannot hold (an amount beyond
            // 64 bits is caught earlier; text in an encoding PostgreSQL refuses is not).
            throw InvalidInput("The batch holds values that cannot be stored");
        }
        std::vector<std::string> recalculated;
        for (const auto& [account, fromDate] : rows.reach()) {
            recalculateAccountBalances(session, transaction, ownerId, account, fromDate, stamp);
            recalculated.push_back(account);
        }
        return recalculated;
    }

private:
    static std::vector<std::string> idsOf(const std::vector<BatchOperation>& operations) {
        std::vector<std::string> ids;
        for (const auto& operation : operations) {
            ids.push_back(operation.transactionId);
            if (const auto partner = partnerIdOf(operation)) {
                ids.push_back(*partner);
            }
        }
        return ids;
    }

    void write(const BatchOperation& operation) {
        const auto existing = rows.find(operation.transactionId);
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
        rows.save(row);
        if (const auto partnerId = partnerIdOf(operation)) {
            writePartner(row, *partnerId, operation);
        } else if (row.inTransferGroup() && !row.isDeleted) {
            rows.mirrorOntoPartners(row, stamp);
        }
    }

    // The other row of a transfer, which the program uploads only as part of its partner's create.
    void writePartner(const TransactionRow& row, const std::string& partnerId,
                      const BatchOperation& operation) {
        if (!row.transferAccountId || row.transferAccountId->empty()) {
            throw InvalidInput(operation.label +
                               ": \"transfer_transaction_id\" needs \"transfer_accountid\"");
        }
        const auto existing = rows.find(partnerId);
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
        rows.save(partner);
    }

    void remove(const BatchOperation& operation) {
        const auto existing = rows.find(operation.transactionId);
        if (existing && !existing->isDeleted) {
            rows.softDelete(*existing, stamp);
        }
    }

    const BatchAccounts::State& accountOf(const std::string& accountId,
                                          const BatchOperation& operation) {
        const auto& state = accounts.find(accountId);
        if (!state) {
            throw InvalidInput(operation.label + ": account " + accountId +
                               " is not an account of this owner");
        }
        return *state;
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

    Session& session;
    pqxx::work& transaction;
    const std::string& ownerId;
    ChangeStamp stamp;
    BatchRows rows;
    BatchAccounts accounts;
};

} // namespace

BatchResult applyTransactionBatch(Session& session, const std::string& ownerId,
                                  const std::vector<BatchOperation>& operations) {
    BatchResult result;
    pqxx::work transaction(session.connection());
    BatchApplier applier(session, transaction, ownerId);
    applier.claimIds(operations);
    applier.load(operations);
    for (const auto& operation : operations) {
        applier.apply(operation);
        result.processedQueueIds.push_back(operation.queueId);
    }
    result.recalculatedAccounts = applier.finish();
    transaction.commit();
    return result;
}

} // namespace korrowin::server::sync
