// SPDX-License-Identifier: GPL-3.0-or-later

#include "import/import_date.h"

#include "common/text.h"
#include "rules/calendar_date.h"

#include <array>
#include <cctype>
#include <chrono>

namespace {

struct DateNumbers {
    // Kept as text because the number of digits matters later: it separates a four-digit year from
    // a two-digit one, which an int would lose.
    std::array<std::string, 3> parts;
    bool apostropheBeforeLast = false;
};

bool isDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// Three runs of digits and the separators between them; none for any other character.
std::optional<DateNumbers> splitDate(std::string_view text) {
    DateNumbers numbers;
    std::size_t part = 0;
    bool inDigits = false;
    for (const char c : text) {
        if (isDigit(c)) {
            // A new run begins at a digit that follows a separator, once the current part has
            // digits. Several separators in a row thus count as one, and leading ones do not open
            // an empty part. A fourth run makes the text no date.
            if (!inDigits && !numbers.parts[part].empty()) {
                if (++part == numbers.parts.size()) {
                    return std::nullopt;
                }
            }
            numbers.parts[part] += c;
            inDigits = true;
        } else if (c == '/' || c == '.' || c == '-' || c == '\'' || c == ' ') {
            // Part 1 is the second number, so this is an apostrophe between the second and the
            // third, where the year follows. In "8/31' 0" the space after it does not clear the
            // flag.
            if (c == '\'' && part == 1) {
                numbers.apostropheBeforeLast = true;
            }
            inDigits = false;
        } else {
            return std::nullopt;
        }
    }
    // Fewer than three numbers is no date here. "20240105" is one run, so it fails and is left to
    // splitCompactDate.
    if (part != 2) {
        return std::nullopt;
    }
    return numbers;
}

// "20240105": eight digits and nothing else.
std::optional<DateNumbers> splitCompactDate(std::string_view text) {
    if (text.size() != 8) {
        return std::nullopt;
    }
    for (const char c : text) {
        if (!isDigit(c)) {
            return std::nullopt;
        }
    }
    return DateNumbers{{std::string(text.substr(0, 4)), std::string(text.substr(4, 2)),
                        std::string(text.substr(6, 2))},
                       false};
}

// Two-digit years count from 1970 to 2069. Quicken writes the years from 2000 on after an
// apostrophe, padding a single digit with a space ("8/31' 0" is 2000); a single digit is read
// only there.
std::optional<int> fullYear(const std::string& digits, bool apostrophe) {
    if (digits.size() == 4) {
        return std::stoi(digits);
    }
    if (digits.size() == 1 && apostrophe) {
        return 2000 + std::stoi(digits);
    }
    // Three digits, or a single one without the apostrophe, name no year.
    if (digits.size() != 2) {
        return std::nullopt;
    }
    const int shortYear = std::stoi(digits);
    return shortYear < 70 ? 2000 + shortYear : 1900 + shortYear;
}

// Exports often stamp dates with the time of day ("2024-01-05 10:30", "2024-01-05T10:30:00Z",
// "1/5/2024 10:30 PM"); a register row keeps the date only. Text that is not a time stays, so
// the date is unreadable rather than cut at a guess.
std::string_view withoutTimeOfDay(std::string_view text) {
    const auto colon = text.find(':');
    if (colon == std::string_view::npos) {
        return text;
    }
    // Looks back from the first colon for the space or "T" that starts the time. In
    // "2024-01-05T10:30:00Z" that is the "T", and the rest, "10:30:00Z", has to consist of
    // characters a time may have.
    const auto cut = text.find_last_of(" T", colon);
    if (cut == std::string_view::npos || text.substr(cut + 1).find_first_not_of(
                                             "0123456789:.+-Z APMapm") != std::string_view::npos) {
        return text;
    }
    return trimmedView(text.substr(0, cut));
}

} // namespace

