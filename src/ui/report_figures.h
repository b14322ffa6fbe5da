// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/report_totals.h"
#include "rules/report_series.h"

#include <cstddef>
#include <string_view>
#include <variant>
#include <vector>

// The reports the reports window offers, in the order of its tabs.
enum class ReportKind { balance, spending, income, payees };
inline constexpr ReportKind reportKinds[] = {ReportKind::balance, ReportKind::spending,
                                             ReportKind::income, ReportKind::payees};
std::string_view reportName(ReportKind kind);

// Categories a chart shows by name before the rest add up as one, and payees listed.
inline constexpr std::size_t chartCategoryCount = 8;
inline constexpr std::size_t topPayeeCount = 10;

struct ReportRequest {
    ReportKind kind = ReportKind::balance;
    ReportScope scope;

    bool operator==(const ReportRequest&) const = default;
};

// The figures of one report: its kind's alternative is set.
using ReportFigures = std::variant<BalanceSeries, CategoryBreakdown, std::vector<PayeeTotal>>;

// Reads the store's sums for the request and makes its figures. Store work: runs on the store
// thread.
ReportFigures readReportFigures(const ReportRequest& request);
