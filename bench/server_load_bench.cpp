// SPDX-License-Identifier: GPL-3.0-or-later
// Load on the companion server: simulated devices (50 unless told; five to an owner) on loopback,
// each uploading batches of 50 new rows over TLS and downloading its changes, for a bounded time;
// then the server's own cost per applied operation beside the raw cost of the same SQL through
// libpqxx, in the same run. Optionally with slow clients held open all the while, each trickling a
// request's headers a byte a second and reconnecting whenever the server drops it (50 is the case
// to measure). Run beside a PostgreSQL:
//   scripts/with-throwaway-postgres build/.../server_load_bench [seconds [milliseconds between
//   one device's syncs [slow clients [devices]]]]

#include "api_client.h"
#include "core/auth/owners.h"
#include "core/db/session.h"
#include "core/sync/batch_apply.h"
#include "raw_connection.h"
#include "running_server.h"
#include "test_database.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <mutex>
#include <random>
#include <sys/resource.h>
#include <thread>

using korrowin::server::auth::createOwner;
using korrowin::server::db::Session;
using korrowin::server::http::ServerConfig;
using korrowin::server::sync::applyTransactionBatch;
using korrowin::server::sync::parseBatch;

namespace {
using Clock = std::chrono::steady_clock;
// Also the number of accounts each owner gets, so every device of an owner writes to an account of
// its own.
constexpr int devicesPerOwner = 5;
constexpr int operationsPerBatch = 50;

// Two random 64-bit halves in hex with a dash between: 33 characters and the closing null, which
// fit in the 40. The generator is per thread, so devices making ids at the same time need no lock
// and share no state.
std::string newId() {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    char text[40];
    std::snprintf(text, sizeof text, "%016llx-%016llx", static_cast<unsigned long long>(random()),
                  static_cast<unsigned long long>(random()));
    return text;
}

// User plus system time of every thread in the process, finished ones included, so a difference of
// two readings covers the devices, the slow clients and the server together.
double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Counts the calling thread alone. Time it spends waiting for PostgreSQL to answer shows up in the
// wall clock but not here.
double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Where /proc/loadavg cannot be read, the three strings stay empty and the line prints blank; the
// benchmark goes on.
std::string loadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// `day` picks both date and amount and must not be negative. The date stays within the 10th to the
// 29th, so it has two digits without padding: 1 gives 2024-05-11 and -700, 3 gives 2024-05-13 and
// 1500. Three operations in a row add up to 100.
nlohmann::json createOperation(std::int64_t queueId, const std::string& accountId, int day) {
    const std::string id = newId();
    return {{"queue_id", queueId},
            {"operation", "create_transaction"},
            {"transaction_id", id},
            {"payload",
             {{"id", id},
              {"accountid", accountId},
              {"transaction_date", "2024-05-" + std::to_string(10 + day % 20)},
              {"payee", "Load"},
              {"amount", day % 3 == 0 ? 1500 : -700},
              {"checknumber", nullptr},
              {"category", nullptr},
              {"comment", nullptr},
              {"clr", nullptr},
              {"transfer_accountid", nullptr},
              {"transfer_transaction_id", nullptr},
              {"transfer_group_id", nullptr}}}};
}

// Advances the caller's `queueId` by 50, so successive batches carry 1 to 50, then 51 to 100. The
// dates repeat every 20 rows, so a later batch falls among the dates of the earlier ones instead
// of after them, and existing running balances have to move.
std::vector<nlohmann::json> batchFor(const std::string& accountId, std::int64_t& queueId) {
    std::vector<nlohmann::json> operations;
    for (int i = 0; i < operationsPerBatch; ++i) {
        const std::int64_t id = queueId++;
        operations.push_back(createOperation(id, accountId, static_cast<int>(id)));
    }
    return operations;
}

struct Owner {
    std::string id;
    std::vector<std::string> accounts;
};

Owner makeOwner(const std::string& databaseUrl, const std::string& name, int accounts) {
    Session session(databaseUrl);
    Owner owner{createOwner(session, {.email = name + "@bench.example.org",
                                      .username = name,
                                      .password = "bench password"}),
                {}};
    // Opened only after createOwner has finished with the session: a pqxx connection can hold one
    // transaction at a time.
    pqxx::work transaction(session.connection());
    for (int i = 0; i < accounts; ++i) {
        owner.accounts.push_back(newId());
        // The id is registered for the owner in the same transaction as the account itself, so
        // either both rows exist or neither does.
        transaction.exec_params("INSERT INTO entity_ids (id, owner_id) VALUES ($1, $2)",
                                owner.accounts.back(), owner.id);
        transaction.exec_params("INSERT INTO accounts (owner_id, id, name, account_type, "
                                "changed_at) VALUES ($1, $2, $3, 'checking', clock_timestamp())",
                                owner.id, owner.accounts.back(), "Account " + std::to_string(i));
    }
    transaction.commit();
    return owner;
}

// Connections that never finish a request, each on a thread of its own so that one waiting for
// its handshake holds up no other. Whenever the server drops one (its header deadline), the
// thread opens another, so the server always has `count` of them.
class SlowClients {
public:
    SlowClients(int port, int count)
        : port(port) {
        for (int i = 0; i < count; ++i) {
            threads.emplace_back([this] { holdOne(); });
        }
    }
    // The flag must be set before the joins, or holdOne would go on reconnecting and the join
    // would never return. A thread between two bytes notices it within about a tenth of a second.
    ~SlowClients() {
        stopping = true;
        for (auto& thread : threads) {
            thread.join();
        }
    }
    // The threads hold `this`, so the object must stay where it was built.
    SlowClients(const SlowClients&) = delete;
    SlowClients& operator=(const SlowClients&) = delete;

