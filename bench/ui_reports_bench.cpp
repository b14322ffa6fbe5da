// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing each report of 1,000,000 rows, from asking for its figures to the painted window: the
// store's sums, the figures made from them, the chart and the table built, the window painted.
// The goal is 300 ms. The baseline beside it is the store's read alone (the same
// readReportFigures), so the ratio is what making and painting the chart adds.

#include "bench_pairs.h"
#include "report_bench_data.h"
#include "ui/dialogs/reports_window.h"

#include <QApplication>
#include <QComboBox>
#include <QTabWidget>
#include <filesystem>
#include <unistd.h>

namespace {

using namespace bench_pairs;
namespace fs = std::filesystem;

const fs::path benchRoot =
    fs::temp_directory_path() / ("korrowin-ui-report-bench-" + std::to_string(::getpid()));

// Sets the window's choices: all accounts, all dates, by month, the report's tab. Changing them
// asks for figures nobody hands back here; the benchmark reads and shows them itself.
void choose(ReportsWindow& window, int tab) {
    window.findChild<QComboBox*>(QStringLiteral("reportAccountBox"))->setCurrentIndex(0);
    auto* period = window.findChild<QComboBox*>(QStringLiteral("reportPeriodBox"));
    period->setCurrentIndex(period->findText(QStringLiteral("All dates")));
    window.findChild<QTabWidget*>(QStringLiteral("reportTabs"))->setCurrentIndex(tab);
    QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    bench_pairs::initialize(argc, argv);

    LocalDbService::configure({.applicationSupportDirectory = benchRoot / "reports",
                               .legacyDatabasesDirectory = benchRoot / "no-legacy",
                               .secretKeyDirectory = benchRoot / "config"});
    report_bench::fillReportDatabase();

    ReportsWindow window(nullptr, {.accounts = LocalDbService::getLocalAccounts(),
                                   .selectedAccountId = std::nullopt,
                                   .today = std::chrono::year_month_day(std::chrono::year(2010) /
                                                                        std::chrono::January / 1),
                                   .formats = DisplayFormats{}});
    window.resize(1200, 700);
    window.show();
    QCoreApplication::processEvents();

    std::vector<Figure> bounds;
    for (std::size_t tab = 0; tab < std::size(reportKinds); ++tab) {
        const std::string name = "draw " + std::string(reportName(reportKinds[tab])) + ", 1M rows";
        const auto select = [&window, tab] { choose(window, static_cast<int>(tab)); };
        registerPair(
            name, 2,
            {select,
             [&window] {
                 const ReportRequest request = window.request();
                 window.showFigures(request, readReportFigures(request));
                 window.repaint();
             }},
            {select,
             [&window] { benchmark::DoNotOptimize(readReportFigures(window.request()).index()); }},
            7);
        bounds.push_back({name, 1.5});
    }

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios(bounds);
    std::printf("Goal: every store (draw) wall median under 300 ms.\n");
    LocalDbService::closeDatabaseForTesting();
    fs::remove_all(benchRoot);
    benchmark::Shutdown();
}
