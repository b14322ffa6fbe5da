// SPDX-License-Identifier: GPL-3.0-or-later

#include "rules/typed_amount.h"

#include "rules/decimal_amount.h"
#include "rules/money_text.h"

#include <array>
#include <cctype>
#include <vector>

namespace {

// Reads an amount typed or pasted by a user into signed cents, or explains why it cannot.
// readTypedAmount first lets unwrap take off blanks, sign and currency symbol, then walks the
// whole part, dropping grouping marks while counting the digits between them. What remains is
// rebuilt as a plain decimal with a point for parseDecimalNumber, and centsFromDecimal turns that
// into cents. Each refusal carries a message with an example in the user's own format, built from
// the constant below.
constexpr std::int64_t exampleCents = 123456;
// Only quoted in the message. The refusal itself comes from centsFromDecimal, so the two limits
// have to agree.
constexpr std::int64_t largestTypedCents = 999999999999999;

// The blanks a pasted amount may carry around its parts: spaces and the no-break spaces that
// banks and spreadsheets write.
constexpr std::array<std::string_view, 4> blanks = {" ", "\u00A0", "\u202F", "\u2009"};

// Lengths are in bytes, not characters: in UTF-8 a no-break space takes two and U+202F three. The
// position may equal the text's size, which gives 0, but must not exceed it.
std::size_t blankAt(std::string_view text, std::size_t at) {
    for (const std::string_view blank : blanks) {
        if (text.substr(at).starts_with(blank)) {
            return blank.size();
        }
    }
    return 0;
}

std::string_view withoutBlanks(std::string_view text) {
    // Repeats until a full pass removes nothing, because different blanks may alternate at either
    // end.
    for (bool trimmedSome = true; trimmedSome;) {
        trimmedSome = false;
        for (const std::string_view blank : blanks) {
            if (text.starts_with(blank)) {
                text.remove_prefix(blank.size());
                trimmedSome = true;
            }
            if (text.ends_with(blank)) {
                text.remove_suffix(blank.size());
                trimmedSome = true;
            }
        }
    }
    return text;
}

char otherMark(char decimalMark) {
    return decimalMark == '.' ? ',' : '.';
}

// The length of a grouping mark at `at`, 0 when none stands there: the other of "." and ",",
// or the format's own mark (any blank for a space, a typographic apostrophe for an apostrophe).
std::size_t groupingMarkAt(std::string_view text, std::size_t at, const MoneyFormat& format) {
    if (text[at] == otherMark(format.decimalMark)) {
        return 1;
    }
    const std::string_view own = format.groupingMark;
    if (own == "\u00A0") {
        return blankAt(text, at);
    }
    if (own == "'" && text.substr(at).starts_with("\u2019")) {
        return std::string_view("\u2019").size();
    }
    return !own.empty() && text.substr(at).starts_with(own) ? own.size() : 0;
}

// The symbol and the sign taken off the number, either order before it; the symbol after it.
struct Unwrapped {
    bool negative = false;
    // A view into the text given to unwrap, valid only as long as that text lives.
    std::string_view number;
};
Unwrapped unwrap(std::string_view text, const MoneyFormat& format) {
    Unwrapped result;
    std::string_view rest = withoutBlanks(text);
    bool signSeen = false;
    // Both calls share signSeen, so one sign at most is taken: "-$5" and "$-5" are both negative,
    // while "-$-5" keeps its second minus in the number.
    const auto takeSign = [&] {
        if (!signSeen && (rest.starts_with('-') || rest.starts_with('+'))) {
            result.negative = rest.front() == '-';
            rest.remove_prefix(1);
            signSeen = true;
        }
    };
    const std::string_view symbol = format.currencySymbol;
    takeSign();
    if (!symbol.empty() && rest.starts_with(symbol)) {
        rest = withoutBlanks(rest.substr(symbol.size()));
        takeSign();
    } else if (!symbol.empty() && rest.ends_with(symbol)) {
        // Reached only when no symbol stood in front, so the symbol comes off one side only.
        // Blanks between number and symbol go too.
        rest = withoutBlanks(rest.substr(0, rest.size() - symbol.size()));
    }
    result.number = rest;
    return result;
}

bool isBlank(std::string_view mark) {
    // An empty mark would also count as blank; callers pass only marks found in the text.
    return blankAt(mark, 0) == mark.size();
}

// Every blank groups alike: a pasted amount may mix spaces and no-break spaces.
bool sameMark(std::string_view a, std::string_view b) {
    return a == b || (isBlank(a) && isBlank(b));
}

std::string markName(std::string_view mark) {
    return isBlank(mark) ? std::string("a space") : '"' + std::string(mark) + '"';
}

TypedAmount refused(std::string problem) {
    return {.cents = std::nullopt, .problem = std::move(problem)};
}

} // namespace

