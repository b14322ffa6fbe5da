// SPDX-License-Identifier: GPL-3.0-or-later

#include "server_rows.h"

#include <algorithm>
#include <array>
#include <tuple>

namespace {
using nlohmann::json;

// The record keys an upload may set; the id is the operation's, the balance the server's own.
constexpr std::array<const char*, 16> writableColumns = {"accountid",
                                                         "transaction_date",
                                                         "checknumber",
                                                         "payee",
                                                         "category",
                                                         "comment",
                                                         "amount",
                                                         "clr",
                                                         "transfer_accountid",
                                                         "transfer_group_id",
                                                         "source_transfer_name",
                                                         "transaction_type",
                                                         "created_at",
                                                         "updated_at",
                                                         "is_deleted",
                                                         "deleted_at"};

// A missing key reads as null.
const json& field(const json& record, const char* key) {
    // Static, because the function returns a reference and a local null would be gone by then. A
    // reference to a found value lasts no longer than the record.
    static const json null;
    const auto found = record.find(key);
    return found == record.end() ? null : *found;
}

// Missing, null and non-string values read as empty, so a numeric id counts as no id.
std::string textOf(const json& record, const char* key) {
    const auto& value = field(record, key);
    return value.is_string() ? value.get<std::string>() : std::string();
}

// The program sends the deletion mark as a boolean in transaction payloads and as 0 or 1 in
// account payloads.
bool flag(const json& value) {
    return value.is_boolean() ? value.get<bool>() : value.is_number() && value.get<double>() != 0;
}

bool isDeleted(const json& record) {
    return flag(field(record, "is_deleted"));
}

// Throws a json exception when the amount is missing, null or text; inside a batch, applyBatch
// turns that into a refusal.
std::int64_t amountOf(const json& record) {
    return field(record, "amount").get<std::int64_t>();
}

// The register order: date, deposits before payments, created_at (none first), id.
auto registerKey(const json& record) {
    // On the same date an amount of 500 gets 0 and sorts before -200, which gets 1; a zero amount
    // ranks with the payments. Dates compare as text, so they need a year-first form.
    return std::make_tuple(textOf(record, "transaction_date"), amountOf(record) > 0 ? 0 : 1,
                           textOf(record, "created_at"), textOf(record, "id"));
}

void touch(std::vector<std::string>& touched, const std::string& accountId) {
    if (std::find(touched.begin(), touched.end(), accountId) == touched.end()) {
        touched.push_back(accountId);
    }
}
} // namespace

// Applies operations to the working copy that applyBatch hands it, so a later operation sees the
// effect of earlier ones. It computes no balances; it collects in touched the accounts that need
// recalculating afterwards.
class ServerRows::BatchApplier {
public:
    BatchApplier(Rows& transactions, const Rows& accounts, const ChangeStamp& stamp)
        : rows(transactions)
        , accounts(accounts)
        , stamp(stamp) {}

    void apply(const json& operation) {
        const std::string kind = operation.at("operation").get<std::string>();
        const std::string id = operation.at("transaction_id").get<std::string>();
        const json& payload = operation.at("payload");
        if (kind == "delete_transaction") {
            remove(id);
        } else if (kind == "create_transaction" || kind == "update_transaction") {
            // The create flag matters just for the transfer partner. A create of a known id
            // overwrites that row's columns, and an update of an unknown id inserts it if the
            // payload has the needed fields.
            write(id, payload, kind == "create_transaction");
        } else {
            throw RefusedUpload("unknown operation " + kind);
        }
    }

