// SPDX-License-Identifier: GPL-3.0-or-later

#include "rules/report_tables.h"

#include "rules/money_text.h"
#include "rules/report_periods.h"
#include "rules/search_form.h"

ReportTable balanceTable(const BalanceSeries& series) {
    ReportTable table{.headers = {"Period", "Change", "Balance"},
                      .rows = {{openingBalanceLabel, "", formatMoney(series.opening)}},
                      .moneyColumns = {false, true, true}};
    for (const auto& point : series.points) {
        table.rows.push_back({point.step, formatMoney(point.change), formatMoney(point.balance)});
    }
    return table;
}

ReportTable categoryTable(const CategoryBreakdown& breakdown) {
    ReportTable table;
    table.headers.emplace_back("Period");
    table.headers.insert(table.headers.end(), breakdown.categories.begin(),
                         breakdown.categories.end());
    table.headers.emplace_back(totalLabel);
    table.moneyColumns.assign(table.headers.size(), true);
    table.moneyColumns.front() = false;

    for (std::size_t step = 0; step < breakdown.steps.size(); ++step) {
        std::vector<std::string> row{breakdown.steps[step]};
        for (const auto& amounts : breakdown.amounts) {
            row.push_back(formatMoney(amounts[step]));
        }
        row.push_back(formatMoney(breakdown.stepTotal(step)));
        table.rows.push_back(std::move(row));
    }
    std::vector<std::string> totals{totalLabel};
    std::int64_t total = 0;
    for (std::size_t category = 0; category < breakdown.categories.size(); ++category) {
        totals.push_back(formatMoney(breakdown.categoryTotal(category)));
        total += breakdown.categoryTotal(category);
    }
    totals.push_back(formatMoney(total));
    table.rows.push_back(std::move(totals));
    return table;
}

ReportTable payeeTable(const std::vector<PayeeTotal>& payees) {
    ReportTable table{.headers = {"Payee", "Spent", "Payments"},
                      .rows = {},
                      .moneyColumns = {false, true, false}};
    for (const auto& payee : payees) {
        table.rows.push_back(
            {payee.payee, formatMoney(payee.spent), std::to_string(payee.payments)});
    }
    return table;
}

std::string reportTitle(std::string_view reportName, std::string_view accountName,
                        const ReportPeriod& period) {
    return std::string(reportName) + " - " + std::string(accountName) + " - " + periodText(period);
}

std::string reportCopyText(std::string_view title, const ReportTable& table) {
    std::string text = safeTsv(title) + "\n";
    const auto addLine = [&text](const std::vector<std::string>& cells) {
        text += '\n';
        for (std::size_t column = 0; column < cells.size(); ++column) {
            if (column > 0) {
                text += '\t';
            }
            text += safeTsv(cells[column]);
        }
    };
    addLine(table.headers);
    for (const auto& row : table.rows) {
        addLine(row);
    }
    return text;
}
