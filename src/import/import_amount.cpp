// SPDX-License-Identifier: GPL-3.0-or-later

#include "import/import_amount.h"

#include "common/text.h"

#include <array>
#include <cctype>
#include <limits>

namespace {

// Some signs take several bytes in UTF-8, so these are strings compared at the ends of the text,
// not single characters.
constexpr std::array<std::string_view, 3> currencySigns = {"$", "\xE2\x82\xAC", "\xC2\xA3"};
constexpr std::array<std::string_view, 2> minusSigns = {"-", "\xE2\x88\x92"};
// Besides the other mark: space, apostrophe, no-break space, narrow no-break space.
constexpr std::array<std::string_view, 4> spaceGroupSeparators = {" ", "'", "\xC2\xA0",
                                                                  "\xE2\x80\xAF"};

bool isDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// Takes off at most one option per call and moves the view only, leaving the underlying text
// alone. The caller repeats it.
template <std::size_t N>
bool removePrefix(std::string_view& text, const std::array<std::string_view, N>& options) {
    for (const auto option : options) {
        if (text.starts_with(option)) {
            text.remove_prefix(option.size());
            return true;
        }
    }
    return false;
}

template <std::size_t N>
bool removeSuffix(std::string_view& text, const std::array<std::string_view, N>& options) {
    for (const auto option : options) {
        if (text.ends_with(option)) {
            text.remove_suffix(option.size());
            return true;
        }
    }
    return false;
}

// Takes signs and currency signs off both ends; false when more than one sign was found.
bool removeSignsAndCurrency(std::string_view& text, bool& negative) {
    int signs = 0;
    // Parentheses count as a sign, so "(5.00)" is negative, while "(-5.00)" has two signs and is
    // refused.
    if (text.size() >= 2 && text.front() == '(' && text.back() == ')') {
        text = text.substr(1, text.size() - 2);
        negative = true;
        ++signs;
    }
    // Signs, currency signs and spaces come in any order, as in "- $5" or "$ -5", so the ends are
    // tried again after each removal. Every further turn has shortened the text, so the loop ends.
    for (bool removed = true; removed;) {
        text = trimmedView(text);
        removed = false;
        if (removePrefix(text, minusSigns) || removeSuffix(text, minusSigns)) {
            negative = true;
            removed = true;
            ++signs;
        } else if (text.starts_with('+')) {
            text.remove_prefix(1);
            removed = true;
            ++signs;
        } else if (removePrefix(text, currencySigns) || removeSuffix(text, currencySigns)) {
            removed = true;
        }
    }
    return signs <= 1;
}

bool appendDigit(std::int64_t& value, char digit) {
    constexpr auto limit = std::numeric_limits<std::int64_t>::max();
    const int d = digit - '0';
    // Tests before multiplying, because signed overflow is undefined. The condition holds exactly
    // when value * 10 + d would exceed the limit.
    if (value > (limit - d) / 10) {
        return false;
    }
    value = value * 10 + d;
    return true;
}

// The length of the grouping separator at the start of `rest`, 0 when there is none.
std::size_t groupSeparatorLength(std::string_view rest, char otherMark) {
    // Calls front(), so `rest` must not be empty. The loop in parseAmountCents ensures that by
    // stopping at the end of the text.
    if (rest.front() == otherMark) {
        return 1;
    }
    for (const auto separator : spaceGroupSeparators) {
        if (rest.starts_with(separator)) {
            return separator.size();
        }
    }
    return 0;
}

} // namespace

