// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/sync/batch_apply.h"

#include "core/common/errors.h"
#include "core/sync/account_balances.h"
#include "core/sync/applied_operations.h"
#include "core/sync/batch_accounts.h"
#include "core/sync/batch_rows.h"
#include "core/sync/change_stamp.h"
#include "core/sync/entity_ids.h"
#include "core/sync/field_merge.h"

#include <algorithm>
#include <set>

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
    // Read for creates alone; a partner id in an update or delete is ignored.
    return operation.changes.transferPartnerId;
}

// Absent and empty texts are both skipped, as an empty transfer account or group id names nothing
// to load.
void addNonEmpty(std::vector<std::string>& list, const std::optional<std::string>& text) {
    if (text && !text->empty()) {
        list.push_back(*text);
    }
}

using FieldClocks = std::map<std::string, std::string>;

// The clocks of `names`, those the change has, each under the name the other row knows it by.
std::optional<FieldClocks>
clocksFor(const std::optional<FieldClocks>& clocks,
          const std::vector<std::pair<std::string, std::string>>& names) {
    // Absent clocks stay absent instead of becoming an empty map, because writePartner() merges or
    // overwrites by whether they are set.
    if (!clocks) {
        return std::nullopt;
    }
    FieldClocks picked;
    for (const auto& [theirs, ours] : names) {
        if (const auto found = clocks->find(theirs); found != clocks->end()) {
            picked.emplace(ours, found->second);
        }
    }
    return picked;
}

// What an update or delete of one row of a transfer does to the other: the program moves its
// date and amount with it, and deletes it with it.
TransactionChanges mirroredChanges(const TransactionChanges& changes) {
    // Fields not set here stay out of the change, so payee, category and comment of the other row
    // are left alone.
    TransactionChanges mirrored;
    mirrored.transactionDate = changes.transactionDate;
    // An amount changed to -2500 on one row becomes 2500 on the other; an unset amount stays
    // unset, so the other row's is not touched.
    if (changes.amount) {
        // Amounts are read without -2^63, so every amount has an opposite.
        mirrored.amount = -*changes.amount;
    }
    mirrored.isDeleted = changes.isDeleted;
    mirrored.deletedAt = changes.deletedAt;
    mirrored.fieldClocks = clocksFor(changes.fieldClocks, {{"transaction_date", "transaction_date"},
                                                           {"amount", "amount"},
                                                           {"is_deleted", "is_deleted"}});
    return mirrored;
}

// The other row of a transfer as its partner's create makes it.
TransactionChanges partnerRowChanges(const TransactionRow& row,
                                     const std::optional<FieldClocks>& clocks) {
    TransactionChanges partner;
    // Dereferenced without a check here: writePartner() has already refused a row that lacks a
    // transfer account.
    partner.accountId = *row.transferAccountId;
    partner.transactionDate = row.transactionDate;
    partner.amount = -row.amount;
    partner.payee = row.payee;
    // With std::in_place the outer optional is set even when the row's text is none. The partner's
    // category is then changed to none; a plain conversion could read as "not changed".
    partner.category = TextChange(std::in_place, row.category);
    partner.comment = TextChange(std::in_place, row.comment);
    partner.transferAccountId = TextChange(std::in_place, row.accountId);
    partner.transferGroupId = TextChange(std::in_place, row.transferGroupId);
    partner.transactionType = "transfer";
    partner.isDeleted = row.isDeleted;
    partner.deletedAt = TextChange(std::in_place, row.deletedAt);
    partner.updatedAt = TextChange(std::in_place, row.updatedAt);
    // The account names cross over: the clock of this row's transfer_accountid becomes the clock
    // of the partner's accountid, and the other way round. The remaining fields keep their names.
    partner.fieldClocks = clocksFor(clocks, {{"transfer_accountid", "accountid"},
                                             {"accountid", "transfer_accountid"},
                                             {"transaction_date", "transaction_date"},
                                             {"amount", "amount"},
                                             {"payee", "payee"},
                                             {"category", "category"},
                                             {"comment", "comment"},
                                             {"is_deleted", "is_deleted"}});
    return partner;
}

// Applies the operations to the rows in memory, in order, with every rule of the program's
// register; nothing is written until all of them passed.
class BatchApplier {
public:
    // The stamp is taken once, while the applier is built, so everything the batch writes shares
    // one change stamp and one fallback time.
    BatchApplier(Session& session, pqxx::work& transaction, const std::string& ownerId)
        : session(session)
        , transaction(transaction)
        , ownerId(ownerId)
        , stamp(beginOwnerChange(session, transaction, ownerId))
        , accounts(session, transaction, ownerId) {}

