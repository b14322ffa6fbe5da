// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace korrowin::server::mail {

// Longest address taken, the most SMTP can carry (RFC 5321).
inline constexpr std::size_t maximumEmailLength = 254;

// The address without the blanks around it. Case is left alone: PostgreSQL's lower() is the one
// definition of an address's lower case, in the unique index and in every lookup.
std::string trimmedEmail(std::string_view email);

// Whether a trimmed address looks like one: up to maximumEmailLength bytes, no blanks or control
// characters, one "@" with text before it, and a domain with a "." that has text on both sides.
bool isEmailAddress(std::string_view email);

} // namespace korrowin::server::mail
