// SPDX-License-Identifier: GPL-3.0-or-later

#include "import/file_account_choice.h"

#include "common/text.h"

#include <algorithm>
#include <cctype>

namespace {

std::string capitalised(std::string text) {
    // front() needs a non-empty string, and std::toupper needs the cast to take bytes above 0x7F.
    if (!text.empty()) {
        text.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(text.front())));
    }
    return text;
}

std::string rowCountText(std::size_t rows) {
    return std::to_string(rows) + (rows == 1 ? " row" : " rows");
}

// Turns a missing text and a blank one into the same empty string, so callers have one case to
// test.
std::string nonEmpty(const std::optional<std::string>& text) {
    return text ? trimmed(*text) : std::string();
}

} // namespace

AccountFormValues newAccountFor(const ImportedAccount& account, std::string_view fileBaseName) {
    const std::string type = nonEmpty(account.typeHint);
    const std::string name = nonEmpty(account.name);
    const std::string number = nonEmpty(account.number);
    AccountFormValues values{.name = name,
                             .accountType = type.empty() ? std::string(defaultAccountType) : type};
    // With the type "checking" and the number "1452" this gives "Checking 1452", and without a
    // type just "1452". A type without a number makes no name, so the file's name is used below.
    if (values.name.empty() && !number.empty()) {
        values.name = type.empty() ? number : capitalised(type) + " " + number;
    }
    if (values.name.empty()) {
        values.name = trimmed(fileBaseName);
    }
    return values;
}

std::string fileAccountLabel(const ImportedAccount& account, std::string_view fileBaseName) {
    const std::string type = nonEmpty(account.typeHint);
    // Takes the name from newAccountFor, so the list shows the name a new account would get.
    return newAccountFor(account, fileBaseName).name + " (" + (type.empty() ? "" : type + ", ") +
           rowCountText(account.rows.size()) + ")";
}

FileAccountTarget firstTargetFor(const ImportedAccount& account, std::string_view fileBaseName,
                                 const std::vector<Account>& accounts) {
    // The name from newAccountFor is already trimmed, so the register's names are trimmed below
    // before comparing. If several match, the first in the list is taken.
    const std::string name = asciiLowerCase(newAccountFor(account, fileBaseName).name);
    const auto same = std::find_if(accounts.begin(), accounts.end(), [&](const Account& existing) {
        return asciiLowerCase(trimmed(existing.name)) == name;
    });
    if (same != accounts.end()) {
        return {.kind = FileAccountTarget::Kind::existing, .accountId = same->id};
    }
    return {.kind = account.rows.empty() ? FileAccountTarget::Kind::skip
                                         : FileAccountTarget::Kind::newAccount,
            .accountId = {}};
}
