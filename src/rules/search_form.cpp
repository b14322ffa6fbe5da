// SPDX-License-Identifier: GPL-3.0-or-later

#include "rules/search_form.h"

#include "common/text.h"
#include "rules/calendar_date.h"
#include "rules/money_text.h"
#include "rules/typed_amount.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace {

// Thrown by the two field readers below and caught in checkSearchForm, so that the first bad field
// ends the check with its message.
struct FieldError {
    std::string message;
};

constexpr const char* dateMessage = "Dates must use YYYY-MM-DD.";
constexpr const char* amountMessage = "Amounts must be positive numbers.";

// A date bound: none when blank, the trimmed text when it is a real YYYY-MM-DD date.
std::optional<std::string> normalizeDate(const std::string& text) {
    const std::string candidate = trimmed(text);
    if (candidate.empty()) {
        return std::nullopt;
    }
    // The length is tested besides the parse because checkSearchForm compares the two dates as
    // text, which gives time order only for the full ten-character form.
    if (candidate.size() != 10 || !parseLooseIsoDate(candidate)) {
        throw FieldError{dateMessage};
    }
    return candidate;
}

// An amount bound: none when blank, whole cents for an amount of zero or more.
std::optional<std::int64_t> parseOptionalCents(const std::string& text, const MoneyFormat& format) {
    // A blank field has to be caught before the amount is read, since it means no bound and not a
    // bad number.
    if (trimmed(text).empty()) {
        return std::nullopt;
    }
    const auto cents = readTypedAmount(text, format).cents;
    // Zero is a valid bound; an unreadable amount and a negative one give the same message.
    if (!cents || *cents < 0) {
        throw FieldError{amountMessage};
    }
    return cents;
}

// No bound becomes an empty text, which parseOptionalCents reads back as no bound.
std::string centsText(const std::optional<std::int64_t>& cents, const MoneyFormat& format) {
    return cents ? formatAmount(*cents, format) : std::string();
}

// A missing bound on either side exceeds nothing, and equal bounds pass, so 50 to 50 can be used
// to find one exact amount.
bool exceeds(const std::optional<std::int64_t>& minimum,
             const std::optional<std::int64_t>& maximum) {
    return minimum && maximum && *minimum > *maximum;
}

} // namespace

std::string searchDialogTitle(const std::optional<std::string>& accountName) {
    if (!accountName) {
        return "Search All Accounts";
    }
    std::string title = "Search ";
    title += *accountName;
    return title;
}

SearchFormTexts searchFormTextsFor(const std::optional<TransactionSearchCriteria>& filter,
                                   const MoneyFormat& format) {
    if (!filter) {
        // The text fields are empty here, while the cleared status keeps its default of "any".
        return {};
    }
    return SearchFormTexts{
        .payee = filter->payeeText,
        .category = filter->categoryText,
        .comment = filter->commentText,
        .checkNumber = filter->checkNumberText,
        .transfer = filter->transferText,
        .dateFrom = filter->dateFrom.value_or(""),
        .dateTo = filter->dateTo.value_or(""),
        .minPayment = centsText(filter->minPaymentCents, format),
        .maxPayment = centsText(filter->maxPaymentCents, format),
        .minDeposit = centsText(filter->minDepositCents, format),
        .maxDeposit = centsText(filter->maxDepositCents, format),
        .clearedStatus = filter->clearedStatus,
    };
}

// The order of the steps decides which message the user sees: unreadable dates, then unreadable
// amounts, then reversed ranges, and last a form without conditions. Criteria are returned only
// when all of them pass.
SearchFormCheck checkSearchForm(const SearchFormTexts& texts, const MoneyFormat& format) {
    try {
        TransactionSearchCriteria criteria;
        criteria.dateFrom = normalizeDate(texts.dateFrom);
        criteria.dateTo = normalizeDate(texts.dateTo);
        criteria.minPaymentCents = parseOptionalCents(texts.minPayment, format);
        criteria.maxPaymentCents = parseOptionalCents(texts.maxPayment, format);
        criteria.minDepositCents = parseOptionalCents(texts.minDeposit, format);
        criteria.maxDepositCents = parseOptionalCents(texts.maxDeposit, format);
        // Both texts are in YYYY-MM-DD form by now, so comparing them as text compares the dates.
        if (criteria.dateFrom && criteria.dateTo && *criteria.dateFrom > *criteria.dateTo) {
            return {.criteria = std::nullopt, .error = "Date from cannot be after date to."};
        }
        if (exceeds(criteria.minPaymentCents, criteria.maxPaymentCents)) {
            return {.criteria = std::nullopt,
                    .error = "Minimum payment cannot exceed maximum payment."};
        }
        if (exceeds(criteria.minDepositCents, criteria.maxDepositCents)) {
            return {.criteria = std::nullopt,
                    .error = "Minimum deposit cannot exceed maximum deposit."};
        }
        // Trimming turns a field of blanks into an empty one, so it does not count as a condition
        // in the test below.
        criteria.payeeText = trimmed(texts.payee);
        criteria.categoryText = trimmed(texts.category);
        criteria.commentText = trimmed(texts.comment);
        criteria.checkNumberText = trimmed(texts.checkNumber);
        criteria.transferText = trimmed(texts.transfer);
        criteria.clearedStatus = texts.clearedStatus;
        // This test has to follow the last assignment, or a condition not yet copied would be
        // overlooked.
        if (criteria.isEmpty()) {
            return {.criteria = std::nullopt, .error = "Enter at least one search condition."};
        }
        return {.criteria = criteria, .error = {}};
    } catch (const FieldError& failure) {
        return {.criteria = std::nullopt, .error = failure.message};
    }
}

