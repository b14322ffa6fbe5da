// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// A first sync of 100,000 rows, for an account of their own, made by the real window against the
// fake HTTPS server while the window's actions are measured: the server answers every download
// with the whole history and confirms every uploaded batch. Each run starts with the last-sync
// time forgotten, so each one downloads, decodes and writes the whole history (the first writes
// new rows, the later ones replace them). The sync is followed through its developer log lines;
// the status report each run ends with is closed as soon as it shows.

#include "fake_server.h"
#include "models/app_state_keys.h"
#include "services/store/local_db_service.h"
#include "services/store_thread/store_thread.h"
#include "store_bench_data.h"
#include "ui/controllers/sync_runner.h"
#include "ui/main_screen.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class BackgroundFirstSync : public QObject {
public:
    static constexpr int rowCount = 100000;
    using Clock = std::chrono::steady_clock;

    // One run's steps as the log shows them, in milliseconds.
    struct Phases {
        double untilDownloaded = 0; // from the download's start (after the upload) to its end
        double decoding = 0;        // the answer parsed on a worker thread
        double writing = 0;         // from the first chunk handed to the store thread to the last
        double longestChunk = 0;    // one 500-row chunk's write transaction, as the store logs it
        int chunks = 0;
        double writesEndedFromStart = 0; // the last chunk committed, from the run's start
    };

    BackgroundFirstSync() {
        answerBody = syncAnswer().dump();
        server.setScript([this](const RecordedRequest& request) { return answer(request); });
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificate(
            QSslCertificate(QByteArray::fromStdString(server.caCertificatePem()), QSsl::Pem));
        QSslConfiguration::setDefaultConfiguration(tls);
        qApp->installEventFilter(this);
    }
    ~BackgroundFirstSync() override { qApp->removeEventFilter(this); }

    double answerMegabytes() const { return double(answerBody.size()) / 1e6; }

    // Lets the store sync with the server: its address, an owner, the device's switch on.
    void configureStore() {
        waitOnStoreThread([url = server.baseUrl()] {
            LocalDbService::setAppState(AppStateKey::serverBaseUrl, url);
            LocalDbService::setAppState(AppStateKey::accountOwnerUuid,
                                        "7f1c2a9e-3b4d-4e5f-8a6b-9c0d1e2f3a4b");
            LocalDbService::setAppState(AppStateKey::userPassword, "benchmark password");
            LocalDbService::setAppState(AppStateKey::syncEnabled, "true");
        });
        waitOnStoreThread(&forgetLastSync);
    }

    // Every developer log line, from whichever thread writes it.
    void observe(std::string_view line) {
        const auto now = Clock::now();
        std::lock_guard lock(mutex);
        if (line.starts_with("SYNC PULL: lastSync=")) {
            current = Phases{};
            runStarted = now;
        } else if (line.starts_with("API SYNC: HTTP GET completed")) {
            current.untilDownloaded = millisecondsBetween(runStarted, now);
            downloaded = now;
        } else if (line.starts_with("API SYNC: JSON decode completed")) {
            current.decoding = millisecondsBetween(downloaded, now);
        } else if (line.starts_with("SYNC PULL: starting transaction save")) {
            writingStarted = now;
            ++writesBegun;
        } else if (line.starts_with("LOCAL SAVE: committed ")) {
            // "LOCAL SAVE: committed <end> / <total> in <n> ms"
            unsigned long end = 0, total = 0, taken = 0;
            const std::string text(line);
            if (std::sscanf(text.c_str(), "LOCAL SAVE: committed %lu / %lu in %lu ms", &end, &total,
                            &taken) == 3) {
                ++current.chunks;
                current.longestChunk = std::max(current.longestChunk, double(taken));
                if (end == total) {
                    current.writing = millisecondsBetween(writingStarted, now);
                    current.writesEndedFromStart = millisecondsBetween(runStarted, now);
                    finished.push_back(current);
                    ++writesEnded;
                }
            }
        }
    }

    // True from a run's first chunk handed to the store thread until its last chunk committed.
    bool isWriting() const { return writesBegun > writesEnded; }
    int writesFinished() const { return writesEnded; }
    int reportsShown() const { return reports; }
    // The runs whose writes ended, in order.
    std::vector<Phases> finishedRuns() const {
        std::lock_guard lock(mutex);
        return finished;
    }

    // Syncs from the window's Sync button, one run after another, until stopped.
    void start(MainScreen* screen) {
        stopping = false;
        loop.emplace(keepSyncing(QPointer<MainScreen>(screen)));
    }

    // Lets the run under way end, starting no other.
    void stop() {
        stopping = true;
        serveEventsUntil([this] { return !loop || loop->isReady(); });
        loop.reset();
    }

    bool isRunning() const { return loop && !loop->isReady(); }

    void waitUntilWriting() const {
        serveEventsUntil([this] { return isWriting(); });
    }

    // Serves the event loop until `done` holds; gives up the whole benchmark after ten minutes (a
    // run's writes can take minutes while a large import's rows wait in the queue).
    template <typename Condition> static void serveEventsUntil(Condition done) {
        const auto start = Clock::now();
        while (!done()) {
            if (Clock::now() - start > std::chrono::minutes(10)) {
                std::fprintf(stderr, "the background sync did not get on within ten minutes\n");
                std::exit(1);
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }

    // The next run downloads the whole history again.
    static void forgetLastSync() {
        SQLite::Statement forget(LocalDbService::database(), "DELETE FROM app_state WHERE key = ?");
        forget.bind(1, AppStateKey::lastSyncTimestamp);
        forget.exec();
    }

protected:
    // Closes each sync report as soon as it shows.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show &&
            watched->objectName() == QLatin1String("syncStatusDialog")) {
            if (auto* dialog = qobject_cast<QDialog*>(watched)) {
                ++reports;
                QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
            }
        }
        return false;
    }

