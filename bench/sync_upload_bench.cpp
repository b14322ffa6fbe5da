// SPDX-License-Identifier: GPL-3.0-or-later
// Upload of 1,000 new rows, each queued as the window queues it (RegisterChangeService: one
// "create" item a row), by SyncService::pushPendingSyncQueue to the fake HTTPS server, which
// confirms every batch of 50 at once. Beside it, in the same run:
//
//   raw       the confirmations written by hand on a copy of the same database, with the same
//             PRAGMAs (WAL, synchronous=FULL): per batch of 50 one transaction of the same
//             prepared UPDATE transactions SET issync / DELETE FROM pending_sync statements;
//   requests  the very requests the upload sent (same bodies and headers), sent again one after
//             another through the same network manager and answered by the same script, with
//             no work on the client's side: what the network, TLS and HTTP alone cost;
//   tls       as many TLS connections opened and closed, without a request.
//
// The upload's time is taken apart: its store-thread transactions (from BEGIN IMMEDIATE to the
// end of COMMIT, traced on the store thread's connection), the queue read, the time the server's
// script took to answer (measured inside the script), and the rest. "Client time" is the upload's
// wall time less the server script's time. Goal: client time <= 1.5 * raw.
//
//   sync_upload_bench [runs]

#include "common/dev_log.h"
#include "fake_server.h"
#include "services/changes/register_change_service.h"
#include "services/store/local_db_service.h"
#include "services/store_thread/store_thread.h"
#include "services/sync/http_exchange.h"
#include "services/sync/sync_service.h"
#include "store_bench_data.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <pthread.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using store_bench::check;
constexpr int rowCount = 1000;
constexpr int batchSize = 50; // TransactionBatch::maximumSize
const std::string accountId = store_bench::uuidFor(1000000000ull);

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double cpuMilliseconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

std::string loadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// Runs a coroutine to its end in a local event loop (benchmark code only).
template <typename T> QCoro::Task<> finish(QCoro::Task<T> task, T* result, QEventLoop* loop) {
    *result = co_await task;
    loop->quit();
}

template <typename T> T runToEnd(QCoro::Task<T> task) {
    QEventLoop loop;
    T result{};
    auto driver = finish(std::move(task), &result, &loop);
    if (!driver.isReady()) {
        loop.exec();
    }
    return result;
}

// What happened during one upload, with the moments it happened.
struct Timeline {
    std::mutex mutex;
    std::vector<Clock::time_point> batchesSent;    // "Sending transaction batch" (UI thread)
    std::vector<Clock::time_point> batchesSettled; // "Transaction batch completed" (UI thread)
    // Store thread: each write transaction from BEGIN IMMEDIATE to the end of its COMMIT.
    std::vector<std::pair<Clock::time_point, Clock::time_point>> transactions;
    std::optional<Clock::time_point> openTransaction;
    std::optional<Clock::time_point> queueReadStarted;
    double queueReadMs = 0; // the queue's SELECT, from its first step to its end
    std::vector<std::string> failures;

    void clear() {
        std::lock_guard lock(mutex);
        batchesSent.clear();
        batchesSettled.clear();
        transactions.clear();
        openTransaction.reset();
        queueReadStarted.reset();
        queueReadMs = 0;
        failures.clear();
    }
};

Timeline timeline;

void onLogLine(std::string_view line) {
    const auto now = Clock::now();
    std::lock_guard lock(timeline.mutex);
    if (line.starts_with("Sending transaction batch")) {
        timeline.batchesSent.push_back(now);
    } else if (line.starts_with("Transaction batch completed")) {
        timeline.batchesSettled.push_back(now);
    } else if (line.find("Failed") != std::string_view::npos) {
        timeline.failures.emplace_back(line);
    }
}

