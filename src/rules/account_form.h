// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <optional>
#include <string>
#include <string_view>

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
