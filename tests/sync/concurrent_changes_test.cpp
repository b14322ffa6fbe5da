// SPDX-License-Identifier: GPL-3.0-or-later
// Register changes made while sync runs go on must all reach the server, and no sync run may fail
// because of them. Another process (the change driver) makes random changes through
// RegisterChangeService on the same database while this one runs full syncs against an in-memory
// server that holds each answer a random short time. Each round checks:
// - after every sync run, that no row is marked synced unless the server holds it as stored;
// - that no sync run failed, "database is locked" counted apart;
// - once the driver has stopped, that every row it printed is stored as printed and is either
//   still queued or held by the server just so;
// - after syncs with the driver stopped, that the queue is empty, the server holds what the store
//   holds, and every running balance is the running sum of its account.
//
// KORROWIN_CONCURRENCY_ROUNDS sets the number of rounds (4 by default); bench/concurrency_run
// makes a long one.
// KORROWIN_CONCURRENCY_SEED repeats the seeds of a run (the interleavings still differ). The
// figures are printed at the end.

#include "concurrent_changes_checks.h"
#include "driver_process.h"
#include "server_model.h"
#include "services/store/local_db_service.h"
#include "services/sync/api_exception.h"
#include "services/sync/sync_service.h"
#include "sync_fixture.h"

#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <set>

namespace {

using Clock = DriverProcess::Clock;

constexpr int syncRunsWhileChanging = 6;
constexpr int syncRunsAfterwards = 2;
constexpr std::chrono::milliseconds longestDriverPause{15};

int configuredRounds() {
    const char* rounds = std::getenv("KORROWIN_CONCURRENCY_ROUNDS");
    return rounds ? std::atoi(rounds) : 4;
}

std::uint32_t configuredSeed() {
    const char* seed = std::getenv("KORROWIN_CONCURRENCY_SEED");
    return seed ? static_cast<std::uint32_t>(std::stoul(seed)) : std::random_device{}();
}

bool mentionsLock(const std::string& text) {
    return text.find("database is locked") != std::string::npos ||
           text.find("SQLITE_BUSY") != std::string::npos;
}

struct Figures {
    int rounds = 0;
    int roundsWithProblems = 0;
    int changes = 0;
    int syncRuns = 0;
    std::map<std::string, int> problems;

    void print() const {
        std::cout << "concurrency rounds: " << rounds << ", changes: " << changes
                  << ", sync runs: " << syncRuns << ", rounds with problems: " << roundsWithProblems
                  << std::endl;
        for (const auto& [kind, count] : problems) {
            std::cout << "  " << kind << ": " << count << std::endl;
        }
    }
};

} // namespace

class ConcurrentChangesTest : public SyncTest {
protected:
    // A fresh store with the owner configured; the server knows two accounts with a few rows,
    // and a third account waits in the queue. The first sync uploads it and downloads the rest.
    void startRound(std::uint32_t seed, Problems& problems) {
        resetDatabase();
        useServer(*server);
        LocalDbService::setAppState("account_owner_uuid", ownerId);
        LocalDbService::setAppState("user_password", ownerPassword);
        auto fresh = std::make_shared<ServerModel>(ownerId, seed);
        fresh->addAccount("acc-a", "Checking");
        fresh->addAccount("acc-b", "Savings");
        for (int index = 0; index < 8; ++index) {
            const std::string date = "2024-01-0" + std::to_string(1 + index % 5);
            fresh->addTransaction({{"id", "seed-" + std::to_string(index)},
                                   {"accountid", index % 2 == 0 ? "acc-a" : "acc-b"},
                                   {"transaction_date", date},
                                   {"payee", "Seed"},
                                   {"amount", index % 3 == 0 ? 4000 : -1250},
                                   {"clr", nullptr},
                                   {"transaction_type", "manual"},
                                   {"created_at", date + "T09:00:00.000"},
                                   {"updated_at", date + "T09:00:00.000"},
                                   {"is_deleted", false},
                                   {"deleted_at", nullptr}});
        }
        server->setScript(
            [fresh](const RecordedRequest& request) { return fresh->answer(request); });
        model = fresh;
        LocalDbService::insertLocalAccount("checking", "acc-c", "Cash");
        sync(problems);
    }

