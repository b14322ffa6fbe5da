// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// Reading one key of a request object with its kind checked. Each raises InvalidInput naming the
// key; `where` says which part of the request it belongs to ("Operation 3 (queue_id 17)").
namespace json_fields {

// A non-empty text; absent or null is refused.
std::string requiredText(const nlohmann::json& object, const char* key, const std::string& where);
// Text or null; absent gives none as well.
std::optional<std::string> optionalText(const nlohmann::json& object, const char* key,
                                        const std::string& where);
// A whole number; a fraction or a text is refused.
std::int64_t integer(const nlohmann::json& value, const char* key, const std::string& where);
// true/false, or 1/0 as the program's stored rows carry it.
bool flag(const nlohmann::json& value, const char* key, const std::string& where);
// "YYYY-MM-DD".
std::string date(const nlohmann::json& value, const char* key, const std::string& where);

} // namespace json_fields
