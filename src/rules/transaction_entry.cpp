// SPDX-License-Identifier: GPL-3.0-or-later

#include "rules/transaction_entry.h"

#include "common/text.h"
#include "rules/calendar_date.h"
#include "rules/money_text.h"
#include "rules/typed_amount.h"

#include <algorithm>
#include <array>
#include <regex>

// Prepares the texts a transaction form opens with and reads the typed texts back. Dates are read
// by parseLooseIsoDate and written by formatIsoDate, while transactionDateProblem explains a text
// that could not be read. Amounts make a round trip: amountFieldTexts splits signed cents into a
// payment or a deposit text, and enteredAmountCents joins the two fields into signed cents again.
// The current day is passed in by the caller, so nothing here reads the clock.
TransactionFieldTexts initialTransactionFieldTexts(const std::optional<RegisterTransaction>& row,
                                                   std::chrono::year_month_day today,
                                                   const MoneyFormat& format) {
    if (!row) {
        TransactionFieldTexts texts;
        texts.date = formatIsoDate(today);
        return texts;
    }
    auto amounts = amountFieldTexts(row->amount, format);
    return {.date = row->transactionDate,
            .checknumber = row->checknumber.value_or(""),
            .payee = row->payee,
            .payment = std::move(amounts.payment),
            .deposit = std::move(amounts.deposit),
            .category = row->category.value_or(""),
            .comment = row->comment.value_or("")};
}

std::vector<Account> transferAccountChoices(const std::vector<Account>& accounts,
                                            const std::string& selectedAccountId) {
    std::vector<Account> choices;
    // List order is kept, and an id that no account has leaves the whole list.
    std::copy_if(accounts.begin(), accounts.end(), std::back_inserter(choices),
                 [&](const Account& account) { return account.id != selectedAccountId; });
    return choices;
}

std::optional<std::string> normalizeTransactionDate(std::string_view text) {
    const auto date = parseLooseIsoDate(text);
    return date ? std::optional(formatIsoDate(*date)) : std::nullopt;
}

// Call this only after normalizeTransactionDate has returned none: it does not report that a date
// is valid.
std::string transactionDateProblem(std::string_view text) {
    static const std::regex datePattern(R"((\d{4})-(\d{1,2})-(\d{1,2}))");
    // The matches in parts point into this string, so it has to stay a named variable while they
    // are read.
    const std::string candidate = trimmed(text);
    std::smatch parts;
    if (!std::regex_match(candidate, parts, datePattern)) {
        return std::string(invalidTransactionDateText);
    }
    // The pattern allows at most four digits and no sign, so std::stoi cannot overflow and the
    // unsigned casts lose nothing.
    const int year = std::stoi(parts[1].str());
    const auto month = static_cast<unsigned>(std::stoi(parts[2].str()));
    const auto day = static_cast<unsigned>(std::stoi(parts[3].str()));
    // This check has to come before the month is used below, since month 0 or 13 would index
    // outside monthNames.
    if (month < 1 || month > 12) {
        return "There is no month " + std::to_string(month) + ": months go from 1 to 12.";
    }
    if (day < 1) {
        return "There is no day 0: days start at 1.";
    }
    static constexpr std::array<std::string_view, 12> monthNames = {
        "January", "February", "March",     "April",   "May",      "June",
        "July",    "August",   "September", "October", "November", "December"};
    // The calendar supplies the month's length, leap years included: 2025-02-29 is told 28 days,
    // 2024-02-30 is told 29.
    const std::chrono::year_month_day_last last{std::chrono::year(year) /
                                                std::chrono::month(month) / std::chrono::last};
    const unsigned days = static_cast<unsigned>(last.day());
    if (day > days) {
        return std::string(monthNames[month - 1]) + " has " + std::to_string(days) + " days in " +
               std::to_string(year) + ".";
    }
    return std::string(invalidTransactionDateText);
}

std::chrono::year_month_day readTransactionDate(std::string_view dateText,
                                                std::chrono::year_month_day today) {
    return parseLooseIsoDate(dateText).value_or(today);
}

std::string changeTransactionDate(std::string_view dateText, int days,
                                  std::chrono::year_month_day today) {
    // Counting in sys_days carries over month and year ends: 2024-02-28 plus 2 gives 2024-03-01.
    // An unreadable text is moved from today, and negative days go back.
    const std::chrono::sys_days start{readTransactionDate(dateText, today)};
    return formatIsoDate(std::chrono::year_month_day{start + std::chrono::days(days)});
}

bool isTransactionSaveEnabled(std::string_view payee, std::string_view payment,
                              std::string_view deposit, bool isTransfer, bool hasTransferAccount) {
    const bool hasPayment = !trimmed(payment).empty();
    const bool hasDeposit = !trimmed(deposit).empty();
    // The inequality means exactly one: both fields filled and both blank each disable saving.
    // Whether the amount can be read is not tested here.
    return !trimmed(payee).empty() && hasPayment != hasDeposit &&
           (!isTransfer || hasTransferAccount);
}

AmountFieldTexts amountFieldTexts(std::int64_t amountCents, const MoneyFormat& format) {
    if (amountCents < 0) {
        // Relies on formatAmount putting the minus first. Cutting it from the text avoids negating
        // amountCents, which would overflow for the lowest 64-bit value.
        return {.payment = formatAmount(amountCents, format).substr(1), .deposit = {}};
    }
    if (amountCents > 0) {
        return {.payment = {}, .deposit = formatAmount(amountCents, format)};
    }
    return {};
}

EnteredAmount enteredAmountCents(std::string_view payment, std::string_view deposit,
                                 const MoneyFormat& format) {
    // Payment wins when both fields hold text. When both are blank, the Deposit field is read, so
    // the error names Deposit.
    const bool isPayment = !trimmed(payment).empty();
    TypedAmount typed = readTypedAmount(isPayment ? payment : deposit, format);
    if (!typed.cents) {
        return {.cents = std::nullopt,
                .error = fieldAmountProblem(isPayment ? "Payment" : "Deposit", typed.problem)};
    }
    // The typed sign still counts: "-5" in Payment is read as -500 cents and becomes 500.
    return {.cents = isPayment ? -*typed.cents : *typed.cents, .error = {}};
}

std::vector<std::string> prefixSuggestions(std::string_view typed,
                                           const std::vector<std::string>& suggestions) {
    const std::string prefix = asciiLowerCase(trimmed(typed));
    std::vector<std::string> offered;
    // Every string starts with the empty prefix, so without this return a blank field would offer
    // the whole list.
    if (prefix.empty()) {
        return offered;
    }
    std::copy_if(suggestions.begin(), suggestions.end(), std::back_inserter(offered),
                 [&](const std::string& suggestion) {
                     return asciiLowerCase(suggestion).starts_with(prefix);
                 });
    return offered;
}
