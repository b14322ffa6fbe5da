// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

namespace korrowin::server::common {

// Deepest nesting a request body may have. The program's bodies nest four levels (a batch, its
// list of operations, an operation, its payload); the JSON library copies, compares and writes
// values by recursing once per level, so anything much deeper is refused while it is read.
inline constexpr int maximumRequestDepth = 16;

// The body as a JSON object. Raises InvalidInput when it is not JSON (UTF-8 included), nests
// deeper than maximumRequestDepth, or is not an object.
nlohmann::json parseRequestObject(std::string_view body);

} // namespace korrowin::server::common
