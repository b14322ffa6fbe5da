// SPDX-License-Identifier: GPL-3.0-or-later

#include "rules/account_selection.h"

#include <algorithm>

namespace {

// Decides which account stays selected once a new account list is in hand. One linear search by id
// serves the public functions, which differ in the copy they return and in their fallback. The
// search result points into the caller's vector, so it is used before that vector can change.
const Account* findById(const std::vector<Account>& accounts, const std::string& id) {
    const auto found = std::find_if(accounts.begin(), accounts.end(),
                                    [&id](const Account& account) { return account.id == id; });
    return found == accounts.end() ? nullptr : &*found;
}

} // namespace

std::optional<Account> selectionAfterAccountsChanged(const std::optional<Account>& selected,
                                                     const std::vector<Account>& accounts) {
    // Only the presence of the id counts here: an account renamed in the list comes back under its
    // old name, unlike in selectionAfterSync.
    if (selected && findById(accounts, selected->id)) {
        return selected;
    }
    if (accounts.empty()) {
        return std::nullopt;
    }
    return accounts.front();
}

Account refreshedSelection(const Account& selected, const std::vector<Account>& accounts) {
    const Account* fresh = findById(accounts, selected.id);
    return fresh ? *fresh : selected;
}

std::optional<Account> selectionAfterSync(const std::optional<Account>& selected,
                                          const std::vector<Account>& accounts) {
    if (selected) {
        if (const Account* fresh = findById(accounts, selected->id)) {
            return *fresh;
        }
    }
    if (accounts.empty()) {
        return std::nullopt;
    }
    return accounts.front();
}