    std::vector<std::string> touched;

private:
    void write(const std::string& id, const json& payload, bool create) {
        const auto existing = rows.find(id);
        // Starts from the stored record, so columns the payload omits keep their value, while an
        // explicit null overwrites.
        json row = existing != rows.end() ? existing->second.record : json{{"id", id}};
        for (const char* column : writableColumns) {
            if (payload.contains(column)) {
                row[column] = payload[column];
            }
        }
        row["is_deleted"] = isDeleted(row);
        if (existing == rows.end()) {
            for (const char* needed : {"accountid", "transaction_date", "payee", "amount"}) {
                if (field(row, needed).is_null()) {
                    throw RefusedUpload("transaction " + id +
                                        " does not exist and the payload "
                                        "lacks " +
                                        needed);
                }
            }
            if (!payload.contains("transaction_type")) {
                row["transaction_type"] =
                    textOf(row, "transfer_accountid").empty() ? "manual" : "transfer";
            }
            if (textOf(row, "created_at").empty()) {
                row["created_at"] = stamp.rowTime;
            }
        } else {
            // Marks the account the row had before this write. If the row moves from A to B, A is
            // marked here and B in save, so both get new balances.
            touch(touched, textOf(existing->second.record, "accountid"));
        }
        if (textOf(row, "updated_at").empty()) {
            row["updated_at"] = stamp.rowTime;
        }
        requireAccount(textOf(row, "accountid"));
        save(row);
        // A create that names its partner writes that row too. Other writes to a live grouped row
        // pass on its date, amount and update time, and a deleted row passes nothing on.
        const std::string partner = create ? textOf(payload, "transfer_transaction_id") : "";
        if (!partner.empty()) {
            writePartner(row, partner);
        } else if (!textOf(row, "transfer_group_id").empty() && !isDeleted(row)) {
            mirrorOntoPartners(row);
        }
    }

    // The other row of a new transfer, which the program uploads only inside its pair's create.
    void writePartner(const json& row, const std::string& partnerId) {
        const std::string otherAccount = textOf(row, "transfer_accountid");
        if (otherAccount.empty()) {
            throw RefusedUpload("transfer_transaction_id without transfer_accountid");
        }
        requireAccount(otherAccount);
        const auto existing = rows.find(partnerId);
        json partner = existing != rows.end()
                           ? existing->second.record
                           : json{{"id", partnerId}, {"created_at", row["created_at"]}};
        if (existing != rows.end()) {
            touch(touched, textOf(partner, "accountid"));
        }
        partner["accountid"] = otherAccount;
        partner["transaction_date"] = row["transaction_date"];
        // An amount of -2500 in account A with B as the other account gives 2500 in B, pointing
        // back to A.
        partner["amount"] = -amountOf(row);
        // checknumber and clr are not copied, so an existing partner keeps its own. field supplies
        // null for absent keys, whereas operator[] on a const record requires the key to exist.
        for (const char* copied : {"payee", "category", "comment", "transfer_group_id",
                                   "updated_at", "is_deleted", "deleted_at"}) {
            partner[copied] = field(row, copied);
        }
        partner["transfer_accountid"] = row["accountid"];
        partner["transaction_type"] = "transfer";
        save(partner);
    }

    void mirrorOntoPartners(const json& row) {
        const std::string group = textOf(row, "transfer_group_id");
        for (auto& [otherId, other] : rows) {
            // The row itself shares the group and has to be skipped, or its own amount would be
            // negated.
            if (otherId != textOf(row, "id") &&
                textOf(other.record, "transfer_group_id") == group && !isDeleted(other.record)) {
                other.record["transaction_date"] = row["transaction_date"];
                other.record["amount"] = -amountOf(row);
                other.record["updated_at"] = row["updated_at"];
                // These rows are changed in place without save, so the tick and the touched
                // account have to be set here.
                other.changedAt = stamp.tick;
                touch(touched, textOf(other.record, "accountid"));
            }
        }
    }

    void remove(const std::string& id) {
        const auto existing = rows.find(id);
        // A second delete changes nothing, so the first deletion time and tick stay.
        if (existing == rows.end() || isDeleted(existing->second.record)) {
            return;
        }
        const std::string group = textOf(existing->second.record, "transfer_group_id");
        for (auto& [otherId, other] : rows) {
            // Without the empty check, deleting a plain transaction would match the other rows
            // without a group and delete them as well.
            const bool inPair =
                otherId == id ||
                (!group.empty() && textOf(other.record, "transfer_group_id") == group);
            if (inPair && !isDeleted(other.record)) {
                // The row stays stored as a deletion mark, so a later download can report it.
                other.record["is_deleted"] = true;
                other.record["deleted_at"] = stamp.rowTime;
                other.record["updated_at"] = stamp.rowTime;
                other.changedAt = stamp.tick;
                touch(touched, textOf(other.record, "accountid"));
            }
        }
    }

    void requireAccount(const std::string& accountId) {
        // Tests for presence alone; an account marked deleted is still accepted.
        if (!accounts.contains(accountId)) {
            throw RefusedUpload("account " + accountId + " is not known");
        }
    }

