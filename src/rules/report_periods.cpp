// SPDX-License-Identifier: GPL-3.0-or-later

#include "rules/report_periods.h"

#include "rules/calendar_date.h"

#include <charconv>

namespace {

using namespace std::chrono;

// A number of exactly `digits` decimal digits at the start of `text`.
std::optional<unsigned> digitsAt(std::string_view text, std::size_t start, std::size_t digits) {
    // Keeps the range handed to from_chars inside the text.
    if (text.size() < start + digits) {
        return std::nullopt;
    }
    unsigned value = 0;
    const char* first = text.data() + start;
    const auto [end, error] = std::from_chars(first, first + digits, value);
    // Parsing stops at the first character that is not a digit, so "20a4" would give 20; requiring
    // the end to be reached refuses it.
    if (error != std::errc() || end != first + digits) {
        return std::nullopt;
    }
    return value;
}

// The first month of a step: January of a year step.
std::optional<year_month> firstMonthOfStep(std::string_view step) {
    const auto yearNumber = digitsAt(step, 0, 4);
    if (!yearNumber) {
        return std::nullopt;
    }
    if (step.size() == 4) {
        return year(static_cast<int>(*yearNumber)) / January;
    }
    const auto monthNumber = digitsAt(step, 5, 2);
    // The length is tested before step[4] is read, which keeps that index in range. A
    // ten-character day or week step is refused here, and so is a month such as "2024-13".
    if (step.size() != 7 || step[4] != '-' || !monthNumber || *monthNumber < 1 ||
        *monthNumber > 12) {
        return std::nullopt;
    }
    return year(static_cast<int>(*yearNumber)) / month(*monthNumber);
}

// The first day of a step: the day of a day or week step, the first of a month or year.
std::optional<sys_days> firstDayOfStep(std::string_view step) {
    // The length alone tells the kinds of step apart: 10 characters are a day, anything else must
    // be a month or a year.
    if (step.size() == 10) {
        const auto date = parseLooseIsoDate(step);
        return date ? std::optional(sys_days(*date)) : std::nullopt;
    }
    const auto firstMonth = firstMonthOfStep(step);
    return firstMonth ? std::optional(sys_days(*firstMonth / 1)) : std::nullopt;
}

std::string stepText(sys_days first, ReportGrain grain) {
    // Month and year steps are the leading part of the ISO date: 2024-03-01 becomes "2024-03" or
    // "2024".
    const std::string date = formatIsoDate(year_month_day(first));
    switch (grain) {
    case ReportGrain::month:
        return date.substr(0, 7);
    case ReportGrain::year:
        return date.substr(0, 4);
    case ReportGrain::day:
    case ReportGrain::week:
        break;
    }
    return date;
}

sys_days nextStep(sys_days first, ReportGrain grain) {
    const year_month_day date(first);
    switch (grain) {
    case ReportGrain::day:
        return first + days(1);
    case ReportGrain::week:
        return first + days(7);
    case ReportGrain::month:
        // Adding months keeps the day number, so `first` must be a day that each month has: 31
        // January plus one month would be no real date. Steps of this grain begin on the 1st.
        return sys_days(date + months(1));
    case ReportGrain::year:
        break;
    }
    return sys_days(date + years(1));
}

} // namespace

std::string_view periodPresetName(PeriodPreset preset) {
    switch (preset) {
    case PeriodPreset::thisMonth:
        return "This month";
    case PeriodPreset::lastMonth:
        return "Last month";
    case PeriodPreset::thisYear:
        return "This year";
    case PeriodPreset::lastYear:
        return "Last year";
    case PeriodPreset::last12Months:
        return "Last 12 months";
    case PeriodPreset::allDates:
        return "All dates";
    case PeriodPreset::custom:
        break;
    }
    return "Custom";
}

std::optional<ReportPeriod> presetPeriod(PeriodPreset preset, year_month_day today) {
    const year_month thisMonth = today.year() / today.month();
    const auto whole = [](year_month first, year_month last) {
        // `last` finds the month's real end, so February 2024 ends on the 29th.
        return ReportPeriod{formatIsoDate(first / 1),
                            formatIsoDate(year_month_day(last / std::chrono::last))};
    };
    switch (preset) {
    case PeriodPreset::thisMonth:
        return ReportPeriod{formatIsoDate(thisMonth / 1), formatIsoDate(today)};
    case PeriodPreset::lastMonth:
        // Month arithmetic carries into the year: from January 2024 this gives December 2023.
        return whole(thisMonth - months(1), thisMonth - months(1));
    case PeriodPreset::thisYear:
        return ReportPeriod{formatIsoDate(today.year() / January / 1), formatIsoDate(today)};
    case PeriodPreset::lastYear:
        return whole((today.year() - years(1)) / January, (today.year() - years(1)) / December);
    case PeriodPreset::last12Months:
        // The current month is the twelfth, hence 11 back: on 2024-03-15 the period is 2023-04-01
        // to 2024-03-15.
        return ReportPeriod{formatIsoDate((thisMonth - months(11)) / 1), formatIsoDate(today)};
    case PeriodPreset::allDates:
        return ReportPeriod{};
    case PeriodPreset::custom:
        break;
    }
    // A custom period has no dates of its own to derive, so the caller must handle none.
    return std::nullopt;
}

