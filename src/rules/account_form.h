// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/new_local_transaction.h"
#include "rules/money_format.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view defaultAccountType = "checking";

// What the add and edit form saves: both texts trimmed.
struct AccountFormValues {
    std::string name;
    std::string accountType;

    bool operator==(const AccountFormValues&) const = default;
};

// The form's texts after Save; none when the trimmed name is empty, which saves nothing. The
// type is free text and may be empty.
std::optional<AccountFormValues> acceptedAccountForm(std::string_view name,
                                                     std::string_view accountType);

// ---- The account type, chosen from a list ----

struct AccountTypeChoice {
    std::string label;
    std::string value; // as stored
    bool operator==(const AccountTypeChoice&) const = default;
};
inline constexpr std::array<std::string_view, 5> standardAccountTypes = {
    "checking", "savings", "credit card", "cash", "loan"};

// The list the form offers for an account of `storedType` (none for a new account): the standard
// types, then the stored type itself when it is none of them, labelled as stored ("(no type)"
// when empty), so that an edit keeps it. `current` is the entry to show: the stored type's
// (matched without regard to letter case and blanks), else "checking".
struct AccountTypeList {
    std::vector<AccountTypeChoice> choices;
    std::size_t current = 0;
};
AccountTypeList accountTypeListFor(const std::optional<std::string>& storedType);

// ---- The opening balance of a new account ----

// A new register starts from the balance the bank shows on a day. It is written as an ordinary
// first row, not as a figure of the account: every running balance, the sync (a row like any
// other), the reports and the reconcile (whose first statement starts at 0 and counts the
// cleared rows) then need nothing special. The row is cleared, since the bank has it already.
struct OpeningBalance {
    std::int64_t amount = 0;
    std::string date{}; // "YYYY-MM-DD"
    bool operator==(const OpeningBalance&) const = default;
};
inline constexpr std::string_view openingBalancePayee = "Opening balance";

struct AccountFormTexts {
    std::string name{};
    std::string accountType{};
    std::string openingBalance{}; // blank: none
    std::string openingDate{};
};
// The form as read on Save. `error` names the first entry that cannot be read, and then nothing
// may be saved; the dialog stays open with the typed texts. An opening balance of zero, or a
// blank one, writes no row; its date is read only when there is a balance. The balance is read
// under the user's money format.
struct AccountFormCheck {
    std::optional<AccountFormValues> values{};
    std::optional<OpeningBalance> opening{};
    std::string error{};
};
inline constexpr std::string_view accountNameMissingText = "Enter a name for the account.";
inline constexpr std::string_view unreadableOpeningDateText =
    "Enter the opening balance's date as YYYY-MM-DD.";
AccountFormCheck checkAccountForm(const AccountFormTexts& texts, bool addsAccount,
                                  const MoneyFormat& money);

// The first row of a new account that carries its opening balance.
NewLocalTransaction openingBalanceRow(const std::string& id, const std::string& accountId,
                                      const OpeningBalance& opening);
