// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/report_totals.h"
#include "rules/display_formats.h"
#include "rules/report_series.h"

#include <string>
#include <string_view>
#include <vector>

// The table beside each chart, as texts in the user's money and date formats, and the text a copy
// puts on the clipboard. The table lists the very figures the chart draws.
struct ReportTable {
    std::vector<std::string> headers;
    std::vector<std::vector<std::string>> rows;
    // Columns of money, right-aligned on screen.
    std::vector<bool> moneyColumns;
};

inline constexpr const char* openingBalanceLabel = "Opening balance";
inline constexpr const char* totalLabel = "Total";

// "Period", "Change", "Balance": the opening balance first, then each step.
ReportTable balanceTable(const BalanceSeries& series, const DisplayFormats& formats);
// "Period", one column per category, "Total"; a "Total" row at the end.
ReportTable categoryTable(const CategoryBreakdown& breakdown, const DisplayFormats& formats);
// "Payee", "Spent", "Payments".
ReportTable payeeTable(const std::vector<PayeeTotal>& payees, const MoneyFormat& format);

// "Spending by category - Checking - 2024-01-01 to 2024-03-31".
std::string reportTitle(std::string_view reportName, std::string_view accountName,
                        const ReportPeriod& period, DateStyle dates);
// The title, an empty line, then the table with tab-separated cells, one line per row.
std::string reportCopyText(std::string_view title, const ReportTable& table);
