// SPDX-License-Identifier: GPL-3.0-or-later
// Amounts and dates as files write them.

#include "import/import_amount.h"
#include "import/import_date.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

// An empty `cents` means that the text must be refused, which is different from an amount of 0.
struct AmountCase {
    const char* text;
    DecimalMark mark;
    std::optional<std::int64_t> cents;
};

// The two numbers just inside and just outside the 64-bit range differ by one cent:
// 92233720368547758.07 is the largest value that fits, and .08 must be refused rather than wrap
// around. The negative limit tested is the same number with its sign turned, one short of the
// type's minimum.
TEST(ImportAmountTest, ReadsWrittenAmountsExactlyToTheCent) {
    constexpr auto dot = DecimalMark::dot;
    constexpr auto comma = DecimalMark::comma;
    // Grouping is checked, not just stripped: 1,23,456.00 fails for its group of two digits and
    // 1234,567.00 for its leading group of four. A minus may be a sign in front, a sign behind or
    // a pair of parentheses, but two at once are refused. The no-break space literal is split in
    // two because a hex escape would otherwise swallow the digits after it.
    const AmountCase cases[] = {
        {"12.34", dot, 1234},
        {"-12.34", dot, -1234},
        {"+7", dot, 700},
        {"0.5", dot, 50},
        {".75", dot, 75},
        {"1,234.56", dot, 123456},
        {"1.234,56", comma, 123456},
        {"-1.250,00", comma, -125000},
        {"12,5", comma, 1250},
        {"1 234,56", comma, 123456},
        {"1'234.56", dot, 123456},
        {"12,345,678.90", dot, 1234567890},
        {"1,23,456.00", dot, {}},
        {"1234,567.00", dot, {}},
        {"1\xC2\xA0"
         "234,56",
         comma, 123456},
        {"(42.17)", dot, -4217},
        {"42.17-", dot, -4217},
        {"$-3.10", dot, -310},
        {"-$3.10", dot, -310},
        {"\xE2\x82\xAC 3,10", comma, 310},
        {"3,10 \xE2\x82\xAC", comma, 310},
        {"  9.90  ", dot, 990},
        {"1.500", dot, 150},  // trailing zeros beyond the cents change nothing
        {"1.505", dot, {}},   // a fraction of a cent is not an amount of money
        {"12.34", comma, {}}, // a dot between 2 digits is no group of three
        {"1,2,3", comma, {}},
        {"", dot, {}},
        {"-", dot, {}},
        {"abc", dot, {}},
        {"12.3.4", dot, {}},
        {"--5", dot, {}},
        {"-5-", dot, {}},
        {",5", dot, {}}, // a separator needs a digit before it
        {"5,", dot, {}},
        {"92233720368547758.07", dot, std::numeric_limits<std::int64_t>::max()},
        {"-92233720368547758.07", dot, -std::numeric_limits<std::int64_t>::max()},
        {"92233720368547758.08", dot, {}},
        {"99999999999999999999", dot, {}},
    };
    // Comparing optionals checks refusal and value in one step; the text is printed because the
    // loop gives failures no other label.
    for (const auto& c : cases) {
        EXPECT_EQ(parseAmountCents(c.text, c.mark), c.cents) << c.text;
    }
}

// Where the samples settle the mark, the fallback is mostly set to the other one, so that merely
// returning the fallback would fail.
TEST(ImportAmountTest, DetectsTheDecimalMarkFromAColumnOfAmounts) {
    struct Case {
        std::vector<std::string> samples;
        DecimalMark fallback;
        DecimalMark expected;
    };
    // A mark that repeats, as in 1.234.567, can only separate groups, which leaves the comma for
    // decimals. 1,234 and 5,000 read well either way, so the same samples appear with both
    // fallbacks and must follow each. Adding 7,5 decides for the comma, since one digit after it
    // cannot be a group.
    const Case cases[] = {
        {{"12.50", "-3.99"}, DecimalMark::comma, DecimalMark::dot},
        {{"12,50", "-3,99"}, DecimalMark::dot, DecimalMark::comma},
        {{"1.234,56"}, DecimalMark::dot, DecimalMark::comma},
        {{"1,234.56"}, DecimalMark::comma, DecimalMark::dot},
        {{"1.234.567"}, DecimalMark::dot, DecimalMark::comma},
        {{"1,234", "5,000"}, DecimalMark::comma, DecimalMark::comma},
        {{"1,234", "5,000"}, DecimalMark::dot, DecimalMark::dot},
        {{"12", "40"}, DecimalMark::comma, DecimalMark::comma},
        {{"1,234", "7,5"}, DecimalMark::dot, DecimalMark::comma},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(detectDecimalMark(c.samples, c.fallback), c.expected) << c.samples.front();
    }
}

// An empty `iso` means that the text is no date in the given order.
struct DateCase {
    const char* text;
    DateOrder order;
    std::optional<std::string> iso;
};