// Collects the digits before the decimal mark in `whole` and those after it in `cents`. With a
// decimal dot, "1,234.56" gives 1234 and 56, so 123456.
std::optional<std::int64_t> parseAmountCents(std::string_view text, DecimalMark mark) {
    const char decimalMark = mark == DecimalMark::dot ? '.' : ',';
    const char otherMark = mark == DecimalMark::dot ? ',' : '.';
    bool negative = false;
    text = trimmedView(text);
    if (!removeSignsAndCurrency(text, negative) || text.empty()) {
        return std::nullopt;
    }

    // Groups after a separator have three digits: "12.34" read with a decimal comma is a
    // mistaken mark, not twelve hundred and thirty-four.
    std::int64_t whole = 0;
    // Set by a digit on either side of the mark, so ".5" is read as 50 cents while a lone "." is
    // refused.
    bool sawDigit = false;
    bool grouped = false;
    int groupDigits = 0;
    std::size_t at = 0;
    while (at < text.size() && text[at] != decimalMark) {
        if (isDigit(text[at])) {
            if (!appendDigit(whole, text[at])) {
                return std::nullopt;
            }
            sawDigit = true;
            ++groupDigits;
            ++at;
            continue;
        }
        const std::size_t length = groupSeparatorLength(text.substr(at), otherMark);
        // The first group may have one to three digits and later ones exactly three. "1,234,567"
        // passes, but "1234,567" fails at its comma with four digits counted.
        const bool groupComplete =
            grouped ? groupDigits == 3 : groupDigits >= 1 && groupDigits <= 3;
        if (length == 0 || !groupComplete) {
            return std::nullopt;
        }
        grouped = true;
        groupDigits = 0;
        at += length;
    }
    // The loop checks a group when it meets the separator after it. The last group has none, so it
    // is checked here, which refuses "1,23" and "1,".
    if (grouped && groupDigits != 3) {
        return std::nullopt;
    }

    std::int64_t cents = 0;
    int decimals = 0;
    if (at < text.size()) {
        for (const char c : text.substr(at + 1)) {
            // Digits past the second must be zero: "1.2300" is 123 cents, while "1.234" is refused
            // rather than rounded. A grouping separator after the mark is refused as well.
            if (!isDigit(c) || (decimals >= 2 && c != '0')) {
                return std::nullopt;
            }
            if (decimals < 2) {
                cents = cents * 10 + (c - '0');
            }
            ++decimals;
            sawDigit = true;
        }
    }
    // Brings the decimals to two places: "5.5" has cents 5 after one digit and becomes 50. Without
    // decimals cents stays 0.
    for (; decimals < 2; ++decimals) {
        cents *= 10;
    }
    // Again tested before multiplying. The sum is built as a positive number and negated last,
    // which cannot overflow because the largest value has a negative counterpart.
    if (!sawDigit || whole > (std::numeric_limits<std::int64_t>::max() - cents) / 100) {
        return std::nullopt;
    }
    const std::int64_t amount = whole * 100 + cents;
    return negative ? -amount : amount;
}

DecimalMark detectDecimalMark(const std::vector<std::string>& samples, DecimalMark fallback) {
    int dotVotes = 0;
    int commaVotes = 0;
    const auto vote = [&](char mark) { ++(mark == '.' ? dotVotes : commaVotes); };
    for (const auto& sample : samples) {
        const auto lastDot = sample.rfind('.');
        const auto lastComma = sample.rfind(',');
        if (lastDot != std::string::npos && lastComma != std::string::npos) {
            // The grouping separators come before the decimal mark, so the last one decides:
            // "1.234,56" votes for the comma.
            vote(lastDot > lastComma ? '.' : ',');
            continue;
        }
        const auto at = lastDot != std::string::npos ? lastDot : lastComma;
        if (at == std::string::npos) {
            continue;
        }
        const char mark = sample[at];
        const char other = mark == '.' ? ',' : '.';
        // The first and the last occurrence differ, so the mark repeats and must be grouping:
        // "1.234.567" votes for the comma although it contains none.
        if (sample.find(mark) != at) {
            vote(other);
            continue;
        }
        std::size_t digitsAfter = 0;
        while (at + 1 + digitsAfter < sample.size() && isDigit(sample[at + 1 + digitsAfter])) {
            ++digitsAfter;
        }
        // "12.5" has one digit after the mark and votes for the dot. Three digits could be a group
        // as well as decimals, so such a sample casts no vote.
        if (digitsAfter != 3) {
            vote(mark);
        }
    }
    if (dotVotes == commaVotes) {
        return fallback;
    }
    return dotVotes > commaVotes ? DecimalMark::dot : DecimalMark::comma;
}
