// SPDX-License-Identifier: GPL-3.0-or-later
// A first sync of a whole history: 100,000 server transactions downloaded from the fake HTTPS
// server, decoded and written by SyncService::fullSync, beside three baselines measured in the
// same iteration: the raw transfer of the same answer, parsing the same bytes, and a raw
// prepared-statement insert of the same rows in 500-row transactions. Also reports the longest
// stall of the UI thread during the sync: the largest gap between ticks of a 10 ms timer.
//
// Goals: sync_ms <= 1.5 * (transfer_ms + parse_ms + insert_ms), max_stall_ms <= 100.

#include "fake_server.h"
#include "services/store/local_db_service.h"
#include "services/sync/http_exchange.h"
#include "services/sync/sync_service.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QThreadPool>
#include <QTimer>
#include <SQLiteCpp/SQLiteCpp.h>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>

namespace {
using Clock = std::chrono::steady_clock;
constexpr std::size_t transactionCount = 100'000;
// With transactionCount at 100,000 this makes 200 commits in rawInsert.
constexpr std::size_t chunkSize = 500;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Builds one record from its index alone, so repeated calls give the same data. Index 1 gives an
// id of 00000001-7c2b-4e1a-9f3d-000000001eef (7919 in hex). The first group is the index itself,
// which keeps the ids distinct. The amount is cast to signed before it is negated, because
// negating a size_t would wrap; it runs from -1 to -50,000 and is never zero.
nlohmann::json serverTransaction(std::size_t index) {
    // An id is 36 characters and a terminator, so 40 bytes hold it.
    char id[40];
    std::snprintf(id, sizeof id, "%08zx-7c2b-4e1a-9f3d-%012zx", index, index * 7919);
    const bool cleared = index % 3 == 0;
    return {{"id", id},
            {"accountid", index % 2 == 0 ? "a0c1e2f3-0000-4000-8000-000000000001"
                                         : "a0c1e2f3-0000-4000-8000-000000000002"},
            {"transaction_date", "2023-" + std::to_string(1 + index % 12) + "-15"},
            {"checknumber", index % 10 == 0 ? nlohmann::json(std::to_string(1000 + index))
                                            : nlohmann::json(nullptr)},
            {"payee", "Corner Grocery " + std::to_string(index % 250)},
            {"category", "Groceries"},
            {"comment", "Weekly shopping, receipt kept"},
            {"amount", -static_cast<std::int64_t>(index % 50000) - 1},
            {"balance", 1'000'000 - static_cast<std::int64_t>(index)},
            {"clr", cleared ? nlohmann::json("C") : nlohmann::json(nullptr)},
            {"source_transfer_name", nullptr},
            {"transfer_accountid", nullptr},
            {"transfer_group_id", nullptr},
            {"transaction_type", "manual"},
            {"created_at", "2023-06-15T10:20:30.123456Z"},
            {"updated_at", "2023-06-15T10:20:30.123456Z"},
            {"is_deleted", false},
            {"deleted_at", nullptr}};
}

std::string syncAnswerBody() {
    nlohmann::json transactions = nlohmann::json::array();
    for (std::size_t i = 0; i < transactionCount; ++i) {
        transactions.push_back(serverTransaction(i));
    }
    nlohmann::json accounts = nlohmann::json::array();
    // These must stay the same two ids that serverTransaction alternates between, or the
    // transactions would refer to accounts the answer does not contain.
    for (const char* id :
         {"a0c1e2f3-0000-4000-8000-000000000001", "a0c1e2f3-0000-4000-8000-000000000002"}) {
        accounts.push_back({{"id", id},
                            {"userid", "u-1"},
                            {"name", "Checking"},
                            {"account_type", "checking"},
                            {"current_balance", 0},
                            {"updated_at", "2023-06-15T10:20:30Z"},
                            {"is_deleted", false},
                            {"deleted_at", nullptr}});
    }
    return nlohmann::json{{"accounts", accounts},
                          {"transactions", transactions},
                          {"server_time", "2024-03-05T14:07:09.123456+00:00"}}
        .dump();
}

// Runs a coroutine to its end in a local event loop (benchmark code only).
template <typename T> QCoro::Task<> finish(QCoro::Task<T> task, bool* done, QEventLoop* loop) {
    // The task's result is dropped here, so a caller has to check the outcome in some other way.
    co_await task;
    *done = true;
    loop->quit();
}

// Blocks the caller until the task ends, while timers and network events on this thread keep being
// served by the local loop.
template <typename T> void runToEnd(QCoro::Task<T> task) {
    QEventLoop loop;
    bool done = false;
    auto driver = finish(std::move(task), &done, &loop);
    // A task that never had to suspend has already called quit() by now. Quitting a loop that is
    // not yet running has no effect, so exec() would then wait forever; the flag prevents that.
    if (!done) {
        loop.exec();
    }
}

// The url is taken by value so that it lives in the coroutine's frame across the suspension. The
// byte array behind the pointer must outlive the task, which runToEnd ensures by blocking.
QCoro::Task<> rawDownload(QUrl url, QByteArray* into) {
    std::unique_ptr<QNetworkReply> reply(networkAccessManager().get(QNetworkRequest(url)));
    co_await reply.get();
    *into = reply->readAll();
}

// One row's values in insert order, taken out of the JSON before the raw insert is timed.
struct RawRow {
    // The index is the column's position in rawInsert's statement, counted from 0. At most one of
    // the two arrays holds a value for a column; if neither does, the column is written as NULL.
    std::array<std::optional<std::string>, 19> texts;
    std::array<std::optional<std::int64_t>, 19> integers;
};

std::vector<RawRow> rawRows(const nlohmann::json& transactions) {
    // The order must match the first 16 columns of rawInsert's statement: "amount" is at index 7
    // here and is bound to parameter 8 there.
    static const std::array<const char*, 16> keys = {"id",
                                                     "accountid",
                                                     "transaction_date",
                                                     "checknumber",
                                                     "payee",
                                                     "category",
                                                     "comment",
                                                     "amount",
                                                     "balance",
                                                     "clr",
                                                     "source_transfer_name",
                                                     "transfer_accountid",
                                                     "transfer_group_id",
                                                     "transaction_type",
                                                     "created_at",
                                                     "updated_at"};
    std::vector<RawRow> rows;
    rows.reserve(transactions.size());
    for (const auto& record : transactions) {
        RawRow row;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const auto& value = record[keys[i]];
            // A JSON null matches neither branch, so both slots stay empty and the column becomes
            // NULL.
            if (value.is_string()) {
                row.texts[i] = value.get<std::string>();
            } else if (value.is_number_integer()) {
                row.integers[i] = value.get<std::int64_t>();
            }
        }
        // A JSON boolean is neither a string nor an integer, so is_deleted is converted by hand.
        // Slot 17, deleted_at, is left empty for NULL, and slot 18 is issync.
        row.integers[16] = record["is_deleted"] == true ? 1 : 0;
        row.integers[18] = 1;
        rows.push_back(std::move(row));
    }
    return rows;
}

