// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/accounts.h"

#include "core/balances.h"
#include "core/change_stamp.h"
#include "core/entity_ids.h"
#include "core/errors.h"
#include "core/json_fields.h"

namespace {
// Stores and deletes an owner's accounts. Both operations follow the same order in one
// transaction: beginOwnerChange supplies the stamp, claimEntityIds reserves the id for the owner,
// the prepared statement changes the row, and commit makes it all visible at once. An exception
// before the commit rolls everything back, the claimed id included. The statement parameters are
// positional, so the argument order of the exec calls must match the numbers here.
const Sql upsert{"upsert_account",
                 "INSERT INTO accounts (owner_id, id, name, account_type, updated_at, is_deleted, "
                 "deleted_at, changed_at) "
                 "VALUES ($1::uuid, $2, $3, $4, $5, $6, $7, $8::timestamptz) "
                 "ON CONFLICT (owner_id, id) DO UPDATE SET name = excluded.name, "
                 "account_type = excluded.account_type, updated_at = excluded.updated_at, "
                 "is_deleted = excluded.is_deleted, deleted_at = excluded.deleted_at, "
                 "changed_at = excluded.changed_at"};
// The last condition makes a repeated deletion match no row, so the times of the first one stay as
// they were.
const Sql softDelete{"soft_delete_account",
                     "UPDATE accounts SET is_deleted = true, deleted_at = $3, updated_at = $3, "
                     "changed_at = $4::timestamptz "
                     "WHERE owner_id = $1::uuid AND id = $2 AND NOT is_deleted"};

const std::string where = "Account";

// Takes the result of claimEntityIds: empty lets the change go on, an id ends it with Conflict.
void refuseForeignId(const std::optional<std::string>& taken) {
    if (taken) {
        throw Conflict("Account id " + *taken + " belongs to another account owner");
    }
}
} // namespace

void upsertAccount(Session& session, const std::string& ownerId, const nlohmann::json& payload) {
    if (!payload.is_object()) {
        throw InvalidInput("The account must be a JSON object");
    }
    // All fields are read before the transaction opens, so a malformed payload throws without
    // touching the database.
    const std::string id = json_fields::requiredText(payload, "id", where);
    const std::string name = json_fields::optionalText(payload, "name", where).value_or("");
    const std::string type =
        json_fields::optionalText(payload, "account_type", where).value_or("checking");
    const auto updatedAt = json_fields::optionalText(payload, "updated_at", where);
    const auto deletedAt = json_fields::optionalText(payload, "deleted_at", where);
    const auto deletedValue = payload.find("is_deleted");
    // A missing or null flag counts as not deleted. The test against end() must come first,
    // because the iterator may not be dereferenced there.
    const bool deleted = deletedValue != payload.end() && !deletedValue->is_null() &&
                         json_fields::flag(*deletedValue, "is_deleted", where);

    pqxx::work transaction(session.connection());
    const ChangeStamp stamp = beginOwnerChange(session, transaction, ownerId);
    refuseForeignId(claimEntityIds(session, transaction, ownerId, {id}));
    // Replaces the whole row, not just the keys present: a payload without a name stores an empty
    // one, and one without is_deleted revives a deleted account. updated_at is the payload's,
    // while changed_at is the server's stamp.
    session.exec(transaction, upsert, ownerId, id, name, type, updatedAt, deleted, deletedAt,
                 stamp.at);
    // Runs after the upsert, so that a new account's row exists, and in the same transaction, so
    // that row and balance change together.
    recalculateAccountBalances(session, transaction, ownerId, id, stamp);
    transaction.commit();
}

void softDeleteAccount(Session& session, const std::string& ownerId, const std::string& accountId) {
    pqxx::work transaction(session.connection());
    const ChangeStamp stamp = beginOwnerChange(session, transaction, ownerId);
    refuseForeignId(claimEntityIds(session, transaction, ownerId, {accountId}));
    // rowTime fills both deleted_at and updated_at; at fills changed_at.
    session.exec(transaction, softDelete, ownerId, accountId, stamp.rowTime, stamp.at);
    transaction.commit();
}