    // Claims the ids of all operations and of the partners they create with one call. The call
    // names only the id that is taken, so the loop looks for the operation that brought it, to put
    // its label in the message.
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
        // Rows come before accounts, because an update may leave its account out and only the
        // stored row tells which one it is in.
        rows.load(session, transaction, ownerId, idsOf(operations), std::move(groups));
        for (const auto& id : idsOf(operations)) {
            if (const auto row = rows.find(id)) {
                accountIds.push_back(row->accountId);
                addNonEmpty(accountIds, row->transferAccountId);
            }
        }
        accounts.load(accountIds);
        std::vector<std::string> operationIds;
        for (const auto& operation : operations) {
            addNonEmpty(operationIds, operation.operationId);
        }
        // Looked up before the first apply(), which relies on this set to recognise repeats.
        appliedOperations =
            previouslyAppliedOperations(session, transaction, ownerId, operationIds);
    }

    void apply(const BatchOperation& operation) {
        // An operation without an id cannot be recognised when it is repeated, so it is applied
        // each time.
        if (operation.operationId) {
            // insert() reports false both for an id from an earlier batch and for one met earlier
            // in this batch: of the ids A, B, A the third operation is skipped.
            if (!appliedOperations.insert(*operation.operationId).second) {
                return; // sent again: it was applied, and what came since stays
            }
            // Kept apart from the full set so that finish() records only the ids that are new.
            newlyApplied.push_back(*operation.operationId);
        }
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
            // Recorded in the transaction that writes the rows: either both are kept or neither,
            // so a failed batch can be sent again in full.
            recordAppliedOperations(session, transaction, ownerId, newlyApplied, stamp.at);
        } catch (const pqxx::data_exception&) {
            // Values of the right kind that the database still cannot hold (an amount beyond
            // 64 bits is caught earlier; text in an encoding PostgreSQL refuses is not).
            throw InvalidInput("The batch holds values that cannot be stored");
        }
        // Recalculation reads the stored rows, so it has to follow rows.write(). It stands outside
        // the try block because it raises its own InvalidInput, which names the account.
        std::vector<std::string> recalculated;
        for (const auto& [account, fromDate] : rows.reach()) {
            recalculateAccountBalances(session, transaction, ownerId, account, fromDate, stamp);
            recalculated.push_back(account);
        }
        return recalculated;
    }

    const std::vector<SupersededFields>& supersededFields() const { return superseded; }

