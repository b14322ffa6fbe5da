// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/sync/batch_rows.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace korrowin::server::sync {

using db::optionalText;
using db::Session;
using db::Sql;

namespace {
// The order is a contract: rowFrom reads these columns by position, 0 to 17, so a column added or
// moved here must be moved there too, and added to the upsert's record list and update list. The
// balance is not among them, so an upsert leaves the balance of an existing row alone.
const std::string columns =
    "id, account_id, transaction_date, checknumber, payee, category, comment, amount, clr, "
    "source_transfer_name, transfer_accountid, transfer_group_id, transaction_type, created_at, "
    "updated_at, is_deleted, deleted_at, field_clocks";
// The ids arrive as one JSON list in $2, so the statement text stays the same for any number of
// ids.
const std::string selectRowsText = "SELECT " + columns +
                                   " FROM transactions WHERE owner_id = $1::uuid "
                                   "AND id IN (SELECT jsonb_array_elements_text($2::jsonb))";
// The condition on the empty text lets the partial index of transfer groups serve it.
const std::string selectGroupRowsText =
    "SELECT " + columns +
    " FROM transactions WHERE owner_id = $1::uuid AND transfer_group_id <> '' "
    "AND transfer_group_id IN (SELECT jsonb_array_elements_text($2::jsonb))";
// The rows travel as one JSON list whose keys are the columns.
const std::string upsertRowsText =
    "INSERT INTO transactions (owner_id, " + columns + ", changed_at) SELECT $1::uuid, " + columns +
    ", $3::timestamptz FROM jsonb_to_recordset($2::jsonb) AS r (id text, account_id text, "
    "transaction_date text, checknumber text, payee text, category text, comment text, "
    "amount bigint, clr text, source_transfer_name text, transfer_accountid text, "
    "transfer_group_id text, transaction_type text, created_at text, updated_at text, "
    "is_deleted boolean, deleted_at text, field_clocks jsonb) "
    "ON CONFLICT (owner_id, id) DO UPDATE SET account_id = excluded.account_id, "
    "transaction_date = excluded.transaction_date, checknumber = excluded.checknumber, "
    "payee = excluded.payee, category = excluded.category, comment = excluded.comment, "
    "amount = excluded.amount, clr = excluded.clr, "
    "source_transfer_name = excluded.source_transfer_name, "
    "transfer_accountid = excluded.transfer_accountid, "
    "transfer_group_id = excluded.transfer_group_id, "
    "transaction_type = excluded.transaction_type, created_at = excluded.created_at, "
    "updated_at = excluded.updated_at, is_deleted = excluded.is_deleted, "
    "deleted_at = excluded.deleted_at, field_clocks = excluded.field_clocks, "
    "changed_at = excluded.changed_at";
// These take pointers into the strings above, so they must stay below them: objects of one source
// file are initialised in the order of their definitions.
const Sql selectRows{"select_batch_rows", selectRowsText.c_str()};
const Sql selectGroupRows{"select_batch_transfer_groups", selectGroupRowsText.c_str()};
const Sql upsertRows{"upsert_batch_rows", upsertRowsText.c_str()};

// Columns read with as<>() must not be null, as the conversion throws on null; those that may be
// null go through optionalText.
TransactionRow rowFrom(const pqxx::row& r) {
    TransactionRow row;
    row.id = r[0].as<std::string>();
    row.accountId = r[1].as<std::string>();
    row.transactionDate = r[2].as<std::string>();
    row.checknumber = optionalText(r[3]);
    row.payee = r[4].as<std::string>();
    row.category = optionalText(r[5]);
    row.comment = optionalText(r[6]);
    row.amount = r[7].as<std::int64_t>();
    row.clr = optionalText(r[8]);
    row.sourceTransferName = optionalText(r[9]);
    row.transferAccountId = optionalText(r[10]);
    row.transferGroupId = optionalText(r[11]);
    row.transactionType = r[12].as<std::string>();
    row.createdAt = optionalText(r[13]);
    row.updatedAt = optionalText(r[14]);
    row.isDeleted = r[15].as<bool>();
    row.deletedAt = optionalText(r[16]);
    row.fieldClocks =
        nlohmann::json::parse(r[17].as<std::string>()).get<std::map<std::string, std::string>>();
    return row;
}

// An absent text becomes a JSON null, which the upsert stores as SQL NULL, distinct from an empty
// text.
nlohmann::json textOrNull(const std::optional<std::string>& text) {
    return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
}

// jsonb_to_recordset matches keys to columns by name: a misspelt key would be ignored and its
// column written as null, without an error.
nlohmann::json recordOf(const TransactionRow& row) {
    return {{"id", row.id},
            {"account_id", row.accountId},
            {"transaction_date", row.transactionDate},
            {"checknumber", textOrNull(row.checknumber)},
            {"payee", row.payee},
            {"category", textOrNull(row.category)},
            {"comment", textOrNull(row.comment)},
            {"amount", row.amount},
            {"clr", textOrNull(row.clr)},
            {"source_transfer_name", textOrNull(row.sourceTransferName)},
            {"transfer_accountid", textOrNull(row.transferAccountId)},
            {"transfer_group_id", textOrNull(row.transferGroupId)},
            {"transaction_type", row.transactionType},
            {"created_at", textOrNull(row.createdAt)},
            {"updated_at", textOrNull(row.updatedAt)},
            {"is_deleted", row.isDeleted},
            {"deleted_at", textOrNull(row.deletedAt)},
            {"field_clocks", row.fieldClocks}};
}

// The group test comes first because transferGroupId may hold nothing to dereference.
bool sameGroup(const TransactionRow& row, const std::string& group) {
    return row.inTransferGroup() && *row.transferGroupId == group;
}
} // namespace

