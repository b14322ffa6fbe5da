// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/sync/accounts.h"

#include "core/common/entity_id_text.h"
#include "core/common/errors.h"
#include "core/common/json_fields.h"
#include "core/sync/account_balances.h"
#include "core/sync/change_stamp.h"
#include "core/sync/entity_ids.h"

namespace korrowin::server::sync {

using common::Conflict;
using common::InvalidInput;
using common::isEntityId;
using common::maximumEntityIdLength;
using db::Session;
using db::Sql;
namespace json_fields = common::json_fields;

namespace {
// Stores uploaded accounts and marks accounts deleted, each in one transaction. An upload is read
// and checked first, then takes a change stamp, claims its id, replaces the row and has the
// balances recomputed before the commit. A deletion asks who holds the id instead of claiming it,
// and takes a stamp only when the id is this owner's. Both refuse an id held by another owner
// through the same Conflict.
const Sql upsert{"upsert_account",
                 "INSERT INTO accounts (owner_id, id, name, account_type, updated_at, is_deleted, "
                 "deleted_at, changed_at) "
                 "VALUES ($1::uuid, $2, $3, $4, $5, $6, $7, $8::timestamptz) "
                 "ON CONFLICT (owner_id, id) DO UPDATE SET name = excluded.name, "
                 "account_type = excluded.account_type, updated_at = excluded.updated_at, "
                 "is_deleted = excluded.is_deleted, deleted_at = excluded.deleted_at, "
                 "changed_at = excluded.changed_at"};
// The NOT is_deleted condition makes a second deletion match no row, so the first deletion time
// and change stamp stay.
const Sql softDelete{"soft_delete_account",
                     "UPDATE accounts SET is_deleted = true, deleted_at = $3, updated_at = $3, "
                     "changed_at = $4::timestamptz "
                     "WHERE owner_id = $1::uuid AND id = $2 AND NOT is_deleted"};

// Who holds an id, without claiming it.
const Sql idHolder{"entity_id_holder", "SELECT owner_id = $1::uuid FROM entity_ids WHERE id = $2"};

const std::string where = "Account";

void refuseForeignId(const std::optional<std::string>& taken) {
    if (taken) {
        throw Conflict("Account id " + *taken + " belongs to another account owner");
    }
}
} // namespace

// Optional keys fall back to defaults: without name the record holds an empty text, without
// account_type it holds "checking". As the upsert replaces these columns, leaving a key out resets
// the stored value instead of keeping it.
AccountRecord readAccountRecord(const nlohmann::json& payload) {
    if (!payload.is_object()) {
        throw InvalidInput("The account must be a JSON object");
    }
    // A missing or null is_deleted counts as false; another value goes through the flag reader.
    const auto deletedValue = payload.find("is_deleted");
    return {
        .id = json_fields::id(payload, "id", where),
        .name = json_fields::optionalText(payload, "name", where).value_or(""),
        .type = json_fields::optionalText(payload, "account_type", where).value_or("checking"),
        .updatedAt = json_fields::optionalTimeText(payload, "updated_at", where),
        .isDeleted = deletedValue != payload.end() && !deletedValue->is_null() &&
                     json_fields::flag(*deletedValue, "is_deleted", where),
        .deletedAt = json_fields::optionalTimeText(payload, "deleted_at", where),
    };
}

void upsertAccount(Session& session, const std::string& ownerId, const nlohmann::json& payload) {
    const AccountRecord account = readAccountRecord(payload);
    pqxx::work transaction(session.connection());
    const ChangeStamp stamp = beginOwnerChange(session, transaction, ownerId);
    // Claimed before the upsert, so a foreign id raises Conflict before the accounts table is
    // touched.
    refuseForeignId(claimEntityIds(session, transaction, ownerId, {account.id}));
    session.exec(transaction, upsert, ownerId, account.id, account.name, account.type,
                 account.updatedAt, account.isDeleted, account.deletedAt, stamp.at);
    // An account's own fields move no row; the whole register is walked only to keep its
    // current balance right whatever state it was written in.
    recalculateAccountBalances(session, transaction, ownerId, account.id, "", stamp);
    transaction.commit();
}

void softDeleteAccount(Session& session, const std::string& ownerId, const std::string& accountId) {
    if (!isEntityId(accountId)) {
        throw InvalidInput("The account id must have 1 to " +
                           std::to_string(maximumEntityIdLength) +
                           " bytes of UTF-8 without control characters");
    }
    pqxx::work transaction(session.connection());
    // There are three outcomes: no row when nobody holds the id, true when this owner does, false
    // when another one does.
    const auto holder = session.exec(transaction, idHolder, ownerId, accountId);
    if (holder.empty()) {
        // Leaving without a commit rolls back a transaction that has only read.
        return;
    }
    if (!holder[0][0].as<bool>()) {
        // The argument is always set here, so this call throws and the deletion below is not
        // reached.
        refuseForeignId(accountId);
    }
    const ChangeStamp stamp = beginOwnerChange(session, transaction, ownerId);
    session.exec(transaction, softDelete, ownerId, accountId, stamp.rowTime, stamp.at);
    transaction.commit();
}

} // namespace korrowin::server::sync
