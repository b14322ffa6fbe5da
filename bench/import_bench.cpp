// SPDX-License-Identifier: GPL-3.0-or-later
// Import benchmark: 100,000 CSV rows imported into an account that already holds 100,000 rows,
// beside LocalDbService::saveTransactions writing the same rows into the same account (what a
// sync download does with rows that arrive with their balances). The imported rows fall among
// the account's own dates, so every new row moves the balances of the rows after it: the case
// where a recalculation per chunk walked the account's later rows once per chunk.
//
// Figure 1 is the whole import as the wizard runs it (read the CSV text, check every row against
// the account, write the new rows with their queue items and balances); figure 2 is the write
// alone. Every iteration starts from a copy of the account with its 100,000 rows.

#include "bench_pairs.h"
#include "import/duplicate_detection.h"
#include "import/import_file.h"
#include "import/import_writer.h"
#include "import/register_export.h"
#include "store_bench_data.h"

#include <chrono>
#include <filesystem>
#include <unistd.h>

namespace {

using namespace store_bench;
using namespace bench_pairs;
namespace fs = std::filesystem;

const fs::path benchRoot =
    fs::temp_directory_path() / ("korrowin-import-bench-" + std::to_string(::getpid()));

void openDatabase(const std::string& name) {
    LocalDbService::closeDatabaseForTesting();
    LocalDbService::configure({.applicationSupportDirectory = benchRoot / name,
                               .legacyDatabasesDirectory = benchRoot / "no-legacy",
                               .secretKeyDirectory = benchRoot / "config"});
    LocalDbService::database();
}

void restoreAccount() {
    LocalDbService::closeDatabaseForTesting();
    fs::remove_all(benchRoot / "work");
    fs::copy(benchRoot / "template", benchRoot / "work", fs::copy_options::recursive);
    openDatabase("work");
}

// The rows to import: three a day where the account has four, so they fall among its rows; with
// other ids, payees and check numbers, so none of them is taken for one of the account's rows.
std::vector<RawRow> rowsToImport(const std::string& accountId) {
    auto rows = makeRows(100000, 1, 3);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto& row = rows[i];
        row.id = uuidFor(500000 + i);
        row.accountId = accountId;
        row.payee += " (bank)";
        if (row.checknumber) {
            row.checknumber = "9" + *row.checknumber;
        }
    }
    return rows;
}

std::string csvOf(const std::vector<RawRow>& rows) {
    std::vector<RegisterTransaction> transactions;
    transactions.reserve(rows.size());
    for (const auto& row : rows) {
        RegisterTransaction transaction;
        transaction.transactionDate = row.date;
        transaction.checknumber = row.checknumber;
        transaction.payee = row.payee;
        transaction.category = row.category;
        transaction.comment = row.comment;
        transaction.amount = row.amount;
        transactions.push_back(std::move(transaction));
    }
    return registerCsvText(transactions, DisplayFormats{});
}

// The import as the wizard runs it, every new row confirmed.
std::size_t importCsv(const std::string& text, const std::string& accountId) {
    const ImportedFile file = readImportFile(text);
    const auto& rows = file.accounts.front().rows;
    const auto verdicts = classifyImportedRows(rows, existingRegisterRows(accountId));
    std::vector<ImportedRow> fresh;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (verdicts[i].status == ImportRowStatus::fresh) {
            fresh.push_back(rows[i]);
        }
    }
    return writeImportedRows(accountId, fresh).written;
}

} // namespace

int main(int argc, char** argv) {
    bench_pairs::initialize(argc, argv);

    const auto started = std::chrono::steady_clock::now();
    const auto existing = makeRows(100000, 1, 4);
    const std::string accountId = existing.front().accountId;
    openDatabase("template");
    LocalDbService::database().exec("INSERT INTO accounts (id, name, account_type, "
                                    "current_balance, is_deleted, issync) VALUES ('" +
                                    accountId + "', 'Checking', 'checking', 0, 0, 1)");
    insertRawRows(LocalDbService::database().getHandle(), existing, 500);
    LocalDbService::closeDatabaseForTesting();

    const auto imported = rowsToImport(accountId);
    const std::string csv = csvOf(imported);
    const auto records = serverRecords(imported);
    const auto parsedRows = readImportFile(csv).accounts.front().rows;

    restoreAccount();
    const std::size_t written = importCsv(csv, accountId);
    std::printf("Data built and checked in %.1f s: %zu of %zu rows imported, %lld rows in all\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(),
                written, imported.size(),
                static_cast<long long>(LocalDbService::transactionCount()));
    if (written != imported.size()) {
        std::fprintf(stderr, "The import left rows out\n");
        return 1;
    }

    const auto saveTransactions = [&records] { LocalDbService::saveTransactions(records); };
    registerPair("1 import 100k CSV rows into 100k", 1,
                 {restoreAccount, [&] { benchmark::DoNotOptimize(importCsv(csv, accountId)); }},
                 {restoreAccount, saveTransactions}, 5);
    registerPair(
        "2 writeImportedRows 100k into 100k", 1,
        {restoreAccount,
         [&] { benchmark::DoNotOptimize(writeImportedRows(accountId, parsedRows).written); }},
        {restoreAccount, saveTransactions}, 5);

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios(
        {{"1 import 100k CSV rows into 100k", 1.5}, {"2 writeImportedRows 100k into 100k", 1.5}});
    LocalDbService::closeDatabaseForTesting();
    fs::remove_all(benchRoot);
    benchmark::Shutdown();
}