std::string periodText(const ReportPeriod& period, DateStyle dates) {
    const auto shown = [dates](const std::string& date) { return displayedDate(date, dates); };
    if (period.from && period.to) {
        return shown(*period.from) + " to " + shown(*period.to);
    }
    if (period.from) {
        return "From " + shown(*period.from);
    }
    if (period.to) {
        return "Up to " + shown(*period.to);
    }
    return "All dates";
}

std::optional<std::string> stepOfDate(std::string_view isoDate, ReportGrain grain) {
    // Only a text of full date length is parsed; a month or year step passed here gives none.
    const auto date = isoDate.size() == 10 ? parseLooseIsoDate(isoDate) : std::nullopt;
    if (!date) {
        return std::nullopt;
    }
    sys_days first{*date};
    switch (grain) {
    case ReportGrain::day:
        break;
    case ReportGrain::week:
        // The difference of two weekdays is 0 to 6, never negative, so a Sunday goes back to the
        // Monday before it: 2024-03-10 gives 2024-03-04. A week may thus be named by a day of the
        // previous year, as 2025-01-01 gives 2024-12-30.
        first -= days((weekday(first) - Monday).count());
        break;
    case ReportGrain::month:
    case ReportGrain::year:
        // The first of the month is enough for a year too, as stepText keeps only the year's
        // digits.
        first = sys_days(date->year() / date->month() / 1);
        break;
    }
    return stepText(first, grain);
}

std::string displayedStep(std::string_view step, DateStyle dates) {
    return step.size() == 10 ? displayedDate(step, dates) : displayedMonth(step, dates);
}

std::optional<year_month_day> lastDayOfStep(std::string_view step) {
    const auto first = firstMonthOfStep(step);
    if (!first) {
        return std::nullopt;
    }
    // "2024" ends on 2024-12-31 and "2024-02" on 2024-02-29. Day and week steps have already left
    // with none.
    const year_month last = step.size() == 4 ? first->year() / December : *first;
    return year_month_day(last / std::chrono::last);
}

std::vector<std::string> reportSteps(const ReportPeriod& period, ReportGrain grain,
                                     const std::optional<std::string>& firstWithRows,
                                     const std::optional<std::string>& lastWithRows) {
    // The period's own dates are moved to the start of their step, while the row bounds are used
    // as they come. Those must therefore already be steps of the same grain, or the steps below
    // would start off the Monday or the 1st.
    const auto firstStep = period.from ? stepOfDate(*period.from, grain) : firstWithRows;
    const auto lastStep = period.to ? stepOfDate(*period.to, grain) : lastWithRows;
    const auto first = firstStep ? firstDayOfStep(*firstStep) : std::nullopt;
    const auto last = lastStep ? firstDayOfStep(*lastStep) : std::nullopt;
    std::vector<std::string> steps;
    // An open end with no rows to supply it, or a date that cannot be read, gives no steps.
    if (!first || !last) {
        return steps;
    }
    // Steps without rows are listed as well, and the last one is included: 2024-01-15 to
    // 2024-03-02 by month gives "2024-01", "2024-02" and "2024-03". A start after the end gives an
    // empty list.
    for (sys_days step = *first; step <= *last; step = nextStep(step, grain)) {
        steps.push_back(stepText(step, grain));
    }
    return steps;
}

ReportGrain fittingGrain(std::string_view first, std::string_view last) {
    const auto from = parseLooseIsoDate(first);
    const auto to = parseLooseIsoDate(last);
    if (!from || !to) {
        return ReportGrain::month;
    }
    // This is the distance between the dates, one less than the days covered: 1 to 31 January is
    // 30 and gets days, while 1 January to 1 February is 31 and gets weeks.
    const auto span = (sys_days(*to) - sys_days(*from)).count();
    if (span < 31) {
        return ReportGrain::day;
    }
    if (span < 91) {
        return ReportGrain::week;
    }
    return span < 3653 ? ReportGrain::month : ReportGrain::year;
}

PeriodPreset firstReportPeriod(const ReportPeriod& rowDates, year_month_day today) {
    // Without both row dates there is nothing to fit a period to.
    if (!rowDates.from || !rowDates.to) {
        return PeriodPreset::thisMonth;
    }
    // This preset always yields a period with both ends, so it and its dates can be read without a
    // test.
    const ReportPeriod lastYear = *presetPeriod(PeriodPreset::last12Months, today);
    // ISO dates sort as text in date order, so comparing the strings is enough, provided the row
    // dates are in that form too. A single row dated after today fails the second test and leads
    // to the last 12 months.
    return *rowDates.from >= *lastYear.from && *rowDates.to <= *lastYear.to
               ? PeriodPreset::allDates
               : PeriodPreset::last12Months;
}
