// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/sync/download.h"

#include "core/common/calendar_text.h"
#include "core/common/errors.h"

namespace korrowin::server::sync {

using common::InvalidInput;
using common::isServerTime;
using db::Session;
using db::Sql;

namespace {
// Waits for a change holding the owner's row, and keeps the time it hands out as the owner's
// latest stamp: the next change is stamped after it even when the database clock has stepped
// back meanwhile, so a download from this time cannot miss it.
const Sql takeServerTime{"download_server_time",
                         "UPDATE owners SET last_change_at = "
                         "greatest(clock_timestamp(), last_change_at) WHERE id = $1::uuid "
                         "RETURNING to_char(last_change_at AT TIME ZONE 'UTC', "
                         "'YYYY-MM-DD\"T\"HH24:MI:SS.US\"Z\"')"};
const Sql changedAccounts{"download_accounts",
                          "SELECT id, name, account_type, current_balance, updated_at, "
                          "is_deleted, deleted_at FROM accounts "
                          "WHERE owner_id = $1::uuid AND ($2::timestamptz IS NULL "
                          "OR changed_at >= $2::timestamptz) ORDER BY changed_at, id"};
const Sql changedTransactions{
    "download_transactions",
    "SELECT id, account_id, transaction_date, checknumber, payee, category, comment, amount, "
    "balance, clr, source_transfer_name, transfer_accountid, transfer_group_id, "
    "transaction_type, created_at, updated_at, is_deleted, deleted_at, field_clocks::text "
    "FROM transactions "
    "WHERE owner_id = $1::uuid AND ($2::timestamptz IS NULL OR changed_at >= $2::timestamptz) "
    "ORDER BY changed_at, id"};

nlohmann::ordered_json textOrNull(const pqxx::field& field) {
    return field.is_null() ? nlohmann::ordered_json(nullptr)
                           : nlohmann::ordered_json(field.as<std::string>());
}

nlohmann::ordered_json accountRecord(const pqxx::row& row, const std::string& ownerId) {
    return {{"id", row[0].as<std::string>()},
            {"userid", ownerId},
            {"name", row[1].as<std::string>()},
            {"account_type", row[2].as<std::string>()},
            {"current_balance", row[3].as<std::int64_t>()},
            {"updated_at", textOrNull(row[4])},
            {"is_deleted", row[5].as<bool>()},
            {"deleted_at", textOrNull(row[6])}};
}

nlohmann::ordered_json transactionRecord(const pqxx::row& row) {
    return {{"id", row[0].as<std::string>()},
            {"accountid", row[1].as<std::string>()},
            {"transaction_date", row[2].as<std::string>()},
            {"checknumber", textOrNull(row[3])},
            {"payee", row[4].as<std::string>()},
            {"category", textOrNull(row[5])},
            {"comment", textOrNull(row[6])},
            {"amount", row[7].as<std::int64_t>()},
            {"balance", row[8].as<std::int64_t>()},
            {"clr", textOrNull(row[9])},
            {"source_transfer_name", textOrNull(row[10])},
            {"transfer_accountid", textOrNull(row[11])},
            {"transfer_group_id", textOrNull(row[12])},
            {"transaction_type", row[13].as<std::string>()},
            {"created_at", textOrNull(row[14])},
            {"updated_at", textOrNull(row[15])},
            {"is_deleted", row[16].as<bool>()},
            {"deleted_at", textOrNull(row[17])},
            // The clocks let a device move its own past every change it has seen.
            {"field_clocks", nlohmann::ordered_json::parse(row[18].as<std::string>())}};
}

nlohmann::ordered_json readChanges(Session& session, const std::string& ownerId,
                                   const std::optional<std::string>& from);

std::optional<std::string> validSince(const std::optional<std::string>& since) {
    // An empty since asks for everything, as no since does.
    if (!since || since->empty()) {
        return std::nullopt;
    }
    if (!isServerTime(*since)) {
        throw InvalidInput("\"since\" must be a time as the server gave it in \"server_time\"");
    }
    return since;
}

// Committed on its own, so that changes wait for it only for a moment, not for the whole read.
std::string serverTime(Session& session, const std::string& ownerId) {
    pqxx::work transaction(session.connection());
    std::string time = session.exec(transaction, takeServerTime, ownerId)[0][0].as<std::string>();
    transaction.commit();
    return time;
}
} // namespace

nlohmann::ordered_json downloadChanges(Session& session, const std::string& ownerId,
                                       const std::optional<std::string>& since) {
    const auto from = validSince(since);
    try {
        return readChanges(session, ownerId, from);
    } catch (const pqxx::data_exception&) {
        throw InvalidInput("\"since\" is not a valid time");
    }
}

namespace {
nlohmann::ordered_json readChanges(Session& session, const std::string& ownerId,
                                   const std::optional<std::string>& from) {
    // Whatever commits after the time is taken is stamped after it and comes with the next
    // download; what commits between the time and the read comes now as well, and again then.
    const std::string time = serverTime(session, ownerId);
    pqxx::read_transaction transaction(session.connection());
    nlohmann::ordered_json answer;
    auto accounts = nlohmann::ordered_json::array();
    for (const auto& row : session.exec(transaction, changedAccounts, ownerId, from)) {
        accounts.push_back(accountRecord(row, ownerId));
    }
    auto transactions = nlohmann::ordered_json::array();
    for (const auto& row : session.exec(transaction, changedTransactions, ownerId, from)) {
        transactions.push_back(transactionRecord(row));
    }
    transaction.commit();
    answer["accounts"] = std::move(accounts);
    answer["transactions"] = std::move(transactions);
    answer["server_time"] = time;
    return answer;
}
} // namespace

} // namespace korrowin::server::sync