// SQLite's own statement times count whole milliseconds; these are taken from the clock here.
int onStoreStatement(unsigned event, void*, void* statement, void*) {
    const auto now = Clock::now();
    const std::string_view sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
    const bool isQueueRead = sql.starts_with("SELECT * FROM pending_sync ORDER");
    std::lock_guard lock(timeline.mutex);
    if (event == SQLITE_TRACE_STMT && sql.starts_with("BEGIN")) {
        timeline.openTransaction = now;
    } else if (event == SQLITE_TRACE_STMT && isQueueRead) {
        timeline.queueReadStarted = now;
    } else if (event == SQLITE_TRACE_PROFILE &&
               (sql.starts_with("COMMIT") || sql.starts_with("ROLLBACK")) &&
               timeline.openTransaction) {
        timeline.transactions.emplace_back(*timeline.openTransaction, now);
        timeline.openTransaction.reset();
    } else if (event == SQLITE_TRACE_PROFILE && isQueueRead && timeline.queueReadStarted) {
        timeline.queueReadMs += millisecondsBetween(*timeline.queueReadStarted, now);
        timeline.queueReadStarted.reset();
    }
    return 0;
}

void traceStoreThread(bool on) {
    waitOnStoreThread([on] {
        sqlite3_trace_v2(LocalDbService::database().getHandle(),
                         on ? SQLITE_TRACE_STMT | SQLITE_TRACE_PROFILE : 0,
                         on ? &onStoreStatement : nullptr, nullptr);
    });
}

// The server's script: confirms every batch with exactly the queue ids it carried, timing itself.
struct ConfirmingScript {
    std::atomic<std::int64_t> nanoseconds{0};
    std::atomic<int> answered{0};

    ScriptedAnswer answer(const RecordedRequest& request) {
        const auto start = Clock::now();
        nlohmann::json ids = nlohmann::json::array();
        const auto body = request.jsonBody();
        for (const auto& operation : body["operations"]) {
            ids.push_back(operation["queue_id"].get<std::int64_t>());
        }
        ScriptedAnswer answer = ScriptedAnswer::json({{"status", "ok"},
                                                      {"processed_queue_ids", ids},
                                                      {"recalculated_accounts", {accountId}}});
        nanoseconds +=
            std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
        ++answered;
        return answer;
    }
};

LocalDbLocations locationsUnder(const std::filesystem::path& root,
                                const std::filesystem::path& keys) {
    return {.applicationSupportDirectory = root / "support",
            .legacyDatabasesDirectory = root / "legacy",
            .secretKeyDirectory = keys};
}

std::filesystem::path databaseUnder(const std::filesystem::path& root) {
    return root / "support" / "Vellamoor" / "vellamoor.db";
}

void flushToDisk(const std::filesystem::path& path) {
    const int descriptor = ::open(path.c_str(), O_RDONLY);
    if (descriptor < 0 || ::fsync(descriptor) != 0) {
        throw std::runtime_error("could not flush " + path.string());
    }
    ::close(descriptor);
}

// A copy of the template's file, on disk before anything is timed: otherwise the first commit's
// fsync would also wait for the copy's own pages.
void copyTemplate(const std::filesystem::path& templateRoot, const std::filesystem::path& root) {
    const auto file = databaseUnder(root);
    std::filesystem::create_directories(file.parent_path());
    std::filesystem::copy_file(databaseUnder(templateRoot), file);
    flushToDisk(file);
    flushToDisk(file.parent_path());
}

