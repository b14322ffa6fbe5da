// SPDX-License-Identifier: GPL-3.0-or-later
// What one batch costs the server as an account's register grows: the same batch of 50
// operations, applied through the server's core, into an account of 1,000 rows and into one of
// 100,000, interleaved so that both see the same machine. Two batches: updates of the 50 latest
// rows (the edits a register mostly gets) and 50 new rows dated after every other. The ratio of
// the large account's median to the small one's is the figure: near 1 when a batch's work does
// not follow the register's size.
// Run beside a PostgreSQL:
//   scripts/with-throwaway-postgres build/.../server_register_bench [batches of each kind]

#include "core/auth/owners.h"
#include "core/db/migrations.h"
#include "core/db/session.h"
#include "core/sync/batch_apply.h"
#include "test_database.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using korrowin::server::auth::createOwner;
using korrowin::server::db::Session;
using korrowin::server::sync::applyTransactionBatch;
using korrowin::server::sync::parseBatch;

namespace {
using Clock = std::chrono::steady_clock;
constexpr int operationsPerBatch = 50;
constexpr int rowsPerDay = 10;

std::string loadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

struct Register {
    std::string ownerId;
    std::string accountId;
    int rows = 0;
    int created = 0;
};

// An account of `rows` rows, `rowsPerDay` a day from 2000-01-01, with their running balances, as
// a long use of the program leaves it.
Register makeRegister(Session& session, const std::string& name, int rows) {
    Register made{createOwner(session, {.email = name + "@bench.example.org",
                                        .username = name,
                                        .password = "bench password"}),
                  name + "-account", rows};
    pqxx::work transaction(session.connection());
    transaction.exec_params("INSERT INTO entity_ids (id, owner_id) VALUES ($1, $2)", made.accountId,
                            made.ownerId);
    transaction.exec_params("INSERT INTO accounts (owner_id, id, name, account_type, changed_at) "
                            "VALUES ($1, $2, $3, 'checking', clock_timestamp())",
                            made.ownerId, made.accountId, name);
    // The balances are summed as the rows are made: an UPDATE joining 100,000 rows that have no
    // statistics yet takes minutes.
    transaction.exec_params(
        "INSERT INTO transactions (owner_id, id, account_id, transaction_date, payee, amount, "
        "balance, transaction_type, created_at, updated_at, changed_at) "
        "SELECT $1::uuid, id, $2, day, 'Bench', amount, sum(amount) OVER (ORDER BY day, "
        "CASE WHEN amount > 0 THEN 0 ELSE 1 END, id COLLATE \"C\"), 'manual', "
        "'2000-01-01T00:00:00.000', '2000-01-01T00:00:00.000', clock_timestamp() "
        "FROM (SELECT $2 || '-' || i AS id, to_char(date '2000-01-01' + i / $4, 'YYYY-MM-DD') "
        "AS day, CASE WHEN i % 7 = 0 THEN 150000 ELSE -(1000 + i % 500) END AS amount "
        "FROM generate_series(0, $3 - 1) AS i) AS made",
        made.ownerId, made.accountId, rows, rowsPerDay);
    transaction.exec_params("UPDATE accounts SET current_balance = (SELECT sum(amount) FROM "
                            "transactions WHERE owner_id = $1::uuid) WHERE owner_id = $1::uuid",
                            made.ownerId);
    transaction.commit();
    pqxx::nontransaction(session.connection()).exec("ANALYZE transactions");
    return made;
}

// The 50 latest rows, each with its amount moved by a cent (up on even rounds, down on odd ones).
nlohmann::json latestRowUpdates(Session& session, const Register& account, int round) {
    pqxx::work transaction(session.connection());
    const auto rows =
        transaction.exec_params("SELECT id, transaction_date, amount, created_at FROM transactions "
                                "WHERE owner_id = $1::uuid AND account_id = $2 AND NOT is_deleted "
                                "ORDER BY transaction_date DESC, id DESC LIMIT $3",
                                account.ownerId, account.accountId, operationsPerBatch);
    transaction.commit();
    auto operations = nlohmann::json::array();
    std::int64_t queueId = 1;
    for (const auto& row : rows) {
        const auto id = row[0].as<std::string>();
        const auto amount = row[2].as<std::int64_t>();
        operations.push_back({{"queue_id", queueId++},
                              {"operation", "update_transaction"},
                              {"transaction_id", id},
                              {"payload",
                               {{"id", id},
                                {"accountid", account.accountId},
                                {"transaction_date", row[1].as<std::string>()},
                                {"payee", "Bench (edited)"},
                                {"amount", round % 2 == 0 ? amount + 1 : amount - 1},
                                {"created_at", row[3].as<std::string>()},
                                {"updated_at", "2001-01-01T00:00:00.000"},
                                {"transaction_type", "manual"},
                                {"transfer_accountid", nullptr},
                                {"transfer_group_id", nullptr}}}});
    }
    return {{"operations", operations}};
}

// 50 new rows dated after every row of the account.
nlohmann::json newLatestRows(Register& account) {
    auto operations = nlohmann::json::array();
    for (int i = 0; i < operationsPerBatch; ++i) {
        const auto id = account.accountId + "-new-" + std::to_string(account.created++);
        operations.push_back({{"queue_id", i + 1},
                              {"operation", "create_transaction"},
                              {"transaction_id", id},
                              {"payload",
                               {{"id", id},
                                {"accountid", account.accountId},
                                {"transaction_date", "2099-12-31"},
                                {"payee", "Bench"},
                                {"amount", -700},
                                {"transfer_accountid", nullptr},
                                {"transfer_transaction_id", nullptr},
                                {"transfer_group_id", nullptr}}}});
    }
    return {{"operations", operations}};
}

double millisecondsFor(Session& session, const Register& account, const nlohmann::json& body) {
    const auto parsed = parseBatch(body);
    const auto begin = Clock::now();
    applyTransactionBatch(session, account.ownerId, parsed);
    return std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void report(const char* what, const std::vector<double>& small, const std::vector<double>& large) {
    std::printf("%-34s 1,000 rows: median %6.1f ms   100,000 rows: median %6.1f ms   "
                "ratio %.2f\n",
                what, median(small), median(large), median(large) / median(small));
}
} // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int batches = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    std::printf("load average before: %s\n", loadAverage().c_str());
    const TestDatabase database;
    Session session(database.connectionString());
    korrowin::server::db::applyMigrations(session.connection());
    auto small = makeRegister(session, "small", 1000);
    auto large = makeRegister(session, "large", 100000);

    std::vector<double> updatesSmall, updatesLarge, createsSmall, createsLarge;
    for (int round = 0; round < batches; ++round) {
        updatesSmall.push_back(
            millisecondsFor(session, small, latestRowUpdates(session, small, round)));
        updatesLarge.push_back(
            millisecondsFor(session, large, latestRowUpdates(session, large, round)));
    }
    for (int round = 0; round < batches; ++round) {
        createsSmall.push_back(millisecondsFor(session, small, newLatestRows(small)));
        createsLarge.push_back(millisecondsFor(session, large, newLatestRows(large)));
    }
    std::printf("%d batches of %d operations of each kind, through the server core (no HTTP)\n",
                batches, operationsPerBatch);
    report("updates of the 50 latest rows:", updatesSmall, updatesLarge);
    report("50 new rows after every other:", createsSmall, createsLarge);
    std::printf("load average after: %s\n", loadAverage().c_str());
    return 0;
}