// Works in two steps: the rows with the given ids, then the rows of the groups those rows belong
// to, added to the groups the caller named; this is why `groups` is taken by value. Call it before
// any change, since a row read by id replaces the one held here.
void BatchRows::load(Session& session, pqxx::work& transaction, const std::string& ownerId,
                     const std::vector<std::string>& ids, std::vector<std::string> groups) {
    // Every id gets an entry, also when no row turns up for it; such an entry has no row, and find
    // answers none for it.
    for (const auto& id : ids) {
        rows.try_emplace(id);
    }
    for (const auto& r :
         session.exec(transaction, selectRows, ownerId, nlohmann::json(ids).dump())) {
        auto row = rowFrom(r);
        if (row.inTransferGroup()) {
            groups.push_back(*row.transferGroupId);
        }
        // The key is read before the row is emptied: std::move is only a cast, and the move itself
        // happens in the assignment.
        rows[row.id].row = std::move(row);
    }
    // unique() drops only neighbouring duplicates, hence the sort: b, a, b becomes a, b, b and
    // then a, b.
    std::sort(groups.begin(), groups.end());
    groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
    if (groups.empty()) {
        return;
    }
    for (const auto& r :
         session.exec(transaction, selectGroupRows, ownerId, nlohmann::json(groups).dump())) {
        auto row = rowFrom(r);
        auto& entry = rows[row.id];
        // The group statement also returns rows already read by id; the copy held is kept.
        if (!entry.row) {
            entry.row = std::move(row);
        }
    }
}

// Returns a copy, so altering it changes nothing here until it is passed to save.
std::optional<TransactionRow> BatchRows::find(const std::string& id) const {
    const auto found = rows.find(id);
    return found == rows.end() ? std::nullopt : found->second.row;
}

// Looks only through the rows held here, so the group must have been loaded or saved first. A row
// outside any group has no partners.
std::vector<std::string> BatchRows::partnersOf(const TransactionRow& row) const {
    std::vector<std::string> partners;
    for (const auto& [id, entry] : rows) {
        if (row.inTransferGroup() && id != row.id && entry.row &&
            sameGroup(*entry.row, *row.transferGroupId)) {
            partners.push_back(id);
        }
    }
    return partners;
}

