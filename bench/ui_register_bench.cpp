// SPDX-License-Identifier: GPL-3.0-or-later
// Selecting an account with a register of 100,000 rows, measured against reading the same
// register from the store alone (the baseline, same run). The selection's time includes handing
// the rows to the table, laying it out, scrolling to the end and painting the window; it runs on
// the UI thread in one step, so it is also the longest stall of the window.

#include "services/store/local_db_service.h"
#include "ui/account_tools/account_tools.h"
#include "ui/controllers/register_controller.h"
#include "ui/controllers/sync_runner.h"
#include "ui/main_screen.h"

#include <QApplication>
#include <QScrollBar>
#include <QTableView>
#include <SQLiteCpp/SQLiteCpp.h>
#include <benchmark/benchmark.h>
#include <filesystem>
#include <malloc.h>
#include <memory>
#include <random>

namespace {

constexpr int largeRegisterRows = 100000;
constexpr int smallRegisterRows = 1000;
const std::string largeAccountId = "large-account";
const std::string smallAccountId = "small-account";

// Bytes allocated on the heap, including the large blocks malloc maps separately.
std::size_t heapInUse() {
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void addAccountWithRows(SQLite::Database& db, const std::string& id, const std::string& name,
                        int rowCount) {
    SQLite::Statement account(db, "INSERT INTO accounts (id, name, account_type, "
                                  "current_balance, is_deleted, issync) VALUES (?, ?, "
                                  "'checking', ?, 0, 1)");
    SQLite::Statement row(
        db, "INSERT INTO transactions (id, accountid, transaction_date, checknumber, payee, "
            "category, comment, amount, balance, clr, transaction_type, created_at, updated_at, "
            "is_deleted, issync) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'manual', ?, ?, 0, 1)");
    const char* payees[] = {"Grocer", "Fuel Stop", "Electric Company", "Landlord", "Salary"};
    const char* comments[] = {"", "weekly shop", "split with Sam"};
    std::mt19937 random(7);
    std::int64_t balance = 0;
    for (int index = 0; index < rowCount; ++index) {
        const std::int64_t amount =
            index % 10 == 0 ? 250000 : -static_cast<std::int64_t>(random() % 20000 + 100);
        balance += amount;
        char date[16];
        std::snprintf(date, sizeof date, "%04d-%02d-%02d", 1990 + index / 4000,
                      index / 330 % 12 + 1, index % 28 + 1);
        const std::string createdAt = std::string(date) + "T12:00:" + std::to_string(index);
        row.bind(1, id + "-" + std::to_string(index));
        row.bind(2, id);
        row.bind(3, date);
        if (index % 7 == 0) {
            row.bind(4, std::to_string(1000 + index));
        } else {
            row.bind(4);
        }
        row.bind(5, payees[index % 5]);
        row.bind(6, index % 3 == 0 ? "Food" : "Household");
        if (const char* comment = comments[index % 3]; *comment) {
            row.bind(7, comment);
        } else {
            row.bind(7);
        }
        row.bind(8, amount);
        row.bind(9, balance);
        if (index % 2 == 0) {
            row.bind(10, "C");
        } else {
            row.bind(10);
        }
        row.bind(11, createdAt);
        row.bind(12, createdAt);
        row.exec();
        row.reset();
    }
    account.bind(1, id);
    account.bind(2, name);
    account.bind(3, balance);
    account.exec();
}

std::filesystem::path makeStore() {
    const auto root = std::filesystem::temp_directory_path() / "korrowin-ui-bench";
    std::filesystem::remove_all(root);
    LocalDbService::configure({
        .applicationSupportDirectory = root / "support",
        .legacyDatabasesDirectory = root / "legacy",
        .secretKeyDirectory = root / "config",
    });
    SQLite::Database& db = LocalDbService::database();
    SQLite::Transaction transaction(db);
    // "A small" sorts first, so the window opens on it.
    addAccountWithRows(db, smallAccountId, "A small register", smallRegisterRows);
    addAccountWithRows(db, largeAccountId, "Large register", largeRegisterRows);
    transaction.commit();
    return root;
}

Account accountWithId(const std::string& id) {
    for (auto& account : LocalDbService::getLocalAccounts()) {
        if (account.id == id) {
            return account;
        }
    }
    throw std::runtime_error("no account " + id);
}

struct OpenWindow {
    std::unique_ptr<MainScreen> screen;
    QTableView* table = nullptr;
};

OpenWindow& window() {
    static OpenWindow open = [] {
        OpenWindow made{std::make_unique<MainScreen>(), nullptr};
        made.screen->resize(1280, 800);
        made.screen->show();
        made.table = made.screen->findChild<QTableView*>(QStringLiteral("registerTable"));
        QCoreApplication::processEvents();
        return made;
    }();
    return open;
}

// Lets the work of a selection run: its reads on the store thread (one end of the register,
// then the rest), the layout, the scroll to the end and painting; then paints the whole window
// once more so the rows are certainly on screen.
void showNow(MainScreen& screen) {
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    } while (screen.registerController().hasStoreWorkInFlight());
    QCoreApplication::processEvents();
    screen.repaint();
}

void BM_ReadRegisterFromStore(benchmark::State& state) {
    // The same process state as the selection below: with the window open, reads of this size
    // run about a fifth faster (the heap is already grown).
    window();
    for (auto _ : state) {
        auto rows = std::make_unique<std::vector<RegisterTransaction>>(
            LocalDbService::getLocalTransactions(largeAccountId));
        benchmark::DoNotOptimize(rows->data());
        // Releasing the rows is not part of reading them (the selection below releases the
        // previous register outside its timing too).
        state.PauseTiming();
        rows.reset();
        state.ResumeTiming();
    }
    const std::size_t before = heapInUse();
    const auto rows = LocalDbService::getLocalTransactions(largeAccountId);
    state.counters["bytes_per_row"] = double(heapInUse() - before) / double(rows.size());
    state.counters["rows"] = double(rows.size());
}

void BM_SelectAccountShowsRows(benchmark::State& state) {
    auto& [screen, table] = window();
    const Account small = accountWithId(smallAccountId);
    const Account large = accountWithId(largeAccountId);
    for (auto _ : state) {
        state.PauseTiming();
        screen->registerController().selectAccount(small);
        showNow(*screen);
        state.ResumeTiming();
        screen->registerController().selectAccount(large);
        showNow(*screen);
    }
    if (table->model()->rowCount() != largeRegisterRows ||
        table->verticalScrollBar()->value() != table->verticalScrollBar()->maximum()) {
        state.SkipWithError("the large register is not shown at its end");
    }
    screen->registerController().selectAccount(small);
    showNow(*screen);
    const std::size_t before = heapInUse();
    screen->registerController().selectAccount(large);
    showNow(*screen);
    state.counters["window_bytes_per_row"] =
        double(heapInUse() - before) / double(largeRegisterRows);
}

// Jumping through the large register and painting: the cost must not grow with the row count,
// because only the visible rows are painted. The small register (more than a screenful) is the
// baseline.
void BM_ScrollAndPaint(benchmark::State& state) {
    auto& [screen, table] = window();
    const bool large = state.range(0) == largeRegisterRows;
    screen->registerController().selectAccount(
        accountWithId(large ? largeAccountId : smallAccountId));
    showNow(*screen);
    QScrollBar* scroller = table->verticalScrollBar();
    int step = 0;
    for (auto _ : state) {
        scroller->setValue(scroller->maximum() * (step++ % 8) / 7);
        table->viewport()->repaint();
    }
}

BENCHMARK(BM_ReadRegisterFromStore)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_SelectAccountShowsRows)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_ScrollAndPaint)
    ->Arg(smallRegisterRows)
    ->Arg(largeRegisterRows)
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    const auto root = makeStore();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    window().screen.reset();
    LocalDbService::closeDatabaseForTesting();
    std::filesystem::remove_all(root);
    return 0;
}