    void save(const json& row) {
        json stored = row;
        const auto previous = rows.find(textOf(row, "id"));
        // The balance comes from the stored row, whatever the caller's record holds. A new row
        // starts at null, which differs from a number, so recalculate fills it in if the row is
        // live.
        stored["balance"] =
            previous != rows.end() ? field(previous->second.record, "balance") : json(nullptr);
        rows[textOf(row, "id")] =
            StampedRecord{.record = std::move(stored), .changedAt = stamp.tick};
        touch(touched, textOf(row, "accountid"));
    }

    Rows& rows;
    const Rows& accounts;
    const ChangeStamp& stamp;
};

// Unlike a transaction write, this replaces the record: optional keys the payload lacks become
// null, empty text or false, and just the balance carries over.
void ServerRows::upsertAccount(const json& payload, const std::string& ownerId,
                               const ChangeStamp& stamp) {
    const std::string id = textOf(payload, "id");
    if (id.empty() || textOf(payload, "name").empty()) {
        throw RefusedUpload("an account needs an id and a name");
    }
    const auto existing = accountRows.find(id);
    json account = {{"id", id},
                    {"userid", ownerId},
                    {"name", payload["name"]},
                    {"account_type", textOf(payload, "account_type")},
                    {"current_balance", existing != accountRows.end()
                                            ? existing->second.record["current_balance"]
                                            : json(0)},
                    {"updated_at", field(payload, "updated_at")},
                    {"is_deleted", flag(field(payload, "is_deleted"))},
                    {"deleted_at", field(payload, "deleted_at")}};
    accountRows[id] = StampedRecord{.record = std::move(account), .changedAt = stamp.tick};
    // Picks up transactions stored before their account, as addTransaction allows.
    recalculate(id, stamp);
}

std::vector<std::string> ServerRows::applyBatch(const json& operations, const ChangeStamp& stamp) {
    Rows working = transactionRows;
    BatchApplier applier(working, accountRows, stamp);
    try {
        for (const auto& operation : operations) {
            applier.apply(operation);
        }
    } catch (const json::exception& error) {
        // Json errors such as a missing key or a wrong type become a RefusedUpload like the
        // applier's own, so the caller sees one kind of failure for a bad operation.
        throw RefusedUpload(std::string("malformed operation: ") + error.what());
    }
    // Reached when no operation threw, which makes the batch all or nothing. It must come before
    // recalculate, which reads transactionRows and not the working copy.
    transactionRows = std::move(working);
    for (const auto& account : applier.touched) {
        recalculate(account, stamp);
    }
    return applier.touched;
}

void ServerRows::addTransaction(json record, const ChangeStamp& stamp) {
    const std::string id = textOf(record, "id");
    const std::string account = textOf(record, "accountid");
    transactionRows[id] = StampedRecord{.record = std::move(record), .changedAt = stamp.tick};
    recalculate(account, stamp);
}

// Walks the account's live rows in register order and stores a running balance: 1000, -300 and 200
// give 1000, 700 and 900. Rows whose balance changes get the new tick, so changing -300 to -400
// puts the 200 row, now at 800, into the next download though it wasn't uploaded.
void ServerRows::recalculate(const std::string& accountId, const ChangeStamp& stamp) {
    std::vector<StampedRecord*> live;
    // Pointers let the loop below write to the stored rows themselves; no row may be added or
    // removed meanwhile.
    for (auto& [id, row] : transactionRows) {
        if (textOf(row.record, "accountid") == accountId && !isDeleted(row.record)) {
            live.push_back(&row);
        }
    }
    std::sort(live.begin(), live.end(), [](const StampedRecord* a, const StampedRecord* b) {
        return registerKey(a->record) < registerKey(b->record);
    });
    std::int64_t total = 0;
    for (auto* row : live) {
        total += amountOf(row->record);
        if (field(row->record, "balance") != json(total)) {
            row->record["balance"] = total;
            row->changedAt = stamp.tick;
        }
    }
    // The account may not exist yet after addTransaction; the rows then have their balances, and
    // upsertAccount brings in the total later.
    const auto account = accountRows.find(accountId);
    if (account != accountRows.end() && account->second.record["current_balance"] != json(total)) {
        account->second.record["current_balance"] = total;
        account->second.changedAt = stamp.tick;
    }
}
