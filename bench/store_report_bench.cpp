// SPDX-License-Identifier: GPL-3.0-or-later
// Report aggregates over 1,000,000 rows. A chart of that many rows must be drawn within 300 ms,
// so each sum the store makes for a report must take well under that (the wall column). Each
// runs beside a baseline on the same connection: the plain sum of the amounts of the rows of its
// scope and period (no account is deleted here, so over all accounts that is every live row), the
// least any figure over those rows can cost; the ratio is what grouping and leaving out the
// transfers add.

#include "bench_pairs.h"
#include "report_bench_data.h"

#include <chrono>
#include <filesystem>
#include <unistd.h>

namespace {

using namespace bench_pairs;
namespace fs = std::filesystem;

const fs::path benchRoot =
    fs::temp_directory_path() / ("korrowin-report-bench-" + std::to_string(::getpid()));

struct Aggregate {
    std::string name;
    std::function<std::size_t(const ReportScope&)> aggregate; // returns the number of sums
    ReportScope scope;
};

// The baseline's statement: the sum over the rows of the scope and period.
std::pair<std::string, std::vector<std::string>> baselineOf(const ReportScope& scope) {
    std::string sql = "SELECT SUM(t.amount) FROM transactions t WHERE t.is_deleted = 0";
    std::vector<std::string> parameters;
    if (scope.accountId) {
        sql += " AND t.accountid = ?";
        parameters.push_back(*scope.accountId);
    }
    for (const auto& [bound, comparison] :
         {std::pair{scope.period.from, " >= ?"}, std::pair{scope.period.to, " <= ?"}}) {
        if (bound) {
            sql += std::string(" AND t.transaction_date") + comparison;
            parameters.push_back(*bound);
        }
    }
    return {sql, parameters};
}

} // namespace

int main(int argc, char** argv) {
    bench_pairs::initialize(argc, argv);

    const auto started = std::chrono::steady_clock::now();
    LocalDbService::configure({.applicationSupportDirectory = benchRoot / "reports",
                               .legacyDatabasesDirectory = benchRoot / "no-legacy",
                               .secretKeyDirectory = benchRoot / "config"});
    report_bench::fillReportDatabase();
    std::printf("Data built in %.1f s: %lld rows\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(),
                static_cast<long long>(LocalDbService::transactionCount()));

    const auto balance = [](const ReportScope& scope) {
        return LocalDbService::getBalanceChanges(scope).changes.size();
    };
    const auto spending = [](const ReportScope& scope) {
        return LocalDbService::getCategoryTotals(scope, CategoryFlow::spending).size();
    };
    const auto income = [](const ReportScope& scope) {
        return LocalDbService::getCategoryTotals(scope, CategoryFlow::income).size();
    };
    const auto payees = [](const ReportScope& scope) {
        return LocalDbService::getPayeeTotals(scope).size();
    };
    const std::string oneAccount = report_bench::accountId(0);
    const ReportPeriod oneYear{"2005-01-01", "2005-12-31"};
    const std::vector<Aggregate> aggregates = {
        {"1a balance: all accounts, all dates", balance, {std::nullopt, {}, ReportGrain::month}},
        {"1b balance: one account, all dates", balance, {oneAccount, {}, ReportGrain::month}},
        {"1c balance: all accounts, one year", balance, {std::nullopt, oneYear}},
        {"2a categories: all accounts, all dates", spending, {std::nullopt, {}}},
        {"2b categories: one account, all dates", spending, {oneAccount, {}}},
        {"2c categories: all accounts, one year", spending, {std::nullopt, oneYear}},
        {"2d categories: all accounts, by year", spending, {std::nullopt, {}, ReportGrain::year}},
        {"2e income categories: all accounts, all dates", income, {std::nullopt, {}}},
        {"3a payees: all accounts, all dates", payees, {std::nullopt, {}}},
        {"3b payees: all accounts, one year", payees, {std::nullopt, oneYear}},
    };
    for (const auto& aggregate : aggregates) {
        std::printf("%s: %zu sums\n", aggregate.name.c_str(), aggregate.aggregate(aggregate.scope));
        const auto baseline = baselineOf(aggregate.scope);
        registerPair(
            aggregate.name, 2,
            {[] {},
             [&aggregate] { benchmark::DoNotOptimize(aggregate.aggregate(aggregate.scope)); }},
            {[] {}, [baseline] { store_bench::stepRaw(baseline.first, baseline.second); }});
    }

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Over all dates, grouping costs a few times the plain sum of the same rows. Within one year
    // the baseline reads only that year, while the balance still sums every earlier row (the
    // opening balance) and spending and payees still find every transfer pair.
    std::vector<Figure> bounds;
    for (const auto& aggregate : aggregates) {
        const bool withinAPeriod = aggregate.scope.period.from.has_value();
        bounds.push_back({aggregate.name, withinAPeriod ? 15.0 : 5.0});
    }
    reporter.printRatios(bounds);
    std::printf("Goal: every store wall median well under 300 ms.\n");
    LocalDbService::closeDatabaseForTesting();
    fs::remove_all(benchRoot);
    benchmark::Shutdown();
}
