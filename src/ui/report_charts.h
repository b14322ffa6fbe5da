// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/report_totals.h"
#include "rules/report_series.h"

#include <QString>
#include <vector>

class QChart;

// The charts of the reports, made from the figures the tables beside them list. Each call makes
// a new chart for a QChartView to take over.
QChart* makeBalanceChart(const BalanceSeries& series, ReportGrain grain);
QChart* makeCategoryChart(const CategoryBreakdown& breakdown, const QString& valueTitle);
QChart* makePayeeChart(const std::vector<PayeeTotal>& payees);