TypedAmount readTypedAmount(std::string_view text, const MoneyFormat& format) {
    const Unwrapped unwrapped = unwrap(text, format);
    const std::string_view number = unwrapped.number;
    const std::string example = formatAmount(exampleCents, format);
    if (number.empty()) {
        return refused("Enter an amount such as " + example + ".");
    }

    // The whole part: digits, and grouping marks that all are the same one.
    std::string plain = unwrapped.negative ? "-" : "";
    // Digits per group, starting with the one before any mark: "1,234,567" ends as 1, 3, 3.
    std::vector<std::size_t> groups{0};
    std::string_view groupingMark;
    std::size_t at = 0;
    while (at < number.size()) {
        if (number[at] >= '0' && number[at] <= '9') {
            plain += number[at++];
            ++groups.back();
        } else if (const std::size_t length = groupingMarkAt(number, at, format)) {
            const std::string_view mark = number.substr(at, length);
            // Under a format that groups with a no-break space, a comma is accepted too, but
            // "1,234 567" mixes the two and is refused.
            if (!groupingMark.empty() && !sameMark(mark, groupingMark)) {
                return refused("Use one grouping mark within an amount, as in " + example + ".");
            }
            groupingMark = mark;
            groups.push_back(0);
            at += length;
        } else {
            break;
        }
    }
    if (groups.size() > 1) {
        // "2,000" counts 1 and 3 and passes; ",500" counts 0 and 3, and "1234,567" counts 4 and 3,
        // so both are refused. Numbers without any mark skip this check.
        bool wellGrouped = groups.front() >= 1 && groups.front() <= 3;
        for (std::size_t group = 1; group < groups.size(); ++group) {
            wellGrouped = wellGrouped && groups[group] == 3;
        }
        if (!wellGrouped) {
            MoneyFormat grouped = format;
            // The example is written with the mark the user typed, not the format's own, to show
            // where that mark may stand.
            grouped.groupingMark = isBlank(groupingMark) ? "\u00A0" : std::string(groupingMark);
            return refused("Write " + markName(groupingMark) +
                           " only between groups of three digits, as in " +
                           formatAmount(exampleCents, grouped) + ".");
        }
    }
    // The fraction and what else follows, as a plain decimal reads it.
    if (at < number.size() && number[at] == format.decimalMark) {
        // With a decimal comma, "2.000,50" has become "2000" by now and ends as "2000.50".
        plain += '.';
        ++at;
    }
    // The rest is passed on unchecked, so stray characters or a second decimal mark are left to
    // parseDecimalNumber.
    plain += number.substr(at);

    const auto value = parseDecimalNumber(plain);
    if (!value) {
        return refused("Enter an amount such as " + example + ".");
    }
    const auto cents = centsFromDecimal(*value);
    if (!cents) {
        return refused("Enter an amount no larger than " + formatAmount(largestTypedCents, format) +
                       ".");
    }
    return {.cents = *cents, .problem = {}};
}

std::string fieldAmountProblem(std::string_view fieldName, std::string_view problem) {
    std::string text = std::string(fieldName) + ": " + std::string(problem);
    // Skips the name and the ": " to reach the problem's first letter, the only one lowered. The
    // size check covers an empty problem.
    const std::size_t first = fieldName.size() + 2;
    if (first < text.size()) {
        // std::tolower is undefined for negative values, which a plain char can hold for non-ASCII
        // bytes, hence the cast.
        text[first] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[first])));
    }
    return text;
}