// The database every run starts from: one account and 1,000 rows added one by one on the store
// thread, each with its "create" item, then checkpointed so the file alone is the whole of it.
void makeTemplate(const std::filesystem::path& root, const std::string& baseUrl) {
    LocalDbService::configure(locationsUnder(root, root / "config"));
    waitOnStoreThread([&baseUrl] {
        LocalDbService::setAppState("server_base_url", baseUrl);
        LocalDbService::setAppState("account_owner_uuid", "7f1c2a9e-3b4d-4e5f-8a6b-9c0d1e2f3a4b");
        LocalDbService::setAppState("user_password", "benchmark password");
        SQLite::Statement account(
            LocalDbService::database(),
            "INSERT INTO accounts (id, name, account_type, current_balance, "
            "is_deleted, issync) VALUES (?, 'Checking', 'checking', 0, 0, 1)");
        account.bind(1, accountId);
        account.exec();
        static const char* payees[] = {"Corner Grocery", "Shell", "Book Nook", "City Water"};
        for (int index = 0; index < rowCount; ++index) {
            NewLocalTransaction row;
            row.id = store_bench::uuidFor(index + 1);
            row.accountId = accountId;
            row.transactionDate = store_bench::dateFor(8000 + index / 3);
            row.payee = payees[index % 4];
            row.category = "Groceries";
            row.comment = "Receipt kept";
            row.amount = -(index % 5000) - 1;
            RegisterChangeService::addTransaction({.row = row, .partner = {}});
        }
        LocalDbService::database().exec("PRAGMA wal_checkpoint(TRUNCATE)");
    });
    if (LocalDbService::pendingSyncCount() != rowCount) {
        throw std::runtime_error("the template does not hold 1,000 queued rows");
    }
}

struct UploadRun {
    double wallMs = 0, processCpuMs = 0, uiThreadCpuMs = 0, storeThreadCpuMs = 0;
    double queueReadMs = 0, storeTransactionsMs = 0, serverScriptMs = 0;
    double requestsMs = 0;  // from each batch sent to its transaction beginning
    double preparingMs = 0; // before each batch is sent: the queue read and the JSON
    double handBackMs = 0;  // from each COMMIT's end to the flow going on with the next
    int batches = 0;
};

clockid_t storeThreadClock() {
    return waitOnStoreThread([] {
        clockid_t clock{};
        pthread_getcpuclockid(pthread_self(), &clock);
        return clock;
    });
}

UploadRun measureUpload(const std::filesystem::path& root, const std::filesystem::path& keys,
                        ConfirmingScript& script) {
    LocalDbService::configure(locationsUnder(root, keys));
    // Both connections open before the clock starts, as in a running program.
    LocalDbService::database();
    traceStoreThread(true);
    const clockid_t storeClock = storeThreadClock();
    timeline.clear();
    script.nanoseconds = 0;
    script.answered = 0;

    UploadRun run;
    const double processCpu = cpuMilliseconds(CLOCK_PROCESS_CPUTIME_ID);
    const double uiCpu = cpuMilliseconds(CLOCK_THREAD_CPUTIME_ID);
    const double storeCpu = cpuMilliseconds(storeClock);
    const auto start = Clock::now();
    const bool uploaded = runToEnd(SyncService::pushPendingSyncQueue());
    const auto end = Clock::now();
    run.wallMs = millisecondsBetween(start, end);
    run.processCpuMs = cpuMilliseconds(CLOCK_PROCESS_CPUTIME_ID) - processCpu;
    run.uiThreadCpuMs = cpuMilliseconds(CLOCK_THREAD_CPUTIME_ID) - uiCpu;
    run.storeThreadCpuMs = cpuMilliseconds(storeClock) - storeCpu;
    traceStoreThread(false);

    std::lock_guard lock(timeline.mutex);
    if (!uploaded || !timeline.failures.empty() || LocalDbService::pendingSyncCount() != 0 ||
        timeline.transactions.size() != timeline.batchesSent.size()) {
        for (const auto& line : timeline.failures) {
            std::fprintf(stderr, "%s\n", line.c_str());
        }
        throw std::runtime_error("the upload did not confirm every row");
    }
    run.batches = int(timeline.batchesSent.size());
    run.queueReadMs = timeline.queueReadMs;
    run.serverScriptMs = double(script.nanoseconds) / 1e6;
    auto previous = start;
    for (int batch = 0; batch < run.batches; ++batch) {
        const auto [begun, committed] = timeline.transactions[batch];
        run.preparingMs += millisecondsBetween(previous, timeline.batchesSent[batch]);
        run.requestsMs += millisecondsBetween(timeline.batchesSent[batch], begun);
        run.storeTransactionsMs += millisecondsBetween(begun, committed);
        run.handBackMs += millisecondsBetween(committed, timeline.batchesSettled[batch]);
        previous = timeline.batchesSettled[batch];
    }
    run.preparingMs += millisecondsBetween(previous, end); // the last, empty flush
    return run;
}

