// SPDX-License-Identifier: GPL-3.0-or-later

#include "rules/account_form.h"

#include <gtest/gtest.h>

namespace {

struct FormCase {
    const char* name;
    const char* type;
    std::optional<AccountFormValues> expected;
};

TEST(AccountForm, SavesTrimmedTextsUnlessTheNameIsEmpty) {
    const FormCase cases[] = {
        {"Savings", "checking", AccountFormValues{"Savings", "checking"}},
        {"  Savings  ", " savings\t", AccountFormValues{"Savings", "savings"}},
        {"Cash", "", AccountFormValues{"Cash", ""}},
        {"Cash", "   ", AccountFormValues{"Cash", ""}},
        {"", "checking", std::nullopt},
        {"   ", "checking", std::nullopt},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(std::string("[") + row.name + "]");
        EXPECT_EQ(acceptedAccountForm(row.name, row.type), row.expected);
    }
}

} // namespace
