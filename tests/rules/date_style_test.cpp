// SPDX-License-Identifier: GPL-3.0-or-later

#include "rules/date_style.h"

#include <gtest/gtest.h>

namespace {

// Runs one stored date and month through each style in the table, and expects text that isn't in
// the stored form to come back unchanged, so a caller can pass on odd text without checking it
// first.
TEST(DateStyleTest, StoredDatesAndMonthsAreShownInTheStyle) {
    struct Case {
        DateStyle style;
        const char* date;
        const char* month;
    };
    const Case cases[] = {
        {DateStyle::yearMonthDay, "2025-03-07", "2025-03"},
        {DateStyle::monthDayYear, "03/07/2025", "03/2025"},
        {DateStyle::dayMonthYear, "07/03/2025", "03/2025"},
        {DateStyle::dayMonthYearPoints, "07.03.2025", "03.2025"},
    };
    for (const auto& [style, date, month] : cases) {
        SCOPED_TRACE(date);
        EXPECT_EQ(displayedDate("2025-03-07", style), date);
        EXPECT_EQ(displayedMonth("2025-03", style), month);
        // What is not a stored date or month shows as it is.
        for (const char* other : {"", "2025-3-7", "2025-03-07T10:00", "someday", "2025/03/07"}) {
            EXPECT_EQ(displayedDate(other, style), other);
        }
        // A full date is foreign text to displayedMonth, so 2025-03-07 comes back whole and isn't
        // cut down to its month.
        for (const char* other : {"", "2025", "2025-3", "2025-03-07"}) {
            EXPECT_EQ(displayedMonth(other, style), other);
        }
    }
}

} // namespace