struct RawRun {
    double wallMs = 0, cpuMs = 0;
};

// How a raw baseline writes the confirmations: the writes alone (the goal's baseline), each
// item's queue row read first as the confirmation checks it, or that with every statement
// prepared again for each item, as the store's calls do.
enum class RawWay { writesOnly, readingEachItem, preparingForEachItem };

// Prepared once, or for each use when `again` is set.
class RawStatement {
public:
    RawStatement(sqlite3* db, const char* sql, bool again)
        : db(db)
        , sql(sql)
        , again(again) {
        prepare();
    }
    ~RawStatement() { sqlite3_finalize(statement); }
    RawStatement(const RawStatement&) = delete;
    RawStatement& operator=(const RawStatement&) = delete;

    sqlite3_stmt* get() {
        if (again) {
            sqlite3_finalize(statement);
            prepare();
        } else {
            sqlite3_reset(statement);
        }
        return statement;
    }

private:
    void prepare() { check(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr), db); }
    sqlite3* db;
    const char* sql;
    bool again;
    sqlite3_stmt* statement = nullptr;
};

// The confirmations through raw sqlite3, in the upload's batches of 50, one transaction each.
RawRun measureRawConfirmations(const std::filesystem::path& file, RawWay way) {
    sqlite3* db = nullptr;
    check(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr),
          db);
    check(sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr), db);
    check(sqlite3_exec(db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr), db);
    std::vector<std::pair<std::int64_t, std::string>> items;
    sqlite3_stmt* read = nullptr;
    check(sqlite3_prepare_v2(db, "SELECT id, entity_id FROM pending_sync ORDER BY id", -1, &read,
                             nullptr),
          db);
    while (sqlite3_step(read) == SQLITE_ROW) {
        items.emplace_back(sqlite3_column_int64(read, 0),
                           reinterpret_cast<const char*>(sqlite3_column_text(read, 1)));
    }
    sqlite3_finalize(read);

    RawRun run;
    const double cpu = cpuMilliseconds(CLOCK_THREAD_CPUTIME_ID);
    const auto start = Clock::now();
    {
        const bool again = way == RawWay::preparingForEachItem;
        RawStatement readItem(db, "SELECT * FROM pending_sync WHERE id = ? LIMIT 1", again);
        RawStatement markSynced(db, "UPDATE transactions SET issync = ? WHERE id = ?", again);
        RawStatement remove(db, "DELETE FROM pending_sync WHERE id = ?", again);
        for (std::size_t first = 0; first < items.size(); first += batchSize) {
            check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db);
            for (std::size_t index = first; index < std::min(first + batchSize, items.size());
                 ++index) {
                if (way != RawWay::writesOnly) {
                    sqlite3_stmt* item = readItem.get();
                    sqlite3_bind_int64(item, 1, items[index].first);
                    check(sqlite3_step(item), db);
                    std::size_t bytes = 0;
                    for (int column = 0; column < sqlite3_column_count(item); ++column) {
                        bytes += std::string_view(reinterpret_cast<const char*>(
                                                      sqlite3_column_text(item, column)))
                                     .size();
                    }
                    benchmark::DoNotOptimize(bytes);
                }
                sqlite3_stmt* update = markSynced.get();
                sqlite3_bind_int(update, 1, 1);
                store_bench::bindText(update, 2, items[index].second);
                check(sqlite3_step(update), db);
                sqlite3_stmt* removal = remove.get();
                sqlite3_bind_int64(removal, 1, items[index].first);
                check(sqlite3_step(removal), db);
            }
            check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
        }
    }
    run.wallMs = millisecondsBetween(start, Clock::now());
    run.cpuMs = cpuMilliseconds(CLOCK_THREAD_CPUTIME_ID) - cpu;
    check(sqlite3_close(db), db);
    return run;
}

