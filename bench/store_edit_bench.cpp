// SPDX-License-Identifier: GPL-3.0-or-later
// Editing the newest row of a long register (the edit plus its balance recalculation) must cost
// about what the same edit costs in a small database: the recalculation reads only from the
// edited position on, through the register index. The figure that matters is the ratio of the
// two medians, both measured in this run; it must stay at or below maxRatio.
//
// Each edit commits twice, and with the store's synchronous = FULL each commit waits for the
// disk. That wait is the same in both databases and on a shared machine it varies far more
// than the work itself, so it would hide any cost that grows with the table. The ratio is
// therefore judged with fsync off; the pair with the shipped setting is measured for the record.

#include "services/store/local_db_service.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr double maxRatio = 1.5;
constexpr int rowsPerDay = 5;
constexpr int rowsPerTransaction = 100'000;

struct DatabaseShape {
    const char* name;
    int accounts;
    int rowsPerAccount;
};

// Both databases hold ten accounts of equal length; the edited account is the first.
constexpr DatabaseShape smallDatabase{"small", 10, 100};
constexpr DatabaseShape largeDatabase{"large", 10, 100'000};

const fs::path& benchRoot() {
    static const fs::path root =
        fs::temp_directory_path() / ("korrowin-edit-bench-" + std::to_string(::getpid()));
    return root;
}

std::string dateText(int dayOffset) {
    using namespace std::chrono;
    const year_month_day day{sys_days{2000y / January / 1} + days{dayOffset}};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(day.year()),
                  static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
    return text;
}

std::string randomUuid(std::mt19937_64& random) {
    const std::uint64_t high = random();
    const std::uint64_t low = random();
    char text[40];
    std::snprintf(text, sizeof text, "%08x-%04x-4%03x-%04x-%012llx",
                  static_cast<unsigned>(high >> 32), static_cast<unsigned>((high >> 16) & 0xffff),
                  static_cast<unsigned>(high & 0xfff),
                  static_cast<unsigned>(0x8000 | ((low >> 48) & 0x3fff)),
                  static_cast<unsigned long long>(low & 0xffffffffffffULL));
    return text;
}

struct EditedRow {
    std::string id;
    std::string date;
};

// Raw prepared inserts in large transactions, with balances already right, so the edit's
// recalculation has only its own change to write.
EditedRow fillDatabase(SQLite::Database& db, const DatabaseShape& shape) {
    std::mt19937_64 random(42);
    EditedRow newestOfFirstAccount;
    SQLite::Statement insertAccount(
        db, "INSERT INTO accounts (id, name, account_type, current_balance, updated_at, "
            "is_deleted, issync) VALUES (?, ?, 'checking', ?, '2000-01-01T00:00:00.000', 0, 1)");
    SQLite::Statement insertRow(
        db, "INSERT INTO transactions (id, accountid, transaction_date, payee, category, amount, "
            "balance, transaction_type, created_at, updated_at, is_deleted, issync) "
            "VALUES (?, ?, ?, 'Payee', 'Category', ?, ?, 'manual', ?, ?, 0, 1)");
    std::optional<SQLite::Transaction> transaction;
    int rowsInTransaction = 0;
    for (int account = 0; account < shape.accounts; ++account) {
        const std::string accountId = randomUuid(random);
        std::int64_t balance = 0;
        for (int index = 0; index < shape.rowsPerAccount; ++index) {
            if (!transaction) {
                transaction.emplace(db);
            }
            const std::int64_t amount = index % rowsPerDay == 0 ? 100'000 : -(1'000 + index % 97);
            balance += amount;
            const std::string date = dateText(index / rowsPerDay);
            char createdAt[40];
            std::snprintf(createdAt, sizeof createdAt, "%sT09:00:%02d.000", date.c_str(),
                          index % rowsPerDay);
            const std::string id = randomUuid(random);
            insertRow.bind(1, id);
            insertRow.bind(2, accountId);
            insertRow.bind(3, date);
            insertRow.bind(4, amount);
            insertRow.bind(5, balance);
            insertRow.bind(6, createdAt);
            insertRow.bind(7, createdAt);
            insertRow.exec();
            insertRow.reset();
            if (account == 0 && index == shape.rowsPerAccount - 1) {
                newestOfFirstAccount = {id, date};
            }
            if (++rowsInTransaction == rowsPerTransaction) {
                transaction->commit();
                transaction.reset();
                rowsInTransaction = 0;
            }
        }
        insertAccount.bind(1, accountId);
        insertAccount.bind(2, "Account " + std::to_string(account));
        insertAccount.bind(3, balance);
        insertAccount.exec();
        insertAccount.reset();
    }
    if (transaction) {
        transaction->commit();
    }
    return newestOfFirstAccount;
}

