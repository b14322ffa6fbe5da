// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/mail/email_address.h"

#include <algorithm>

namespace korrowin::server::mail {

// Trims an address and checks its shape. The check does not trim, so an address must go through
// the trimming first or its outer blanks make it fail.
std::string trimmedEmail(std::string_view email) {
    constexpr std::string_view blanks = " \t\r\n";
    const auto first = email.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return std::string(email.substr(first, email.find_last_not_of(blanks) - first + 1));
}

bool isEmailAddress(std::string_view email) {
    if (email.size() > maximumEmailLength) {
        return false;
    }
    const bool blankOrControl = std::any_of(email.begin(), email.end(), [](char c) {
        // Unsigned, so that UTF-8 bytes from 0x80 up do not count as control characters.
        const auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7f;
    });
    const auto at = email.find('@');
    if (blankOrControl || at == std::string_view::npos || at == 0 ||
        email.find('@', at + 1) != std::string_view::npos) {
        return false;
    }
    const std::string_view domain = email.substr(at + 1);
    // Starting at 1 skips a leading dot: ".com" fails, "a.b" passes with 2 < 3.
    const auto dot = domain.find('.', 1);
    return dot != std::string_view::npos && dot + 1 < domain.size();
}

} // namespace korrowin::server::mail
