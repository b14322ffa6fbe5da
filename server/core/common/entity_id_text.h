// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <string_view>

namespace korrowin::server::common {

// Longest account or transaction id taken. The devices make UUIDs (36 characters); ids are kept
// in indexes, whose entries PostgreSQL limits to about 2,700 bytes.
inline constexpr std::size_t maximumEntityIdLength = 255;

// Whether the text can be an account or transaction id: 1 to maximumEntityIdLength bytes of
// UTF-8 without control characters. Ids also arrive in request paths, which may decode to any
// bytes at all.
bool isEntityId(std::string_view text);

// Whether the bytes are well-formed UTF-8, the only text PostgreSQL keeps here.
bool isUtf8(std::string_view text);

} // namespace korrowin::server::common
