// SPDX-License-Identifier: GPL-3.0-or-later
// Opening the all-account results with 100,000 rows against opening them with 1,000 (the
// baseline, same run). Opening means building the dialog (the total and the copy text are
// worked out there), showing it and painting it once. The count of lines the table painted
// shows that only the lines in view are built, whatever the number of rows; formatting the texts
// of every line, without any widget, is what building every line would cost at the least.

#include "rules/search_form.h"
#include "ui/dialogs/all_account_search_results_dialog.h"
#include "ui/search_results_delegate.h"
#include "ui/search_results_model.h"
#include "ui/search_results_table_view.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <memory>
#include <random>
#include <set>

namespace {

constexpr int smallResultRows = 1000;
constexpr int largeResultRows = 100000;

AccountSearchMatches makeRows(int count) {
    const char* payees[] = {"Grocer", "Fuel Stop", "Electric Company", "Landlord", "Salary"};
    const char* comments[] = {"", "weekly shop", "split with Sam and Alex after the trip north"};
    const char* accounts[] = {"Everyday Checking", "Holiday Savings", "Visa Card"};
    std::mt19937 random(7);
    AccountSearchMatches rows;
    for (int index = 0; index < count; ++index) {
        char date[16];
        std::snprintf(date, sizeof date, "%04d-%02d-%02d", 1990 + index / 4000,
                      index / 330 % 12 + 1, index % 28 + 1);
        rows.push_back(
            {.transactionDate = date,
             .checknumber = index % 7 == 0 ? std::to_string(1000 + index) : "",
             .payee = payees[index % 5],
             .category = index % 3 == 0 ? "Food" : "Household",
             .comment = comments[index % 3],
             .amount = std::int64_t{index % 10 == 0 ? 250000
                                                    : -static_cast<std::int64_t>(random() % 20000)},
             .accountName = accounts[index % 3]});
    }
    return rows;
}

const AccountSearchMatches& rowsOf(int count) {
    static const auto small = makeRows(smallResultRows);
    static const auto large = makeRows(largeResultRows);
    return count == largeResultRows ? large : small;
}

// The table's own painting, noting which lines it painted.
class CountingDelegate : public SearchResultsDelegate {
public:
    using SearchResultsDelegate::SearchResultsDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        paintedLines.insert(index.row());
        ++paintedCells;
        SearchResultsDelegate::paint(painter, option, index);
    }

    mutable std::set<int> paintedLines;
    mutable long paintedCells = 0;
};

// The results dialog takes its size from the main window.
QWidget& mainWindowStandIn() {
    static const auto window = [] {
        auto made = std::make_unique<QWidget>();
        made->resize(1280, 800);
        return made;
    }();
    return *window;
}

void BM_OpenResultsDialog(benchmark::State& state) {
    const int rowCount = static_cast<int>(state.range(0));
    std::size_t paintedLines = 0;
    long paintedCells = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto rows = rowsOf(rowCount); // the search hands its rows over; copying them is not opening
        state.ResumeTiming();

        auto dialog = std::make_unique<AllAccountSearchResultsDialog>(
            &mainWindowStandIn(), std::move(rows), DisplayFormats{});
        auto* counter = new CountingDelegate(dialog->table());
        dialog->table()->setItemDelegate(counter);
        dialog->show();
        QCoreApplication::processEvents();
        dialog->repaint();

        state.PauseTiming();
        paintedLines = counter->paintedLines.size();
        paintedCells = counter->paintedCells;
        if (dialog->table()->model()->rowCount() != rowCount) {
            state.SkipWithError("the table does not hold every row");
        }
        dialog.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["rows"] = rowCount;
    state.counters["lines_painted"] = double(paintedLines);
    state.counters["cells_painted_per_open"] = double(paintedCells);
}

// What building every line would cost at the least: each cell's text, no widget at all.
void BM_FormatEveryLine(benchmark::State& state) {
    const auto rows =
        std::make_shared<const AccountSearchMatches>(rowsOf(static_cast<int>(state.range(0))));
    SearchResultsModel model(nullptr, rows, DisplayFormats{});
    for (auto _ : state) {
        qsizetype characters = 0;
        for (int row = 0; row < model.rowCount(); ++row) {
            for (int column = 0; column < model.columnCount(); ++column) {
                characters += model.index(row, column).data(Qt::DisplayRole).toString().size();
            }
        }
        benchmark::DoNotOptimize(characters);
    }
}

// The part of opening that grows with the rows: the copy text, worked out once per dialog.
void BM_CopyText(benchmark::State& state) {
    const auto& rows = rowsOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto text = QString::fromStdString(searchResultsCopyText(rows, DisplayFormats{}));
        benchmark::DoNotOptimize(text.data());
    }
}

BENCHMARK(BM_OpenResultsDialog)
    ->Arg(smallResultRows)
    ->Arg(largeResultRows)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK(BM_FormatEveryLine)->Arg(largeResultRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyText)->Arg(largeResultRows)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
