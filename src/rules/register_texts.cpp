// SPDX-License-Identifier: GPL-3.0-or-later

#include "rules/register_texts.h"

#include "rules/money_text.h"

// Puts together the wording of the register page from plain values, so the caller reads the state
// and these functions only choose and join texts. registerAreaContent decides between a message, a
// busy sign and the rows; the others each build a single label, line or confirmation body. Amounts
// go through formatMoney with the format passed in, and nothing is stored between calls.
std::string currentUserText(std::string_view currentUserName) {
    return "Current User: " +
           std::string(currentUserName.empty() ? "Not Defined" : currentUserName);
}

std::optional<std::string> filterLineText(bool filterActive,
                                          std::optional<std::int64_t> matchingTransactionCount,
                                          std::optional<std::int64_t> matchingTotal,
                                          const MoneyFormat& money) {
    if (!filterActive) {
        return std::nullopt;
    }
    const std::int64_t count = matchingTransactionCount.value_or(0);
    // Only a count of exactly 1 is singular, so 0 reads "0 matching transactions". A total of 0 is
    // still shown, since the test is whether there is a total, not its value.
    return "Showing " + std::to_string(count) + " matching transaction" + (count == 1 ? "" : "s") +
           (matchingTotal ? ", total " + formatMoney(*matchingTotal, money) : "");
}

std::string currentSearchButtonText(const std::optional<TransactionSearchCriteria>& criteria) {
    if (!criteria) {
        return "Current";
    }
    // Criteria that are present but hold no active condition read "Current (0)", not "Current".
    return "Current (" + std::to_string(criteria->activeFilterCount()) + ")";
}

std::string accountsLoadErrorText(std::string_view error) {
    return "Error loading accounts:\n" + std::string(error);
}

RegisterAreaContent registerAreaContent(RegisterLoadPhase phase, std::string_view error,
                                        std::size_t rowCount, bool filterActive) {
    // Only the loaded phase gets past this switch, so the row count and the filter play no part in
    // the others: a failed load shows its error even when rowCount is above 0.
    switch (phase) {
    case RegisterLoadPhase::noAccounts:
        return {RegisterAreaKind::message,
                "No accounts yet.\nAdd an account or import a bank file to begin."};
    case RegisterLoadPhase::none:
        return {RegisterAreaKind::message, "Select an account"};
    case RegisterLoadPhase::loading:
        return {RegisterAreaKind::busy, {}};
    case RegisterLoadPhase::failed:
        return {RegisterAreaKind::message, "Error loading transactions:\n" + std::string(error)};
    case RegisterLoadPhase::loaded:
        break;
    }
    // An empty result is a message rather than an empty table, and the filter decides whether it
    // speaks of no matches or of no transactions at all.
    if (rowCount == 0) {
        return {RegisterAreaKind::message,
                filterActive ? "No matching transactions found." : "No transactions."};
    }
    return {RegisterAreaKind::rows, {}};
}

std::string deleteTransactionMessage(std::string_view payee, std::int64_t amount,
                                     const MoneyFormat& format) {
    return "Delete transaction:\n\n" + std::string(payee) + "\n" + formatMoney(amount, format);
}

std::string deleteAccountMessage(std::string_view accountName, std::int64_t rowCount) {
    const std::string name = "\"" + std::string(accountName) + "\"";
    // Without rows there is nothing to say about transactions or transfers, so the text ends here.
    if (rowCount == 0) {
        return "Delete " + name + "?\n\nIt has no transactions. This cannot be undone.";
    }
    const bool one = rowCount == 1;
    // The singular and plural texts differ in verbs and pronouns too, so each is written out up to
    // the shared ending; a change to one needs the same change in the other.
    return "Delete " + name + " and its " + std::to_string(rowCount) +
           (one ? " transaction?\n\nThe transaction goes with the account: no register or "
                  "report shows it again, "
                : " transactions?\n\nThe transactions go with the account: no register or "
                  "report shows them again, ") +
           "and this cannot be undone. Transfers keep their other half in the other account, "
           "whose balance does not change.";
}