    void sync(Problems& problems) {
        ++figures.syncRuns;
        logLines.clear();
        try {
            run(SyncService::fullSync());
            return;
        } catch (const std::exception& error) {
            std::string text = errorText(error);
            bool locked = mentionsLock(text);
            for (const auto& line : logLines) {
                if (mentionsLock(line)) {
                    text += " (" + line + ")";
                    locked = true;
                    break;
                }
            }
            problems.push_back(
                {locked ? "sync run failed: database is locked" : "sync run failed", text});
        }
    }

    Problems runRound(std::uint32_t seed) {
        Problems problems;
        startRound(seed, problems);
        Expectations expected;
        std::set<std::string> wrongWhenStopped;
        {
            DriverProcess driver(root / "support", seed, longestDriverPause);
            driver.readUntil(Clock::now() + std::chrono::seconds(30), "ready");
            if (!driver.hasPrinted("ready")) {
                problems.push_back({"driver failed", "it did not start"});
                return problems;
            }
            for (int run = 0; run < syncRunsWhileChanging; ++run) {
                sync(problems);
                checkSyncedRowsAreOnTheServer(storedTransactions(), model->transactions(),
                                              problems);
                driver.readAvailable();
            }
            const DriverRun ended = driver.stopAndCollect();
            if (const auto error = expected.read(ended)) {
                problems.push_back({"driver failed", *error});
            } else if (!ended.stoppedCleanly) {
                problems.push_back({"driver failed", "it did not end by itself"});
            }
            figures.changes += expected.completedChanges;
            wrongWhenStopped =
                checkPrintedRows(expected, storedTransactions(), model->transactions(), problems);
        }
        for (int run = 0; run < syncRunsAfterwards; ++run) {
            sync(problems);
        }
        const auto stored = storedTransactions();
        const auto held = model->transactions();
        if (const auto queued = queryInteger("SELECT COUNT(*) FROM pending_sync"); queued != 0) {
            problems.push_back(
                {"queue not empty after the quiet sync", std::to_string(queued) + " item(s) left"});
        }
        checkPrintedRowsStayed(expected, wrongWhenStopped, stored, problems);
        checkServerHoldsTheStore(stored, held, problems);
        checkAccountsMatch(model->accounts(), problems);
        checkSyncedRowsAreOnTheServer(stored, held, problems);
        checkBalances(problems);
        return problems;
    }

    std::shared_ptr<ServerModel> model;
    Figures figures;
};

TEST_F(ConcurrentChangesTest, ChangesMadeDuringSyncRunsAllReachTheServerAndNoRunFails) {
    const int rounds = configuredRounds();
    const std::uint32_t seed = configuredSeed();
    std::cout << "concurrency seed: " << seed << std::endl;
    std::mt19937 seeds(seed);
    for (int round = 1; round <= rounds; ++round) {
        const std::uint32_t roundSeed = seeds();
        const Problems problems = runRound(roundSeed);
        ++figures.rounds;
        if (problems.empty()) {
            continue;
        }
        ++figures.roundsWithProblems;
        std::string report =
            "round " + std::to_string(round) + " (seed " + std::to_string(roundSeed) + "):";
        // A few of each kind, so that a rare kind is not hidden behind a frequent one.
        std::map<std::string, int> shown;
        for (const auto& problem : problems) {
            ++figures.problems[problem.kind];
            if (++shown[problem.kind] <= 2) {
                report += "\n  " + problem.kind + ": " + problem.detail;
            }
        }
        ADD_FAILURE() << report;
    }
    figures.print();
    EXPECT_GT(figures.changes, 0) << "the driver made no change beside the sync runs";
}
