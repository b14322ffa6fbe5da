// SPDX-License-Identifier: GPL-3.0-or-later

#include "rules/account_form.h"

#include "common/text.h"

std::optional<AccountFormValues> acceptedAccountForm(std::string_view name,
                                                     std::string_view accountType) {
    AccountFormValues values{trimmed(name), trimmed(accountType)};
    if (values.name.empty()) {
        return std::nullopt;
    }
    return values;
}
