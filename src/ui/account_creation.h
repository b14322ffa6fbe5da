// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "rules/account_form.h"

#include <functional>
#include <string>

// The account the form accepted as work for the store thread, with fresh ids for it and its
// opening row; the work returns the new account's id.
std::function<std::string()> addAccountWork(const AccountFormCheck& accepted);