// The order is binding: 13/05/2024 read month first is refused, not swapped into a valid date.
// Two-digit years land in either century, 24 in 2024 and 98 in 1998, but the year-first order
// refuses them. The calendar counts too, so 29.02 passes for 2024 and fails for 2023.
TEST(ImportDateTest, ReadsTheCommonDateForms) {
    constexpr auto ymd = DateOrder::yearMonthDay;
    constexpr auto mdy = DateOrder::monthDayYear;
    constexpr auto dmy = DateOrder::dayMonthYear;
    // A time of day after the date is accepted and dropped, and an offset such as +01:00 does not
    // shift the day. Other trailing words make the whole text fail.
    const DateCase cases[] = {
        {"2024-01-05", ymd, "2024-01-05"},
        {"2024/1/5", ymd, "2024-01-05"},
        {"20240105", ymd, "2024-01-05"},
        {"01/05/2024", mdy, "2024-01-05"},
        {"1/5/24", mdy, "2024-01-05"},
        {"1/5/98", mdy, "1998-01-05"},
        {"1/5'24", mdy, "2024-01-05"},
        {"1/ 5'04", mdy, "2004-01-05"},
        // Quicken's year forms: the apostrophe, a space-padded single digit for 2000 to 2009.
        {"12/31'99", mdy, "1999-12-31"},
        {"8/31' 0", mdy, "2000-08-31"},
        {"1/ 1' 9", mdy, "2009-01-01"},
        {"2/10'2020", mdy, "2020-02-10"},
        {" 1/ 5/98", mdy, "1998-01-05"},
        {"31.8' 0", dmy, "2000-08-31"},
        {"8/31/ 0", mdy, {}}, // a single digit only after the apostrophe
        {"05.01.2024", dmy, "2024-01-05"},
        {"5.1.24", dmy, "2024-01-05"},
        {"05-01-2024", dmy, "2024-01-05"},
        {" 29.02.2024 ", dmy, "2024-02-29"},
        {"29.02.2023", dmy, {}},
        {"13/05/2024", mdy, {}},
        {"2024-01-05", mdy, {}},
        {"24-01-05", ymd, {}},
        {"01/05/2024 10:30", mdy, "2024-01-05"},
        {"1/5/2024 10:30:15 PM", mdy, "2024-01-05"},
        {"2024-01-05T10:30:00Z", ymd, "2024-01-05"},
        {"2024-01-05 10:30:00+01:00", ymd, "2024-01-05"},
        {"2024-01-05 10:30 at noon", ymd, {}},
        {"2024-01-05 lunch", ymd, {}},
        {"10:30", ymd, {}},
        {"Jan 5 2024", mdy, {}},
        {"1/5", mdy, {}},
        {"1/5/2024/7", mdy, {}},
        {"", ymd, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseImportDate(c.text, c.order), c.iso) << c.text;
    }
}

// Month first reads only one of 03/04/2024 and 25/04/2024 while day first reads both, so day first
// wins against the preference. The preference decides only a tie, such as 03/04/2024 alone or no
// samples at all.
TEST(ImportDateTest, DetectsTheOrderThatReadsTheMostDates) {
    struct Case {
        std::vector<std::string> samples;
        DateOrder preferred;
        DateOrder expected;
    };
    const Case cases[] = {
        {{"2024-01-05", "2024-02-28"}, DateOrder::monthDayYear, DateOrder::yearMonthDay},
        {{"03/04/2024", "25/04/2024"}, DateOrder::monthDayYear, DateOrder::dayMonthYear},
        {{"03/04/2024", "04/25/2024"}, DateOrder::dayMonthYear, DateOrder::monthDayYear},
        {{"03/04/2024"}, DateOrder::dayMonthYear, DateOrder::dayMonthYear},
        {{"03/04/2024"}, DateOrder::monthDayYear, DateOrder::monthDayYear},
        {{}, DateOrder::dayMonthYear, DateOrder::dayMonthYear},
    };
    for (const auto& c : cases) {
        // One case has no samples, and `back` must not be called on an empty vector.
        EXPECT_EQ(detectDateOrder(c.samples, c.preferred), c.expected)
            << (c.samples.empty() ? "no samples" : c.samples.back());
    }
}

// The answer is for the column as a whole: 10/11/2026 alone could be either, but one date that
// fits a single order settles it for the rest. Dates with the year in front leave nothing open,
// and neither does an empty list.
TEST(ImportDateTest, TellsWhenDayAndMonthCanBeReadEitherWay) {
    using Dates = std::vector<std::string>;
    const std::pair<Dates, bool> cases[] = {
        {{"10/11/2026", "03/04/2026"}, true},
        {{"10/11/2026", "13/04/2026"}, false}, // a day past 12 decides
        {{"10/11/2026", "04/13/2026"}, false},
        {{"01/01/2026", "12/12/2026"}, false}, // the same date either way
        {{"2026-10-11", "2026-03-04"}, false},
        {{"", "10.11.26"}, true},
        {{}, false},
    };
    for (const auto& [dates, ambiguous] : cases) {
        EXPECT_EQ(isDateOrderAmbiguous(dates), ambiguous)
            << dates.size() << " " << (dates.empty() ? "" : dates.front());
    }
}

} // namespace
