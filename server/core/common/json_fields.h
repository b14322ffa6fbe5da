// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// Reading one key of a request object with its kind and range checked. Each raises InvalidInput
// naming the key; `where` says which part of the request it belongs to ("Operation 3
// (queue_id 17)").
namespace korrowin::server::common::json_fields {

// A non-empty text; absent or null is refused.
std::string requiredText(const nlohmann::json& object, const char* key, const std::string& where);
// Text or null; absent gives none as well.
std::optional<std::string> optionalText(const nlohmann::json& object, const char* key,
                                        const std::string& where);
// An account or transaction id (isEntityId); absent or null is refused.
std::string id(const nlohmann::json& object, const char* key, const std::string& where);
// An id, empty text or null, the last two meaning none.
std::optional<std::string> optionalId(const nlohmann::json& object, const char* key,
                                      const std::string& where);
// Text of at most maximumTimeTextLength bytes, or null: the times the program keeps beside a row.
std::optional<std::string> optionalTimeText(const nlohmann::json& object, const char* key,
                                            const std::string& where);
// A whole number that a signed 64-bit integer holds; a fraction, a text or a larger number is
// refused.
std::int64_t integer(const nlohmann::json& value, const char* key, const std::string& where);
// An amount in cents: an integer whose opposite is one as well, so that a transfer's other row
// can carry it.
std::int64_t amount(const nlohmann::json& value, const char* key, const std::string& where);
// true/false, or 1/0 as the program's stored rows carry it.
bool flag(const nlohmann::json& value, const char* key, const std::string& where);
// "YYYY-MM-DD" naming a real date.
std::string date(const nlohmann::json& value, const char* key, const std::string& where);

// The longest of the times kept beside a row (created_at, updated_at, deleted_at): the program
// writes 23 characters; created_at is part of the register index.
inline constexpr std::size_t maximumTimeTextLength = 64;

} // namespace korrowin::server::common::json_fields
