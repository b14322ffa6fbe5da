// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/auth/owner_id.h"

#include <cctype>

namespace korrowin::server::auth {

bool isOwnerId(std::string_view text) {
    if (text.size() != 36) {
        return false;
    }
    // Dashes belong at indexes 8, 13, 18 and 23. The other 32 of the 36 positions must hold 0-9 or
    // a-f, so an upper-case UUID is refused.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        const char c = text[i];
        const bool lowerHex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
        if (dash ? c != '-' : !lowerHex) {
            return false;
        }
    }
    return true;
}

} // namespace korrowin::server::auth