void BatchRows::reachRow(const TransactionRow& row) {
    const auto earlier = std::find_if(reached.begin(), reached.end(), [&](const Reach& reach) {
        return reach.accountId == row.accountId;
    });
    if (earlier == reached.end()) {
        reached.push_back({row.accountId, row.transactionDate});
    } else {
        // The dates are compared as text, which gives the earlier day as long as they are written
        // year first with fixed widths: "2024-03-09" sorts before "2024-03-15".
        earlier->fromDate = std::min(earlier->fromDate, row.transactionDate);
    }
}

// Both places of the row count: where it was, and where it now is.
void BatchRows::change(Entry& entry, const TransactionRow& row) {
    reachRow(row);
    // The old place must be noted before the row is overwritten. A row moved from account A on
    // 2024-03-01 to account B on 2024-03-10 reaches B from the 10th and A from the 1st, so both
    // get recalculated.
    if (entry.row) {
        reachRow(*entry.row);
    }
    entry.row = row;
    entry.changed = true;
}

void BatchRows::save(const TransactionRow& row) {
    // An unknown id gets its entry here, so later operations of the batch find the new row.
    change(rows[row.id], row);
}

// The row must belong to a transfer group, as its group id is dereferenced unchecked. A row of
// -2500 on 2024-03-10 gives its partner 2500 on that date. Fields that already agree keep their
// clocks, but the partner still gets a new updatedAt and is written.
void BatchRows::mirrorOntoPartners(const TransactionRow& row, const ChangeStamp& stamp) {
    for (auto& [id, entry] : rows) {
        if (id != row.id && entry.row && !entry.row->isDeleted &&
            sameGroup(*entry.row, *row.transferGroupId)) {
            // Edited as a copy, because change() needs the entry's old date to work out the reach.
            TransactionRow partner = *entry.row;
            // A field the mirror moves takes the clock of the change.
            if (partner.transactionDate != row.transactionDate) {
                partner.transactionDate = row.transactionDate;
                partner.fieldClocks["transaction_date"] = stamp.fieldClock;
            }
            if (partner.amount != -row.amount) {
                partner.amount = -row.amount;
                partner.fieldClocks["amount"] = stamp.fieldClock;
            }
            partner.updatedAt = row.updatedAt.value_or(stamp.rowTime);
            change(entry, partner);
        }
    }
}

// From `row` only the id and the group are used; what gets marked is the row as held here. Rows
// already deleted are skipped and keep their first deletedAt and clock.
void BatchRows::softDelete(const TransactionRow& row, const ChangeStamp& stamp) {
    for (auto& [id, entry] : rows) {
        const bool inReach = row.inTransferGroup()
                                 ? entry.row && sameGroup(*entry.row, *row.transferGroupId)
                                 : id == row.id;
        // The row is tested again because the branch without a group compares only ids, and an
        // entry may have no row.
        if (inReach && entry.row && !entry.row->isDeleted) {
            TransactionRow deleted = *entry.row;
            deleted.isDeleted = true;
            deleted.deletedAt = stamp.rowTime;
            deleted.updatedAt = stamp.rowTime;
            deleted.fieldClocks["is_deleted"] = stamp.fieldClock;
            change(entry, deleted);
        }
    }
}

// A row changed several times is sent once, in its last state. The upsert depends on that:
// PostgreSQL refuses an ON CONFLICT DO UPDATE that meets the same row twice in one statement.
void BatchRows::write(Session& session, pqxx::work& transaction, const std::string& ownerId,
                      const ChangeStamp& stamp) const {
    auto records = nlohmann::json::array();
    for (const auto& [id, entry] : rows) {
        if (entry.changed) {
            // change() sets the flag and the row together, so a changed entry has a row.
            records.push_back(recordOf(*entry.row));
        }
    }
    if (!records.empty()) {
        session.exec(transaction, upsertRows, ownerId, records.dump(), stamp.at);
    }
}

} // namespace korrowin::server::sync