    int size() const { return static_cast<int>(threads.size()); }
    long dropped() const { return droppedCount; }

private:
    void holdOne() {
        while (!stopping) {
            try {
                RawConnection connection(port);
                // The header line is left open and no blank line follows, so the server keeps
                // waiting for the rest of the headers.
                connection.send("POST /sync/transactions/batch HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                "X-Slow: ");
                // Sends one byte per round and leaves as soon as the connection is no longer quiet
                // or a send fails. The second between bytes is slept in ten parts so that stopping
                // is noticed early.
                while (!stopping && connection.isQuiet() && connection.send("a")) {
                    for (int tenth = 0; tenth < 10 && !stopping; ++tenth) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    }
                }
            } catch (const std::exception&) {
                // A refused connection or handshake counts as a drop too.
            }
            // A connection that ends because the benchmark is stopping is not counted as dropped.
            droppedCount += stopping ? 0 : 1;
        }
    }

    int port;
    std::atomic<bool> stopping = false;
    std::atomic<long> droppedCount = 0;
    std::vector<std::thread> threads;
};

// Takes its values as a copy, so sorting leaves the caller's order alone. No values give 0.
double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    // The position is rounded down and kept inside the list. With ten values, 0.5 takes index 5,
    // the sixth smallest; 1.0 would be index 10 and is held to 9, the largest.
    return values[std::min(values.size() - 1, static_cast<std::size_t>(fraction * values.size()))];
}