private:
    static double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
        return std::chrono::duration<double, std::milli>(to - from).count();
    }

    QCoro::Task<> keepSyncing(QPointer<MainScreen> screen) {
        while (!stopping && screen) {
            co_await onStoreThread(&forgetLastSync);
            if (!screen) {
                break;
            }
            co_await screen->syncRunner().runManualSync();
        }
    }

    ScriptedAnswer answer(const RecordedRequest& request) {
        if (request.path() == "/sync") {
            return ScriptedAnswer::text(200, answerBody, "application/json");
        }
        if (request.path() == "/sync/transactions/batch") {
            nlohmann::json confirmed = nlohmann::json::array();
            const auto body = request.jsonBody();
            for (const auto& operation : body["operations"]) {
                confirmed.push_back(operation["queue_id"].get<std::int64_t>());
            }
            return ScriptedAnswer::json({{"status", "ok"}, {"processed_queue_ids", confirmed}});
        }
        return ScriptedAnswer::json(nlohmann::json::object());
    }

    // 100,000 rows of an account the store does not have yet, with ids of their own.
    static nlohmann::json syncAnswer() {
        const std::string accountId = store_bench::uuidFor(2000000000ull);
        auto rows = store_bench::makeRows(rowCount, 1, 11);
        for (int index = 0; index < rowCount; ++index) {
            rows[std::size_t(index)].id = store_bench::uuidFor(3000000000ull + unsigned(index));
            rows[std::size_t(index)].accountId = accountId;
        }
        const nlohmann::json account = {{"id", accountId},
                                        {"userid", "u-1"},
                                        {"name", "Synced savings"},
                                        {"account_type", "savings"},
                                        {"current_balance", rows.back().balance},
                                        {"updated_at", "2024-03-05T10:00:00Z"},
                                        {"is_deleted", false},
                                        {"deleted_at", nullptr}};
        return {{"accounts", nlohmann::json::array({account})},
                {"transactions", store_bench::serverRecords(rows)},
                {"server_time", "2024-03-05T14:07:09.123456+00:00"}};
    }

    FakeServer server;
    std::string answerBody;
    std::optional<QCoro::Task<>> loop;
    bool stopping = false;
    int reports = 0;
    std::atomic<int> writesBegun{0};
    std::atomic<int> writesEnded{0};
    mutable std::mutex mutex;
    Clock::time_point runStarted, downloaded, writingStarted;
    Phases current;
    std::vector<Phases> finished;
};
