// SPDX-License-Identifier: GPL-3.0-or-later

#include "rules/account_form.h"

#include "common/text.h"
#include "rules/transaction_entry.h"
#include "rules/typed_amount.h"

#include <algorithm>
#include <cctype>

namespace {

std::string typeLabel(std::string_view value) {
    std::string label(value);
    if (!label.empty()) {
        // The cast to `unsigned char` is needed because `toupper` is undefined for negative
        // values, which a plain `char` can hold for non-ASCII bytes.
        label[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(label[0])));
    }
    return label;
}

} // namespace

std::optional<AccountFormValues> acceptedAccountForm(std::string_view name,
                                                     std::string_view accountType) {
    AccountFormValues values{trimmed(name), trimmed(accountType)};
    // Only the name is required; an empty account type is accepted. The check follows trimming, so
    // a name of blanks is refused too.
    if (values.name.empty()) {
        return std::nullopt;
    }
    return values;
}

AccountTypeList accountTypeListFor(const std::optional<std::string>& storedType) {
    AccountTypeList list;
    for (const auto type : standardAccountTypes) {
        list.choices.push_back({typeLabel(type), std::string(type)});
    }
    // A missing type selects the default one. Case and outer blanks are ignored only for this
    // comparison.
    const std::string wanted =
        asciiLowerCase(trimmed(storedType.value_or(std::string(defaultAccountType))));
    const auto found = std::find(standardAccountTypes.begin(), standardAccountTypes.end(), wanted);
    if (found != standardAccountTypes.end()) {
        list.current = static_cast<std::size_t>(found - standardAccountTypes.begin());
        return list;
    }
    // A type outside the standard ones gets its own last choice with the stored text unchanged, so
    // showing the form doesn't swap it for another type. An empty stored type also lands here. The
    // dereference relies on `defaultAccountType` being one of `standardAccountTypes`, so that a
    // missing type has already returned above.
    list.choices.push_back({storedType->empty() ? "(no type)" : *storedType, *storedType});
    list.current = list.choices.size() - 1;
    return list;
}

AccountFormCheck checkAccountForm(const AccountFormTexts& texts, bool addsAccount,
                                  const MoneyFormat& money) {
    AccountFormCheck check;
    // The values stay set when the opening balance or its date fails below, so a caller must look
    // at `error` and not just at `values`.
    check.values = acceptedAccountForm(texts.name, texts.accountType);
    if (!check.values) {
        check.error = std::string(accountNameMissingText);
        return check;
    }
    // The opening fields are read only when an account is being added, and a blank balance means
    // there is none.
    if (!addsAccount || trimmed(texts.openingBalance).empty()) {
        return check;
    }
    const TypedAmount typed = readTypedAmount(texts.openingBalance, money);
    const auto& amount = typed.cents;
    if (!amount) {
        check.error = fieldAmountProblem("Opening balance", typed.problem);
        return check;
    }
    // A zero balance needs no opening row. Returning before the date is read means an unreadable
    // date is no error in that case.
    if (*amount == 0) {
        return check;
    }
    const auto date = normalizeTransactionDate(texts.openingDate);
    if (!date) {
        check.error = std::string(unreadableOpeningDateText);
        return check;
    }
    check.opening = OpeningBalance{.amount = *amount, .date = *date};
    return check;
}

NewLocalTransaction openingBalanceRow(const std::string& id, const std::string& accountId,
                                      const OpeningBalance& opening) {
    // Fields not set here keep their defaults, so the row has no category or transfer and its type
    // stays "manual".
    NewLocalTransaction row;
    row.id = id;
    row.accountId = accountId;
    row.transactionDate = opening.date;
    row.payee = std::string(openingBalancePayee);
    row.amount = opening.amount;
    return row;
}
