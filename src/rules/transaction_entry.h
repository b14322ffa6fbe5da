// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/account.h"
#include "models/register_transaction.h"
#include "rules/money_format.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The rules behind the transaction dialog, free of widgets.

// The seven texts of the transaction dialog, as typed.
struct TransactionFieldTexts {
    std::string date;
    std::string checknumber;
    std::string payee;
    std::string payment;
    std::string deposit;
    std::string category;
    std::string comment;

    bool operator==(const TransactionFieldTexts&) const = default;
};

// The texts the dialog opens with: `today` and nothing else for a new row; the row's values for
// an edit, its amount in the field its sign belongs to, written as the user types amounts.
TransactionFieldTexts initialTransactionFieldTexts(const std::optional<RegisterTransaction>& row,
                                                   std::chrono::year_month_day today,
                                                   const MoneyFormat& format);

// Shown under the form when a save meets a date it cannot read.
inline constexpr std::string_view invalidTransactionDateText = "Enter a valid date as YYYY-MM-DD.";

// What is wrong with a Date field that is not a real date: for a date of the right form, which
// part is out of range ("February has 28 days in 2025."), otherwise the form to use.
std::string transactionDateProblem(std::string_view text);

// The accounts a new row can be transferred to: every account but the one it is entered in.
std::vector<Account> transferAccountChoices(const std::vector<Account>& accounts,
                                            const std::string& selectedAccountId);

// "2024-3-5" (blanks around allowed) -> "2024-03-05"; none when it is not a real date.
std::optional<std::string> normalizeTransactionDate(std::string_view text);

// The Date field's date, or `today` when the field holds no valid date.
std::chrono::year_month_day readTransactionDate(std::string_view dateText,
                                                std::chrono::year_month_day today);

// The Date field moved by whole calendar days. Days are counted on the calendar rather than as
// 24-hour steps, so "Next day" also moves on the night the clocks go back.
std::string changeTransactionDate(std::string_view dateText, int days,
                                  std::chrono::year_month_day today);

// Save is allowed with a payee, exactly one of payment and deposit, and, for a transfer, its
// account.
bool isTransactionSaveEnabled(std::string_view payee, std::string_view payment,
                              std::string_view deposit, bool isTransfer, bool hasTransferAccount);

// Initial Payment and Deposit texts for an edited row: the magnitude with two decimals in the
// field its sign belongs to, with the format's marks and no symbol, so that saving it unchanged
// reads the same amount; both empty for a zero amount.
struct AmountFieldTexts {
    std::string payment;
    std::string deposit;
};
AmountFieldTexts amountFieldTexts(std::int64_t amountCents, const MoneyFormat& format);

// The signed amount a save writes: the Payment field (when not blank) as a payment, otherwise
// the Deposit field as a deposit, each read under the user's format (readTypedAmount). A field
// that cannot be read gives an error naming that field and what is wrong with it.
struct EnteredAmount {
    std::optional<std::int64_t> cents;
    std::string error; // set when cents is none
};
EnteredAmount enteredAmountCents(std::string_view payment, std::string_view deposit,
                                 const MoneyFormat& format);

// Suggestions offered under a text field: those whose lower-case form starts with the trimmed,
// lower-cased text, in list order; nothing for blank text.
std::vector<std::string> prefixSuggestions(std::string_view typed,
                                           const std::vector<std::string>& suggestions);
