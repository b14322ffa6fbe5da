// SPDX-License-Identifier: GPL-3.0-or-later

#include "rules/report_periods.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono;
using Steps = std::vector<std::string>;

// Shortens the dates in the tables below. The name hides std::chrono::day, because lookup finds
// this namespace's own function before the names brought in by the using directive. Nothing checks
// the date here: an impossible one would give a year_month_day whose ok() is false.
year_month_day day(int y, unsigned m, unsigned d) {
    return year(y) / month(m) / d;
}

TEST(ReportPeriodsTest, PresetsEndTodayOrCoverWholeMonthsAndYears) {
    struct Case {
        const char* name;
        PeriodPreset preset;
        year_month_day today;
        // nullopt means the preset fixes no period at all. That differs from a ReportPeriod with
        // both ends unset, which is what all dates gives.
        std::optional<ReportPeriod> expected;
    };
    // Today is passed in, so the results do not depend on the clock. The two "this" presets end
    // today, which makes start and end equal on 1 May. Going back a month from 31 March must land
    // in February and end on the 29th, not spill over into March. The last 12 months count the
    // current one, so from January 2024 the start is eleven months back, 2023-02-01.
    const Case cases[] = {
        {"this month starts on the first", PeriodPreset::thisMonth, day(2024, 5, 17),
         ReportPeriod{"2024-05-01", "2024-05-17"}},
        {"this month on its first day", PeriodPreset::thisMonth, day(2024, 5, 1),
         ReportPeriod{"2024-05-01", "2024-05-01"}},
        {"last month of January is December of the year before", PeriodPreset::lastMonth,
         day(2024, 1, 15), ReportPeriod{"2023-12-01", "2023-12-31"}},
        {"last month ends on a leap day", PeriodPreset::lastMonth, day(2024, 3, 31),
         ReportPeriod{"2024-02-01", "2024-02-29"}},
        {"last month ends on the 28th outside leap years", PeriodPreset::lastMonth, day(2023, 3, 1),
         ReportPeriod{"2023-02-01", "2023-02-28"}},
        {"this year", PeriodPreset::thisYear, day(2024, 1, 15),
         ReportPeriod{"2024-01-01", "2024-01-15"}},
        {"last year", PeriodPreset::lastYear, day(2024, 1, 15),
         ReportPeriod{"2023-01-01", "2023-12-31"}},
        {"last 12 months are this month and the eleven before", PeriodPreset::last12Months,
         day(2024, 1, 15), ReportPeriod{"2023-02-01", "2024-01-15"}},
        {"all dates has open ends", PeriodPreset::allDates, day(2024, 1, 15), ReportPeriod{}},
        {"custom dates are the user's", PeriodPreset::custom, day(2024, 1, 15), std::nullopt},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(presetPeriod(testCase.preset, testCase.today), testCase.expected)
            << testCase.name;
    }
}

TEST(ReportPeriodsTest, PeriodTextNamesOnlyTheEndsThatAreSet) {
    EXPECT_EQ(periodText({"2024-01-01", "2024-03-31"}, DateStyle::yearMonthDay),
              "2024-01-01 to 2024-03-31");
    EXPECT_EQ(periodText({"2024-01-01", std::nullopt}, DateStyle::yearMonthDay), "From 2024-01-01");
    EXPECT_EQ(periodText({std::nullopt, "2024-03-31"}, DateStyle::yearMonthDay),
              "Up to 2024-03-31");
    // Neither end set is the period the all dates preset returns, so the two must agree in
    // meaning.
    EXPECT_EQ(periodText({}, DateStyle::yearMonthDay), "All dates");
}

TEST(ReportPeriodsTest, PeriodTextWritesDatesInTheUsersStyle) {
    // The period holds its dates as year-month-day text whatever the style; the style changes just
    // how they are written out.
    EXPECT_EQ(periodText({"2024-01-01", "2024-03-31"}, DateStyle::monthDayYear),
              "01/01/2024 to 03/31/2024");
    EXPECT_EQ(periodText({std::nullopt, "2024-03-31"}, DateStyle::dayMonthYearPoints),
              "Up to 31.03.2024");
}

