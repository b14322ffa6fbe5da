// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/report_totals.h"
#include "rules/display_formats.h"
#include "rules/report_series.h"

#include <QString>
#include <vector>

class QChart;

// The charts of the reports, made from the figures the tables beside them list, their money and
// steps written in the user's formats. Each call makes a new chart for a QChartView to take over.
QChart* makeBalanceChart(const BalanceSeries& series, ReportGrain grain,
                         const DisplayFormats& formats);
QChart* makeCategoryChart(const CategoryBreakdown& breakdown, const QString& valueTitle,
                          const DisplayFormats& formats);
QChart* makePayeeChart(const std::vector<PayeeTotal>& payees, const MoneyFormat& money);
