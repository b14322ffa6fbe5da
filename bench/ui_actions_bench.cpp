// SPDX-License-Identifier: GPL-3.0-or-later
// Register actions in the real window over a database of 1,000,000 rows (ten accounts of
// 100,000), made as the window's flows make them: the time from the action to the updated
// register painted, and the longest the UI thread went without serving its event loop meanwhile
// (a zero-interval probe timer records the largest gap between its runs). Each figure is the
// median of several runs, with its baseline from the same run where the goal names one.
//
// A second pass makes the same actions while the window syncs a first download of 100,000 rows
// for another account from the fake HTTPS server (see background_first_sync.h): each action
// starts while the sync's chunks are being written on the store thread. The window's own start-up
// sync runs during its start-up, and one sync alone, with the window idle, is timed first.
//
//   ui_actions_bench [runs]      (offscreen unless QT_QPA_PLATFORM says otherwise)

#include "background_first_sync.h"
#include "common/dev_log.h"
#include "services/changes/register_change_service.h"
#include "services/store/local_db_service.h"
#include "services/store_thread/store_thread.h"
#include "store_bench_data.h"
#include "ui/account_tools/account_tools.h"
#include "ui/controllers/register_controller.h"
#include "ui/controllers/sync_runner.h"
#include "ui/main_screen.h"
#include "ui/quick_filter_field.h"
#include "ui/register_table_model.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

using namespace store_bench;

constexpr int accountCount = 10;
constexpr int rowsPerDay = 11; // 100,000 rows an account end about 25 years after the first

// Wall time and this process's CPU time in milliseconds.
struct Clocks {
    double wall = 0;
    double cpu = 0;
};

double cpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The largest gap between two runs of a zero-interval timer on the UI thread while it runs.
class StallProbe {
public:
    StallProbe() {
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = clock.nsecsElapsed();
            if (now - last > worst) {
                worst = now - last;
                worstEnded = now;
            }
            last = now;
        });
    }
    void start() {
        worst = 0;
        clock.start();
        last = 0;
        timer.start();
    }
    double stop() {
        timer.stop();
        const qint64 now = clock.nsecsElapsed();
        if (now - last > worst) {
            worst = now - last;
            worstEnded = now;
        }
        return double(worst) / 1e6;
    }
    // When the longest gap ended, counted from the start.
    double longestEndedAt() const { return double(worstEnded) / 1e6; }

private:
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 worst = 0;
    qint64 worstEnded = 0;
};

struct Measured {
    Clocks taken;
    double longestStall = 0;
    double longestStallEndedAt = 0; // from the action
    // When the register first shows one end: until every row of it is read.
    std::optional<double> completeWall;
    // In the pass with a sync: whether the action began and ended within one run's writes.
    std::optional<bool> withinSyncWrites;
};

