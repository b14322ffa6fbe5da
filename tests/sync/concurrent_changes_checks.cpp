// SPDX-License-Identifier: GPL-3.0-or-later

#include "concurrent_changes_checks.h"

#include "services/store/local_db_service.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <optional>

namespace {

// A row as the register shows it, in the form the driver prints.
PrintedRow contentOf(const nlohmann::json& record) {
    // A missing "clr" and one sent as null both come out as something other than a string, and so
    // as "-" below, the same text storedTransactions() gives a NULL column. value() returns a
    // temporary, which the const reference keeps alive to the end of the function.
    const auto& clr = record.value("clr", nlohmann::json());
    // The fields read with at() must be in the record, or nlohmann throws. The ones read with
    // value() have a default for a missing key only: a payee sent as null would still throw.
    return {.id = record.at("id").get<std::string>(),
            .accountId = record.at("accountid").get<std::string>(),
            .date = record.at("transaction_date").get<std::string>(),
            .amount = record.at("amount").get<std::int64_t>(),
            .payee = record.value("payee", ""),
            .clr = clr.is_string() ? clr.get<std::string>() : "-",
            .isDeleted = record.value("is_deleted", false) ? 1 : 0};
}

// An unknown id gives nullopt, while a row the server keeps as deleted gives a row with isDeleted
// 1. sameInRegister() is what treats the two alike.
std::optional<PrintedRow> serverContent(const ServerRecords& server, const std::string& id) {
    const auto found = server.find(id);
    return found == server.end() ? std::nullopt : std::optional(contentOf(found->second));
}

// A deleted row and a row that is not there at all look the same in every register, whatever
// values the deleted one kept. The payee of a row in a transfer is not compared: the other row of
// a new transfer takes its payee from its pair's create as the server receives it, and a create
// merged with a later payee edit of its row carries the new payee over to the other row, which
// the edit itself left alone.
bool sameInRegister(const std::optional<PrintedRow>& a, const std::optional<PrintedRow>& b,
                    bool inTransfer) {
    const bool aGone = !a || a->isDeleted == 1;
    const bool bGone = !b || b->isDeleted == 1;
    // Once either side is gone the contents no longer count: no row against a deleted row of -1250
    // is a match, a deleted row against a live one is not. Below this block both optionals hold a
    // value, which the dereferences rely on.
    if (aGone || bGone) {
        return aGone == bGone;
    }
    // The comparison works on a copy, so that a's payee can be put over b's and the whole-row
    // comparison still covers the other fields of a transfer row.
    PrintedRow other = *b;
    if (inTransfer) {
        other.payee = a->payee;
    }
    return *a == other;
}

std::string describe(const std::optional<PrintedRow>& row) {
    return row ? rowLine(*row) : "no row";
}

// Stricter than sameInRegister() alone: the id must be in the store even if the driver printed the
// row as deleted, so a deletion has to leave its marked row behind. Whether the payee counts is
// decided by the stored row, as a printed row does not say whether it is in a transfer.
bool storedAsPrinted(const PrintedRow& printed, const StoredRows& stored) {
    const auto found = stored.find(printed.id);
    return found != stored.end() &&
           sameInRegister(printed, found->second.content, found->second.inTransfer);
}

std::string storedText(const std::string& id, const StoredRows& stored) {
    const auto found = stored.find(id);
    return found == stored.end() ? "no row" : rowLine(found->second.content);
}

// Gives 0 for an account that is not there.
std::int64_t currentBalanceOf(const std::string& accountId) {
    SQLite::Statement query(LocalDbService::database(),
                            "SELECT current_balance FROM accounts WHERE id = ?");
    query.bind(1, accountId);
    return query.executeStep() ? query.getColumn(0).getInt64() : 0;
}

} // namespace