TEST(ReportPeriodsTest, StepsOfDatesAndTheirLastDays) {
    // A month or year step is the front part of the date text, and a day step is the whole date.
    // Weeks have no such prefix and are named by their Monday.
    EXPECT_EQ(stepOfDate("2024-02-10", ReportGrain::month), "2024-02");
    EXPECT_EQ(stepOfDate("2024-02-10", ReportGrain::year), "2024");
    EXPECT_EQ(stepOfDate("2024-02-10", ReportGrain::day), "2024-02-10");
    // Weeks start on Monday: Saturday the 10th is in the week of Monday the 5th, and a Monday
    // starts its own.
    EXPECT_EQ(stepOfDate("2024-02-10", ReportGrain::week), "2024-02-05");
    // Sunday closes the week, so the 11th still belongs to Monday the 5th, and the next day opens
    // a new step.
    EXPECT_EQ(stepOfDate("2024-02-11", ReportGrain::week), "2024-02-05");
    EXPECT_EQ(stepOfDate("2024-02-12", ReportGrain::week), "2024-02-12");
    EXPECT_EQ(stepOfDate("2024-01-03", ReportGrain::week), "2024-01-01");
    // 1 January 2023 was a Sunday, so its week is named by a Monday in the year before. A week's
    // name can therefore lie outside the month and year of the date it came from.
    EXPECT_EQ(stepOfDate("2023-01-01", ReportGrain::week), "2022-12-26");
    EXPECT_EQ(stepOfDate("2024-02-30", ReportGrain::week), std::nullopt);
    // The whole date is checked even though a month step uses just its first seven characters.
    // Cutting the text without that check would turn both "2024-02-30" and "2024-02-10x" into
    // "2024-02".
    for (const char* notADate : {"", "2024-2-10", "2024-02-30", "next week", "2024-02-10x"}) {
        EXPECT_EQ(stepOfDate(notADate, ReportGrain::month), std::nullopt) << notADate;
    }

    struct Case {
        const char* step;
        std::optional<year_month_day> lastDay;
    };
    // No grain is passed, so the form of the text tells a year from a month: "2024" ends on 31
    // December and "2024-02" on the 29th. Months must have two digits and lie between 01 and 12,
    // and a full date is not accepted as a step.
    const Case cases[] = {
        {"2024-02", day(2024, 2, 29)},
        {"2023-02", day(2023, 2, 28)},
        {"2024-12", day(2024, 12, 31)},
        {"2024", day(2024, 12, 31)},
        {"2024-13", std::nullopt},
        {"2024-00", std::nullopt},
        {"20x4", std::nullopt},
        {"2024-1", std::nullopt},
        {"", std::nullopt},
        {"2024-02-01", std::nullopt},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(lastDayOfStep(testCase.step), testCase.lastDay) << testCase.step;
    }
}

TEST(ReportPeriodsTest, StepsRunFromThePeriodsStartToItsEnd) {
    struct Case {
        const char* name;
        ReportPeriod period;
        ReportGrain grain;
        // This and the next field are steps written at the case's grain, not dates. They matter
        // where the period leaves that end open, and are nullopt when there are no rows.
        std::optional<std::string> firstWithRows;
        std::optional<std::string> lastWithRows;
        Steps expected;
    };
    // Each end is widened to the step that contains it, so 2023-11-15 to 2024-02-03 gives four
    // months though the outer two are covered in part. A set end wins over the rows: with the end
    // at 2024-01-31, rows up to 2024-05 do not stretch the list, while the open start is taken
    // from the first rows. Reversed, unreadable or unknown ends give an empty list.
    const Case cases[] = {
        {"months across a new year, ends in the middle of months",
         {"2023-11-15", "2024-02-03"},
         ReportGrain::month,
         "2023-12",
         "2023-12",
         {"2023-11", "2023-12", "2024-01", "2024-02"}},
        {"one day is one step",
         {"2024-02-29", "2024-02-29"},
         ReportGrain::month,
         std::nullopt,
         std::nullopt,
         {"2024-02"}},
        {"years",
         {"2021-06-01", "2024-01-31"},
         ReportGrain::year,
         std::nullopt,
         std::nullopt,
         {"2021", "2022", "2023", "2024"}},
        {"open ends come from the rows",
         {},
         ReportGrain::month,
         "2023-12",
         "2024-02",
         {"2023-12", "2024-01", "2024-02"}},
        {"an open start with a set end",
         {std::nullopt, "2024-01-31"},
         ReportGrain::month,
         "2023-12",
         "2024-05",
         {"2023-12", "2024-01"}},
        {"open ends without rows give nothing",
         {},
         ReportGrain::month,
         std::nullopt,
         std::nullopt,
         {}},
        {"a start after the end gives nothing",
         {"2024-03-01", "2024-01-31"},
         ReportGrain::month,
         std::nullopt,
         std::nullopt,
         {}},
        {"an end that is no date gives nothing",
         {"2024-01-01", "someday"},
         ReportGrain::month,
         std::nullopt,
         std::nullopt,
         {}},
        {"days across a month's end",
         {"2024-02-28", "2024-03-02"},
         ReportGrain::day,
         std::nullopt,
         std::nullopt,
         {"2024-02-28", "2024-02-29", "2024-03-01", "2024-03-02"}},
        {"weeks from the Monday before the start",
         {"2024-02-01", "2024-02-29"},
         ReportGrain::week,
         std::nullopt,
         std::nullopt,
         {"2024-01-29", "2024-02-05", "2024-02-12", "2024-02-19", "2024-02-26"}},
        {"days with open ends from the rows",
         {},
         ReportGrain::day,
         "2024-12-30",
         "2025-01-01",
         {"2024-12-30", "2024-12-31", "2025-01-01"}},
    };
    for (const auto& testCase : cases) {
        // Gaps must be filled: in the first case rows exist in 2023-12 alone, yet all four months
        // are expected.
        EXPECT_EQ(reportSteps(testCase.period, testCase.grain, testCase.firstWithRows,
                              testCase.lastWithRows),
                  testCase.expected)
            << testCase.name;
    }
}

