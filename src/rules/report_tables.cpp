// SPDX-License-Identifier: GPL-3.0-or-later

#include "rules/report_tables.h"

#include "rules/money_text.h"
#include "rules/report_periods.h"
#include "rules/search_form.h"

// Turns computed report figures into rows of display text, and such a table into tab-separated
// text for the clipboard. The three table builders format money and dates but leave the sums to
// the series, apart from the grand total of the category table. Each builder keeps its headers,
// its cells and its money column flags in the same column order, which a new column has to follow
// in all three. The copy text reads only the finished texts, so it shows the same formats as the
// table.
ReportTable balanceTable(const BalanceSeries& series, const DisplayFormats& formats) {
    const MoneyFormat& money = formats.money;
    ReportTable table{.headers = {"Period", "Change", "Balance"},
                      .rows = {{openingBalanceLabel, "", formatMoney(series.opening, money)}},
                      .moneyColumns = {false, true, true}};
    for (const auto& point : series.points) {
        table.rows.push_back({displayedStep(point.step, formats.dates),
                              formatMoney(point.change, money), formatMoney(point.balance, money)});
    }
    return table;
}

ReportTable categoryTable(const CategoryBreakdown& breakdown, const DisplayFormats& formats) {
    const MoneyFormat& money = formats.money;
    ReportTable table;
    table.headers.emplace_back("Period");
    table.headers.insert(table.headers.end(), breakdown.categories.begin(),
                         breakdown.categories.end());
    table.headers.emplace_back(totalLabel);
    // The flags are sized from the headers, so this has to follow the last header. All columns are
    // marked as money and then the first, the period, is cleared.
    table.moneyColumns.assign(table.headers.size(), true);
    table.moneyColumns.front() = false;

    for (std::size_t step = 0; step < breakdown.steps.size(); ++step) {
        std::vector<std::string> row{displayedStep(breakdown.steps[step], formats.dates)};
        // The outer list is by category, so one step's row takes the same index from each inner
        // list, in the order of the headers.
        for (const auto& amounts : breakdown.amounts) {
            row.push_back(formatMoney(amounts[step], money));
        }
        row.push_back(formatMoney(breakdown.stepTotal(step), money));
        table.rows.push_back(std::move(row));
    }
    std::vector<std::string> totals{totalLabel};
    std::int64_t total = 0;
    for (std::size_t category = 0; category < breakdown.categories.size(); ++category) {
        totals.push_back(formatMoney(breakdown.categoryTotal(category), money));
        // The corner cell adds up the category totals, which gives the same sum as the step totals
        // above it, as both cover the whole grid.
        total += breakdown.categoryTotal(category);
    }
    totals.push_back(formatMoney(total, money));
    table.rows.push_back(std::move(totals));
    return table;
}

ReportTable payeeTable(const std::vector<PayeeTotal>& payees, const MoneyFormat& format) {
    ReportTable table{.headers = {"Payee", "Spent", "Payments"},
                      .rows = {},
                      .moneyColumns = {false, true, false}};
    for (const auto& payee : payees) {
        // The number of payments is a plain count, so it skips the money format and its column is
        // not flagged as money.
        table.rows.push_back(
            {payee.payee, formatMoney(payee.spent, format), std::to_string(payee.payments)});
    }
    return table;
}

std::string reportTitle(std::string_view reportName, std::string_view accountName,
                        const ReportPeriod& period, DateStyle dates) {
    return std::string(reportName) + " - " + std::string(accountName) + " - " +
           periodText(period, dates);
}

std::string reportCopyText(std::string_view title, const ReportTable& table) {
    // This line feed ends the title, and the one addLine puts before its cells makes the empty
    // line. Since line feeds come before lines, the text ends without one.
    std::string text = safeTsv(title) + "\n";
    const auto addLine = [&text](const std::vector<std::string>& cells) {
        text += '\n';
        for (std::size_t column = 0; column < cells.size(); ++column) {
            if (column > 0) {
                text += '\t';
            }
            // A tab or line break inside a cell would shift the columns or split the row when
            // pasted.
            text += safeTsv(cells[column]);
        }
    };
    addLine(table.headers);
    for (const auto& row : table.rows) {
        addLine(row);
    }
    return text;
}