// Each device syncs once every `pace`, its first sync spread over the first interval; with no
// pace the devices sync back to back, which finds the server's capacity but makes the latency
// mostly time spent waiting in line behind the others.
void loadPhase(const std::string& databaseUrl, std::chrono::seconds duration,
               std::chrono::milliseconds pace, int slowClientCount, int devices) {
    const auto folder = std::filesystem::temp_directory_path() / ("korrowin-bench-" + newId());
    ServerConfig config;
    config.threads = 16;
    RunningServer server(databaseUrl, folder, config);
    std::vector<Owner> owners;
    // `devices` must be a multiple of devicesPerOwner, or the last devices would look for an owner
    // past the end of `owners`. main rounds for this: 12 becomes 10, and 3 becomes 5.
    for (int o = 0; o < devices / devicesPerOwner; ++o) {
        owners.push_back(makeOwner(databaseUrl, "load" + std::to_string(o), devicesPerOwner));
    }

    // A device signs in once and then syncs for as long as it runs, so the first check of each
    // owner's password (a deliberately slow hash) is timed apart from the syncs.
    std::vector<double> firstSignInMs;
    for (const auto& owner : owners) {
        const ApiClient client(server.port(), server.tls().caCertificate,
                               ApiClient::Credentials{owner.id, "bench password"});
        const auto begin = Clock::now();
        if (client.get("/user/current").status != 200) {
            std::fprintf(stderr, "load: an owner could not sign in\n");
            std::exit(1);
        }
        firstSignInMs.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
    }

    // Started after the sign-ins, so those are timed without slow clients. Declared after
    // `server`, so these connections are closed and their threads joined before the server is
    // destroyed.
    const SlowClients slowClients(server.port(), slowClientCount);
    std::mutex mutex;
    std::vector<double> uploadMs, downloadMs;
    std::atomic<long> failures = 0;
    const auto start = Clock::now();
    const auto deadline = start + duration;
    // Read after the owners' first sign-ins, which keeps those password hashes out of the load's
    // CPU figure.
    const double cpuStart = processCpuSeconds();
    std::vector<std::thread> threads;
    for (int d = 0; d < devices; ++d) {
        // `d` is copied because the loop changes it while the threads run. Everything else is
        // taken by reference, which holds because all the threads are joined before the function
        // returns.
        threads.emplace_back([&, d] {
            // Device 7, for example, is owner 1 with account 2.
            const Owner& owner = owners[d / devicesPerOwner];
            const std::string& account = owner.accounts[d % devicesPerOwner];
            const ApiClient client(server.port(), server.tls().caCertificate,
                                   ApiClient::Credentials{owner.id, "bench password"});
            std::int64_t queueId = 1;
            std::optional<std::string> since;
            // Each device collects its own times and merges them under the lock once it is done,
            // so no device waits for another between measurements.
            std::vector<double> uploads, downloads;
            // With a pace of 1000 ms and 50 devices, device 25 first syncs 500 ms after the start.
            auto nextSync = start + pace * d / devices;
            // Checked only between syncs: one that has begun, or a device already asleep until its
            // turn, still finishes after the deadline. The wall time is read after the joins and
            // so includes it.
            while (Clock::now() < deadline) {
                if (pace.count() > 0) {
                    std::this_thread::sleep_until(nextSync);
                    // Counted from the planned time, not from the end of the last sync, so a
                    // device that fell behind syncs without sleeping until it has caught up.
                    nextSync += pace;
                }
                // A request without an answer (a time-out under overload) counts as failed.
                try {
                    // Built before the clock starts, so the latency is that of the request alone.
                    // A batch that fails is not sent again; the next one has new ids.
                    const nlohmann::json body = {{"operations", batchFor(account, queueId)}};
                    auto begin = Clock::now();
                    const auto answer = client.post("/sync/transactions/batch", body);
                    uploads.push_back(
                        std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
                    // An answer other than 200 keeps its latency and adds a failure; a request
                    // that throws adds only the failure.
                    failures += answer.status == 200 ? 0 : 1;
                    begin = Clock::now();
                    const auto download = client.download(since);
                    downloads.push_back(
                        std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
                    // Moves on only after a download has succeeded, so after a failed one the next
                    // asks from the same time again. The first download has no time to start from.
                    since = download["server_time"].get<std::string>();
                } catch (const std::exception&) {
                    ++failures;
                }
            }
            const std::lock_guard lock(mutex);
            uploadMs.insert(uploadMs.end(), uploads.begin(), uploads.end());
            downloadMs.insert(downloadMs.end(), downloads.begin(), downloads.end());
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = processCpuSeconds() - cpuStart;
    // The text made for the pace is a temporary that lives until the end of this whole statement,
    // so its c_str() is still valid while printf reads it.
    std::printf("load: %d devices (%d owners), batches of %d, %s, %.1f s wall, %.1f s CPU of "
                "this process (clients and server; PostgreSQL not counted)\n",
                devices, devices / devicesPerOwner, operationsPerBatch,
                pace.count() > 0
                    ? ("one sync each every " + std::to_string(pace.count()) + " ms").c_str()
                    : "back to back",
                wall, cpu);
    std::printf("load: %d slow clients held open throughout (%ld dropped by the server and "
                "replaced)\n",
                slowClients.size(), slowClients.dropped());
    std::printf("load: %zu batches (%ld failed), %.1f batches/s, %.0f operations/s\n",
                uploadMs.size(), failures.load(), static_cast<double>(uploadMs.size()) / wall,
                static_cast<double>(uploadMs.size() * operationsPerBatch) / wall);
    std::printf("load: first sign-in of each owner p50 %.1f ms, max %.1f ms (before the syncs)\n",
                percentile(firstSignInMs, 0.5), percentile(firstSignInMs, 1.0));
    std::printf(
        "load: upload latency p50 %.1f ms, p99 %.1f ms; download p50 %.1f ms, p99 %.1f ms\n",
        percentile(uploadMs, 0.5), percentile(uploadMs, 0.99), percentile(downloadMs, 0.5),
        percentile(downloadMs, 0.99));
    std::filesystem::remove_all(folder);
}

// The statements one batch of creates costs, written by hand: stamp the owner, insert the rows,
// recalculate the account. What the server adds on top is parsing, checking and its lookups.
void rawBatch(pqxx::connection& connection, const Owner& owner, std::int64_t& queueId) {
    pqxx::work transaction(connection);
    // One stamp serves the whole batch. The update also locks the owner's row until the commit, so
    // another change stamped for the same owner waits its turn.
    const auto stamp = transaction.exec_prepared1("raw_stamp", owner.id)[0].as<std::string>();
    for (int i = 0; i < operationsPerBatch; ++i) {
        const std::int64_t id = queueId++;
        const auto operation = createOperation(id, owner.accounts[0], static_cast<int>(id));
        const auto& p = operation["payload"];
        transaction.exec_prepared("raw_insert", owner.id, p["id"].get<std::string>(),
                                  owner.accounts[0], p["transaction_date"].get<std::string>(),
                                  p["amount"].get<std::int64_t>(), stamp);
    }
    // Run once after all 50 inserts, so the register is walked once per batch and not once per
    // row.
    transaction.exec_prepared("raw_balances", owner.id, owner.accounts[0], stamp);
    transaction.exec_prepared("raw_account", owner.id, owner.accounts[0], stamp);
    transaction.commit();
}

void costPhase(const std::string& databaseUrl) {
    constexpr int batches = 40;
    // Separate owners with one account each, so the two registers grow by the same number of rows
    // and neither side touches the other's.
    const Owner viaServer = makeOwner(databaseUrl, "cost-server", 1);
    const Owner viaRaw = makeOwner(databaseUrl, "cost-raw", 1);
    Session session(databaseUrl);
    pqxx::connection raw(databaseUrl);
    // Keeps the stamps of an owner strictly rising: if the clock reads no later than the last
    // stamp, the new one is the last plus a microsecond.
    raw.prepare("raw_stamp", "UPDATE owners SET last_change_at = greatest(clock_timestamp(), "
                             "last_change_at + interval '1 microsecond') WHERE id = $1::uuid "
                             "RETURNING last_change_at::text");
    raw.prepare("raw_insert",
                "INSERT INTO transactions (owner_id, id, account_id, transaction_date, payee, "
                "amount, transaction_type, created_at, updated_at, changed_at) VALUES ($1::uuid, "
                "$2, $3, $4, 'Load', $5, 'manual', $6::text, $6::text, $6::timestamptz)");
    // On the same day deposits come before payments: -700 and 1500 give 1500, then 800. Rows of
    // one batch share created_at, so the id settles their order. Only rows whose balance differs
    // are written.
    raw.prepare("raw_balances",
                "UPDATE transactions AS t SET balance = o.running, changed_at = $3::timestamptz "
                "FROM (SELECT id, sum(amount) OVER (ORDER BY transaction_date, CASE WHEN amount "
                "> 0 THEN 0 ELSE 1 END, created_at NULLS FIRST, id ROWS UNBOUNDED PRECEDING) AS "
                "running FROM transactions WHERE owner_id = $1::uuid AND account_id = $2 AND NOT "
                "is_deleted) AS o WHERE t.owner_id = $1::uuid AND t.id = o.id AND t.balance <> "
                "o.running");
    // An account with no live rows gets 0, since sum alone would give null.
    raw.prepare("raw_account",
                "UPDATE accounts SET current_balance = (SELECT coalesce(sum(amount), 0) FROM "
                "transactions WHERE owner_id = $1::uuid AND account_id = $2 AND NOT is_deleted), "
                "changed_at = $3::timestamptz WHERE owner_id = $1::uuid AND id = $2");

    // Interleaved, so both see the same machine and the same register sizes.
    double serverWall = 0, serverCpu = 0, rawWall = 0, rawCpu = 0;
    // Both counters start at 1 and advance alike, so the two sides write the same dates and
    // amounts in each round.
    std::int64_t serverQueue = 1, rawQueue = 1;
    for (int b = 0; b < batches; ++b) {
        const auto parsed =
            parseBatch({{"operations", batchFor(viaServer.accounts[0], serverQueue)}});
        auto begin = Clock::now();
        double cpuBegin = threadCpuSeconds();
        applyTransactionBatch(session, viaServer.id, parsed);
        serverWall += std::chrono::duration<double>(Clock::now() - begin).count();
        serverCpu += threadCpuSeconds() - cpuBegin;

        begin = Clock::now();
        cpuBegin = threadCpuSeconds();
        rawBatch(raw, viaRaw, rawQueue);
        rawWall += std::chrono::duration<double>(Clock::now() - begin).count();
        rawCpu += threadCpuSeconds() - cpuBegin;
    }
    // A double, so the divisions below keep their fractions; 1e6 turns seconds into microseconds.
    // The 40 batches make 2,000 operations, so 2 s in all would print as 1000.0 us.
    const double operations = batches * operationsPerBatch;
    std::printf("cost: %d batches of %d creates each way, per operation:\n", batches,
                operationsPerBatch);
    std::printf("cost:   server core  %.1f us wall, %.1f us CPU (this thread)\n",
                serverWall / operations * 1e6, serverCpu / operations * 1e6);
    std::printf("cost:   raw libpqxx  %.1f us wall, %.1f us CPU (this thread)\n",
                rawWall / operations * 1e6, rawCpu / operations * 1e6);
    std::printf("cost:   ratio %.2f (wall), %.2f (CPU)\n", serverWall / rawWall,
                serverCpu / rawCpu);
}
} // namespace

int main(int argc, char** argv) {
    // Line buffering lets each result appear as it is printed, even when the output goes to a file
    // or a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const std::chrono::seconds duration(argc > 1 ? std::atoi(argv[1]) : 15);
    const std::chrono::milliseconds pace(argc > 2 ? std::atoi(argv[2]) : 0);
    const int slowClients = argc > 3 ? std::atoi(argv[3]) : 0;
    // Whole owners: every owner has all its devices.
    const int devices =
        argc > 4 ? std::max(1, std::atoi(argv[4]) / devicesPerOwner) * devicesPerOwner : 50;
    std::printf("load average before: %s\n", loadAverage().c_str());
    // Outlives both phases, which share it; their owners therefore have different names.
    const TestDatabase database;
    loadPhase(database.connectionString(), duration, pace, slowClients, devices);
    // Runs after loadPhase has returned, so its devices, slow clients and server have stopped and
    // do not compete with the measured thread.
    costPhase(database.connectionString());
    std::printf("load average after: %s\n", loadAverage().c_str());
    return 0;
}