void rawInsert(const std::vector<RawRow>& rows) {
    // Writes through the store's own connection, so the baseline runs under the same database
    // settings as other work on that connection.
    auto& db = LocalDbService::database();
    SQLite::Statement insert(
        db, "INSERT OR REPLACE INTO transactions (id, accountid, transaction_date, checknumber, "
            "payee, category, comment, amount, balance, clr, source_transfer_name, "
            "transfer_accountid, transfer_group_id, transaction_type, created_at, updated_at, "
            "is_deleted, deleted_at, issync) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
            "?, ?, ?, ?)");
    for (std::size_t start = 0; start < rows.size(); start += chunkSize) {
        // If an insert throws, the destructor rolls the open chunk back; chunks committed earlier
        // stay.
        SQLite::Transaction transaction(db);
        for (std::size_t r = start; r < std::min(start + chunkSize, rows.size()); ++r) {
            for (int column = 0; column < 19; ++column) {
                if (rows[r].texts[column]) {
                    // SQLite numbers parameters from 1, hence the + 1.
                    insert.bind(column + 1, *rows[r].texts[column]);
                } else if (rows[r].integers[column]) {
                    insert.bind(column + 1, *rows[r].integers[column]);
                } else {
                    // Resetting a statement keeps its bindings, so NULL has to be bound
                    // explicitly. Otherwise row 1, which has no check number, would be written
                    // with row 0's "1000".
                    insert.bind(column + 1);
                }
            }
            insert.exec();
            // SQLite refuses new bindings on a statement that has been stepped and not reset.
            insert.reset();
        }
        transaction.commit();
    }
}

// A new, empty store in the benchmark's folder.
void freshStore(const std::filesystem::path& root, const std::string& baseUrl) {
    // The connection must be closed before its files are deleted, and the settings below must wait
    // for configure, so that they go into the new database. The three directories lie under root,
    // so removing it also clears the previous key directory.
    LocalDbService::closeDatabaseForTesting();
    std::filesystem::remove_all(root);
    LocalDbService::configure({.applicationSupportDirectory = root / "support",
                               .legacyDatabasesDirectory = root / "legacy",
                               .secretKeyDirectory = root / "config"});
    LocalDbService::setAppState("server_base_url", baseUrl);
    LocalDbService::setAppState("account_owner_uuid", "7f1c2a9e-3b4d-4e5f-8a6b-9c0d1e2f3a4b");
    LocalDbService::setAppState("user_password", "benchmark password");
}