void serveEventsUntil(const QElapsedTimer& wall, const std::function<bool()>& done) {
    while (!done()) {
        if (wall.elapsed() > 60000) {
            std::fprintf(stderr, "an action did not show its result within a minute\n");
            std::exit(1);
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// Runs `act`, then serves the event loop until `done` holds and paints the window once more, so
// the register is on screen; then, when given, until `complete` holds too. The probe runs
// throughout.
Measured measure(QWidget* window, const std::function<void()>& act,
                 const std::function<bool()>& done, const std::function<bool()>& complete) {
    static StallProbe probe;
    QCoreApplication::processEvents();
    probe.start();
    QElapsedTimer wall;
    wall.start();
    const double cpuStart = cpuMilliseconds();
    act();
    serveEventsUntil(wall, done);
    QCoreApplication::processEvents();
    window->repaint();
    Measured measured{{double(wall.nsecsElapsed()) / 1e6, cpuMilliseconds() - cpuStart}, 0, {}};
    if (complete) {
        serveEventsUntil(wall, complete);
        measured.completeWall = double(wall.nsecsElapsed()) / 1e6;
    }
    measured.longestStall = probe.stop();
    measured.longestStallEndedAt = probe.longestEndedAt();
    return measured;
}

struct Figure {
    std::string name;
    std::vector<Measured> runs;
    std::optional<double> baselineWall; // median of the baseline runs, when the goal has one
    std::optional<double> buildingBeforeShowing;         // the longest, for the start-up
    std::vector<std::pair<std::string, double>> details; // printed below the figure
};

double medianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

std::string loadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

void printFigures(const std::string& title, const std::vector<Figure>& figures) {
    std::printf("\n%s\n%-46s %9s %9s %9s %9s %7s %7s\n", title.c_str(),
                "action (median of runs, ms)", "wall", "cpu", "stall", "baseline", "ratio",
                "in sync");
    for (const auto& figure : figures) {
        std::vector<double> walls, cpus, stalls;
        int runsWithinSyncWrites = 0;
        bool duringSync = false;
        for (const auto& run : figure.runs) {
            walls.push_back(run.taken.wall);
            cpus.push_back(run.taken.cpu);
            stalls.push_back(run.longestStall);
            duringSync = duringSync || run.withinSyncWrites;
            runsWithinSyncWrites += run.withinSyncWrites.value_or(false) ? 1 : 0;
        }
        const double wall = medianOf(walls);
        std::printf("%-46s %9.1f %9.1f %9.1f", figure.name.c_str(), wall, medianOf(cpus),
                    *std::max_element(stalls.begin(), stalls.end()));
        if (figure.baselineWall) {
            std::printf(" %9.1f %7.2f", *figure.baselineWall, wall / *figure.baselineWall);
        } else if (duringSync) {
            std::printf(" %9s %7s", "", "");
        }
        if (duringSync) {
            std::printf(" %3d/%-3zu", runsWithinSyncWrites, figure.runs.size());
        }
        std::printf("\n");
        std::vector<double> completeWalls;
        for (const auto& run : figure.runs) {
            if (run.completeWall) {
                completeWalls.push_back(*run.completeWall);
            }
        }
        if (!completeWalls.empty()) {
            std::printf("%-46s %9.1f\n", "  then every row read", medianOf(completeWalls));
        }
        if (figure.buildingBeforeShowing) {
            std::printf("%-46s %9.1f\n", "  building the window before it shows (longest)",
                        *figure.buildingBeforeShowing);
        }
        for (const auto& [name, value] : figure.details) {
            std::printf("  %-44s %9.1f\n", name.c_str(), value);
        }
    }
    std::printf("(stall: the longest of all runs, until every row is read; cpu: the whole "
                "process's, every thread's)\n");
}

// Days from 2000-01-01 to today, so that the registers end near today.
int todayDay() {
    const std::time_t now = std::time(nullptr);
    return int((now - 946684800) / 86400);
}

std::filesystem::path makeStore() {
    const auto root =
        std::filesystem::temp_directory_path() / ("korrowin-actions-" + std::to_string(getpid()));
    LocalDbService::configure({.applicationSupportDirectory = root / "support",
                               .legacyDatabasesDirectory = root / "legacy",
                               .secretKeyDirectory = root / "config"});
    auto rows = makeRows(1000000, accountCount, rowsPerDay);
    // Shift every date so that the last day is yesterday: a row dated today comes last.
    const int lastDay = (1000000 / accountCount - 1) / rowsPerDay;
    const int shift = todayDay() - 1 - lastDay;
    for (std::size_t index = 0; index < rows.size(); ++index) {
        const int day = int(index) / accountCount / rowsPerDay;
        const std::string time = rows[index].createdAt.substr(10);
        rows[index].date = dateFor(day + shift);
        rows[index].createdAt = rows[index].date + time;
    }
    auto& db = LocalDbService::database();
    insertRawRows(db.getHandle(), rows, 100000);
    SQLite::Statement account(db, "INSERT INTO accounts (id, name, account_type, "
                                  "current_balance, is_deleted, issync) VALUES (?, ?, "
                                  "'checking', 0, 0, 1)");
    for (int index = 0; index < accountCount; ++index) {
        const std::string accountId = uuidFor(1000000000ull + index);
        account.bind(1, accountId);
        account.bind(2, "Account " + std::to_string(index));
        account.exec();
        account.reset();
        // The rows were made with balances in the order they were made; the register's order
        // differs within a day, and an edit recalculates from the balance before it.
        LocalDbService::recalculateLocalAccountBalanceFrom(accountId, "", 1, "", "");
    }
    return root;
}

// A change as the window's flows make it: written on the store thread, then the register reloaded.
QCoro::Task<> changeThenReload(MainScreen* screen,
                               std::function<LocalTransactionMutationResult()> change) {
    const auto changed = co_await onStoreThread(std::move(change));
    screen->registerController().refreshAfterRowsChanged(changed);
}

class ActionsBench {
public:
    ActionsBench(int runs)
        : runs(runs) {}

    // The actions with nothing else going on, then, when given one, while `sync` runs.
    void run(BackgroundFirstSync* sync = nullptr) {
        background = sync;
        figures.clear();
        if (accounts.empty()) {
            accounts = LocalDbService::getLocalAccounts();
        }
        if (background) {
            putFirstAccountBack();
            background->configureStore();
        }
        measureStartUp();
        table = screen->findChild<QTableView*>(QStringLiteral("registerTable"));
        model = dynamic_cast<const RegisterTableModel*>(table->model());
        if (background) {
            measureSyncAlone();
            background->start(screen.get());
        }
        measureSelection();
        measureClearedMark();
        measureNewRowToday();
        measureEditsAmongTheNewest();
        measureEditOfTheOldestRow();
        measureDialogOpening();
        measureSearches();
        // Last: it adds 100,000 rows to the first account.
        measureImport();
        if (background) {
            background->stop();
            settle();
        }
        printFigures(background ? "During a first sync of 100,000 rows (in sync: runs that began "
                                  "and ended within one sync run's writes)"
                                : "Without a sync",
                     figures);
        if (background) {
            printSyncRuns();
        }
        std::printf("load average now: %s\n", loadAverage().c_str());
        std::fflush(stdout);
    }

    // Every sync run of the pass: the window's start-up syncs, the one alone, then those made
    // while the actions ran.
    void printSyncRuns() const {
        std::printf("\n%-28s %11s %9s %9s %9s %7s\n", "sync runs (ms)", "downloaded", "decoding",
                    "writing", "longest", "chunks");
        const auto finished = background->finishedRuns();
        for (std::size_t index = 0; index < finished.size(); ++index) {
            const auto& steps = finished[index];
            const std::string name = index < std::size_t(runs)    ? "with the start-up"
                                     : index == std::size_t(runs) ? "alone"
                                                                  : "during the actions";
            std::printf("%-28s %11.1f %9.1f %9.1f %9.1f %7d\n", name.c_str(), steps.untilDownloaded,
                        steps.decoding, steps.writing, steps.longestChunk, steps.chunks);
        }
        std::printf("(longest: one 500-row chunk's write transaction)\n");
    }

private:
    const Account& large() const { return accounts.at(0); }
    const Account& other() const { return accounts.at(1); }
    int shownRows() const { return model ? model->rowCount() : 0; }
    // Rows are read before they are asked for here, except while a register is first shown.
    const RegisterTransaction& shownRow(int row) const { return *model->transactionAt(row); }
    bool isRead(const QAbstractItemModel* shown, int row) const {
        return model == shown ? model->transactionAt(row) != nullptr
                              : shown->index(row, 1).data().isValid();
    }
    bool allRowsRead() const { return isRead(model, 0) && isRead(model, shownRows() - 1); }

    void reload(std::function<LocalTransactionMutationResult()> change) {
        pendingChange.emplace(changeThenReload(screen.get(), std::move(change)));
    }

    // Lets the window's store work come back and be shown.
    void settle() {
        while (screen->registerController().hasStoreWorkInFlight() ||
               (pendingChange && !pendingChange->isReady())) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        QCoreApplication::processEvents();
    }

    // While the background sync runs, each action begins once a run's writes are under way.
    Measured act(const std::function<void()>& action, const std::function<bool()>& done,
                 const std::function<bool()>& complete = {}) {
        const bool syncing = background && background->isRunning();
        if (syncing) {
            background->waitUntilWriting();
        }
        const int writesFinished = syncing ? background->writesFinished() : 0;
        Measured measured = measure(screen.get(), action, done, complete);
        if (syncing) {
            measured.withinSyncWrites =
                background->isWriting() && background->writesFinished() == writesFinished;
        }
        settle();
        return measured;
    }

    // What the first pass changed in the first account is undone, so that the second finds it as
    // the first did: its 100,000 rows (the rows it added go, the rows it deleted come back), and
    // nothing queued for upload.
    void putFirstAccountBack() {
        screen.reset();
        const std::int64_t rows = waitOnStoreThread([id = large().id] {
            auto& db = LocalDbService::database();
            SQLite::Statement added(db, "DELETE FROM transactions WHERE accountid = ? AND (id "
                                        "LIKE 'bench-%' OR payee LIKE 'Imported %')");
            added.bind(1, id);
            added.exec();
            SQLite::Statement deleted(db, "UPDATE transactions SET is_deleted = 0, deleted_at = "
                                          "NULL WHERE accountid = ? AND is_deleted = 1");
            deleted.bind(1, id);
            deleted.exec();
            db.exec("DELETE FROM pending_sync");
            LocalDbService::recalculateLocalAccountBalanceFrom(id, "", 1, "", "");
            SQLite::Statement count(
                db, "SELECT COUNT(*) FROM transactions WHERE accountid = ? AND is_deleted = 0");
            count.bind(1, id);
            count.executeStep();
            return count.getColumn(0).getInt64();
        });
        if (rows != 100000) {
            std::fprintf(stderr, "the first account holds %lld rows, not 100,000\n",
                         static_cast<long long>(rows));
            std::exit(1);
        }
    }

    // One first sync from the window's Sync button with nothing else going on: until its report
    // shows, and its steps.
    void measureSyncAlone() {
        Figure figure{"first sync of 100,000 rows alone (Sync to report)", {}, {}};
        std::fprintf(stderr, "measuring: %s\n", figure.name.c_str());
        waitOnStoreThread(&BackgroundFirstSync::forgetLastSync);
        const int reportsBefore = background->reportsShown();
        std::optional<QCoro::Task<>> flow;
        const Measured measured = act([&] { flow.emplace(screen->syncRunner().runManualSync()); },
                                      [&] { return background->reportsShown() > reportsBefore; });
        figure.runs.push_back(measured);
        BackgroundFirstSync::serveEventsUntil([&] { return flow->isReady(); });
        const auto steps = background->finishedRuns().back();
        // What the report reads on this thread before it shows, read again the same way.
        QElapsedTimer counting;
        counting.start();
        LocalDbService::accountCount();
        LocalDbService::transactionCount();
        LocalDbService::pendingSyncCount();
        LocalDbService::getAppState(AppStateKey::lastSyncTimestamp);
        const double countsRead = double(counting.nsecsElapsed()) / 1e6;
        figure.details = {
            {"the download (GET) until the answer is in", steps.untilDownloaded},
            {"decoding the answer (worker thread)", steps.decoding},
            {"writing: first chunk handed over to last committed", steps.writing},
            {"longest 500-row chunk (store thread)", steps.longestChunk},
            {"chunks", double(steps.chunks)},
            {"last chunk committed, from the download's start", steps.writesEndedFromStart},
            {"longest stall ended, from Sync", measured.longestStallEndedAt},
            {"the report's counts read again on the UI thread", countsRead},
            {"answer size, MB", background->answerMegabytes()}};
        figures.push_back(std::move(figure));
    }

    void measureStartUp() {
        Figure figure{"start-up: window shown to register painted", {}, {}};
        std::fprintf(stderr, "measuring: %s\n", "start-up: window shown to register painted");
        for (int run = 0; run < runs; ++run) {
            screen.reset();
            // With sync on, the window's start-up sync begins with it: a first one each time.
            const int reportsBefore = background ? background->reportsShown() : 0;
            if (background) {
                waitOnStoreThread(&BackgroundFirstSync::forgetLastSync);
            }
            // Building the window comes before there is a window to freeze; it is timed apart,
            // and its first time in the process is the slowest.
            QElapsedTimer building;
            building.start();
            screen = std::make_unique<MainScreen>();
            screen->resize(1280, 800);
            figure.buildingBeforeShowing = std::max(figure.buildingBeforeShowing.value_or(0),
                                                    double(building.nsecsElapsed()) / 1e6);
            // The register opens at its newest rows and reads the older ones after.
            figure.runs.push_back(act(
                [this] { screen->show(); },
                [this] {
                    auto* shown = screen->findChild<QTableView*>(QStringLiteral("registerTable"));
                    return shown && shown->model()->rowCount() == 100000 &&
                           isRead(shown->model(), 99999);
                },
                [this] {
                    auto* shown = screen->findChild<QTableView*>(QStringLiteral("registerTable"));
                    return isRead(shown->model(), 0);
                }));
            if (background) {
                BackgroundFirstSync::serveEventsUntil(
                    [&] { return background->reportsShown() > reportsBefore; });
                settle();
            }
        }
        figures.push_back(std::move(figure));
    }

    void measureSelection() {
        Figure figure{"select another account of 100,000 rows", {}, {}};
        std::fprintf(stderr, "measuring: %s\n", "select another account of 100,000 rows");
        for (int run = 0; run < runs; ++run) {
            const Account& target = run % 2 == 0 ? other() : large();
            const std::string lastBefore = shownRow(shownRows() - 1).id;
            figure.runs.push_back(act([&] { screen->registerController().selectAccount(target); },
                                      [&] {
                                          return shownRows() == 100000 && isRead(model, 99999) &&
                                                 shownRow(99999).id != lastBefore;
                                      },
                                      [&] { return allRowsRead(); }));
        }
        screen->registerController().selectAccount(large());
        settle();
        figures.push_back(std::move(figure));
    }

    void measureClearedMark() {
        Figure figure{"cleared mark on a middle row", {}, {}};
        std::fprintf(stderr, "measuring: %s\n", "cleared mark on a middle row");
        for (int run = 0; run < runs; ++run) {
            const RegisterTransaction row = shownRow(50000 + run);
            const bool wasCleared = row.isCleared();
            figure.runs.push_back(
                act([&] { screen->registerController().toggleTransactionCleared(row); },
                    [&] { return shownRow(50000 + run).isCleared() != wasCleared; }));
        }
        figures.push_back(std::move(figure));
    }

    void measureNewRowToday() {
        Figure figure{"new row dated today", {}, {}};
        std::fprintf(stderr, "measuring: %s\n", "new row dated today");
        for (int run = 0; run < runs; ++run) {
            figure.runs.push_back(addRowToday("bench-new-" + std::to_string(run)));
        }
        figures.push_back(std::move(figure));
    }

    Measured addRowToday(const std::string& id) {
        const int before = shownRows();
        NewLocalTransaction row;
        row.id = id;
        row.accountId = large().id;
        row.transactionDate = dateFor(todayDay());
        row.payee = "Coffee Corner";
        row.amount = -450;
        return act(
            [&] {
                reload(std::bind(&RegisterChangeService::addTransaction,
                                 NewTransactionRows{.row = row, .partner = {}}));
            },
            [&] { return shownRows() == before + 1; });
    }

    // An amount edit and a delete, each on a row among the newest 1,000.
    void measureEditsAmongTheNewest() {
        Figure edit{"edit of an amount among the newest 1,000", {}, {}};
        std::fprintf(stderr, "measuring: %s\n", "edit of an amount among the newest 1,000");
        Figure removal{"delete among the newest 1,000", {}, {}};
        std::fprintf(stderr, "measuring: %s\n", "delete among the newest 1,000");
        for (int run = 0; run < runs; ++run) {
            TransactionEdit changed = TransactionEdit::of(shownRow(shownRows() - 900 + run));
            changed.amount -= 100;
            const std::int64_t lastBalance = shownRow(shownRows() - 1).balance;
            edit.runs.push_back(
                act([&] { reload(std::bind(&RegisterChangeService::editTransaction, changed)); },
                    [&] { return shownRow(shownRows() - 1).balance == lastBalance - 100; }));

            const int before = shownRows();
            const std::string id = shownRow(before - 500 + run).id;
            removal.runs.push_back(
                act([&] { reload(std::bind(&RegisterChangeService::deleteTransaction, id)); },
                    [&] { return shownRows() == before - 1; }));
        }
        figures.push_back(std::move(edit));
        figures.push_back(std::move(removal));
    }

    // Against its baseline: the same balances rewritten through raw SQLite in one transaction.
    void measureEditOfTheOldestRow() {
        Figure figure{"edit of the oldest row's amount", {}, {}};
        std::fprintf(stderr, "measuring: %s\n", "edit of the oldest row's amount");
        std::vector<double> baseline;
        for (int run = 0; run < runs; ++run) {
            TransactionEdit changed = TransactionEdit::of(shownRow(0));
            changed.amount += run % 2 == 0 ? 100 : -100;
            const std::int64_t lastBalance = shownRow(shownRows() - 1).balance;
            const std::int64_t expected = lastBalance + (run % 2 == 0 ? 100 : -100);
            figure.runs.push_back(
                act([&] { reload(std::bind(&RegisterChangeService::editTransaction, changed)); },
                    [&] { return shownRow(shownRows() - 1).balance == expected; }));
            // The baseline writes from this thread; measured in the pass without a sync.
            if (!background) {
                baseline.push_back(rawBalanceRewrite(run % 2 == 0 ? 1 : -1));
            }
        }
        if (!baseline.empty()) {
            figure.baselineWall = medianOf(baseline);
        }
        figures.push_back(std::move(figure));
    }

    // Every balance of the large account read and written one cent off, as the recalculation
    // reads and writes them, then put back; the first half is timed.
    double rawBalanceRewrite(int cents) {
        sqlite3* db = LocalDbService::database().getHandle();
        const auto rewrite = [&](int by) {
            sqlite3_stmt* read = nullptr;
            sqlite3_stmt* write = nullptr;
            check(sqlite3_prepare_v2(db,
                                     "SELECT id, amount, balance FROM transactions WHERE "
                                     "accountid = ? AND is_deleted = 0 ORDER BY transaction_date, "
                                     "CASE WHEN amount > 0 THEN 0 ELSE 1 END, "
                                     "COALESCE(created_at, ''), id",
                                     -1, &read, nullptr),
                  db);
            check(sqlite3_prepare_v2(db, "UPDATE transactions SET balance = ? WHERE id = ?", -1,
                                     &write, nullptr),
                  db);
            bindText(read, 1, large().id);
            std::vector<std::pair<std::string, std::int64_t>> balances;
            while (sqlite3_step(read) == SQLITE_ROW) {
                balances.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(read, 0)),
                                      sqlite3_column_int64(read, 2) + by);
            }
            check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db);
            for (const auto& [id, balance] : balances) {
                sqlite3_bind_int64(write, 1, balance);
                bindText(write, 2, id);
                check(sqlite3_step(write), db);
                sqlite3_reset(write);
            }
            check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
            sqlite3_finalize(read);
            sqlite3_finalize(write);
        };
        QElapsedTimer wall;
        wall.start();
        rewrite(cents);
        const double taken = double(wall.nsecsElapsed()) / 1e6;
        rewrite(-cents);
        return taken;
    }

    // The window's New flow up to the dialog shown, when nothing changed since the last one and
    // right after a change (which leaves its suggestion lists to be read again).
    void measureDialogOpening() {
        Figure unchanged{"transaction dialog opened (New)", {}, {}};
        std::fprintf(stderr, "measuring: %s\n", "transaction dialog opened (New)");
        Figure afterChange{"transaction dialog opened right after a new row", {}, {}};
        std::fprintf(stderr, "measuring: %s\n", "transaction dialog opened right after a new row");
        for (int run = 0; run < runs; ++run) {
            unchanged.runs.push_back(openAndCloseTransactionDialog());
            addRowToday("bench-before-dialog-" + std::to_string(run));
            afterChange.runs.push_back(openAndCloseTransactionDialog());
        }
        figures.push_back(std::move(unchanged));
        figures.push_back(std::move(afterChange));
    }

    Measured openAndCloseTransactionDialog() {
        std::optional<QCoro::Task<>> flow;
        const Measured measured =
            act([&] { flow.emplace(screen->registerController().showTransactionDialog()); },
                [this] { return shownTransactionDialog() != nullptr; });
        shownTransactionDialog()->reject();
        while (!flow->isReady()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return measured;
    }

    QDialog* shownTransactionDialog() const {
        auto* dialog = screen->findChild<QDialog*>(QStringLiteral("transactionDialog"));
        return dialog && dialog->isVisible() ? dialog : nullptr;
    }

    // The filter runs through the window; the all-account search is the store read the window
    // runs on its store thread, awaited here the same way.
    void measureSearches() {
        Figure current{"filter of the current account (payee)", {}, {}};
        std::fprintf(stderr, "measuring: %s\n", "filter of the current account (payee)");
        Figure all{"search of all accounts, every row", {}, {}};
        std::fprintf(stderr, "measuring: %s\n", "search of all accounts, every row");
        for (int run = 0; run < runs; ++run) {
            current.runs.push_back(act(
                [&] {
                    screen->registerController().applyRegisterFilter(
                        TransactionSearchCriteria{.payeeText = "book"});
                },
                [&] { return shownRows() < 100000; }));
            screen->registerController().applyRegisterFilter(std::nullopt);
            settle();
            std::optional<QCoro::Task<AccountSearchMatches>> search;
            all.runs.push_back(act(
                [&] {
                    search.emplace(
                        onStoreThread(std::bind(&LocalDbService::searchAllLocalTransactions,
                                                TransactionSearchCriteria{.dateFrom = "1900-01-01"},
                                                std::cref(LocalDbService::neverCancelled))));
                },
                [&] { return search->isReady(); }));
        }
        figures.push_back(std::move(current));
        figures.push_back(std::move(all));
        measureQuickFilter();
    }

    // Typed into the box above the register as a user types, each key a key event: from the
    // first key to the matches shown (the box waits for typing to pause first), and from emptying
    // the box to the whole register back.
    void measureQuickFilter() {
        Figure typed{"quick filter typed (\"book\", waits " +
                         std::to_string(QuickFilterField::typingPauseMs) + " ms for a pause)",
                     {},
                     {}};
        std::fprintf(stderr, "measuring: %s\n", typed.name.c_str());
        Figure emptied{"quick filter emptied (whole register back)", {}, {}};
        std::fprintf(stderr, "measuring: %s\n", emptied.name.c_str());
        auto* field = screen->findChild<QLineEdit*>(QStringLiteral("quickFilterField"));
        // The earlier actions added and deleted rows: the whole register is what it shows now.
        const int wholeRegister = shownRows();
        for (int run = 0; run < runs; ++run) {
            typed.runs.push_back(act(
                [&] {
                    for (const char letter : std::string("book")) {
                        pressKey(field, Qt::Key(Qt::Key_A + (letter - 'a')),
                                 QChar::fromLatin1(letter));
                    }
                },
                [&] { return shownRows() < wholeRegister && filterShown("book"); }));
            emptied.runs.push_back(act(
                [&] {
                    for (int letter = 0; letter < 4; ++letter) {
                        pressKey(field, Qt::Key_Backspace, QChar());
                    }
                },
                [&] {
                    return shownRows() == wholeRegister &&
                           !screen->registerController().page().filter() &&
                           !screen->registerController().hasStoreWorkInFlight();
                }));
        }
        figures.push_back(std::move(typed));
        figures.push_back(std::move(emptied));
    }

    // Whether the register shows the quick filter's rows for `text`.
    bool filterShown(const std::string& text) const {
        return screen->registerController().page().quickFilterText() == text &&
               !screen->registerController().hasStoreWorkInFlight();
    }

    static void pressKey(QWidget* target, Qt::Key key, QChar text) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text.isNull() ? QString() : text);
        QCoreApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier,
                          text.isNull() ? QString() : text);
        QCoreApplication::sendEvent(target, &release);
    }

    // A CSV file of 100,000 new rows through the import wizard into the first account, which
    // holds 100,000 already: the buttons are pressed as soon as the wizard offers them, and the
    // figure ends when the wizard has written the rows and closed. One run: a second would find
    // every row a duplicate.
    void measureImport() {
        Figure figure{"import of 100,000 CSV rows (wizard, 1 run)", {}, {}};
        std::fprintf(stderr, "measuring: %s\n", figure.name.c_str());
        screen->registerController().selectAccount(large());
        settle();
        const auto file = std::filesystem::temp_directory_path() /
                          ("korrowin-import-" + std::to_string(getpid()) + ".csv");
        {
            std::ofstream csv(file);
            csv << "Date,Payee,Amount\n";
            for (int row = 0; row < 100000; ++row) {
                csv << dateFor(todayDay() - 1 - row / 20) << ",Imported " << row << ","
                    << (row % 4 == 0 ? "120.50" : "-7.25") << "\n";
            }
        }
        std::optional<QCoro::Task<>> flow;
        figure.runs.push_back(act(
            [&] {
                flow.emplace(showImportWizard(screen->flowHost(), screen->registerController(),
                                              QString::fromStdString(file.string())));
            },
            [&] {
                pressWhenOffered(QStringLiteral("importNextButton"));
                pressWhenOffered(QStringLiteral("importConfirmButton"));
                pressWhenOffered(QStringLiteral("importCloseButton"));
                return flow->isReady();
            }));
        std::filesystem::remove(file);
        figures.push_back(std::move(figure));
    }

    void pressWhenOffered(const QString& objectName) const {
        auto* button = screen->findChild<QAbstractButton*>(objectName);
        if (button && button->isVisible() && button->isEnabled()) {
            button->click();
        }
    }

    int runs;
    BackgroundFirstSync* background = nullptr;
    std::vector<Account> accounts;
    std::unique_ptr<MainScreen> screen;
    QTableView* table = nullptr;
    const RegisterTableModel* model = nullptr;
    std::vector<Figure> figures;
    std::optional<QCoro::Task<>> pendingChange;
};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    // Failures of the window's flows would otherwise pass unseen in a release build; the
    // background sync is followed through its lines.
    static std::atomic<BackgroundFirstSync*> followedSync{nullptr};
    setDevLogSink([](std::string_view line) {
        if (line.find("failed") != std::string_view::npos ||
            line.find("error") != std::string_view::npos) {
            std::fprintf(stderr, "%.*s\n", int(line.size()), line.data());
        }
        if (auto* sync = followedSync.load()) {
            sync->observe(line);
        }
    });
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QElapsedTimer building;
    building.start();
    const auto root = makeStore();
    std::printf("Data built in %.1f s\n", double(building.elapsed()) / 1e3);
    std::fflush(stdout);
    std::printf("load average: %s\n", loadAverage().c_str());
    {
        ActionsBench bench(runs);
        bench.run();
        BackgroundFirstSync sync;
        followedSync = &sync;
        bench.run(&sync);
        followedSync = nullptr;
    }
    LocalDbService::closeDatabaseForTesting();
    std::filesystem::remove_all(root);
    return 0;
}
