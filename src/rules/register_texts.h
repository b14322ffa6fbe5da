// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/transaction_search_criteria.h"
#include "rules/money_format.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Texts of the register page, decided without any widget.

inline constexpr std::string_view appTitle = "Korrowin";
inline constexpr std::string_view noAccountSelectedText = "No Account Selected";
inline constexpr std::string_view selectTransactionFirstText = "Select a transaction first";
// New with no account: a row goes into the selected account, and there is none yet.
inline constexpr std::string_view newTransactionNeedsAccountText =
    "Add an account first: a new transaction goes into the selected account.";
// Before the store's reason, when a typed row could not be written.
inline constexpr std::string_view transactionNotSavedText = "The transaction could not be saved: ";

// The right end of the title bar; the name is already trimmed.
std::string currentUserText(std::string_view currentUserName);

// The line under the account name, present only while a filter is active; a missing count
// reads as 0. The total of the rows shown follows when there is one, in the user's format.
std::optional<std::string> filterLineText(bool filterActive,
                                          std::optional<std::int64_t> matchingTransactionCount,
                                          std::optional<std::int64_t> matchingTotal,
                                          const MoneyFormat& money);

// Label of the toolbar's search button for the selected account.
std::string currentSearchButtonText(const std::optional<TransactionSearchCriteria>& criteria);

std::string accountsLoadErrorText(std::string_view error);

// What the register area shows below its header. `noAccounts`: there is no account to select yet.
enum class RegisterLoadPhase { noAccounts, none, loading, failed, loaded };
enum class RegisterAreaKind { message, busy, rows };
struct RegisterAreaContent {
    RegisterAreaKind kind = RegisterAreaKind::message;
    std::string message; // only for RegisterAreaKind::message

    bool operator==(const RegisterAreaContent&) const = default;
};
RegisterAreaContent registerAreaContent(RegisterLoadPhase phase, std::string_view error,
                                        std::size_t rowCount, bool filterActive);

// Body of the delete confirmation for a register row.
std::string deleteTransactionMessage(std::string_view payee, std::int64_t amount,
                                     const MoneyFormat& format);

// Body of the delete confirmation for an account: what happens to its `rowCount` rows.
std::string deleteAccountMessage(std::string_view accountName, std::int64_t rowCount);