// The largest gap between ticks of a 10 ms timer while it runs.
class StallMeter {
public:
    StallMeter() {
        // Qt's default coarse timer may shift its ticks by about 5 percent to save wakeups, which
        // would blur the gaps measured here.
        ticker.setTimerType(Qt::PreciseTimer);
        // The lambda keeps this object's address, so a StallMeter must stay where it was
        // constructed.
        QObject::connect(&ticker, &QTimer::timeout, &ticker, [this] { tick(); });
    }
    void start() {
        // Counting from here includes the wait before the first tick.
        last = Clock::now();
        longest = 0;
        ticker.start(10);
    }
    double stop() {
        // Closes the gap still open. If the thread was blocked right up to the end, no timer tick
        // has recorded that stretch yet.
        tick();
        ticker.stop();
        return longest;
    }

private:
    // Takes the time since the previous tick, not the delay beyond 10 ms, so an idle loop already
    // reads about 10. With ticks at 10 and 20 ms and the thread then blocked until 95 ms, the
    // result is 75.
    void tick() {
        const auto now = Clock::now();
        longest = std::max(longest, std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
    }
    QTimer ticker;
    Clock::time_point last;
    double longest = 0;
};

void BM_FirstSyncOf100kTransactions(benchmark::State& state) {
    const auto root = std::filesystem::temp_directory_path() /
                      ("korrowin-bench-" + std::to_string(QCoreApplication::applicationPid()));
    FakeServer server;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // Added to the process-wide default before the first request, so that connections using that
    // default accept the fake server's certificate.
    tls.addCaCertificate(
        QSslCertificate(QByteArray::fromStdString(server.caCertificatePem()), QSsl::Pem));
    QSslConfiguration::setDefaultConfiguration(tls);
    const std::string body = syncAnswerBody();
    // The answer ignores the request, so the raw download and the sync receive the same body. It
    // is built once, outside the timed parts.
    server.setScript([&body](const RecordedRequest&) {
        return ScriptedAnswer::text(200, body, "application/json");
    });
    const QUrl syncUrl(QString::fromStdString(server.baseUrl() + "/sync"));

    // The totals are divided by the iteration count at the end, while the longest stall is kept as
    // the maximum over the iterations.
    double transferTotal = 0, parseTotal = 0, insertTotal = 0, syncTotal = 0, longestStall = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        QByteArray downloaded;
        runToEnd(rawDownload(syncUrl, &downloaded));
        const double transfer = millisecondsSince(start);

        start = Clock::now();
        nlohmann::json parsed = nlohmann::json::parse(downloaded.constData(),
                                                      downloaded.constData() + downloaded.size());
        const double parse = millisecondsSince(start);
        // Unpacking the JSON and freeing it happen between the timed parts, so the insert figure
        // covers database work alone.
        const std::vector<RawRow> rows = rawRows(parsed["transactions"]);
        parsed = nullptr;

        freshStore(root, server.baseUrl());
        start = Clock::now();
        rawInsert(rows);
        const double insert = millisecondsSince(start);

        // The raw insert has just written the same ids; without a new store the sync would meet
        // those rows, and the count below could pass without it writing anything.
        freshStore(root, server.baseUrl());
        StallMeter stalls;
        stalls.start();
        start = Clock::now();
        // The sync is driven by an event loop on this thread, the same one that delivers the stall
        // meter's ticks.
        runToEnd(SyncService::fullSync());
        const double sync = millisecondsSince(start);
        longestStall = std::max(longestStall, stalls.stop());
        // The answer is freed on a worker thread; let that end before the next iteration.
        QThreadPool::globalInstance()->waitForDone();
        // Google Benchmark expects manual times in seconds. Only the sync is reported as the
        // benchmark's time; the baselines appear as counters.
        state.SetIterationTime(sync / 1000.0);

        // runToEnd discards what fullSync returns, so the row count is what reveals a failed or
        // partial sync.
        if (LocalDbService::transactionCount() != static_cast<std::int64_t>(transactionCount)) {
            state.SkipWithError("The sync did not write every transaction");
            break;
        }
        transferTotal += transfer;
        parseTotal += parse;
        insertTotal += insert;
        syncTotal += sync;
    }
    const double iterations = static_cast<double>(state.iterations());
    // The mean cost of the three baselines for one iteration. With 400, 300 and 500 ms they make
    // 1,200, and a sync of 1,500 ms gives a sync_per_baselines of 1.25, within the goal of 1.5.
    const double baselines = (transferTotal + parseTotal + insertTotal) / iterations;
    state.counters["transfer_ms"] = transferTotal / iterations;
    state.counters["parse_ms"] = parseTotal / iterations;
    state.counters["insert_ms"] = insertTotal / iterations;
    state.counters["baselines_ms"] = baselines;
    state.counters["sync_ms"] = syncTotal / iterations;
    state.counters["sync_per_baselines"] = syncTotal / iterations / baselines;
    state.counters["max_stall_ms"] = longestStall;
    state.counters["answer_MB"] = static_cast<double>(body.size()) / 1e6;
    LocalDbService::closeDatabaseForTesting();
    std::filesystem::remove_all(root);
}
// Manual time makes the reported figure the one set in the loop, leaving out the baselines and the
// store setup. The iteration count is fixed, so the library does not search for one.
BENCHMARK(BM_FirstSyncOf100kTransactions)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
} // namespace

int main(int argc, char** argv) {
    // Qt needs the application object before event loops, timers and network requests are used, so
    // it comes before the benchmarks run.
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The goals are not enforced through the exit code; they have to be read from the counters.
    return 0;
}