// Takes off the time, splits the text into three numbers, assigns them by the given order and lets
// the calendar decide whether the day exists. The order is taken as given, so "13/1/2024" read
// month first is refused rather than swapped.
std::optional<std::string> parseImportDate(std::string_view text, DateOrder order) {
    text = withoutTimeOfDay(trimmedView(text));
    auto numbers = splitDate(text);
    // Eight digits are cut as four, two and two, which fits the year-first order alone.
    if (!numbers && order == DateOrder::yearMonthDay) {
        numbers = splitCompactDate(text);
    }
    if (!numbers) {
        return std::nullopt;
    }
    const auto& [first, second, third] = numbers->parts;
    // Besides refusing overlong numbers, this keeps std::stoi in range, which would throw on a
    // long run of digits.
    if (first.size() > 4 || second.size() > 2 || third.size() > 4) {
        return std::nullopt;
    }
    std::optional<int> year;
    int month = 0;
    int day = 0;
    switch (order) {
    case DateOrder::yearMonthDay:
        // The year has to be written in full in this order: "24-01-05" is refused and does not go
        // through fullYear.
        year = first.size() == 4 ? std::optional(std::stoi(first)) : std::nullopt;
        month = std::stoi(second);
        day = std::stoi(third);
        break;
    case DateOrder::monthDayYear:
        year = fullYear(third, numbers->apostropheBeforeLast);
        month = std::stoi(first);
        day = std::stoi(second);
        break;
    case DateOrder::dayMonthYear:
        year = fullYear(third, numbers->apostropheBeforeLast);
        day = std::stoi(first);
        month = std::stoi(second);
        break;
    }
    // The first number may have four digits as a year but two as a month or day, so "2024/1/5" is
    // refused in the other two orders.
    if (!year || first.size() > (order == DateOrder::yearMonthDay ? 4u : 2u)) {
        return std::nullopt;
    }
    const std::chrono::year_month_day date{std::chrono::year(*year),
                                           std::chrono::month(static_cast<unsigned>(month)),
                                           std::chrono::day(static_cast<unsigned>(day))};
    // Checks against the real calendar, so month 13 and 29 February 2023 are refused, while 29
    // February 2024 passes.
    if (!date.ok()) {
        return std::nullopt;
    }
    return formatIsoDate(date);
}

DateOrder detectDateOrder(const std::vector<std::string>& samples, DateOrder preferred) {
    DateOrder best = preferred;
    std::size_t bestCount = 0;
    const auto countRead = [&](DateOrder order) {
        std::size_t count = 0;
        for (const auto& sample : samples) {
            count += parseImportDate(sample, order).has_value() ? 1 : 0;
        }
        return count;
    };
    // The preferred order sets the count to beat. Since another must read strictly more samples, a
    // tie keeps the preferred one, and so does an empty list.
    bestCount = countRead(preferred);
    for (const auto order :
         {DateOrder::yearMonthDay, DateOrder::monthDayYear, DateOrder::dayMonthYear}) {
        const std::size_t count = countRead(order);
        if (count > bestCount) {
            best = order;
            bestCount = count;
        }
    }
    return best;
}

bool isDateOrderAmbiguous(const std::vector<std::string>& samples) {
    bool readsDifferently = false;
    for (const auto& sample : samples) {
        const auto monthFirst = parseImportDate(sample, DateOrder::monthDayYear);
        const auto dayFirst = parseImportDate(sample, DateOrder::dayMonthYear);
        // A sample that reads in just one of the two orders settles the question for the whole
        // column: "13/1/2024" can only be day first. One that reads in neither order compares
        // equal here and has no effect.
        if (monthFirst.has_value() != dayFirst.has_value()) {
            return false;
        }
        // "1/5/2024" is 5 January or 1 May and makes the column ambiguous unless another sample
        // settles it. "5/5/2024" is the same day in both orders and does not.
        readsDifferently = readsDifferently || monthFirst != dayFirst;
    }
    return readsDifferently;
}
