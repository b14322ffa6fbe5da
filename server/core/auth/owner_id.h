// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string_view>

namespace korrowin::server::auth {

// Whether the text is a UUID in the lower-case 8-4-4-4-12 form the server hands out. Checked
// before any query, so that a malformed header is a refused login rather than a database error.
bool isOwnerId(std::string_view text);

} // namespace korrowin::server::auth