QCoro::Task<bool> sendAgain(QUrl url, std::vector<RecordedRequest> requests) {
    for (const auto& recorded : requests) {
        QNetworkRequest request(url);
        for (const auto& [name, value] : recorded.headers) {
            if (name == "Content-Type" || name.starts_with("X-")) {
                request.setRawHeader(QByteArray::fromStdString(name),
                                     QByteArray::fromStdString(value));
            }
        }
        std::unique_ptr<QNetworkReply> reply(
            networkAccessManager().post(request, QByteArray::fromStdString(recorded.body)));
        co_await reply.get();
        if (reply->error() != QNetworkReply::NoError || reply->readAll().isEmpty()) {
            co_return false;
        }
    }
    co_return true;
}

// The upload's requests once more, with nothing else around them.
double measureRequestsAlone(const FakeServer& server, std::vector<RecordedRequest> requests) {
    const QUrl url(QString::fromStdString(server.baseUrl() + "/sync/transactions/batch"));
    const auto start = Clock::now();
    if (!runToEnd(sendAgain(url, std::move(requests)))) {
        throw std::runtime_error("a request sent again failed");
    }
    return millisecondsBetween(start, Clock::now());
}

// TLS connections opened (handshake done) and closed, without a request.
double measureTlsConnections(const FakeServer& server, int count) {
    const auto start = Clock::now();
    for (int connection = 0; connection < count; ++connection) {
        QSslSocket socket;
        socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), quint16(server.port()));
        if (!socket.waitForEncrypted(5000)) {
            throw std::runtime_error("TLS connection failed");
        }
        socket.abort();
    }
    return millisecondsBetween(start, Clock::now());
}

double medianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    setDevLogSink(onLogLine);
    const auto root = std::filesystem::temp_directory_path() /
                      ("korrowin-upload-bench-" + std::to_string(getpid()));
    std::filesystem::remove_all(root);

    FakeServer server;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificate(
        QSslCertificate(QByteArray::fromStdString(server.caCertificatePem()), QSsl::Pem));
    QSslConfiguration::setDefaultConfiguration(tls);
    ConfirmingScript script;
    server.setScript([&script](const RecordedRequest& request) { return script.answer(request); });

    const auto templateRoot = root / "template";
    makeTemplate(templateRoot, server.baseUrl());
    std::printf("load average before: %s\n", loadAverage().c_str());

    std::vector<UploadRun> uploads;
    std::map<RawWay, std::vector<RawRun>> raws;
    std::vector<double> requestsAlone, tlsAlone;
    for (int run = 0; run < runs; ++run) {
        const auto uploadRoot = root / ("upload-" + std::to_string(run));
        copyTemplate(templateRoot, uploadRoot);
        const auto measureRaws = [&] {
            for (const auto way :
                 {RawWay::writesOnly, RawWay::readingEachItem, RawWay::preparingForEachItem}) {
                const auto rawRoot =
                    root / ("raw-" + std::to_string(int(way)) + "-" + std::to_string(run));
                copyTemplate(templateRoot, rawRoot);
                raws[way].push_back(measureRawConfirmations(databaseUnder(rawRoot), way));
            }
        };
        // Alternating which comes first, so neither always meets a warmer or a busier machine.
        if (run % 2 == 1) {
            measureRaws();
        }
        const std::size_t requestsBefore = server.requestCount();
        uploads.push_back(measureUpload(uploadRoot, templateRoot / "config", script));
        const auto allRequests = server.requests();
        std::vector<RecordedRequest> sent(allRequests.begin() + long(requestsBefore),
                                          allRequests.end());
        if (run % 2 == 0) {
            measureRaws();
        }
        requestsAlone.push_back(measureRequestsAlone(server, sent));
        tlsAlone.push_back(measureTlsConnections(server, int(sent.size())));
        const UploadRun& upload = uploads.back();
        std::printf("run %d: upload %.1f ms (%d batches), raw %.1f ms, requests alone %.1f ms, "
                    "tls alone %.1f ms\n",
                    run + 1, upload.wallMs, upload.batches, raws[RawWay::writesOnly].back().wallMs,
                    requestsAlone.back(), tlsAlone.back());
        std::fflush(stdout);
    }
    std::printf("load average after: %s\n", loadAverage().c_str());

    const auto median = [&](auto field) {
        std::vector<double> values;
        for (const auto& upload : uploads) {
            values.push_back(upload.*field);
        }
        return medianOf(values);
    };
    const auto rawMedian = [&](RawWay way, double RawRun::*field) {
        std::vector<double> values;
        for (const auto& run : raws[way]) {
            values.push_back(run.*field);
        }
        return medianOf(values);
    };
    std::vector<double> clientTimes;
    for (const auto& upload : uploads) {
        clientTimes.push_back(upload.wallMs - upload.serverScriptMs);
    }
    const double raw = rawMedian(RawWay::writesOnly, &RawRun::wallMs);
    const double client = medianOf(clientTimes);
    const double alone = medianOf(requestsAlone);
    std::printf("\nupload of %d queued rows in batches of %d (medians of %d runs, ms)\n", rowCount,
                batchSize, runs);
    const auto line = [](const char* name, double value) {
        std::printf("  %-62s %9.1f\n", name, value);
    };
    line("pushPendingSyncQueue, wall", median(&UploadRun::wallMs));
    line("  process CPU (all threads, the in-process server's included)",
         median(&UploadRun::processCpuMs));
    line("  UI thread CPU", median(&UploadRun::uiThreadCpuMs));
    line("  store thread CPU", median(&UploadRun::storeThreadCpuMs));
    line("  store thread: the queue read (its SELECT)", median(&UploadRun::queueReadMs));
    line("  store thread: the confirmations (BEGIN IMMEDIATE .. COMMIT)",
         median(&UploadRun::storeTransactionsMs));
    line("  batch sent -> confirmation begins (request, answer, hand-off)",
         median(&UploadRun::requestsMs));
    line("  COMMIT -> the flow goes on (hand-back to the UI thread)",
         median(&UploadRun::handBackMs));
    line("  before each batch is sent (queue read, JSON of the batch)",
         median(&UploadRun::preparingMs));
    line("  inside the server's script (measured there)", median(&UploadRun::serverScriptMs));
    line("client time = wall - server script", client);
    line("raw: the same confirmations, prepared statements, wall", raw);
    line("raw: CPU", rawMedian(RawWay::writesOnly, &RawRun::cpuMs));
    line("raw, each item's queue row read first (the check), wall",
         rawMedian(RawWay::readingEachItem, &RawRun::wallMs));
    line("raw, the same with every statement prepared for each item, wall",
         rawMedian(RawWay::preparingForEachItem, &RawRun::wallMs));
    line("  its CPU", rawMedian(RawWay::preparingForEachItem, &RawRun::cpuMs));
    line("requests alone: the same requests and answers, nothing else", alone);
    line("TLS connections alone, as many as requests", medianOf(tlsAlone));
    std::printf("  %-62s %9.2f  (goal <= 1.5)\n", "client time / raw", client / raw);
    std::printf("  %-62s %9.2f\n", "(client time - requests alone) / raw", (client - alone) / raw);
    std::printf("  %-62s %9.2f\n", "store thread's confirmations / raw",
                median(&UploadRun::storeTransactionsMs) / raw);

    LocalDbService::closeDatabaseForTesting();
    waitOnStoreThread([] { LocalDbService::closeDatabaseForTesting(); });
    std::filesystem::remove_all(root);
    return 0;
}