std::string allAccountSearchLogLine(std::size_t rowCount, std::int64_t milliseconds) {
    std::string line = "All-account local search returned ";
    line += std::to_string(rowCount);
    line += " rows in ";
    line += std::to_string(milliseconds);
    line += " ms";
    return line;
}

std::int64_t rowAmountCents(const AccountSearchMatch& row) {
    const auto& amount = row.amount;
    if (const auto* integer = std::get_if<std::int64_t>(&amount)) {
        return *integer;
    }
    // The limit lies just under the largest 64-bit integer, about 9.22e18, because converting a
    // double beyond that range is undefined. NaN fails the comparison too and ends as 0. An amount
    // of -1250.75 becomes -1250.
    if (const auto* real = std::get_if<double>(&amount); real && std::fabs(*real) < 9.2e18) {
        return static_cast<std::int64_t>(std::trunc(*real));
    }
    return 0;
}

// Fractions are cut off row by row before adding, so the total matches the amounts shown: 10.6 and
// 10.6 give 20, not 21.
std::int64_t totalAmountCents(const AccountSearchMatches& rows) {
    std::int64_t total = 0;
    for (const auto& row : rows) {
        total += rowAmountCents(row);
    }
    return total;
}

std::string safeTsv(std::string_view text) {
    std::string safe(text);
    for (char& character : safe) {
        // Characters are replaced one for one, so the length stays the same and a carriage return
        // with a line feed becomes two blanks.
        if (character == '\t' || character == '\r' || character == '\n') {
            character = ' ';
        }
    }
    return safe;
}

// The columns fill the table exactly.
static_assert(std::accumulate(searchResultColumns.begin(), searchResultColumns.end(), 0,
                              [](int sum, const SearchResultColumn& column) {
                                  // The widths add up to 110 + 176 + 110 + 180 + 252 + 170 + 90 =
                                  // 1088. Changing one without the table width stops the build.
                                  return sum + column.width;
                              }) == searchResultsTableWidth);

std::string searchResultCellText(const AccountSearchMatch& row, std::size_t column,
                                 const DisplayFormats& formats) {
    // The case numbers are tied to the column array by position only, so moving or adding a column
    // there means changing them here. An index past the last column gives an empty text.
    switch (column) { // in the order of searchResultColumns
    case 0:
        return displayedDate(row.transactionDate, formats.dates);
    case 1:
        return std::string(row.payee);
    case 2:
        return formatMoney(rowAmountCents(row), formats.money);
    case 3:
        return std::string(row.category);
    case 4:
        return std::string(row.comment);
    case 5:
        return std::string(row.accountName);
    case 6:
        return std::string(row.checknumber);
    default:
        return {};
    }
}

// Uses the result table's own pair of colours; searchResultsTotalColor makes the same choice by
// sign with the register's pair.
std::optional<Argb> searchResultAmountColor(std::int64_t cents) {
    if (cents == 0) {
        return std::nullopt;
    }
    return cents < 0 ? resultPaymentTextColor : resultDepositTextColor;
}

std::optional<Argb> searchResultsTotalColor(std::int64_t cents) {
    if (cents == 0) {
        return std::nullopt;
    }
    return cents < 0 ? paymentTextColor : depositTextColor;
}

std::string searchResultsCountText(std::size_t count) {
    std::string text = std::to_string(count);
    text += " transactions";
    return text;
}

std::string searchResultsCopiedMessage(std::size_t count) {
    std::string text = std::to_string(count);
    text += " search results copied to clipboard.";
    return text;
}

std::string searchResultsCopyText(const AccountSearchMatches& rows, const DisplayFormats& formats,
                                  std::span<const std::uint32_t> lineOrder) {
    std::string text;
    for (const auto& column : searchResultColumns) {
        // An empty text marks the first header, which works because that header, "Date", is not
        // empty. The cells below test the column index instead, since the line already has text
        // before them.
        if (!text.empty()) {
            text += '\t';
        }
        text += column.header;
    }
    for (std::size_t line = 0; line < rows.size(); ++line) {
        // A given order needs at least as many entries as there are rows, each a valid row index,
        // as neither lookup is checked here. With the order 2, 0, 1 the third row is written
        // first.
        const AccountSearchMatch row = rows[lineOrder.empty() ? line : lineOrder[line]];
        text += '\n';
        for (std::size_t column = 0; column < searchResultColumns.size(); ++column) {
            if (column > 0) {
                text += '\t';
            }
            text += safeTsv(searchResultCellText(row, column, formats));
        }
    }
    // The first line feed ends the last row and the second leaves the empty line. Without rows,
    // the header is followed directly by this summary with a count of 0.
    text += "\n\nTransactions\t" + std::to_string(rows.size());
    text += "\nTotal\t" + formatMoney(totalAmountCents(rows), formats.money);
    return text;
}