TEST(ReportPeriodsTest, StepsAreShownInTheUsersStyle) {
    // The style is applied to as much of a date as the step holds. A day or week step has all
    // three parts, a month step drops the day, and a bare year looks the same in the styles that
    // only reorder parts.
    EXPECT_EQ(displayedStep("2024-02-05", DateStyle::dayMonthYear), "05/02/2024");
    EXPECT_EQ(displayedStep("2024-02", DateStyle::monthDayYear), "02/2024");
    EXPECT_EQ(displayedStep("2024", DateStyle::dayMonthYearPoints), "2024");
    EXPECT_EQ(displayedStep("2024-02", DateStyle::yearMonthDay), "2024-02");
}

TEST(ReportPeriodsTest, TheGrainFitsTheSpanOfDays) {
    struct Case {
        const char* first;
        const char* last;
        ReportGrain grain;
    };
    // The cases sit on both sides of each limit, counting both ends. 1 to 31 March is 31 days and
    // stays at days; one more day moves to weeks. 1 January to 31 March 2024 is 31 + 29 + 31 = 91
    // days and stays at weeks; the 92nd moves to months. Ten full years still use months, and the
    // longer span uses years. An unreadable date falls back to months.
    const Case cases[] = {
        {"2024-03-01", "2024-03-01", ReportGrain::day},
        {"2024-03-01", "2024-03-31", ReportGrain::day},
        {"2024-03-01", "2024-04-01", ReportGrain::week},
        {"2024-01-01", "2024-03-31", ReportGrain::week},
        {"2024-01-01", "2024-04-01", ReportGrain::month},
        {"2015-01-01", "2024-12-31", ReportGrain::month},
        {"2014-01-01", "2024-06-01", ReportGrain::year},
        {"someday", "2024-01-01", ReportGrain::month},
    };
    for (const auto& [first, last, grain] : cases) {
        EXPECT_EQ(fittingGrain(first, last), grain) << first << " to " << last;
    }
}

TEST(ReportPeriodsTest, TheFirstPeriodFitsTheRows) {
    // Fixes the window for every case below: the last 12 months then run from 2023-06-01 to
    // 2024-05-17.
    const year_month_day today = day(2024, 5, 17);
    struct Case {
        const char* name;
        // The dates of the earliest and the latest row. Both ends unset means there are no rows.
        ReportPeriod rowDates;
        PeriodPreset preset;
    };
    // All dates is chosen when the rows fit inside the last 12 months up to today, limits
    // included. Rows from 2023-06-01 just fit, while 2023-05-31 is a day too early. A row dated
    // the day after today also rules it out.
    const Case cases[] = {
        {"no rows", {}, PeriodPreset::thisMonth},
        {"rows of a few days", {"2024-05-10", "2024-05-15"}, PeriodPreset::allDates},
        {"rows since the first of the last 12 months",
         {"2023-06-01", "2024-05-17"},
         PeriodPreset::allDates},
        {"rows older than that", {"2023-05-31", "2024-05-17"}, PeriodPreset::last12Months},
        {"rows dated after today", {"2024-05-10", "2024-05-18"}, PeriodPreset::last12Months},
    };
    for (const auto& [name, rowDates, preset] : cases) {
        EXPECT_EQ(firstReportPeriod(rowDates, today), preset) << name;
    }
}

} // namespace
