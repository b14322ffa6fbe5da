// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/report_totals.h"
#include "rules/date_style.h"

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The periods a report can be asked for. The ones that contain today end today, so that a
// balance never runs on flat into months that have not happened.
enum class PeriodPreset {
    thisMonth,
    lastMonth,
    thisYear,
    lastYear,
    last12Months,
    allDates,
    custom
};
inline constexpr std::array<PeriodPreset, 7> periodPresets = {
    PeriodPreset::thisMonth, PeriodPreset::lastMonth,    PeriodPreset::thisYear,
    PeriodPreset::lastYear,  PeriodPreset::last12Months, PeriodPreset::allDates,
    PeriodPreset::custom};

std::string_view periodPresetName(PeriodPreset preset);
// The dates of a preset as of `today`; none for custom, whose dates the user picks.
std::optional<ReportPeriod> presetPeriod(PeriodPreset preset, std::chrono::year_month_day today);

// "2024-01-01 to 2024-03-31", "From 2024-01-01", "Up to 2024-03-31" or "All dates", the dates
// in the user's style.
std::string periodText(const ReportPeriod& period, DateStyle dates);

// The step a "YYYY-MM-DD" date falls in: the date itself, the Monday on or before it, "YYYY-MM"
// or "YYYY"; none for text that is not a date.
std::optional<std::string> stepOfDate(std::string_view isoDate, ReportGrain grain);
// A step as the user reads it: a day or week in the date style, a month in its order.
std::string displayedStep(std::string_view step, DateStyle dates);
// The last day of a step; none for text that names no month or year.
std::optional<std::chrono::year_month_day> lastDayOfStep(std::string_view step);

// Every step of a report, in order: from the step of the period's start to that of its end, an
// open end taken from the first or last step that has rows (`firstWithRows`, `lastWithRows`, none
// when no step has). Empty when an end is open and no step has rows, or an end is no date.
std::vector<std::string> reportSteps(const ReportPeriod& period, ReportGrain grain,
                                     const std::optional<std::string>& firstWithRows,
                                     const std::optional<std::string>& lastWithRows);

// The grain that gives the days from `first` to `last` a readable number of steps: days up to a
// month, weeks up to a quarter, months up to ten years, years beyond. Months when a date is none.
ReportGrain fittingGrain(std::string_view first, std::string_view last);

// The period the reports open on, for the first and last dates of the rows (both none without
// rows): all dates when the rows lie within the last 12 months, so that no empty months come
// before them; else the last 12 months; this month without rows.
PeriodPreset firstReportPeriod(const ReportPeriod& rowDates, std::chrono::year_month_day today);