private:
    // Lists each operation's row and, for a create, its partner. claimIds() and load() share it,
    // so the ids claimed are the ids read. A row touched twice is listed twice.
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

    // Creates and updates share this path: whether the row exists decides how it is treated, and
    // the kind matters only for the partner id. The work is done on a copy, which reaches the
    // batch's rows through saveChanged().
    void write(const BatchOperation& operation) {
        const TransactionChanges& changes = operation.changes;
        const auto existing = rows.find(operation.transactionId);
        TransactionRow row = existing.value_or(TransactionRow{.id = operation.transactionId});
        if (!existing && !changes.complete()) {
            throw InvalidInput(operation.label + ": transaction " + operation.transactionId +
                               " does not exist and the payload lacks accountid, "
                               "transaction_date, payee or amount");
        }
        // Only an existing row has something to merge with. A new row, or a change without clocks,
        // is applied as it stands.
        if (existing && changes.fieldClocks) {
            const auto merge = mergeByClocks(changes, row);
            noteSuperseded(row.id, merge.superseded);
            // The superseded fields are noted before this exit, so a change that was not applied
            // is still reported to the device. Its operation id also stays among those to be
            // recorded.
            if (!merge.applied) {
                return;
            }
            // Both an absent updated_at and an explicit null end up as none here, and
            // saveChanged() then fills in the batch's time.
            row.updatedAt = changes.updatedAt.value_or(std::nullopt);
        } else {
            changes.applyTo(row);
            takeClocks(changes, existing, row);
        }
        // Checks the account the row ends up with, not the one in the payload, as a merge may have
        // kept the old one.
        requireOpenAccount(row.accountId, existing, operation);
        const bool transfer = row.transferAccountId && !row.transferAccountId->empty();
        // Derived from the transfer account's present name on each write, and cleared when the row
        // is no transfer. The lookup also refuses a transfer account that is not this owner's.
        row.sourceTransferName =
            transfer ? std::optional(accountOf(*row.transferAccountId, operation).name)
                     : std::nullopt;
        if (!existing) {
            // The default applies only to a new row whose change names no type; an existing row
            // keeps what it has.
            if (!changes.transactionType) {
                row.transactionType = transfer ? "transfer" : "manual";
            }
            // Set before the partner is made, because a new partner copies this creation time.
            row.createdAt = row.createdAt.value_or(stamp.rowTime);
        }
        // Has to run before the partner is handled: it fills in the missing times on this very
        // row, and the partner copies them.
        saveChanged(row);
        // A create that names its partner writes that row in full; other changes inside a transfer
        // group pass on only what the two rows share.
        if (const auto partnerId = partnerIdOf(operation)) {
            writePartner(row, *partnerId, operation);
        } else if (row.inTransferGroup()) {
            mirrorOntoPartners(row, changes);
        }
    }

    // A new row takes the clocks its change came with; a change without clocks takes the
    // server's.
    void takeClocks(const TransactionChanges& changes, const std::optional<TransactionRow>& before,
                    TransactionRow& row) const {
        if (changes.fieldClocks) {
            row.fieldClocks = *changes.fieldClocks;
        } else {
            stampChangedFields(changes, stamp.fieldClock, before, row);
        }
    }

    void saveChanged(TransactionRow& row) {
        // A time that is already there wins. For a deleted row without a deletion time the batch's
        // time is used, so an earlier deletion keeps its own.
        row.updatedAt = row.updatedAt.value_or(stamp.rowTime);
        if (row.isDeleted && !row.deletedAt) {
            row.deletedAt = stamp.rowTime;
        }
        rows.save(row);
    }

    // Without clocks the rows object copies this row's state onto its partners. With clocks each
    // partner is merged on its own, so the same change may apply to one row and not to the other.
    void mirrorOntoPartners(const TransactionRow& row, const TransactionChanges& changes) {
        if (!changes.fieldClocks) {
            if (!row.isDeleted) {
                rows.mirrorOntoPartners(row, stamp);
            }
            return;
        }
        const TransactionChanges mirrored = mirroredChanges(changes);
        for (const auto& id : rows.partnersOf(row)) {
            TransactionRow partner = *rows.find(id);
            // Only the applied flag is read: superseded fields are reported for the row the
            // operation names, not for its partner.
            if (mergeByClocks(mirrored, partner).applied) {
                partner.updatedAt = row.updatedAt;
                saveChanged(partner);
            }
        }
    }

    // The other row of a transfer, which the program uploads only as part of its partner's create.
    void writePartner(const TransactionRow& row, const std::string& partnerId,
                      const BatchOperation& operation) {
        // Has to come before partnerRowChanges(), which dereferences the transfer account.
        if (!row.transferAccountId || row.transferAccountId->empty()) {
            throw InvalidInput(operation.label +
                               ": \"transfer_transaction_id\" needs \"transfer_accountid\"");
        }
        // The partner may exist already. It is then merged or overwritten, while a missing one
        // starts with the creation time of the row it belongs to.
        const auto existing = rows.find(partnerId);
        TransactionRow partner =
            existing.value_or(TransactionRow{.id = partnerId, .createdAt = row.createdAt});
        const TransactionChanges changes = partnerRowChanges(row, operation.changes.fieldClocks);
        if (existing && changes.fieldClocks) {
            if (!mergeByClocks(changes, partner).applied) {
                return;
            }
            partner.updatedAt = row.updatedAt;
        } else {
            changes.applyTo(partner);
            takeClocks(changes, existing, partner);
        }
        // For a new partner this is the check that refuses a transfer into a deleted account;
        // write() has only looked up that account's name.
        requireOpenAccount(partner.accountId, existing, operation);
        // The partner shows the opposite account: for a transfer from Checking to Savings, the row
        // in Savings carries the name Checking.
        partner.sourceTransferName = accountOf(*partner.transferAccountId, operation).name;
        // No clock is passed on for the type, so it is set here whichever branch ran.
        partner.transactionType = "transfer";
        saveChanged(partner);
    }

    // Deleting a row that does not exist succeeds and does nothing. With clocks the deletion is a
    // change of one field that has to pass the merge, so it can be turned down like an edit.
    void remove(const BatchOperation& operation) {
        const auto existing = rows.find(operation.transactionId);
        if (!existing) {
            return;
        }
        if (!operation.changes.fieldClocks) {
            if (!existing->isDeleted) {
                rows.softDelete(*existing, stamp);
            }
            return;
        }
        TransactionChanges deletion;
        // Only is_deleted goes into the merge; other fields the payload may carry have no effect
        // on a delete.
        deletion.isDeleted = true;
        const auto& clocks = *operation.changes.fieldClocks;
        const auto clock = clocks.find("is_deleted");
        // If the device sent clocks but none for is_deleted, the server's clock stands in for it.
        deletion.fieldClocks =
            FieldClocks{{"is_deleted", clock == clocks.end() ? stamp.fieldClock : clock->second}};
        TransactionRow row = *existing;
        const auto merge = mergeByClocks(deletion, row);
        noteSuperseded(row.id, merge.superseded);
        if (!merge.applied) {
            return;
        }
        // Replaces the row's old time, which saveChanged() would otherwise keep.
        row.updatedAt = stamp.rowTime;
        saveChanged(row);
        for (const auto& id : rows.partnersOf(row)) {
            TransactionRow partner = *rows.find(id);
            // The same clock is tried against each partner's own clocks, so a partner can stay
            // when its merge does not apply the deletion.
            if (mergeByClocks(deletion, partner).applied) {
                partner.updatedAt = stamp.rowTime;
                saveChanged(partner);
            }
        }
    }

    // Keeps one entry per transaction and each field once: if one operation loses amount and a
    // later one on the same row loses amount and payee, the entry holds amount and payee.
    void noteSuperseded(const std::string& id, const std::vector<std::string>& fields) {
        if (fields.empty()) {
            return;
        }
        auto entry = std::find_if(superseded.begin(), superseded.end(),
                                  [&](const SupersededFields& e) { return e.transactionId == id; });
        if (entry == superseded.end()) {
            superseded.push_back({id, {}});
            // push_back() may move the elements and invalidate the old iterator, so it is taken
            // anew.
            entry = superseded.end() - 1;
        }
        for (const auto& field : fields) {
            if (std::find(entry->fields.begin(), entry->fields.end(), field) ==
                entry->fields.end()) {
                entry->fields.push_back(field);
            }
        }
    }

    // Returns a reference into the account cache, which reads the account now if load() did not
    // expect it. An account the owner does not have stops the batch with the operation's label.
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
        // A row enters when it is new or when its account changes, so editing the payee of a row
        // in a deleted account still works.
        const bool entering = !existing || existing->accountId != accountId;
        if (accountOf(accountId, operation).isDeleted && entering) {
            throw InvalidInput(operation.label + ": account " + accountId +
                               " is deleted; no row can be added to it");
        }
    }

    // The session, the transaction and the owner id are held by reference and must outlive the
    // applier.
    Session& session;
    pqxx::work& transaction;
    const std::string& ownerId;
    ChangeStamp stamp;
    BatchRows rows;
    BatchAccounts accounts;
    std::set<std::string> appliedOperations; // before this batch, and by it so far
    std::vector<std::string> newlyApplied;
    std::vector<SupersededFields> superseded;
};

} // namespace

// Runs the whole batch in one transaction: ids are claimed, the rows and accounts are read, the
// operations change them in memory in the given order, and finish() writes the outcome. Later
// operations see what earlier ones did, so their order matters.
BatchResult applyTransactionBatch(Session& session, const std::string& ownerId,
                                  const std::vector<BatchOperation>& operations) {
    BatchResult result;
    pqxx::work transaction(session.connection());
    BatchApplier applier(session, transaction, ownerId);
    applier.claimIds(operations);
    applier.load(operations);
    for (const auto& operation : operations) {
        applier.apply(operation);
        // A repeated operation that apply() skipped is reported as processed too, so the device
        // learns that it is settled.
        result.processedQueueIds.push_back(operation.queueId);
    }
    result.recalculatedAccounts = applier.finish();
    result.superseded = applier.supersededFields();
    // An exception anywhere above skips this commit, and the transaction rolls back when it is
    // destroyed. One refused operation so undoes the whole batch, including its claimed ids.
    transaction.commit();
    return result;
}

} // namespace korrowin::server::sync