StoredRows storedTransactions() {
    // EXISTS finds the transactions that have a queue item and accepts t if it is one of them or
    // shares a non-empty transfer group with one. With rows A and B in one group and an item for A
    // alone, both come out as queued. A NULL group makes that branch NULL, so such a row counts by
    // its own item only. Deleted rows are read too, because deletions are compared like other
    // changes.
    SQLite::Statement query(
        LocalDbService::database(),
        "SELECT t.id, t.accountid, t.transaction_date, t.amount, t.payee, t.clr, t.is_deleted, "
        "t.balance, t.issync, EXISTS (SELECT 1 FROM pending_sync p JOIN transactions q ON q.id = "
        "p.entity_id WHERE p.entity_type = 'transaction' AND (q.id = t.id OR "
        "(t.transfer_group_id <> '' AND q.transfer_group_id = t.transfer_group_id))), "
        "COALESCE(t.transfer_group_id, '') <> '' FROM transactions t");
    StoredRows rows;
    while (query.executeStep()) {
        StoredRow row;
        // Columns are read by position, so a change to the SELECT list must be followed in the
        // indexes here and below.
        row.content = {.id = query.getColumn(0).getString(),
                       .accountId = query.getColumn(1).getString(),
                       .date = query.getColumn(2).getString(),
                       .amount = query.getColumn(3).getInt64(),
                       .payee = query.getColumn(4).getString(),
                       .clr = query.getColumn(5).isNull() ? "-" : query.getColumn(5).getString(),
                       .isDeleted = query.getColumn(6).getInt()};
        row.balance = query.getColumn(7).getInt64();
        row.synced = query.getColumn(8).getInt() == 1;
        row.queued = query.getColumn(9).getInt() == 1;
        row.inTransfer = query.getColumn(10).getInt() == 1;
        // The key is copied before the row is moved from, since a pair builds its first member
        // before its second.
        rows.emplace(row.content.id, std::move(row));
    }
    return rows;
}

void checkSyncedRowsAreOnTheServer(const StoredRows& stored, const ServerRecords& server,
                                   Problems& problems) {
    // Rows not marked synced are passed over whatever the server has for them, so the check can be
    // made while the driver is still changing rows. A deleted row marked synced passes if the
    // server has no such row.
    for (const auto& [id, row] : stored) {
        const auto held = serverContent(server, id);
        if (row.synced && !sameInRegister(row.content, held, row.inTransfer)) {
            problems.push_back({"row marked synced that the server does not hold",
                                "stored " + rowLine(row.content) + ", server " + describe(held)});
        }
    }
}

std::set<std::string> checkPrintedRows(const Expectations& expected, const StoredRows& stored,
                                       const ServerRecords& server, Problems& problems) {
    // These ids go to checkPrintedRowsStayed(), which leaves them out so that one loss is not
    // reported again under a second kind.
    std::set<std::string> wrong;
    for (const auto& [id, printed] : expected.rows) {
        if (!storedAsPrinted(printed, stored)) {
            problems.push_back(
                {"change lost in the store",
                 "printed " + rowLine(printed) + ", stored " + storedText(id, stored)});
            wrong.insert(id);
            // A row lost in the store is reported once; comparing it with the server as well would
            // only repeat the loss.
            continue;
        }
        // at() finds the id, because storedAsPrinted() fails for a row that is not in the store.
        const StoredRow& row = stored.at(id);
        // A queued row is excused, as its upload is still to come. For the others the server is
        // compared with the printed row, the last state the driver reported.
        if (const auto held = serverContent(server, id);
            !row.queued && !sameInRegister(printed, held, row.inTransfer)) {
            problems.push_back({"change neither queued nor on the server",
                                "printed " + rowLine(printed) + ", server " + describe(held)});
            wrong.insert(id);
        }
    }
    return wrong;
}

void checkPrintedRowsStayed(const Expectations& expected, const std::set<std::string>& wrongBefore,
                            const StoredRows& stored, Problems& problems) {
    for (const auto& [id, printed] : expected.rows) {
        // The stored rows must have been read after the later syncs. A row that was right when the
        // driver stopped and differs now can only have been changed since then.
        if (!wrongBefore.contains(id) && !storedAsPrinted(printed, stored)) {
            problems.push_back(
                {"change undone by a sync after the driver stopped",
                 "printed " + rowLine(printed) + ", stored " + storedText(id, stored)});
        }
    }
}