// Builds each database once; switching reopens it through the store's own open, which is the
// only connection the benchmark edits through.
EditedRow useDatabase(const DatabaseShape& shape) {
    static std::map<std::string, EditedRow> built;
    static std::string open;
    if (open == shape.name) {
        return built.at(shape.name);
    }
    const auto folder = benchRoot() / shape.name;
    LocalDbService::closeDatabaseForTesting();
    LocalDbService::configure({.applicationSupportDirectory = folder,
                               .legacyDatabasesDirectory = folder / "no-legacy",
                               .secretKeyDirectory = folder / "config"});
    if (!built.contains(shape.name)) {
        auto& db = LocalDbService::database();
        // For the build only; the reopen below restores the store's own settings.
        db.exec("PRAGMA cache_size = -262144");
        db.exec("PRAGMA synchronous = OFF");
        built[shape.name] = fillDatabase(db, shape);
        LocalDbService::closeDatabaseForTesting();
    }
    LocalDbService::database();
    open = shape.name;
    return built.at(shape.name);
}

void editNewestRow(benchmark::State& state, const DatabaseShape& shape, bool waitForDisk) {
    const EditedRow row = useDatabase(shape);
    LocalDbService::database().exec(waitForDisk ? "PRAGMA synchronous = FULL"
                                                : "PRAGMA synchronous = OFF");
    std::int64_t amount = -5'000;
    for (auto _ : state) {
        amount = amount == -5'000 ? -6'000 : -5'000;
        auto result = LocalDbService::updateLocalTransaction({.id = row.id,
                                                              .transactionDate = row.date,
                                                              .payee = "Payee",
                                                              .amount = amount,
                                                              .category = "Category"});
        LocalDbService::recalculateFrom(result);
    }
    state.counters["rows"] = static_cast<double>(shape.accounts) * shape.rowsPerAccount;
}

#define EDIT_BENCHMARK(name, shape, waitForDisk)                                                   \
    BENCHMARK_CAPTURE(editNewestRow, name, shape, waitForDisk)                                     \
        ->Unit(benchmark::kMicrosecond)                                                            \
        ->MinTime(1.0)                                                                             \
        ->Repetitions(5)                                                                           \
        ->ReportAggregatesOnly(true)

EDIT_BENCHMARK(1k_rows_baseline, smallDatabase, false);
EDIT_BENCHMARK(1M_rows, largeDatabase, false);
EDIT_BENCHMARK(1k_rows_baseline_fsync, smallDatabase, true);
EDIT_BENCHMARK(1M_rows_fsync, largeDatabase, true);

// Prints the usual table and keeps each benchmark's median for the ratio.
class MedianCollector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& reports) override {
        for (const auto& run : reports) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                medians[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(reports);
    }
    std::map<std::string, double> medians;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    MedianCollector reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    LocalDbService::closeDatabaseForTesting();
    fs::remove_all(benchRoot());

    const auto ratioOf = [&](const std::string& large, const std::string& small) {
        const auto largeTime = reporter.medians.find("editNewestRow/" + large);
        const auto smallTime = reporter.medians.find("editNewestRow/" + small);
        if (largeTime == reporter.medians.end() || smallTime == reporter.medians.end()) {
            return std::optional<double>(); // a filter left one of them out
        }
        std::cout << "Edit of the newest row (" << large << "), median per edit: 1,000 rows "
                  << smallTime->second << " us, 1,000,000 rows " << largeTime->second
                  << " us, ratio " << largeTime->second / smallTime->second << "\n";
        return std::optional(largeTime->second / smallTime->second);
    };
    std::cout << "\n";
    ratioOf("1M_rows_fsync", "1k_rows_baseline_fsync");
    const auto judged = ratioOf("1M_rows", "1k_rows_baseline");
    if (!judged) {
        return 0;
    }
    std::cout << "Judged ratio (fsync off) " << *judged << ", limit " << maxRatio << "\n";
    return *judged <= maxRatio ? 0 : 1;
}
