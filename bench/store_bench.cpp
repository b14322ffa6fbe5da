// SPDX-License-Identifier: GPL-3.0-or-later
// Store benchmarks. Each store figure runs beside a raw-SQLite baseline doing the same work on the
// same connection (so on the same settings: WAL, synchronous FULL, as the store opens it), with
// the repetitions of all benchmarks interleaved at random so a busy machine slows both sides
// alike. The summary at the end prints each store/raw ratio of medians beside its bound.

#include "bench_pairs.h"
#include "store_bench_data.h"

#include <chrono>
#include <filesystem>
#include <unistd.h>

namespace {

using namespace store_bench;
using namespace bench_pairs;
namespace fs = std::filesystem;

// ---- Databases ----

const fs::path benchRoot =
    fs::temp_directory_path() / ("korrowin-bench-" + std::to_string(::getpid()));

// Switches the store to the database under `name`, as the program would open it.
void useDatabase(const std::string& name) {
    static std::string current;
    if (current != name) {
        LocalDbService::closeDatabaseForTesting();
        LocalDbService::configure({.applicationSupportDirectory = benchRoot / name,
                                   .legacyDatabasesDirectory = benchRoot / "no-legacy",
                                   .secretKeyDirectory = benchRoot / "config"});
        current = name;
    }
    LocalDbService::database();
}

} // namespace

int main(int argc, char** argv) {
    bench_pairs::initialize(argc, argv);

    const auto started = std::chrono::steady_clock::now();
    // Figure 1 and 2a: one account of 100,000 rows. Figures 2b and 3: ten such accounts.
    const auto downloadRows = makeRows(100000, 1, 10);
    const auto downloadRecords = serverRecords(downloadRows);
    const auto downloadAccount = downloadRows.front().accountId;
    useDatabase("large");
    const auto largeRows = makeRows(1000000, 10, 4);
    insertRawRows(LocalDbService::database().getHandle(), largeRows, 100000);
    const auto largeAccount = largeRows.front().accountId;
    useDatabase("download");
    LocalDbService::saveTransactions(downloadRecords);
    std::printf("Data built in %.1f s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());

    // Figure 1: every iteration writes the 100,000 rows into an emptied table.
    const auto emptyUploadTable = [] {
        useDatabase("upload");
        LocalDbService::database().exec("DELETE FROM transactions");
    };
    registerPair("1 saveTransactions 100k", 1,
                 {emptyUploadTable, [&] { LocalDbService::saveTransactions(downloadRecords); }},
                 {emptyUploadTable, [&] {
                      insertRawRows(LocalDbService::database().getHandle(), downloadRows,
                                    LocalDbService::transactionChunkSize);
                  }});

    // Figure 2: the register read, alone in its database and among ten accounts.
    for (const auto& [figure, databaseName, accountId] :
         {std::tuple{"2a getLocalTransactions 100k (alone)", "download", downloadAccount},
          std::tuple{"2b getLocalTransactions 100k (of 1M)", "large", largeAccount}}) {
        const std::string database = databaseName;
        const std::string account = accountId;
        useDatabase(database);
        const auto sql = sqlRunBy([&] { LocalDbService::getLocalTransactions(account); });
        const auto open = [database] { useDatabase(database); };
        // More repetitions than the other figures: a tenth of a second each, these medians
        // move by a fifth between runs at nine.
        registerPair(figure, 3,
                     {open,
                      [account] {
                          benchmark::DoNotOptimize(
                              LocalDbService::getLocalTransactions(account).size());
                      }},
                     {open,
                      [account, sql] {
                          stepRaw(sql, {account, "0"});
                      }},
                     21);
    }

    // Figure 3: searches over all accounts of the 1,000,000-row database, from selective to
    // every row.
    struct SearchCase {
        std::string name;
        TransactionSearchCriteria criteria;
        std::vector<std::string> parameters; // as the store binds them
    };
    const std::vector<SearchCase> searches = {
        {"3a search all: payee 'book'", {.payeeText = "Book"}, {"%book%"}},
        {"3b search all: one year",
         {.dateFrom = "2010-01-01", .dateTo = "2010-12-31"},
         {"2010-01-01", "2010-12-31"}},
        {"3c search all: uncleared", {.clearedStatus = "uncleared"}, {}},
        {"3d search all: every row", {.dateFrom = "2000-01-01"}, {"2000-01-01"}},
    };
    const auto openLarge = [] { useDatabase("large"); };
    openLarge();
    for (const auto& search : searches) {
        const auto sql =
            sqlRunBy([&] { LocalDbService::searchAllLocalTransactions(search.criteria); });
        const auto matches = LocalDbService::searchAllLocalTransactions(search.criteria).size();
        if (stepRaw(sql, search.parameters) != matches) {
            std::fprintf(stderr, "%s: the baseline does not match the store\n",
                         search.name.c_str());
            return 1;
        }
        std::printf("%s: %zu rows\n", search.name.c_str(), matches);
        registerPair(
            search.name, 1,
            {openLarge,
             [criteria = search.criteria] {
                 benchmark::DoNotOptimize(
                     LocalDbService::searchAllLocalTransactions(criteria).size());
             }},
            {openLarge, [sql, parameters = search.parameters] { stepRaw(sql, parameters); }});
    }

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios({{"1 saveTransactions 100k", 1.3},
                          {"2a getLocalTransactions 100k (alone)", 1.3},
                          {"2b getLocalTransactions 100k (of 1M)", 1.3},
                          {"3a search all: payee 'book'", 1.3},
                          {"3b search all: one year", 1.3},
                          {"3c search all: uncleared", 1.3},
                          {"3d search all: every row", 1.3}});
    LocalDbService::closeDatabaseForTesting();
    fs::remove_all(benchRoot);
    benchmark::Shutdown();
}