void checkServerHoldsTheStore(const StoredRows& stored, const ServerRecords& server,
                              Problems& problems) {
    // The ids of both sides are joined, so that a row held by one side alone is compared too. The
    // set takes an id known to both only once.
    std::set<std::string> ids;
    for (const auto& [id, row] : stored) {
        ids.insert(id);
    }
    for (const auto& [id, record] : server) {
        ids.insert(id);
    }
    for (const auto& id : ids) {
        const auto found = stored.find(id);
        const auto local =
            found == stored.end() ? std::nullopt : std::optional(found->second.content);
        // For an id only the server has, the transfer flag passed below is false. That makes no
        // difference, since a missing local row is settled before payees are looked at.
        const auto held = serverContent(server, id);
        if (!sameInRegister(local, held, found != stored.end() && found->second.inTransfer)) {
            problems.push_back({"server and store differ after the quiet sync",
                                "stored " + describe(local) + ", server " + describe(held)});
        } else if (local && local->isDeleted == 0 &&
                   server.at(id).value("balance", nlohmann::json()) != found->second.balance) {
            // Reached only when the contents agree and the stored row is live, so the server has
            // the id and at() does not throw. A record without a balance gives null, which equals
            // no integer and is therefore reported.
            problems.push_back({"server and store differ after the quiet sync",
                                "row " + id + ": stored balance " +
                                    std::to_string(found->second.balance) + ", server " +
                                    server.at(id).value("balance", nlohmann::json()).dump()});
        }
    }
}

void checkAccountsMatch(const ServerRecords& server, Problems& problems) {
    SQLite::Statement query(LocalDbService::database(),
                            "SELECT id, name, current_balance, is_deleted FROM accounts");
    std::size_t count = 0;
    while (query.executeStep()) {
        ++count;
        const std::string id = query.getColumn(0).getString();
        // The store's 0 or 1 is turned into a JSON boolean, because nlohmann does not treat 1 and
        // true as equal.
        const nlohmann::json stored = {{"name", query.getColumn(1).getString()},
                                       {"current_balance", query.getColumn(2).getInt64()},
                                       {"is_deleted", query.getColumn(3).getInt() == 1}};
        // An account the server does not have becomes a null value, which differs from every
        // stored object and is reported as null.
        const auto found = server.find(id);
        const nlohmann::json held =
            found == server.end()
                ? nlohmann::json()
                : nlohmann::json{{"name", found->second.at("name")},
                                 {"current_balance", found->second.at("current_balance")},
                                 {"is_deleted", found->second.at("is_deleted")}};
        if (stored != held) {
            problems.push_back(
                {"server and store differ after the quiet sync",
                 "account " + id + ": stored " + stored.dump() + ", server " + held.dump()});
        }
    }
    // The loop sees stored accounts only. With each of them found on the server, equal counts mean
    // that the server has no others: 3 stored against 4 held points to one that was never
    // downloaded.
    if (count != server.size()) {
        problems.push_back({"server and store differ after the quiet sync",
                            std::to_string(count) + " accounts stored, " +
                                std::to_string(server.size()) + " on the server"});
    }
}

void checkBalances(Problems& problems) {
    SQLite::Statement accounts(LocalDbService::database(), "SELECT id FROM accounts");
    while (accounts.executeStep()) {
        const std::string account = accounts.getColumn(0).getString();
        std::int64_t total = 0;
        // The sum depends on the order in which the rows are returned. Amounts of 4000 and -1250
        // need balances of 4000 and 2750, and a current balance of 2750. An account without rows
        // must stand at 0.
        for (const auto& row : LocalDbService::getLocalTransactions(account)) {
            total += row.amount;
            if (row.balance != total) {
                problems.push_back({"balance is not the running sum",
                                    "account " + account + ": row " + row.id + " has " +
                                        std::to_string(row.balance) + ", running sum " +
                                        std::to_string(total)});
                break;
            }
        }
        if (currentBalanceOf(account) != total) {
            problems.push_back(
                {"balance is not the running sum", "account " + account + ": current balance " +
                                                       std::to_string(currentBalanceOf(account)) +
                                                       ", sum " + std::to_string(total)});
        }
    }
}
