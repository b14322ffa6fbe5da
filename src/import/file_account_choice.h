// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "import/imported_row.h"
#include "models/account.h"
#include "rules/account_form.h"

#include <string>
#include <string_view>
#include <vector>

// A file that holds several accounts (an OFX download of a bank's every account, a QIF export
// with "!Account" sections) is listed account by account, and each goes where the user says.

// How the list names an account of the file: "Checking 1452687~7 (checking, 3 rows)".
std::string fileAccountLabel(const ImportedAccount& account, std::string_view fileBaseName);

// The account made for it when the user asks for a new one: the file's name for it, else its
// kind and number ("Checking 1452687~7"), else the file's name; of the kind the file says
// (checking when it says none).
AccountFormValues newAccountFor(const ImportedAccount& account, std::string_view fileBaseName);

// Where an account of the file goes before the user chooses.
struct FileAccountTarget {
    enum class Kind { existing, newAccount, skip } kind = Kind::skip;
    std::string accountId; // for an existing account
};

// The register account of the same name (in any letter case) as the one the new account would
// get, so a file imported again goes where the first import put it; else a new account, or for
// an account without rows nothing.
FileAccountTarget firstTargetFor(const ImportedAccount& account, std::string_view fileBaseName,
                                 const std::vector<Account>& accounts);
